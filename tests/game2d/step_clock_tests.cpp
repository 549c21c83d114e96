// The fixed-step clock (snapping, step limit, backlog) and the time scale
// (freeze, slow motion, base scale).
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/worlds/step_clock.h"

namespace torvex {
namespace {

TEST(StepClock, SnappingLimitAndBacklog) {
  FixedStepClock2D clock;
  InitClock(clock, 60);
  // 0.0169 s is about 0.0002 s over a 1/60 s step and counts as the step itself; 0.0175 s is about
  // 0.0008 s over, and that excess stays in the accumulator.
  EXPECT_EQ(Advance(clock, 0.0169, 4), 1);
  EXPECT_EQ(clock.accumulator, 0.0) << "snapped to exactly one step";
  InitClock(clock, 60);
  EXPECT_EQ(Advance(clock, 0.0175, 4), 1);
  EXPECT_NEAR(clock.accumulator, 0.0175 - 1.0 / 60, 1e-12) << "not snapped";

  InitClock(clock, 60);
  EXPECT_EQ(Advance(clock, 1.0, 4), 4);
  EXPECT_LT(clock.accumulator, 1.0 / 60) << "backlog dropped";
  InitClock(clock, 60);
  clock.keepBacklog = 1;
  EXPECT_EQ(Advance(clock, 1.0, 4), 4);
  // The one-second frame counts as 0.25 s, so four steps leave about 0.183 s. The next call takes
  // one step out of that, and the ten steps still waiting hold Alpha at 1.
  EXPECT_NEAR(clock.accumulator, 0.25 - 4.0 / 60, 1e-9);
  EXPECT_EQ(Advance(clock, 0.0, 0), 1) << "a limit below 1 still runs one step";
  EXPECT_EQ(Alpha(clock), 1.0);

  // A rate out of range falls back to 60, not to the nearest bound: 5 gives 60 and not 10.
  for (const auto& [asked, kept] : {std::pair{5, 60}, {500, 60}, {10, 10}, {480, 480}}) {
    InitClock(clock, asked);
    EXPECT_EQ(clock.rate, kept) << asked;
  }
}

TEST(StepClock, JitteredFramesGiveOneStepEach) {
  FixedStepClock2D clock;
  InitClock(clock, 60);
  Pcg32 rng;
  int steps = 0;
  for (int frame = 0; frame < 600; ++frame) {
    // Up to 3 % either way is at most 0.0005 s, near enough to snap; unsnapped, a short first
    // frame would run no step.
    const double jitter = (rng.NextUniform() * 2.0 - 1.0) * 0.03;
    steps += Advance(clock, (1.0 + jitter) / 60.0, 4);
  }
  EXPECT_EQ(steps, 600);
}

TEST(TimeScale, FreezeSlowAndBase) {
  TimeScale2D scale;
  HitStop(scale, 50.0f);
  HitStop(scale, 30.0f);
  EXPECT_EQ(scale.hitStopMs, 50.0);
  HitStop(scale, NAN);
  HitStop(scale, 0.0f);
  EXPECT_EQ(scale.hitStopMs, 50.0);
  HitStop(scale, 20000.0f);
  EXPECT_EQ(scale.hitStopMs, 10000.0);

  ResetTimeScale(scale);
  HitStop(scale, 100.0f);
  // Five frames use 83.5 of the 100 ms; the sixth uses the last 16.5 ms and lets 0.2 ms through.
  for (int frame = 0; frame < 5; ++frame) {
    EXPECT_EQ(Scale(scale, 0.0167), 0.0) << frame;
    EXPECT_EQ(CurrentScale(scale), 0.0f);
  }
  EXPECT_NEAR(Scale(scale, 0.0167), 0.0002, 1e-9);
  EXPECT_EQ(CurrentScale(scale), 1.0f);

  ResetTimeScale(scale);
  Slow(scale, 0.5f, 1000.0f);
  EXPECT_NEAR(Scale(scale, 0.020), 0.010, 1e-12);
  EXPECT_EQ(MaxSteps(scale), 4);
  // Unlike a shorter freeze, a shorter slowdown replaces the one under way, which had about 980 ms
  // left.
  Slow(scale, 0.5f, 10.0f);
  EXPECT_NEAR(Scale(scale, 0.020), 0.005 + 0.010, 1e-12) << "the rest of the frame at base scale";
  EXPECT_EQ(scale.slowFactor, 1.0f);
  Slow(scale, 10.0f, 100.0f);
  EXPECT_EQ(scale.slowFactor, 4.0f);
  // The step limit grows with the speed, 4 * 4 = 16, but half speed does not lower it below 4.
  EXPECT_EQ(MaxSteps(scale), 16);
  Slow(scale, 0.5f, 0.0f);
  EXPECT_EQ(scale.slowMs, 0.0);
  EXPECT_EQ(scale.slowFactor, 1.0f);

  scale.baseScale = ClampTimeScale(2.0f);
  EXPECT_EQ(MaxSteps(scale), 8);
  EXPECT_NEAR(Scale(scale, 0.01), 0.02, 1e-9);
  EXPECT_EQ(ClampTimeScale(0.0f), 0.1f);
  EXPECT_EQ(ClampTimeScale(9.0f), 4.0f);
  EXPECT_EQ(ClampTimeScale(INFINITY), 1.0f);
}

}  // namespace
}  // namespace torvex
