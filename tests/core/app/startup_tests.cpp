// Services started in order and stopped in reverse, the game-data rule, the
// start-up prefetch across two starts, the shutdown watchdog and the
// ticking-flag log.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "runtime/core/app/engine_app.h"
#include "runtime/core/app/main_window.h"
#include "runtime/core/app/run_loop.h"
#include "runtime/core/app/startup_prefetch.h"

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
  SetMainLoopTicking(false);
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
