// Placement of the mesh-motion models' shown draw items into the client area.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/recording_frame_target.h"
#include "runtime/plugins/model_draw.h"
#include "runtime/plugins/motion_layers.h"
#include "runtime/render/render_core.h"

namespace torvex::testing {
namespace {

// Fills the global motion draw target by hand with owned textures and shown items, collects
// sprites for a chosen client size, and checks their rectangles, opacity and draw settings. The
// fixture resets that global state and installs its recording target before each test, then undoes
// both, so one test's items or scale mode cannot reach the next.
class MotionLayersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetModelDrawForTest();
    SetComposedFrameTargetForTest(&m_target);
  }
  void TearDown() override {
    SetComposedFrameTargetForTest(nullptr);
    ResetModelDrawForTest();
  }
  static std::vector<SystemUiSprite> Collect(int width, int height, int group = 2, int filter = 2) {
    std::vector<SystemUiSprite> out;
    MotionLayers::CollectSprites(&out, width, height, filter, group);
    return out;
  }
  RecordingFrameTarget m_target;
};

TEST_F(MotionLayersTest, ItemsAreScaledAndCentredIntoTheClientArea) {
  MotionDrawTarget& t = GetMotionDrawTarget();
  t.ownedTextures = {5};
  // Collect asks for group 2 by default, which is index 1 here: the layer groups count from 1.
  t.shownLayers[1] = {{5, 100, 50, 200, 100, 1.7f}};
  // The rectangles fit a 1280x720 base. At 1920x1200 the smaller scale is 1.5, so 50 becomes 75,
  // and half of the spare 1200 - 1080 rows adds 60, giving 135. At 2000x1080 half of the 80 spare
  // columns moves 150 to 190.
  const struct {
    int width, height, aspect;
    std::vector<int> rect;
  } cases[] = {
      {1920, 1080, 0, {150, 75, 300, 150}},
      {1920, 1200, 0, {150, 135, 300, 150}},  // 60 rows of margin above
      {1920, 1200, 1, {150, 75, 300, 150}},   // other aspects sit at the top
      {2000, 1080, 0, {190, 75, 300, 150}},   // 40 columns each side
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " aspect " + std::to_string(c.aspect));
    m_target.scaleMode = c.aspect;
    const std::vector<SystemUiSprite> out = Collect(c.width, c.height);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ((std::vector<int>{out[0].x, out[0].y, out[0].width, out[0].height}), c.rect);
    EXPECT_EQ(out[0].textureId, 5);
    EXPECT_EQ(out[0].opacity, 1.0f) << "alpha is limited to 0..1";
    EXPECT_EQ(out[0].samplerMode, 2);
    EXPECT_EQ(out[0].requireSize, 1);
  }
}

TEST_F(MotionLayersTest, ReleasedTexturesEmptyItemsAndOtherGroupsGiveNothing) {
  MotionDrawTarget& t = GetMotionDrawTarget();
  t.ownedTextures = {5, 6};
  // Texture 9 is not owned and a width of 0.2 comes to no whole pixel, so the first and last items
  // remain.
  t.shownLayers[1] = {{5, 0, 0, 100, 100, 0.5f}, {9, 0, 0, 100, 100, 1}, {6, 0, 0, 0.2f, 100, 1},
                      {6, -10, -10, 64, 64, -1}};
  t.pendingLayers[0] = {{5, 0, 0, 100, 100, 1}};  // captured, not yet shown
  const std::vector<SystemUiSprite> out = Collect(1280, 720);
  ASSERT_EQ(out.size(), 2u) << "a released texture and a sliver too thin to draw are skipped";
  EXPECT_EQ(out[0].opacity, 0.5f);
  // At scale 1 a position of -10 comes out as -9, which matches adding 0.5 and cutting toward
  // zero. The third value is 1 when the alpha of -1 was raised to 0.
  EXPECT_EQ((std::vector<int>{out[1].x, out[1].y, out[1].opacity == 0.0f}), (std::vector<int>{-9, -9, 1}));
  EXPECT_TRUE(Collect(0, 720).empty()) << "no width: every item is empty";
  // Group 1 has a drawable item in its pending list only, so a sprite here would mean that pending
  // items leak into the frame.
  EXPECT_TRUE(Collect(1280, 720, 1).empty()) << "only what is shown counts";
  EXPECT_TRUE(Collect(1280, 720, 0).empty()) << "an empty group";
  EXPECT_TRUE(Collect(1280, 720, 4).empty());
  EXPECT_TRUE(Collect(1280, 720, -1).empty());
  t.shownMain = {{6, 0, 0, 64, 64, 1}};
  EXPECT_EQ(Collect(1280, 720, 0).size(), 1u) << "group 0 is the main list";
}

}  // namespace
}  // namespace torvex::testing
