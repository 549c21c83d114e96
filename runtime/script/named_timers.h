// Named stopwatches of the system scripts: each keeps the low 32 bits of the
// tick count at its start. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/bind/store_cap.h"

namespace torvex {

/// The timers' caps (names count their bytes).
inline constexpr StoreCap kTimerCap{"Timer", 4096, 1u << 20};

/// Creates the timer or restarts it at the current tick; a new timer past
/// kTimerCap is refused (told): false.
bool StartTimer(const std::string& name);
/// Removes the timer; nothing when it does not exist.
void StopTimer(const std::string& name);
/// (current tick - start) in unsigned 32-bit arithmetic; 0 when the timer
/// does not exist.
std::uint32_t TimerElapsedMs(const std::string& name);
/// Forgets every timer (tests).
void ClearTimers();

}  // namespace torvex
