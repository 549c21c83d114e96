/*
 * Converts frame time to game time and game time to whole steps. Scale spends the freeze first,
 * then slow motion, and applies the base scale to what remains of the frame. Advance adds game
 * seconds to the accumulator and takes out whole steps, and Alpha reads the remainder as a
 * fraction. Scale uses up its timers, so it should run once per frame.
 */
#include "runtime/game2d/worlds/step_clock.h"

#include <algorithm>
#include <cmath>

namespace torvex {
namespace {

constexpr double kMaxFrameSeconds = 0.25;
constexpr double kSnapShare = 0.04;
constexpr double kTinyMs = 1e-9;

float LimitScaleFactor(float value) { return std::clamp(value, 0.1f, 4.0f); }

}  // namespace

void InitClock(FixedStepClock2D& clock, int rate) {
  clock.rate = rate >= 10 && rate <= 480 ? rate : 60;
  clock.accumulator = 0.0;
}

void ResetAccumulator(FixedStepClock2D& clock) { clock.accumulator = 0.0; }

int Advance(FixedStepClock2D& clock, double dt, int maxSteps) {
  double x = dt > 0.0 ? std::min(dt, kMaxFrameSeconds) : 0.0;  // NaN gives 0
  const double step = 1.0 / (clock.rate > 0 ? clock.rate : 60);
  if (x > 0.0) {
    // Frame times within 4% of a whole number of steps are snapped to it, so jitter does not
    // alternate between no step and two. At rate 60 a frame of 0.017 s counts as exactly 1/60.
    const double n = std::floor(x / step + 0.5);
    if (n >= 1.0 && std::fabs(x - n * step) < kSnapShare * step) x = n * step;
  }
  clock.accumulator += x;
  const int limit = std::max(maxSteps, 1);
  int count = 0;
  // The tolerance accepts a sum that rounding left just short of a step; the subtraction can then
  // end slightly below zero, which is corrected after the loop.
  while (clock.accumulator >= step - 1e-9 && count < limit) {
    clock.accumulator -= step;
    ++count;
  }
  if (clock.accumulator < 0.0) clock.accumulator = 0.0;
  // True only when the step limit ended the loop. The backlog is then kept up to a quarter second,
  // or cut to its fraction of a step.
  if (clock.accumulator >= step) {
    clock.accumulator = clock.keepBacklog != 0 ? std::min(clock.accumulator, kMaxFrameSeconds)
                                               : std::fmod(clock.accumulator, step);
  }
  return count;
}

double Alpha(const FixedStepClock2D& clock) {
  if (clock.rate <= 0) return 0.0;
  const double step = 1.0 / clock.rate;
  return std::clamp(clock.accumulator / step, 0.0, 1.0);
}

void ResetTimeScale(TimeScale2D& scale) { scale = TimeScale2D{}; }

float ClampTimeScale(float value) {
  return std::isfinite(value) ? LimitScaleFactor(value) : 1.0f;
}

void HitStop(TimeScale2D& scale, float ms) {
  if (!std::isfinite(ms) || ms <= 0.0f) return;
  scale.hitStopMs = std::max(scale.hitStopMs, static_cast<double>(std::min(ms, 10000.0f)));
}

void HitStopSeconds(TimeScale2D& scale, double seconds) {
  if (!std::isfinite(seconds) || seconds <= 0.0) return;
  scale.hitStopMs = std::max(scale.hitStopMs, std::min(seconds, 10000.0) * 1000.0);
}

void Slow(TimeScale2D& scale, float factor, float ms) {
  if (!std::isfinite(ms) || ms <= 0.0f) {
    scale.slowFactor = 1.0f;
    scale.slowMs = 0.0;
    return;
  }
  scale.slowMs = std::min(ms, 60000.0f);
  scale.slowFactor = std::isfinite(factor) ? LimitScaleFactor(factor) : 1.0f;
}

double Scale(TimeScale2D& scale, double dt) {
  if (scale.baseScale == 1.0f && scale.hitStopMs <= 0.0 && scale.slowMs <= 0.0) return dt;
  double ms = dt > 0.0 ? dt * 1000.0 : 0.0;
  if (scale.hitStopMs > 0.0) {
    if (scale.hitStopMs >= ms) {
      scale.hitStopMs -= ms;
      if (scale.hitStopMs < kTinyMs) scale.hitStopMs = 0.0;
      return 0.0;
    }
    // A freeze of 10 ms in a 16 ms frame lets the last 6 ms through.
    ms -= scale.hitStopMs;
    scale.hitStopMs = 0.0;
  }
  if (scale.slowMs > 0.0) {
    const double factor = scale.slowFactor;
    if (scale.slowMs >= ms) {
      scale.slowMs -= ms;
      if (scale.slowMs < kTinyMs) {
        scale.slowMs = 0.0;
        scale.slowFactor = 1.0f;
      }
      return factor * ms / 1000.0;
    }
    // Slow motion replaces the base scale instead of multiplying it. With 4 ms left at factor 0.5,
    // a 10 ms frame at base 1 yields 2 + 6 = 8 ms.
    const double part = scale.slowMs * factor / 1000.0;
    ms -= scale.slowMs;
    scale.slowMs = 0.0;
    scale.slowFactor = 1.0f;
    return part + scale.baseScale * ms / 1000.0;
  }
  return scale.baseScale * ms / 1000.0;
}

int MaxSteps(const TimeScale2D& scale) {
  // A frame can begin in slow motion and end at the base scale, so the larger of the two sets the
  // limit; a scale of 1.5 allows 6 steps.
  const float s = scale.slowMs > 0.0 ? std::max(scale.slowFactor, scale.baseScale) : scale.baseScale;
  return s > 1.0f ? static_cast<int>(std::ceil(4.0f * s)) : 4;
}

float CurrentScale(const TimeScale2D& scale) {
  if (scale.hitStopMs > 0.0) return 0.0f;
  if (scale.slowMs > 0.0) return scale.slowFactor;
  return scale.baseScale;
}

}  // namespace torvex
