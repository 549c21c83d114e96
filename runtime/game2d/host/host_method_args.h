// Argument readers of the Game2D host rows: a missing, text or non-finite
// argument reads as the fallback.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/sprites/sprite_commands.h"
#include "runtime/game2d/sprites/tweens.h"

namespace torvex {

/// Argument i as a whole number, truncated and kept in the int64 range.
inline std::int64_t HostArgWhole(const std::vector<Game2DScriptBinding::Value>& args, std::size_t i,
                                 std::int64_t fallback) {
  if (i >= args.size() || args[i].isString || !std::isfinite(args[i].number)) return fallback;
  const double value = std::trunc(args[i].number);
  if (value <= static_cast<double>(std::numeric_limits<std::int64_t>::min())) {
    return std::numeric_limits<std::int64_t>::min();
  }
  if (value >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) {
    return std::numeric_limits<std::int64_t>::max();
  }
  return static_cast<std::int64_t>(value);
}

inline std::int32_t HostArgInt(const std::vector<Game2DScriptBinding::Value>& args, std::size_t i,
                               std::int32_t fallback) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(HostArgWhole(args, i, fallback),
                                                            std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

/// Argument i as a float, kept within +-1e9.
inline float HostArgReal(const std::vector<Game2DScriptBinding::Value>& args, std::size_t i, float fallback) {
  if (i >= args.size() || args[i].isString || !std::isfinite(args[i].number)) return fallback;
  return static_cast<float>(std::clamp(args[i].number, -1.0e9, 1.0e9));
}

inline std::string HostArgText(const std::vector<Game2DScriptBinding::Value>& args, std::size_t i,
                               const std::string& fallback = {}) {
  return i < args.size() ? args[i].ToString() : fallback;
}

/// The argument's number (a text's leading number); the fallback when it
/// is missing or not finite.
inline double ArgDouble(const std::vector<Game2DScriptBinding::Value>& args, std::size_t i, double fallback) {
  const double value = Game2DScriptBinding::ArgNumber(args, i, fallback);
  return std::isfinite(value) ? value : fallback;
}

inline float ArgFloat(const std::vector<Game2DScriptBinding::Value>& args, std::size_t i, float fallback) {
  const auto value = static_cast<float>(ArgDouble(args, i, fallback));
  return std::isfinite(value) ? value : fallback;
}

/// A colour 0xRRGGBB: a number as it is, a text by ParseCommandNumber; the
/// fallback when missing, unreadable, negative or NaN, 0xFFFFFF above it.
inline std::int32_t ArgColour(const std::vector<Game2DScriptBinding::Value>& args, std::size_t i,
                              std::int32_t fallback) {
  if (i >= args.size()) return fallback;
  double value = args[i].number;
  if (args[i].isString && !ParseCommandNumber(args[i].text, value)) return fallback;
  if (!(value >= 0)) return fallback;
  return value > 16777215.0 ? 0xFFFFFF : static_cast<std::int32_t>(value);
}

}  // namespace torvex
