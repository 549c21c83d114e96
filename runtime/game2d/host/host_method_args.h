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

}  // namespace torvex
