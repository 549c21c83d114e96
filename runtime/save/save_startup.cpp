/*
 * Brings the system save into the configuration state at start-up. The save folder is settled
 * first, then tidied, and only then is systemdata.dat created or read, because each later step
 * works on the folder the earlier ones chose. Settings travel as copies: read from ConfigState,
 * overwritten by what the save holds, and set back only when something was loaded.
 */
#include "runtime/save/save_startup.h"

#include <set>
#include <string>

#include "runtime/core/config_state.h"
#include "runtime/core/localization.h"
#include "runtime/core/diag_log.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/save_folder_leftovers.h"
#include "runtime/save/slots/save_hooks.h"
#include "runtime/save/location/save_redirect.h"
#include "runtime/save/location/save_root_discovery.h"
#include "runtime/save/system/data_id_separation.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_files.h"
#include "runtime/save/system/system_save_sections.h"

namespace torvex {

bool LoadSystemSaveForStartup() {
  ConfigState& config = GetConfigState();
  if (!IsSaveRedirectActive()) {
    const std::int32_t kind_before = GetSaveRootKind();
    TryResolve();
    // A search that ended on another kind than the configured one is pinned with a redirect to the
    // folder it found. A redirect already active is left alone.
    if (!IsSaveRedirectActive() && GetSaveRootKind() != kind_before) ActivateRedirectToCurrentSaveDir();
  }
  CheckInstallFolderFallback();
  TidySaveFolderForStartup();
  SeparateOtherDataIdSystemData();
  // Must be taken after the save of another data ID was moved aside and before
  // EnsureSystemSaveExists, which can create the file and would make the answer always true.
  const bool existed = IsExistingFileW(GetSystemDataPath());
  // The current configuration seeds these values, and they are handed to EnsureSystemSaveExists
  // for the case that a save has to be made.
  DisplayConfig display = config.GetDisplayConfig();
  StartupConfig startup = config.GetStartupConfig();
  bool startup_dialog = startup.startup_dialog;
  int target_monitor = 0;
  bool restored = false;
  EnsureSystemSaveExists(display, startup_dialog, target_monitor, &restored);
  const bool loaded = LoadSystemSave(&display, &startup_dialog, &target_monitor, &restored);
  if (restored) {
    // The log names the copy; the player hears that the settings and the
    // read marks are those of the last good save.
    const SaveServiceHooks& hooks = GetSaveServiceHooks();
    if (hooks.showNotice) {
      hooks.showNotice(Localize("systemsave.restored", "設定と既読の記録が壊れていたので、控えから戻しました"));
    }
  }
  if (loaded) {
    config.SetDisplayConfig(display);
    startup.startup_dialog = startup_dialog;
    config.SetStartupConfig(startup);
  }
  WindowConfig window = config.GetWindowConfig();
  bool window_changed = LoadWindowSettings(&window);
  int width = 0;
  int height = 0;
  if (LoadWindowClientSize(&width, &height)) {
    // A size no window can take (a damaged or foreign file) is not used: the
    // window starts at its configured size.
    if (FitClientSize(0, 0, &width, &height)) {
      // Stored only after FitClientSize accepted the size, and with the values it left in width
      // and height.
      window.saved_client_width = width;
      window.saved_client_height = height;
      window_changed = true;
    } else {
      DiagLog::Writef("[窓の大きさ] 保存された大きさ %dx%d は使えないので既定の大きさで始めます\n", width, height);
    }
  }
  WindowRect frame;
  if (LoadWindowRect(&frame)) {
    window.has_saved_frame = true;
    window.saved_frame_left = frame.left;
    window.saved_frame_top = frame.top;
    window.saved_frame_right = frame.right;
    window.saved_frame_bottom = frame.bottom;
    window_changed = true;
  }
  // Several loads above share this flag, so one found size or frame is enough to store the window
  // settings, and with none found the configuration is untouched.
  if (window_changed) config.SetWindowConfig(window);
  GraphicsSettings graphics = config.GetGraphicsSettings();
  if (LoadGraphicsSettings(&graphics)) config.SetGraphicsSettings(graphics);
  return existed;
}

void TidySaveFolderForStartup() {
  static std::set<std::string> done;
  const std::string folder = GetSaveFolderPath();
  // insert reports false for a folder already done, which makes a repeated call cheap while a
  // changed save location is still tidied once. An empty path is not recorded, so a later call can
  // still do the work.
  if (folder.empty() || !done.insert(folder).second) return;
  // Finish what a crash cut short before anything reads the folder.
  ResumeFolderCopy(folder);
  TidySaveFolderLeftovers(folder);
}

int RunSystemSaveSmokeTestForStartup(std::string_view mode_word) { return RunSystemSaveSmokeTest(mode_word); }

}  // namespace torvex
