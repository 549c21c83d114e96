// The run mode (debug or release), the script pass phrase and the report of
// encrypted scripts that could not be opened. The build kind and the work key
// are in work_key.h.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace torvex {

/// "Debug" or "Release".
std::string GetRunMode();
/// "debug", "dbg", "development", "dev" (trimmed, any case) ask for debug
/// mode, anything else for release. Debug requests are ignored (logged once)
/// in a distribution build. Switches the diagnostic log with the mode.
/// Whether the mode was taken (false for an ignored debug request).
bool SetRunMode(std::string_view mode);
/// The engine's debug-mode flag.
bool IsDebugMode();
/// Reads TORVEX_RUNMODE once per process: a value beginning with '1' turns
/// debug mode and the diagnostic log on, except in a distribution build.
/// Called by the first log line or run-mode query; start-up calls it first.
void ApplyRunModeEnvironment();
/// Once after the packs and the work key are ready: settles the build kind
/// and drops a debug mode that a distribution build does not allow.
void SettleRunModeAfterStartup();

/// The window title brought in line with the mode: " [Debug Mode | 0.0 FPS]"
/// appended in debug mode, cut off in release mode.
std::string ApplyDebugTitleMarker(std::string_view title, bool debug_mode);
/// Called after every change of the run mode (main window title, reset of
/// the missing-resource report). Null clears it.
using RunModeListener = std::function<void(bool debug_mode)>;
void SetRunModeListener(RunModeListener listener);

/// Pass phrase of encrypted scripts; empty means the decryptor's default.
void SetScriptPassword(std::u16string_view pass_phrase);
std::u16string GetScriptPassword();
/// Called after the pass phrase changed (the decryptor rebuilds itself).
void SetScriptPasswordListener(std::function<void()> listener);

/// A version-2 encrypted script that failed to open: remembered as the last
/// one (first 512 units) and reported once per path (65 paths at most), to
/// the debug output and the script debug log.
void ReportUnreadableScriptV2(std::u16string_view path);
std::u16string GetLastUnreadableScript();

}  // namespace torvex
