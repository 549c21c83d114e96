/*
 * Keeps the reading aids in one process-wide record and carries their effects to speech, the
 * render core and the message text. The script object and SetFromVar share setters that clamp
 * numbers, return early when nothing changes, apply the side effect and then notify; replacing the
 * presets notifies every time, while the fx values and emphasis tags never do. Emphasis tags
 * become colour tags in ReplaceEmphasisTags. SpeakMessageLine reads the settings afresh for each
 * line, so a new speech rate counts from the next line on.
 */
#include "runtime/text/reading_settings.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>

#include "runtime/core/diag_log.h"
#include "runtime/core/localization.h"
#include "runtime/api/host/speech_requests.h"
#include "runtime/dialogs/markup_tags.h"
#include "runtime/render/render_core.h"
#include "runtime/screens/rating_settings.h"

namespace torvex {
namespace {

constexpr std::array<std::uint32_t, 4> kInitialPresets = {0x96DCF5, 0xB4B4B4, 0xEAD68C, 0xA8DCA0};
constexpr std::size_t kMaxEmphasisTags = 16;
// Names no emphasis tag may take: with a tag called "b", ReplaceEmphasisTags would turn the text's
// own <b> into a colour.
constexpr std::string_view kReservedTags[] = {"b",    "i",   "color", "img",    "ruby", "shake", "wave",
                                              "size", "rating", "tip", "wait", "name", "gs"};

bool IsEmphasisName(std::string_view name) {
  if (name.empty() || name.size() > 16 || name[0] < 'a' || name[0] > 'z') return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

bool StoreClamped(std::int32_t* field, int value, int lo, int hi) {
  // Compares after clamping, so a step beyond the limit can be no change: textScale 3 with step 9
  // stays 3 and returns false.
  value = std::clamp(value, lo, hi);
  if (*field == value) return false;
  *field = value;
  return true;
}

}  // namespace

// Fills the preset and emphasis lists, which have no initial value in the class.
ReadingSettings::ReadingSettings() { ResetForTest(); }

ReadingSettings& ReadingSettings::Instance() {
  static ReadingSettings* s_instance = new ReadingSettings();  // never destroyed
  return *s_instance;
}

// Writes the fields directly: onChange isn't called, running speech isn't stopped and the render
// core isn't told of the filter.
void ReadingSettings::ResetForTest() {
  readColorEnabled = true;
  readColorKind = 0;
  readColorPresets.assign(kInitialPresets.begin(), kInitialPresets.end());
  currentLineRead = false;
  emphasisTags = {EmphasisTag{"em", kDefaultEmphasisColor}};
  textScale = 1;
  speech = false;
  speechRate = 2;
  speechSkipVoiced = true;
  colorVision = 0;
  fxFlash = 100;
  fxShake = 100;
}

std::uint32_t ReadingSettings::CurrentReadColor() const {
  if (readColorPresets.empty()) return kInitialPresets[0];
  const std::size_t last = readColorPresets.size() - 1;
  // The fields are public, so the index is bounded here as well: kind 7 with four presets picks
  // the last, index 3.
  const std::size_t index = readColorKind < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(readColorKind), last);
  return readColorPresets[index];
}

void ReadingSettings::SetReadColorEnabled(bool on) {
  if (readColorEnabled == on) return;
  readColorEnabled = on;
  Notify(Change::ReadColor);
}

void ReadingSettings::SetReadColorKind(int index) {
  index = std::max(index, 0);
  if (!readColorPresets.empty()) index = std::min(index, static_cast<int>(readColorPresets.size()) - 1);
  if (readColorKind == index) return;
  readColorKind = index;
  Notify(Change::ReadColor);
}

void ReadingSettings::SetReadColorPresets(const std::vector<std::string>& colors) {
  std::vector<std::uint32_t> parsed;
  for (const std::string& text : colors) {
    std::uint32_t value = 0;
    if (ParseHexColor(text, &value)) parsed.push_back(value);
  }
  if (parsed.empty()) parsed.assign(kInitialPresets.begin(), kInitialPresets.end());
  readColorPresets = std::move(parsed);
  const int count = static_cast<int>(readColorPresets.size());
  // The list has at least one colour by now, so count - 1 is a valid index: kind 3 with two new
  // colours becomes 1.
  if (readColorKind >= count) readColorKind = count - 1;
  if (readColorKind < 0) readColorKind = 0;
  Notify(Change::ReadColor);
}

void ReadingSettings::SetTextScale(int step) {
  if (StoreClamped(&textScale, step, 0, 3)) Notify(Change::TextScale);
}

void ReadingSettings::SetSpeech(bool on) {
  if (speech == on) return;
  speech = on;
  if (on) {
    EnsureSpeechWorker();
  } else {
    // Cuts off the line being read; SpeakMessageLine can't do it later, as it returns at once when
    // `speech` is false.
    SpeechStop();
  }
  Notify(Change::Speech);
}

void ReadingSettings::SetSpeechRate(int step) {
  if (StoreClamped(&speechRate, step, 0, 4)) Notify(Change::Speech);
}

void ReadingSettings::SetSpeechSkipVoiced(bool on) {
  if (speechSkipVoiced == on) return;
  speechSkipVoiced = on;
  Notify(Change::Speech);
}

void ReadingSettings::SetColorVision(int type) {
  if (!StoreClamped(&colorVision, type, 0, 3)) return;
  // Runs before Notify, so listeners are called after the render core has been given the new type.
  ApplyColorVisionMode(colorVision);
  Notify(Change::ColorVision);
}

// On a miss `color` keeps its value, so a caller can preset a fallback, as GetEmphasisColorHex
// does.
bool ReadingSettings::FindEmphasisTag(std::string_view name, std::uint32_t* color) const {
  for (const EmphasisTag& tag : emphasisTags) {
    if (tag.name == name) {
      *color = tag.color;
      return true;
    }
  }
  return false;
}

bool ReadingSettings::SetEmphasisTag(std::string_view name, std::uint32_t color) {
  if (!IsEmphasisName(name)) return false;
  if (std::find(std::begin(kReservedTags), std::end(kReservedTags), name) != std::end(kReservedTags)) return false;
  // An existing name is recoloured before the count is checked, so that works with all 16 places
  // taken too.
  for (EmphasisTag& tag : emphasisTags) {
    if (tag.name == name) {
      tag.color = color & 0xFFFFFF;
      return true;
    }
  }
  if (emphasisTags.size() >= kMaxEmphasisTags) return false;
  emphasisTags.push_back(EmphasisTag{std::string(name), color & 0xFFFFFF});
  return true;
}

std::string ReadingSettings::ApplyEmphasisTags(std::string_view text) const {
  return ReplaceEmphasisTags(text, emphasisTags);
}

void ReadingSettings::ExportToVars(std::map<std::string, std::int32_t>* vars) const {
  (*vars)["config.readColor"] = readColorEnabled ? 1 : 0;
  (*vars)["config.readColorKind"] = readColorKind;
  (*vars)["config.textScale"] = textScale;
  (*vars)["config.speech"] = speech ? 1 : 0;
  (*vars)["config.speechRate"] = speechRate;
  (*vars)["config.speechSkipVoiced"] = speechSkipVoiced ? 1 : 0;
  (*vars)["config.colorVision"] = colorVision;
  // A negative level isn't written, so an entry already in the map stays. The fx values aren't
  // exported; SetFromVar and GetVar handle them.
  const int rating = GetRatingSettings().GetLevel();
  if (rating >= 0) (*vars)["config.rating"] = rating;
}

// True means the name is known, even if the value was clamped or equal to the old one.
bool ReadingSettings::SetFromVar(std::string_view name, std::int32_t value) {
  if (name == "readColor") {
    SetReadColorEnabled(value != 0);
  } else if (name == "readColorKind") {
    SetReadColorKind(value);
  } else if (name == "textScale") {
    SetTextScale(value);
  } else if (name == "speech") {
    SetSpeech(value != 0);
  } else if (name == "speechRate") {
    SetSpeechRate(value);
  } else if (name == "speechSkipVoiced") {
    SetSpeechSkipVoiced(value != 0);
  } else if (name == "colorVision") {
    SetColorVision(value);
  } else if (name == "rating") {
    GetRatingSettings().SetLevel(value);
  } else if (name == "fxFlash") {
    fxFlash = std::clamp(value, 0, 100);
  } else if (name == "fxShake") {
    fxShake = std::clamp(value, 0, 100);
  } else {
    return false;
  }
  return true;
}

bool ReadingSettings::GetVar(std::string_view name, std::int32_t* value) const {
  if (name == "readColor") {
    *value = readColorEnabled ? 1 : 0;
  } else if (name == "readColorKind") {
    *value = readColorKind;
  } else if (name == "textScale") {
    *value = textScale;
  } else if (name == "speech") {
    *value = speech ? 1 : 0;
  } else if (name == "speechRate") {
    *value = speechRate;
  } else if (name == "speechSkipVoiced") {
    *value = speechSkipVoiced ? 1 : 0;
  } else if (name == "colorVision") {
    *value = colorVision;
  } else if (name == "rating") {
    *value = GetRatingSettings().GetEffectiveLevel();
  } else if (name == "fxFlash") {
    *value = fxFlash;
  } else if (name == "fxShake") {
    *value = fxShake;
  } else {
    return false;
  }
  return true;
}

bool ReadingSettings::ParseHexColor(std::string_view text, std::uint32_t* color) {
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  // Eight digits carry alpha first, which is dropped unread: "#80FF0000" becomes FF0000. The '#'
  // has to go before the size is tested.
  if (text.size() == 8) text.remove_prefix(2);
  if (text.size() != 6) return false;
  std::uint32_t value = 0;
  for (char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    // Each digit shifts the earlier ones up four bits: "1A" gives 1, then 0x1A. `color` is written
    // only after all six pass, so a failure leaves it alone.
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  *color = value;
  return true;
}

std::string ReadingSettings::FormatHexColor(std::uint32_t color) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(color & 0xFFFFFF));
  return buf;
}

namespace {

// `form` (lower case) at `pos` of `text`, ASCII letters of the text folded.
bool MatchesAt(std::string_view text, std::size_t pos, std::string_view form) {
  // Needs pos <= text.size() or the unsigned subtraction wraps; the caller's loop condition
  // ensures it.
  if (text.size() - pos < form.size()) return false;
  for (std::size_t i = 0; i < form.size(); ++i) {
    char c = text[pos + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != form[i]) return false;
  }
  return true;
}

}  // namespace

std::string ReplaceEmphasisTags(std::string_view text, const std::vector<EmphasisTag>& tags) {
  if (text.empty() || text.find('<') == std::string_view::npos || tags.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size() + 16);
  bool replaced = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    bool matched = false;
    if (text[pos] == '<') {
      for (const EmphasisTag& tag : tags) {
        // The '>' is part of the form, so "em" doesn't match "<emx>". With the default colour
        // "<EM>hi</em>" becomes "<color=#E5402C>hi</color>"; each half is replaced on its own,
        // without looking for its partner.
        const std::string open = "<" + tag.name + ">";
        const std::string close = "</" + tag.name + ">";
        if (MatchesAt(text, pos, open)) {
          out += "<color=" + ReadingSettings::FormatHexColor(tag.color) + ">";
          pos += open.size();
          matched = true;
        } else if (MatchesAt(text, pos, close)) {
          out += "</color>";
          pos += close.size();
          matched = true;
        }
        if (matched) break;
      }
    }
    if (matched) {
      replaced = true;
      continue;
    }
    out += text[pos++];
  }
  return replaced ? out : std::string(text);
}

void ApplyColorVisionMode(int type) {
  GetRenderCore().SetColorVisionMode(type);
  DiagLog::Write("[色覚の補助] 型=" + std::to_string(type) + "\n");
}

void SpeakMessageLine(const std::string& name, const std::string& text, bool voiced, bool skipping) {
  const ReadingSettings& settings = ReadingSettings::Instance();
  if (!settings.speech) return;
  // The earlier line is stopped too, so it doesn't run on over a skipped or voiced one.
  if (skipping || (voiced && settings.speechSkipVoiced)) {
    SpeechStop();
    return;
  }
  // Stripped before the test, so a line made of tags alone counts as empty and silences the
  // previous one.
  const std::string body = StripMarkupTags(text);
  if (body.empty()) {
    SpeechStop();
    return;
  }
  const std::string speaker = StripMarkupTags(name);
  // The full stop separates the speaker from the line: "Ann" and "Hi" give "Ann。Hi".
  SpeechSpeak(speaker.empty() ? body : speaker + "。" + body, CurrentLanguageCode(), settings.speechRate);
}

// The script method "speak" works whatever the `speech` setting is, so with the setting off this
// is false even while such a text is being read.
bool IsReadingAloud() { return ReadingSettings::Instance().speech && IsSpeechSpeaking(); }

void StopReadingAloud() { SpeechStop(); }

}  // namespace torvex
