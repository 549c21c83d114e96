// The author's messages of debugLog (system script and scenario) in the
// script debug log. Main thread only.
#pragma once

#include <string>

namespace torvex {

/// Writes "[DebugLog] " + text while debug mode and the debug-log switch are on.
void ScriptDebugLog(const std::string& text);
/// The debug-log switch (on at start); in debug mode the change is told on
/// the debug output.
void SetDebugLogEnabled(bool enabled);
bool IsDebugLogEnabled();

}  // namespace torvex
