/*
 * Runs the filter and cut-in text commands. RunEffectCommand splits the words into key=value
 * options and positional words, then passes them to the handler for the command name. A handler
 * checks its options through CommandArgs, writes a report or an error into text, and changes the
 * shared state from GetFilterState or GetCutInState. The caller supplies the clock value nowMs,
 * and the instant switch removes durations before anything is stored. With the wait option, a
 * handler also returns the milliseconds to wait.
 */
#include "runtime/effects/effect_commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

#include "platform/clock.h"
#include "platform/text.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/user_config.h"
#include "runtime/render/cutin_filter_state.h"
#include "runtime/text/message_window_services.h"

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

// Knows lower-case digits only; ParseColorText lowers its text before calling this.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A preset starts from the neutral values and replaces the whole set, so nothing set earlier shows
// through. An unknown name returns false and leaves params as it was.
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
  // An empty name means the scene, so target= is accepted.
  if (name.empty() || name == "scene") k = 0;
  else if (name == "screen" || name == "all") k = 1;
  else if (name == "bg" || name == "back") k = 2;
  else if (name == "sprite") k = 3;
  else if (name == "chara" || name == "char" || name == "stand") k = 4;
  else if (name == "cg" || name == "ev") k = 5;
  else if (name == "cutin") k = 6;
  if (k < 0) return false;
  // -1 stands for no index; "sprite" and "sprite:" both give it.
  int i = -1;
  if (!number.empty()) {
    // Only sprite, chara and cutin take an index, so "bg:2" is refused.
    if (k != 3 && k != 4 && k != 6) return false;
    // Two digits at most, then 63 at most: "chara:07" gives 7, "chara:64" is refused.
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

// Ties an option key to its index in FilterParams; the typed number is multiplied by factor before
// it is stored.
struct NumericFilterOption {
  const char* key;
  int field;
  double factor;
};
// A factor of 0.01 marks the options written in percent: dark=35 stores 0.35, while blur=6 stores
// 6.
constexpr std::array<NumericFilterOption, 14> kNumericFilterOptions = {{
    {"blur", 0, 1}, {"chroma", 1, 1}, {"chroma_angle", 2, 1}, {"chroma_wobble", 3, 1}, {"chroma_hz", 4, 1},
    {"glitch", 5, 1}, {"glitch_rate", 6, 1}, {"glitch_len", 7, 1}, {"glitch_bands", 8, 1},
    {"dark", 9, 0.01}, {"mono", 10, 0.01}, {"sepia", 11, 0.01}, {"vignette", 12, 0.01}, {"noise", 13, 0.01},
}};

// Stores a number clamped as a double first, so huge texts never overflow a float.
float FilterValueFromDouble(double v) { return static_cast<float>(std::clamp(v, -1.0e7, 1.0e7)); }

// Rounds to the nearest millisecond. The clamp comes first because lround has no defined result
// for a value outside the range of long, which may be 32 bits.
int WaitFromDuration(double ms) {
  return static_cast<int>(std::lround(std::clamp(ms, 0.0, 2147483647.0)));
}

bool FilterCommand(const CommandArgs& args, std::string* text, int* waitMs, double nowMs, bool instant) {
  FilterSlotState& state = GetFilterState();
  int slot = 1;
  // ReadSlot leaves slot alone when no number was written, so a bare filter command works on slot
  // 1.
  if (!args.ReadSlot(0, &slot, false) || slot < 1 || slot > 4) {
    *text = "filter: 番号は 1〜4 です";
    return false;
  }
  const FilterState& current = state.slots[static_cast<std::size_t>(slot - 1)];
  // An enabled slot supplies the default target, so "filter 2 blur=5" keeps the target that slot 2
  // already has. A disabled one falls back to the scene without an index.
  int kind = current.enabled ? current.targetKind : 0;
  int index = current.enabled ? current.targetIndex : -1;
  if (const int t = args.FindKey("target"); t >= 0 && !ParseFilterTarget(args.values[t], &kind, &index)) {
    *text = "filter: target は scene・screen・bg・sprite[:番号]・chara[:番号]・cg・cutin[:番号] です";
    return false;
  }
  FilterParams params = NeutralFilterParams();
  // Earlier values carry over only while the target stays the same and reset is off. A new target
  // starts from neutral values.
  if (current.enabled && current.targetKind == kind && current.targetIndex == index && !args.ReadFlag("reset")) {
    params = GetFilterParams(state, slot);
  }
  // Applied before the single options, so these refine the preset: preset=dream blur=2 keeps the
  // 0.35 vignette of dream but replaces its blur of 6.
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
    // A colour alone would not show at amount 0, so it brings in 0.5. An amount already above zero
    // is kept, and an explicit tint_amount, even 0, is left for the step below.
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
    // Same rule as for tint: a glow colour without a strength gets 0.8 unless the slot already has
    // a positive one.
    if (args.FindKey("glow_strength") < 0 && !(params[22] > 0.0f)) params[22] = 0.8f;
  }
  if (args.FindKey("glow_size") >= 0) {
    double v = 0;
    if (!args.ReadNumber("glow_size", &v)) {
      *text = "filter: glow_size は数で書きます";
      return false;
    }
    // The size is stored as typed, unlike glow_strength, which is a percentage: 80 becomes 0.8.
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
  // Read into the same variable after ms, so time wins when both are written: ms=300 time=500
  // gives 500.
  if (args.FindKey("time") >= 0 && !args.ReadNumber("time", &duration)) {
    *text = "filter: time は数で書きます";
    return false;
  }
  // ReadNumber itself refuses NaN only, so an infinite duration has to be caught here.
  if (!std::isfinite(duration)) {
    *text = "filter: ms は数で書きます";
    return false;
  }
  // Done before both the store and the wait, so an instant command neither animates nor holds the
  // script.
  if (instant) duration = 0;
  const unsigned easing = args.ReadEase(3);
  // A negative duration is passed on as no less than -1, so -50 arrives as -1. Nothing has been
  // stored up to here, which is why each refusal above leaves the slot unchanged.
  SetFilterSlot(state, slot, kind, index, params, static_cast<float>(std::clamp(duration, -1.0, 1.0e9)), easing,
                nowMs);
  if (args.ReadFlag("wait") && duration > 0) *waitMs = WaitFromDuration(duration);
  // Read back after the store, so the report shows the values the slot gives, not the typed ones.
  const FilterParams shown = GetFilterParams(state, slot);
  char buffer[160];
  char suffix[16] = "";
  if (index >= 0) std::snprintf(suffix, sizeof(suffix), ":%d", index);
  // The duration is clamped for the report because converting a double outside the int range is
  // undefined.
  std::snprintf(buffer, sizeof(buffer), "filter %d target=%s%s blur=%.1f chroma=%.1f glitch=%.1f ms=%d", slot,
                FilterTargetName(kind), suffix, static_cast<double>(shown[0]), static_cast<double>(shown[1]),
                static_cast<double>(shown[5]), static_cast<int>(std::clamp(duration, -2147483648.0, 2147483647.0)));
  *text = buffer;
  return true;
}

bool FilterClearCommand(const CommandArgs& args, std::string* text, int* waitMs, double nowMs, bool instant) {
  // Slot 0 means all slots. It is also the default, so filter_clear without a number clears
  // everything.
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


// ---- Cut-ins ----

// A number option as a whole number cut towards zero; false when absent or
// not a number. The value is clamped as a double before the conversion.
bool ReadCutinInt(const CommandArgs& args, std::string_view key, int* out) {
  double v = 0;
  // On false *out is untouched, which lets callers preload a default and ignore the result.
  if (!args.ReadNumber(key, &v)) return false;
  *out = static_cast<int>(std::trunc(std::clamp(v, -1.0e9, 1.0e9)));
  return true;
}

// Reads the picture options whose names end in suffix. CutinCommand passes an empty suffix;
// CutinSplitCommand passes an empty one and then the panel number, as in zoom2. Options that are
// not written leave their fields in slot alone, so a later call overrides only what it names.
bool ParseMotionKeys(const CommandArgs& args, const std::string& suffix, CutInSlot* slot, std::string* text) {
  const std::string back = "back" + suffix, zoom = "zoom" + suffix, pan = "pan" + suffix;
  const std::string drift = "drift" + suffix, crop = "crop" + suffix;
  if (const int k = args.FindKey(back); k >= 0) {
    const std::string& v = args.values[static_cast<std::size_t>(k)];
    std::uint32_t rgb = 0;
    // Switches the background off without touching the stored colour.
    if (AsciiToLower(v) == "none") {
      slot->background = false;
    } else if (ParseColorText(v, &rgb)) {
      slot->background = true;
      slot->background_color = rgb;
    } else {
      *text = "cutin: " + back + "=#RRGGBB で書きます";
      return false;
    }
  }
  if (args.FindKey(zoom) >= 0) {
    double v = 0;
    if (!args.ReadNumber(zoom, &v)) {
      *text = "cutin: " + zoom + " は % の数で書きます";
      return false;
    }
    // Percent to factor: zoom=150 stores 1.5.
    slot->zoom = static_cast<float>(std::clamp(v / 100.0, -1.0e7, 1.0e7));
  }
  std::vector<int> n;
  if (const int k = args.FindKey(pan); k >= 0) {
    // ParseIntList stops after two items, so pan=10 is refused but anything after a second comma
    // is ignored.
    if (ParseIntList(args.values[static_cast<std::size_t>(k)], 2, &n) != 2) {
      *text = "cutin: " + pan + "=x,y で書きます";
      return false;
    }
    slot->pan_x = static_cast<float>(n[0]);
    slot->pan_y = static_cast<float>(n[1]);
  }
  if (const int k = args.FindKey(drift); k >= 0) {
    if (ParseIntList(args.values[static_cast<std::size_t>(k)], 4, &n) != 4) {
      *text = "cutin: " + drift + "=dx,dy,倍率%,ms で書きます";
      return false;
    }
    // Example: drift=40,0,120,800 moves by 40 across and 0 down while scaling by 1.2, over 800 ms.
    slot->drift_x = static_cast<float>(n[0]);
    slot->drift_y = static_cast<float>(n[1]);
    slot->drift_zoom = static_cast<float>(n[2]) / 100.0f;
    slot->drift_ms = n[3];
  }
  if (const int k = args.FindKey(crop); k >= 0) {
    if (ParseIntList(args.values[static_cast<std::size_t>(k)], 4, &n) != 4) {
      *text = "cutin: " + crop + "=x,y,幅,高さ で書きます";
      return false;
    }
    slot->crop_x = n[0];
    slot->crop_y = n[1];
    slot->crop_w = n[2];
    slot->crop_h = n[3];
  }
  return true;
}

// The end of the drift in place at once: no transition, delay or drift.
void MakeCutinInstant(CutInSlot* c) {
  c->in_ms = 0;
  c->delay = 0;
  c->drift_ms = 0;
  // The drift is folded into the resting place: zoom 1.5 with drift zoom 1.2 becomes 1.8, and pan
  // 10 with drift 40 becomes 50. ParseMotionKeys must have run before, as it fills these fields.
  c->zoom *= c->drift_zoom;
  c->pan_x += c->drift_x;
  c->pan_y += c->drift_y;
  // Back to neutral values, so the drift just folded in does not count twice.
  c->drift_zoom = 1.0f;
  c->drift_x = c->drift_y = 0.0f;
}

bool CutinCommand(const CommandArgs& args, std::string* text, int* waitMs, double nowMs, bool instant) {
  int slot = 1;
  if (!args.ReadSlot(0, &slot, false) || slot < 1 || slot > 8) {
    *text = "cutin: 番号は 1〜8 です";
    return false;
  }
  std::string image;
  // The second positional word wins over image=.
  if (args.positional.size() >= 2) {
    image = args.positional[1];
  } else if (const int k = args.FindKey("image"); k >= 0) {
    image = args.values[static_cast<std::size_t>(k)];
  }
  if (!IsUsableCutInImageName(image)) {
    *text = "cutin: 絵の名前が書いていないか、使えない名前です";
    return false;
  }
  // Built from the CutInSlot defaults, not from what the slot holds now, so an option left out
  // takes its default.
  CutInSlot c;
  c.image = image;
  std::vector<int> n;
  if (const int k = args.FindKey("crop"); k >= 0) {
    if (ParseIntList(args.values[static_cast<std::size_t>(k)], 4, &n) != 4) {
      *text = "cutin: crop=x,y,幅,高さ で書きます";
      return false;
    }
    c.crop_x = n[0];
    c.crop_y = n[1];
    c.crop_w = n[2];
    c.crop_h = n[3];
  }
  if (const int k = args.FindKey("pos"); k >= 0) {
    const int count = ParseIntList(args.values[static_cast<std::size_t>(k)], 4, &n);
    // Either a position or a position with a size; one or three numbers are refused.
    if (count != 2 && count != 4) {
      *text = "cutin: pos=x,y か pos=x,y,幅,高さ で書きます";
      return false;
    }
    c.pos_x = n[0];
    c.pos_y = n[1];
    if (count == 4) {
      c.pos_w = n[2];
      c.pos_h = n[3];
    }
  }
  // Read after pos, so single options override it: pos=10,20 x=50 gives 50,20. A text that is not
  // a number leaves the field as it was.
  ReadCutinInt(args, "x", &c.pos_x);
  ReadCutinInt(args, "y", &c.pos_y);
  ReadCutinInt(args, "w", &c.pos_w);
  ReadCutinInt(args, "h", &c.pos_h);
  if (const int k = args.FindKey("border"); k >= 0) {
    if (!ParseColorText(args.values[static_cast<std::size_t>(k)], &c.border_color)) {
      *text = "cutin: border=#RRGGBB で書きます";
      return false;
    }
    // A border colour alone gets a width of 4 if the slot has none. border_w is read afterwards,
    // so a written width wins, 0 included.
    if (c.border_w < 1) c.border_w = 4;
  }
  ReadCutinInt(args, "border_w", &c.border_w);
  if (const int k = args.FindKey("in"); k >= 0) {
    c.in_kind = ParseCutinTransition(args.values[static_cast<std::size_t>(k)]);
    if (c.in_kind < 0) {
      *text = "cutin: in は none・fade・slide_left・slide_right・slide_up・slide_down です";
      return false;
    }
  }
  if (const int k = args.FindKey("out"); k >= 0) {
    c.out_kind = ParseCutinTransition(args.values[static_cast<std::size_t>(k)]);
    if (c.out_kind < 0) {
      *text = "cutin: out は none・fade・slide_left・slide_right・slide_up・slide_down です";
      return false;
    }
  }
  // ms sets both directions, and in_ms and out_ms then override one each: ms=300 out_ms=100 gives
  // 300 in and 100 out.
  if (ReadCutinInt(args, "ms", &c.in_ms)) c.out_ms = c.in_ms;
  ReadCutinInt(args, "in_ms", &c.in_ms);
  ReadCutinInt(args, "out_ms", &c.out_ms);
  ReadCutinInt(args, "z", &c.z);
  ReadCutinInt(args, "opacity", &c.opacity);
  ReadCutinInt(args, "delay", &c.delay);
  c.above = args.ReadFlag("above");
  c.ease = static_cast<int>(args.ReadEase(2));
  if (!ParseMotionKeys(args, "", &c, text)) return false;
  // Has to follow every timing and motion option, or these would put the durations back.
  if (instant) MakeCutinInstant(&c);
  CutInState& state = GetCutInState();
  StoreCutinSlot(state, slot, c, nowMs);
  // The remaining time is asked of the whole cut-in state, with no slot given.
  if (args.ReadFlag("wait")) *waitMs = CutinRemainingMs(state, nowMs);
  *text = "cutin " + std::to_string(slot) + " " + image;
  return true;
}

bool CutinClearCommand(const CommandArgs& args, std::string* text, int* waitMs, double nowMs, bool instant) {
  int slot = 0;
  if (!args.ReadSlot(0, &slot, true) || slot < 0 || slot > 8) {
    *text = "cutin_clear: 番号は 1〜8 か all です";
    return false;
  }
  // -1 tells ClearCutinSlot that no transition was written.
  int out = -1;
  if (const int k = args.FindKey("out"); k >= 0) {
    out = ParseCutinTransition(args.values[static_cast<std::size_t>(k)]);
    if (out < 0) {
      *text = "cutin_clear: out は none・fade・slide_left・slide_right・slide_up・slide_down です";
      return false;
    }
  }
  int ms = -1;
  if (args.FindKey("ms") >= 0 && !ReadCutinInt(args, "ms", &ms)) {
    *text = "cutin_clear: ms は数で書きます";
    return false;
  }
  // Any negative time is folded into -1, the value that also stands for an ms that was not
  // written.
  if (ms < 0) ms = -1;
  if (instant) ms = 0;
  CutInState& state = GetCutInState();
  ClearCutinSlot(state, slot, out, ms, nowMs);
  if (args.ReadFlag("wait") && !instant) *waitMs = CutinRemainingMs(state, nowMs);
  *text = slot == 0 ? std::string("cutin_clear all") : "cutin_clear " + std::to_string(slot);
  return true;
}

// Split cut-ins: two or three panels in consecutive slots, cut apart by
// slanted dividers that are drawn as lines.
bool CutinSplitCommand(const CommandArgs& args, std::string* text, int* waitMs, double nowMs, bool instant) {
  int slot = 1;
  if (!args.ReadSlot(0, &slot, false) || slot < 1 || slot > 8) {
    *text = "cutin_split: 番号は 1〜8 です";
    return false;
  }
  std::vector<std::string> pictures;
  // Word 0 is the slot, so pictures start at word 1. Those after the third are ignored.
  for (std::size_t i = 1; i < args.positional.size() && pictures.size() < 3; ++i) {
    pictures.push_back(args.positional[i]);
  }
  const int n = static_cast<int>(pictures.size());
  if (n < 2) {
    *text = "cutin_split: 絵を 2 枚か 3 枚書きます";
    return false;
  }
  // The panels fill slots slot to slot+n-1: three pictures fit from slot 6 (6, 7, 8) but not from
  // slot 7.
  if (slot + n - 1 > 8) {
    *text = "cutin_split: 番号 + 枚数 - 1 が 8 を超えます";
    return false;
  }
  if (!std::all_of(pictures.begin(), pictures.end(), [](const std::string& p) { return IsUsableCutInImageName(p); })) {
    *text = "cutin_split: 使えない絵の名前です";
    return false;
  }
  std::vector<int> area = {0, 0, 1280, 720};
  if (const int k = args.FindKey("area"); k >= 0) {
    if (ParseIntList(args.values[static_cast<std::size_t>(k)], 4, &area) != 4) {
      *text = "cutin_split: area=x,y,幅,高さ で書きます";
      return false;
    }
    // Sides of at least 1 also keep D below from being zero, which the slide directions divide by.
    if (area[2] < 1 || area[2] > 8192 || area[3] < 1 || area[3] > 8192) {
      *text = "cutin_split: area の大きさが使えません";
      return false;
    }
  }
  const int dk = args.FindKey("dir");
  // Only dir=h stacks the panels from top to bottom; any other value, or none, puts them side by
  // side.
  const bool stacked = dk >= 0 && AsciiToLower(args.values[static_cast<std::size_t>(dk)]) == "h";
  double angle = 12;
  if (args.FindKey("angle") >= 0 && !args.ReadNumber("angle", &angle)) {
    *text = "cutin_split: angle は度の数で書きます";
    return false;
  }
  // Keeps the tangent within about 1.73 either way; near 90 degrees it would grow without bound.
  angle = std::clamp(angle, -60.0, 60.0);
  std::uint32_t lineColour = 0;
  double lineWidth = 12;
  if (const int k = args.FindKey("line"); k >= 0) {
    const std::string& v = args.values[static_cast<std::size_t>(k)];
    const std::size_t comma = v.find(',');
    // Without a comma find returns npos, and substr then takes the whole text as the colour.
    const std::string colour = v.substr(0, comma);
    if (comma != std::string::npos) {
      if (!ParseLineWidth(std::string_view(v).substr(comma + 1), &lineWidth)) {
        *text = "cutin_split: line=#色,太さ で書きます";
        return false;
      }
    }
    if (AsciiToLower(colour) == "none") {
      lineWidth = 0;
    } else if (!ParseColorText(colour, &lineColour)) {
      *text = "cutin_split: line の色は #RRGGBB で書きます";
      return false;
    }
  }
  double lineW = lineWidth;
  // Has the last word on the width, after both line=colour,width and line=none. An unreadable
  // number keeps the earlier width.
  args.ReadNumber("line_w", &lineW);
  int lineMs = 250, ms = 400, delay = 0, stagger = 0, outMs = 300, z = 0;
  ReadCutinInt(args, "line_ms", &lineMs);
  ReadCutinInt(args, "ms", &ms);
  ReadCutinInt(args, "delay", &delay);
  ReadCutinInt(args, "stagger", &stagger);
  ReadCutinInt(args, "out_ms", &outMs);
  const int ik = args.FindKey("in");
  const std::string in = ik >= 0 ? AsciiToLower(args.values[static_cast<std::size_t>(ik)]) : std::string("slide");
  if (in != "line" && in != "fade" && in != "none" && in != "slide") {
    *text = "cutin_split: in は slide・line・fade・none です";
    return false;
  }
  // Both slide and line move the panels with kind 6; line differs only in the delay added below.
  const int inKind = in == "fade" ? 1 : (in == "none" ? 0 : 6);
  int outKind = 1;
  if (const int k = args.FindKey("out"); k >= 0) {
    outKind = ParseCutinTransition(args.values[static_cast<std::size_t>(k)]);
    if (outKind < 0) {
      *text = "cutin_split: out は none・fade・slide などです";
      return false;
    }
  }
  ReadCutinInt(args, "z", &z);
  const bool above = args.ReadFlag("above");
  // Must come before baseDelay is taken, otherwise an instant split would still wait for its
  // lines.
  if (instant) lineMs = ms = delay = stagger = 0;
  // With in=line the panels hold back until the dividers have had their line_ms.
  const int baseDelay = in == "line" ? lineMs : 0;

  const double X = area[0], Y = area[1], W = area[2], H = area[3];
  const double t = std::tan(angle * 3.14159265358979323846 / 180.0);
  // Half the distance a divider leans from one end to the other. At 12 degrees over a height of
  // 720, t is about 0.2126 and L about 76.5.
  const double L = t * (stacked ? W : H) * 0.5;
  const double A = std::fabs(L);
  // Centre of the divider before panel k: with two panels over 1280 from x 0, cross(1) is 640.
  auto cross = [&](int k) { return stacked ? k * H / n + Y : k * W / n + X; };
  const double S = 0.35 * (stacked ? W : H);
  // Length of a slanted divider, used to turn its direction into a unit vector. For L 76.5 and
  // height 720 it is about 736.
  const double D = std::sqrt(4.0 * L * L + (stacked ? W * W : H * H));
  CutInState& state = GetCutInState();
  for (int i = 0; i < n; ++i) {
    CutInSlot c;
    c.image = pictures[static_cast<std::size_t>(i)];
    // The box of a panel reaches out by A on each divider side to hold the slanted edge, so
    // neighbours overlap and the clips below cut them apart. With two panels over 1280 at 12
    // degrees, the first ends at 716.5 and the second starts at 563.5.
    const double lo = i == 0 ? (stacked ? Y : X) : cross(i) - A;
    const double hi = i == n - 1 ? (stacked ? Y + H : X + W) : cross(i + 1) + A;
    const int start = static_cast<int>(std::floor(lo));
    // Rounded outwards so no part of the slant is lost: the boxes in that example are 0 to 717 and
    // 563 to 1280, both 717 wide.
    const int size = static_cast<int>(std::ceil(hi)) - start;
    if (stacked) {
      c.pos_x = area[0];
      c.pos_w = area[2];
      c.pos_y = start;
      c.pos_h = size;
    } else {
      c.pos_x = start;
      c.pos_w = size;
      c.pos_y = area[1];
      c.pos_h = area[3];
    }
    c.flag_a = true;
    int edges = 0;
    // Appends one clip line. An outer panel gets one and the middle panel of three gets two.
    auto edge = [&](double x0, double y0, double x1, double y1) {
      c.clips[static_cast<std::size_t>(edges++)] = {static_cast<float>(x0), static_cast<float>(y0),
                                                    static_cast<float>(x1), static_cast<float>(y1)};
    };
    if (i > 0) {
      const double ci = cross(i);
      if (stacked) edge(X, ci - L, X + W, ci + L);
      else edge(ci - L, Y + H, ci + L, Y);
    }
    // Runs in the opposite direction to the edge above, so the panel lies on the same hand of both
    // its edges. Swapping the end points would turn the kept side around.
    if (i < n - 1) {
      const double cn = cross(i + 1);
      if (stacked) edge(X + W, cn + L, X, cn - L);
      else edge(cn + L, Y, cn - L, Y + H);
    }
    c.clip_count = edges;
    c.in_kind = inKind;
    c.out_kind = outKind;
    // Side of the panel: -1 and 1 for two panels, -1, 0 and 1 for three.
    const int u = n == 2 ? (i == 0 ? -1 : 1) : i - 1;
    double ax = 0, ay = 0;
    if (!stacked) {
      // Outer panels are offset along the divider, in opposite directions, plus 0.6 of S outwards;
      // a middle panel is offset straight by S. For two panels over 1280x720 at 12 degrees S is
      // 448, and the first gets about (-362, 438), the second the negated pair.
      if (u == 0) ay = -S;
      else ax = u * S * (0.6 + 2 * L / D), ay = -u * S * H / D;
    } else {
      if (u == 0) ax = -S;
      else ax = -u * S * W / D, ay = u * S * (0.6 - 2 * L / D);
    }
    c.extra_a = static_cast<float>(ax);
    c.extra_b = static_cast<float>(ay);
    c.in_ms = ms;
    c.out_ms = outMs;
    // Example: in=line with line_ms=250, stagger=100 and delay=50 starts the third panel at 200 +
    // 250 + 50 = 500 ms.
    c.delay = i * stagger + baseDelay + delay;
    c.z = z;
    c.above = above;
    c.ease = static_cast<int>(args.ReadEase(2));
    // Shared options first, numbered ones second, so zoom=120 zoom2=150 gives the second panel 150
    // and the others 120.
    if (!ParseMotionKeys(args, "", &c, text) || !ParseMotionKeys(args, std::to_string(i + 1), &c, text)) return false;
    if (instant) MakeCutinInstant(&c);
    StoreCutinSlot(state, slot + i, c, nowMs);
  }
  if (lineW > 0) {
    // There is one divider fewer than panels; divider k is stored under the slot of the panel
    // before it.
    for (int k = 1; k < n; ++k) {
      CutInSplitEntry e;
      const double ck = cross(k);
      if (stacked) {
        e.x0 = static_cast<float>(X), e.y0 = static_cast<float>(ck - L);
        e.x1 = static_cast<float>(X + W), e.y1 = static_cast<float>(ck + L);
      } else {
        e.x0 = static_cast<float>(ck + L), e.y0 = static_cast<float>(Y);
        e.x1 = static_cast<float>(ck - L), e.y1 = static_cast<float>(Y + H);
      }
      e.color = lineColour;
      e.width = static_cast<float>(std::clamp(lineW, -1.0e7, 1.0e7));
      e.line_ms = lineMs;
      // Leaves out baseDelay and stagger, so with in=line the dividers start ahead of the panels.
      e.delay = delay;
      e.out_ms = outMs;
      e.z = z;
      e.above = above;
      StoreCutinLine(state, slot + k - 1, e, nowMs);
    }
  }
  if (args.ReadFlag("wait")) *waitMs = CutinRemainingMs(state, nowMs);
  *text = "cutin_split " + std::to_string(slot) + " " + std::to_string(n) + " 枚";
  return true;
}

}  // namespace

// Returns the first match, so a repeated option keeps its first value. Both parsers below store
// keys in lower case, and the comparison is exact, so key must be lower case too.
int CommandArgs::FindKey(std::string_view key) const {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return static_cast<int>(i);
  }
  return -1;
}

std::string CommandArgs::Positional(std::size_t i) const { return i < positional.size() ? positional[i] : std::string(); }

// A missing word counts as success and leaves *slot alone, so the caller's preset value is the
// default. A fraction is cut towards zero: 2.9 gives 2.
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

// *out is written only on success; callers use this to keep a default.
bool CommandArgs::ReadNumber(std::string_view key, double* out) const {
  const int k = FindKey(key);
  return k >= 0 && ReadEffectNumberText(values[static_cast<std::size_t>(k)], out);
}

// An empty value counts as on, so "wait=" works like "wait=1". A word without = is positional and
// is not found here.
bool CommandArgs::ReadFlag(std::string_view key) const {
  const int k = FindKey(key);
  if (k < 0) return false;
  const std::string v = AsciiToLower(values[static_cast<std::size_t>(k)]);
  return v.empty() || v == "1" || v == "true" || v == "on" || v == "yes";
}

unsigned CommandArgs::ReadEase(unsigned fallback) const {
  const int k = FindKey("ease");
  // The fallback covers a missing or empty ease only; an unknown word gives 3.
  if (k < 0 || values[static_cast<std::size_t>(k)].empty()) return fallback;
  const std::string v = AsciiToLower(values[static_cast<std::size_t>(k)]);
  if (v == "linear" || v == "none") return 0;
  if (v == "in" || v == "easein" || v == "ease_in") return 1;
  if (v == "out" || v == "easeout" || v == "ease_out") return 2;
  return 3;
}

// Writes all three channels or none, each scaled to 0..1: #FF8000 gives 1, about 0.502 and 0.
bool CommandArgs::ReadColor(std::string_view key, float* red, float* green, float* blue) const {
  const int k = FindKey(key);
  std::uint32_t rgb = 0;
  if (k < 0 || !ParseColorText(values[static_cast<std::size_t>(k)], &rgb)) return false;
  *red = static_cast<float>((rgb >> 16) & 0xFF) / 255.0f;
  *green = static_cast<float>((rgb >> 8) & 0xFF) / 255.0f;
  *blue = static_cast<float>(rgb & 0xFF) / 255.0f;
  return true;
}

double CommandArgs::GetFloat(std::string_view key, double fallback) const {
  const int k = FindKey(key);
  if (k < 0) return fallback;
  double v = 0;
  // An option that is present but unreadable gives 0, not the fallback.
  return ReadNumberText(values[static_cast<std::size_t>(k)], &v) ? v : 0.0;
}

int CommandArgs::GetInt(std::string_view key, int fallback) const {
  const int k = FindKey(key);
  return k < 0 ? fallback : ParseLeadingInt32(values[static_cast<std::size_t>(k)]);
}

// Stricter than ReadFlag: an empty value or "yes" is false here.
bool CommandArgs::GetBool(std::string_view key, bool fallback) const {
  const int k = FindKey(key);
  if (k < 0) return fallback;
  const std::string v = AsciiToLower(values[static_cast<std::size_t>(k)]);
  return v == "1" || v == "true" || v == "on";
}

std::string CommandArgs::GetLower(std::string_view key, std::string_view fallback) const {
  const int k = FindKey(key);
  // The fallback is lowered as well, so callers can compare either result with lower-case names.
  return AsciiToLower(k < 0 ? fallback : std::string_view(values[static_cast<std::size_t>(k)]));
}

// More lenient than ReadEffectNumberText: it trims blanks, accepts signed inf and nan words, and
// has no length limit. Callers must be ready for values that are not finite.
bool ReadNumberText(std::string_view text, double* out) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // The sign is removed only to compare the words; ParseDouble still gets the signed text.
  std::string_view body = text;
  const bool negative = !body.empty() && body[0] == '-';
  if (!body.empty() && (body[0] == '+' || body[0] == '-')) body.remove_prefix(1);
  const std::string word = AsciiToLower(body);
  if (word == "inf" || word == "infinity") {
    *out = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;
  }
  if (word == "nan") {
    *out = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  const std::optional<double> v = ParseDouble(text);
  if (!v) return false;
  *out = *v;
  return true;
}

// An option key may hold only letters and underscores here, so "a1=b" stays positional. Empty
// words are kept, as positional ones.
CommandArgs ParseCommandOptions(const std::vector<std::string>& words) {
  CommandArgs args;
  for (const std::string& word : words) {
    const std::size_t eq = word.find('=');
    bool option = eq != std::string::npos && eq > 0;
    for (std::size_t i = 0; option && i < eq; ++i) {
      const char c = word[i];
      option = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }
    if (option) {
      args.keys.push_back(AsciiToLower(std::string_view(word).substr(0, eq)));
      args.values.push_back(word.substr(eq + 1));
    } else {
      args.positional.push_back(word);
    }
  }
  return args;
}

// Takes any text before the first = as a key, digits included, which the numbered cutin_split
// options such as zoom2 depend on. Empty words are dropped, so they do not shift the positions.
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

// Besides three colour names, takes exactly six hex digits, bare or after # or 0x; the short form
// #FFF is refused. *rgb is left alone on failure.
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

// Returns how many items were read, 0 for an empty text, or -1 if one is not a number within
// ±100000. Reading stops after n items, so n is a ceiling and callers compare the count
// themselves. On -1 *out is not written.
int ParseIntList(std::string_view text, int n, std::vector<int>* out) {
  std::vector<int> items;
  if (text.empty()) {
    if (out) out->clear();
    return 0;
  }
  std::size_t pos = 0;
  // With <= a trailing comma yields an empty item, which is refused: "10," gives -1 for n = 2.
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

// Clears text and waitMs first, so handlers write a wait only when there is one. A refused command
// returns false with a message, an unknown name returns false with an empty text.
bool RunEffectCommand(std::string_view name, const std::vector<std::string>& words, std::string* text, int* waitMs,
                      double nowMs, bool instant) {
  *waitMs = 0;
  text->clear();
  const CommandArgs args = ParseEffectCommandArgs(words);
  if (name == "filter") return FilterCommand(args, text, waitMs, nowMs, instant);
  if (name == "filter_clear") return FilterClearCommand(args, text, waitMs, nowMs, instant);
  if (name == "cutin") return CutinCommand(args, text, waitMs, nowMs, instant);
  if (name == "cutin_clear") return CutinClearCommand(args, text, waitMs, nowMs, instant);
  if (name == "cutin_split") return CutinSplitCommand(args, text, waitMs, nowMs, instant);
  return false;
}

void FinishFiltersAndCutins(double nowMs) {
  FinishFilterTransitions(GetFilterState(), nowMs);
  FinishCutinTransitions(GetCutInState(), nowMs);
}

// Gives the transition number used in in_kind and out_kind, or -1 for an unknown word, which
// callers take as a refusal.
int ParseCutinTransition(std::string_view text) {
  const std::string t = AsciiToLower(text);
  if (t == "none" || t == "0") return 0;
  if (t == "fade") return 1;
  if (t == "slide_left" || t == "left") return 2;
  if (t == "slide_right" || t == "right") return 3;
  if (t == "slide_up" || t == "up" || t == "top") return 4;
  if (t == "slide_down" || t == "down" || t == "bottom") return 5;
  if (t == "slide" || t == "slide_along" || t == "along") return 6;
  return -1;
}

bool ParseLineWidth(std::string_view text, double* out) { return ReadEffectNumberText(text, out); }

// Divided as a double, so fractions of a millisecond survive.
double EffectCommandNowMs() { return static_cast<double>(NowUs()) / 1000.0; }

// Any one of the three is enough: scene fast-forward, skip mode, or animation switched off in the
// settings.
bool EffectCommandsInstant() { return IsSceneFastForward() || GetSkipMode() || !UserConfig::Instance().gameAnim; }

const char* FilterTargetName(int kind) {
  // The order must match the kinds set in ParseFilterTarget, or reports would name the wrong
  // target.
  static const char* const kNames[] = {"scene", "screen", "bg", "sprite", "chara", "cg", "cutin"};
  return kind >= 0 && kind <= 6 ? kNames[kind] : "scene";
}

}  // namespace torvex
