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

/// Microseconds of steady_clock since process start, whatever clock is
/// installed: for pacing against real time and for measurements.
std::uint64_t RealNowUs();

/// The frame clock of test runs that must draw the same frames on every run
/// and machine: from here on NowUs starts at a fixed time and moves only by
/// `step_ms` per drawn frame (AdvanceFrameClock), and WallClockSeconds
/// counts from a fixed local date, 2026/04/01 10:00:00, by the same time.
/// A step of 0 turns it off (steady_clock again).
void StartFrameClock(std::uint32_t step_ms);
bool IsFrameClock();
/// End of a drawn frame: the frame clock moves one step unless held;
/// nothing otherwise.
void AdvanceFrameClock();
/// Holds the frame clock still (frames go on being drawn) while an outside
/// party works at its own pace, so that its work lands at the same time on
/// every run; false lets it move again.
void HoldFrameClock(bool held);
/// One step of the frame clock for a wait that draws no frames, held or
/// not (a hold ends on a drawn frame); nothing while the frame clock is off.
void StepStalledFrameClock();

/// Seconds since 1970 (as time_t) for dates shown or stored: the system's,
/// or the frame clock's date.
std::int64_t WallClockSeconds();

}  // namespace torvex
