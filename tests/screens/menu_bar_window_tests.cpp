// The game's menu bar on a real window (xcb platform on a private Xvfb):
// the display modes attach and take off the bar keeping the client area,
// and in full screen the bar is taken off with auto-hide on whatever the
// mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "pump_until.h"
#include "runtime/api/host/window_menus.h"
#include "runtime/api/host/window_settings.h"
#include "runtime/core/shell/main_window.h"

namespace torvex {
namespace {

using testing::PumpUntil;

// Switches the menu modes by system command and reads the outcome from two places: the platform
// window for the visible bar and the client size, and menu_state() for the flags. SetUp shows a
// 640 x 360 main window and defines a one-item menu but creates no bar. A test therefore sets the
// default mode first and then calls CreateMenuBar. Window changes may arrive late, so most are
// awaited with PumpUntil. Without a display or a pump the tests are skipped.
class MenuBarWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    // Has to be set before InitPump, since Qt picks its platform plugin when the application
    // object is made.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Static because Qt keeps referring to argc and argv after start-up, and the pump outlives
    // this one test.
    static int argc = 1;
    static char name[] = "screens_menu_bar_window_tests";
    static char* argv[] = {name, nullptr};
    std::string error;
    if (!IsPumpReady() && !InitPump(&argc, argv, &error)) GTEST_SKIP() << "no pump: " << error;
    WindowCreateInfo info;
    info.title = "menu bar modes";
    info.client_width = 640;
    info.client_height = 360;
    ASSERT_TRUE(m_window.Create(info, &error)) << error;
    SetMainWindow(&m_window);
    InstallWindowSettingHooks();
    m_window.platform()->Show();
    ASSERT_TRUE(PumpUntil([this] { return m_window.platform()->IsVisible(); }));
    Menu::Clear();
    ASSERT_TRUE(Menu::Begin("File"));
    ASSERT_TRUE(Menu::Item("Open", "file.open"));
    Menu::End();
  }
  void TearDown() override {
    Menu::Clear();
    // TearDown also runs after a skipped SetUp, when there is no platform window. Otherwise the
    // main window pointer is cleared before the window it points to is destroyed.
    if (m_window.platform() != nullptr) {
      SetMainWindow(nullptr);
      m_window.Destroy();
    }
  }
  bool ClientIs(int width, int height) {
    return PumpUntil([&] {
      int w = 0, h = 0;
      m_window.platform()->GetClientSize(&w, &h);
      return w == width && h == height;
    });
  }
  bool BarShown() { return m_window.platform()->IsMenuBarVisible(); }
  MainWindow m_window;
};

TEST_F(MenuBarWindowTest, ModesAttachAndTakeOffTheBarKeepingTheClientArea) {
  m_window.menu_state().default_mode = "AlwaysShow";
  ASSERT_TRUE(CreateMenuBar());
  EXPECT_TRUE(BarShown());
  EXPECT_FALSE(m_window.menu_state().auto_hide);
  EXPECT_TRUE(ClientIs(640, 360));
  struct Step {
    int command;
    bool shown;
    bool auto_hide;
    bool manual_hidden;
  };
  // AlwaysShow follows both hiding modes, so the bar has to come back from each. AlwaysHide sets
  // just manual_hidden and Dynamic just auto_hide.
  for (const Step& step : {Step{kSysMenuAlwaysHide, false, false, true}, Step{kSysMenuAlwaysShow, true, false, false},
                           Step{kSysMenuDynamic, false, true, false}, Step{kSysMenuAlwaysShow, true, false, false}}) {
    m_window.OnSystemCommand(step.command);
    EXPECT_TRUE(PumpUntil([&] { return BarShown() == step.shown; })) << std::hex << step.command;
    EXPECT_EQ(m_window.menu_state().auto_hide, step.auto_hide) << std::hex << step.command;
    EXPECT_EQ(m_window.menu_state().manual_hidden, step.manual_hidden) << std::hex << step.command;
    EXPECT_TRUE(ClientIs(640, 360)) << "the client area stays, mode " << std::hex << step.command;
  }
}

TEST_F(MenuBarWindowTest, AlwaysShowInFullScreenTakesTheBarOffWithAutoHide) {
  m_window.menu_state().default_mode = "AlwaysShow";
  ASSERT_TRUE(m_window.platform()->SetFullScreen(true));
  // The change to full screen may take a while, and the bar must be created once the window
  // reports it.
  ASSERT_TRUE(PumpUntil([this] { return IsWindowFullscreen(&m_window); }));
  ASSERT_TRUE(CreateMenuBar());
  EXPECT_TRUE(PumpUntil([this] { return !BarShown(); }));
  EXPECT_TRUE(m_window.menu_state().auto_hide);
  EXPECT_FALSE(m_window.menu_state().manual_hidden);
  EXPECT_EQ(m_window.menu_state().default_mode, "AlwaysShow") << "the mode stays for the window";
}

}  // namespace
}  // namespace torvex
