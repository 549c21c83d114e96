// Window settings and the menu bar: pending values without a window, the
// player's saved choices during start-up, the system save, the config.*
// echo, and the settings applied to a real (offscreen) main window.
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/input_events.h"
#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>

#include "api_host_test_util.h"
#include "platform/clock.h"
#include "platform/cursor_file.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/api/host/display_settings.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/api/host/screen_show.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/host/startup_dialog_setting.h"
#include "runtime/api/host/window_menus.h"
#include "runtime/api/host/window_settings.h"
#include "runtime/core/config_ini.h"
#include "runtime/core/eyecatch_count.h"
#include "runtime/render/render_core.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/core/shell/engine_app.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/config_state.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/user_config.h"
#include "runtime/media/sound_settings.h"
#include "runtime/save/slots/slot_operations.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/screens/screen_definitions.h"
#include "runtime/scenario/transitions/transition_playback.h"
#include "runtime/screens/action_handlers.h"
#include "runtime/screens/menu_checks.h"
#include "runtime/screens/menu_commands.h"
#include "runtime/screens/gallery_services.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/text/message_window.h"
#include "tools/ico_writer.h"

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
    // The render core outlives each test: a scale mode an earlier test left
    // would correct a scripted size to its own shape.
    GetRenderCore().SetScaleMode(0);
    InstallWindowSettingHooks();
  }
  void TearDown() override {
    ResetConfiguredWindowIconForTesting();
    SetIniEnabled(true);
    ClearSystemMenu();
    Menu::Clear();
    GetConfigState().SetDisplayConfig(DisplayConfig{});
    SetStartupScriptsRunning(false);
    SetSystemSaveExisted(false);
    if (m_window.platform() != nullptr) {
      SetMainWindow(nullptr);
      m_window.Destroy();
    }
    GetUserConfigHooks().set_window_resizable = nullptr;
    GetUserConfigHooks().set_window_top_most = nullptr;
    GetUserConfigHooks().window_client_size = nullptr;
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
  // As at the next start: the window made again with the display settings
  // of the system save.
  void RestartWithStoredDisplay() {
    SetMainWindow(nullptr);
    m_window.Destroy();
    GetConfigState().SetDisplayConfig(DisplayConfig{});
    DisplayConfig display;
    bool startup_dialog = true;
    int monitor = 0;
    ASSERT_TRUE(LoadSystemSave(&display, &startup_dialog, &monitor));
    GetConfigState().SetDisplayConfig(display);
    OpenWindow();
  }
  // The sample game in the test folder, its window open.
  void OpenSample() {
    std::error_code ec;
    std::filesystem::copy(TORVEX_SAMPLE_GAME_DIR, m_dir, std::filesystem::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    OpenWindow();
    GetHostScreen().surroundings.hasMainWindow = [] { return true; };
  }
  // Feeds `inputs` one at a time to the screens shown at 1280x720 (every
  // fifth idle pass); a loop that never ends is made to quit.
  void FeedScreenInputs(std::deque<InputEvent>* inputs) {
    GetHostScreen().surroundings.screenShow.SetClientSize(1280, 720);
    m_passes = 0;
    GetHostScreen().surroundings.screenShow.idle = [this, inputs] {
      if (++m_passes > 4000) PostQuit(0);
      if (GetMessagePreview().previewActive != 0) m_preview_seen = true;
      if (m_passes % 5 != 0 || inputs->empty()) return;
      ASSERT_TRUE(InjectInputEvent(inputs->front()));
      inputs->pop_front();
    };
  }
  static InputEvent LeftClickAt(int x, int y) {
    return test::Mouse(InputKind::kMouseDown, MouseButton::kLeft, x, y);
  }
  // The sample's start-up scripts up to its title shown.
  void ShowSampleTitle() {
    std::string result;
    for (const char* file : {"system/Config", "system/Settings", "system/title"}) {
      ASSERT_TRUE(m_engine->ExecFile(file, result)) << file << ": " << result;
    }
    ASSERT_TRUE(GetTitleState().showing);
  }
  // A click on the title's button of that index: the screen it opens runs
  // until the fed input ends it.
  static void ClickTitleButton(std::size_t index) {
    const TitleRect button = GetTitleState().hitRects[index];
    ASSERT_FALSE(button.Empty());
    const int x = (button.left + button.right) / 2, y = (button.top + button.bottom) / 2;
    TitleMouseButton(x, y, 1, true);
    TitleMouseButton(x, y, 1, false);
    GetHostScreen().surroundings.screenShow.idle = nullptr;
    GetHostScreen().surroundings.screenShow.SetClientSize(0, 0);
    Drain();
  }
  int m_passes = 0;
  bool m_preview_seen = false;  // while a screen showed
  std::pair<int, int> ClientSize() {
    Drain();
    int w = 0, h = 0;
    m_window.platform()->GetClientSize(&w, &h);
    return {w, h};
  }
  std::u16string StoredScreenMode() {
    DisplayConfig display;
    bool startup_dialog = true;
    int monitor = 0;
    if (!LoadSystemSave(&display, &startup_dialog, &monitor)) return u"(none)";
    return display.screen_mode;
  }
  MainWindow m_window;
};

TEST_F(WindowSettingsTest, IconPathsAndSizeChecks) {
  for (const char* file : {"res/app.ico", "app.ico", "icons/main.png"}) WritePng(file);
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

  // Sizes are numbers: "1e300" is far above the largest size, not 1.
  for (const auto& [w, h] : std::vector<std::pair<const char*, const char*>>{
           {"0", "600"}, {"1e300", "1e300"}, {"800", "nan"}, {"inf", "600"}, {"0.5", "600"}, {"16385", "600"},
           {"800", "-600"}, {"abc", "600"}}) {
    EXPECT_FALSE(Call("Window", "setSize", {Arg(w), Arg(h)})) << w << "x" << h;
    EXPECT_EQ(m_result, "[Line 1] Window.setSize failed");
    EXPECT_FALSE(GetPendingWindowSettings().sizeSet) << w << "x" << h;
  }
  EXPECT_FALSE(Call("Window", "setSize", {Arg("800")}));
  EXPECT_EQ(m_result, "[Line 1] Window.setSize requires 2 arguments");
}

// The icon is a picture of the game like any other: found through the
// storage resolver, never a path handed to the toolkit as written.
TEST_F(WindowSettingsTest, IconOutsideTheGameOrMissingIsRefused) {
  WritePng("icons/main.png", 16, 16);
  const std::filesystem::path outside = std::filesystem::temp_directory_path() /
      ("torvex_icon_outside_" + std::to_string(::getpid()) + ".png");
  {
    const std::vector<std::uint8_t> png = SolidPng(16, 16, 1, 2, 3);
    ASSERT_TRUE(WriteWholeFile(outside.string(), png.data(), png.size()));
  }
  for (const std::string& path : {outside.string(), std::string("../outside.png"), std::string("icons/none.png")}) {
    EXPECT_FALSE(Call("Window", "setIcon", {Arg(path)})) << path;
    EXPECT_EQ(m_result, "[Line 1] Window.setIcon failed") << path;
    EXPECT_FALSE(GetPendingWindowSettings().iconSet) << path;
  }
  std::filesystem::remove(outside);
  EXPECT_TRUE(Call("Window", "setIcon", {Arg("icons/main.png")}));
  EXPECT_EQ(GetPendingWindowSettings().iconLarge.width, 16);
  EXPECT_EQ(GetPendingWindowSettings().iconLarge.pixels.size(), 16u * 16u * 4u);
}

// Of an .ico file the picture nearest each wanted size is taken, a wider one
// before a narrower one and more colours before fewer; a directory entry
// pointing past the end of the file is never read.
TEST_F(WindowSettingsTest, IconFilesGiveThePictureThatFitsEachSize) {
  const std::vector<std::uint8_t> ico = WriteIcoFile(
      1, {{.width = 16, .bgra = 0xFF000010u}, {.width = 32, .height = 32, .bgra = 0xFF000020u, .bits = 8},
          {.width = 32, .height = 32, .bgra = 0xFF000021u}, {.width = 48, .height = 48, .bgra = 0xFF000030u}});
  const struct {
    int wanted, entry;
  } picks[] = {{16, 0}, {32, 2}, {40, 3}, {8, 0}, {100, 3}, {24, 2}};
  for (const auto& p : picks) EXPECT_EQ(PickIconEntry(ico.data(), ico.size(), p.wanted, nullptr), p.entry) << p.wanted;

  std::vector<std::uint8_t> broken = WriteIcoFile(
      1, {{.width = 16}, {.width = 32, .height = 32, .offset_field = 0x7FFFFFF0u}, {.width = 48, .height = 48}});
  std::vector<int> outside;
  EXPECT_EQ(PickIconEntry(broken.data(), broken.size(), 32, &outside), 2);
  EXPECT_EQ(outside, std::vector<int>{1});
  const std::vector<std::uint8_t> cursor = WriteIcoFile(2, {{.width = 32, .height = 32}});
  EXPECT_EQ(PickIconEntry(cursor.data(), cursor.size(), 32, nullptr), -1) << "a cursor is no icon";
  EXPECT_EQ(PickIconEntry(ico.data(), 6 + 16 * 3, 32, nullptr), -1) << "no room for every entry";

  OpenWindow();
  int small_size = 0, large_size = 0;
  GetIconSizes(&small_size, &large_size);
  Write("res/app.ico", std::string(ico.begin(), ico.end()));
  EXPECT_TRUE(Call("Window", "setIcon", {Arg("res/app.ico")}));
  const PendingWindowSettings& s = GetPendingWindowSettings();
  EXPECT_FALSE(s.iconSet) << "applied to the window";
  const int wanted_small = PickIconEntry(ico.data(), ico.size(), small_size, nullptr);
  const int wanted_large = PickIconEntry(ico.data(), ico.size(), large_size, nullptr);
  const int widths[] = {16, 32, 32, 48};
  EXPECT_EQ(s.iconSmall.width, widths[wanted_small]);
  EXPECT_EQ(s.iconLarge.width, widths[wanted_large]);

  DebugCapture debug;
  Write("res/broken.ico", std::string(broken.begin(), broken.end()));
  EXPECT_TRUE(Call("Window", "setIcon", {Arg("res/broken.ico")}));
  EXPECT_TRUE(debug.Contains("[窓の絵] res/broken.ico の 2 番目の絵はファイルの外を指すので使いません"))
      << debug.Text();
  const int shown_width = s.iconLarge.width;
  std::vector<std::uint8_t> all_outside = WriteIcoFile(1, {{.width = 16, .offset_field = 0xFFFFFF00u}});
  Write("res/outside.ico", std::string(all_outside.begin(), all_outside.end()));
  EXPECT_FALSE(Call("Window", "setIcon", {Arg("res/outside.ico")}));
  EXPECT_EQ(s.iconLarge.width, shown_width) << "the icon stays";
}

// The configured icon (given when the window is made) wins over the
// scripts' icons while config.ini is in use: a later Window.setIcon answers
// true and changes nothing; with config.ini switched off it applies again.
TEST_F(WindowSettingsTest, TheConfiguredIconWinsOverTheScriptsWhileConfigIniIsUsed) {
  WritePng("icons/config.png", 16, 16);
  WritePng("icons/script.png", 24, 24);
  PendingWindowSettings& s = GetPendingWindowSettings();
  EXPECT_TRUE(Call("Window", "setIcon", {Arg("icons/script.png")}));
  EXPECT_EQ(s.icon, "icons/script.png") << "no configured icon yet";
  EXPECT_FALSE(SetWindowIconPath("  "));
  EXPECT_TRUE(SetWindowIconPath(" icons/config.png "));
  EXPECT_EQ(s.icon, "icons/config.png");
  EXPECT_TRUE(Call("Window", "setIcon", {Arg("icons/script.png")}));
  EXPECT_EQ(m_result, "[Line 1] Window.setIcon ok");
  EXPECT_EQ(s.icon, "icons/config.png");
  EXPECT_EQ(s.iconLarge.width, 16);
  SetIniEnabled(false);
  EXPECT_TRUE(Call("Window", "setIcon", {Arg("icons/script.png")}));
  EXPECT_EQ(s.icon, "icons/script.png");
  EXPECT_EQ(s.iconLarge.width, 24);
  // A configured icon that cannot be used still takes the place of the
  // scripts' (the window keeps the icon it has).
  SetIniEnabled(true);
  EXPECT_TRUE(SetWindowIconPath("icons/none.png"));
  EXPECT_TRUE(Call("Window", "setIcon", {Arg("icons/config.png")}));
  EXPECT_EQ(s.icon, "icons/script.png");
}

// An icon far down the game's folders (its path longer than 258 characters)
// is read like any other.
TEST_F(WindowSettingsTest, AnIconBehindALongPathIsRead) {
  const std::string deep = "icons/" + std::string(120, 'a') + "/" + std::string(120, 'b') + "/app.png";
  ASSERT_GT((std::filesystem::path(m_dir) / deep).string().size(), 258u);
  WritePng(deep, 20, 20);
  EXPECT_TRUE(Call("Window", "setIcon", {Arg(deep)})) << m_result;
  EXPECT_EQ(GetPendingWindowSettings().iconLarge.width, 20);
}

// The window made at start takes the shape of the content aspect it shows:
// its height follows its width, so a 16:9 window stays as it is.
TEST_F(WindowSettingsTest, ANewWindowTakesTheShapeOfTheContentAspect) {
  OpenWindow();
  RenderCore& core = GetRenderCore();
  const int aspect_before = core.GetScaleMode();
  const struct {
    int aspect, width, height, shaped;
  } cases[] = {{0, 1280, 720, 720}, {2, 1280, 720, 720}, {1, 1280, 720, 960}, {0, 1000, 700, 562},
               {1, 1000, 700, 750}, {2, 640, 480, 360}};
  for (const auto& c : cases) {
    core.SetScaleMode(c.aspect);
    KeepClientSize(&m_window, c.width, c.height);
    ASSERT_EQ(ClientSize(), std::make_pair(c.width, c.height));
    ApplyContentAspectToWindow(-1, -1);
    EXPECT_EQ(ClientSize(), std::make_pair(c.width, c.shaped)) << c.aspect << " " << c.width << "x" << c.height;
  }
  core.SetScaleMode(aspect_before);
}

// Pending settings reach the window when it is made: the title keeps the
// debug-mode marker of the title shown, and with content aspect 1 the height
// of a requested size follows its width.
TEST_F(WindowSettingsTest, PendingTitleAndSizeReachTheWindow) {
  const struct {
    const char* title;
    const char* current;
    const char* shown;
  } titles[] = {{"Game", "Old [Debug Mode | 59.9 FPS]", "Game [Debug Mode | 59.9 FPS]"},
                {"Game", "Old", "Game [Debug Mode]"},
                {"Game [Debug Mode]", "Old [Debug Mode | 60.0 FPS]", "Game [Debug Mode]"}};
  for (const auto& t : titles) EXPECT_EQ(TitleWithDebugMarker(t.title, t.current), t.shown) << t.title;
  const struct {
    int aspect, width, height, corrected;
  } sizes[] = {{1, 1000, 1000, 750}, {0, 1000, 1000, 1000}, {2, 1000, 1000, 1000}, {1, 1, 9, 1}, {1, 0, 9, 9}};
  for (const auto& z : sizes) {
    int height = z.height;
    CorrectRequestedClientSize(z.aspect, z.width, &height);
    EXPECT_EQ(height, z.corrected) << z.aspect << " " << z.width;
  }

  RenderCore& core = GetRenderCore();
  const int aspect_before = core.GetScaleMode();
  core.SetScaleMode(1);
  SetWindowTitle("Pending title");
  // As Window.setSize leaves it before the window exists (the offscreen
  // screen would bound a size asked through the script).
  PendingWindowSettings& pending = GetPendingWindowSettings();
  pending.width = 1000;
  pending.height = 1000;
  pending.sizeSet = true;
  OpenWindow();
  ApplyPendingWindowSettings();
  EXPECT_EQ(ClientSize(), std::make_pair(1000, 750));
  EXPECT_EQ(m_window.platform()->Title(), IsDebugMode() ? "Pending title [Debug Mode]" : "Pending title");
  EXPECT_FALSE(GetPendingWindowSettings().sizeSet);
  KeepClientSize(&m_window, 640, 360);
  ApplyPendingWindowSettings();
  EXPECT_EQ(ClientSize(), std::make_pair(640, 360)) << "applied once";
  core.SetScaleMode(aspect_before);
}

// A size no screen can show is refused and stored nowhere; the size read
// back from a damaged system save is not used.
TEST_F(WindowSettingsTest, HugeSizesAreRefusedAndNotSaved) {
  DebugCapture capture;
  for (const auto& [w, h] : {std::pair{"100000", "100000"}, std::pair{"16385", "600"}, std::pair{"800", "2147483647"}}) {
    EXPECT_FALSE(Call("Window", "setSize", {Arg(w), Arg(h)})) << w << "x" << h;
    EXPECT_EQ(m_result, "[Line 1] Window.setSize failed");
  }
  EXPECT_TRUE(capture.Contains("[窓の大きさ] 100000x100000 は大きすぎるので使いません"));
  EXPECT_FALSE(GetPendingWindowSettings().sizeSet);
  EXPECT_EQ(GetConfigState().GetWindowConfig().width, 1280);
  std::int32_t saved_width = 0, saved_height = 0;
  EXPECT_FALSE(LoadWindowClientSize(&saved_width, &saved_height));
  EXPECT_TRUE(Call("Window", "setSize", {Arg("16384"), Arg("1")}));

  // The largest side and the screen's available area bound a size.
  const struct {
    int avail_w, avail_h, w, h;
    bool ok;
    int out_w, out_h;
  } fits[] = {
      {0, 0, 16384, 16384, true, 16384, 16384},  {0, 0, 16385, 720, false, 16385, 720},
      {0, 0, 0, 720, false, 0, 720},             {1920, 1040, 1280, 720, true, 1280, 720},
      {1920, 1040, 4000, 3000, true, 1920, 1040}, {1920, 1040, 100000, 100000, false, 100000, 100000},
  };
  for (const auto& f : fits) {
    int w = f.w, h = f.h;
    EXPECT_EQ(FitClientSize(f.avail_w, f.avail_h, &w, &h), f.ok) << f.w << "x" << f.h;
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(f.out_w, f.out_h)) << f.w << "x" << f.h;
  }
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

// config.windowSize is the size of the client area the player sees; a
// window that covers its monitor answers the configured size instead.
TEST_F(WindowSettingsTest, WindowSizeVariableFollowsTheLiveClientArea) {
  OpenWindow();
  GetConfigState().SetWindowConfig(WindowConfig{});  // 1280x720: preset 2
  KeepClientSize(&m_window, 854, 480);
  ASSERT_EQ(ClientSize(), std::make_pair(854, 480));
  std::int32_t index = -9;
  ASSERT_TRUE(UserConfig::Instance().GetWindowVar("config.windowSize", &index));
  EXPECT_EQ(index, 4);
  m_window.hooks().is_fullscreen = [] { return true; };
  ASSERT_TRUE(UserConfig::Instance().GetWindowVar("config.windowSize", &index));
  EXPECT_EQ(index, 2);
  m_window.hooks().is_fullscreen = nullptr;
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

// An auto-hidden band that the pointer or the keys brought goes away again:
// attaching it keeps the auto-hide state.
TEST_F(WindowSettingsTest, AnAutoHiddenBandGoesAgainAfterThePointerOrTheKeysBroughtIt) {
  OpenWindow();
  m_window.OnSystemCommand(kSysMenuDynamic);
  m_window.platform()->SetCursorPos(100, 300);
  m_window.EvaluateHover();
  ASSERT_TRUE(m_window.menu_state().auto_hide);
  ASSERT_FALSE(m_window.platform()->IsMenuBarVisible());
  // Chosen in the window menu, the mode keeps the band away a while.
  const std::uint64_t held_until = m_window.menu_state().hold_until_ms;
  while (NowMs() < held_until) WaitEventOrMessage(nullptr, 10);
  m_window.platform()->SetCursorPos(100, 5);
  m_window.EvaluateHover();
  EXPECT_TRUE(m_window.platform()->IsMenuBarVisible());
  EXPECT_TRUE(m_window.menu_state().auto_hide);
  m_window.platform()->SetCursorPos(100, 300);
  m_window.EvaluateHover();
  EXPECT_FALSE(m_window.platform()->IsMenuBarVisible());

  m_window.OnMenuKey();
  Drain();
  EXPECT_TRUE(m_window.platform()->IsMenuBarKeyboardActive());
  InputEvent escape;
  escape.kind = InputKind::kKeyDown;
  escape.key = 0x1B;
  ASSERT_TRUE(InjectInputEvent(escape));
  Drain();
  EXPECT_FALSE(m_window.platform()->IsMenuBarKeyboardActive());
  EXPECT_FALSE(m_window.platform()->IsMenuBarVisible());
  EXPECT_TRUE(m_window.menu_state().auto_hide);
}

TEST_F(WindowSettingsTest, NoWindowNoMenuBar) {
  EXPECT_FALSE(ShowMenuBar());
  EXPECT_FALSE(Call("Window", "setVirtualFullscreen", {Arg("1")}));
  EXPECT_EQ(m_result, "[Line 1] Window.setVirtualFullscreen failed");
}


TEST_F(WindowSettingsTest, WindowRowsClampAndAnswer) {
  struct Case {
    const char* method;
    std::vector<ScriptArg> args;
    bool ok;
    const char* text;
  } cases[] = {
      {"setFrameWakeMargin", {Arg("40")}, true, "Window.setFrameWakeMargin 12"},
      {"setFrameWakeMargin", {Arg("-3")}, true, "Window.setFrameWakeMargin 0"},
      {"setGpuPreference", {Arg("4")}, false, "Window.setGpuPreference failed"},
      {"setGpuPreference", {Arg("3"), Arg(std::string(1025, 'g'))}, false,
       "Window.setGpuPreference: Window の GPU の名前 is full"},
      {"setAspectLock", {Arg("1")}, true, "Window.setAspectLock ok"},
      {"setSafeVirtualFullscreen", {Arg("yes")}, true, "Window.setSafeVirtualFullscreen 1"},
      {"setCursor", {Arg("Hand")}, true, "Window.setCursor ok: Hand"},
      {"setCursor", {Arg("pointer.cur")}, true, "Window.setCursor fallback(arrow): pointer.cur"},
      {"setCursor", {}, true, "Window.setCursor ok: (default)"},
      {"isVirtualFullscreen", {}, true, "Window.isVirtualFullscreen -> false"},
      {"applyScreenMode", {Arg("Win32")}, false, "Window.applyScreenMode failed"},
      {"clear", {}, true, "Window.clear ok"},
      {"setMultiCore", {Arg("1")}, false, "Window.setMultiCore requires 2 arguments (enabled, coreCount)"},
      {"spin", {}, false, "Unknown Window method: spin"},
      {"setContentAspect", {}, false, "Display.setContentAspect requires 1 argument"},
  };
  for (const Case& c : cases) {
    const char* object = std::string(c.text).starts_with("Display") ? "Display" : "Window";
    EXPECT_EQ(Call(object, c.method, c.args), c.ok) << c.method;
    EXPECT_EQ(m_result, std::string("[Line 1] ") + c.text);
  }
  EXPECT_EQ(GetFrameWakeMargin(), 0);
  SetFrameWakeMargin(4);
  EXPECT_TRUE(Call("Display", "setScaleMode", {Arg("9")}));
  EXPECT_EQ(m_result, "[Line 1] Display.setScaleMode ok");
  EXPECT_EQ(GetRenderCore().GetAspectMode(), 3);
  EXPECT_TRUE(Call("Window", "setContentAspect", {Arg("7")}));
  EXPECT_EQ(GetRenderCore().GetScaleMode(), 2);
  std::int32_t scale = -1, aspect = -1;
  ASSERT_TRUE(LoadScaleSettings(&scale, &aspect));
  EXPECT_EQ(aspect, 2);
  EXPECT_TRUE(Call("Window", "setContentAspect", {Arg("-3")}));
  EXPECT_EQ(GetRenderCore().GetScaleMode(), 0);
}

// The scale mode and content aspect come back at the next start, the
// full-language getters answer each its own setting, and the scaling filter
// numbers are the render core's (0 Lanczos, 1 Cubic, 2 SharpLinear,
// 3 Linear); another number keeps the render core's filter and stores
// "Linear".
TEST_F(WindowSettingsTest, ScaleSettingsComeBackAndReadBackInTheScriptsNumbering) {
  OpenWindow();
  RenderCore& core = GetRenderCore();
  EXPECT_TRUE(Call("Window", "setScaleMode", {Arg("9")}));
  EXPECT_TRUE(Call("Window", "setContentAspect", {Arg("1")}));
  core.SetAspectMode(0);  // as a new process starts
  core.SetScaleMode(0);
  ApplySavedScaleSettings();
  EXPECT_EQ(core.GetAspectMode(), 3);
  EXPECT_EQ(core.GetScaleMode(), 1);
  auto probe = [this](const std::string& expression) {
    std::string output;
    EXPECT_TRUE(m_engine->ExecuteString("// @torvex\nSystem.setVarInt(\"probe\", " + expression + ");", output))
        << output;
    return m_engine->GetVarInt("probe");
  };
  EXPECT_EQ(probe("Window.getScaleMode()"), 3);
  EXPECT_EQ(probe("Window.getContentAspect()"), 1);

  const struct {
    const char* type;
    int render_kind;
    const char16_t* stored;
    int answer;
  } filters[] = {{"0", 0, u"Lanczos", 0},     {"1", 1, u"Cubic", 1}, {"2", 2, u"SharpLinear", 2},
                 {"3", 3, u"Linear", 3},      {"0", 0, u"Lanczos", 0},
                 {"9", 0, u"Linear", 3},      {"-1", 0, u"Linear", 3}};
  for (const auto& f : filters) {
    EXPECT_TRUE(Call("Window", "setScalingFilter", {Arg(f.type), Arg("1.5")})) << f.type;
    EXPECT_EQ(core.GetScalingFilter().kind, f.render_kind) << f.type;
    EXPECT_EQ(GetConfigState().GetDisplayConfig().scaling_filter, f.stored) << f.type;
    EXPECT_EQ(probe("Window.getScalingFilter()"), f.answer) << f.type;
  }
  EXPECT_TRUE(Call("Window", "setScalingFilter", {Arg("0"), Arg("1.5")}));
  // A strength that is not a number in 0..5 changes nothing at all.
  DisplayConfig before = GetConfigState().GetDisplayConfig();
  before.multi_core = false;
  GetConfigState().SetDisplayConfig(before);
  for (const char* strength : {"NaN", "inf", "-0.5", "5.5"}) {
    EXPECT_FALSE(Call("Window", "setScalingFilter", {Arg("1"), Arg(strength)})) << strength;
    EXPECT_EQ(m_result, "[Line 1] Window.setScalingFilter failed");
    EXPECT_EQ(core.GetScalingFilter().kind, 0) << strength;
    EXPECT_FLOAT_EQ(core.GetScalingFilter().cubicStrength, 1.5f) << strength;
    EXPECT_EQ(GetConfigState().GetDisplayConfig().scaling_filter, u"Lanczos") << strength;
    EXPECT_FALSE(GetConfigState().GetDisplayConfig().multi_core) << "the display settings are not reset";
  }

  EXPECT_EQ(probe("Window.isVirtualFullscreen() ? 1 : 2"), 2);
  EXPECT_TRUE(Call("Window", "setVirtualFullscreen", {Arg("true", false)}));
  Drain();
  EXPECT_EQ(probe("Window.isVirtualFullscreen() ? 1 : 2"), 1);
}

// The filter the player chose (in the settings tool or by a script) draws at
// the next start, not the render core's own default; a name no setting
// offers draws Linear, as the scripts are told.
TEST_F(WindowSettingsTest, StoredScalingFilterDrawsAtTheNextStart) {
  OpenWindow();
  EXPECT_TRUE(Call("Window", "setScalingFilter", {Arg("1"), Arg("2.5")}));
  RestartWithStoredDisplay();
  RenderCore& core = GetRenderCore();
  core.SetScalingFilter(ScalingFilterSettings{});  // as a new process starts: Lanczos
  ApplyConfiguredScalingFilter();
  EXPECT_EQ(core.GetScalingFilter().kind, 1);
  EXPECT_FLOAT_EQ(core.GetScalingFilter().cubicStrength, 2.5f);

  const struct {
    const char16_t* name;
    int render_kind;
  } names[] = {{u"Linear", 3}, {u"lanczos", 0}, {u"SHARPLINEAR", 2}, {u"Bicubic", 3}, {u"", 3}};
  for (const auto& n : names) {
    DisplayConfig display = GetConfigState().GetDisplayConfig();
    display.scaling_filter = n.name;
    GetConfigState().SetDisplayConfig(display);
    core.SetScalingFilter(ScalingFilterSettings{});
    ApplyConfiguredScalingFilter();
    EXPECT_EQ(core.GetScalingFilter().kind, n.render_kind) << WideToUtf8(n.name);
    EXPECT_FLOAT_EQ(core.GetScalingFilter().cubicStrength, 2.5f) << WideToUtf8(n.name);
    // The getter answers the number that draws.
    std::string output;
    ASSERT_TRUE(m_engine->ExecuteString("// @torvex\nSystem.setVarInt(\"probe\", Window.getScalingFilter());", output));
    EXPECT_EQ(m_engine->GetVarInt("probe"), n.render_kind) << WideToUtf8(n.name);
  }
}

// The GPU preference a script sets is what the getter answers at once,
// though the render core takes it only at the next start; a multi-core count
// beyond what the settings hold reaches the render core limited.
TEST_F(WindowSettingsTest, GpuPreferenceReadsBackAndMultiCoreCountIsLimited) {
  OpenWindow();
  std::string output;
  auto probe = [&](const char* expression) {
    EXPECT_TRUE(m_engine->ExecuteString(std::string("// @torvex\nSystem.setVarInt(\"probe\", ") + expression + ");",
                                        output))
        << output;
    return m_engine->GetVarInt("probe");
  };
  EXPECT_EQ(probe("Window.getGpuPreference()"), 0);
  for (const char* preference : {"3", "1", "2"}) {
    EXPECT_TRUE(Call("Window", "setGpuPreference", {Arg(preference)})) << preference;
    EXPECT_EQ(probe("Window.getGpuPreference()"), std::stoi(preference));
  }
  EXPECT_FALSE(Call("Window", "setGpuPreference", {Arg("4")}));
  EXPECT_EQ(probe("Window.getGpuPreference()"), 2);

  RenderCore& core = GetRenderCore();
  const struct {
    const char* count;
    int render_count;
  } counts[] = {{"1000000000", 256}, {"257", 256}, {"256", 256}, {"3", 3}, {"0", 1}, {"-5", 1}};
  for (const auto& c : counts) {
    EXPECT_TRUE(Call("Window", "setMultiCore", {Arg("1"), Arg(c.count)})) << c.count;
    EXPECT_EQ(core.GetMultiCoreOptions().coreCount, c.render_count) << c.count;
    EXPECT_EQ(core.GetMultiCoreOptions().enabled, 1) << c.count;
  }
}

// The content aspect shapes the window from its width; during start-up
// after a saved game it is the player's, unless a menu command sets it; an
// aspect chosen from an open menu reshapes the window once the menu closed.
TEST_F(WindowSettingsTest, ContentAspectShapesTheWindowAndWaitsForAnOpenMenu) {
  OpenWindow();
  RenderCore& core = GetRenderCore();
  core.SetScaleMode(0);
  KeepClientSize(&m_window, 1280, 720);
  ASSERT_EQ(ClientSize(), std::make_pair(1280, 720));
  auto probe = [this](const std::string& expression) {
    std::string output;
    EXPECT_TRUE(m_engine->ExecuteString("// @torvex\nSystem.setVarInt(\"probe\", " + expression + ");", output))
        << output;
    return m_engine->GetVarInt("probe");
  };

  Protect(true);
  EXPECT_TRUE(Call("Window", "setContentAspect", {Arg("1")}));
  EXPECT_EQ(m_result, "[Line 1] Window.setContentAspect ok");
  EXPECT_EQ(core.GetScaleMode(), 0);
  EXPECT_EQ(ClientSize(), std::make_pair(1280, 720));
  {
    UserOperationScope menu_command;
    EXPECT_TRUE(Call("Window", "setContentAspect", {Arg("1")}));
  }
  Protect(false);
  EXPECT_EQ(core.GetScaleMode(), 1);
  EXPECT_EQ(ClientSize(), std::make_pair(1280, 960));
  EXPECT_EQ(GetConfigState().GetWindowConfig().height, 960);

  m_window.hooks().set_menu_loop_active(true);
  EXPECT_TRUE(Call("Window", "setContentAspect", {Arg("2")}));
  EXPECT_EQ(ClientSize(), std::make_pair(1280, 960)) << "not under the open menu";
  EXPECT_EQ(core.GetScaleMode(), 1);
  EXPECT_EQ(probe("Window.getContentAspect()"), 2);
  std::int32_t scale = -1, aspect = -1;
  ASSERT_TRUE(LoadScaleSettings(&scale, &aspect));
  EXPECT_EQ(aspect, 2);
  m_window.hooks().set_menu_loop_active(false);
  EXPECT_EQ(core.GetScaleMode(), 2);
  EXPECT_EQ(ClientSize(), std::make_pair(1280, 720));
  KeepClientSize(&m_window, 1000, 700);
  m_window.hooks().set_menu_loop_active(false);
  EXPECT_EQ(ClientSize(), std::make_pair(1000, 700)) << "applied once";
  EXPECT_TRUE(Call("Window", "setContentAspect", {Arg("0")}));
  EXPECT_EQ(ClientSize(), std::make_pair(1000, 562));
}

// Window.setFPS keeps a rate for Window.applyFPS: 0 is unlimited (1000, read
// back as 0); during start-up after a saved game the rate is dropped.
TEST_F(WindowSettingsTest, FrameRateWaitsForApplyAndIsKept) {
  OpenWindow();
  const int before = RunLoop::GetTargetFps();
  Protect(true);
  EXPECT_TRUE(Call("Window", "setFPS", {Arg("30")}));
  EXPECT_TRUE(Call("Window", "applyFPS"));
  EXPECT_EQ(RunLoop::GetTargetFps(), before);
  EXPECT_FALSE(GetPendingWindowSettings().fpsSet);
  Protect(false);
  EXPECT_FALSE(Call("Window", "applyFPS")) << "nothing pending";

  EXPECT_TRUE(Call("Window", "setFPS", {Arg("0")}));
  EXPECT_TRUE(Call("Window", "applyFPS"));
  EXPECT_EQ(m_result, "[Line 1] Window.applyFPS ok");
  EXPECT_EQ(RunLoop::GetTargetFps(), 1000);
  EXPECT_EQ(GetConfigState().GetWindowConfig().fps, 1000);
  std::string output;
  ASSERT_TRUE(m_engine->ExecuteString("// @torvex\nSystem.setVarInt(\"probe\", Window.getFPS());", output));
  EXPECT_EQ(m_engine->GetVarInt("probe"), 0);
  RunLoop::SetTargetFps(before);
}

TEST_F(WindowSettingsTest, ScreenModeIsStoredAndComesBackAfterARestart) {
  OpenWindow();
  EXPECT_TRUE(Call("Window", "setVirtualFullscreen", {Arg("true", false)}));
  Drain();
  EXPECT_TRUE(m_window.platform()->IsFullScreen());
  EXPECT_TRUE(Call("Window", "isVirtualFullscreen"));
  EXPECT_EQ(m_result, "[Line 1] Window.isVirtualFullscreen -> true");
  EXPECT_EQ(StoredScreenMode(), u"Win32");
  // Windowed again through the screen-mode words.
  EXPECT_TRUE(Call("Window", "applyScreenMode", {Arg("normal")}));
  Drain();
  EXPECT_FALSE(m_window.platform()->IsFullScreen());
  EXPECT_EQ(StoredScreenMode(), u"FALSE");
  // A text of no known mode is kept as written and shows a window.
  EXPECT_TRUE(Call("Window", "applyScreenMode", {Arg("dx12")}));
  EXPECT_EQ(StoredScreenMode(), u"dx12");
  EXPECT_FALSE(m_window.platform()->IsFullScreen());
  EXPECT_TRUE(Call("Window", "toggleVirtualFullscreen"));
  Drain();
  EXPECT_EQ(StoredScreenMode(), u"Win32");

  // The next start: the configuration comes from the system save, the window
  // is made windowed and goes full screen once shown.
  ASSERT_NO_FATAL_FAILURE(RestartWithStoredDisplay());
  EXPECT_FALSE(m_window.platform()->IsFullScreen());
  ApplyStoredScreenMode();
  Drain();
  EXPECT_TRUE(m_window.platform()->IsFullScreen());
}

TEST_F(WindowSettingsTest, ScreenModeDuringStartUpScriptsKeepsThePlayersChoice) {
  OpenWindow();
  DisplayConfig display;
  display.screen_mode = u"Win32";
  GetConfigState().SetDisplayConfig(display);
  Protect(true);
  EXPECT_TRUE(Call("Window", "applyScreenMode", {Arg("Window")}));
  EXPECT_EQ(GetConfigState().GetDisplayConfig().screen_mode, u"Win32");
  EXPECT_TRUE(Call("Window", "setScalingFilter", {Arg("1")}));
  EXPECT_EQ(GetConfigState().GetDisplayConfig().scaling_filter, u"Linear");
  Protect(false);
  EXPECT_TRUE(Call("Window", "setScalingFilter", {Arg("1"), Arg("1.5")}));
  EXPECT_EQ(GetConfigState().GetDisplayConfig().scaling_filter, u"Cubic");
  EXPECT_EQ(GetRenderCore().GetScalingFilter().kind, 1);
}

TEST_F(WindowSettingsTest, TheWindowedSizeIsKeptAlsoDuringStartUpScripts) {
  OpenWindow();
  Protect(true);
  KeepClientSize(&m_window, 900, 500);
  OnWindowSized(900, 500);
  std::int32_t width = 0, height = 0;
  ASSERT_TRUE(LoadWindowClientSize(&width, &height));
  EXPECT_EQ(width, 900);
  EXPECT_EQ(height, 500);
  Protect(false);
  // Full screen keeps the windowed size.
  ASSERT_TRUE(Call("Window", "setVirtualFullscreen", {Arg("1")}));
  Drain();
  OnWindowSized(1920, 1080);
  ASSERT_TRUE(LoadWindowClientSize(&width, &height));
  EXPECT_EQ(width, 900);
}

// A size the player gives the window (dragging its frame; here the same
// resize event) is saved once it has settled, and at shutdown the windowed
// size and the outer rectangle are saved again; full screen saves neither.
TEST_F(WindowSettingsTest, APlayersResizeIsKeptForTheNextStart) {
  OpenWindow();
  auto settle = [] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * kClientSizeSettleMs);
    while (std::chrono::steady_clock::now() < until) WaitEventOrMessage(nullptr, 20);
  };
  m_window.platform()->SetClientSize(1100, 620);
  settle();
  std::int32_t width = 0, height = 0;
  ASSERT_TRUE(LoadWindowClientSize(&width, &height));
  EXPECT_EQ(std::make_pair(width, height), std::make_pair(1100, 620));
  WindowRect rect;
  EXPECT_FALSE(LoadWindowRect(&rect));

  m_window.platform()->SetClientSize(900, 500);
  SaveWindowStateAtExit();  // before the settle time is up
  ASSERT_TRUE(LoadWindowClientSize(&width, &height));
  EXPECT_EQ(std::make_pair(width, height), std::make_pair(900, 500));
  ASSERT_TRUE(LoadWindowRect(&rect));
  EXPECT_GE(rect.right - rect.left, 900);
  EXPECT_GE(rect.bottom - rect.top, 500);

  ASSERT_TRUE(Call("Window", "setVirtualFullscreen", {Arg("1")}));
  settle();
  SaveWindowStateAtExit();
  ASSERT_TRUE(LoadWindowClientSize(&width, &height));
  EXPECT_EQ(std::make_pair(width, height), std::make_pair(900, 500));
}

// The sample game's settings menu switches to full screen during the story
// (start-up scripts still running) and the next start comes up in it.
TEST_F(WindowSettingsTest, SampleSettingsMenuChangesTheScreenModeForTheNextStart) {
  std::error_code ec;
  std::filesystem::copy(TORVEX_SAMPLE_GAME_DIR, m_dir, std::filesystem::copy_options::recursive, ec);
  ASSERT_FALSE(ec) << ec.message();
  OpenWindow();
  std::string result;
  ASSERT_TRUE(m_engine->ExecFile("system/Config", result)) << result;
  ASSERT_TRUE(m_engine->ExecFile("system/Settings", result)) << result;
  Protect(true);
  const int full = MenuCommandIdOfAction("settings.fullscreen");
  ASSERT_NE(full, 0);
  m_window.OnCommand(full);
  Drain();
  EXPECT_TRUE(m_window.platform()->IsFullScreen());
  EXPECT_EQ(StoredScreenMode(), u"Win32");
  m_window.OnCommand(MenuCommandIdOfAction("settings.window"));
  Drain();
  EXPECT_FALSE(m_window.platform()->IsFullScreen());
  EXPECT_EQ(StoredScreenMode(), u"FALSE");
  m_window.OnCommand(full);
  Protect(false);

  ASSERT_NO_FATAL_FAILURE(RestartWithStoredDisplay());
  ApplyStoredScreenMode();
  Drain();
  EXPECT_TRUE(m_window.platform()->IsFullScreen());
}

// The sample's settings screen, opened from the title: full screen, slow
// text, fast auto, a light message window and a low volume apply at once,
// kept as the [GameConfig] values the settings tool shows, and the next
// start applies the kept values again.
TEST_F(WindowSettingsTest, SampleSettingsScreenFromTheTitle) {
  OpenSample();
  ASSERT_NO_FATAL_FAILURE(ShowSampleTitle());
  ASSERT_EQ(GetTitleState().buttons.size(), 6u);
  // The text sample types only on the settings screen, not on the title.
  EXPECT_EQ(GetMessagePreview().previewActive, 0);
  Protect(true);
  // Full screen, slow text, fast auto, a light window, low volume, then 閉じる.
  std::deque<InputEvent> clicks = {LeftClickAt(800, 190), LeftClickAt(520, 270), LeftClickAt(800, 350),
                                   LeftClickAt(520, 430), LeftClickAt(520, 510), LeftClickAt(1080, 650)};
  FeedScreenInputs(&clicks);
  ASSERT_NO_FATAL_FAILURE(ClickTitleButton(3));
  EXPECT_TRUE(clicks.empty());
  EXPECT_FALSE(IsQuitPending());
  EXPECT_FALSE(IsScreenShowing());
  EXPECT_TRUE(m_preview_seen);
  EXPECT_EQ(GetMessagePreview().previewActive, 0);
  EXPECT_TRUE(m_window.platform()->IsFullScreen());
  EXPECT_EQ(StoredScreenMode(), u"Win32");
  EXPECT_EQ(GetTextSpeed(), 60);
  EXPECT_EQ(GetAutoDelay(), 1000);
  EXPECT_FLOAT_EQ(GetBackgroundOpacity(), 0.5f);
  EXPECT_EQ(GetPlayerVolumes().master, 30);
  EXPECT_EQ(m_engine->GetVarInt("config.textSpeed"), 4);
  EXPECT_EQ(m_engine->GetVarInt("config.autoPlaySpeed"), 9);
  EXPECT_EQ(m_engine->GetVarInt("config.msgWindowOpacity"), 50);
  EXPECT_EQ(m_engine->GetVarInt("config.vol.master"), 3);

  // The next start: the engine's defaults, then the kept values (the
  // message window's own opacity gives way to the kept one).
  std::string result;
  SetTextSpeed(30);
  SetAutoDelay(3000);
  SetMasterVolume(100);
  for (const char* file : {"system/Settings", "system/MessageWindow"}) {
    ASSERT_TRUE(m_engine->ExecFile(file, result)) << file << ": " << result;
  }
  EXPECT_EQ(GetTextSpeed(), 60);
  EXPECT_EQ(GetAutoDelay(), 1000);
  EXPECT_FLOAT_EQ(GetBackgroundOpacity(), 0.5f);
  EXPECT_EQ(GetPlayerVolumes().master, 30);
  Protect(false);
  ClearQuit();
  GetHostScreen().surroundings.hasMainWindow = nullptr;
}

// The sample's settings are the [GameConfig] values the settings tool edits:
// a first start writes the game's own (none for the system voices and the
// movies, which it has no sound for), a player of an earlier version has
// the screen's system flags carried over once, what the tool set plays at
// the next start, each volume at step x 10 %, and a setting the system save
// has lost (a damaged line is dropped) comes back at the game's own value.
TEST_F(WindowSettingsTest, SampleSettingsAreTheToolsValues) {
  OpenSample();
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, int>> vars, flags;
    int text_ms, auto_ms, opacity_percent, master, bgm, sys_se;
    std::vector<std::pair<const char*, int>> kept;
  };
  const Case cases[] = {
      {"first start", {}, {}, 20, 3000, 85, 100, 100, 80,
       {{"config.initialized", 1}, {"config.textSpeed", 8}, {"config.autoPlaySpeed", 5},
        {"config.msgWindowOpacity", 85}, {"config.vol.master", 10}, {"config.vol.sysse", 8}}},
      {"earlier flags",
       {{"config.initialized", 1}, {"config.vol.master", 10}, {"config.vol.bgm", 10}, {"config.vol.sysse", 10}},
       {{"settings.textSpeed", 1}, {"settings.autoSpeed", 2}, {"settings.windowOpacity", 1}, {"settings.volume", 1}},
       60, 1000, 50, 30, 100, 100,
       {{"config.textSpeed", 4}, {"config.autoPlaySpeed", 9}, {"config.msgWindowOpacity", 50},
        {"config.vol.master", 3}}},
      {"set by the tool",
       {{"config.initialized", 1}, {"config.vol.master", 10}, {"config.vol.bgm", 3}, {"config.vol.sysse", 4},
        {"config.textSpeed", 10}, {"config.autoPlaySpeed", 0}, {"config.msgWindowOpacity", 75},
        {"config.masterMute", 1}},
       {{"settings.inConfig", 1}, {"settings.volume", 1}}, 0, 5500, 75, 0, 30, 40,
       {{"config.vol.bgm", 3}, {"config.textSpeed", 10}}},
      {"the music's volume lost, a kept 0 kept",
       {{"config.initialized", 1}, {"config.vol.master", 10}, {"config.vol.se", 0}, {"config.vol.sysse", 8},
        {"config.textSpeed", 8}, {"config.autoPlaySpeed", 5}, {"config.msgWindowOpacity", 85},
        {"config.masterMute", 0}},
       {{"settings.inConfig", 1}}, 20, 3000, 85, 100, 100, 80,
       {{"config.vol.bgm", 10}, {"config.vol.se", 0}, {"config.masterMute", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_engine->intVars.clear();
    for (const char* flag : {"settings.inConfig", "settings.textSpeed", "settings.autoSpeed",
                             "settings.windowOpacity", "settings.volume"}) {
      m_engine->SetSysFlag(flag, 0);
    }
    // The start: the settings the system save holds.
    std::vector<SavedVar> saved;
    for (const auto& [name, value] : c.vars) saved.push_back({name, value});
    ASSERT_TRUE(SaveGameConfigVars(saved));
    m_engine->RestoreConfigVars();
    for (const auto& [name, value] : c.flags) m_engine->SetSysFlag(name, value);
    std::string result;
    ASSERT_TRUE(m_engine->ExecFile("system/Settings", result)) << result;
    EXPECT_EQ(GetTextSpeed(), c.text_ms);
    EXPECT_EQ(GetAutoDelay(), c.auto_ms);
    EXPECT_FLOAT_EQ(GetBackgroundOpacity(), c.opacity_percent / 100.0f);
    EXPECT_EQ(GetPlayerVolumes().master, c.master);
    EXPECT_EQ(GetPlayerVolumes().bgm, c.bgm);
    EXPECT_EQ(GetPlayerVolumes().sys_se, c.sys_se);
    for (const auto& [name, value] : c.kept) EXPECT_EQ(m_engine->GetVarInt(name), value) << name;
    EXPECT_EQ(m_engine->intVars.count("config.vol.sysvoice") + m_engine->intVars.count("config.vol.movie"), 0u);
    EXPECT_EQ(m_engine->GetSysFlag("settings.inConfig"), 1);
    // Carried over once: the flags are gone and do not come back.
    for (const char* flag : {"settings.textSpeed", "settings.autoSpeed", "settings.windowOpacity"}) {
      EXPECT_EQ(m_engine->GetSysFlag(flag), 0) << flag;
    }
  }
  GetHostScreen().surroundings.hasMainWindow = nullptr;
}

// The tutorial's game reads its settings the same way: the music's volume
// that the system save has lost plays at the game's own step again, and a
// step kept at 0 stays 0.
TEST_F(WindowSettingsTest, FirstGameSettingLostFromTheSystemSaveComesBackAtItsOwnValue) {
  std::error_code ec;
  std::filesystem::copy(TORVEX_SAMPLE_GAME_DIR "/../first-game", m_dir, std::filesystem::copy_options::recursive, ec);
  ASSERT_FALSE(ec) << ec.message();
  ASSERT_TRUE(SaveGameConfigVars(
      {{"config.initialized", 1}, {"config.textSpeed", 6}, {"config.autoPlaySpeed", 5}, {"config.vol.se", 0}}));
  m_engine->RestoreConfigVars();
  GetPlayerVolumes().bgm = 7;
  GetPlayerVolumes().se = 7;
  std::string result;
  ASSERT_TRUE(m_engine->ExecFile("system/ApplySettings", result)) << result;
  EXPECT_EQ(GetPlayerVolumes().bgm, 100);
  EXPECT_EQ(GetPlayerVolumes().se, 0);
  EXPECT_EQ(GetTextSpeed(), 40);
  EXPECT_EQ(m_engine->GetVarInt("config.vol.bgm"), 10);
  GetPlayerVolumes() = PlayerVolumes{};
}

// The sample's settings screen marks what the window is while it is shown:
// the player's switch to full screen (F11's) and the 設定 menu's ウィンドウ,
// each with the screen up, move the gold rim of its screen row at once.
TEST_F(WindowSettingsTest, SampleSettingsScreenRowFollowsTheWindowWhileShown) {
  OpenSample();
  ASSERT_NO_FATAL_FAILURE(ShowSampleTitle());
  // The option that carries the gold rim in the screen row, or none.
  const auto marked = [] {
    const ScreenDef* s = FindScreen("settings");
    std::string in_use;
    for (const ScreenButton& b : s != nullptr ? s->buttons : std::vector<ScreenButton>{}) {
      if ((b.id == "pick:window" || b.id == "pick:fullscreen") && b.normalImage == "image/button_pick") {
        in_use += b.id;
      }
    }
    return in_use;
  };
  std::vector<std::string> seen;
  GetHostScreen().surroundings.screenShow.SetClientSize(1280, 720);
  m_passes = 0;
  GetHostScreen().surroundings.screenShow.idle = [&] {
    if (++m_passes > 4000) PostQuit(0);
    if (m_passes == 10) seen.push_back(marked());
    if (m_passes == 11) m_window.ToggleScreenModeForPlayer();
    if (m_passes == 20) seen.push_back(marked());
    if (m_passes == 21) m_window.OnCommand(MenuCommandIdOfAction("settings.window"));
    if (m_passes == 30) seen.push_back(marked());
    if (m_passes == 31) ASSERT_TRUE(InjectInputEvent(test::Key(0x1B)));
  };
  ASSERT_NO_FATAL_FAILURE(ClickTitleButton(3));
  EXPECT_FALSE(IsQuitPending());
  EXPECT_FALSE(IsScreenShowing());
  EXPECT_EQ(seen, (std::vector<std::string>{"pick:window", "pick:fullscreen", "pick:window"}));
  EXPECT_FALSE(m_window.platform()->IsFullScreen());
  ClearQuit();
  GetHostScreen().surroundings.hasMainWindow = nullptr;
}

// The sample's ゲーム menu on the title opens the save menu with its slots
// shut and a line that says why: before the story has begun there is
// nothing to save.
TEST_F(WindowSettingsTest, SampleSaveMenuOnTheTitleSaysWhyNothingIsSaved) {
  OpenSample();
  std::string result;
  for (const char* file : {"system/Config", "system/Settings", "system/title"}) {
    ASSERT_TRUE(m_engine->ExecFile(file, result)) << file << ": " << result;
  }
  ASSERT_TRUE(GetTitleState().showing);
  Protect(true);
  std::deque<InputEvent> clicks = {LeftClickAt(420, 190), LeftClickAt(660, 630)};  // スロット 1, 閉じる
  FeedScreenInputs(&clicks);
  const int save = MenuCommandIdOfAction("game.save");
  ASSERT_NE(save, 0);
  m_window.OnCommand(save);
  Drain();
  GetHostScreen().surroundings.screenShow.idle = nullptr;
  GetHostScreen().surroundings.screenShow.SetClientSize(0, 0);
  Protect(false);
  EXPECT_TRUE(clicks.empty());
  EXPECT_FALSE(IsScreenShowing());
  EXPECT_FALSE(SaveSlotExists(1));
  const ScreenDef* slots = FindScreen("slots");
  ASSERT_NE(slots, nullptr);
  const auto why = std::find_if(slots->labels.begin(), slots->labels.end(),
                                [](const ScreenLabel& l) { return l.id == "why"; });
  ASSERT_NE(why, slots->labels.end());
  EXPECT_EQ(why->text, "物語を始めてからセーブできます");
  for (const ScreenButton& b : slots->buttons) EXPECT_EQ(b.enabled, b.id == "pick:close") << b.id;
  ClearQuit();
  GetHostScreen().surroundings.hasMainWindow = nullptr;
}

// The sample's gallery, opened from the title: the event picture's tile is
// locked until the story has unlocked the picture; then the tile shows it
// over the whole screen, a click there comes back and Esc closes the gallery.
TEST_F(WindowSettingsTest, SampleGalleryShowsTheEventPictureOnceUnlocked) {
  OpenSample();
  ResetGallery();
  std::string result;
  for (const char* file : {"system/Config", "system/title"}) {
    ASSERT_TRUE(m_engine->ExecFile(file, result)) << file << ": " << result;
  }
  const TitleRect gallery = GetTitleState().hitRects[4];
  ASSERT_FALSE(gallery.Empty());
  for (const bool unlocked : {false, true}) {
    if (unlocked) UnlockCg("ev_sunset", 0);
    InputEvent esc;
    esc.kind = InputKind::kKeyDown;
    esc.key = 0x1B;
    // The tile, the middle of the screen, then Esc.
    std::deque<InputEvent> inputs = {LeftClickAt(320, 290), LeftClickAt(640, 360), esc};
    FeedScreenInputs(&inputs);
    DebugCapture capture;
    const int x = (gallery.left + gallery.right) / 2, y = (gallery.top + gallery.bottom) / 2;
    TitleMouseButton(x, y, 1, true);
    TitleMouseButton(x, y, 1, false);
    GetHostScreen().surroundings.screenShow.idle = nullptr;
    Drain();
    const std::string log = capture.Text();
    EXPECT_TRUE(inputs.empty()) << unlocked;
    EXPECT_FALSE(IsQuitPending()) << unlocked;
    EXPECT_FALSE(IsScreenShowing()) << unlocked;
    EXPECT_EQ(log.find("[Screen] Show: gallery.view") != std::string::npos, unlocked) << log;
  }
  GetHostScreen().surroundings.screenShow.SetClientSize(0, 0);
  ResetGallery();
  ClearQuit();
  GetHostScreen().surroundings.hasMainWindow = nullptr;
}

// The sample's save and load menus: the save menu (from the ゲーム menu)
// puts the game into the slot picked, a quick save from the same menu lands
// in slot 10 as well, and the load menu from the title passes over an empty
// slot and goes on with the quick save's story.
TEST_F(WindowSettingsTest, SampleSaveSlotsAndQuickSaveLoadFromTheTitle) {
  OpenSample();
  std::string result;
  for (const char* file : {"system/Config", "system/Settings", "system/title", "system/MessageWindow"}) {
    ASSERT_TRUE(m_engine->ExecFile(file, result)) << file << ": " << result;
  }
  UserConfig::Instance().SetDialogFlag("qsave", false);
  std::deque<InputEvent> clicks;
  FeedScreenInputs(&clicks);
  // In the story (chapter 3): the second slot of the save menu, then a quick save.
  Protect(true);
  m_scenario->scriptPath = "scenario/chapter3.txt";
  m_scenario->currentLabel = "begin";
  m_scenario->currentIndex = 4;
  m_scenario->variables.Set("page_shown", 2);
  clicks = {LeftClickAt(420, 290)};
  m_window.OnCommand(MenuCommandIdOfAction("game.save"));
  Drain();
  EXPECT_TRUE(clicks.empty());
  EXPECT_TRUE(SaveSlotHasScenario(2));
  EXPECT_FALSE(SaveSlotHasScenario(1));
  m_window.OnCommand(MenuCommandIdOfAction("game.qsave"));
  Drain();
  EXPECT_TRUE(SaveSlotHasScenario(10));

  // Back on the title: つづきから, the empty first slot (nothing happens),
  // then クイック; the story goes on in chapter 3 (and stops at its first wait).
  m_scenario->scriptPath.clear();
  m_scenario->variables.clear();
  std::string loaded;
  SetScenarioWaitPassHookForTesting([&] {
    if (loaded.empty()) loaded = m_scenario->scriptPath;
    RequestQuit();
  });
  clicks = {LeftClickAt(420, 190), LeftClickAt(420, 490)};
  const TitleRect load = GetTitleState().hitRects[2];
  ASSERT_FALSE(load.Empty());
  TitleMouseButton((load.left + load.right) / 2, (load.top + load.bottom) / 2, 1, true);
  TitleMouseButton((load.left + load.right) / 2, (load.top + load.bottom) / 2, 1, false);
  SetScenarioWaitPassHookForTesting(nullptr);
  GetHostScreen().surroundings.screenShow.idle = nullptr;
  GetHostScreen().surroundings.screenShow.SetClientSize(0, 0);
  Drain();
  Protect(false);
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(loaded, "scenario/chapter3.txt");
  EXPECT_EQ(m_scenario->variables.at("page_shown"), 2);
  UserConfig::Instance().SetDialogFlag("qsave", true);
  ClearQuit();
  GetHostScreen().surroundings.hasMainWindow = nullptr;
}

TEST_F(WindowSettingsTest, MenuBarModeChosenInTheWindowMenuIsSaved) {
  OpenWindow();
  EXPECT_EQ(StoredMenuBarMode(), "");
  m_window.OnSystemCommand(kSysMenuDynamic);
  EXPECT_EQ(m_window.menu_state().default_mode, "Dynamic");
  EXPECT_EQ(StoredMenuBarMode(), "Dynamic");
  m_window.OnSystemCommand(kSysMenuAlwaysHide);
  EXPECT_EQ(StoredMenuBarMode(), "AlwaysHide");
}

// The next start knows nothing of the first run but its save file: the
// start-up reading takes the stored mode over the settings file's, and the
// main window made after it builds the game's menu bar in that mode.
TEST_F(WindowSettingsTest, MenuBarModeChosenInOneRunIsTheModeOfTheNext) {
  StartupConfig from_settings;
  from_settings.menu_bar_mode = u"AlwaysShow";
  GetConfigState().SetStartupConfig(from_settings);
  EXPECT_FALSE(TakeStoredMenuBarModeForStartup());
  EXPECT_EQ(GetConfigState().GetStartupConfig().menu_bar_mode, u"AlwaysShow");
  OpenWindow();
  m_window.OnSystemCommand(kSysMenuDynamic);
  SetMainWindow(nullptr);
  m_window.Destroy();

  ResetSystemSaveStateForTests();
  GetConfigState().SetStartupConfig(from_settings);
  EngineApp& app = EngineApp::Instance();
  app.ResetForTests();
  app.hooks().load_system_save = [] { return TakeStoredMenuBarModeForStartup(); };
  std::string error;
  ASSERT_TRUE(app.Initialize(&error)) << error;
  int exit_code = 0;
  ASSERT_TRUE(LoadInitialConfig(&exit_code)) << exit_code;
  EXPECT_EQ(GetConfigState().GetStartupConfig().menu_bar_mode, u"Dynamic");
  ASSERT_TRUE(app.CreatePrimaryWindow(&error)) << error;
  MainWindow* window = app.main_window();
  window->platform()->Show();
  Drain();
  InstallWindowSettingHooks();
  EXPECT_EQ(window->menu_state().default_mode, "Dynamic");
  // The pointer away from the band, which would bring an auto-hidden bar.
  window->platform()->SetCursorPos(100, 300);
  ASSERT_TRUE(Menu::Begin("ファイル"));
  ASSERT_TRUE(Menu::Item("終了", "file.exit"));
  Menu::End();
  ASSERT_TRUE(CreateMenuBar());
  EXPECT_TRUE(window->menu_state().auto_hide);
  EXPECT_FALSE(window->platform()->IsMenuBarVisible());
  Menu::Clear();
  app.Shutdown();
  app.ResetForTests();

  // A mode stored in other letters starts as its own spelling.
  ASSERT_TRUE(SaveMenuBarMode("alwayshide"));
  EXPECT_TRUE(TakeStoredMenuBarModeForStartup());
  EXPECT_EQ(GetConfigState().GetStartupConfig().menu_bar_mode, u"AlwaysHide");
  GetConfigState().SetStartupConfig(StartupConfig{});
}

// The window menu applies the game's entries again whenever it opens: one
// added after the last apply shows, one cleared since is gone.
TEST_F(WindowSettingsTest, OpeningTheWindowMenuAppliesTheEntriesAgain) {
  OpenWindow();
  ASSERT_TRUE(AddSystemMenuItem("設定", "settings"));
  EXPECT_EQ(SystemMenuActionOf(0x3000), "");
  m_window.OnSystemMenuOpening();
  EXPECT_EQ(SystemMenuActionOf(0x3000), "settings");
  ClearSystemMenu();
  ASSERT_TRUE(AddSystemMenuItem("情報", "about"));
  m_window.OnSystemMenuOpening();
  EXPECT_EQ(SystemMenuActionOf(0x3000), "about");
  EXPECT_EQ(SystemMenuActionOf(0x3010), "");
}

TEST_F(WindowSettingsTest, SystemMenuEntriesRunTheirRegisteredCode) {
  OpenWindow();
  EXPECT_FALSE(Call("SystemMenu", "addItem", {Arg("  "), Arg("a")}));
  EXPECT_EQ(m_result, "[Line 1] SystemMenu.addItem failed");
  EXPECT_TRUE(SystemMenuItems().empty());
  EXPECT_TRUE(Call("SystemMenu", "addItem", {Arg(" 設定 "), Arg(" settings ")}));
  EXPECT_TRUE(Call("SystemMenu", "addSeparator"));
  EXPECT_TRUE(Call("SystemMenu", "addItem", {Arg("情報"), Arg("about")}));
  EXPECT_TRUE(Call("SystemMenu", "remove", {Arg("nothing")}));
  EXPECT_EQ(m_result, "[Line 1] SystemMenu.remove not found");
  EXPECT_TRUE(Call("SystemMenu", "remove", {Arg("about")}));
  EXPECT_EQ(m_result, "[Line 1] SystemMenu.remove ok");
  ASSERT_EQ(SystemMenuItems().size(), 2u);
  EXPECT_EQ(SystemMenuItems()[0].title, "設定");
  EXPECT_TRUE(Call("SystemMenu", "register", {Arg("settings"), Arg("System.setVarInt(\"picked\", 1);")}));
  EXPECT_TRUE(Call("SystemMenu", "register", {Arg("settings"), Arg("System.setVarInt(\"picked\", 2);")}));
  EXPECT_EQ(m_result, "[Line 1] SystemMenu.register: settings");
  EXPECT_FALSE(Call("SystemMenu", "register", {Arg(" "), Arg("x")}));
  EXPECT_EQ(m_result, "[Line 1] SystemMenu.register requires non-empty actionId");
  EXPECT_TRUE(Call("SystemMenu", "apply"));
  // The first game entry has the first command id; the window hands it on.
  m_window.OnSystemCommand(0x3000);
  EXPECT_EQ(m_engine->GetVarInt("picked"), 2);
  EXPECT_TRUE(Call("SystemMenu", "clear"));
  EXPECT_EQ(m_result, "[Line 1] SystemMenu cleared");
  EXPECT_TRUE(Call("SystemMenu", "apply"));
  EXPECT_FALSE(HandleSystemCommand(0x3000));
}

TEST_F(WindowSettingsTest, MenuTreeFromPathsAndNestingRunsItsActions) {
  EXPECT_TRUE(Call("Menu", "addMenu", {Arg("File")}));
  EXPECT_TRUE(Call("Menu", "addMenu", {Arg("File/Recent")}));
  EXPECT_TRUE(Call("Menu", "addMenu", {Arg("/Recent")}));
  EXPECT_FALSE(Call("Menu", "addMenu", {Arg("Nowhere"), Arg("X")}));
  EXPECT_EQ(m_result, "[Line 1] Menu.addMenu failed");
  EXPECT_TRUE(Call("Menu", "addItem", {Arg("File/Recent"), Arg("a.txt"), Arg("open_a")}));
  EXPECT_TRUE(Call("Menu", "end"));
  EXPECT_EQ(m_result, "[Line 1] Menu.end ok");
  EXPECT_TRUE(Call("Menu", "begin", {Arg("設定")}));
  EXPECT_TRUE(Call("Menu", "item", {Arg("全画面"), Arg("full")}));
  EXPECT_TRUE(Call("Menu", "separator"));
  EXPECT_TRUE(Call("Menu", "end"));
  EXPECT_FALSE(Call("Menu", "item", {Arg("  "), Arg("x")}));
  const std::vector<MenuNode>& tree = Menu::Tree();
  ASSERT_EQ(tree.size(), 3u);
  EXPECT_EQ(tree[0].children[0].title, "Recent");
  EXPECT_EQ(tree[0].children[0].children[0].action, "open_a");
  EXPECT_EQ(tree[1].title, "/Recent");
  ASSERT_EQ(tree[2].children.size(), 2u);
  EXPECT_TRUE(tree[2].children[1].separator);
  // Built without a window too; the window takes it when it is made.
  EXPECT_TRUE(Call("Menu", "apply"));

  OpenWindow();
  EXPECT_TRUE(Call("Menu", "register", {Arg("full"), Arg("System.setVarInt(\"full\", 1);")}));
  EXPECT_TRUE(Call("Menu", "apply"));
  ASSERT_NE(MenuCommandIdOfAction("full"), 0);
  m_window.OnCommand(MenuCommandIdOfAction("full"));
  EXPECT_EQ(m_engine->GetVarInt("full"), 1);
  EXPECT_TRUE(Call("Menu", "addMenuBarShowHideItems", {Arg("設定")}));
  EXPECT_EQ(m_result, "[Line 1] Menu.addMenuBarShowHideItems skipped");
}

TEST_F(WindowSettingsTest, MenuPathsFindTheFirstMenuOfEachPieceAndNoItem) {
  ASSERT_TRUE(Menu::AddMenu("", "File"));
  ASSERT_TRUE(Menu::AddMenu("File", "Recent"));
  ASSERT_TRUE(Menu::AddItem("File", "Open", "file.open"));
  ASSERT_TRUE(Menu::AddMenu("", "File"));  // a second menu of the same title
  const MenuNode* recent = &Menu::Tree()[0].children[0];
  const MenuNode* first_file = &Menu::Tree()[0];
  struct Case {
    const char* path;
    const MenuNode* found;
  };
  for (const Case& c : {Case{"File/Recent", recent}, Case{"File//Recent/", recent}, Case{" File / Recent ", recent},
                        Case{"File", first_file}, Case{"/File/", first_file}, Case{"File/Open", nullptr},
                        Case{"file", nullptr}, Case{"", nullptr}, Case{" / ", nullptr},
                        Case{"File/Recent/Nowhere", nullptr}}) {
    EXPECT_EQ(FindMenuByPath(c.path), c.found) << "'" << c.path << "'";
  }
  // Nothing can be added under an item that has an action.
  EXPECT_FALSE(Call("Menu", "addItem", {Arg("File/Open"), Arg("X"), Arg("x")}));
  EXPECT_EQ(m_result, "[Line 1] Menu.addItem failed");
}

TEST_F(WindowSettingsTest, MenuBeginOpensTopLevelMenusAndEndWithNoneOpenIsOk) {
  EXPECT_TRUE(Call("Menu", "end"));
  EXPECT_EQ(m_result, "[Line 1] Menu.end ok");
  EXPECT_TRUE(Call("Menu", "begin", {Arg("A")}));
  EXPECT_TRUE(Call("Menu", "begin", {Arg("B")}));
  EXPECT_TRUE(Call("Menu", "item", {Arg("x"), Arg("act.x")}));
  EXPECT_TRUE(Call("Menu", "end"));
  EXPECT_TRUE(Call("Menu", "item", {Arg(""), Arg("act.y")}));  // an empty title is accepted in an open menu
  EXPECT_TRUE(Call("Menu", "end"));
  const std::vector<MenuNode>& tree = Menu::Tree();
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree[0].title, "A");
  ASSERT_EQ(tree[0].children.size(), 1u);
  EXPECT_EQ(tree[0].children[0].action, "act.y");
  EXPECT_EQ(tree[1].title, "B");
  ASSERT_EQ(tree[1].children.size(), 1u);
  EXPECT_EQ(tree[1].children[0].action, "act.x");
}

// Ids go depth first from 1000 to every command; only those with an action
// enter cmdActions, and every build numbers from 1000 again.
TEST_F(WindowSettingsTest, MenuApplyNumbersCommandsFrom1000AndRenumbersOnEveryBuild) {
  ASSERT_TRUE(Menu::AddMenu("", "File"));
  ASSERT_TRUE(Menu::AddItem("File", "Open", "file.open"));
  ASSERT_TRUE(Menu::AddItem("File", "Note", ""));
  ASSERT_TRUE(Menu::AddSeparator("File"));
  ASSERT_TRUE(Menu::AddMenu("File", "Sub"));
  ASSERT_TRUE(Menu::AddItem("File/Sub", "Deep", "file.deep"));
  ASSERT_TRUE(Menu::AddMenu("", "Empty"));  // a plain command without action
  ASSERT_TRUE(Menu::AddItem("", "Quit", "file.exit"));
  const std::map<std::uint32_t, std::string> expected = {{1000, "file.open"}, {1002, "file.deep"}, {1004, "file.exit"}};
  for (int build = 0; build < 2; ++build) {
    DebugCapture capture;
    EXPECT_TRUE(Call("Menu", "apply"));
    EXPECT_EQ(m_result, "[Line 1] Menu.apply ok");
    std::map<std::uint32_t, std::string> got;
    for (const auto& [id, entry] : MenuCommandActions()) got[id] = entry.action;
    EXPECT_EQ(got, expected) << "build " << build;
    EXPECT_NE(capture.Text().find("[Menu] CreateMenuBar: items=3 nativeMenu="), std::string::npos);
    EXPECT_NE(capture.Text().find(" cmdActions=3\n"), std::string::npos);
  }
}

TEST_F(WindowSettingsTest, MenuCommandsGoToTheHandlerUnlessAnEyecatchPlays) {
  std::vector<std::string> handled;
  SetMenuActionHandler([&](const std::string& id) { handled.push_back(id); });
  EXPECT_FALSE(EnableMenuItemsByAction("file.open", false)) << "nothing is built yet";
  ASSERT_TRUE(Menu::AddItem("", "Open", "file.open"));
  ASSERT_TRUE(Menu::AddItem("", "Fonts", "font_settings"));
  ASSERT_TRUE(CreateMenuBar());
  {
    DebugCapture capture;
    EXPECT_FALSE(HandleCommand(5));
    EXPECT_EQ(capture.Text(), "[Menu] HandleCommand: id=5 not in cmdActions (size=2)\n");
  }
  EXPECT_TRUE(HandleCommand(1000));
  EXPECT_EQ(handled, (std::vector<std::string>{"file.open"}));
  RaiseEyecatchCount();
  {
    DebugCapture capture;
    EXPECT_TRUE(HandleCommand(1000)) << "swallowed, not refused";
    EXPECT_NE(capture.Text().find("[Menu] アイキャッチの間なので見送り: file.open\n"), std::string::npos);
  }
  LowerEyecatchCount();
  EXPECT_EQ(handled.size(), 1u);
  EXPECT_TRUE(EnableMenuItemsByAction("font_settings", false));
  EXPECT_FALSE(MenuCommandActions().at(1001).enabled);
  EXPECT_FALSE(EnableMenuItemsByAction("font_settings", false)) << "nothing changed";
  EXPECT_FALSE(EnableMenuItemsByAction("font", true)) << "the action must match exactly";
  EXPECT_FALSE(MenuCommandActions().at(1001).enabled);
  SetMenuActionHandler(nullptr);
  DebugCapture capture;
  EXPECT_FALSE(HandleCommand(1000));
  EXPECT_NE(capture.Text().find("[Menu] HandleCommand: no handler found\n"), std::string::npos);
}

// The check rules of the setting items, one fixture of commands per case.
TEST(MenuChecks, SettingItemsAreCheckedFromTheSettings) {
  struct Item {
    const char* action;
    int menu;
  };
  struct Case {
    const char* name;
    std::vector<Item> items;
    std::function<void(MenuCheckSettings*)> set;
    std::vector<int> expected;  ///< per item: 1 checked, 0 cleared, -1 no setting item
  };
  const std::vector<Case> cases = {
      {"the first of two 60 items", {{"screen.fps.30", 1}, {"screen.fps.60", 1}, {"screen.fps.60", 1}},
       [](MenuCheckSettings* s) { s->fps = 60; }, {0, 1, 0}},
      {"each menu checks its own first match", {{"screen.fps.60", 1}, {"screen.fps.60", 2}},
       [](MenuCheckSettings* s) { s->fps = 60; }, {1, 1}},
      {"rate 0 reads as 60", {{"screen.fps.30", 1}, {"screen.fps.60", 1}},
       [](MenuCheckSettings* s) { s->fps = 0; }, {0, 1}},
      {"rate 5000 reads as unlimited", {{"screen.fps.120", 1}, {"screen.fps.unlimited", 1}},
       [](MenuCheckSettings* s) { s->fps = 5000; }, {0, 1}},
      {"no frame rate item matches", {{"screen.fps.30", 1}, {"screen.fps.0", 1}, {"screen.fps.6O", 1}},
       [](MenuCheckSettings* s) { s->fps = 60; }, {0, -1, -1}},
      {"window size in a window",
       {{"screen.size.1280x720", 1}, {"screen.size.1280X720", 1}, {"screen.size.1280x720x", 1}, {"screen.size.0x720", 1}},
       [](MenuCheckSettings* s) { s->client_width = 1280, s->client_height = 720; }, {1, -1, -1, -1}},
      {"window size in full screen", {{"screen.size.1280x720", 1}, {"screen.window", 1}, {"screen.fullscreen", 1}},
       [](MenuCheckSettings* s) { s->full_screen = true, s->client_width = 1280, s->client_height = 720; }, {0, 0, 1}},
      {"full-screen kinds ignore letter case",
       {{"screen.fullscreen.dx12", 1}, {"screen.fullscreen.win32", 1}},
       [](MenuCheckSettings* s) { s->full_screen = true, s->screen_mode = "directx12"; }, {1, 0}},
      {"multi-core off splits once", {{"screen.split.1", 1}, {"screen.split.4", 1}},
       [](MenuCheckSettings* s) { s->multi_core = false, s->core_count = 4; }, {1, 0}},
      {"multi-core on", {{"screen.split.1", 1}, {"screen.split.4", 1}},
       [](MenuCheckSettings* s) { s->multi_core = true, s->core_count = 4; }, {0, 1}},
      {"render settings", {{"screen.scale.center", 1}, {"screen.filter.sharp", 1}, {"screen.vsync.off", 1},
                            {"screen.gpu.low", 1}, {"screen.aspect.square", 1}, {"screen.topmost.on", 1}, {"game.save", 1}},
       [](MenuCheckSettings* s) {
         s->scale_mode = 2, s->filter = 2, s->vsync = false, s->gpu_preference = 2, s->aspect = 1, s->top_most = true;
       },
       {1, 1, 1, 1, 1, 1, -1}},
  };
  for (const Case& c : cases) {
    std::map<std::uint32_t, MenuCommandEntry> commands;
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      commands[1000 + static_cast<std::uint32_t>(i)] = MenuCommandEntry{c.items[i].action, c.items[i].menu};
    }
    MenuCheckSettings settings;
    c.set(&settings);
    const std::map<std::uint32_t, bool> checks = ComputeMenuChecks(commands, settings);
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      const auto it = checks.find(1000 + static_cast<std::uint32_t>(i));
      const int got = it == checks.end() ? -1 : it->second ? 1 : 0;
      EXPECT_EQ(got, c.expected[i]) << c.name << ": " << c.items[i].action;
    }
  }
}

TEST_F(WindowSettingsTest, MenuHandleRunsRegisteredCode) {
  EXPECT_TRUE(Call("Menu", "register", {Arg("open"), Arg("")}));
  EXPECT_EQ(m_result, "[Line 1] Menu.register removed: open");
  EXPECT_FALSE(Call("Menu", "handle", {Arg("open")}));
  EXPECT_EQ(m_result, "[Line 1] Menu.handle unknown id: open");
  EXPECT_TRUE(Call("Menu", "register", {Arg("bad"), Arg("System.setVarInt(")}));
  EXPECT_FALSE(Call("Menu", "handle", {Arg("bad")}));
  EXPECT_TRUE(m_result.starts_with("[Line 1] Menu.handle: bad -> ")) << m_result;
  EXPECT_TRUE(Call("Menu", "register", {Arg("ok"), Arg("System.setVarInt(\"h\", 5);")}));
  EXPECT_TRUE(Call("Menu", "handle", {Arg(" ok ")}));
  EXPECT_EQ(m_result, "[Line 1] Menu.handle: ok");
  EXPECT_EQ(m_engine->GetVarInt("h"), 5);
  EXPECT_TRUE(Call("Menu", "clear"));
  EXPECT_FALSE(Call("Menu", "handle", {Arg("ok")}));
}

}  // namespace
}  // namespace torvex::testing
