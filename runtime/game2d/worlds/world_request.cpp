/*
 * Turns the distance between a sound and its listener into a linear volume factor, worked out in
 * double.
 */
#include "runtime/game2d/worlds/world_request.h"

#include <algorithm>
#include <cmath>

namespace torvex {

float DistanceFade(float near, float far, float x, float y, float listener_x, float listener_y) {
  // The negated test also catches a NaN bound.
  if (!(far > near)) return 1.0f;
  const double d = std::hypot(static_cast<double>(x) - listener_x, static_cast<double>(y) - listener_y);
  if (!std::isfinite(d) || d <= near) return 1.0f;
  if (d >= far) return 0.0f;
  return std::clamp(static_cast<float>(1.0 - (d - near) / (static_cast<double>(far) - near)), 0.0f, 1.0f);
}

}  // namespace torvex
