// The HUD's colour textures: one per colour, a failure tried again, the
// textures of a lost device forgotten and a reset releasing them.
#include <gtest/gtest.h>

#include "render/recording_frame_target.h"
#include "runtime/scene3d/scene3d_hud.h"

namespace torvex {
namespace {

class HudColourTextureTest : public ::testing::Test {
 protected:
  void SetUp() override { SetComposedFrameTargetForTest(&m_target); }
  void TearDown() override {
    ReleaseHudColourTextures();
    SetComposedFrameTargetForTest(nullptr);
  }
  testing::RecordingFrameTarget m_target;
};

TEST_F(HudColourTextureTest, OneTexturePerColourAndFailuresAreTriedAgain) {
  const int red = GetHudColourTexture(0xFFFF0000u);
  EXPECT_NE(red, 0);
  EXPECT_EQ(GetHudColourTexture(0xFFFF0000u), red);
  EXPECT_NE(GetHudColourTexture(0x80FF0000u), red) << "alpha is part of the colour";
  EXPECT_EQ(m_target.live.size(), 2u);

  m_target.failCreates = true;
  EXPECT_EQ(GetHudColourTexture(0xFF00FF00u), 0);
  EXPECT_EQ(HudColourTextureCount(), 2u) << "a failure is not remembered";
  m_target.failCreates = false;
  EXPECT_NE(GetHudColourTexture(0xFF00FF00u), 0);

  ReleaseHudColourTextures();
  EXPECT_TRUE(m_target.live.empty());
  EXPECT_EQ(HudColourTextureCount(), 0u);
}

TEST_F(HudColourTextureTest, ANewDeviceForgetsTheOldTexturesWithoutReleasingThem) {
  const int old_id = GetHudColourTexture(0xFF0000FFu);
  m_target.deviceGeneration = 7;
  const int new_id = GetHudColourTexture(0xFF0000FFu);
  EXPECT_NE(new_id, old_id);
  EXPECT_EQ(m_target.live.count(old_id), 1u) << "the old id died with its device: not released";
  EXPECT_EQ(HudColourTextureCount(), 1u);
  EXPECT_EQ(GetHudColourTexture(0xFF0000FFu), new_id);
}

}  // namespace
}  // namespace torvex
