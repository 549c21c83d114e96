// The script object "Reading": the settings screens' view of the reading aids.
#include <string>
#include <string_view>

#include "runtime/core/localization.h"
#include "runtime/dialogs/markup_tags.h"
#include "runtime/screens/speech_engine.h"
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

void SetReadColorPresetsRow(const Args& a, BuiltinValue*) {
  std::vector<std::string> colors;
  for (const BuiltinValue& v : a) colors.push_back(BuiltinValue::ToString(v));
  R().SetReadColorPresets(colors);
}

void Speak(const Args& a, BuiltinValue*) {
  if (a.empty()) return;
  const std::string text = StripMarkupTags(BuiltinValue::ToString(a[0]));
  if (text.empty()) return;
  GetSpeechEngine().EnsureWorker();
  GetSpeechEngine().Speak(text, CurrentLanguageCode(), R().speechRate);
}


constexpr BuiltinMethod kRows[] = {
    {"setReadColor", [](const Args& a, BuiltinValue*) { R().SetReadColorEnabled(BuiltinArgInt(a, 0, 1) != 0); }},
    {"getReadColor", [](const Args&, BuiltinValue* r) { *r = Flag(R().readColorEnabled); }},
    {"setReadColorKind", [](const Args& a, BuiltinValue*) { R().SetReadColorKind(BuiltinArgInt(a, 0, 0)); }},
    {"getReadColorKind", [](const Args&, BuiltinValue* r) { *r = Num(R().readColorKind); }},
    {"getReadColorKindCount",
     [](const Args&, BuiltinValue* r) { *r = Num(static_cast<double>(R().readColorPresets.size())); }},
    {"getReadColorHex",
     [](const Args&, BuiltinValue* r) { *r = BuiltinValue::Text(ReadingSettings::FormatHexColor(R().CurrentReadColor())); }},
    {"setReadColorPresets", &SetReadColorPresetsRow},
    {"setEmphasisColor", &SetEmphasisColorRow},
    {"setEmphasisTag", &SetEmphasisTagRow},
    {"getEmphasisTagHex", &GetEmphasisTagHex},
    {"getEmphasisTags", &GetEmphasisTags},
    {"getEmphasisColorHex", &GetEmphasisColorHex},
    {"setTextScale", [](const Args& a, BuiltinValue*) { R().SetTextScale(BuiltinArgInt(a, 0, 1)); }},
    {"getTextScale", [](const Args&, BuiltinValue* r) { *r = Num(R().textScale); }},
    {"getTextScaleCount", [](const Args&, BuiltinValue* r) { *r = Num(4); }},
    {"getTextScalePercent",
     [](const Args&, BuiltinValue* r) { *r = Num(ReadingSettings::kTextScalePercents[R().textScale & 3]); }},
    {"setSpeech", [](const Args& a, BuiltinValue*) { R().SetSpeech(BuiltinArgInt(a, 0, 1) != 0); }},
    {"getSpeech", [](const Args&, BuiltinValue* r) { *r = Flag(R().speech); }},
    {"setSpeechRate", [](const Args& a, BuiltinValue*) { R().SetSpeechRate(BuiltinArgInt(a, 0, 2)); }},
    {"getSpeechRate", [](const Args&, BuiltinValue* r) { *r = Num(R().speechRate); }},
    {"getSpeechRateCount", [](const Args&, BuiltinValue* r) { *r = Num(5); }},
    {"setSpeechSkipVoiced",
     [](const Args& a, BuiltinValue*) { R().SetSpeechSkipVoiced(BuiltinArgInt(a, 0, 1) != 0); }},
    {"getSpeechSkipVoiced", [](const Args&, BuiltinValue* r) { *r = Flag(R().speechSkipVoiced); }},
    {"isSpeechAvailable", [](const Args&, BuiltinValue* r) { *r = Flag(GetSpeechEngine().IsAvailable()); }},
    {"speak", &Speak},
    {"stopSpeech", [](const Args&, BuiltinValue*) { GetSpeechEngine().Stop(); }},
    {"isSpeaking", [](const Args&, BuiltinValue* r) { *r = Flag(GetSpeechEngine().IsSpeaking()); }},
    {"setColorVision", [](const Args& a, BuiltinValue*) { R().SetColorVision(BuiltinArgInt(a, 0, 0)); }},
    {"getColorVision", [](const Args&, BuiltinValue* r) { *r = Num(R().colorVision); }},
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
