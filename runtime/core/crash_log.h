// The crash log beside the executable and the shutdown watchdog.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvex {

/// Notes <folder>/torvex_crash.log (empty folder: the executable's) and
/// installs handlers for fatal signals and uncaught exceptions: they append
/// the signal, the fault address and a back trace to the log, then let the
/// process end as it would have. Safe to call again (the path is replaced).
void InstallCrashHandlers(std::string_view folder = {});

/// From the quit on (the program calls it when the quit latch is raised, and
/// again once the run loop has ended; a second call while it runs does
/// nothing): when FinishShutdownWatchdog is not called within `timeout_ms`,
/// logs and ends the process with kExitWatchdog.
void StartShutdownWatchdog(std::uint32_t timeout_ms = 8000);
/// Shutdown finished in time: stops the watchdog.
void FinishShutdownWatchdog();

}  // namespace torvex
