#include "runtime/render/screen_effect_math.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace torvex {

bool FindEasingCurve(std::string_view name, EasingCurve* curve) {
  static constexpr std::pair<std::string_view, EasingCurve> kNames[] = {
      {"linear", EasingCurve::kLinear},          {"easeInQuad", EasingCurve::kInQuad},
      {"easeOutQuad", EasingCurve::kOutQuad},    {"easeInOutQuad", EasingCurve::kInOutQuad},
      {"easeInCubic", EasingCurve::kInCubic},    {"easeOutCubic", EasingCurve::kOutCubic},
      {"easeInOutCubic", EasingCurve::kInOutCubic}, {"easeOutBounce", EasingCurve::kOutBounce},
      {"easeOutElastic", EasingCurve::kOutElastic}, {"easeOutBack", EasingCurve::kOutBack},
  };
  for (const auto& [n, c] : kNames) {
    if (n == name) {
      *curve = c;
      return true;
    }
  }
  return false;
}

float EvaluateEasing(EasingCurve curve, float t) {
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);  // NaN stays NaN
  switch (curve) {
    case EasingCurve::kLinear:
      return t;
    case EasingCurve::kInQuad:
      return t * t;
    case EasingCurve::kOutQuad:
      return t * (2.0f - t);
    case EasingCurve::kInOutQuad:
      return t < 0.5f ? 2.0f * t * t : (4.0f - 2.0f * t) * t - 1.0f;
    case EasingCurve::kInCubic:
      return t * t * t;
    case EasingCurve::kOutCubic: {
      const float u = t - 1.0f;
      return u * u * u + 1.0f;
    }
    case EasingCurve::kInOutCubic: {
      if (t < 0.5f) return 4.0f * t * t * t;
      const float v = 2.0f * t - 2.0f;
      return (t - 1.0f) * v * v + 1.0f;
    }
    case EasingCurve::kOutBounce: {
      constexpr float k = 7.5625f;
      if (t < 0.36363637f) return k * t * t;
      if (t < 0.72727275f) {
        const float u = t - 0.54545456f;
        return k * u * u + 0.75f;
      }
      if (t < 0.90909094f) {
        const float u = t - 0.8181818f;
        return k * u * u + 0.9375f;
      }
      const float u = t - 0.95454544f;
      return k * u * u + 0.984375f;
    }
    case EasingCurve::kOutElastic:
      if (t <= 0.0f) return 0.0f;
      if (t >= 1.0f) return 1.0f;
      return std::exp2f(-10.0f * t) * std::sin((t - 0.075f) * 6.283185f / 0.3f) + 1.0f;
    case EasingCurve::kOutBack: {
      const float u = t - 1.0f;
      return u * u * (2.70158f * u + 1.70158f) + 1.0f;
    }
    case EasingCurve::kSmoothStep:
      return t * t * (3.0f - 2.0f * t);
  }
  return t;
}

float ApplyEaseCurve(float t, int curve) {
  if (!(t > 0.0f)) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  // Kind 1 eases out and 2 in; other interfaces number them the other way.
  switch (curve) {
    case 1: return EvaluateEasing(EasingCurve::kOutCubic, t);
    case 2: return EvaluateEasing(EasingCurve::kInCubic, t);
    case 3: return EvaluateEasing(EasingCurve::kSmoothStep, t);
    default: return t;
  }
}

float EaseFilterProgress(int easing, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  switch (easing) {
    case 0: return t;
    case 1: return EvaluateEasing(EasingCurve::kInQuad, t);
    case 2: return EvaluateEasing(EasingCurve::kOutQuad, t);
    default: return EvaluateEasing(EasingCurve::kSmoothStep, t);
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
  // The glitch timing never blends: it keeps the running glitch's until the end.
  const FilterParams& timing = (f < 1.0f && from[5] > 0.001f) ? from : to;
  for (std::size_t i = 6; i <= 8; ++i) out[i] = timing[i];
  // A colour group used on one side only keeps that side's colour (and the
  // glow its size); only its amount moves.
  auto colour = [&](std::size_t first, std::size_t last, std::size_t amount) {
    const bool a = from[amount] > 0.0001f, b = to[amount] > 0.0001f;
    if (a && b) return;
    const FilterParams& keep = b ? to : from;
    for (std::size_t i = first; i <= last; ++i) out[i] = keep[i];
  };
  colour(14, 16, 17);
  colour(18, 21, 22);
  return out;
}

}  // namespace torvex
