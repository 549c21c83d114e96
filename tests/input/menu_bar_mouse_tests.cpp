// The menu bar's mouse handling on a bar 64 client pixels high (a 1280x64
// background in a 1280x720 client area) with one button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/api/host/title_screen.h"
#include "runtime/input/menu_bar_mouse.h"
#include "runtime/render/menu_bar.h"
#include "runtime/screens/action_handlers.h"

namespace torvex {
namespace {

constexpr int kWidth = 1280, kHeight = 720;

class MenuBarMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MenuBarLook& look = GetMenuBarLook();
    look = MenuBarLook{};
    look.active = true;
    look.applied = true;
    look.backgroundWidth = 1280;
    look.backgroundHeight = 64;
    MenuBarButton save;
    save.actionId = "save";
    MenuBarButton off;
    off.actionId = "load";
    off.enabled = false;
    look.buttons = {save, off};
    look.hitRects = {{100, 10, 200, 50}, {300, 10, 400, 50}};
    GetMenuBarState() = MenuBarState{};
    ResetMenuBarMouse();
    SetMenuBarActionHandler([this](const std::string& id) { m_actions.push_back(id); });
  }
  void TearDown() override {
    SetMenuBarActionHandler(nullptr);
    GetMenuBarLook() = MenuBarLook{};
    GetMenuBarState() = MenuBarState{};
    ResetMenuBarMouse();
  }
  static void SetProgress(float progress) {
    GetMenuBarState().slide = progress;
    GetMenuBarState().slideDirection = 0;
  }
  static bool Offer(MenuBarMouse kind, int x, int y) { return MenuBarHandleMouse(kind, x, y, kWidth, kHeight); }
  std::vector<std::string> m_actions;
};

TEST_F(MenuBarMouseTest, ClicksAndRightClicksByHowFarTheBarIsIn) {
  const struct {
    const char* name;
    MenuBarMouse kind;
    float progress;
    bool consumed;
  } cases[] = {
      {"left press at 0.4 goes on", MenuBarMouse::kLeftDown, 0.4f, false},
      {"left press at 0.5 is the bar's", MenuBarMouse::kLeftDown, 0.5f, true},
      {"right press at 0.3 goes on", MenuBarMouse::kRightDown, 0.3f, false},
      {"right press at 0.31 hides the bar", MenuBarMouse::kRightDown, 0.31f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetMenuBarMouse();
    SetProgress(c.progress);
    EXPECT_EQ(Offer(c.kind, 150, 15), c.consumed);
    if (c.kind == MenuBarMouse::kRightDown) EXPECT_EQ(GetMenuBarState().slideDirection, c.consumed ? -1 : 0);
    GetMenuBarLook().pressed = -1;
  }
  // A bar that is not applied, or a client area without width, takes nothing.
  SetProgress(1.0f);
  EXPECT_FALSE(MenuBarHandleMouse(MenuBarMouse::kLeftDown, 150, 15, 0, 0));
  GetMenuBarLook().applied = false;
  EXPECT_FALSE(Offer(MenuBarMouse::kLeftDown, 150, 15));
}

TEST_F(MenuBarMouseTest, AClickOnAnEnabledButtonRunsItsAction) {
  SetProgress(1.0f);
  EXPECT_TRUE(Offer(MenuBarMouse::kLeftDown, 150, 20));
  EXPECT_EQ(GetMenuBarLook().pressed, 0);
  EXPECT_TRUE(Offer(MenuBarMouse::kLeftUp, 150, 20));
  EXPECT_EQ(m_actions, (std::vector<std::string>{"save"}));
  // Released off the button: nothing runs. A disabled button is no button.
  EXPECT_TRUE(Offer(MenuBarMouse::kLeftDown, 150, 20));
  EXPECT_TRUE(Offer(MenuBarMouse::kLeftUp, 250, 20));
  EXPECT_TRUE(Offer(MenuBarMouse::kLeftDown, 350, 20));
  EXPECT_EQ(GetMenuBarLook().pressed, -1);
  EXPECT_FALSE(Offer(MenuBarMouse::kLeftUp, 350, 20)) << "no press to end";
  EXPECT_EQ(m_actions.size(), 1u);
}

TEST_F(MenuBarMouseTest, MovesSlideTheBarInAndOut) {
  // Near the top the bar slides in; the pointer over a button lights it.
  EXPECT_FALSE(Offer(MenuBarMouse::kMove, 150, 5)) << "not shown yet";
  EXPECT_EQ(GetMenuBarState().slideDirection, 1);
  SetProgress(1.0f);
  EXPECT_TRUE(Offer(MenuBarMouse::kMove, 150, 20));
  EXPECT_EQ(GetMenuBarLook().hovered, 0);
  // 5 pixels below the bar keeps it; 9 starts the slide out.
  EXPECT_FALSE(Offer(MenuBarMouse::kMove, 150, 64 + 5));
  EXPECT_EQ(GetMenuBarState().slideDirection, 0);
  EXPECT_FALSE(Offer(MenuBarMouse::kMove, 150, 64 + 9));
  EXPECT_EQ(GetMenuBarState().slideDirection, -1);
  // A right click hides it until the pointer has been more than 8 pixels below.
  SetProgress(1.0f);
  EXPECT_TRUE(Offer(MenuBarMouse::kRightDown, 150, 20));
  SetProgress(0.0f);
  Offer(MenuBarMouse::kMove, 150, 5);
  EXPECT_EQ(GetMenuBarState().slideDirection, 0) << "stays hidden";
  Offer(MenuBarMouse::kMove, 150, 64 + 9);
  Offer(MenuBarMouse::kMove, 150, 5);
  EXPECT_EQ(GetMenuBarState().slideDirection, 1);
  // Leaving the window slides the bar out and clears the hover, but the
  // leave still goes on to the other handlers.
  SetProgress(1.0f);
  GetMenuBarLook().hovered = 0;
  EXPECT_FALSE(Offer(MenuBarMouse::kLeave, -1, -1));
  EXPECT_EQ(GetMenuBarState().slideDirection, -1);
  EXPECT_EQ(GetMenuBarLook().hovered, -1);
}

}  // namespace
}  // namespace torvex
