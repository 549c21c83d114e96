/*
 * Drives the mask store through its public calls and reads back slots, bindings, modes and
 * transforms, with no renderer involved. A fixture gives each test an empty store and counts two
 * outgoing signals: the change callback and the hook that reports a cleared mask number. The tests
 * shape a mask first, because moves, bindings and items sent to an absent mask are dropped. Time
 * passes through Tick alone, so the expected positions are exact fractions of a move. The last
 * test checks item placement, a free function that needs no store.
 */
#include "runtime/render/mask_layers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace torvex {
namespace {

// GoogleTest builds a new fixture object for each test, so the store starts empty and both
// counters start at zero.
class MaskStore : public ::testing::Test {
 protected:
  void SetUp() override {
    masks.onChanged = [this] { ++notified; };
    SetMaskClearedHook([this](int n) { cleared.push_back(n); });
  }
  // The hook is set through a free function and captures this, so it would outlive the fixture
  // object. Resetting it here keeps a later clear from writing into a destroyed vector.
  void TearDown() override { SetMaskClearedHook(nullptr); }
  void Shape(int n, MaskGeometry g = {}) { masks.SetShape(n, MaskShape::Rect, g, 0, 0, false, MaskLevel::Background); }

  MaskLayers masks;
  int notified = 0;
  std::vector<int> cleared;
};

TEST_F(MaskStore, MovesJumpOrInterpolateOnTheirEase) {
  Shape(1);
  masks.Move(1, MaskGeometry{100, 0, 1280, 720, 0, 1}, 0, kMaskEaseLinear);
  EXPECT_FLOAT_EQ(masks.GetSlot(1)->geometry.x, 100);
  EXPECT_FALSE(masks.Tick(16));

  struct Case {
    int ease;
    float expected;  // x after a quarter of a 0 -> 100 move
  };
  // 100 ms of 400 is t = 0.25. Linear gives 25, ease-in t * t = 0.0625, ease-out 1 - 0.75 * 0.75 =
  // 0.4375 and ease-in-out 2 * t * t = 0.125. The unknown ease 7 falls back to linear.
  for (const Case& c : {Case{kMaskEaseLinear, 25}, Case{kMaskEaseIn, 6.25f}, Case{kMaskEaseOut, 43.75f},
                        Case{kMaskEaseInOut, 12.5f}, Case{7, 25}}) {
    SCOPED_TRACE(c.ease);
    // The previous case left x at 100. A move of zero duration jumps back to 0, so the timed move
    // that follows covers the full distance.
    masks.Move(1, MaskGeometry{0, 0, 1280, 720, 0, 1}, 0, 0);
    masks.Move(1, MaskGeometry{100, 0, 1280, 720, 0, 1}, 400, c.ease);
    EXPECT_TRUE(masks.Tick(100));
    EXPECT_NEAR(masks.GetSlot(1)->geometry.x, c.expected, 1e-4);
    // 100 + 300 reaches the 400 ms exactly. The tick that finishes a move still returns true,
    // because it changed the geometry; the one after it returns false.
    EXPECT_TRUE(masks.Tick(300));
    EXPECT_FLOAT_EQ(masks.GetSlot(1)->geometry.x, 100);
    EXPECT_FALSE(masks.Tick(16));
  }
  // Three quarters of an ease-in-out move: (4 - 1.5) * 0.75 - 1.
  masks.Move(1, MaskGeometry{0, 0, 1280, 720, 0, 1}, 0, 0);
  masks.Move(1, MaskGeometry{100, 0, 1280, 720, 0, 1}, 400, kMaskEaseInOut);
  masks.Tick(300);
  EXPECT_NEAR(masks.GetSlot(1)->geometry.x, 87.5f, 1e-4);

  const int before = notified;
  masks.Move(2, MaskGeometry{}, 0, 0);  // absent
  EXPECT_EQ(notified, before);
}

// A move longer than a minute (an infinite one included) takes a minute
// and then ends, at the frame rate of the upkeep's ticks.
TEST_F(MaskStore, OverlongMovesTakeAMinuteAndEnd) {
  const float inf = std::numeric_limits<float>::infinity();
  for (const float time : {60000.0f, 90000.0f, 1e30f, inf}) {
    SCOPED_TRACE(time);
    Shape(1);
    masks.Move(1, MaskGeometry{100, 0, 1280, 720, 0, 1}, time, kMaskEaseLinear);
    EXPECT_FLOAT_EQ(masks.GetSlot(1)->moveDurationMs, 60000.0f);
    // Half of the capped minute in a single tick puts x at 50, whatever longer time was asked for.
    masks.Tick(30000);
    EXPECT_NEAR(masks.GetSlot(1)->geometry.x, 50.0f, 1e-3);
    int frames = 0;
    // The bound of 5000 frames ends the loop even if a move should fail to finish, so the test
    // reports a wrong count instead of hanging.
    while (masks.anyMoving && frames < 5000) {
      masks.Tick(16);
      ++frames;
    }
    EXPECT_EQ(frames, 1875);  // 30000 ms more in 16 ms frames
    EXPECT_FALSE(masks.GetSlot(1)->moving);
    EXPECT_FLOAT_EQ(masks.GetSlot(1)->geometry.x, 100);
  }
  // Not a number: no move runs, the target is taken at once.
  Shape(1);
  masks.Move(1, MaskGeometry{100, 0, 1280, 720, 0, 1}, std::numeric_limits<float>::quiet_NaN(), 0);
  EXPECT_FALSE(masks.GetSlot(1)->moving);
  EXPECT_FLOAT_EQ(masks.GetSlot(1)->geometry.x, 100);
}

TEST_F(MaskStore, ClearUnbindsStopsTheMovieAndRaisesRevisions) {
  Shape(3);
  masks.Bind(3, MaskBindKind::Sprite, 5);
  masks.Bind(3, MaskBindKind::Chara, 2);
  Shape(4);
  masks.Bind(4, MaskBindKind::Bg, 1);
  EXPECT_EQ(masks.GetBinding(MaskBindKind::Sprite, 5), 3);
  // Mask numbers start at 1 and slots at 0, so mask 3 lives in slots[2]. The revisions are read
  // from the slot itself because they must survive the clear and go up by one, not restart.
  const int source = masks.slots[2].sourceRevision, items = masks.slots[2].itemRevision;
  masks.Clear(3);
  EXPECT_FALSE(masks.IsActive(3));
  EXPECT_EQ(masks.GetBinding(MaskBindKind::Sprite, 5), 0);
  EXPECT_EQ(masks.GetBinding(MaskBindKind::Chara, 2), 0);
  EXPECT_EQ(masks.GetBinding(MaskBindKind::Bg, 1), 4);
  EXPECT_EQ(cleared, std::vector<int>{3});
  EXPECT_EQ(masks.slots[2].sourceRevision, source + 1);
  EXPECT_EQ(masks.slots[2].itemRevision, items + 1);
}

TEST_F(MaskStore, ClearAllOnAnEmptyStoreNotifiesNothing) {
  masks.ClearAll();
  EXPECT_EQ(notified, 0);
  Shape(1);
  masks.Bind(1, MaskBindKind::Cg, 9);  // the CG index is ignored
  EXPECT_EQ(masks.GetBinding(MaskBindKind::Cg, 0), 1);
  masks.ClearAll();
  EXPECT_FALSE(masks.anyActive);
  EXPECT_FALSE(masks.anyBinding);
}

TEST_F(MaskStore, BindingsStayInRange) {
  Shape(2);
  // Neither index is stored: 20 lies beyond the backgrounds and -1 below the sprites. Sprite 31
  // further down is accepted, while a lookup of 32 answers 0, the same as unbound.
  masks.Bind(2, MaskBindKind::Bg, 20);
  masks.Bind(2, MaskBindKind::Sprite, -1);
  EXPECT_FALSE(masks.anyBinding);
  masks.Bind(5, MaskBindKind::Bg, 0);  // absent mask
  EXPECT_EQ(masks.GetBinding(MaskBindKind::Bg, 0), 0);
  masks.Bind(2, MaskBindKind::Sprite, 31);
  EXPECT_EQ(masks.GetBinding(MaskBindKind::Sprite, 31), 2);
  EXPECT_EQ(masks.GetBinding(MaskBindKind::Sprite, 32), 0);
  masks.Unbind(MaskBindKind::Sprite, 31);
  EXPECT_EQ(masks.GetBinding(MaskBindKind::Sprite, 31), 0);
}

TEST_F(MaskStore, PolygonsKeepSixtyFourPointsAndTheirBoundingBox) {
  std::vector<std::pair<float, float>> points;
  // The points past the 64th sit at y = 500. Were one of them kept or counted, the box would be
  // 490 high; with the first 64 it runs from x 0 to 63 at y 10, and its height of 0 is raised to
  // 1.
  for (int i = 0; i < 70; ++i) points.emplace_back(static_cast<float>(i), i < 64 ? 10.0f : 500.0f);
  masks.SetPolygon(1, points, -2, false, MaskLevel::Cg);
  const MaskSlot* s = masks.GetSlot(1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->points.size(), 64u);
  EXPECT_FLOAT_EQ(s->geometry.x, 0);
  EXPECT_FLOAT_EQ(s->geometry.y, 10);
  EXPECT_FLOAT_EQ(s->geometry.w, 63);
  EXPECT_FLOAT_EQ(s->geometry.h, 1);  // all on one line
  EXPECT_FLOAT_EQ(s->soft, 0);
  // Two points enclose no area, so the call creates no mask.
  masks.SetPolygon(2, {{0, 0}, {1, 1}}, 0, false, MaskLevel::Background);
  EXPECT_FALSE(masks.IsActive(2));
}

TEST_F(MaskStore, NonFiniteInputIsRefusedOrStoredAsZero) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // A bad radius or softness is replaced by 0 and the mask is still made. A non-finite geometry or
  // polygon point, as in the next calls, refuses the whole mask instead.
  masks.SetShape(1, MaskShape::Round, MaskGeometry{}, -5, nan, false, MaskLevel::Background);
  EXPECT_FLOAT_EQ(masks.GetSlot(1)->radius, 0);
  EXPECT_FLOAT_EQ(masks.GetSlot(1)->soft, 0);
  masks.SetShape(2, MaskShape::Rect, MaskGeometry{0, 0, inf, 720, 0, 1}, 0, 0, false, MaskLevel::Background);
  masks.SetPolygon(3, {{0, 0}, {nan, 1}, {5, 5}}, 0, false, MaskLevel::Background);
  EXPECT_FALSE(masks.IsActive(2));
  EXPECT_FALSE(masks.IsActive(3));
  masks.Move(1, MaskGeometry{nan, 0, 1, 1, 0, 1}, 0, 0);
  EXPECT_FLOAT_EQ(masks.GetSlot(1)->geometry.x, 0);
}

TEST_F(MaskStore, VideoSourcesMustBeRelativeGamePaths) {
  // In order: an empty name, a step to the parent folder, an absolute path, a drive prefix, and a
  // list whose second entry steps out. The last shows that the parts after a separator are checked
  // too.
  for (const char* bad : {"", "../op.mp4", "/tmp/op.mp4", "c:op.mp4", "a.mp4|../b.mp4"}) {
    masks.SetVideo(1, bad, false, true, MaskGeometry{}, MaskLevel::Background);
    EXPECT_FALSE(masks.IsActive(1)) << bad;
  }
  masks.SetVideo(1, "movie/op.mp4+@stand/hero.mp4", false, true, MaskGeometry{}, MaskLevel::Background);
  EXPECT_TRUE(masks.IsActive(1));
  EXPECT_EQ(masks.GetMaskMode(1), 1);
}

TEST_F(MaskStore, ItemListHoldsEight) {
  masks.AddItem(1, MaskItem{"absent"});
  Shape(1);
  // The ninth item, pic8, is dropped and the earlier ones stay, so the last name is pic7.
  for (int i = 0; i < 9; ++i) masks.AddItem(1, MaskItem{"pic" + std::to_string(i)});
  EXPECT_EQ(masks.GetSlot(1)->items.size(), 8u);
  EXPECT_EQ(masks.GetSlot(1)->items.back().name, "pic7");
  EXPECT_EQ(masks.GetSlot(1)->itemRevision, 9);
}

TEST_F(MaskStore, ModesFollowKindChannelAndInvert) {
  EXPECT_EQ(masks.GetMaskMode(1), 0);
  masks.SetImage(1, "m.png", 0, false, MaskGeometry{}, MaskLevel::Background);
  EXPECT_EQ(masks.GetMaskMode(1), 1);
  masks.SetImage(1, "m.png", 0, true, MaskGeometry{}, MaskLevel::Background);
  EXPECT_EQ(masks.GetMaskMode(1), 3);
  masks.SetImage(1, "m.png", 1, true, MaskGeometry{}, MaskLevel::Background);
  EXPECT_EQ(masks.GetMaskMode(1), 4);
  Shape(2);
  EXPECT_EQ(masks.GetMaskMode(2), 2);
}

TEST_F(MaskStore, UvTransformMapsTheRectangleToTheUnitSquare) {
  Shape(1, MaskGeometry{100, 50, 200, 100, 0, 1});
  float m[6];
  ASSERT_TRUE(masks.GetUvTransform(1, 0, 0, m));
  // The six numbers are two rows of three: u from the first row, v from the second, with the
  // offset last. The lambda holds m by reference, so it follows each later GetUvTransform call.
  const auto map = [&m](float x, float y) { return std::pair{m[0] * x + m[1] * y + m[2], m[3] * x + m[4] * y + m[5]}; };
  EXPECT_NEAR(map(100, 50).first, 0, 1e-6);
  EXPECT_NEAR(map(100, 50).second, 0, 1e-6);
  EXPECT_NEAR(map(300, 150).first, 1, 1e-6);
  EXPECT_NEAR(map(300, 150).second, 1, 1e-6);
  // A quarter turn about the centre (200, 100): the top-left texel lies at
  // the top-right corner of the turned rectangle.
  Shape(2, MaskGeometry{100, 50, 200, 100, 90, 1});
  // The turned rectangle is 100 wide and 200 high, from (150, 0) to (250, 200). The corner offset
  // (-100, -50) from the centre turns into (50, -100), which is (250, 0).
  ASSERT_TRUE(masks.GetUvTransform(2, 0, 0, m));
  EXPECT_NEAR(map(250, 0).first, 0, 1e-5);
  EXPECT_NEAR(map(250, 0).second, 0, 1e-5);
  // Insets shrink the map into the texture's inner square.
  ASSERT_TRUE(masks.GetUvTransform(1, 0.1f, 0.2f, m));
  EXPECT_NEAR(map(100, 50).first, 0.1f, 1e-6);
  EXPECT_NEAR(map(300, 150).second, 0.8f, 1e-6);
  Shape(3, MaskGeometry{0, 0, 0.5f, 100, 0, 1});
  // A width of half a unit is refused, so the transform never divides by a side close to zero.
  EXPECT_FALSE(masks.GetUvTransform(3, 0, 0, m));
}

TEST(MaskItemPlacement, StandRectAndFit) {
  struct Case {
    MaskItem item;
    int tw, th;
    MaskRect expected;
  };
  // A stand item is centred on its x and rests on the bottom edge: 600x1080 shrinks by 2/3 to
  // 400x720 at 640 - 200 = 440, while 400x600 keeps its size at y 720 - 600 = 120. A rect item
  // with width 0 takes the texture's 300. The unknown kind 9 is placed like fit: 1x1 grows to
  // 720x720, centred at (1280 - 720) / 2 = 280.
  const Case cases[] = {
      {MaskItem{"s", kMaskItemStand, 640}, 600, 1080, {440, 0, 400, 720}},
      {MaskItem{"s", kMaskItemStand, 640}, 400, 600, {440, 120, 400, 600}},
      {MaskItem{"r", kMaskItemRect, 10, 20, 0, 50}, 300, 200, {10, 20, 300, 50}},
      {MaskItem{"f", kMaskItemFit}, 640, 720, {320, 0, 640, 720}},
      {MaskItem{"f", 9}, 0, 0, {280, 0, 720, 720}},  // sizes of 0 count as 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item.name + std::to_string(c.tw));
    const MaskRect r = PlaceMaskItem(c.item, c.tw, c.th);
    EXPECT_FLOAT_EQ(r.x, c.expected.x);
    EXPECT_FLOAT_EQ(r.y, c.expected.y);
    EXPECT_FLOAT_EQ(r.w, c.expected.w);
    EXPECT_FLOAT_EQ(r.h, c.expected.h);
  }
}

}  // namespace
}  // namespace torvex
