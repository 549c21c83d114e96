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
#include "runtime/script/api_args.h"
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
  // A mode taken starts the missing-resource notices afresh.
  if (SetRunMode(c.Text(0))) ResetMissingResourceNotices();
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
  const std::vector<std::string> names = c.Has(0) ? ParseArgList(c.call.args[0]) : std::vector<std::string>();
  const bool taken = SetExecuteAllowList(names);
  return c.Ok("System.setExecuteAllowList -> " + std::to_string(names.size()) + (taken ? " items" : " (ignored)"));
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
  if (IsDebugMode()) DebugOutAuthor("[Script] " + text + "\n");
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
  if (c.Text(0).size() > NotifyState::kNoticeCap.bytes) return c.RefusePastCap(NotifyState::kNoticeCap);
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
    // args: mode: text; answer: "System.setRunMode -> Debug" or "System.setRunMode -> Release"; does: "debug" (or
    //   "dev") turns debug mode on, anything else off
    {"setRunMode", &SetRunModeMethod},
    // args: none; answer: "System.getRunMode -> Debug" or "System.getRunMode -> Release"; does: the run mode
    {"getRunMode", &GetRunModeMethod},
    // args: none; answer: "System.isDebugMode -> <true|false>"; does: whether debug mode is on
    {"isDebugMode", &IsDebugModeMethod},
    // args: command: text; answer: "System.execute ok: <command>", else "System.execute failed: <command>"; does:
    //   starts the program (only one the allow list of setExecuteAllowList holds)
    {"execute", &Execute},
    // args: list: text = none; answer: "System.setExecuteAllowList -> <n> items"; does: the programs that execute may
    //   start, written [a, b] (any other text is one name); only the first call counts, later ones answer "(ignored)"
    {"setExecuteAllowList", &SetExecuteAllowListMethod},
    // args: delayMs: int; answer: "System.setSplashDelay ok"; does: how long the start waits before the splash; the
    //   splash's times together stay within 10 seconds
    {"setSplashDelay", &SetSplashDelayMethod},
    // args: on: bool = true; answer: "System.setExitDialog ok"; does: whether closing the game asks the player first
    {"setExitDialog", &SetExitDialog},
    // args: message: text; answer: "System.debugLog ok (Debug mode only)"; does: writes the message to the debug log,
    //   in debug mode with the debug log on
    {"debugLog", &DebugLogMethod},
    // args: enabled: int = 1; answer: "System.setDebugLogEnabled -> enabled" or "... -> disabled"; does: turns the
    //   debug log on or off
    {"setDebugLogEnabled", &SetDebugLogEnabledMethod},
    // args: text: text; answer: "System.log: <text>"; does: writes the text to the debug output, in debug mode
    {"log", &LogMethod},
    // args: condition: bool, message: text; answer: "System.assert ok", or "System.assert FAILED: <message>"; does:
    //   reports the message when the condition does not hold
    {"assert", &AssertMethod},
    // args: none; answer: "System.debugDump ok (Debug mode only)"; does: writes the engine's state to the debug log, in
    //   debug mode
    {"debugDump", &DebugDumpMethod},
    // args: mode: int = 1; answer: "System.setMissingResourceNotice <mode>"; does: what a missing file shows: 0 a log
    //   line, 1 a notice, 2 a dialog
    {"setMissingResourceNotice", &SetMissingResourceNoticeMethod},
    // args: message: text; answer: "System.notify ok"; does: shows the message as a notice in a corner of the window
    //   (the five newest wait); fails for a message over 64 KiB
    {"notify", &NotifyMethod},
    // args: none; answer: "System.clearNotify ok"; does: hides the notice
    {"clearNotify", &ClearNotifyMethod},
    // args: none; answer: "System.showAbout ok", else "System.showAbout failed"; does: opens the about dialog:
    //   docs/about.rtf in the program's folder, as formatted text, else a box of the text of docs/about.md there with
    //   the build and commit of build_info.json ([making-a-game.md](making-a-game.md#the-about-window))
    {"showAbout", &ShowAboutMethod},
    // args: none, or seven texts; answer: "System.showVersionInfo ok", else "System.showVersionInfo failed"; does:
    //   opens the version dialog, with the product name, version and the other texts given
    {"showVersionInfo", &ShowVersionInfoMethod},
    // args: five texts; answer: "System.showLicenseEmbedded ok", else "System.showLicenseEmbedded failed"; does: shows
    //   a licence text given in the script, the first text being the window's title
    {"showLicenseEmbedded", &ShowLicenseMethod<&ShowLicenseEmbedded>},
    // args: five texts; answer: "System.showLicenseFromFile ok", else "System.showLicenseFromFile failed"; does: shows
    //   the licence text read from the file the third text names, the first being the window's title
    {"showLicenseFromFile", &ShowLicenseMethod<&ShowLicenseFromFile>},
};

}  // namespace

std::span<const ApiMethod> SystemHostMethods() { return kSystemHost; }

}  // namespace torvex
