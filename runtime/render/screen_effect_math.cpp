#include "runtime/render/screen_effect_math.h"

#include <algorithm>
#include <cmath>

namespace torvex {

float ApplyEaseCurve(float t, int curve) {
  if (!(t > 0.0f)) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  switch (curve) {
    case 1: {
      const float u = 1.0f - t;
      return 1.0f - u * u * u;
    }
    case 2: return t * t * t;
    case 3: return t * t * (3.0f - 2.0f * t);
    default: return t;
  }
}

FilterParams NeutralFilterParams() {
  FilterParams p{};
  p[7] = 120.0f;
  p[8] = 6.0f;
  p[14] = p[15] = p[16] = 1.0f;
  p[18] = p[19] = p[20] = 1.0f;
  p[21] = 8.0f;
  return p;
}

FilterParams SanitizeFilterParams(const FilterParams& params) {
  static constexpr float kLow[kFilterParamCount] = {0, 0, -3600, 0, 0, 0, 0, 16, 1, 0, 0, 0,
                                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  static constexpr float kHigh[kFilterParamCount] = {64, 64, 3600, 64, 20, 200, 30, 2000, 16, 1, 1, 1,
                                                     1, 1, 1, 1, 1, 1, 1, 1, 1, 32, 1};
  FilterParams out{};
  for (int i = 0; i < kFilterParamCount; ++i) {
    const float v = params[static_cast<std::size_t>(i)];
    out[static_cast<std::size_t>(i)] = std::isnan(v) ? kLow[i] : std::clamp(v, kLow[i], kHigh[i]);
  }
  return out;
}

FilterParams LerpFilterParams(const FilterParams& from, const FilterParams& to, float f) {
  f = std::clamp(std::isnan(f) ? 0.0f : f, 0.0f, 1.0f);
  FilterParams out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = from[i] + (to[i] - from[i]) * f;
  out[7] = f < 0.5f ? from[7] : to[7];
  out[8] = f < 0.5f ? from[8] : to[8];
  // A colour group whose amount is 0 on one side keeps the other side's colour.
  auto colour = [&](std::size_t first, std::size_t amount) {
    const bool a = from[amount] > 0.0f, b = to[amount] > 0.0f;
    if (a && b) return;
    const FilterParams& keep = a ? from : to;
    for (std::size_t i = first; i < first + 3; ++i) out[i] = keep[i];
  };
  colour(14, 17);
  colour(18, 22);
  return out;
}

}  // namespace torvex
