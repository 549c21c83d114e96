/*
 * Bounds preset numbers, testing for NaN and infinity first because std::clamp lets NaN through.
 */
#include "runtime/api/host/api_geometry.h"

#include <algorithm>
#include <cmath>

namespace torvex {

float ClampPresetScale(float value) { return std::isfinite(value) ? std::clamp(value, 0.01f, 20.0f) : 1.0f; }
float ClampPresetOffset(float value) { return std::isfinite(value) ? std::clamp(value, -2000.0f, 2000.0f) : 0.0f; }
int ClampPresetInt(float value) {
  // The clamp precedes the cast, which is undefined outside int's range.
  return std::isfinite(value) ? static_cast<int>(std::clamp(value, -100000.0f, 100000.0f)) : 0;
}

}  // namespace torvex
