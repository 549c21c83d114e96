#include "runtime/core/shell/engine_app.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/shell/startup_prefetch.h"
#include "runtime/core/command_line.h"
#include "runtime/core/config_ini.h"
#include "runtime/core/config_state.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/exit_codes.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/single_instance.h"
#include "runtime/core/crash_log.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/dev_switches.h"
#include "runtime/core/settings_text.h"
#include "runtime/core/user_config.h"
#include "runtime/core/work_key.h"

namespace torvex {
namespace {

constexpr const char* kVersionText = "torvex 0.1.0";
constexpr std::uint32_t kShutdownWatchdogMs = 8000;

// Ends the process at once with `code`, the logs written out first: for an
// end that cannot go through the toolkit's teardown.
[[noreturn]] void FlushLogsAndExit(int code) {
  DiagLog::Flush();
  ForceFlushDebugLog();
  std::fflush(nullptr);
  std::_Exit(code);
}

SingleInstanceLock g_single_instance;
// While the lock is held: a later start of the same game asks this copy to
// bring its window to the front.
SingleInstanceBeacon g_single_instance_beacon;

// The key of the start-up check: the configured one, else the game folder.
std::string SingleInstanceKeyText() {
  const PendingSingleInstance pending = GetPendingSingleInstance();
  return pending.key.empty() ? GetExeDirectory() : pending.key;
}

bool RunServiceHook(const ServiceStart& hook, const char* name, std::string* error) {
  if (!hook) {
    DiagLog::Writef("[Startup] %s: 未接続（何もしない）", name);
    return true;
  }
  return hook(error);
}

// One lock per game folder in the first of the user's runtime folders that
// takes it; the lock goes with the process. Only when every folder refuses
// does the game run without the check, and one line names each folder and
// its reason.
bool AcquireSingleInstanceLock(std::string* error) {
  if (g_single_instance.held()) return true;
  const PendingSingleInstance pending = GetPendingSingleInstance();
  if (pending.on_set && !pending.on) {
    DiagLog::Write("[SingleInstance] SingleInstance=false: 多重起動を確かめません");
    return true;
  }
  const std::string key = SingleInstanceKeyText();
  DiagLog::Writef("[SingleInstance] 確かめます（キー: %s）", pending.key.empty() ? "ゲームのフォルダ" : "設定");
  std::string why;
  if (g_single_instance.Acquire(key, {}, &why)) return true;
  if (why != "already running") {
    DiagLog::Writef("[SingleInstance] どのフォルダにもロックファイルを作れないので、多重起動を確かめずに続けます: %s",
                    why.c_str());
    return true;
  }
  if (error != nullptr) *error = "another torvex is already running this game (" + key + ")";
  return false;
}

const char* HelpText() {
  return "Usage: torvex [options]\n"
         "Plays the game whose data lies beside the executable.\n\n"
         "Options:\n"
         "  --help                     show this text and exit\n"
         "  --version                  show the version and exit\n"
         "  --start-scenario=<file>    start at this scenario file (authors)\n"
         "  --start-label=<label>      start at this label (authors)\n"
         "  --start-line=<n>           start at this line, 1..9999999 (authors)\n"
         "  --smoke-test-systemdata    create, load and save the system save, then exit\n"
         "  --systemsave-mode=<c|z>    write mode of the system save\n\n"
         "Environment: TORVEX_RUNMODE=1 turns the diagnostic log (torvex_diag.log) on.\n";
}

std::string GraphicsFailureText(const std::string& error) {
  return "描画の準備ができません（" + error +
         "）。Vulkan 1.1 の環境が必要です。ソフトウェア描画は環境変数 TORVEX_FORCE_WARP=1 で選べます。";
}

}  // namespace

void LogStartupStep(const char* step) { DiagLog::Writef("[Startup] %s", step); }

EngineApp& EngineApp::Instance() {
  static EngineApp app;
  return app;
}

void EngineApp::RegisterService(std::string name, ServiceStart start, ServiceStop stop, bool fatal) {
  RegisterBuiltinServices();
  m_services.push_back(Service{std::move(name), std::move(start), std::move(stop), fatal, false});
}

void EngineApp::RegisterBuiltinServices() {
  if (m_builtins) return;
  m_builtins = true;
  // The hooks are read when the service starts, so they may be filled late.
  auto hook_start = [this](ServiceStart EngineHooks::*member, const char* name) {
    return [this, member, name](std::string* error) { return RunServiceHook(m_hooks.*member, name, error); };
  };
  auto hook_stop = [this](ServiceStop EngineHooks::*member) {
    return [this, member] {
      if (m_hooks.*member) (m_hooks.*member)();
    };
  };
  m_services.push_back({"physics", hook_start(&EngineHooks::init_physics, "physics"),
                        hook_stop(&EngineHooks::stop_physics), true, false});
  m_services.push_back({"main window",
                        [this](std::string* error) {
                          m_main_window = std::make_unique<MainWindow>();
                          WindowCreateInfo info;
                          info.title = "Torvex";
                          info.visible = false;
                          if (!m_main_window->Create(info, error)) {
                            m_main_window.reset();
                            return false;
                          }
                          SetMainWindow(m_main_window.get());
                          HostWindow::Set(m_main_window->handle());
                          return true;
                        },
                        [this] {
                          SetMainWindow(nullptr);
                          if (m_main_window) m_main_window->Destroy();
                          m_main_window.reset();
                        },
                        true, false});
  m_services.push_back({"render core", hook_start(&EngineHooks::init_render_core, "render core"),
                        hook_stop(&EngineHooks::stop_render_core), true, false});
  m_services.push_back({"graphics", hook_start(&EngineHooks::init_graphics, "graphics"),
                        hook_stop(&EngineHooks::stop_graphics), true, false});
  m_services.push_back({"audio", hook_start(&EngineHooks::init_audio, "audio"), hook_stop(&EngineHooks::stop_audio),
                        false, false});
  m_services.push_back({"resource manager", hook_start(&EngineHooks::init_resource_manager, "resource manager"),
                        hook_stop(&EngineHooks::stop_resource_manager), true, false});
  m_services.push_back({"script system", hook_start(&EngineHooks::init_script_system, "script system"),
                        hook_stop(&EngineHooks::stop_script_system), true, false});
}

bool EngineApp::Initialize(std::string* error) {
  RegisterBuiltinServices();
  m_shut_down = false;
  SetConsoleErrorOutput(true);
  for (Service& service : m_services) {
    if (service.started) continue;
    DiagLog::Writef("[Startup] 初期化: %s", service.name.c_str());
    std::string service_error;
    if (!service.start || service.start(&service_error)) {
      service.started = true;
      continue;
    }
    if (service.name == "audio") {
      DiagLog::Write("[Startup] AudioSystem::Initialize failed (non-fatal)");
      continue;
    }
    if (!service.fatal) {
      DiagLog::Writef("[Startup] %s の初期化に失敗（続行）: %s", service.name.c_str(), service_error.c_str());
      continue;
    }
    DiagLog::Writef("[Startup] %s の初期化に失敗: %s", service.name.c_str(), service_error.c_str());
    if (error != nullptr) *error = service.name + ": " + service_error;
    return false;
  }
  return true;
}

namespace {

// The rows of a frame's top taken as its title bar, and the width of it that
// must stay on a screen for the player to take hold of it.
constexpr int kTitleBandRows = 30;
constexpr int kTitleBandReach = 120;

// The window opens where the player left it when that place is on a screen
// there is now; full screen, and a place on a screen that is gone, keep the
// window system's placement.
void PlaceAtSavedFrame(PlatformWindow* window, const WindowConfig& config) {
  if (!config.has_saved_frame) return;
  if (ScreenModeCode(GetConfigState().GetDisplayConfig().screen_mode) != 0 || window->IsFullScreen()) return;
  const std::int64_t width = std::int64_t{config.saved_frame_right} - config.saved_frame_left;
  const std::int64_t height = std::int64_t{config.saved_frame_bottom} - config.saved_frame_top;
  const DesktopRect frame{config.saved_frame_left, config.saved_frame_top,
                          static_cast<int>(std::clamp<std::int64_t>(width, 0, kMaxClientSize * 2)),
                          static_cast<int>(std::clamp<std::int64_t>(height, 0, kMaxClientSize * 2))};
  // A platform that shows nothing knows no screens: there is no place to keep.
  const std::vector<DesktopRect> areas = GetScreenAvailableAreas();
  if (areas.empty()) return;
  if (!SavedFrameIsOnAScreen(frame, areas)) {
    DiagLog::Writef("[窓の位置] 前回の位置 (%d,%d) はどの画面にも掛からないので、既定の位置に出します\n", frame.x, frame.y);
    return;
  }
  window->SetFramePosition(frame.x, frame.y);
  DiagLog::Writef("[窓の位置] 前回の位置 (%d,%d) に出します\n", frame.x, frame.y);
}

}  // namespace

bool SavedFrameIsOnAScreen(const DesktopRect& frame, const std::vector<DesktopRect>& areas) {
  if (frame.Empty()) return false;
  const std::int64_t band_rows = std::min(frame.height, kTitleBandRows);
  const std::int64_t reach = std::min(frame.width, kTitleBandReach);
  for (const DesktopRect& area : areas) {
    if (area.Empty()) continue;
    const std::int64_t left = std::max<std::int64_t>(frame.x, area.x);
    const std::int64_t right = std::min<std::int64_t>(std::int64_t{frame.x} + frame.width, std::int64_t{area.x} + area.width);
    const std::int64_t top = std::max<std::int64_t>(frame.y, area.y);
    const std::int64_t bottom = std::min<std::int64_t>(std::int64_t{frame.y} + band_rows, std::int64_t{area.y} + area.height);
    if (right - left >= reach && 2 * (bottom - top) >= band_rows) return true;
  }
  return false;
}

bool EngineApp::CreatePrimaryWindow(std::string* error) {
  if (!m_main_window || m_main_window->platform() == nullptr) {
    if (error != nullptr) *error = "the main window was not created";
    return false;
  }
  WindowConfig config = GetConfigState().GetWindowConfig();
  int width = config.width, height = config.height;
  const char* source = "設定";
  if (config.saved_client_width > 0 && config.saved_client_height > 0) {
    width = config.saved_client_width;
    height = config.saved_client_height;
    source = "保存値";
  }
  int available_width = 0, available_height = 0;
  GetScreenAvailableSize(&available_width, &available_height);
  if (!FitClientSize(available_width, available_height, &width, &height)) {
    DiagLog::Writef("[窓の大きさ] %dx%d は使えないので既定の大きさで始めます\n", width, height);
    width = WindowConfig{}.width;
    height = WindowConfig{}.height;
    FitClientSize(available_width, available_height, &width, &height);
  }
  PlatformWindow* window = m_main_window->platform();
  // The title comes from Window.setTitle (config.ini's [Window] Title is
  // turned into that call), which the Config script ran on the window that
  // exists hidden from the start.
  std::string title = window->Title();
  if (title.empty()) title = "Torvex";
  window->SetTitle(ApplyDebugTitleMarker(title, IsDebugMode()));
  window->SetTopMost(config.top_most);
  StartupConfig startup = GetConfigState().GetStartupConfig();
  m_main_window->menu_state().default_mode = WideToUtf8(startup.menu_bar_mode);
  if (m_main_window->menu_state().default_mode.empty()) m_main_window->menu_state().default_mode = "AlwaysShow";
  m_main_window->InstallDefaultMenu();
  window->SetClientSize(width, height);
  PlaceAtSavedFrame(window, config);
  DiagLog::Writef("[4:3] 窓の大きさの出どころ: 保存値=%s %dx%d -> 採用 %dx%d\n", source, config.saved_client_width,
                  config.saved_client_height, width, height);
  RunLoop::SetTargetFps(config.fps);
  HostWindow::Set(m_main_window->handle());
  if (m_hooks.after_primary_window) m_hooks.after_primary_window(*m_main_window);
  return true;
}

namespace {

// A step that throws (out of memory, mostly) ends with its line; the
// steps after it still run, so each save that can be written is.
void ShutdownStep(const std::function<void()>& fn, const char* name) {
  DiagLog::Writef("[Shutdown] %s", name);
  if (!fn) return;
  try {
    fn();
  } catch (const std::exception& e) {
    DiagLog::Writef("[Shutdown] %s が例外で止まりました: %.200s（次の手順へ進みます）", name, e.what());
  } catch (...) {
    DiagLog::Writef("[Shutdown] %s が例外で止まりました（次の手順へ進みます）", name);
  }
}

}  // namespace

void EngineApp::Shutdown() {
  if (m_shut_down) return;
  m_shut_down = true;
  const auto step = &ShutdownStep;
  // A game without the Steam bridge logs nothing about it here.
  if (m_hooks.shutdown_steam_at_exit) m_hooks.shutdown_steam_at_exit();
  step(m_hooks.stop_background_image_workers, "StopBackgroundImageWorkers");
  step(m_hooks.save_persistent_state, "persistent state");
  step(m_hooks.save_window_state, "window state");
  step(m_hooks.unload_embedded_fonts, "UnloadEmbeddedFonts");
  step(m_hooks.unload_plugins, "UnloadAllPlugins");
  step(m_hooks.flush_script_state, "script bundle");
  step(m_hooks.save_extras_if_dirty, "SaveExtrasIfDirty");
  EndStartupPrefetchRecording("shutdown");
  JoinStartupPrefetch();
  for (auto it = m_services.rbegin(); it != m_services.rend(); ++it) {
    if (!it->started) continue;
    ShutdownStep(it->stop, ("停止: " + it->name).c_str());
    it->started = false;
  }
  step(m_hooks.pack_archive_shutdown, "PackArchive::Shutdown");
  SetConsoleErrorOutput(false);
}

void EngineApp::EndForLostDisplay() {
  // Shutdown's saving steps without its teardown: the render core, the
  // window and the toolkit cannot be taken down without the display, and
  // the process ends here. A save file written on a worker while the main
  // thread drew frames is written whole, as a quit would have it: the
  // process ends right after.
  const std::pair<const std::function<void()>*, const char*> steps[] = {
      {&m_hooks.finish_worker_writes, "worker's writes"},
      {&m_hooks.save_scripts_for_lost_display, "story and script state"},
      {&m_hooks.save_persistent_state, "persistent state"},
      {&m_hooks.save_window_state, "window state"},
      {&m_hooks.save_extras_if_dirty, "SaveExtrasIfDirty"},
  };
  constexpr int kSteps = static_cast<int>(std::size(steps));
  if (m_display_end_next < 0) {
    DiagLog::Write("[Shutdown] 画面との接続が切れたので、終了の求めと同じく保存して終わります");
    m_display_end_next = m_shut_down ? kSteps : 0;  // a shutdown that ran saved already
    m_shut_down = true;
  } else if (m_display_end_next > 0) {
    // Called again from inside a step, whose call into the toolkit met the
    // lost display too (the toolkit ends the process once it has told so):
    // that step is given up, and the end goes on with the next.
    DiagLog::Writef("[Shutdown] %s の途中で画面との接続が切れたとまた告げられたので、次の手順へ進みます",
                    steps[m_display_end_next - 1].second);
  }
  while (m_display_end_next < kSteps) {
    const auto& [hook, name] = steps[m_display_end_next++];
    ShutdownStep(*hook, name);
  }
  DiagLog::Write("[Shutdown] 完了（画面なし）");
  DiagLog::Flush();
  ForceFlushDebugLog();
  std::fflush(nullptr);
  std::_Exit(kExitDisplayLost);
}

std::vector<std::string> EngineApp::StartedServices() const {
  std::vector<std::string> out;
  for (const Service& service : m_services) {
    if (service.started) out.push_back(service.name);
  }
  return out;
}

void EngineApp::ResetForTests() {
  Shutdown();
  m_services.clear();
  m_builtins = false;
  m_hooks = EngineHooks{};
  m_shut_down = false;
  m_display_end_next = -1;
}

bool CreatePrimaryWindow(std::string* error) { return EngineApp::Instance().CreatePrimaryWindow(error); }

namespace {

// ReadAuthorSettingsPack: the settings tool's defaults, before any script.
void ReadAuthorSettingsStep(const EngineHooks& hooks) {
  const auto defaults = ReadAuthorSettingsPack();
  if (!defaults) {
    DiagLog::Write("[Startup] 設定ツールの既定値: なし");
    return;
  }
  DiagLog::Writef("[Startup] 設定ツールの既定値: %zu 項目", defaults->size());
  if (hooks.set_author_config_defaults) hooks.set_author_config_defaults(*defaults);
}

}  // namespace

void ApplyStartupGraphicsSettings() {
  EngineHooks& hooks = EngineApp::Instance().hooks();
  GraphicsSettings settings = GetConfigState().GetGraphicsSettings();
  const bool recorded = hooks.load_graphics_settings && hooks.load_graphics_settings(&settings);
  if (recorded) GetConfigState().SetGraphicsSettings(settings);
  if (hooks.apply_graphics_settings) hooks.apply_graphics_settings(settings);
  DiagLog::Writef("[描画の設定] 記録=%d 垂直同期=%d GPU の選び方=%d（0=自動 1=高性能 2=省電力 3=名前）\n",
                  recorded ? 1 : 0, settings.vsync != 0 ? 1 : 0, settings.gpu_preference);
}

void ShowStartupNotices() {
  const std::u16string script = GetLastUnreadableScript();
  if (script.empty()) {
    DiagLog::Write("[Startup] 起動時の通知: なし");
    return;
  }
  const std::string text = "暗号化されたスクリプトを開けませんでした:\n" + WideToUtf8(script) +
                           "\n作品の鍵かパスワードが合っているか確かめてください。";
  DiagLog::Write("[Startup] 起動時の通知: " + text);
  ShowMessageBox(HostWindow::Get(), "Torvex", text, MessageBoxIcon::kWarning);
}

void InstallRunModeTitleListener() {
  SetRunModeListener([](bool debug_mode) {
    MainWindow* w = GetMainWindow();
    if (w == nullptr || w->platform() == nullptr) return;
    w->platform()->SetTitle(ApplyDebugTitleMarker(w->platform()->Title(), debug_mode));
    DiagLog::Writef("[RunMode] %s: 窓の題を合わせました", debug_mode ? "Debug" : "Release");
  });
}

bool LoadInitialConfig(int* exit_code, std::string* failure) {
  EngineHooks& hooks = EngineApp::Instance().hooks();
  std::string error;
  LogStartupStep("LoadInitialConfig: パックの読み込み");
  if (hooks.mount_packs && !hooks.mount_packs(&error)) {
    DiagLog::Writef("[Startup] パックの読み込みに失敗したので起動をやめます: %s", error.c_str());
    if (exit_code != nullptr) *exit_code = kExitStartupFailed;
    return false;
  }
  SettleRunModeAfterStartup();
  ReadAuthorSettingsStep(hooks);
  LogStartupStep("LoadInitialConfig: システムセーブ");
  bool existed = hooks.load_system_save ? hooks.load_system_save() : false;
  SetSystemSaveExisted(existed);
  ApplyStartupGraphicsSettings();
  LogStartupStep("LoadInitialConfig: Config スクリプト");
  SetStartupScriptsRunning(true);
  if (hooks.run_config_script && !hooks.run_config_script(&error)) {
    SetStartupScriptsRunning(false);
    DiagLog::Writef("[Startup] Config スクリプトを読めません: %s", error.c_str());
    if (exit_code != nullptr) *exit_code = kExitConfigMissing;
    if (failure != nullptr) *failure = "Config スクリプトを読めないので起動できません: " + error;
    return false;
  }
  LogStartupStep("LoadInitialConfig: config.ini");
  ConfigIniPlan plan;
  if (IsIniEnabled() && PlanConfigIniFile("", &plan)) {
    RecordStartupPrefetchPath(GetConfigIniPath());
    ApplyConfigIniPlan(plan);
    std::string script = plan.ScriptText();
    if (!script.empty() && hooks.run_generated_script) hooks.run_generated_script(script);
  }
  SetStartupScriptsRunning(false);
  if (hooks.after_config_loaded) hooks.after_config_loaded();
  return true;
}

bool PreInitialize() {
  EngineHooks& hooks = EngineApp::Instance().hooks();
  if (MainWindow* window = GetMainWindow()) {
    const std::string& mode = window->menu_state().default_mode;
    if (EqualsNoCase(mode, "AlwaysHide")) {
      window->menu_state().manual_hidden = true;
      if (window->platform()) window->platform()->SetMenuBarVisible(false);
      window->menu_state().visible = false;
    }
    window->ApplyAutoHideMode(true);
  }
  SetStartupScriptsRunning(true);
  std::string error;
  bool ok = !hooks.run_preinitialize_script || hooks.run_preinitialize_script(&error);
  SetStartupScriptsRunning(false);
  if (!ok) DiagLog::Writef("[Startup] PreInitialize に失敗: %s", error.c_str());
  return ok;
}

bool RunStartupScript(std::string* error) {
  EngineHooks& hooks = EngineApp::Instance().hooks();
  SetStartupScriptsRunning(true);
  bool ok = !hooks.run_startup_scripts || hooks.run_startup_scripts(error);
  SetStartupScriptsRunning(false);
  if (!ok) DiagLog::Writef("[Startup] 起動スクリプトに失敗: %s", error->c_str());
  return ok;
}

std::string FindGameData(const std::string& exe_directory) {
  if (exe_directory.empty()) return {};
  if (DirectoryExists(MakeLongPath(JoinPath(exe_directory, "GameData")))) return "GameData";
  for (const std::string& folder : ListSubdirectories(exe_directory)) {
    std::string name = AsciiToLower(GetFileName(folder));
    if (name.size() > 4 && name.compare(0, 4, "data") == 0 &&
        std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return GetFileName(folder);
    }
  }
  std::vector<std::string> packs = ListFiles(exe_directory, "*.taf");
  if (!packs.empty()) return GetFileName(packs.front());
  // Loose scripts: the system script folder or a start-up script.
  std::string script = MakeLongPath(JoinPath(exe_directory, "script"));
  if (DirectoryExists(MakeLongPath(JoinPath(script, "system")))) return "script/system";
  for (const char* name : {"startup.tsf", "startup.txt"}) {
    std::string path = MakeLongPath(JoinPath(script, name));
    if (FileExists(path) && !DirectoryExists(path)) return std::string("script/") + name;
  }
  return {};
}

namespace {

// The failed-start box's last line: the log file that holds the reason. The
// start-up report reaches torvex_debug.log outside a distribution build; a
// distribution build has it in torvex_diag.log only while diagnostics are on.
std::string StartupErrorLogPointer() {
  if (!IsDistributionBuild()) return "\n詳しくはプログラムのフォルダの torvex_debug.log を見てください。";
  if (DiagLog::IsEnabled()) return "\n詳しくはプログラムのフォルダの torvex_diag.log を見てください。";
  return {};
}

// The program's steps; `pump_up` is set once the window system is open.
int RunTorvexSteps(int argc, char** argv, bool* pump_up) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s\n", kVersionText);
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(HelpText(), stdout);
      return 0;
    }
  }
  ApplyRunModeEnvironment();
  StartTestFrameClock();  // before anything reads the clock
  LogStartupStep("開始");
  LogStartupStep("DLL の検索先");  // libraries are found beside the executable only
  LogStartupStep("クラッシュログ");
  InstallCrashHandlers();
  LogStartupStep("コマンドライン");
  CommandLineOptions options = ParseCommandLine(argc, argv);
  LogStartupStep("作業フォルダ");
  std::string exe_dir = GetExeDirectory();
  if (!exe_dir.empty() && ::chdir(exe_dir.c_str()) != 0) {
    DiagLog::Writef("[Startup] 作業フォルダを %s にできません", exe_dir.c_str());
  }
  EngineApp& app = EngineApp::Instance();
  EngineHooks& hooks = app.hooks();
  if (options.smoke_test_systemdata) {
    LogStartupStep("システムセーブの試験");
    if (!hooks.smoke_test_systemdata) {
      std::fputs("torvex: --smoke-test-systemdata needs the system save, which this build does not have\n", stderr);
      return 1;
    }
    return hooks.smoke_test_systemdata(options);
  }
  // From here on SIGTERM, SIGINT and SIGHUP raise the quit latch; start-up
  // looks at it between its steps and every modal wait ends on it. The
  // shutdown watchdog starts with the quit, wherever the main thread is held
  // then.
  SetQuitListener([] { StartShutdownWatchdog(kShutdownWatchdogMs); });
  InstallQuitSignalHandlers();
  std::string found = FindGameData(exe_dir);
  if (found.empty()) {
    std::fprintf(stderr,
                 "torvex: no game data found in %s\n"
                 "Looked for a GameData or data0-style folder, a *.taf pack, or a script folder holding a "
                 "system folder or a startup.tsf/startup.txt script, beside the executable.\n"
                 "See README.md for how to lay out a game.\n",
                 exe_dir.c_str());
    DiagLog::Writef("[Startup] ゲームのデータがありません: %s", exe_dir.c_str());
    return 1;
  }
  DiagLog::Writef("[Startup] ゲームのデータ: %s/%s", exe_dir.c_str(), found.c_str());
  if (options.HasStartPosition() && hooks.set_start_position) hooks.set_start_position(options);

  // A failed start says why on the terminal and in the logs.
  auto report = [](const std::string& text) {
    ReportStartupError(text);
    std::fprintf(stderr, "torvex: %s\n", text.c_str());
  };
  std::string error;
  // The window system went away between the display check and the
  // toolkit's own connection: the same report, from inside the toolkit.
  SetToolkitStartFailureHandler([report](const std::string& reason) {
    report("cannot open a window: " + reason);
    FlushLogsAndExit(kExitStartupFailed);
  });
  if (!InitPump(&argc, argv, &error)) {
    report("cannot open a window: " + error);  // no window system, so no box
    return kExitStartupFailed;
  }
  SetToolkitStartFailureHandler(nullptr);
  *pump_up = true;
  InstallQuitSignalHandlers();
  SetDisplayLostHandler([&app] { app.EndForLostDisplay(); });
  SetDisplayLossDeferredHandler([] {
    DiagLog::Write("[Shutdown] 画面との接続が切れたので、書いている途中のセーブを終えてから終わります");
    // No frame is presented from here on, which is what flushes the lines.
    DiagLog::Flush();
  });
  InstallQuietTestHook();
  // A quit request ends start-up cleanly at the next step.
  auto quit_requested = [&](const char* step) {
    if (!IsQuitPending()) return false;
    DiagLog::Writef("[Startup] 終了を求められたので起動をやめます（%s）", step);
    SetRunModeListener(nullptr);
    app.Shutdown();
    ShutdownPump();
    return true;
  };
  if (quit_requested("ウィンドウシステム")) return QuitExitCode();
  // Before the render core, so that the Steam overlay can hook the renderer;
  // after the pump, whose timer pumps the Steam callbacks.
  if (hooks.start_steam_early) hooks.start_steam_early(exe_dir);
  LogStartupStep("先読み");
  StartStartupPrefetch();
  if (hooks.start_render_warm_up) hooks.start_render_warm_up();
  LogStartupStep("ダイアログ定義");
  if (hooks.load_dialog_definitions) hooks.load_dialog_definitions();

  int exit_code = 0;
  auto fail = [&](const std::string& text, int code) {
    report(text);
    // The platform shows no box where nobody could answer it.
    ShowMessageBox(HostWindow::Get(), "Torvex", text + StartupErrorLogPointer(), MessageBoxIcon::kError);
    SetRunModeListener(nullptr);
    app.Shutdown();
    ShutdownPump();
    return code;
  };
  LogStartupStep("EngineApp::Initialize");
  if (!app.Initialize(&error)) {
    if (error.rfind("render core:", 0) == 0 || error.rfind("graphics:", 0) == 0) {
      return fail(GraphicsFailureText(error), 1);
    }
    return fail("起動に失敗しました: " + error, 1);
  }
  if (quit_requested("EngineApp::Initialize")) return QuitExitCode();
  LogStartupStep("LoadInitialConfig");
  // A Config script that cannot be read (a broken pack) is shown to the
  // player, not only logged; a refused pack has shown its own box.
  std::string config_failure;
  if (!LoadInitialConfig(&exit_code, &config_failure)) {
    if (!config_failure.empty()) return fail(config_failure, exit_code);
    app.Shutdown();
    ShutdownPump();
    return exit_code;
  }
  if (quit_requested("LoadInitialConfig")) return QuitExitCode();
  LogStartupStep("設定の通知");
  if (hooks.show_config_notices) hooks.show_config_notices();
  if (quit_requested("設定の通知")) return QuitExitCode();
  LogStartupStep("更新の確認");
  if (hooks.recover_interrupted_update && !hooks.recover_interrupted_update()) {
    app.Shutdown();
    ShutdownPump();
    return 0;
  }
  LogStartupStep("多重起動の確認");
  if (hooks.take_script_single_instance) hooks.take_script_single_instance();
  bool single = hooks.acquire_single_instance ? hooks.acquire_single_instance(&error)
                                              : AcquireSingleInstanceLock(&error);
  if (!single) {
    DiagLog::Writef("[SingleInstance] 二つ目の起動を止めました: %s", error.c_str());
    // The player meant to play: the copy already running comes to the front.
    if (!g_single_instance.path().empty() && RequestSingleInstanceRaise(g_single_instance.path())) {
      DiagLog::Write("[SingleInstance] 先に起動したゲームの窓を前に出しました");
      error += "; its window was brought to the front";
    }
    std::fprintf(stderr, "torvex: %s\n", error.c_str());
    app.Shutdown();
    ShutdownPump();
    return kExitAlreadyRunning;
  }
  if (quit_requested("多重起動の確認")) return QuitExitCode();
  LogStartupStep("CreatePrimaryWindow");
  if (!app.CreatePrimaryWindow(&error)) return fail("窓を作れません: " + error, 1);
  MainWindow* window = app.main_window();
  InstallRunModeTitleListener();
  // Frames reach the screen through the render core when it is connected.
  if (hooks.connect_frame_drawing) {
    hooks.connect_frame_drawing(*window);
  } else {
    FrameDrawHooks draw;
    draw.present = [window] {
      if (window->platform() == nullptr || !window->platform()->IsVisible()) return false;
      window->platform()->FillClient(0x000000);
      return true;
    };
    SetFrameDrawHooks(draw);
  }
  KeepAliveProbes probes;
  probes.window_state = [](bool* exists, bool* visible, bool* minimised) {
    MainWindow* w = GetMainWindow();
    *exists = w != nullptr && w->platform() != nullptr && HostWindow::Get() != nullptr;
    *visible = *exists && w->platform()->IsVisible();
    *minimised = *exists && w->platform()->IsMinimised();
  };
  probes.title_hold_off = hooks.title_hold_off;
  KeepAliveProbes old_probes;
  SetKeepAliveProbes(probes);
  RunLoop::SetIdleListener([](bool idle) {
    if (MainWindow* w = GetMainWindow()) {
      w->PauseAnimationTimer(idle);
      w->PauseHoverTimer(idle);
    }
  });
  const int hover_wake = RunLoop::AddWakeSource("MenuBarHover", [](std::uint64_t) {
    const MainWindow* w = GetMainWindow();
    return w != nullptr ? w->NextHoverDueMs() : UINT64_MAX;
  });
  SetFirstFrameListener([](double seconds) {
    DiagLog::Writef("[Startup] 最初の画面まで %.3f 秒（プロセス開始から）", seconds);
    EndStartupPrefetchRecording("最初の画面");
  });
  if (quit_requested("CreatePrimaryWindow")) return QuitExitCode();
  if (hooks.finish_render_core && !hooks.finish_render_core(&error)) {
    return fail(GraphicsFailureText("render core: " + error), 1);
  }
  LogStartupStep("PreInitialize");
  if (!PreInitialize()) return fail("PreInitialize に失敗しました", 1);
  if (quit_requested("PreInitialize")) return QuitExitCode();
  if (hooks.flush_early_steam_start) hooks.flush_early_steam_start();
  LogStartupStep("窓の表示");
  window->platform()->Show();
  if (g_single_instance.held()) {
    std::string why;
    const bool listening = g_single_instance_beacon.Listen(g_single_instance.path(), [&app] {
      PostToPump([&app] {
        if (app.main_window() != nullptr && app.main_window()->platform() != nullptr) {
          DiagLog::Write("[SingleInstance] 後から起動したゲームの求めで窓を前に出します");
          app.main_window()->platform()->BringToFront();
        }
      });
    }, &why);
    if (!listening) DiagLog::Writef("[SingleInstance] 後の起動を待てません: %s", why.c_str());
  }
  if (hooks.after_window_shown) hooks.after_window_shown(*window);
  if (hooks.notify_update_startup_ready) hooks.notify_update_startup_ready();
  LogStartupStep("RunStartupScript");
  error.clear();
  if (!RunStartupScript(&error)) return fail(error.empty() ? "起動スクリプトに失敗しました" : error, 1);
  // In debug mode the title carries the measured frame rate.
  FrameTickCallers::Add(FrameStage::kLayerAnimators, "debug-title", [window](const FrameTime&) {
    static std::uint64_t last_ms = 0;
    static std::uint32_t last_frames = 0;
    if (!IsDebugMode() || window->platform() == nullptr) return;
    std::uint64_t now = NowMs();
    if (last_ms != 0 && now - last_ms < 1000) return;
    std::uint32_t frames = GetPresentedFrameCount();
    double fps = last_ms == 0 ? 0.0 : (frames - last_frames) * 1000.0 / static_cast<double>(now - last_ms);
    last_ms = now;
    last_frames = frames;
    std::string title = window->platform()->Title();
    std::size_t marker = title.find(" [Debug Mode");
    if (marker == std::string::npos) return;
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, " [Debug Mode | %.1f FPS]", fps);
    window->platform()->SetTitle(title.substr(0, marker) + suffix);
  });
  LogStartupStep("RunLoop");
  exit_code = RunLoop::Run();
  DiagLog::Writef("[Shutdown] RunLoop 終了 exit=%d presented=%u", exit_code, GetPresentedFrameCount());
  StartShutdownWatchdog(kShutdownWatchdogMs);
  // A display that goes away from here on (a logout: SIGTERM, then the
  // compositor's end) ends the program with the quit's status once its
  // saving is done; the toolkit's teardown would wait for the display.
  BeginQuitEnd([exit_code] {
    DiagLog::Writef("[Shutdown] 画面との接続が切れたので、窓の後始末を待たずに終わります（exit=%d）", exit_code);
    FlushLogsAndExit(exit_code);
  });
  g_single_instance_beacon.Stop();
  if (hooks.start_update_apply) hooks.start_update_apply();
  SetKeepAliveProbes(old_probes);
  RunLoop::SetIdleListener(nullptr);
  RunLoop::RemoveWakeSource(hover_wake);
  SetFrameDrawHooks({});
  SetRunModeListener(nullptr);
  app.Shutdown();
  ShutdownPump();
  FinishShutdownWatchdog();
  DiagLog::Write("[Shutdown] 完了");
  return exit_code;
}

// An exception that ends the run still closes the window, the render core
// and the window system in order: left to the static destructors, they
// would go after the libraries they need.
void ShutDownAfterException(const char* what) {
  DiagLog::Writef("[Shutdown] 例外で終わります: %s", what);
  SetFrameDrawHooks({});
  SetKeepAliveProbes({});
  RunLoop::SetIdleListener(nullptr);
  SetRunModeListener(nullptr);
  EngineApp::Instance().Shutdown();
  ShutdownPump();
}

}  // namespace

int RunTorvex(int argc, char** argv) {
  bool pump_up = false;
  try {
    return RunTorvexSteps(argc, argv, &pump_up);
  } catch (const std::exception& e) {
    if (pump_up) ShutDownAfterException(e.what());
    throw;
  } catch (...) {
    if (pump_up) ShutDownAfterException("?");
    throw;
  }
}

}  // namespace torvex
