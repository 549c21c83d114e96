// The UI widgets: the menu list's keys and pointer rules, the text cache's
// canvases across generations, the window's animation and the line split.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/game2d/ui/rpg_draw_context.h"
#include "runtime/game2d/ui/ui_widgets.h"
#include "game2d/draw_services_fake.h"

namespace torvex {
namespace {

using testing_fakes::FakeDrawServices;

UiInputState Pointer(float x, float y, bool pressed, bool released, bool touch) {
  UiInputState input;
  input.pointerActive = 1;
  input.pointerPressed = pressed ? 1 : 0;
  input.pointerReleased = released ? 1 : 0;
  input.pointerX = x;
  input.pointerY = y;
  input.touch = touch ? 1 : 0;
  return input;
}

class UiWidgetsTest : public ::testing::Test {
 protected:
  UiWidgetsTest() : context(&place) {
    services.rasterize = true;
    std::vector<UiMenuItem> items;
    for (int i = 0; i < 10; ++i) items.push_back({"item" + std::to_string(i), {}, {}, i != 5});
    menu.SetItems(items);
    menu.SetVisibleRows(4);
    menu.Layout(0, 0, 300, 4 * 36 + 32, 24, false);  // rows at y 16, 52, 88, 124
  }
  // A press and release at the row's centre.
  UiMenuResult Tap(int row, bool touch) {
    menu.Update(Pointer(100, 34 + 36.0f * row, true, false, touch), &context);
    return menu.Update(Pointer(100, 34 + 36.0f * row, false, true, touch), &context);
  }
  FakeDrawServices services;
  IRpgDrawServices* place = &services;
  Game2DRpgDrawContext context;
  UiMenuList menu;
};

TEST_F(UiWidgetsTest, MenuKeysStopAtTheEndsAndPageScrolls) {
  UiInputState input;
  input.triggers = kUiNavPageDown;
  EXPECT_EQ(menu.Update(input, &context), kUiMenuMoved);
  EXPECT_EQ(menu.Cursor(), 4);
  EXPECT_EQ(menu.FirstIndex(), 1);
  menu.SetCursor(9);
  services.sounds.clear();
  input.triggers = kUiNavDown;
  EXPECT_EQ(menu.Update(input, &context), kUiMenuNone);
  EXPECT_TRUE(services.sounds.empty());
  // Up and decide together: the move comes first.
  input.triggers = kUiNavUp | kUiNavConfirm;
  EXPECT_EQ(menu.Update(input, &context), kUiMenuDecided);
  EXPECT_EQ(menu.Cursor(), 8);
  // Cancel wins over decide; a disabled item buzzes.
  input.triggers = kUiNavCancel | kUiNavConfirm;
  EXPECT_EQ(menu.Update(input, &context), kUiMenuCancelled);
  menu.SetCursor(5);
  input.triggers = kUiNavConfirm;
  EXPECT_EQ(menu.Update(input, &context), kUiMenuNone);
  EXPECT_EQ(services.sounds.back(), "buzzer");
}

TEST_F(UiWidgetsTest, MenuTapsAndClicks) {
  // A click on another item moves there and decides.
  EXPECT_EQ(Tap(2, false), kUiMenuDecided);
  EXPECT_EQ(menu.Cursor(), 2);
  // On touch the first tap selects, the second decides.
  EXPECT_EQ(Tap(1, true), kUiMenuMoved);
  EXPECT_EQ(Tap(1, true), kUiMenuDecided);
  // With a single tap set to decide, one tap is enough.
  menu.SetTapDecides(true);
  EXPECT_EQ(Tap(3, true), kUiMenuDecided);
  // A press released over another item decides nothing.
  menu.Update(Pointer(100, 34, true, false, true), &context);
  EXPECT_EQ(menu.Update(Pointer(100, 70, false, true, true), &context), kUiMenuNone);
  EXPECT_EQ(menu.HitTest(100, 500), -1);
}

TEST_F(UiWidgetsTest, MenuWheelAndDragScroll) {
  // Half a wheel step a frame scrolls one row every second frame.
  UiInputState wheel;
  wheel.wheel = -0.5f;
  EXPECT_EQ(menu.Update(wheel, &context), kUiMenuNone);
  EXPECT_EQ(menu.Update(wheel, &context), kUiMenuMoved);
  EXPECT_EQ(menu.FirstIndex(), 1);
  EXPECT_EQ(menu.Cursor(), 1) << "pulled into view";
  menu.Update(wheel, &context);
  menu.Update(wheel, &context);
  ASSERT_EQ(menu.FirstIndex(), 2);

  // A touch drag of 15 pixels is still a tap; one of 40 pixels down
  // scrolls a row back and its release decides nothing.
  menu.Update(Pointer(100, 34, true, false, true), &context);
  EXPECT_EQ(menu.Update(Pointer(100, 49, false, false, true), &context), kUiMenuNone);
  EXPECT_EQ(menu.Update(Pointer(100, 49, false, true, true), &context), kUiMenuDecided);
  menu.Update(Pointer(100, 34, true, false, true), &context);
  EXPECT_EQ(menu.Update(Pointer(100, 74, false, false, true), &context), kUiMenuMoved);
  EXPECT_EQ(menu.FirstIndex(), 1);
  EXPECT_EQ(menu.Update(Pointer(100, 74, false, true, true), &context), kUiMenuNone);
}

TEST_F(UiWidgetsTest, TextCacheFollowsTheGeneration) {
  UiTextCache cache;
  EXPECT_FLOAT_EQ(cache.TextWidth(&context, "abc", 24), 30);
  EXPECT_FLOAT_EQ(cache.DrawText(&context, "abcdefghijkl", 24, 500, 0, 0xFFFFFFFFu, 3, UiTextAlign::kRight), 120);
  ASSERT_EQ(context.Commands().size(), 1u);
  EXPECT_FLOAT_EQ(context.Commands()[0].x, 380);
  EXPECT_EQ(cache.Size(), 2u);
  EXPECT_FLOAT_EQ(cache.DrawText(&context, "", 24, 0, 0, 0xFFFFFFFFu, 3, UiTextAlign::kLeft), 0);

  // Released while the generation holds; after a change only forgotten.
  const std::int32_t first_canvas = static_cast<std::int32_t>(context.Commands()[0].canvasId);
  cache.ReleaseAll(&context);
  EXPECT_EQ(context.FindCanvas(first_canvas), nullptr);
  cache.TextWidth(&context, "abc", 24);
  ++services.generation;
  cache.ReleaseAll(&context);
  EXPECT_EQ(cache.Size(), 0u);
}

TEST(UiWindow, OpensOverATenthOfASecond) {
  UiWindow window;
  window.Open();
  EXPECT_FLOAT_EQ(window.Animate(0.05f), 0.5f);
  EXPECT_FLOAT_EQ(window.Animate(-1.0f), 0.5f);
  EXPECT_FALSE(window.IsSettled());
  window.Animate(0.05f);
  EXPECT_TRUE(window.IsFullyOpen());
  window.Close();
  EXPECT_FALSE(window.IsSettled());
}

TEST(UiLines, SplitAtLineFeedsAndBackslashN) {
  EXPECT_EQ(SplitUiLines("a\r\nb\\nc"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(SplitUiLines(""), std::vector<std::string>{""});
  EXPECT_EQ(SplitUiLines("end\n"), (std::vector<std::string>{"end", ""}));
  EXPECT_EQ(SplitUiLines("a\\"), std::vector<std::string>{"a\\"});
  EXPECT_EQ(DefaultUiTerm("back"), "もどる");
}

TEST(UiTerms, FormatTermFillsKnownPlaceholdersOnly) {
  struct Case {
    const char* templ;
    const char* want;
  };
  const Case cases[] = {
      {"{b}に{n}のダメージ！", "スライムに-5のダメージ！"},
      {"{x} and {a}", "{x} and ヒーロー"},
      {"{n}{n}", "-5-5"},
      {"open { here", "open { here"},
      {"{item}を手に入れた{", "やくそうを手に入れた{"},
      {"{{a}}", "{ヒーロー}"},
      {"{a", "{a"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatTerm(c.templ, "ヒーロー", "スライム", -5, "やくそう"), c.want) << c.templ;
  }
}

}  // namespace
}  // namespace torvex
