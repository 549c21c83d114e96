// One monotonic clock for the whole engine; tests inject their own.
#pragma once

#include <cstdint>

namespace torvex {

/// Milliseconds and microseconds since an arbitrary start (GetTickCount64 /
/// QueryPerformanceCounter).
std::uint64_t NowMs();
std::uint64_t NowUs();
/// Seconds since process start as double.
double NowSeconds();

/// Replaces the clock; null restores steady_clock. The function answers
/// microseconds.
using ClockSource = std::uint64_t (*)();
void SetClockSource(ClockSource source);

/// A manual clock for tests: install it, then Advance.
class ManualClock final {
 public:
  ManualClock();
  ~ManualClock();
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;
  void AdvanceMs(std::uint64_t ms);
  void AdvanceUs(std::uint64_t us);
  void SetUs(std::uint64_t us);
};

/// Sleeps the calling thread (real time, not the injected clock).
void SleepMs(std::uint32_t ms);

}  // namespace torvex
