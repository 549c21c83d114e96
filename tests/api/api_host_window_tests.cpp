// Window settings and the menu bar: pending values without a window, the
// player's saved choices during start-up, the system save, the config.*
// echo, and the settings applied to a real (offscreen) main window.
#include <gtest/gtest.h>

#include "api_host_test_util.h"
#include "platform/debug_output.h"
#include "platform/pump.h"
#include "runtime/api/host/startup_dialog_setting.h"
#include "runtime/api/host/window_settings.h"
#include "runtime/core/config_ini.h"
#include "runtime/core/app/main_window.h"
#include "runtime/core/config_state.h"
#include "runtime/core/user_config.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_sections.h"

namespace torvex::testing {
namespace {

class WindowSettingsTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    GetPendingWindowSettings() = PendingWindowSettings{};
    GetConfigState().SetWindowConfig(WindowConfig{});
    UserConfig::Instance().windowResizable = true;
    UserConfig::Instance().windowTopMost = false;
    InstallWindowSettingHooks();
  }
  void TearDown() override {
    SetStartupScriptsRunning(false);
    SetSystemSaveExisted(false);
    if (m_window.platform() != nullptr) {
      SetMainWindow(nullptr);
      m_window.Destroy();
    }
    GetUserConfigHooks().set_window_resizable = nullptr;
    GetUserConfigHooks().set_window_top_most = nullptr;
    GetPendingWindowSettings() = PendingWindowSettings{};
    GetConfigState().SetWindowConfig(WindowConfig{});
    HostTest::TearDown();
  }
  void Protect(bool on) {
    SetStartupScriptsRunning(on);
    SetSystemSaveExisted(on);
  }
  void OpenWindow() {
    ASSERT_TRUE(InitPump(nullptr, nullptr));
    WindowCreateInfo info;
    info.client_width = 640;
    info.client_height = 360;
    ASSERT_TRUE(m_window.Create(info, nullptr));
    SetMainWindow(&m_window);
    m_window.InstallDefaultMenu();
    m_window.platform()->Show();
    Drain();
    InstallWindowSettingHooks();
  }
  static void Drain() {
    while (PumpPendingMessages() > 0) {
    }
  }
  std::pair<int, int> ClientSize() {
    Drain();
    int w = 0, h = 0;
    m_window.platform()->GetClientSize(&w, &h);
    return {w, h};
  }
  MainWindow m_window;
};

TEST_F(WindowSettingsTest, IconPathsAndSizeChecks) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    const char* icon;
  } cases[] = {
      {{"res", "app.ico"}, true, "res/app.ico"},
      {{"res\\", "app.ico"}, true, "res\\app.ico"},
      {{" ", " app.ico "}, true, "app.ico"},
      {{"icons/main.png"}, true, "icons/main.png"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptArg> args;
    for (const std::string& a : c.args) args.push_back(Arg(a));
    EXPECT_EQ(Call("Window", "setIcon", args), c.ok) << m_result;
    EXPECT_EQ(GetPendingWindowSettings().icon, c.icon);
  }
  EXPECT_FALSE(Call("Window", "setIcon", {Arg("res"), Arg("  ")}));
  EXPECT_EQ(m_result, "[Line 1] Window.setIcon file is empty");
  EXPECT_FALSE(Call("Window", "setIcon", {Arg(" ")}));
  EXPECT_EQ(m_result, "[Line 1] Window.setIcon failed");
  EXPECT_FALSE(Call("Window", "setIcon"));

  EXPECT_FALSE(Call("Window", "setSize", {Arg("0"), Arg("600")}));
  EXPECT_EQ(m_result, "[Line 1] Window.setSize failed");
  EXPECT_FALSE(GetPendingWindowSettings().sizeSet);
  EXPECT_FALSE(Call("Window", "setSize", {Arg("800")}));
  EXPECT_EQ(m_result, "[Line 1] Window.setSize requires 2 arguments");
}

TEST_F(WindowSettingsTest, SizeIsSavedUnlessAStartUpScriptMeetsASavedSize) {
  m_engine->SetVarInt("config.windowSeeded", 1);
  EXPECT_TRUE(Call("Window", "setSize", {Arg("1600"), Arg("900")}));
  EXPECT_EQ(GetConfigState().GetWindowConfig().width, 1600);
  EXPECT_EQ(GetConfigState().GetWindowConfig().height, 900);
  EXPECT_EQ(m_engine->GetVarInt("config.windowSize"), 1);
  // A second run: the initialise script asks for 1280x720, the player's size stays.
  WindowConfig config = GetConfigState().GetWindowConfig();
  config.saved_client_width = 1024;
  config.saved_client_height = 576;
  GetConfigState().SetWindowConfig(config);
  Protect(true);
  EXPECT_TRUE(Call("Window", "setSize", {Arg("1280"), Arg("720")}));
  EXPECT_EQ(GetPendingWindowSettings().width, 1024);
  EXPECT_EQ(GetPendingWindowSettings().height, 576);
  EXPECT_EQ(GetConfigState().GetWindowConfig().width, 1600) << "nothing is stored while protected";
  EXPECT_EQ(m_engine->GetVarInt("config.windowSize"), 1);
}

TEST_F(WindowSettingsTest, TopMostAndResizableDuringStartUpAndFromTheMenu) {
  DebugCapture capture;
  Protect(true);
  EXPECT_TRUE(Call("Window", "setTopMost", {Arg("true", false)}));
  EXPECT_TRUE(capture.Contains("[常に手前] 要求=1 起動中の抑止=1"));
  EXPECT_FALSE(GetPendingWindowSettings().topMostSet);
  EXPECT_FALSE(GetConfigState().GetWindowConfig().top_most);
  // Resizable applies for this run but is not kept.
  EXPECT_TRUE(Call("Window", "setResizable", {Arg("false", false)}));
  EXPECT_FALSE(GetPendingWindowSettings().resizable);
  EXPECT_TRUE(UserConfig::Instance().windowResizable);
  Protect(false);
  // The same calls from a menu action apply and save.
  EXPECT_TRUE(Call("Window", "setTopMost", {Arg("true", false)}));
  EXPECT_TRUE(capture.Contains("[常に手前] 要求=1 起動中の抑止=0"));
  EXPECT_TRUE(GetPendingWindowSettings().topMost);
  EXPECT_TRUE(GetConfigState().GetWindowConfig().top_most);
  EXPECT_TRUE(UserConfig::Instance().windowTopMost);
  EXPECT_EQ(m_engine->GetVarInt("config.windowTopMost"), 1);
  WindowConfig saved;
  ASSERT_TRUE(LoadWindowSettings(&saved));
  EXPECT_TRUE(saved.top_most);
  EXPECT_TRUE(Call("Window", "setResizable", {Arg("false", false)}));
  EXPECT_FALSE(UserConfig::Instance().windowResizable);
  EXPECT_EQ(m_engine->GetVarInt("config.windowResizable"), 0);
  // The player's switch reaches the window setter through the variable.
  m_engine->SetVarInt("config.windowResizable", 1);
  EXPECT_TRUE(GetPendingWindowSettings().resizable);
  EXPECT_TRUE(UserConfig::Instance().windowResizable);
}

TEST_F(WindowSettingsTest, StartupDialogKeepsThePlayersSavedChoiceDuringStartUp) {
  SetIniEnabled(false);  // config.ini beside the test program stays untouched
  // First run: the start-up script's choice serves as the default.
  Protect(true);
  SetStartupDialog(false);
  EXPECT_TRUE(WasStartupDialogSetByScript());
  EXPECT_FALSE(GetSystemDialogSettings().startup_dialog);
  // A later run with the player's saved choice: the script does not overrule it.
  ASSERT_TRUE(SaveSystemSave(DisplayConfig{}, true, 0));
  GetSystemDialogSettings().startup_dialog = true;
  SetStartupDialog(false);
  EXPECT_TRUE(GetSystemDialogSettings().startup_dialog);
  // From a menu action the setting changes.
  Protect(false);
  SetStartupDialog(false);
  EXPECT_FALSE(GetSystemDialogSettings().startup_dialog);
  EXPECT_FALSE(GetConfigState().GetStartupConfig().startup_dialog);
  SetIniEnabled(true);
  GetSystemDialogSettings().startup_dialog = true;
}

TEST_F(WindowSettingsTest, SettingsReachTheMainWindow) {
  OpenWindow();
  EXPECT_TRUE(Call("Window", "setSize", {Arg("800"), Arg("450")}));
  EXPECT_EQ(ClientSize(), std::make_pair(800, 450));
  std::int32_t saved_width = 0, saved_height = 0;
  ASSERT_TRUE(LoadWindowClientSize(&saved_width, &saved_height));
  EXPECT_EQ(saved_width, 800);
  EXPECT_EQ(saved_height, 450);
  EXPECT_TRUE(Call("Window", "setResizable", {Arg("false", false)}));
  EXPECT_FALSE(m_window.platform()->IsResizable());
  EXPECT_TRUE(Call("Window", "setSize", {Arg("640"), Arg("360")}));
  EXPECT_EQ(ClientSize(), std::make_pair(640, 360)) << "a fixed window still takes a scripted size";
  EXPECT_TRUE(Call("Window", "setTopMost", {Arg("1")}));
  EXPECT_TRUE(m_window.platform()->IsTopMost());
}

TEST_F(WindowSettingsTest, MenuBarKeepsTheClientSizeAndStaysOffInFullScreen) {
  OpenWindow();
  m_window.platform()->SetMenuBarVisible(false);
  m_window.menu_state().visible = false;
  KeepClientSize(&m_window, 640, 360);
  ASSERT_EQ(ClientSize(), std::make_pair(640, 360));
  EXPECT_TRUE(Call("Menu", "setVisible", {Arg("true", false), Arg("true", false)}));
  EXPECT_EQ(m_result, "[Line 1] Menu.setVisible ok");
  EXPECT_TRUE(m_window.platform()->IsMenuBarVisible());
  EXPECT_EQ(ClientSize(), std::make_pair(640, 360));
  EXPECT_TRUE(m_window.menu_state().always_show);

  m_window.platform()->SetMenuBarVisible(false);
  bool full = true;
  m_window.hooks().is_fullscreen = [&] { return full; };
  DebugCapture capture;
  EXPECT_FALSE(Call("Menu", "setVisible", {Arg("true", false), Arg("true", false)}));
  EXPECT_EQ(m_result, "[Line 1] Menu.setVisible failed");
  EXPECT_TRUE(capture.Contains("[メニュー帯] フルスクリーン中なので付けない"));
  EXPECT_FALSE(m_window.platform()->IsMenuBarVisible());
  m_window.hooks().is_fullscreen = nullptr;
  EXPECT_FALSE(Call("Menu", "setVisible"));
  EXPECT_EQ(m_result, "[Line 1] Menu.setVisible requires 1 argument (visible) or 2 arguments (visible, force)");
}

TEST_F(WindowSettingsTest, NoWindowNoMenuBar) {
  EXPECT_FALSE(ShowMenuBar());
  EXPECT_FALSE(Call("Window", "setVirtualFullscreen", {Arg("1")}));
  EXPECT_EQ(m_result, "[Line 1] Window.setVirtualFullscreen failed");
}

}  // namespace
}  // namespace torvex::testing
