// BGM ducking and the notification strip under a manual clock.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/api/host/bgm_ducking.h"

namespace torvex::testing {
namespace {

TEST(ValueFadeTest, InterpolatesAndRestartsFromTheCurrentValue) {
  ValueFade fade;
  StartValueFade(&fade, 0.2f, 1000, 400);
  EXPECT_FLOAT_EQ(ValueFadeAt(fade, 900), 1.0f);
  EXPECT_FLOAT_EQ(ValueFadeAt(fade, 1200), 0.6f);
  EXPECT_FLOAT_EQ(ValueFadeAt(fade, 1400), 0.2f);
  // Turning back halfway starts from where the fade stood.
  StartValueFade(&fade, 1.0f, 1200, 100);
  EXPECT_FLOAT_EQ(fade.from, 0.6f);
  EXPECT_FLOAT_EQ(ValueFadeAt(fade, 1250), 0.8f);
  // Out-of-range targets are clamped; no duration jumps at once.
  StartValueFade(&fade, 3.0f, 2000, 0);
  EXPECT_FLOAT_EQ(fade.from, 1.0f);
  EXPECT_FLOAT_EQ(ValueFadeAt(fade, 2000), 1.0f);
  StartValueFade(&fade, -1.0f, 2000, 0);
  EXPECT_FLOAT_EQ(ValueFadeAt(fade, 1999), 0.0f);
}

TEST(BgmDuckingTest, DucksWhileAVoicePlaysAndReleasesAfter) {
  BgmDucking d;
  d.enabled = true;
  d.duckInMs = 100;
  d.releaseMs = 200;
  std::vector<float> applied;
  auto apply = [&](float level) { applied.push_back(level); };
  StepBgmDucking(&d, false, 30, 0, apply);
  EXPECT_TRUE(applied.empty());  // nothing moves without a voice
  StepBgmDucking(&d, true, 30, 1000, apply);
  StepBgmDucking(&d, true, 30, 1050, apply);
  StepBgmDucking(&d, true, 30, 1100, apply);
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_FLOAT_EQ(applied[0], 0.65f);
  EXPECT_FLOAT_EQ(applied[1], 0.3f);
  StepBgmDucking(&d, true, 30, 1150, apply);
  EXPECT_EQ(applied.size(), 2u);  // a steady level is not sent again
  StepBgmDucking(&d, false, 30, 2000, apply);
  StepBgmDucking(&d, false, 30, 2200, apply);
  EXPECT_FLOAT_EQ(applied.back(), 1.0f);
  // Switched off, a voice leaves the BGM alone.
  d.enabled = false;
  applied.clear();
  StepBgmDucking(&d, true, 30, 3000, apply);
  StepBgmDucking(&d, true, 30, 3500, apply);
  EXPECT_TRUE(applied.empty());
}

}  // namespace
}  // namespace torvex::testing
