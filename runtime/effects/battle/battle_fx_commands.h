// The battle effect scenario commands: battle_fx_preload, battle_fx,
// battle_fx_stop, hitstop, fx_shatter and fx_number, with their argument
// forms (positional, and key=value where a command names them) and the
// colour notation they read. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/effects/battle_fx_host.h"

namespace torvex::battle {

/// The arguments of one command: an argument is named when a valid
/// identifier stands before its first "=" (the name lower-cased, the value
/// kept); every other argument is positional.
struct FxCommandArgs {
  std::vector<std::string> positional;
  std::vector<std::string> names, values;

  /// The first named value of `name`; null when absent.
  const std::string* Named(std::string_view name) const;
  /// The named value when present, not empty and a finite number, else
  /// `fallback`.
  double Number(std::string_view name, double fallback) const;
  /// The positional argument `index` as a finite number, else `fallback`.
  double Position(std::size_t index, double fallback) const;
  /// The positional argument `index`; empty when absent.
  std::string PositionText(std::size_t index) const;
};

FxCommandArgs ParseFxCommandArgs(const std::vector<std::string>& args);
/// "#RRGGBB", "#AARRGGBB", "0x..." (6 or 8 digits; 6 digits are opaque) or
/// a non-zero unsigned decimal; anything else gives `fallback`.
std::uint32_t ParseFxColor(std::string_view text, std::uint32_t fallback);
/// "screen", "capture" or "screenshot" in any letter case.
bool IsScreenShatterMode(std::string_view text);

/// True for the six command names.
bool IsBattleFxCommand(std::string_view name);
/// Runs one command through `host`; `message` receives the answer text.
bool HandleBattleFxCommand(std::string_view name, const std::vector<std::string>& args, BattleFxHost* host,
                           std::string& message);

/// The defaults the callers of the effects share.
inline constexpr std::uint32_t kShatterColour = 0xFFE8F4FFu;
inline constexpr std::uint32_t kNumberFillColour = 0xFFFFE070u;
inline constexpr std::uint32_t kNumberEdgeColour = 0xE0200000u;

/// A number read from an argument, kept within +-1e9 so that it converts to
/// a float safely (NaN stays NaN).
float FxArgFloat(double value);
/// The low 32 bits of a seed read as a number.
std::uint32_t FxSeedBits(double value);

}  // namespace torvex::battle
