// Auto-blink, lip-sync and physics chains.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "plugin/motion/manager/behaviours.h"

namespace velmotion {
namespace {

// Drives auto-blink, lip-sync and physics directly on their state structs, without a loaded
// library or an instance. The update functions take the state, a model and the elapsed
// milliseconds, and write their results into a ParameterValues map, so the tests set time by hand
// and compare exact numbers. State carries over between calls, which makes the order and length of
// the steps part of each expectation.
TEST(Blink, TimingKeepsValuesOutsideTheirRanges) {
  BlinkState b;
  // A maximum of 3000 below the minimum of 5000 is raised to the minimum, so both end at 5000.
  SetAutoBlinkTiming(&b, 5000, 3000, 10, 20, 30);
  EXPECT_EQ(b.minIntervalMs, 5000.0f);
  EXPECT_EQ(b.maxIntervalMs, 5000.0f);
  // Negative arguments leave the stored minimum, closing and opening times as the first call set
  // them.
  SetAutoBlinkTiming(&b, -1, 0, -1, -1, -1);
  EXPECT_EQ(b.minIntervalMs, 5000.0f);
  EXPECT_EQ(b.closeMs, 10.0f);
  EXPECT_EQ(b.openMs, 30.0f);
}

TEST(Blink, ClosesScalesTheCurrentValueAndRestoresWhenSwitchedOff) {
  MotionModel model;
  ParameterValues values{{"ParamEyeLOpen", 1.0f}};
  BlinkState b;
  // Equal limits leave no room for a random pause, so the countdown is exactly 100.
  SetAutoBlinkTiming(&b, 100, 100, 0, 60, 150);
  SetAutoBlink(&b, 1, true);
  EXPECT_EQ(b.countdown, 100.0f);
  UpdateAutoBlink(&b, model, 100, &values);  // the pause ends
  EXPECT_EQ(b.blinkState, 1);
  EXPECT_EQ(values["ParamEyeLOpen"], 1.0f);
  EXPECT_EQ(values["ParamEyeROpen"], 1.0f);  // the default ids, 1 when unset
  UpdateAutoBlink(&b, model, 16, &values);  // closeMs 0: closed at once
  EXPECT_EQ(b.blinkState, 2);
  EXPECT_EQ(values["ParamEyeLOpen"], 0.0f);
  values["ParamEyeLOpen"] = 0.5f;  // a motion writes the eye: it becomes the new base
  // The eye no longer holds the 0 that blinking wrote, so 0.5 is taken as the new base; the lid is
  // still closed, and 0.5 times 0 gives 0.
  UpdateAutoBlink(&b, model, 16, &values);
  EXPECT_EQ(values["ParamEyeLOpen"], 0.0f);
  EXPECT_EQ(b.baseValues[0], 0.5f);
  SetAutoBlink(&b, 1, false);
  // The update after switching off puts the bases back, 0.5 and 1, and clears blinkApplied.
  UpdateAutoBlink(&b, model, 16, &values);
  EXPECT_EQ(values["ParamEyeLOpen"], 0.5f);
  EXPECT_EQ(values["ParamEyeROpen"], 1.0f);
  EXPECT_FALSE(b.blinkApplied);
}

TEST(Blink, ParamListsAreTrimmed) {
  EXPECT_EQ(SplitParamList(" A ,\t,B\t, ,C"), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_TRUE(SplitParamList(nullptr).empty());
  EXPECT_TRUE(SplitParamList("").empty());
}

TEST(LipSync, MouthRisesByTheAttackAndFallsAfterSilence) {
  MotionModel model;
  ParameterValues values;
  LipSyncState lip;
  lip.lipSync = true;
  lip.level = 0.5f;  // gain 3.5: the target is 1
  // 0.5 * 3.5 = 1.75 is limited to 1, and one update covers 0.35 of the remaining distance,
  // whether it lasts 16 or 84 ms.
  UpdateLipSync(&lip, model, 16, &values);
  EXPECT_FLOAT_EQ(values["ParamMouthOpenY"], 0.35f);
  UpdateLipSync(&lip, model, 84, &values);
  EXPECT_FLOAT_EQ(lip.mouth, 0.35f + 0.65f * 0.35f);
  UpdateLipSync(&lip, model, 60, &values);  // 160 ms of silence: level 0, falls 3 per second
  EXPECT_FLOAT_EQ(lip.mouth, 0.35f + 0.65f * 0.35f - 0.18f);
  EXPECT_EQ(lip.level, 0.0f);
  const std::vector<std::int16_t> mono(64, 16384);
  EXPECT_FLOAT_EQ(LipSyncLevel(mono.data(), 64, 1), 0.5f);
  std::vector<std::int16_t> stereo;
  // Opposite channels average to zero. The count of 64 is samples over both channels, not frames.
  for (int i = 0; i < 32; ++i) stereo.insert(stereo.end(), {16384, -16384});
  EXPECT_EQ(LipSyncLevel(stereo.data(), 64, 2), 0.0f);
  // A negative level means there was nothing to measure: no data, or too few samples for one
  // stereo frame.
  EXPECT_LT(LipSyncLevel(nullptr, 64, 1), 0.0f);
  EXPECT_LT(LipSyncLevel(mono.data(), 1, 2), 0.0f);
}

TEST(Physics, SpringSettlesAtGravityOverStiffness) {
  MotionModel model;
  model.physics.emplace_back();
  model.physics[0].param = "Hair";
  std::vector<PhysicsChainState> states(1);
  ParameterValues values;
  // A step of no time writes no parameter at all.
  UpdatePhysics(&states, model, 0, 0, &values);
  EXPECT_TRUE(values.empty());
  for (int i = 0; i < 5000; ++i) UpdatePhysics(&states, model, 100, 0, &values);
  EXPECT_NEAR(values["Hair"], 0.5f / 0.3f, 1e-3f);
  // A step of 250 ms counts as 100.
  std::vector<PhysicsChainState> a(1);
  std::vector<PhysicsChainState> b(1);
  UpdatePhysics(&a, model, 250, 0, &values);
  UpdatePhysics(&b, model, 100, 0, &values);
  EXPECT_EQ(a[0].position, b[0].position);
}

TEST(Physics, PendulumSegmentsAreCappedAndOutputsReadTheirSegment) {
  MotionModel model;
  PhysicsChain chain;
  chain.segments = 40;
  chain.wind = 1.0f;
  chain.inputs.push_back({"In", PhysicsAxis::angle, 1.0f, false});
  chain.outputs.push_back({"Out", PhysicsAxis::angle, 1.0f, 1.0f, false, 0.0f, 0.0f, 20});
  model.physics.push_back(chain);
  std::vector<PhysicsChainState> states(1);
  ParameterValues values{{"In", 30.0f}};
  for (int i = 0; i < 10; ++i) UpdatePhysics(&states, model, 16, 0, &values);
  // The 40 segments are cut to 16, and an output asking for segment 20 reads the last one, index
  // 15.
  ASSERT_EQ(states[0].angles.size(), 16u);
  EXPECT_EQ(values["Out"], states[0].angles[15]);
  EXPECT_NE(values["Out"], 0.0f);
  // Only the x component of the wind acts.
  std::vector<PhysicsChainState> calm(1);
  std::vector<PhysicsChainState> windy(1);
  ParameterValues v1{{"In", 0.0f}};
  ParameterValues v2 = v1;
  UpdatePhysics(&calm, model, 16, 0, &v1);
  UpdatePhysics(&windy, model, 16, 2, &v2);
  EXPECT_NE(calm[0].angles[0], windy[0].angles[0]);
  // A reset zeroes the angles but keeps the 16 entries.
  ResetPhysics(&windy);
  EXPECT_EQ(windy[0].angles.size(), 16u);
  EXPECT_EQ(windy[0].angles[0], 0.0f);
}

}  // namespace
}  // namespace velmotion
