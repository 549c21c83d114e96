#include "runtime/api/host/script_debug_log.h"

#include "platform/debug_output.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/debug_log.h"

namespace torvex {
namespace {

bool g_enabled = true;

}  // namespace

void ScriptDebugLog(const std::string& text) {
  if (IsDebugMode() && g_enabled) DebugLog("[DebugLog] " + text + "\n");
}

void SetDebugLogEnabled(bool enabled) {
  g_enabled = enabled;
  // To the debugger output only: the switch itself must not need the log.
  if (IsDebugMode()) DebugOut(std::string("[TORVEX] Debug log ") + (enabled ? "enabled" : "disabled") + "\n");
}
bool IsDebugLogEnabled() { return g_enabled; }

}  // namespace torvex
