// The gesture ring's pictures over a recording texture service: which
// directions get a place, budgeted passes, decorations, showing and the
// sprites the shown ring draws.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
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
      const auto size = m_sizes.find(path);
      out->width = size == m_sizes.end() ? 32 : size->second.first;
      out->height = size == m_sizes.end() ? 24 : size->second.second;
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
  std::map<std::string, std::pair<int, int>> m_sizes;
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

struct RingSpriteRow {
  std::int32_t texture, x, y, width, height;
  float opacity;
};

std::vector<RingSpriteRow> ComposedRing(int width, int height) {
  std::vector<SystemUiSprite> list;
  ComposeGestureDecoration(&list, width, height);
  std::vector<RingSpriteRow> rows;
  for (const SystemUiSprite& s : list) {
    EXPECT_EQ(s.samplerMode, -1);
    rows.push_back({s.textureId, s.x, s.y, s.width, s.height, s.opacity});
  }
  return rows;
}

// A client of 1000x720 scales the design by 0.78125: 32x24 pictures draw
// 25x19 (rounded), halves are whole pixels and the 150-pixel offsets are
// cut to 117. Backdrop, ring and hub come first, then each direction in
// name order with its plate under it; "down" has no picture and no place.
TEST_F(GestureRingTest, ShownRingDrawsDecorationsThenEachDirectionOnItsPlate) {
  Direction("up", "backlog", "g/up.png");
  Direction("left", "skip", "g/left.png");
  Direction("right", "auto", "g/right.png");
  m_sizes["g/hub.png"] = {10, 10};
  SetGestureDecoration({"g/back.png", "g/ring.png", "g/hub.png", "g/plate.png", "g/lit.png"});
  ShowGestureRingImages(500, 300);
  GestureRingRecord& ring = GetGestureRing();
  ring.highlight = "left";
  auto tex = [&ring](const char* direction) { return ring.directionImages.at(direction).texture; };
  const auto& deco = ring.decorations;
  const std::int32_t plate = deco[kGesturePlate].texture, lit = deco[kGesturePlateHighlighted].texture;
  const std::vector<RingSpriteRow> expected = {
      {deco[kGestureBackdrop].texture, 0, 0, 1000, 720, 1.0f},
      {deco[kGestureRingImage].texture, 488, 291, 25, 19, 1.0f},
      {deco[kGestureHub].texture, 496, 296, 8, 8, 1.0f},
      {lit, 371, 291, 25, 19, 1.0f},
      {tex("left"), 371, 291, 25, 19, 1.0f},
      {plate, 605, 291, 25, 19, 1.0f},
      {tex("right"), 605, 291, 25, 19, 0.78f},
      {plate, 488, 174, 25, 19, 1.0f},
      {tex("up"), 488, 174, 25, 19, 0.78f},
  };
  const std::vector<RingSpriteRow> got = ComposedRing(1000, 720);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].texture, expected[i].texture);
    EXPECT_EQ(got[i].x, expected[i].x);
    EXPECT_EQ(got[i].y, expected[i].y);
    EXPECT_EQ(got[i].width, expected[i].width);
    EXPECT_EQ(got[i].height, expected[i].height);
    EXPECT_FLOAT_EQ(got[i].opacity, expected[i].opacity);
  }
  // A wheel gesture lights no direction: every plate is the plain one.
  ring.highlight = "wheelup";
  for (const RingSpriteRow& row : ComposedRing(1000, 720)) EXPECT_NE(row.texture, lit);
}

// Decorations alone draw nothing: without a direction that has both an
// action and a picture the ring is hidden, and so is one hidden again.
TEST_F(GestureRingTest, HiddenRingDrawsNothing) {
  Direction("up", "none", "g/up.png");
  Direction("down", "backlog", "");
  SetGestureDecoration({"g/back.png", "g/ring.png", "g/hub.png", "g/plate.png", "g/lit.png"});
  ShowGestureRingImages(500, 300);
  EXPECT_TRUE(ComposedRing(1280, 720).empty());
  Direction("down", "backlog", "g/down.png");
  ShowGestureRingImages(500, 300);
  EXPECT_EQ(ComposedRing(1280, 720).size(), 5u);
  GetGestureRing().visible = false;
  EXPECT_TRUE(ComposedRing(1280, 720).empty());
}

}  // namespace
}  // namespace torvex
