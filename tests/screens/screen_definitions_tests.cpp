#include <gtest/gtest.h>

#include <vector>

#include "runtime/screens/screen_definitions.h"

namespace torvex::testing {
namespace {

TEST(ScreenScroll, RangesFollowTheContentThatApplies) {
  ScreenScroll s;
  s.viewY = 100;
  s.viewWidth = 1280;
  s.viewHeight = 500;
  s.hasAutoContent = true;
  s.autoRight = 1280;
  s.autoTop = 100;
  s.autoBottom = 900;  // 16 px of padding below the lowest item
  EXPECT_EQ(s.MinOffsetY(), 0);
  EXPECT_EQ(s.MaxOffsetY(), 316);
  EXPECT_TRUE(s.CanScroll());
  s.autoBottom = 584;
  EXPECT_EQ(s.MaxOffsetY(), 0);
  EXPECT_FALSE(s.CanScroll());

  s.hasExplicitContent = true;  // content starting above the view
  s.contentTop = 50;
  s.contentBottom = 600;
  s.contentRight = 1280;
  EXPECT_EQ(s.MinOffsetY(), -50);
  s.SetOffset(0, -80);
  EXPECT_EQ(s.offsetY, -50);
  EXPECT_FALSE(s.animating);
}

TEST(ScreenScroll, ScrollActionsStopAtTheirEnds) {
  ScreenScroll s;
  EXPECT_TRUE(ScrollActionAtLimit(s, 2));  // no view
  EXPECT_FALSE(s.ScrollBy(0, 50, 0));
  s.viewWidth = 100;
  s.viewHeight = 100;
  s.hasExplicitContent = true;
  s.contentRight = 100;
  s.contentBottom = 100;
  s.offsetY = 30;  // left over from a taller content
  EXPECT_FALSE(s.ScrollBy(0, 50, 0)) << "content that fits does not scroll";
  EXPECT_FALSE(s.animating);
  EXPECT_EQ(s.offsetY, 30);
  s.offsetY = 0;
  s.contentBottom = 300;
  EXPECT_TRUE(s.ScrollBy(0, 500, 0));
  s.SetOffset(0, 0);
  EXPECT_TRUE(ScrollActionAtLimit(s, 1));
  EXPECT_FALSE(ScrollActionAtLimit(s, 2));
  s.ScrollBy(0, 500, 0);  // the target is clamped to the end
  EXPECT_EQ(s.toY, 200);
  EXPECT_TRUE(ScrollActionAtLimit(s, 2));
  s.Advance(90);
  EXPECT_GT(s.offsetY, 100);
  s.Advance(180);
  EXPECT_EQ(s.offsetY, 200);
  EXPECT_FALSE(s.animating);
}

TEST(ScreenScroll, MeasuredContentGetsAnEndMarginAndQuickScrollsAddUp) {
  // 0..1000 high content in a 0..720 view: measured from the items it ends
  // 16 pixels lower (1000 + 16 - 720), set by the script it does not.
  ScreenScroll measured;
  measured.viewWidth = 1280;
  measured.viewHeight = 720;
  measured.hasAutoContent = true;
  measured.autoRight = 1280;
  measured.autoBottom = 1000;
  EXPECT_EQ(measured.MaxOffsetY(), 296);
  ScreenScroll stated = measured;
  stated.hasExplicitContent = true;
  stated.contentRight = 1280;
  stated.contentBottom = 1000;
  EXPECT_EQ(stated.MaxOffsetY(), 280);

  // A second scroll while the first still animates adds to its target.
  EXPECT_TRUE(measured.ScrollBy(0, 100, 0));
  measured.Advance(20);
  EXPECT_TRUE(measured.ScrollBy(0, 100, 20));
  EXPECT_TRUE(measured.animating);
  EXPECT_EQ(measured.toY, 200);
  EXPECT_LT(measured.offsetY, 100);
  // A target within 0.01 of where the view is snaps without animating.
  measured.SetOffset(0, 50);
  measured.AnimateTo(0, 50.005, 0);
  EXPECT_FALSE(measured.animating);
  EXPECT_DOUBLE_EQ(measured.offsetY, 50.005);
}

// Focus moves by direction over usable buttons (with a texture and a size).
TEST(ScreenFocus, MovesToTheNearestUsableButtonAheadAndRestartsFromAnUnusableOne) {
  ScreenDef screen;
  auto add = [&](const char* id, int x, int y) {
    ScreenButton b;
    b.id = id;
    b.x = x;
    b.y = y;
    b.width = 100;
    b.height = 40;
    b.normalTexture = 1;
    screen.buttons.push_back(b);
  };
  add("a", 0, 0);         // 0
  add("above", 0, -100);  // 1: straight above "a"
  add("near", 200, 0);    // 2
  add("far", 400, 0);     // 3
  add("side", 150, 60);   // 4: from "a" 150 ahead and 60 aside: 150 + 2 * 60 > 200
  struct Case {
    int current, dx, dy, expected;
  } cases[] = {
      {0, 1, 0, 2},    // nearest ahead wins over the one off to the side
      {2, 1, 0, 3},
      {3, 1, 0, 3},    // nothing ahead keeps the focus
      {1, 1, 0, 2},    // from above: "near" 200 + 2 * 100 beats "side" 150 + 2 * 160
      {4, 0, -1, 2},   // up from "side": "near" 60 + 2 * 50 beats "a" 60 + 2 * 150
      {-1, 0, 0, 0},   // no focus: the first usable
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MoveScreenFocus(screen, c.current, c.dx, c.dy), c.expected) << c.current << " " << c.dx << c.dy;
  }
  // Right from an item whose only other item lies exactly above it keeps it.
  ScreenDef pair;
  pair.buttons = {screen.buttons[0], screen.buttons[1]};
  EXPECT_EQ(MoveScreenFocus(pair, 0, 1, 0), 0);
  // A focused button that was disabled since starts over from the first usable one.
  screen.buttons[3].enabled = false;
  EXPECT_EQ(MoveScreenFocus(screen, 3, -1, 0), 0);
  screen.buttons[0].enabled = false;
  EXPECT_EQ(MoveScreenFocus(screen, 3, -1, 0), 1);
}

}  // namespace
// The background outside the view: each side only when it has an area.
TEST(ScreenBands, FollowTheViewInsideTheDesignSpace) {
  const struct {
    double x, y, w, h;
    std::vector<ScreenBand> bands;
  } cases[] = {
      {100, 80, 1080, 560, {{0, 0, 1280, 80}, {0, 640, 1280, 80}, {0, 80, 100, 560}, {1180, 80, 100, 560}}},
      {0, 0, 1280, 720, {}},
      {-50, -50, 2000, 2000, {}},              // larger than the design space
      {0, 100, 1280, 500, {{0, 0, 1280, 100}, {0, 600, 1280, 120}}},
      {1200, 0, 200, 720, {{0, 0, 1200, 720}}},  // running off the right edge: only the left side
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << "," << c.w << "," << c.h);
    ScreenBand out[4];
    const int n = MakeScreenBands(c.x, c.y, c.w, c.h, out);
    EXPECT_EQ(std::vector<ScreenBand>(out, out + n), c.bands);
  }
}

// A design rectangle maps into a picture stretched over the design space.
TEST(ScreenBands, CropsCoverTheirRectangleInThePicture) {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_TRUE(ScreenCropPixels(640, 360, ScreenBand{1180, 80, 100, 560}, &x0, &y0, &x1, &y1));
  EXPECT_EQ(std::vector<int>({x0, y0, x1, y1}), std::vector<int>({590, 40, 640, 320}));
  ASSERT_TRUE(ScreenCropPixels(1280, 720, ScreenBand{0, 0, 1280, 80}, &x0, &y0, &x1, &y1));
  EXPECT_EQ(std::vector<int>({x0, y0, x1, y1}), std::vector<int>({0, 0, 1280, 80}));
  EXPECT_FALSE(ScreenCropPixels(0, 720, ScreenBand{0, 0, 10, 10}, &x0, &y0, &x1, &y1));
  EXPECT_FALSE(ScreenCropPixels(1280, 720, ScreenBand{1280, 0, 0, 10}, &x0, &y0, &x1, &y1));
}

}  // namespace torvex::testing
