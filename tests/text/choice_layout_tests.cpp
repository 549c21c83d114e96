// Choice layout: the centred column, the paged msgcenter column, the grid
// arrangement and page scrolling.
#include <gtest/gtest.h>

#include "runtime/api/api_message_text.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/render/menu_bar.h"
#include "runtime/text/choice_layout.h"
#include "runtime/text/choice_model.h"
#include "runtime/text/message_window.h"
#include "runtime/text/nvl_page.h"

namespace torvex {
namespace {

class ChoiceLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetChoicesForTest();
    ResetMessageWindowForTest();
    GetChoicePaging() = ChoicePaging{};
  }
  void TearDown() override {
    ResetChoicesForTest();
    GetChoicePaging() = ChoicePaging{};
  }
  static void AddEntries(int n) {
    for (int i = 0; i < n; ++i) {
      ChoiceEntry e;
      e.value = e.label = "choice " + std::to_string(i);
      e.w = 760;
      e.h = 54;
      GetChoiceEntries().push_back(e);
    }
  }
  static int Y(int i) { return GetChoiceEntries()[static_cast<std::size_t>(i)].y; }
};

TEST_F(ChoiceLayoutTest, ThreeEntriesAreCentredAboveTheWindow) {
  AddEntries(3);
  LayoutSelect(1280, 720);
  EXPECT_EQ(Y(0), 171);
  EXPECT_EQ(Y(1), 235);
  EXPECT_EQ(Y(2), 299);
  EXPECT_EQ(GetChoiceEntries()[0].x, 260);
  EXPECT_FALSE(GetChoicePaging().active);
}

TEST_F(ChoiceLayoutTest, OwnYStacksFromTheCentredY) {
  AddEntries(3);
  GetChoiceEntries()[1].y = 5;
  GetChoiceSettings().anchor.anchor = 1;  // bottom: not used with an own y
  LayoutSelect(1280, 720);
  EXPECT_EQ(Y(0), 171);
  EXPECT_EQ(Y(1), 5);
  EXPECT_EQ(Y(2), 299);
}

TEST_F(ChoiceLayoutTest, TwelveEntriesAtMsgCenterArePagedNineAtATime) {
  AddEntries(12);
  GetMessageWindowState().visible = 1;
  GetMessageWindowState().y = 524;
  GetChoiceSettings().anchor.anchor = 2;
  LayoutSelect(1280, 720);
  const ChoicePaging& p = GetChoicePaging();
  ASSERT_TRUE(p.active);
  EXPECT_EQ(p.perPage, 9);
  EXPECT_EQ(p.pageTopY, 16);
  EXPECT_TRUE(IsSelectEntryOnPage(8));
  EXPECT_FALSE(IsSelectEntryOnPage(9));
  EXPECT_FALSE(EnsureSelectVisible(4));  // already on the page
  EXPECT_TRUE(ScrollSelectPage(1));
  EXPECT_EQ(p.firstRow, 1);
  EXPECT_EQ(Y(1), 16);
  EXPECT_TRUE(ScrollSelectPage(10));
  EXPECT_EQ(p.firstRow, 3);
  EXPECT_FALSE(ScrollSelectPage(1));
  EXPECT_TRUE(EnsureSelectVisible(0));
  EXPECT_EQ(p.firstRow, 0);
}

TEST_F(ChoiceLayoutTest, MsgCenterInNvlModeUsesTheScreenBottom) {
  AddEntries(12);
  NvlSetEnabled(true);
  GetMessageWindowState().visible = 1;
  GetMessageWindowState().y = 524;
  GetChoiceSettings().anchor.anchor = 2;
  LayoutSelect(1280, 720);
  GetMessageWindowState().visible = 0;
  NvlSetEnabled(false);
  // The page covers the screen: the band ends 16 above its bottom, where
  // the twelve fit with their spacing narrowed to (704 - 16 - 648) / 11 = 3,
  // so nothing is paged (above the window nine would be shown at a time).
  EXPECT_FALSE(GetChoicePaging().active);
  EXPECT_EQ(Y(0), 16);
  EXPECT_EQ(Y(1), 16 + 54 + 3);
  EXPECT_EQ(Y(11), 16 + 11 * 57);
}

TEST_F(ChoiceLayoutTest, TheShownMenuBarReservesItsHeightAtTheTop) {
  MenuBarLook& bar = GetMenuBarLook();
  const MenuBarLook saved = bar;
  bar.active = bar.applied = true;
  bar.background = 7;
  bar.backgroundWidth = 640;
  bar.backgroundHeight = 33;  // 66 at the design width, rounded up from 1280 * 33 / 640
  struct Case {
    int displayMode;
    float slide;
    int y;
  };
  for (const Case& c : {Case{1, 0.0f, 16 + 66}, Case{0, 0.5f, 16 + 66}, Case{0, 0.0f, 16}}) {
    ResetChoicesForTest();
    AddEntries(3);
    GetChoiceSettings().anchor.anchor = 3;  // top: the margin below the reserve
    bar.displayMode = c.displayMode;
    GetMenuBarState().slide = c.slide;
    LayoutSelect(1280, 720);
    EXPECT_EQ(Y(0), c.y) << c.displayMode << " " << c.slide;
  }
  GetMenuBarState().slide = 0;
  bar = saved;
}

TEST_F(ChoiceLayoutTest, GridRowsAreCentredByTheirWidth) {
  const ChoiceGridArrangement g = ArrangeSelectGrid({200, 300, 200, 250, 100}, 3, 16, false, true);
  EXPECT_EQ(g.rows, 2);
  EXPECT_EQ(g.rowWidth[0], 250 + 16 + 300 + 16 + 200);
  EXPECT_EQ(g.rowWidth[1], 566);
  EXPECT_EQ(g.x[3], 108);  // second row moves right by (782 - 566) / 2
  EXPECT_EQ(g.x[4], 108 + 250 + 16);
  EXPECT_EQ(g.row[4], 1);
}

TEST_F(ChoiceLayoutTest, ColumnFitsNarrowTheSpacingThenTheItems) {
  struct Case {
    int n;
    int y, spacing, itemHeight;
    bool doesNotFit;
  };
  // Band 4..520 (room 516) below the window top 524, no top reserve.
  for (const Case& c : {Case{3, 171, 10, 54, false},  // fits unchanged
                        Case{9, 7, 3, 54, false},     // spacing (516 - 486) / 8
                        Case{12, 5, 2, 41, false},    // items shrink to 494 / 12
                        Case{14, 4, 2, 41, true}}) {  // three quarters is the floor
    const ChoiceColumnFit fit = FitSelectColumnCenter(c.n, 54, 10, 0, 524);
    EXPECT_EQ(fit.y, c.y) << c.n;
    EXPECT_EQ(fit.spacing, c.spacing) << c.n;
    EXPECT_EQ(fit.itemHeight, c.itemHeight) << c.n;
    EXPECT_EQ(fit.doesNotFit, c.doesNotFit) << c.n;
  }
}

}  // namespace
}  // namespace torvex
