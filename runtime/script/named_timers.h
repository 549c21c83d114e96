// Named stopwatches of the system scripts: each keeps the low 32 bits of the
// tick count at its start. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace torvex {

/// Creates the timer or restarts it at the current tick.
void StartTimer(const std::string& name);
/// Removes the timer; nothing when it does not exist.
void StopTimer(const std::string& name);
/// (current tick - start) in unsigned 32-bit arithmetic; 0 when the timer
/// does not exist.
std::uint32_t TimerElapsedMs(const std::string& name);
/// Forgets every timer (tests).
void ClearTimers();

}  // namespace torvex
