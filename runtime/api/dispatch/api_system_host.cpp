// System rows whose bodies are the API host's: run mode, program execution
// and its allow list, the splash delay and the exit confirmation.
#include <string>
#include <vector>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/program_execute.h"
#include "runtime/api/host/script_debug_log.h"
#include "runtime/api/host/splash_and_text.h"
#include "runtime/core/config_state.h"
#include "runtime/core/run_mode.h"

namespace torvex {
namespace {

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const std::size_t first = part.find_first_not_of(" \t");
    const std::size_t last = part.find_last_not_of(" \t");
    out.push_back(first == std::string::npos ? std::string() : part.substr(first, last - first + 1));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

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
  std::vector<std::string> names;
  if (c.Has(0)) names = SplitList(c.Text(0));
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
};

}  // namespace

std::span<const ApiMethod> SystemHostMethods() { return kSystemHost; }

}  // namespace torvex
