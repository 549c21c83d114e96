// The gesture ring's pictures over a recording texture service: which
// directions get a place, budgeted passes, decorations and showing.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "runtime/core/user_config.h"
#include "runtime/input/gesture_ring.h"

namespace torvex {
namespace {

class GestureRingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UserConfig::Instance().Reset();
    ResetRing();
    GestureTextureService service;
    service.load = [this](const std::string& path, GestureImage* out) {
      m_loads.push_back(path);
      if (m_broken.count(path) != 0) return false;
      out->texture = ++m_next_texture;
      out->width = 32;
      out->height = 24;
      return true;
    };
    service.release = [this](std::int32_t texture) { m_released.push_back(texture); };
    SetGestureTextureServiceForTest(std::move(service));
  }
  void TearDown() override {
    SetGestureTextureServiceForTest({});
    ResetRing();
    UserConfig::Instance().Reset();
  }
  // The record and every direction's setting emptied (the settings' reset
  // keeps the gesture tables).
  static void ResetRing() {
    GetGestureRing() = GestureRingRecord{};
    for (const char* d : {"up", "down", "left", "right"}) Direction(d, "", "");
  }
  static void Direction(const char* name, const char* action, const char* image) {
    UserConfig::Instance().SetGestureAction(name, action);
    UserConfig::Instance().SetGestureImage(name, image);
    InvalidateGestureImages();
  }
  std::vector<std::string> m_loads;
  std::vector<std::int32_t> m_released;
  std::set<std::string> m_broken;
  std::int32_t m_next_texture = 0;
};

TEST_F(GestureRingTest, OnlyDirectionsWithAnActionAndAPictureGetAPlace) {
  Direction("up", "backlog", "g/up.png");
  Direction("down", "none", "g/down.png");  // "none" is no action
  Direction("left", "skip", "");            // no picture
  Direction("right", "auto", "g/broken.png");
  m_broken.insert("g/broken.png");
  ShowGestureRingImages(300, 200);
  const GestureRingRecord& ring = GetGestureRing();
  EXPECT_TRUE(ring.visible);
  EXPECT_EQ(ring.centerX, 300);
  ASSERT_EQ(ring.directionImages.size(), 1u);
  EXPECT_EQ(ring.directionImages.begin()->first, "up");
  EXPECT_EQ(ring.directionImages.begin()->second.path, "g/up.png");
  EXPECT_EQ((std::vector<std::string>{"g/up.png", "g/broken.png"}), m_loads);
  EXPECT_FALSE(ring.imagesReady) << "a broken picture is tried again at every pass";
}

TEST_F(GestureRingTest, WithoutADirectionPictureTheRingStaysHidden) {
  Direction("up", "none", "g/up.png");
  Direction("down", "backlog", "");
  ShowGestureRingImages(10, 10);
  EXPECT_FALSE(GetGestureRing().visible);
  EXPECT_TRUE(GetGestureRing().imagesReady);
  EXPECT_TRUE(m_loads.empty());
}

TEST_F(GestureRingTest, PassesSpendTheirBudgetThenReportReady) {
  Direction("up", "backlog", "g/up.png");
  Direction("left", "skip", "g/left.png");
  SetGestureDecoration({"g/back.png", "g/ring.png", "", "", ""});
  int passes = 0;
  while (!GetGestureRing().imagesReady && passes < 20) {
    PreloadOneGestureImage();
    ++passes;
    EXPECT_EQ(m_loads.size(), static_cast<std::size_t>(std::min(passes, 4)));
  }
  EXPECT_EQ(passes, 5) << "four pictures, then one pass that finds nothing";
  EXPECT_EQ((std::vector<std::string>{"g/up.png", "g/left.png", "g/back.png", "g/ring.png"}), m_loads);
  // Two arguments clear slots 2 to 4; slots 0 and 1 reload.
  SetGestureDecoration({"g/back2.png", "g/ring.png", "", "", ""});
  EXPECT_EQ(m_released.size(), 2u);
  const GestureRingRecord& ring = GetGestureRing();
  for (int slot = 0; slot < kGestureDecorationSlots; ++slot) EXPECT_EQ(ring.decorations[slot].texture, 0);
  PreloadGestureImages(0);
  EXPECT_EQ(ring.decorations[kGestureBackdrop].path, "g/back2.png");
  EXPECT_EQ(ring.decorations[kGestureRingImage].path, "g/ring.png");
  EXPECT_EQ(ring.decorations[kGestureHub].texture, 0);
  EXPECT_EQ(m_loads.size(), 6u) << "the directions kept their pictures";
  PreloadGestureImages(0);
  EXPECT_TRUE(ring.imagesReady);
  // A direction switched off gives its picture back.
  Direction("left", "none", "g/left.png");
  PreloadGestureImages(0);
  EXPECT_EQ(ring.directionImages.count("left"), 0u);
  EXPECT_EQ(m_released.size(), 3u);
}

}  // namespace
}  // namespace torvex
