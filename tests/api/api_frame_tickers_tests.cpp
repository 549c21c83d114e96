// BGM ducking and the notification strip under a manual clock.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/api/host/bgm_ducking.h"
#include "runtime/api/host/notify_layer.h"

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

TEST(NotifyLayerTest, ShowTimeGrowsWithLengthUpToSevenSeconds) {
  EXPECT_EQ(NotifyLayer::ShowMsFor("0123456789"), 3100u);
  EXPECT_EQ(NotifyLayer::ShowMsFor(std::string(100, 'a')), 7000u);
  // Counted in UTF-16 units, not bytes.
  EXPECT_EQ(NotifyLayer::ShowMsFor("しおりを挟みました"), 60u * 9 + 2500);
}

struct PaintLog {
  int next_id = 10;
  int paints = 0;
  std::vector<std::int32_t> released;
  NotifyLayer::Painter Painter() {
    return [this](const std::string&, float, AnimatorTexture* t) {
      ++paints;
      if (t->id == 0) t->id = next_id++;
    };
  }
  NotifyLayer::Releaser Releaser() {
    return [this](std::int32_t id) { released.push_back(id); };
  }
};

TEST(NotifyLayerTest, ShowsQueuedTextsInTurnAndEndsAfterTheTail) {
  NotifyLayer layer;
  PaintLog log;
  layer.Push("0123456789");
  layer.Push("next");
  EXPECT_TRUE(layer.Update(1000, 1, log.Painter(), log.Releaser()));
  EXPECT_EQ(layer.text(), "0123456789");
  EXPECT_EQ(layer.queued(), 1u);
  EXPECT_FALSE(layer.Update(1100, 1, log.Painter(), log.Releaser()));
  EXPECT_FLOAT_EQ(layer.opacity(), 0.5f);
  EXPECT_FALSE(layer.Update(4100, 1, log.Painter(), log.Releaser()));
  EXPECT_FLOAT_EQ(layer.opacity(), 1.0f);
  const int paints = log.paints;
  EXPECT_FALSE(layer.Update(4101, 1, log.Painter(), log.Releaser()));
  EXPECT_EQ(log.paints, paints);  // a tiny opacity step is not painted
  EXPECT_FALSE(layer.Update(4499, 1, log.Painter(), log.Releaser()));
  EXPECT_TRUE(layer.showing());
  EXPECT_TRUE(layer.Update(4500, 1, log.Painter(), log.Releaser()));
  EXPECT_FALSE(layer.showing());
  EXPECT_EQ(log.released, std::vector<std::int32_t>{10});
  EXPECT_TRUE(layer.Update(4516, 1, log.Painter(), log.Releaser()));
  EXPECT_EQ(layer.text(), "next");
}

TEST(NotifyLayerTest, MakesANewTextureAfterTheDeviceWasRecreated) {
  NotifyLayer layer;
  PaintLog log;
  layer.Push("saved");
  layer.Update(0, 1, log.Painter(), log.Releaser());
  layer.Update(500, 1, log.Painter(), log.Releaser());
  ASSERT_EQ(layer.texture().id, 10);
  layer.Update(510, 2, log.Painter(), log.Releaser());
  EXPECT_EQ(layer.texture().id, 11);
  EXPECT_EQ(layer.texture().generation, 2u);
  // The lost id is never released; the new one is at the end.
  layer.Update(10000, 2, log.Painter(), log.Releaser());
  EXPECT_EQ(log.released, std::vector<std::int32_t>{11});
}

}  // namespace
}  // namespace torvex::testing
