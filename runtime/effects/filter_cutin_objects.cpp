#include "runtime/effects/filter_cutin_objects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/text.h"
#include "runtime/effects/effect_commands.h"
#include "runtime/render/cutin_filter_state.h"

namespace torvex {
namespace {

// Appends the words of `text` split at spaces, tabs, CR and LF.
void AppendBlankSeparatedWords(const std::string& text, std::vector<std::string>* words) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    std::size_t end = i;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r' && text[end] != '\n') {
      ++end;
    }
    if (end > i) words->push_back(text.substr(i, end - i));
    i = end;
  }
}

void AnswerNumber(BuiltinValue* result, double value) { *result = BuiltinValue::Number(value); }

// ---- Filter ----

void FilterSet(const BuiltinArgs& a, BuiltinValue* r) {
  std::vector<std::string> words{std::to_string(BuiltinArgInt(a, 0, 1))};
  AppendBlankSeparatedWords(BuiltinArgText(a, 1), &words);
  RunEffectCommandForScript(r, "filter", words);
}

void FilterClear(const BuiltinArgs& a, BuiltinValue* r) {
  const int slot = BuiltinArgInt(a, 0, 0);
  std::vector<std::string> words{slot == 0 ? std::string("all") : std::to_string(slot)};
  if (a.size() > 1) words.push_back("ms=" + std::to_string(BuiltinArgInt(a, 1, 0)));
  RunEffectCommandForScript(r, "filter_clear", words);
}

void FinishAll(const BuiltinArgs&, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  FinishFiltersAndCutins(EffectCommandNowMs());
}

bool SlotActive(int n) { return GetScreenFilterSlot(GetFilterState(), n).enabled != 0; }

void FilterIsActive(const BuiltinArgs& a, BuiltinValue* r) {
  const int slot = BuiltinArgInt(a, 0, 0);
  bool active = SlotActive(slot);
  if (slot == 0) active = SlotActive(1) || SlotActive(2) || SlotActive(3) || SlotActive(4);
  AnswerNumber(r, active ? 1 : 0);
}

void FilterGetTarget(const BuiltinArgs& a, BuiltinValue* r) {
  const int slot = BuiltinArgInt(a, 0, 1);
  std::string text;
  if (SlotActive(slot)) {
    const FilterState& s = GetScreenFilterSlot(GetFilterState(), slot);
    text = FilterTargetName(s.targetKind);
    if (s.targetIndex >= 0) text += ":" + std::to_string(s.targetIndex);
  }
  *r = BuiltinValue::Text(std::move(text));
}

constexpr std::array<std::string_view, 9> kStoredParams = {
    "blur", "chroma", "chroma_angle", "chroma_wobble", "chroma_hz", "glitch", "glitch_rate", "glitch_len",
    "glitch_bands"};
constexpr std::array<std::string_view, 5> kPercentParams = {"dark", "mono", "sepia", "vignette", "noise"};

// The value by name: the first nine as stored (positions 0..8), the next
// five in percent (positions 9..13). False for any other name.
bool FilterGet(const BuiltinArgs& a, BuiltinValue* r) {
  const FilterParams params = GetFilterParams(GetFilterState(), BuiltinArgInt(a, 0, 1));
  const std::string name = AsciiToLower(BuiltinArgText(a, 1));
  for (std::size_t i = 0; i < kStoredParams.size(); ++i) {
    if (name == kStoredParams[i]) return AnswerNumber(r, params[i]), true;
  }
  for (std::size_t i = 0; i < kPercentParams.size(); ++i) {
    if (name == kPercentParams[i]) {
      // Stored as 0..1 floats: the percent to four places drops the float's
      // own error (dark=30 is kept as 0.30000001).
      AnswerNumber(r, std::round(static_cast<double>(params[9 + i]) * 1e6) / 1e4);
      return true;
    }
  }
  return false;
}

constexpr BuiltinMethod kFilterMethods[] = {
    // args: slot: int = 1, options: text (the filter command's key=value words, blank-separated); answer: 1, or 0 when
    //   refused; does: as filter
    {"set", &FilterSet},
    // args: slot: int = 0 (all), ms: int = none; answer: 1, or 0 when refused; does: as filter_clear
    {"clear", &FilterClear},
    // args: none; answer: 1; does: brings every filter and cut-in to the end of its change at once
    {"finish", &FinishAll},
    // args: slot: int = 0 (any); answer: 1 or 0; does: whether the slot (or any slot) has a filter
    {"isActive", &FilterIsActive},
    // args: slot: int = 1; answer: the target, as "chara:2", empty for none; does: what the slot's filter is on
    {"getTarget", &FilterGetTarget},
};

// ---- Cutin ----

void CutinShow(const BuiltinArgs& a, BuiltinValue* r) {
  std::vector<std::string> words{std::to_string(BuiltinArgInt(a, 0, 1)), BuiltinArgText(a, 1)};
  AppendBlankSeparatedWords(BuiltinArgText(a, 2), &words);
  RunEffectCommandForScript(r, "cutin", words);
}

void CutinSplit(const BuiltinArgs& a, BuiltinValue* r) {
  std::vector<std::string> words{std::to_string(BuiltinArgInt(a, 0, 1))};
  AppendBlankSeparatedWords(BuiltinArgText(a, 1), &words);
  AppendBlankSeparatedWords(BuiltinArgText(a, 2), &words);
  RunEffectCommandForScript(r, "cutin_split", words);
}

void CutinHide(const BuiltinArgs& a, BuiltinValue* r) {
  const int slot = BuiltinArgInt(a, 0, 0);
  std::vector<std::string> words{slot == 0 ? std::string("all") : std::to_string(slot)};
  AppendBlankSeparatedWords(BuiltinArgText(a, 1), &words);
  RunEffectCommandForScript(r, "cutin_clear", words);
}

void CutinIsShown(const BuiltinArgs& a, BuiltinValue* r) {
  const CutInState& state = GetCutInState();
  const int slot = BuiltinArgInt(a, 0, 0);
  bool shown = slot >= 1 && slot <= 8 && state.slots[static_cast<std::size_t>(slot - 1)].active;
  if (slot == 0) {
    shown = std::any_of(state.slots.begin(), state.slots.end(), [](const CutInSlot& s) { return s.active; }) ||
            std::any_of(state.splits.begin(), state.splits.end(), [](const CutInSplitEntry& l) { return l.active; });
  }
  AnswerNumber(r, shown ? 1 : 0);
}

constexpr BuiltinMethod kCutinMethods[] = {
    // args: slot: int = 1, picture: text, options: text (the cutin command's key=value words) = none; answer: 1, or 0
    //   when refused; does: as cutin
    {"show", &CutinShow},
    // args: slot: int = 1, pictures: text (2 or 3, blank-separated), options: text = none; answer: 1, or 0 when
    //   refused; does: as cutin_split
    {"split", &CutinSplit},
    // args: slot: int = 0 (all), options: text = none; answer: 1, or 0 when refused; does: as cutin_clear
    {"hide", &CutinHide},
    // args: none; answer: 1; does: brings every filter and cut-in to the end of its change at once
    {"finish", &FinishAll},
    // args: slot: int = 0 (any); answer: 1 or 0; does: whether the slot (or any slot, split panels too) shows a cut-in
    {"isShown", &CutinIsShown},
};

}  // namespace

bool IsFilterOrCutinObject(std::string_view object) { return object == "Filter" || object == "Cutin"; }

void RunEffectCommandForScript(BuiltinValue* result, std::string_view name, const std::vector<std::string>& words) {
  std::string text;
  int wait = 0;
  const bool ok = RunEffectCommand(name, words, &text, &wait, EffectCommandNowMs(), EffectCommandsInstant());
  *result = BuiltinValue::Number(ok ? 1 : 0);
}

bool FilterCutinObjects::Call(std::string_view object, std::string_view method, const BuiltinArgs& args,
                              BuiltinValue* result) {
  if (object == "Filter") {
    // args: slot: int = 1, name: text (blur, chroma, chroma_angle, chroma_wobble, chroma_hz, glitch, glitch_rate,
    //   glitch_len, glitch_bands, or dark, mono, sepia, vignette, noise in percent); answer: the value; does: one value
    //   of the slot's filter as it stands now
    if (method == "get") return FilterGet(args, result);
    return RunBuiltinMethods(kFilterMethods, method, args, result);
  }
  if (object == "Cutin") return RunBuiltinMethods(kCutinMethods, method, args, result);
  return false;
}

}  // namespace torvex
