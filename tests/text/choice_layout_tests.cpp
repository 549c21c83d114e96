// Choice layout: the centred column, the paged msgcenter column, the grid
// arrangement and page scrolling.
#include <gtest/gtest.h>

#include "runtime/api/api_message_text.h"
#include "runtime/text/choice_layout.h"
#include "runtime/text/choice_model.h"
#include "runtime/text/message_window.h"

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
