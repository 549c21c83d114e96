// System rows whose bodies are the API host's: run mode, logging and
// assertions, program execution and its allow list, the splash delay, the
// exit confirmation, notices and the information dialogs.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/notifications.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/dialogs/about_box.h"
#include "runtime/dialogs/licence_viewer.h"
#include "runtime/dialogs/version_info_dialog.h"
#include "runtime/dialogs/missing_resource_notice.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/program_execute.h"
#include "runtime/api/host/script_debug_log.h"
#include "runtime/api/host/splash_and_text.h"
#include "runtime/core/config_state.h"
#include "runtime/core/run_mode.h"
#include "runtime/screens/debug_dump.h"

namespace torvex {
namespace {

bool SetRunModeMethod(ApiCall& c) {
  if (c.Count() != 1) {
    return c.Fail("System.setRunMode requires 1 argument (\"Debug\" or \"Release\")");
  }
  SetRunMode(c.Text(0));
  return c.Ok("System.setRunMode -> " + GetRunMode());
}

bool GetRunModeMethod(ApiCall& c) { return c.Ok("System.getRunMode -> " + GetRunMode()); }

bool IsDebugModeMethod(ApiCall& c) { return c.Ok(std::string("System.isDebugMode -> ") + TrueFalse(IsDebugMode())); }

bool Execute(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.execute requires 1 argument (command)");
  const std::string command = c.Text(0);
  return ExecuteProgram(command) ? c.Ok("System.execute ok: " + command)
                                 : c.Fail("System.execute failed: " + command);
}

bool SetExecuteAllowListMethod(ApiCall& c) {
  const std::vector<std::string> names = c.TextList(0);
  std::size_t count = 0;
  for (const std::string& name : names) count += name.empty() ? 0 : 1;
  const bool taken = SetExecuteAllowList(names);
  return c.Ok("System.setExecuteAllowList -> " + std::to_string(count) + (taken ? " items" : " (ignored)"));
}

bool SetSplashDelayMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.setSplashDelay requires 1 argument (delayMs)");
  SetSplashDelay(c.Int(0, 0));
  return c.Ok("System.setSplashDelay ok");
}

bool SetExitDialog(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.setExitDialog requires 1 argument");
  GetSystemDialogSettings().exit_dialogs_enabled = c.Bool(0, true);
  return c.Ok("System.setExitDialog ok");
}

bool DebugLogMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.debugLog requires 1 argument (message)");
  ScriptDebugLog(c.Text(0));
  return c.Ok("System.debugLog ok (Debug mode only)");
}

bool SetDebugLogEnabledMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.setDebugLogEnabled requires 1 argument (enabled)");
  const bool on = c.Int(0, 1) != 0;
  SetDebugLogEnabled(on);
  return c.Ok(std::string("System.setDebugLogEnabled -> ") + (on ? "enabled" : "disabled"));
}

bool LogMethod(ApiCall& c) {
  if (c.Count() == 0) return c.Fail("System.log requires 1 argument");
  const std::string text = c.Text(0);
  if (IsDebugMode()) DebugOut("[Script] " + text + "\n");
  return c.Ok("System.log: " + text);
}

bool AssertMethod(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("System.assert requires condition, message");
  if (c.Bool(0, true)) return c.Ok("System.assert ok");
  const std::string message = c.Text(1);
  if (IsDebugMode()) DebugOut("[Script ASSERT FAILED] " + message + "\n");
  return c.Fail("System.assert FAILED: " + message);
}

bool DebugDumpMethod(ApiCall& c) {
  WriteDebugDump();
  return c.Ok("System.debugDump ok (Debug mode only)");
}

bool SetMissingResourceNoticeMethod(ApiCall& c) {
  if (c.Count() != 1) {
    return c.Fail("System.setMissingResourceNotice requires 1 argument (0=log, 1=notice, 2=dialog)");
  }
  const int mode = c.Int(0, 1);
  SetMissingResourceNoticeMode(mode);
  return c.Ok("System.setMissingResourceNotice " + std::to_string(mode));
}

bool NotifyMethod(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.notify requires 1 argument (message)");
  ShowNotify(c.Text(0));
  return c.Ok("System.notify ok");
}

bool ClearNotifyMethod(ApiCall& c) {
  ClearNotify();
  return c.Ok("System.clearNotify ok");
}

// "<head> ok" or "<head> failed"; answers the dialog's success.
bool DialogAnswer(ApiCall& c, const std::string& head, bool shown) {
  c.Ok(head + (shown ? " ok" : " failed"));
  return shown;
}

bool ShowAboutMethod(ApiCall& c) { return DialogAnswer(c, "System.showAbout", ShowAboutBox(HostWindow::Get())); }

bool ShowVersionInfoMethod(ApiCall& c) {
  if (c.Count() != 0 && c.Count() != 7) return c.Fail("System.showVersionInfo requires 0 or 7 arguments");
  VersionInfoTexts texts;
  for (std::size_t i = 0; i < c.Count(); ++i) texts[i] = c.Text(i);
  return DialogAnswer(c, "System.showVersionInfo", ShowVersionInfo(texts));
}

template <bool (*Show)(const std::string&, const std::string&, const std::string&, const std::string&,
                       const std::string&)>
bool ShowLicenseMethod(ApiCall& c) {
  const std::string head = "System." + c.call.method;
  if (c.Count() != 5) return c.Fail(head + " requires 5 arguments");
  return DialogAnswer(c, head, Show(c.Text(0), c.Text(1), c.Text(2), c.Text(3), c.Text(4)));
}

constexpr ApiMethod kSystemHost[] = {
    {"setRunMode", &SetRunModeMethod},
    {"getRunMode", &GetRunModeMethod},
    {"isDebugMode", &IsDebugModeMethod},
    {"execute", &Execute},
    {"setExecuteAllowList", &SetExecuteAllowListMethod},
    {"setSplashDelay", &SetSplashDelayMethod},
    {"setExitDialog", &SetExitDialog},
    {"debugLog", &DebugLogMethod},
    {"setDebugLogEnabled", &SetDebugLogEnabledMethod},
    {"log", &LogMethod},
    {"assert", &AssertMethod},
    {"debugDump", &DebugDumpMethod},
    {"setMissingResourceNotice", &SetMissingResourceNoticeMethod},
    {"notify", &NotifyMethod},
    {"clearNotify", &ClearNotifyMethod},
    {"showAbout", &ShowAboutMethod},
    {"showVersionInfo", &ShowVersionInfoMethod},
    {"showLicenseEmbedded", &ShowLicenseMethod<&ShowLicenseEmbedded>},
    {"showLicenseFromFile", &ShowLicenseMethod<&ShowLicenseFromFile>},
};

}  // namespace

std::span<const ApiMethod> SystemHostMethods() { return kSystemHost; }

}  // namespace torvex
