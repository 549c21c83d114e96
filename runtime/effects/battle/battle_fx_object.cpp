#include "runtime/effects/battle/battle_fx_object.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text.h"
#include "runtime/effects/battle/battle_fx_commands.h"
#include "runtime/effects/battle/battle_fx_expand.h"
#include "runtime/effects/battle/battle_fx_preload.h"
#include "runtime/effects/battle/battle_fx_presets.h"
#include "runtime/effects/battle/battle_fx_runner.h"
#include "runtime/effects/battle/damage_number.h"
#include "runtime/effects/battle/hit_stop.h"
#include "runtime/effects/battle/shatter_effect.h"
#include "runtime/effects/battle_fx_host.h"
#include "runtime/effects/common/whole_screen_effects.h"
#include "runtime/effects/effect_settings.h"
#include "runtime/script/script_value.h"

namespace torvex::battle {
namespace {

// play and preload hand on at most this many arguments behind the name.
constexpr std::size_t kMaxPresetArgs = 31;

std::string ArgText(const BuiltinArgs& a, std::size_t i, const std::string& fallback = {}) {
  return BuiltinArgText(a, i, fallback);
}

// A number unchanged, a text read as the longest number at its start (0
// when there is none).
double ArgNumber(const BuiltinArgs& a, std::size_t i, double fallback) {
  if (i >= a.size()) return fallback;
  if (!a[i].isText) return a[i].number;
  double value = 0;
  bool out_of_range = false;
  std::size_t used = 0;
  if (!ParseNumberPrefix(a[i].text, &value, &out_of_range, &used) || used == 0) return 0;
  return value;
}

int ArgInt(const BuiltinArgs& a, std::size_t i, double fallback) { return FxTruncToInt(ArgNumber(a, i, fallback)); }

std::vector<std::string> PresetArgs(const BuiltinArgs& a) {
  std::vector<std::string> out;
  for (std::size_t i = 1; i < a.size() && out.size() < kMaxPresetArgs; ++i) out.push_back(ArgText(a, i));
  return out;
}

void Play(const BuiltinArgs& a, BuiltinValue* r) {
  if (a.empty()) {
    *r = BuiltinValue::Number(0);
    return;
  }
  std::string message;
  *r = BuiltinValue::Number(RunBattleFx(ArgText(a, 0), PresetArgs(a), GetBattleFxHost(), message) ? 1 : 0);
}

void Stop(const BuiltinArgs&, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  StopBattleFx();
}

void Preload(const BuiltinArgs& a, BuiltinValue* r) {
  if (a.empty()) {
    *r = BuiltinValue::Number(0);
    return;
  }
  std::string message;
  *r = BuiltinValue::Number(PreloadBattleFx(ArgText(a, 0), PresetArgs(a), GetBattleFxHost(), message) ? 1 : 0);
}

void HitStopMethod(const BuiltinArgs& a, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  HitStop(ArgInt(a, 0, 80), GetBattleFxHost());
}

void IsFrozen(const BuiltinArgs&, BuiltinValue* r) { *r = BuiltinValue::Number(IsHitStopFrozen() ? 1 : 0); }

void Quake(const BuiltinArgs& a, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  if (IsBattleFxSkipping()) return;
  BattleFxQuake(ParseShakeAxis(ArgText(a, 2, "both")), ParseDecayCurve(ArgText(a, 3, "linear")), ArgInt(a, 0, 500),
                ArgInt(a, 1, 8));
}

void Shatter(const BuiltinArgs& a, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  if (IsBattleFxSkipping()) return;
  const std::string id = ArgText(a, 0, "shatter");
  const float x = FxArgFloat(ArgNumber(a, 1, 640)), y = FxArgFloat(ArgNumber(a, 2, 360));
  const int pieces = ArgInt(a, 3, 10);
  const std::uint32_t seed = FxSeedBits(ArgNumber(a, 4, 1));
  const std::uint32_t colour = ParseFxColor(ArgText(a, 5), kShatterColour);
  const int ms = ArgInt(a, 6, 1100);
  if (IsScreenShatterMode(ArgText(a, 7))) {
    const std::string back = ArgText(a, 8);
    const bool backdrop = !back.empty() && AsciiToLower(back) != "none";
    const std::uint32_t backdrop_rgb = backdrop ? ParseFxColor(back, 0xFF000000u) & 0xFFFFFFu : 0u;
    if (ShatterScreen(id, x, y, pieces, seed, ms, backdrop, backdrop_rgb, colour)) {
      *r = BuiltinValue::Number(2);
      return;
    }
  }
  ShatterOverlay(id, x, y, pieces, seed, colour, ms);
}

void Number(const BuiltinArgs& a, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  if (IsBattleFxSkipping()) return;
  ShowDamageNumber(ArgText(a, 0, "num"), FxArgFloat(ArgNumber(a, 1, 640)), FxArgFloat(ArgNumber(a, 2, 360)),
                   ArgText(a, 3), FxArgFloat(ArgNumber(a, 4, 56)), ParseFxColor(ArgText(a, 5), kNumberFillColour),
                   ArgInt(a, 6, 900), kNumberEdgeColour);
}

void SetFlash(const BuiltinArgs& a, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  SetFxFlashPercent(std::clamp(ArgInt(a, 0, 100), 0, 100));
}
void SetShake(const BuiltinArgs& a, BuiltinValue* r) {
  *r = BuiltinValue::Number(1);
  SetFxShakePercent(std::clamp(ArgInt(a, 0, 100), 0, 100));
}
void GetFlash(const BuiltinArgs&, BuiltinValue* r) { *r = BuiltinValue::Number(FxFlashPercent()); }
void GetShake(const BuiltinArgs&, BuiltinValue* r) { *r = BuiltinValue::Number(FxShakePercent()); }

void Has(const BuiltinArgs& a, BuiltinValue* r) {
  *r = BuiltinValue::Number(FindBattleFxPreset(ArgText(a, 0)) != nullptr ? 1 : 0);
}

void Count(const BuiltinArgs&, BuiltinValue* r) {
  *r = BuiltinValue::Number(static_cast<double>(BattleFxPresetTable::Get().Count()));
}

void Names(const BuiltinArgs&, BuiltinValue* r) {
  std::string joined;
  for (const std::string& name : BattleFxPresetTable::Get().Names()) {
    if (!joined.empty()) joined += ',';
    joined += name;
  }
  *r = BuiltinValue::Text(joined);
}

constexpr BuiltinMethod kBattleFxMethods[] = {
    // args: preset: text, arguments: text, ... (at most 31); answer: 1, or 0 when refused; does: plays the battle
    //   effect preset (as battle_fx)
    {"play", &Play},
    // args: none; answer: 1; does: stops the battle effects playing
    {"stop", &Stop},
    // args: preset: text, arguments: text, ...; answer: 1, or 0 when refused; does: loads the preset's pictures and
    //   sounds ahead (as battle_fx_preload)
    {"preload", &Preload},
    // args: ms: int = 80; answer: 1; does: freezes the action for the time, as a hard hit does
    {"hitStop", &HitStopMethod},
    // args: none; answer: 1 or 0; does: whether a hit-stop freezes the action now
    {"isFrozen", &IsFrozen},
    // args: ms: int = 500, strength: int = 8, axis: text = "both", decay: text = "linear"; answer: 1; does: shakes the
    //   screen (not while skipping)
    {"quake", &Quake},
    // args: id: text = "shatter", x: real = 640, y: real = 360, pieces: int = 10, seed: int = 1, color: colour = none,
    //   ms: int = 1100, mode: text = none ("screen"), backdrop: colour = none; answer: 1, or 2 when the whole screen
    //   shattered; does: breaks glass over the point, or in the screen mode the screen itself, with the backdrop behind
    //   it
    {"shatter", &Shatter},
    // args: id: text = "num", x: real = 640, y: real = 360, text: text, size: real = 56, color: colour = none, ms: int
    //   = 900; answer: 1; does: pops up a damage number at the point
    {"number", &Number},
    // args: percent: int = 100; answer: 1; does: how strong the battle effects' flashes are, 0 to 100
    {"setFlash", &SetFlash},
    // args: percent: int = 100; answer: 1; does: how strong their shakes are, 0 to 100
    {"setShake", &SetShake},
    // args: none; answer: a number; does: the flash strength in percent
    {"getFlash", &GetFlash},
    // args: none; answer: a number; does: the shake strength in percent
    {"getShake", &GetShake},
    // args: preset: text; answer: 1 or 0; does: whether the preset is there
    {"has", &Has},
    // args: none; answer: a number; does: how many presets there are
    {"count", &Count},
    // args: none; answer: the presets' names, joined by commas; does: the presets there are
    {"names", &Names},
};

}  // namespace

bool BattleFxScriptCall(std::string_view object, std::string_view method, const BuiltinArgs& args,
                        BuiltinValue* result) {
  if (object != "BattleFx") return false;
  return RunBuiltinMethods(kBattleFxMethods, method, args, result);
}

}  // namespace torvex::battle
