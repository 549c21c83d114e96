// The script object "Reading": the settings screens' view of the reading aids.
#include <string>
#include <string_view>

#include "runtime/core/localization.h"
#include "runtime/dialogs/markup_tags.h"
#include "runtime/api/host/speech_requests.h"
#include "runtime/text/reading_settings.h"

namespace torvex {
namespace {

using Args = BuiltinArgs;

ReadingSettings& R() { return ReadingSettings::Instance(); }
BuiltinValue Num(double n) { return BuiltinValue::Number(n); }
BuiltinValue Flag(bool on) { return BuiltinValue::Number(on ? 1 : 0); }

void SetEmphasisColorRow(const Args& a, BuiltinValue* r) {
  const std::string color = BuiltinArgText(a, 0, "default");
  std::uint32_t value = ReadingSettings::kDefaultEmphasisColor;
  if (!color.empty() && color != "default" && !ReadingSettings::ParseHexColor(color, &value)) {
    *r = Num(0);
    return;
  }
  R().SetEmphasisColor(value);
}

void SetEmphasisTagRow(const Args& a, BuiltinValue* r) {
  const std::string name = BuiltinArgText(a, 0);
  const std::string color = BuiltinArgText(a, 1);
  ReadingSettings& s = R();
  if (color.empty() || color == "none") {
    std::uint32_t unused = 0;
    if (!s.FindEmphasisTag(name, &unused)) {
      *r = Num(0);
    } else if (name == "em") {
      s.SetEmphasisColor(ReadingSettings::kDefaultEmphasisColor);
    } else {
      std::erase_if(s.emphasisTags, [&name](const EmphasisTag& tag) { return tag.name == name; });
    }
    return;
  }
  if (color == "default") {
    *r = Flag(name == "em" && s.SetEmphasisTag(name, ReadingSettings::kDefaultEmphasisColor));
    return;
  }
  std::uint32_t value = 0;
  *r = Flag(ReadingSettings::ParseHexColor(color, &value) && s.SetEmphasisTag(name, value));
}

void GetEmphasisTagHex(const Args& a, BuiltinValue* r) {
  std::uint32_t color = 0;
  *r = BuiltinValue::Text(R().FindEmphasisTag(BuiltinArgText(a, 0, "em"), &color) ? ReadingSettings::FormatHexColor(color) : "");
}

void GetEmphasisTags(const Args&, BuiltinValue* r) {
  std::string names;
  for (const EmphasisTag& tag : R().emphasisTags) {
    if (!names.empty()) names += ",";
    names += tag.name;
  }
  *r = BuiltinValue::Text(names);
}

void GetEmphasisColorHex(const Args&, BuiltinValue* r) {
  std::uint32_t color = ReadingSettings::kDefaultEmphasisColor;
  R().FindEmphasisTag("em", &color);
  *r = BuiltinValue::Text(ReadingSettings::FormatHexColor(color));
}

void SetReadColorPresetsRow(const Args& a, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  std::vector<std::string> colors;
  for (const BuiltinValue& v : a) colors.push_back(BuiltinValue::ToString(v));
  R().SetReadColorPresets(colors);
}

void Speak(const Args& a, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  if (a.empty()) return;
  const std::string text = StripMarkupTags(BuiltinValue::ToString(a[0]));
  if (text.empty()) return;
  EnsureSpeechWorker();
  SpeechSpeak(text, CurrentLanguageCode(), R().speechRate);
}


constexpr BuiltinMethod kRows[] = {
    // args: on: int = 1; answer: 1; does: shows lines already read in another colour (not 0), or not
    {"setReadColor",
     [](const Args& a, BuiltinValue* r) {
       *r = BuiltinValue::Number(1);
       R().SetReadColorEnabled(BuiltinArgInt(a, 0, 1) != 0);
     }},
    // args: none; answer: 1 or 0; does: whether lines already read are coloured
    {"getReadColor", [](const Args&, BuiltinValue* r) { *r = Flag(R().readColorEnabled); }},
    // args: index: int = 0; answer: 1; does: which of the colour choices read lines take
    {"setReadColorKind",
     [](const Args& a, BuiltinValue* r) {
       *r = BuiltinValue::Number(1);
       R().SetReadColorKind(BuiltinArgInt(a, 0, 0));
     }},
    // args: none; answer: a number; does: the colour choice of read lines
    {"getReadColorKind", [](const Args&, BuiltinValue* r) { *r = Num(R().readColorKind); }},
    // args: none; answer: a number; does: how many colour choices there are
    {"getReadColorKindCount",
     [](const Args&, BuiltinValue* r) { *r = Num(static_cast<double>(R().readColorPresets.size())); }},
    // args: none; answer: "#RRGGBB"; does: the colour read lines take
    {"getReadColorHex",
     [](const Args&, BuiltinValue* r) { *r = BuiltinValue::Text(ReadingSettings::FormatHexColor(R().CurrentReadColor())); }},
    // args: colors: text, ... ("#RRGGBB"); answer: 1; does: the colour choices for read lines; none gives the built-in
    //   ones back
    {"setReadColorPresets", &SetReadColorPresetsRow},
    // args: color: text = "default"; answer: 1, or 0 for a colour that cannot be read; does: the colour of text marked
    //   for emphasis (the em tag)
    {"setEmphasisColor", &SetEmphasisColorRow},
    // args: name: text, color: text ("#RRGGBB", "default" or "none"); answer: 1, or 0 when refused; does: a tag that
    //   colours the text it marks; "none" removes it (at most 16 tags)
    {"setEmphasisTag", &SetEmphasisTagRow},
    // args: name: text = "em"; answer: "#RRGGBB", or "" for an unknown tag; does: the tag's colour
    {"getEmphasisTagHex", &GetEmphasisTagHex},
    // args: none; answer: the tags' names, joined by commas; does: the emphasis tags there are
    {"getEmphasisTags", &GetEmphasisTags},
    // args: none; answer: "#RRGGBB"; does: the colour of the em tag
    {"getEmphasisColorHex", &GetEmphasisColorHex},
    // args: step: int = 1; answer: 1; does: the message text's size: 0 90%, 1 100%, 2 115%, 3 130%
    {"setTextScale",
     [](const Args& a, BuiltinValue* r) {
       *r = BuiltinValue::Number(1);
       R().SetTextScale(BuiltinArgInt(a, 0, 1));
     }},
    // args: none; answer: a number; does: the text size step
    {"getTextScale", [](const Args&, BuiltinValue* r) { *r = Num(R().textScale); }},
    // args: none; answer: 4; does: how many text size steps there are
    {"getTextScaleCount", [](const Args&, BuiltinValue* r) { *r = Num(4); }},
    // args: none; answer: a number; does: the text size in percent
    {"getTextScalePercent",
     [](const Args&, BuiltinValue* r) { *r = Num(ReadingSettings::kTextScalePercents[R().textScale & 3]); }},
    // args: on: int = 1; answer: 1; does: reads the lines aloud with the system's speech (not 0), or not
    {"setSpeech",
     [](const Args& a, BuiltinValue* r) {
       *r = BuiltinValue::Number(1);
       R().SetSpeech(BuiltinArgInt(a, 0, 1) != 0);
     }},
    // args: none; answer: 1 or 0; does: whether lines are read aloud
    {"getSpeech", [](const Args&, BuiltinValue* r) { *r = Flag(R().speech); }},
    // args: step: int = 2; answer: 1; does: how fast the speech reads, 0 to 4
    {"setSpeechRate",
     [](const Args& a, BuiltinValue* r) {
       *r = BuiltinValue::Number(1);
       R().SetSpeechRate(BuiltinArgInt(a, 0, 2));
     }},
    // args: none; answer: a number; does: the speech's rate step
    {"getSpeechRate", [](const Args&, BuiltinValue* r) { *r = Num(R().speechRate); }},
    // args: none; answer: 5; does: how many rate steps there are
    {"getSpeechRateCount", [](const Args&, BuiltinValue* r) { *r = Num(5); }},
    // args: on: int = 1; answer: 1; does: leaves lines that have a voice out of the speech (not 0), or not
    {"setSpeechSkipVoiced",

      [](const Args& a, BuiltinValue* r) {
       *r = BuiltinValue::Number(1);
        R().SetSpeechSkipVoiced(BuiltinArgInt(a, 0, 1) != 0);
      }},
    // args: none; answer: 1 or 0; does: whether voiced lines are left out of the speech
    {"getSpeechSkipVoiced", [](const Args&, BuiltinValue* r) { *r = Flag(R().speechSkipVoiced); }},
    // args: none; answer: 1 or 0; does: whether the system's speech can be used
    {"isSpeechAvailable", [](const Args&, BuiltinValue* r) { *r = Flag(IsSpeechAvailable()); }},
    // args: text: text; answer: 1; does: reads the text aloud (its markup left out)
    {"speak", &Speak},
    // args: none; answer: 1; does: stops the speech
    {"stopSpeech", [](const Args&, BuiltinValue* r) { *r = BuiltinValue::Number(1); SpeechStop(); }},
    // args: none; answer: 1 or 0; does: whether the speech is reading
    {"isSpeaking", [](const Args&, BuiltinValue* r) { *r = Flag(IsSpeechSpeaking()); }},
    // args: type: int = 0; answer: 1; does: the colour adjustment for colour vision, 0 (none) to 3
    {"setColorVision",
     [](const Args& a, BuiltinValue* r) {
       *r = BuiltinValue::Number(1);
       R().SetColorVision(BuiltinArgInt(a, 0, 0));
     }},
    // args: none; answer: a number; does: the colour vision adjustment
    {"getColorVision", [](const Args&, BuiltinValue* r) { *r = Num(R().colorVision); }},
    // args: none; answer: 4; does: how many colour vision adjustments there are
    {"getColorVisionCount", [](const Args&, BuiltinValue* r) { *r = Num(4); }},
};

}  // namespace

bool IsReadingObjectName(std::string_view object) { return object == "Reading"; }

bool CallReadingMethod(std::string_view object, std::string_view method, const BuiltinArgs& args,
                       BuiltinValue* result) {
  if (!IsReadingObjectName(object)) return false;
  return RunBuiltinMethods(kRows, method, args, result);
}

}  // namespace torvex
