// The twenty background layers: index checks, the move easing a running move
// keeps, a move's length and end in whole pixels, one length for zoom, fade
// and move of equal frames, the end of a fade-out, the picture a layer
// already shows shown again, and the fit of a picture wider than 16:9.
#include <gtest/gtest.h>

#include <set>

#include "api/api_host_test_util.h"
#include "render/recording_frame_target.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/core/user_config.h"

namespace torvex::testing {
namespace {

class Layers : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    SetComposedFrameTargetForTest(&m_target);
    UserConfig::Instance().gameAnim = true;
    WritePng("room.png", 64, 36);
  }
  void TearDown() override {
    SetBgMoveEasing(3);
    UserConfig::Instance().gameAnim = true;
    HostTest::TearDown();
    SetComposedFrameTargetForTest(nullptr);
  }
  ImageLayer& Layer(int id) { return GetHostScreen().layers[static_cast<std::size_t>(id)]; }
  RecordingFrameTarget m_target;
};

TEST_F(Layers, IndexesOutsideTheTwentyAreRefused) {
  for (int index : {20, -1}) {
    EXPECT_FALSE(HideBackgroundLayer(index));
    EXPECT_FALSE(ShowBgLayer(index, "room", 0, 0));
    EXPECT_FALSE(FadeOutBackgroundLayer(index, 10));
    EXPECT_FALSE(MoveBackgroundLayer(index, 1, 1, 10));
    EXPECT_FALSE(ZoomBgLayer(index, 1, 2, 10));
  }
  EXPECT_TRUE(HideBackgroundLayer(19));
}

TEST_F(Layers, MoveLastsThirtyFramesAndEndsOnTarget) {
  ASSERT_TRUE(ShowBgLayer(2, "room", 0, 0));
  SetBgMoveEasing(7);
  EXPECT_EQ(GetBgEasing().move, 3);
  ASSERT_TRUE(MoveBackgroundLayer(2, 101, -57, 30));
  EXPECT_EQ(Layer(2).moveCurve, 3);
  SetBgMoveEasing(0);  // the running move keeps its curve
  EXPECT_EQ(Layer(2).moveCurve, 3);
  for (int i = 0; i < 31; ++i) TickAnimations(16.0);  // 496 ms: still short of 500
  EXPECT_TRUE(Layer(2).moving);
  TickAnimations(4.0);
  EXPECT_FALSE(Layer(2).moving);
  EXPECT_EQ(Layer(2).x, 101);
  EXPECT_EQ(Layer(2).y, -57);
  EXPECT_EQ(Layer(2).subX, 0.0f);
  EXPECT_EQ(Layer(2).subY, 0.0f);
}

// Thirty frames are 30 x 16.666666 ms in single precision (499.99997), for the
// zoom as for the fade and the move: all three end on one tick short of 500.
TEST_F(Layers, ZoomFadeAndMoveOfEqualFramesEndTogether) {
  ASSERT_TRUE(ShowBgLayerFadeIn(4, "room", 0, 0, 30));
  ASSERT_TRUE(MoveBackgroundLayer(4, 40, 20, 30));
  ASSERT_TRUE(ZoomBgLayer(4, 1.0f, 2.0f, 30));
  TickAnimations(499.99997);
  EXPECT_EQ(Layer(4).transition, 0);
  EXPECT_EQ(Layer(4).opacity, 1.0f);
  EXPECT_FALSE(Layer(4).moving);
  EXPECT_FALSE(Layer(4).zooming);
  EXPECT_EQ(Layer(4).scale, 2.0f);
}

TEST_F(Layers, FadeOutEndsEmptyAtOpacityZeroAndKeepsTheZoom) {
  ASSERT_TRUE(ShowBgLayer(3, "room", 0, 0));
  ASSERT_TRUE(ZoomBgLayer(3, 2.0f, 2.0f, 0));
  ASSERT_TRUE(FadeOutBackgroundLayer(3, 6));
  TickAnimations(200.0);
  EXPECT_FALSE(Layer(3).shown);
  EXPECT_EQ(Layer(3).opacity, 0.0f);
  EXPECT_EQ(Layer(3).scale, 2.0f);
  EXPECT_TRUE(m_sink.live.empty());
  ASSERT_TRUE(ShowBgLayer(3, "room", 0, 0));
  EXPECT_EQ(Layer(3).opacity, 1.0f);
  // With game animations off a fade-out empties the layer at once.
  UserConfig::Instance().gameAnim = false;
  EXPECT_TRUE(FadeOutBackgroundLayer(3, 60));
  EXPECT_FALSE(Layer(3).shown);
  EXPECT_FALSE(FadeOutBackgroundLayer(3, 60));  // nothing left to fade
}

// A scene change to the picture the layer already shows keeps its texture
// (nothing is read again) and still takes the new place; a picture still
// fading in, or another picture, is read anew.
TEST_F(Layers, TheSamePictureShownAgainOnASettledLayerKeepsItsTexture) {
  WritePng("hill.png", 64, 36);
  ASSERT_TRUE(ShowBgLayer(0, "room", 0, 0));
  const std::int32_t first = Layer(0).texture;
  ASSERT_NE(first, 0);
  ASSERT_TRUE(ShowBgLayer(0, "room", 12, -4));
  EXPECT_EQ(Layer(0).texture, first);
  EXPECT_EQ(Layer(0).x, 12);
  EXPECT_EQ(Layer(0).y, -4);
  EXPECT_EQ(Layer(0).width, 64);
  EXPECT_EQ(m_sink.live, (std::set<int>{first}));

  ASSERT_TRUE(ShowBgLayerFadeIn(0, "room", 0, 0, 30));  // the settled one goes out, a new one comes in
  const std::int32_t fading = Layer(0).texture;
  EXPECT_NE(fading, first);
  ASSERT_TRUE(ShowBgLayer(0, "room", 0, 0));  // cut short: read anew, the fade's pictures released
  EXPECT_NE(Layer(0).texture, fading);
  EXPECT_EQ(Layer(0).outgoingTexture, 0);
  EXPECT_EQ(m_sink.live, (std::set<int>{Layer(0).texture}));

  const std::int32_t settled = Layer(0).texture;
  ASSERT_TRUE(ShowBgLayer(0, "hill", 0, 0));
  EXPECT_NE(Layer(0).texture, settled);
  EXPECT_EQ(m_sink.live, (std::set<int>{Layer(0).texture}));
}

TEST_F(Layers, WiderThanSixteenByNineIsDrawnAtWindowHeight) {
  WritePng("pano.png", 400, 100);  // 4:1
  ASSERT_TRUE(ShowBgLayer(0, "pano", 30, 0));
  RebuildSystemUiSprites();
  const std::vector<SystemUiSprite> drawn = m_target.Drawn();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn[0].height, 720);
  EXPECT_EQ(drawn[0].width, 2880);
  EXPECT_EQ(drawn[0].x, 30);  // placed at x, not centred
}

}  // namespace
}  // namespace torvex::testing
