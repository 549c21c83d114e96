// Services started in order and stopped in reverse, the game-data rule, the
// start-up prefetch across two starts, the shutdown watchdog, the end for a
// lost display and the ticking-flag log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>

#include <QtGlobal>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "runtime/core/exit_codes.h"
#include "runtime/core/shell/engine_app.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/shell/startup_prefetch.h"
#include "runtime/core/config_state.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/settings_text.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

fs::path MakeTempDir(const char* name) {
  fs::path dir = fs::temp_directory_path() / (std::string("torvex_app_") + name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(EngineAppServices, StartInOrderStopInReverse) {
  ASSERT_TRUE(InitPump(nullptr, nullptr));
  EngineApp& app = EngineApp::Instance();
  app.ResetForTests();
  std::vector<std::string> log;
  auto start = [&](const char* name) {
    return [&log, name](std::string*) {
      log.push_back(std::string("+") + name);
      return true;
    };
  };
  auto stop = [&](const char* name) { return [&log, name] { log.push_back(std::string("-") + name); }; };
  EngineHooks& hooks = app.hooks();
  hooks.init_physics = start("physics");
  hooks.stop_physics = stop("physics");
  hooks.init_render_core = [&](std::string*) {
    log.push_back(HostWindow::Get() != nullptr ? "+render(window)" : "+render(no window)");
    return true;
  };
  hooks.stop_render_core = stop("render");
  hooks.init_audio = [&](std::string* error) {
    log.push_back("+audio failed");
    *error = "no device";
    return false;
  };
  hooks.stop_audio = stop("audio");
  hooks.init_script_system = start("script");
  hooks.stop_script_system = stop("script");
  hooks.unload_plugins = stop("plugins");
  hooks.pack_archive_shutdown = stop("packs");
  DebugCapture capture;
  std::string error;
  ASSERT_TRUE(app.Initialize(&error)) << error;
  EXPECT_TRUE(capture.Contains("[Startup] AudioSystem::Initialize failed (non-fatal)"));
  EXPECT_EQ(app.StartedServices(), (std::vector<std::string>{"physics", "main window", "render core", "graphics",
                                                             "resource manager", "script system"}));
  ASSERT_TRUE(app.CreatePrimaryWindow(&error)) << error;
  EXPECT_EQ(HostWindow::Get(), app.main_window()->handle());
  EXPECT_TRUE(app.main_window()->platform()->IsMenuBarVisible());
  app.Shutdown();
  app.Shutdown();
  EXPECT_EQ(log, (std::vector<std::string>{"+physics", "+render(window)", "+audio failed", "+script", "-plugins",
                                           "-script", "-render", "-physics", "-packs"}));
  EXPECT_EQ(HostWindow::Get(), nullptr);
  app.ResetForTests();
}

TEST(EngineAppServices, FatalFailureStopsStartUp) {
  ASSERT_TRUE(InitPump(nullptr, nullptr));
  EngineApp& app = EngineApp::Instance();
  app.ResetForTests();
  bool script_started = false;
  app.hooks().init_graphics = [](std::string* error) {
    *error = "no Vulkan";
    return false;
  };
  app.hooks().init_script_system = [&](std::string*) { return script_started = true; };
  std::string error;
  EXPECT_FALSE(app.Initialize(&error));
  EXPECT_NE(error.find("graphics: no Vulkan"), std::string::npos);
  EXPECT_FALSE(script_started);
  app.ResetForTests();
}

// The order and the stops of LoadInitialConfig: a pack refusal (strict
// build) ends start-up with exit code 1 before any script; an unreadable
// Config with 2; otherwise the settings tool's defaults reach their receiver
// before the Config script and the stored graphics settings are applied.
// A kept frame comes back only where its title bar can still be taken hold
// of: most of the bar's height and 120 pixels of its width (or all of a
// narrower frame) on one screen's available area.
TEST(SavedFramePlace, ComesBackOnlyWhereItsTitleBarIsOnAScreen) {
  const std::vector<DesktopRect> two = {{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}};
  const struct {
    DesktopRect frame;
    std::vector<DesktopRect> areas;
    bool on;
  } cases[] = {
      {{200, 150, 1282, 751}, two, true},
      {{2000, 100, 1282, 751}, two, true},              // on the second screen
      {{1200, 100, 1282, 751}, two, true},              // across both
      {{1160, 100, 1282, 751}, {{0, 0, 1280, 1024}}, true},   // 120 columns left on it
      {{1161, 100, 1282, 751}, {{0, 0, 1280, 1024}}, false},  // 119
      {{-1162, 100, 1282, 751}, {{0, 0, 1280, 1024}}, true},  // 120 at the left edge
      {{-1163, 100, 1282, 751}, {{0, 0, 1280, 1024}}, false},
      {{200, -15, 1282, 751}, two, true},               // half the bar above the top
      {{200, -16, 1282, 751}, two, false},
      {{200, 1010, 1282, 751}, {{0, 0, 1280, 1024}}, false},  // 14 rows of the bar on it
      {{5000, 5000, 1282, 751}, two, false},            // a screen that is gone
      {{3300, 100, 1282, 751}, {{0, 0, 1280, 1024}}, false},
      {{1200, 100, 60, 40}, {{0, 0, 1280, 1024}}, true},       // all of a narrow frame
      {{1221, 100, 60, 40}, {{0, 0, 1280, 1024}}, false},
      {{200, 150, 0, 751}, two, false},                 // an empty rectangle
      {{200, 150, 1282, 751}, {}, false},               // no screen known
      {{2147483000, 2147483000, 32768, 32768}, two, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SavedFrameIsOnAScreen(c.frame, c.areas), c.on) << c.frame.x << "," << c.frame.y << " " << c.frame.width;
  }
}

TEST(LoadInitialConfig, StopsAndSteps) {
  EngineApp& app = EngineApp::Instance();
  app.ResetForTests();
  std::vector<std::string> log;
  EngineHooks& hooks = app.hooks();
  bool refuse = true;
  bool config_readable = false;
  hooks.mount_packs = [&](std::string* error) {
    log.push_back("packs");
    if (refuse) *error = "refused packs";
    return !refuse;
  };
  hooks.set_author_config_defaults = [&](const std::vector<std::pair<std::string, std::int32_t>>& list) {
    log.push_back("author " + std::to_string(list.size()));
  };
  hooks.load_system_save = [&] {
    log.push_back("save");
    return true;
  };
  hooks.load_graphics_settings = [](GraphicsSettings* settings) {
    settings->vsync = 0;
    settings->gpu_preference = 2;
    return true;
  };
  hooks.apply_graphics_settings = [&](const GraphicsSettings& settings) {
    log.push_back("graphics " + std::to_string(settings.gpu_preference));
  };
  hooks.run_config_script = [&](std::string* error) {
    log.push_back("config");
    if (!config_readable) *error = "system/Config を読めません";
    return config_readable;
  };
  SetAuthorSettingsPackReader([] { return std::optional<std::string>("[GameConfig]\nconfig.volume=80\n"); });

  DebugCapture capture;
  int exit_code = 0;
  EXPECT_FALSE(LoadInitialConfig(&exit_code));
  EXPECT_EQ(exit_code, 1);
  EXPECT_EQ(log, std::vector<std::string>{"packs"});
  EXPECT_TRUE(capture.Contains("起動をやめます: refused packs"));

  refuse = false;
  log.clear();
  exit_code = 0;
  EXPECT_FALSE(LoadInitialConfig(&exit_code));
  EXPECT_EQ(exit_code, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"packs", "author 1", "save", "graphics 2", "config"}));
  EXPECT_TRUE(capture.Contains("[描画の設定] 記録=1 垂直同期=0 GPU の選び方=2"));

  config_readable = true;
  log.clear();
  EXPECT_TRUE(LoadInitialConfig(&exit_code));
  EXPECT_EQ(log.back(), "config");
  SetAuthorSettingsPackReader(nullptr);
  GetConfigState().SetGraphicsSettings(GraphicsSettings{});
  app.ResetForTests();
}

// No modal box waits on a screen that nobody sees; its text is still logged.
TEST(StartupNotices, NameTheUnreadableScriptWithoutWaiting) {
  ASSERT_TRUE(InitPump(nullptr, nullptr));
  ASSERT_EQ(PumpPlatformName(), "offscreen");
  ResetRunModeForTests();  // no script reported unreadable yet, as at a start
  DebugCapture capture;
  ShowStartupNotices();
  EXPECT_TRUE(capture.Contains("[Startup] 起動時の通知: なし"));
  ReportUnreadableScriptV2(u"/game/script/system/Initialize.tsf");
  ShowStartupNotices();  // would block in a modal loop if shown offscreen
  EXPECT_TRUE(capture.Contains("起動時の通知: 暗号化されたスクリプトを開けませんでした:\n/game/script/system/Initialize.tsf"));
  EXPECT_TRUE(capture.Contains("[Dialog] Torvex: "));
}

TEST(RunModeTitle, FollowsSetRunMode) {
  ASSERT_TRUE(InitPump(nullptr, nullptr));
  EngineApp& app = EngineApp::Instance();
  app.ResetForTests();
  std::string error;
  ASSERT_TRUE(app.Initialize(&error)) << error;
  PlatformWindow* window = app.main_window()->platform();
  window->SetTitle("Sample game title");
  InstallRunModeTitleListener();
  SetRunMode("debug");
  SetRunMode(" DEV ");
  EXPECT_EQ(window->Title(), "Sample game title [Debug Mode | 0.0 FPS]");
  SetRunMode("release");
  EXPECT_EQ(window->Title(), "Sample game title");
  SetRunModeListener(nullptr);
  app.ResetForTests();
}

// SIGTERM, SIGINT and SIGHUP (a closed terminal, a dropped login) raise the
// quit latch at once, before any pump has run, so every step of start-up can
// see it.
TEST(QuitSignal, RaisesTheLatchWithoutAPump) {
  InstallQuitSignalHandlers();
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    ClearQuit();
    ASSERT_EQ(::raise(signal_number), 0);
    EXPECT_TRUE(IsQuitPending());
    EXPECT_EQ(QuitExitCode(), 0);
    PumpPendingMessages();
  }
  ClearQuit();
}

// A program started to outlive a hangup (nohup leaves SIGHUP ignored) keeps
// it ignored: the hangup is no quit. In a process of its own, whose handlers
// are installed there for the first time.
TEST(QuitSignal, AHangupTheStartIgnoredStaysIgnored) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool ignored : {true, false}) {
    SCOPED_TRACE(ignored ? "ignored" : "default");
    EXPECT_EXIT(
        {
          ::signal(SIGHUP, ignored ? SIG_IGN : SIG_DFL);
          InstallQuitSignalHandlers();
          ::raise(SIGHUP);
          std::_Exit(IsQuitPending() ? 7 : 8);
        },
        ::testing::ExitedWithCode(ignored ? 8 : 7), "");
  }
}

// The compositor's end as the toolkit tells it: a warning on its event
// thread, which hands the end to the main thread and waits. While the end's
// window-state step runs, the toolkit tells of the loss again, where it met
// the broken connection once more: on the main thread (the step reached the
// toolkit) or on another of its threads, and ends the process with status 1
// once its warning returns (played here by the code that warned). The end
// goes on (on the main thread it gives the step up) to its last step, and
// the process ends with the status of a lost display. Each in a process of
// its own, whose end it is.
TEST(DisplayLostEnd, ASecondWarningDuringTheEndGoesOnWithTheEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool on_main_thread : {true, false}) {
    SCOPED_TRACE(on_main_thread ? "told on the main thread" : "told on another thread");
    EXPECT_EXIT(
        {
          if (!InitPump(nullptr, nullptr)) std::_Exit(9);
          EngineApp& app = EngineApp::Instance();
          app.ResetForTests();
          EngineHooks& hooks = app.hooks();
          hooks.save_persistent_state = [] { std::fprintf(stderr, "step: persistent state\n"); };
          hooks.save_window_state = [on_main_thread] {
            std::fprintf(stderr, "step: window state\n");
            const auto tell = [] {
              qWarning("The Wayland connection broke. Did the Wayland compositor die?");
              std::fprintf(stderr, "the toolkit ends the process\n");
              std::_Exit(1);
            };
            if (on_main_thread) tell();
            // Another thread's end would come at once; the step waits two
            // seconds for it.
            std::thread(tell).detach();
            std::this_thread::sleep_for(std::chrono::seconds(2));
          };
          hooks.save_extras_if_dirty = [] { std::fprintf(stderr, "step: extras\n"); };
          SetDisplayLostHandler([&app] { app.EndForLostDisplay(); });
          std::thread([] { qWarning("The Wayland connection broke. Did the Wayland compositor die?"); }).detach();
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          while (std::chrono::steady_clock::now() < deadline) WaitEventOrMessage(nullptr, 10);
          std::_Exit(8);
        },
        ::testing::ExitedWithCode(kExitDisplayLost), "step: persistent state\nstep: window state\nstep: extras\n");
  }
}

TEST(GameData, FoundBesideTheExecutable) {
  struct Case {
    const char* make;
    bool folder;
    const char* expected;
  } cases[] = {
      {"GameData", true, "GameData"}, {"data0", true, "data0"},      {"Data12", true, "Data12"},
      {"data0.taf", false, "data0.taf"}, {"script/system", true, "script/system"},
      {"datafiles", true, ""},      {"readme.txt", false, ""},      {"script", true, ""},
      {"script/startup.txt", false, "script/startup.txt"},  {"script/STARTUP.TSF", false, "script/startup.tsf"},
      {"script/startup.txt/x", false, ""},  // a folder named like the script is not one
  };
  for (const Case& c : cases) {
    fs::path dir = MakeTempDir("gamedata");
    if (c.folder) {
      fs::create_directories(dir / c.make);
    } else {
      fs::create_directories((dir / c.make).parent_path());
      ASSERT_TRUE(WriteWholeFile((dir / c.make).string(), "x"));
    }
    EXPECT_EQ(FindGameData(dir.string()), c.expected) << c.make;
    fs::remove_all(dir);
  }
  EXPECT_EQ(FindGameData(""), "");
}

TEST(StartupPrefetch, SecondStartReadsWhatTheFirstRecorded) {
  ResetStartupPrefetchForTests();
  fs::path dir = MakeTempDir("prefetch");
  SetStartupPrefetchDirectory(dir.string());
  std::string a = (dir / "a.png").string(), b = (dir / "b.tsf").string();
  ASSERT_TRUE(WriteWholeFile(a, "aaaa"));
  ASSERT_TRUE(WriteWholeFile(b, "bbbb"));

  StartStartupPrefetch();  // first start: no list yet
  EXPECT_TRUE(GetPrefetchListOfPreviousStart().empty());
  ASSERT_TRUE(IsStartupPrefetchRecording());
  ASSERT_NE(StartupPrefetchReadHook.load(), nullptr);
  StartupPrefetchReadHook.load()(Utf8ToWide(a).c_str(), nullptr);
  RecordPrefetchFile.load()(nullptr, b.c_str());
  PrefetchRecordHook.load()(nullptr, "pack:///system/Config.tsf");  // packs are not recorded
  RecordPrefetchFile.load()(nullptr, a.c_str());                    // recorded once
  DebugCapture capture;
  EndStartupPrefetchRecording("title");
  EXPECT_TRUE(capture.Contains("[先読み] title（一覧の保存 2 件）"));
  EXPECT_EQ(StartupPrefetchReadHook.load(), nullptr) << "hooks are removed after the recording";
  EndStartupPrefetchRecording("again");  // nothing happens
  EXPECT_FALSE(capture.Contains("again"));

  ResetStartupPrefetchForTests();
  SetStartupPrefetchDirectory(dir.string());
  StartStartupPrefetch();  // second start
  EXPECT_EQ(GetPrefetchListOfPreviousStart(), (std::vector<std::string>{a, b}));
  JoinStartupPrefetch();
  EXPECT_EQ(GetPrefetchReadCount(), 2u);
  ResetStartupPrefetchForTests();
  fs::remove_all(dir);
}

// Loaders report game paths the Windows way (`script\system\Config.txt`,
// any case); the list must name the real file, and the read-ahead must skip
// what is not a regular file instead of waiting on it.
TEST(StartupPrefetch, RecordsResolvedPathsAndReadsOnlyRegularFiles) {
  ResetStartupPrefetchForTests();
  fs::path dir = MakeTempDir("prefetch_resolved");
  SetStartupPrefetchDirectory(dir.string());
  fs::create_directories(dir / "script" / "system");
  const std::string config = (dir / "script" / "system" / "Config.txt").string();
  ASSERT_TRUE(WriteWholeFile(config, "// config"));
  const std::string fifo = (dir / "fifo.png").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  StartStartupPrefetch();
  RecordPrefetchFile.load()(nullptr, (dir.string() + "/SCRIPT\\system\\config.TXT").c_str());
  RecordPrefetchFile.load()(nullptr, fifo.c_str());
  EndStartupPrefetchRecording("title");

  ResetStartupPrefetchForTests();
  SetStartupPrefetchDirectory(dir.string());
  StartStartupPrefetch();
  EXPECT_EQ(GetPrefetchListOfPreviousStart(), (std::vector<std::string>{config, fifo}));
  auto joined = std::async(std::launch::async, [] { JoinStartupPrefetch(); });
  if (joined.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // let the worker go
    if (writer >= 0) close(writer);
    FAIL() << "the read-ahead waited on a FIFO";
  }
  EXPECT_EQ(GetPrefetchReadCount(), 1u) << "only the regular file is read";
  ResetStartupPrefetchForTests();
  fs::remove_all(dir);
}

TEST(StartupPrefetch, ForeignListIsIgnored) {
  ResetStartupPrefetchForTests();
  fs::path dir = MakeTempDir("prefetch_bad");
  SetStartupPrefetchDirectory(dir.string());
  ASSERT_TRUE(WriteWholeFile((dir / kPrefetchListName).string(), "not a list\n/etc/passwd\n"));
  StartStartupPrefetch();
  EXPECT_TRUE(GetPrefetchListOfPreviousStart().empty());
  ResetStartupPrefetchForTests();
  fs::remove_all(dir);
}

TEST(MainLoopTicking, ChangesAreLoggedAndBurstsSuppressed) {
  ManualClock clock;
  clock.AdvanceMs(100000);
  // A test before may have left the loop ticking or logged a change
  // lately: the change to false is then logged now, and the lines of the
  // next change are the test's once the quiet time is over.
  SetMainLoopTicking(false);
  clock.AdvanceMs(2500);
  DebugCapture capture;
  SetMainLoopTicking(true);
  EXPECT_TRUE(capture.Contains("[Torvex] DIAG: SetMainLoopTicking(true) [changed from 0]"));
  capture.Clear();
  SetMainLoopTicking(true);  // no change, no line
  SetMainLoopTicking(false);
  SetMainLoopTicking(true);
  EXPECT_EQ(capture.Text(), "") << "changes within 2000 ms are counted only";
  clock.AdvanceMs(2500);
  SetMainLoopTicking(false);
  EXPECT_TRUE(capture.Contains("[Torvex] DIAG: SetMainLoopTicking toggled 2 times (suppressed)"));
  EXPECT_TRUE(capture.Contains("[Torvex] DIAG: SetMainLoopTicking(false) [changed from 1]"));
  EXPECT_FALSE(IsMainLoopTicking());
}

}  // namespace
}  // namespace torvex
