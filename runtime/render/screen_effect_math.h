// Easing curves and the screen-filter parameter set shared by the screen
// effects and the render core.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace torvex {

/// The curves every ease of the engine draws from: the named ones of the
/// Easing script object and the smooth step of ApplyEaseCurve.
enum class EasingCurve {
  kLinear,
  kInQuad,
  kOutQuad,
  kInOutQuad,
  kInCubic,
  kOutCubic,
  kInOutCubic,
  kOutBounce,
  kOutElastic,
  kOutBack,
  kSmoothStep,  ///< t^2 (3 - 2t); no script name
};
/// The curve at t (clamped to 0..1), in 32-bit floats.
float EvaluateEasing(EasingCurve curve, float t);
/// The same curve worked out in doubles.
double EvaluateEasingPrecise(EasingCurve curve, double t);
/// The curve of an Easing method name ("linear", "easeOutBounce", ...);
/// false for any other name.
bool FindEasingCurve(std::string_view name, EasingCurve* curve);

/// t <= 0 gives 0, t >= 1 gives 1; curve 1 ease-out cubic 1 - (1 - t)^3,
/// 2 ease-in cubic t^3, 3 smoothstep t^2 (3 - 2t), any other value t.
float ApplyEaseCurve(float t, int curve);

/// The 23 values of a screen filter, by position: 0 blur, 1 chroma,
/// 2 chroma_angle, 3 chroma_wobble, 4 chroma_hz, 5 glitch, 6 glitch_rate,
/// 7 glitch_len, 8 glitch_bands, 9 dark, 10 mono, 11 sepia, 12 vignette,
/// 13 noise, 14..16 tint r g b, 17 tint_amount, 18..20 glow r g b,
/// 21 glow_size, 22 glow_strength.
inline constexpr int kFilterParamCount = 23;
using FilterParams = std::array<float, kFilterParamCount>;

/// glitch_len 120, glitch_bands 6, tint 1 1 1, glow 1 1 1, glow_size 8, the rest 0.
FilterParams NeutralFilterParams();
/// Each value clamped to its range, NaN counting as the lower bound.
FilterParams SanitizeFilterParams(const FilterParams& params);
/// The set between `from` (f = 0) and `to` (f = 1): values interpolated
/// linearly, except the glitch timing (rate, length, bands), taken from
/// `from` while f < 1 and its glitch runs, else from `to`; a tint colour
/// (glow colour and size) is blended only when both sides use it (amount
/// above 0.0001), else the used side's is kept.
FilterParams LerpFilterParams(const FilterParams& from, const FilterParams& to, float f);

/// One screen-filter slot as the effect code keeps it. A free slot has
/// enabled, fading and armed 0, target scene -1, neutral values, no
/// transition, easing 3, seed 1 and bornMs 0.
struct FilterState {
  std::uint8_t enabled = 0;
  std::uint8_t fading = 0;       ///< easing back to neutral; freed when the fade ends
  std::int32_t targetKind = 0;   ///< 0 scene, 1 screen, 2 bg, 3 sprite, 4 chara, 5 cg, 6 cutin
  std::int32_t targetIndex = -1; ///< -1 every item of the kind
  std::uint8_t armed = 0;        ///< set at least once since the slot was freed
  FilterParams from = NeutralFilterParams();
  FilterParams to = NeutralFilterParams();
  double fadeStartMs = 0;        ///< steady clock
  float fadeDurationMs = 0;
  std::int32_t easing = 3;       ///< 0 linear, 1 quadratic in, 2 quadratic out, else smoothstep
  std::uint32_t seed = 1;        ///< slot x 7919 + 17 once set; drives glitch and grain
  double bornMs = 0;             ///< steady clock time the slot last became active
};

/// t clamped to 0..1 through the filter easing: 0 t, 1 t^2, 2 1 - (1 - t)^2,
/// anything else the smooth step t^2 (3 - 2t).
float EaseFilterProgress(int easing, float t);

}  // namespace torvex
