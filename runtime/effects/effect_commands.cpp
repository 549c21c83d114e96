#include "runtime/effects/effect_commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/text.h"
#include "runtime/render/cutin_filter_state.h"

namespace torvex {
namespace {

// A number text of 1 to 32 bytes that reads completely and is not NaN.
bool ReadEffectNumberText(std::string_view text, double* out) {
  if (text.empty() || text.size() > 32) return false;
  const std::optional<double> v = ParseDouble(text);
  if (!v || std::isnan(*v)) return false;
  *out = *v;
  return true;
}

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool ApplyFilterPreset(std::string_view name, FilterParams* params) {
  const std::string n = AsciiToLower(name);
  FilterParams p = NeutralFilterParams();
  if (n == "flashback") {
    p[0] = 3; p[1] = 4; p[3] = 1.5f; p[4] = 0.6f; p[9] = 0.35f; p[12] = 0.5f;
  } else if (n == "dream") {
    p[0] = 6; p[9] = 0.1f; p[12] = 0.35f;
  } else if (n == "broken" || n == "glitch") {
    p[1] = 3; p[5] = 40; p[6] = 1.5f; p[7] = 180; p[8] = 6; p[13] = 0.2f;
  } else if (n == "old") {
    p[11] = 0.85f; p[12] = 0.55f; p[13] = 0.25f;
  } else if (n == "mono") {
    p[10] = 1;
  } else if (n != "none" && n != "clear") {
    return false;
  }
  *params = p;
  return true;
}

// Kind and index of a target text; false for a refused one.
bool ParseFilterTarget(std::string_view text, int* kind, int* index) {
  const std::string lower = AsciiToLower(text);
  const std::size_t colon = lower.find(':');
  const std::string name = lower.substr(0, colon);
  const std::string number = colon == std::string::npos ? std::string() : lower.substr(colon + 1);
  int k = -1;
  if (name.empty() || name == "scene") k = 0;
  else if (name == "screen" || name == "all") k = 1;
  else if (name == "bg" || name == "back") k = 2;
  else if (name == "sprite") k = 3;
  else if (name == "chara" || name == "char" || name == "stand") k = 4;
  else if (name == "cg" || name == "ev") k = 5;
  else if (name == "cutin") k = 6;
  if (k < 0) return false;
  int i = -1;
  if (!number.empty()) {
    if (k != 3 && k != 4 && k != 6) return false;
    if (number.size() > 2) return false;
    i = 0;
    for (const char c : number) {
      if (c < '0' || c > '9') return false;
      i = i * 10 + (c - '0');
    }
    if (i > 63) return false;
  }
  *kind = k;
  *index = i;
  return true;
}

struct NumericFilterOption {
  const char* key;
  int field;
  double factor;
};
constexpr std::array<NumericFilterOption, 14> kNumericFilterOptions = {{
    {"blur", 0, 1}, {"chroma", 1, 1}, {"chroma_angle", 2, 1}, {"chroma_wobble", 3, 1}, {"chroma_hz", 4, 1},
    {"glitch", 5, 1}, {"glitch_rate", 6, 1}, {"glitch_len", 7, 1}, {"glitch_bands", 8, 1},
    {"dark", 9, 0.01}, {"mono", 10, 0.01}, {"sepia", 11, 0.01}, {"vignette", 12, 0.01}, {"noise", 13, 0.01},
}};

// Stores a number clamped as a double first, so huge texts never overflow a float.
float FilterValueFromDouble(double v) { return static_cast<float>(std::clamp(v, -1.0e7, 1.0e7)); }

int WaitFromDuration(double ms) {
  return static_cast<int>(std::lround(std::clamp(ms, 0.0, 2147483647.0)));
}

bool FilterCommand(const CommandArgs& args, std::string* text, int* waitMs, double nowMs, bool instant) {
  FilterSlotState& state = GetFilterState();
  int slot = 1;
  if (!args.ReadSlot(0, &slot, false) || slot < 1 || slot > 4) {
    *text = "filter: 番号は 1〜4 です";
    return false;
  }
  const FilterState& current = state.slots[static_cast<std::size_t>(slot - 1)];
  int kind = current.enabled ? current.targetKind : 0;
  int index = current.enabled ? current.targetIndex : -1;
  if (const int t = args.FindKey("target"); t >= 0 && !ParseFilterTarget(args.values[t], &kind, &index)) {
    *text = "filter: target は scene・screen・bg・sprite[:番号]・chara[:番号]・cg・cutin[:番号] です";
    return false;
  }
  FilterParams params = NeutralFilterParams();
  if (current.enabled && current.targetKind == kind && current.targetIndex == index && !args.ReadFlag("reset")) {
    params = GetFilterParams(state, slot);
  }
  if (const int p = args.FindKey("preset"); p >= 0 && !ApplyFilterPreset(args.values[p], &params)) {
    *text = "filter: preset は flashback・dream・broken・old・mono・none です";
    return false;
  }
  for (const NumericFilterOption& option : kNumericFilterOptions) {
    if (args.FindKey(option.key) < 0) continue;
    double v = 0;
    if (!args.ReadNumber(option.key, &v)) {
      *text = std::string("filter: ") + option.key + " は数で書きます";
      return false;
    }
    params[static_cast<std::size_t>(option.field)] = FilterValueFromDouble(v * option.factor);
  }
  if (args.FindKey("tint") >= 0) {
    if (!args.ReadColor("tint", &params[14], &params[15], &params[16])) {
      *text = "filter: tint は #RRGGBB で書きます";
      return false;
    }
    if (args.FindKey("tint_amount") < 0 && !(params[17] > 0.0f)) params[17] = 0.5f;
  }
  if (args.FindKey("tint_amount") >= 0) {
    double v = 0;
    if (!args.ReadNumber("tint_amount", &v)) {
      *text = "filter: tint_amount は % の数で書きます";
      return false;
    }
    params[17] = FilterValueFromDouble(v / 100.0);
  }
  if (args.FindKey("glow") >= 0) {
    if (!args.ReadColor("glow", &params[18], &params[19], &params[20])) {
      *text = "filter: glow は #RRGGBB で書きます";
      return false;
    }
    if (args.FindKey("glow_strength") < 0 && !(params[22] > 0.0f)) params[22] = 0.8f;
  }
  if (args.FindKey("glow_size") >= 0) {
    double v = 0;
    if (!args.ReadNumber("glow_size", &v)) {
      *text = "filter: glow_size は数で書きます";
      return false;
    }
    params[21] = FilterValueFromDouble(v);
  }
  if (args.FindKey("glow_strength") >= 0) {
    double v = 0;
    if (!args.ReadNumber("glow_strength", &v)) {
      *text = "filter: glow_strength は % の数で書きます";
      return false;
    }
    params[22] = FilterValueFromDouble(v / 100.0);
  }
  double duration = 0;
  if (args.FindKey("ms") >= 0 && !args.ReadNumber("ms", &duration)) {
    *text = "filter: ms は数で書きます";
    return false;
  }
  if (args.FindKey("time") >= 0 && !args.ReadNumber("time", &duration)) {
    *text = "filter: time は数で書きます";
    return false;
  }
  if (!std::isfinite(duration)) {
    *text = "filter: ms は数で書きます";
    return false;
  }
  if (instant) duration = 0;
  const unsigned easing = args.ReadEase(3);
  SetFilterSlot(state, slot, kind, index, params, static_cast<float>(std::clamp(duration, -1.0, 1.0e9)), easing,
                nowMs);
  if (args.ReadFlag("wait") && duration > 0) *waitMs = WaitFromDuration(duration);
  const FilterParams shown = GetFilterParams(state, slot);
  char buffer[160];
  char suffix[16] = "";
  if (index >= 0) std::snprintf(suffix, sizeof(suffix), ":%d", index);
  std::snprintf(buffer, sizeof(buffer), "filter %d target=%s%s blur=%.1f chroma=%.1f glitch=%.1f ms=%d", slot,
                FilterTargetName(kind), suffix, static_cast<double>(shown[0]), static_cast<double>(shown[1]),
                static_cast<double>(shown[5]), static_cast<int>(std::clamp(duration, -2147483648.0, 2147483647.0)));
  *text = buffer;
  return true;
}

bool FilterClearCommand(const CommandArgs& args, std::string* text, int* waitMs, double nowMs, bool instant) {
  int slot = 0;
  if (!args.ReadSlot(0, &slot, true) || slot < 0 || slot > 4) {
    *text = "filter_clear: 番号は 1〜4 か all です";
    return false;
  }
  double duration = 0;
  if (args.FindKey("ms") >= 0 && (!args.ReadNumber("ms", &duration) || !std::isfinite(duration))) {
    *text = "filter_clear: ms は数で書きます";
    return false;
  }
  if (instant) duration = 0;
  const unsigned easing = args.ReadEase(3);
  ClearFilterSlot(GetFilterState(), slot, static_cast<float>(std::clamp(duration, -1.0, 1.0e9)), easing, nowMs);
  if (args.ReadFlag("wait") && duration > 0) *waitMs = WaitFromDuration(duration);
  *text = slot == 0 ? std::string("filter_clear all") : "filter_clear " + std::to_string(slot);
  return true;
}

}  // namespace

int CommandArgs::FindKey(std::string_view key) const {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return static_cast<int>(i);
  }
  return -1;
}

std::string CommandArgs::Positional(std::size_t i) const { return i < positional.size() ? positional[i] : std::string(); }

bool CommandArgs::ReadSlot(std::size_t i, int* slot, bool allowAll) const {
  if (i >= positional.size()) return true;
  const std::string word = AsciiToLower(positional[i]);
  if (allowAll && word == "all") {
    *slot = 0;
    return true;
  }
  double v = 0;
  if (!ReadEffectNumberText(word, &v)) return false;
  // Out of the 32-bit range: a number every caller refuses.
  *slot = std::fabs(v) < 2147483647.0 ? static_cast<int>(std::trunc(v)) : -1;
  return true;
}

bool CommandArgs::ReadNumber(std::string_view key, double* out) const {
  const int k = FindKey(key);
  return k >= 0 && ReadEffectNumberText(values[static_cast<std::size_t>(k)], out);
}

bool CommandArgs::ReadFlag(std::string_view key) const {
  const int k = FindKey(key);
  if (k < 0) return false;
  const std::string v = AsciiToLower(values[static_cast<std::size_t>(k)]);
  return v.empty() || v == "1" || v == "true" || v == "on" || v == "yes";
}

unsigned CommandArgs::ReadEase(unsigned fallback) const {
  const int k = FindKey("ease");
  if (k < 0 || values[static_cast<std::size_t>(k)].empty()) return fallback;
  const std::string v = AsciiToLower(values[static_cast<std::size_t>(k)]);
  if (v == "linear" || v == "none") return 0;
  if (v == "in" || v == "easein" || v == "ease_in") return 1;
  if (v == "out" || v == "easeout" || v == "ease_out") return 2;
  return 3;
}

bool CommandArgs::ReadColor(std::string_view key, float* red, float* green, float* blue) const {
  const int k = FindKey(key);
  std::uint32_t rgb = 0;
  if (k < 0 || !ParseColorText(values[static_cast<std::size_t>(k)], &rgb)) return false;
  *red = static_cast<float>((rgb >> 16) & 0xFF) / 255.0f;
  *green = static_cast<float>((rgb >> 8) & 0xFF) / 255.0f;
  *blue = static_cast<float>(rgb & 0xFF) / 255.0f;
  return true;
}

CommandArgs ParseEffectCommandArgs(const std::vector<std::string>& words) {
  CommandArgs args;
  for (const std::string& word : words) {
    if (word.empty()) continue;
    const std::size_t eq = word.find('=');
    if (eq != std::string::npos && eq > 0) {
      args.keys.push_back(AsciiToLower(std::string_view(word).substr(0, eq)));
      args.values.push_back(word.substr(eq + 1));
    } else {
      args.positional.push_back(word);
    }
  }
  return args;
}

bool ParseColorText(std::string_view text, std::uint32_t* rgb) {
  std::string t = AsciiToLower(text);
  if (t == "white") return *rgb = 0xFFFFFF, true;
  if (t == "black") return *rgb = 0, true;
  if (t == "red") return *rgb = 0xFF0000, true;
  if (t.starts_with("#")) t.erase(0, 1);
  else if (t.size() >= 3 && t.starts_with("0x")) t.erase(0, 2);
  if (t.size() != 6) return false;
  std::uint32_t v = 0;
  for (const char c : t) {
    const int d = HexDigitValue(c);
    if (d < 0) return false;
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  *rgb = v;
  return true;
}

int ParseIntList(std::string_view text, int n, std::vector<int>* out) {
  std::vector<int> items;
  if (text.empty()) {
    if (out) out->clear();
    return 0;
  }
  std::size_t pos = 0;
  while (static_cast<int>(items.size()) < n && pos <= text.size()) {
    const std::size_t comma = text.find(',', pos);
    const std::string_view item = text.substr(pos, comma == std::string_view::npos ? std::string_view::npos : comma - pos);
    double v = 0;
    if (!ReadEffectNumberText(item, &v) || v < -100000.0 || v > 100000.0) return -1;
    items.push_back(static_cast<int>(std::trunc(v)));
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
  }
  if (out) *out = items;
  return static_cast<int>(items.size());
}

bool IsEffectCommand(std::string_view name) {
  return name == "filter" || name == "filter_clear" || name == "cutin" || name == "cutin_clear" ||
         name == "cutin_split";
}

bool RunEffectCommand(std::string_view name, const std::vector<std::string>& words, std::string* text, int* waitMs,
                      double nowMs, bool instant) {
  *waitMs = 0;
  text->clear();
  const CommandArgs args = ParseEffectCommandArgs(words);
  if (name == "filter") return FilterCommand(args, text, waitMs, nowMs, instant);
  if (name == "filter_clear") return FilterClearCommand(args, text, waitMs, nowMs, instant);
  return false;
}

void FinishFiltersAndCutins(double nowMs) { FinishFilterTransitions(GetFilterState(), nowMs); }

const char* FilterTargetName(int kind) {
  static const char* const kNames[] = {"scene", "screen", "bg", "sprite", "chara", "cg", "cutin"};
  return kind >= 0 && kind <= 6 ? kNames[kind] : "scene";
}

}  // namespace torvex
