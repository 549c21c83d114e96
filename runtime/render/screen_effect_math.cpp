/*
 * Evaluates easing curves and builds, clamps and blends the float sets that describe a screen
 * filter. EvaluateEasingPrecise holds the formulas; EvaluateEasing narrows its result to a float,
 * and ApplyEaseCurve and EaseFilterProgress translate their own integer codes to a curve before
 * calling that. The two code sets differ: 1 is an ease-out cubic in the first and an ease-in
 * quadratic in the second. No state is kept, so calls need no order.
 */
#include "runtime/render/screen_effect_math.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace torvex {

// Matches the whole name with its case; on a miss *curve keeps what the caller had in it.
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

double EvaluateEasingPrecise(EasingCurve curve, double t) {
  // Every curve runs from exactly 0 to exactly 1; NaN stays NaN.
  if (t <= 0.0) return 0.0;
  if (t >= 1.0) return 1.0;
  switch (curve) {
    case EasingCurve::kLinear:
      return t;
    case EasingCurve::kInQuad:
      return t * t;
    case EasingCurve::kOutQuad:
      return t * (2.0 - t);
    case EasingCurve::kInOutQuad:
      // Both halves give 0.5 at t = 0.5, so the curve has no step there.
      return t < 0.5 ? 2.0 * t * t : (4.0 - 2.0 * t) * t - 1.0;
    case EasingCurve::kInCubic:
      return t * t * t;
    case EasingCurve::kOutCubic: {
      const double u = t - 1.0;
      return u * u * u + 1.0;
    }
    case EasingCurve::kInOutCubic: {
      if (t < 0.5) return 4.0 * t * t * t;
      const double v = 2.0 * t - 2.0;
      return (t - 1.0) * v * v + 1.0;
    }
    case EasingCurve::kOutBounce: {
      constexpr double k = 7.5625;
      // Four parabola arcs; each inner one reaches 1 at both ends, so they join without a jump,
      // and the dips between bottom out at 0.75, 0.9375 and 0.984375.
      if (t < 0.36363636363636365) return k * t * t;
      if (t < 0.7272727272727273) {
        const double u = t - 0.5454545454545454;
        return k * u * u + 0.75;
      }
      if (t < 0.9090909090909091) {
        const double u = t - 0.8181818181818182;
        return k * u * u + 0.9375;
      }
      const double u = t - 0.9545454545454546;
      return k * u * u + 0.984375;
    }
    case EasingCurve::kOutElastic:
      if (t <= 0.0) return 0.0;
      if (t >= 1.0) return 1.0;
      // Swings past 1 before it settles: t = 0.5 gives 0.03125 x 0.5 + 1 = 1.015625, so callers
      // must accept values above 1.
      return std::exp2(-10.0 * t) * std::sin((10.0 * t - 0.75) * (2.0 * 3.14159265358979323846 / 3.0)) + 1.0;
    case EasingCurve::kOutBack: {
      const double u = t - 1.0;
      // Overshoots as well: t = 0.5 gives about 1.088.
      return u * u * (2.70158 * u + 1.70158) + 1.0;
    }
    case EasingCurve::kSmoothStep:
      return t * t * (3.0 - 2.0 * t);
  }
  return t;
}

float EvaluateEasing(EasingCurve curve, float t) {
  return static_cast<float>(EvaluateEasingPrecise(curve, static_cast<double>(t)));
}

float ApplyEaseCurve(float t, int curve) {
  // Written as a negation so that NaN gives 0 too.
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
  // Both tables are indexed by parameter position and must keep its order; a 5 at position 7 comes
  // out as 16.
  static constexpr float kLow[kFilterParamCount] = {0, 0, -3600, 0, 0, 0, 0, 16, 1, 0, 0, 0,
                                                    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  static constexpr float kHigh[kFilterParamCount] = {64, 64, 3600, 64, 20, 200, 30, 2000, 16, 1, 1, 1,
                                                     1, 1, 1, 1, 1, 1, 1, 1, 1, 32, 1};
  FilterParams out{};
  for (int i = 0; i < kFilterParamCount; ++i) {
    const float v = params[static_cast<std::size_t>(i)];
    // NaN is tested first because it compares false with both bounds, so the clamp would not
    // replace it.
    out[static_cast<std::size_t>(i)] = std::isnan(v) ? kLow[i] : std::clamp(v, kLow[i], kHigh[i]);
  }
  return out;
}

FilterParams LerpFilterParams(const FilterParams& from, const FilterParams& to, float f) {
  // A NaN fraction counts as 0, the start of the blend.
  f = std::clamp(std::isnan(f) ? 0.0f : f, 0.0f, 1.0f);
  FilterParams out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = from[i] + (to[i] - from[i]) * f;
  // The glitch timing never blends: it keeps the running glitch's until the end.
  const FilterParams& timing = (f < 1.0f && from[5] > 0.001f) ? from : to;
  for (std::size_t i = 6; i <= 8; ++i) out[i] = timing[i];
  // A colour group used on one side only keeps that side's colour (and the
  // glow its size); only its amount moves.
  auto colour = [&](std::size_t first, std::size_t last, std::size_t amount) {
    // With neither side in use, `from` keeps its colour. For a tint amount going from 0 to 0.8, f
    // = 0.5 gives amount 0.4 with the whole colour of `to`, not one halfway from an unused colour.
    const bool a = from[amount] > 0.0001f, b = to[amount] > 0.0001f;
    if (a && b) return;
    const FilterParams& keep = b ? to : from;
    for (std::size_t i = first; i <= last; ++i) out[i] = keep[i];
  };
  // The amounts at 17 and 22 lie outside the copied ranges, so they stay interpolated.
  colour(14, 16, 17);
  colour(18, 21, 22);
  return out;
}

}  // namespace torvex
