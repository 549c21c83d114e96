#include "runtime/api/host/startup_dialog_setting.h"

#include "platform/ini.h"
#include "runtime/core/config_ini.h"
#include "runtime/core/config_state.h"
#include "runtime/core/user_config.h"
#include "runtime/save/system/system_save_sections.h"

namespace torvex {
namespace {

bool g_set_by_script = false;

void StoreStartupDialog(bool on) {
  GetSystemDialogSettings().startup_dialog = on;
  StartupConfig startup = GetConfigState().GetStartupConfig();
  startup.startup_dialog = on;
  GetConfigState().SetStartupConfig(startup);
}

}  // namespace

void SetStartupDialog(bool on) {
  g_set_by_script = true;
  if (!IsPlayerSettingProtected()) {
    StoreStartupDialog(on);
    if (CanWriteConfigIni("System.setStartupDialog")) {
      WriteIniString(GetConfigIniPath(), "Startup", "StartupDialog", on ? "ON" : "OFF");
    }
    return;
  }
  // A start-up script on a later run: the player's saved choice wins.
  if (!HasSavedStartupDialog()) StoreStartupDialog(on);
}

bool WasStartupDialogSetByScript() { return g_set_by_script; }

}  // namespace torvex
