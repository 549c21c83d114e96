/*
 * Turns scenario commands into calls on the battle effects. HandleBattleFxCommand lower-cases the
 * name, splits the arguments into named and positional ones and picks the handler; the handlers
 * read values through FxCommandArgs, which replaces unreadable numbers with defaults instead of
 * failing. The battle_fx and battle_fx_preload commands bypass that split and pass the raw strings
 * on. The returned flag and the message together form the answer to the script.
 */
#include "runtime/effects/battle/battle_fx_commands.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/text.h"
#include "runtime/effects/battle/battle_fx_expand.h"
#include "runtime/effects/battle/battle_fx_preload.h"
#include "runtime/effects/battle/battle_fx_presets.h"
#include "runtime/effects/battle/battle_fx_runner.h"
#include "runtime/effects/battle/damage_number.h"
#include "runtime/effects/battle/hit_stop.h"
#include "runtime/effects/battle/shatter_effect.h"
#include "runtime/effects/screen_effects.h"

namespace torvex::battle {
namespace {

constexpr double kMaxArgMagnitude = 1000000000.0;

// Accepts exactly 6 or 8 digits and leaves the output untouched on failure. Six digits get an
// opaque alpha, so FFE070 becomes 0xFFFFE070.
bool ParseHexDigits(std::string_view digits, std::uint32_t* value) {
  if (digits.size() != 6 && digits.size() != 8) return false;
  std::uint32_t v = 0;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
  if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return false;
  *value = digits.size() == 6 ? 0xFF000000u | v : v;
  return true;
}

// The value of a named argument, else of the positional one at `index`,
// else empty.
std::string NamedOrPosition(const FxCommandArgs& a, std::string_view name, std::size_t index) {
  // A named argument wins even when its value is empty: "color=" yields an empty text, and a
  // colour at the position is then not looked at.
  const std::string* named = a.Named(name);
  return named != nullptr ? *named : a.PositionText(index);
}

bool ShatterCommand(const FxCommandArgs& a, std::string& message) {
  // Checked before the skip test, so a call with too few arguments is reported even while effects
  // are being skipped.
  if (a.positional.size() < 3) {
    message = "fx_shatter requires id x y";
    return false;
  }
  if (IsBattleFxSkipping()) {
    message = "fx_shatter skipped";
    return true;
  }
  const std::string& id = a.positional[0];
  const float x = FxArgFloat(a.Position(1, 640)), y = FxArgFloat(a.Position(2, 360));
  // The positional value serves as the fallback of the named one: pieces=12 wins, an absent or
  // unreadable pieces takes position 3, and failing that 10. The seed and ms below work the same
  // way.
  const int pieces = FxTruncToInt(a.Number("pieces", a.Position(3, 10)));
  const std::uint32_t seed = FxSeedBits(a.Number("seed", a.Position(4, 1)));
  const std::uint32_t colour = ParseFxColor(NamedOrPosition(a, "color", 5), kShatterColour);
  const int ms = FxTruncToInt(a.Number("ms", a.Position(6, 1100)));
  const std::string mode = NamedOrPosition(a, "mode", 7);
  // Has to be empty here, because the test after the overlay uses an empty message to tell a plain
  // overlay from one that replaced a failed capture.
  message.clear();
  if (IsScreenShatterMode(mode)) {
    if (IsFxPreloadMode()) {
      message = "fx_shatter screen (preload: nothing to build)";
      return true;
    }
    const std::string* back = a.Named("back");
    // An absent or empty back, or "none", means no backdrop. Other text that is no colour gives
    // black, and the alpha bits are dropped in either case.
    const bool backdrop = back != nullptr && !back->empty() && AsciiToLower(*back) != "none";
    const std::uint32_t backdrop_rgb = backdrop ? ParseFxColor(*back, 0xFF000000u) & 0xFFFFFFu : 0u;
    const std::string* crack = a.Named("crack");
    // Without a readable crack colour the cracks take the colour of the pieces.
    const std::uint32_t crack_colour = ParseFxColor(crack != nullptr ? *crack : std::string(), colour);
    if (ShatterScreen(id, x, y, pieces, seed, ms, backdrop, backdrop_rgb, crack_colour)) {
      message = "fx_shatter ok (screen)";
      return true;
    }
    message = "fx_shatter: cannot capture the screen -> overlay";
  }
  ShatterOverlay(id, x, y, pieces, seed, colour, ms);
  if (message.empty()) message = "fx_shatter ok";
  return true;
}

bool NumberCommand(const FxCommandArgs& a, std::string& message) {
  if (a.positional.size() < 4) {
    message = "fx_number requires id x y text";
    return false;
  }
  if (IsBattleFxSkipping()) {
    message = "fx_number skipped";
    return true;
  }
  const std::uint32_t edge = ParseFxColor(NamedOrPosition(a, "edge", 7), kNumberEdgeColour);
  const int ms = FxTruncToInt(a.Number("ms", a.Position(6, 900)));
  const std::uint32_t colour = ParseFxColor(NamedOrPosition(a, "color", 5), kNumberFillColour);
  const float size = FxArgFloat(a.Number("size", a.Position(4, 56)));
  ShowDamageNumber(a.positional[0], FxArgFloat(a.Position(1, 640)), FxArgFloat(a.Position(2, 360)), a.positional[3],
                   size, colour, ms, edge);
  message = "fx_number ok";
  return true;
}

}  // namespace

const std::string* FxCommandArgs::Named(std::string_view name) const {
  // ParseFxCommandArgs appends to both lists together, so one index finds the name and its value.
  // With duplicates the earliest wins.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return &values[i];
  }
  return nullptr;
}

double FxCommandArgs::Number(std::string_view name, double fallback) const {
  const std::string* text = Named(name);
  double value = 0;
  return text != nullptr && ParseFxNumber(*text, &value) ? value : fallback;
}

double FxCommandArgs::Position(std::size_t index, double fallback) const {
  double value = 0;
  return index < positional.size() && ParseFxNumber(positional[index], &value) ? value : fallback;
}

std::string FxCommandArgs::PositionText(std::size_t index) const {
  return index < positional.size() ? positional[index] : std::string();
}

FxCommandArgs ParseFxCommandArgs(const std::vector<std::string>& args) {
  FxCommandArgs out;
  for (const std::string& arg : args) {
    const std::size_t eq = arg.find('=');
    // Named arguments leave the positional list and do not count as positions: in "id 100 200
    // color=#FF0000 12" the 12 is position 3. Only the first "=" splits, so later ones stay in the
    // value.
    if (eq != std::string::npos && eq > 0 && IsValidFxIdentifier(std::string_view(arg).substr(0, eq))) {
      out.names.push_back(AsciiToLower(std::string_view(arg).substr(0, eq)));
      out.values.push_back(arg.substr(eq + 1));
    } else {
      out.positional.push_back(arg);
    }
  }
  return out;
}

std::uint32_t ParseFxColor(std::string_view text, std::uint32_t fallback) {
  text = TrimFxSpace(text);
  if (text.empty()) return fallback;
  std::uint32_t value = 0;
  if (text[0] == '#') return ParseHexDigits(text.substr(1), &value) ? value : fallback;
  if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    return ParseHexDigits(text.substr(2), &value) ? value : fallback;
  }
  // A decimal is used as it stands, with no alpha added: 255 gives 0x000000FF. Zero, trailing
  // characters and values beyond 32 bits give the fallback.
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value, 10);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || value == 0) return fallback;
  return value;
}

bool IsScreenShatterMode(std::string_view text) {
  const std::string lower = AsciiToLower(text);
  return lower == "screen" || lower == "capture" || lower == "screenshot";
}

bool IsBattleFxCommand(std::string_view name) {
  // Compares exactly, so the name must already be in lower case here, while HandleBattleFxCommand
  // takes any letter case.
  return name == "battle_fx" || name == "battle_fx_stop" || name == "battle_fx_preload" || name == "hitstop" ||
         name == "fx_shatter" || name == "fx_number";
}

float FxArgFloat(double value) {
  // NaN stays NaN (the effects give it their own meaning).
  return static_cast<float>(std::clamp(value, -kMaxArgMagnitude, kMaxArgMagnitude));
}

std::uint32_t FxSeedBits(double value) {
  // Converting NaN to an integer is undefined, so it becomes seed 0.
  if (std::isnan(value)) return 0;
  // Within the 64-bit range the truncation is exact for every seed a
  // script can write; the low 32 bits are the seed.
  const double kept = std::clamp(std::trunc(value), -9.0e18, 9.0e18);
  // The signed step comes first because a negative double has no defined conversion to an unsigned
  // type. So -1 gives 0xFFFFFFFF and 4294967297 gives 1. The clamp keeps the value inside the
  // signed 64-bit range.
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(kept)));
}

bool HandleBattleFxCommand(std::string_view name, const std::vector<std::string>& args, BattleFxHost* host,
                           std::string& message) {
  const std::string command = AsciiToLower(name);
  const FxCommandArgs parsed = ParseFxCommandArgs(args);
  // The arguments after the effect name; the empty case is handled apart because begin() + 1 would
  // pass the end.
  const std::vector<std::string> rest = args.empty() ? args : std::vector<std::string>(args.begin() + 1, args.end());
  if (command == "battle_fx_preload") {
    if (args.empty()) {
      message = "battle_fx_preload requires a name (or all)";
      return false;
    }
    return PreloadBattleFx(args[0], rest, host, message);
  }
  if (command == "battle_fx") {
    if (args.empty()) {
      message = "battle_fx requires a name";
      return false;
    }
    return RunBattleFx(args[0], rest, host, message);
  }
  if (command == "battle_fx_stop") {
    StopBattleFx();
    message = "battle_fx_stop ok";
    return true;
  }
  if (command == "hitstop") {
    // Only a positional duration is read, so a named one leaves the default of 80.
    const int ms = FxTruncToInt(parsed.Position(0, 80));
    // Called even while effects are skipped; the skip state here changes only the message.
    HitStop(ms, host);
    message = IsBattleFxSkipping() ? "hitstop skipped" : "hitstop " + std::to_string(ms);
    return true;
  }
  if (command == "fx_shatter") return ShatterCommand(parsed, message);
  if (command == "fx_number") return NumberCommand(parsed, message);
  // Reports the name as the script spelled it, not the lower-cased form.
  message = "unknown battle fx command: " + std::string(name);
  return false;
}

}  // namespace torvex::battle
