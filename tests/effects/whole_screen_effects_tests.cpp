// Flash, quake, gamma and colour adjustment against a recording render core
// and a manual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/clock.h"
#include "render/recording_frame_target.h"
#include "runtime/effects/common/whole_screen_effects.h"
#include "runtime/render/render_core.h"
#include "runtime/text/message_window.h"
#include "runtime/text/reading_settings.h"

namespace torvex::testing {
namespace {

struct Shake {
  int ms = -1, strength = -1, direction = -1, falloff = -1;
};

class WholeScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    SetComposedFrameTargetForTest(&m_target);
    ReadingSettings::Instance().ResetForTest();
    SetQuakeSink([this](int ms, int strength, int direction, int falloff) {
      m_shakes.push_back({ms, strength, direction, falloff});
    });
    GetColorAdjustState() = ColorAdjustState{};
  }
  void TearDown() override {
    SetQuakeSink(nullptr);
    ReadingSettings::Instance().ResetForTest();
    GetColorAdjustState() = ColorAdjustState{};
    ColorAdjustTo(0, 1, 1, 0, 0);
    SetGamma(1);
    SetComposedFrameTargetForTest(nullptr);
  }
  double NowMsForTest() const { return static_cast<double>(NowUs()) / 1000.0; }

  ManualClock m_clock;
  RecordingFrameTarget m_target;
  std::vector<Shake> m_shakes;
};

TEST_F(WholeScreen, QuakeScaledByTheShakeSetting) {
  struct Case {
    int percent, ms, strength;
    int started;  ///< the strength handed on; 0 = the running shake stops
  };
  const Case cases[] = {
      {100, 300, 8, 8}, {10, 300, 8, 1}, {5, 300, 8, 0}, {50, 300, 13, 7},
      {0, 300, 8, 0},   {100, 0, 8, 0},  {100, -5, 8, 0}, {100, 300, 0, 0},
  };
  for (const Case& c : cases) {
    m_shakes.clear();
    ReadingSettings::Instance().fxShake = c.percent;
    EffectQuake(c.ms, c.strength);
    ASSERT_EQ(m_shakes.size(), 1u);
    EXPECT_EQ(m_shakes[0].strength, c.started) << c.percent << " " << c.ms << " " << c.strength;
    EXPECT_EQ(m_shakes[0].ms, c.started > 0 ? c.ms : 0);
  }
}

TEST_F(WholeScreen, PendingShakeStyleIsUsedOnce) {
  SetPendingQuakeOptions(1, 2);
  EffectQuake(300, 8);
  EffectQuake(300, 8);
  SetPendingQuakeOptions(7, -1);  // unknown values count as 0
  EffectQuake(300, 8);
  ASSERT_EQ(m_shakes.size(), 3u);
  EXPECT_EQ(m_shakes[0].direction, 1);
  EXPECT_EQ(m_shakes[0].falloff, 2);
  EXPECT_EQ(m_shakes[1].direction, 0);
  EXPECT_EQ(m_shakes[1].falloff, 0);
  EXPECT_EQ(m_shakes[2].direction, 0);
  EXPECT_EQ(m_shakes[2].falloff, 0);
}

TEST_F(WholeScreen, FlashFillsTheOverlayAtTheFlashStrength) {
  SetOverlayOwner("(なし)");
  ReadingSettings::Instance().fxFlash = 50;
  EffectFlash(300, 300, -4, 20);
  ASSERT_EQ(m_target.overlayPixels.size(), 16u);
  EXPECT_EQ(m_target.overlayWidth, 2);
  for (int i = 0; i < 4; ++i) {
    const std::vector<std::uint8_t> px(m_target.overlayPixels.begin() + i * 4, m_target.overlayPixels.begin() + i * 4 + 4);
    EXPECT_EQ(px, (std::vector<std::uint8_t>{20, 0, 255, 128}));
  }
  EXPECT_TRUE(m_target.overlayWithSystemUi);
  EXPECT_EQ(m_target.overlayTiming, (std::vector<int>{0, 0, 0, 300}));
  EXPECT_EQ(GetOverlayOwner(), "閃光");

  // Turned off or without a duration: nothing is shown.
  struct Off {
    int percent, ms;
  };
  for (const Off& off : {Off{0, 300}, Off{100, 0}, Off{100, -1}}) {
    m_target.overlayPixels.clear();
    ReadingSettings::Instance().fxFlash = off.percent;
    EffectFlash(off.ms, 255, 255, 255);
    EXPECT_TRUE(m_target.overlayPixels.empty()) << off.percent << " " << off.ms;
  }
}

TEST_F(WholeScreen, GammaKeptInRange) {
  const struct {
    double given, stored;
  } cases[] = {{0, 1}, {10, 4}, {0.05, 0.1}, {-2, 1}, {std::nan(""), 1}, {2.5, 2.5}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(SetGamma(c.given), c.stored) << c.given;
    EXPECT_FLOAT_EQ(GetRenderCore().GetColorAdjust().gamma, static_cast<float>(c.stored));
  }
}

TEST_F(WholeScreen, ColourAnimationEasesAndSetKeepsItsSepia) {
  ColorAdjustTo(0, 1, 0, 1, 400);  // the scenario's sepia
  const double start = NowMsForTest();
  EXPECT_TRUE(StepColorAdjust(start + 100));
  const ColorAdjustState& s = GetColorAdjustState();
  EXPECT_NEAR(s.current[3], 0.15625, 1e-9);  // 3h^2 - 2h^3 at a quarter
  EXPECT_NEAR(s.current[2], 1 - 0.15625, 1e-9);
  EXPECT_FLOAT_EQ(GetRenderCore().GetColorAdjust().sepia, 0.15625f);

  SetColorAdjust(-0.3, 1, 0.8);  // during the animation: the goal's sepia
  EXPECT_FALSE(s.animating);
  EXPECT_DOUBLE_EQ(s.current[3], 1.0);
  EXPECT_DOUBLE_EQ(s.current[0], -0.3);
  const ColorAdjustSettings handed = GetRenderCore().GetColorAdjust();
  EXPECT_FLOAT_EQ(handed.brightness, -0.3f);
  EXPECT_FLOAT_EQ(handed.saturation, 0.8f);
  EXPECT_FLOAT_EQ(handed.sepia, 1.0f);

  ColorAdjustTo(0, 1, 1, 0, 200);
  EXPECT_TRUE(StepColorAdjust(NowMsForTest() + 500));
  EXPECT_FALSE(s.animating);
  EXPECT_DOUBLE_EQ(s.current[3], 0.0);
  EXPECT_FALSE(StepColorAdjust(NowMsForTest() + 600));  // settled: nothing more to hand over
  SetColorAdjust(0.1, 1, 1);  // no animation: the current sepia
  EXPECT_DOUBLE_EQ(s.current[3], 0.0);
}

// Finished at its end even where start and end lie on two sides of a power
// of two (27.3 s + 10 s passes 32.768 s), where the end less the start comes
// out a hair under the duration: a later step must not take it back.
TEST_F(WholeScreen, AColourAnimationAskedAtItsEndIsFinished) {
  m_clock.SetUs(27337484);
  ColorAdjustTo(0.25, 1.5, 0, 0.5, 10000);
  const ColorAdjustState& s = GetColorAdjustState();
  const double end = s.startMs + s.durationMs;
  ASSERT_LT((end - s.startMs) / s.durationMs, 1.0) << "the clock no longer shows the rounding";
  EXPECT_TRUE(StepColorAdjust(end));
  EXPECT_FALSE(s.animating);
  EXPECT_EQ(s.current[0], 0.25);
  EXPECT_EQ(s.current[1], 1.5);
  EXPECT_EQ(s.current[2], 0.0);
  EXPECT_EQ(s.current[3], 0.5);
  EXPECT_FALSE(StepColorAdjust(s.startMs + 10)) << "a frame drawn after the end changes nothing";
  EXPECT_EQ(s.current[2], 0.0);
}

}  // namespace
}  // namespace torvex::testing
