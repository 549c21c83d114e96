// The application object: the engine services started in order and stopped
// in reverse, the start-up sequence of the torvex program, the hooks through
// which the other subsystems join it, and the shutdown watchdog.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/window.h"

namespace torvex {

class MainWindow;
struct CommandLineOptions;
struct GraphicsSettings;

/// A service start: false (with an error text) stops start-up unless the
/// service is marked non-fatal.
using ServiceStart = std::function<bool(std::string* error)>;
using ServiceStop = std::function<void()>;

/// What the subsystems not in this folder plug into start-up, the frame and
/// shutdown. Every member is optional; an empty one is logged as skipped.
struct EngineHooks {
  // Start-up, before the engine services.
  /// Sets the dialogs' picture folder (system/dialog beside the executable)
  /// before any service or script asks a question.
  std::function<void()> load_dialog_definitions;
  std::function<int(const CommandLineOptions&)> smoke_test_systemdata;  ///< exit code of the smoke test
  std::function<void(const CommandLineOptions&)> set_start_position;    ///< SetStartPosition
  /// Connects the Steam bridge before the render core and the window exist,
  /// so that the Steam overlay can attach to the renderer.
  std::function<void(const std::string& exe_folder)> start_steam_early;
  // Engine services, in this order (Initialize).
  ServiceStart init_physics;
  std::function<void()> start_render_warm_up;  ///< the game will start: render work that needs no window
  ServiceStart init_render_core;   ///< the main window exists (hidden); HostWindow::Get answers it
  /// Waits for render-core work that init_render_core left running during
  /// the configuration steps and the making of the primary window; called
  /// before the pre-initialise script.
  ServiceStart finish_render_core;
  ServiceStart init_graphics;      ///< GraphicsSystem
  ServiceStart init_audio;         ///< AudioSystem (failure is logged, the game runs silent)
  ServiceStart init_resource_manager;
  ServiceStart init_script_system; ///< creates the script bundle
  ServiceStop stop_physics, stop_render_core, stop_graphics, stop_audio, stop_resource_manager,
      stop_script_system;
  // LoadInitialConfig, in this order.
  ServiceStart mount_packs;              ///< PackArchive::Init, work key, patch packs, data root; false ends start-up
  /// SetAuthorConfigDefaults: the settings tool's defaults, before any script runs.
  std::function<void(const std::vector<std::pair<std::string, std::int32_t>>&)> set_author_config_defaults;
  std::function<bool()> load_system_save;  ///< answers whether systemdata.dat existed
  /// The graphics settings stored in the system save; false when none are.
  std::function<bool(GraphicsSettings*)> load_graphics_settings;
  /// Vertical sync and GPU preference (with the adapter name) for the render core.
  std::function<void(const GraphicsSettings&)> apply_graphics_settings;
  std::function<bool(std::string* error)> run_config_script;  ///< false ends the process with exit code 2
  std::function<bool(const std::string& script_text)> run_generated_script;  ///< config.ini calls
  std::function<void()> after_config_loaded;  ///< LoadExtras, EnsureAnimeReady, FontSettings::Load...
  // After the configuration.
  std::function<void()> show_config_notices;
  /// False (the updater is replacing files, or was started to recover an
  /// interrupted update): tear down, exit 0.
  std::function<bool()> recover_interrupted_update;
  /// Hands the single-instance settings a script made over to the check.
  std::function<void()> take_script_single_instance;
  /// The single-instance check; empty: a lock file per game folder.
  std::function<bool(std::string* error)> acquire_single_instance;
  std::function<void(MainWindow&)> after_primary_window;  ///< StartGamepadWatcher, AttachMenuBar...
  /// Connects frame drawing and presenting (SetFrameDrawHooks) for the
  /// primary window; empty: the window is filled black each frame.
  std::function<void(MainWindow&)> connect_frame_drawing;
  /// True while a script rebuilds the title (its hold-off mark, at most
  /// 400 ms old): a keep-alive frame then would show the title half built.
  std::function<bool()> title_hold_off;
  std::function<bool(std::string* error)> run_preinitialize_script;
  /// After the pre-initialise script, before the window is shown.
  std::function<void()> flush_early_steam_start;
  std::function<void()> notify_update_startup_ready;
  /// The window was shown: the stored screen mode (full screen) applies.
  std::function<void(MainWindow&)> after_window_shown;
  std::function<bool(std::string* error)> run_startup_scripts;
  // Shutdown, in this order, before the services stop in reverse.
  std::function<void()> shutdown_steam_at_exit;  ///< after the run loop, first of all
  std::function<void()> start_update_apply;
  std::function<void()> stop_background_image_workers;
  std::function<void()> save_persistent_state;  ///< global variable snapshot, persistent flags, extras
  std::function<void()> save_window_state;      ///< the window's size and place for the next start
  std::function<void()> unload_embedded_fonts;
  std::function<void()> unload_plugins;         ///< debug tools, motion, animation, movie, sound
  std::function<void()> flush_script_state;     ///< flush bridge, then the script bundle goes
  std::function<void()> save_extras_if_dirty;   ///< SaveExtrasIfDirty, after the flags are written
  std::function<void()> pack_archive_shutdown;  ///< PackArchive::Shutdown, last
  /// The display went away under the program: the quit save of a running
  /// story and the scripts' flags, as the way out of a quit writes them,
  /// destroying nothing (the story's frames are still on the stack).
  std::function<void()> save_scripts_for_lost_display;
  /// The display went away: the writes handed to a worker thread finish
  /// (bounded) before the lost display's saves, which then write over them.
  std::function<void()> finish_worker_writes;
};

class EngineApp final {
 public:
  static EngineApp& Instance();

  EngineHooks& hooks() { return m_hooks; }

  /// Adds a service after the built-in ones (started in order, stopped in
  /// reverse).
  void RegisterService(std::string name, ServiceStart start, ServiceStop stop, bool fatal = true);
  /// Starts the engine services in order: physics, hidden main window,
  /// render core, graphics, audio, resource manager, script system.
  bool Initialize(std::string* error);
  /// Applies the window configuration to the hidden main window and stores
  /// it as the primary window.
  bool CreatePrimaryWindow(std::string* error);
  /// Shutdown steps, then the started services in reverse, then the pack
  /// archive. Safe to call twice.
  void Shutdown();
  /// The window system went away: lets the writes on a worker finish
  /// (bounded), saves what a quit saves (the running story's resume point,
  /// the scripts' flags, the window's place, the extras), tears nothing down
  /// and ends the process with kExitDisplayLost. Called again from inside
  /// one of its steps (the toolkit told of the loss once more there), it
  /// gives that step up and goes on with the next ones.
  [[noreturn]] void EndForLostDisplay();

  MainWindow* main_window() { return m_main_window.get(); }
  /// Names of the services started so far, in order.
  std::vector<std::string> StartedServices() const;
  /// Drops services and hooks (tests).
  void ResetForTests();

 private:
  struct Service {
    std::string name;
    ServiceStart start;
    ServiceStop stop;
    bool fatal = true;
    bool started = false;
  };
  EngineApp() = default;
  void RegisterBuiltinServices();

  EngineHooks m_hooks;
  std::vector<Service> m_services;
  bool m_builtins = false;
  bool m_shut_down = false;
  int m_display_end_next = -1;  // EndForLostDisplay's next step; -1 before it began
  std::unique_ptr<MainWindow> m_main_window;
};

/// The creation of the primary window, as EngineApp::CreatePrimaryWindow.
bool CreatePrimaryWindow(std::string* error = nullptr);
/// Whether a window frame kept at `frame` (screen pixels) would be reachable
/// there now: the band of its title bar, most of its height and a good part
/// of its width, lies on one of the screens' areas.
bool SavedFrameIsOnAScreen(const DesktopRect& frame, const std::vector<DesktopRect>& areas);

/// Writes "[Startup] <step>" to the diagnostic log; the steps of start-up.
void LogStartupStep(const char* step);

/// LoadInitialConfig: mounts the packs, reads the settings tool's defaults,
/// loads the system save and its graphics settings, runs the system Config
/// script and applies config.ini. False with exit code 1 when the packs
/// refuse to start (strict build), 2 when the Config script cannot be read;
/// in the second case *failure (when given) holds the text of the start-up
/// failure box.
bool LoadInitialConfig(int* exit_code, std::string* failure = nullptr);
/// ApplyStartupGraphicsSettings: the stored graphics settings (or those of
/// the configuration) to the render core, with the "[描画の設定]" line.
void ApplyStartupGraphicsSettings();
/// Makes every run-mode change (SetRunMode) bring the main window's title
/// marker in line; start-up installs it once the primary window exists.
void InstallRunModeTitleListener();
/// The start-up notices: names the last encrypted script that could not be
/// opened. Logged always; shown in a box where a screen can show one.
void ShowStartupNotices();
/// PreInitialize: menu-bar mode at start-up, then the pre-initialise script.
bool PreInitialize();
/// RunStartupScript: the system start-up scripts; false with the reason in
/// `error` when the game cannot start.
bool RunStartupScript(std::string* error);

/// Game data beside the executable: a GameData folder, a data<N> folder, a
/// *.taf pack, or a script folder with a system folder or a startup.tsf /
/// startup.txt script. Answers what was found ("" when nothing).
std::string FindGameData(const std::string& exe_directory);

/// Program entry of torvex (argv as main receives it).
int RunTorvex(int argc, char** argv);

}  // namespace torvex
