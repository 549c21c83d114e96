// The 2D modes' fixed-step clock and time scale: a frame's real time becomes
// game time (freeze, slow motion, base scale), then a bounded count of steps.
#pragma once

#include <cstdint>

namespace torvex {

struct FixedStepClock2D {
  std::int32_t rate = 60;
  double accumulator = 0.0;
  std::int32_t keepBacklog = 0;
};

struct TimeScale2D {
  float baseScale = 1.0f;
  double hitStopMs = 0.0;
  float slowFactor = 1.0f;
  double slowMs = 0.0;
};

/// A rate outside 10..480 becomes 60; the accumulator is emptied.
void InitClock(FixedStepClock2D& clock, int rate);
void ResetAccumulator(FixedStepClock2D& clock);
/// Steps to run now for dt game seconds (at most max(maxSteps, 1)).
int Advance(FixedStepClock2D& clock, double dt, int maxSteps);
/// Fraction of a step passed since the last one, 0..1.
double Alpha(const FixedStepClock2D& clock);

void ResetTimeScale(TimeScale2D& scale);
/// 1 for a non-finite value, else the value limited to 0.1..4.
float ClampTimeScale(float value);
/// Freezes for ms (at most 10 s); a running longer freeze is kept.
void HitStop(TimeScale2D& scale, float ms);
/// The script's hit stop: finite seconds above 0 make the freeze left the
/// larger of what is left and the seconds (at most 10000); others change
/// nothing.
void HitStopSeconds(TimeScale2D& scale, double seconds);
/// Slow motion at factor (0.1..4) for ms (at most 60 s); ms not above 0 ends it.
void Slow(TimeScale2D& scale, float factor, float ms);
/// Game seconds for dt real seconds, using up freeze and slow motion.
double Scale(TimeScale2D& scale, double dt);
int MaxSteps(const TimeScale2D& scale);
float CurrentScale(const TimeScale2D& scale);

}  // namespace torvex
