// Exit codes of the torvex program.
#pragma once

namespace torvex {

inline constexpr int kExitOk = 0;
/// Start-up stopped with a message (graphics or another engine service).
inline constexpr int kExitStartupFailed = 1;
/// The system Config script cannot be read, or a required config.ini is missing.
inline constexpr int kExitConfigMissing = 2;
/// --smoke-test-systemdata: the step that failed.
inline constexpr int kExitSmokeEnsureFailed = 2;
inline constexpr int kExitSmokeLoadFailed = 3;
inline constexpr int kExitSmokeSaveFailed = 4;
/// Another instance of the game runs (single-instance rule).
inline constexpr int kExitAlreadyRunning = 1;
/// The shutdown watchdog ended a shutdown that did not finish in time.
inline constexpr int kExitWatchdog = 3;
/// The window system went away under the running program (the X server
/// ended); what a quit saves was saved.
inline constexpr int kExitDisplayLost = 5;
/// A test run's scripted steps could not be played: a step failed (what it
/// waited for never came, a capture or a request could not be made), or the
/// steps file or the outside input driver could not be used.
inline constexpr int kExitTestStepFailed = 6;

}  // namespace torvex
