// The engine side of the message pump: blocking sections and nested pumps
// that tell the keep-alive a modal loop runs. The waits themselves
// (WaitEventOrMessage, the quit latch, input peeking) are in platform/pump.h.
#pragma once

#include <cstdint>

#include "platform/pump.h"

namespace torvex {

/// Raises the blocking-section depth; from 0 it clears the once-per-section
/// keep-alive mark and sets the in-section flag.
void EnterBlockingSection();
/// Lowers the depth; at depth 1 or below it becomes 0 and the in-section
/// flag is cleared.
void LeaveBlockingSection();
int GetBlockingSectionDepth();
/// True outside a blocking section; inside one, true only the first time.
bool ClaimKeepAliveTurn();

/// Nested message-pump depth (clamped at 0 on leave).
void EnterNestedPump();
void LeaveNestedPump();
int GetNestedPumpDepth();

/// RAII brackets.
class BlockingSection final {
 public:
  BlockingSection() { EnterBlockingSection(); }
  ~BlockingSection() { LeaveBlockingSection(); }
  BlockingSection(const BlockingSection&) = delete;
  BlockingSection& operator=(const BlockingSection&) = delete;
};
class NestedPump final {
 public:
  NestedPump() { EnterNestedPump(); }
  ~NestedPump() { LeaveNestedPump(); }
  NestedPump(const NestedPump&) = delete;
  NestedPump& operator=(const NestedPump&) = delete;
};

/// Asked at each step of a long piece of work of the main thread (a table
/// of a great many rows read into types, a script's loop that calls
/// nothing): every 20 ms or so of real time it lets the window system in (the
/// waiting messages dispatched in a blocking section), so that a close of the
/// window is heard as SIGTERM is; true once the quit latch is raised, and the
/// work stops there.
class LongWorkCheck final {
 public:
  /// Stop's clock alone: true about every 20 ms of real time, at the step
  /// after the time has passed. The clock is looked at every so many steps,
  /// a count that follows how long the steps take so that the looks come
  /// about a millisecond apart: a quick step costs a count, and a step that
  /// takes longer than that a look each time.
  bool Due() { return Due(&m_countdown); }
  /// Due with the count of steps to the next look kept by the caller (in a
  /// register while a tight loop runs): taken with TakeSteps as it starts,
  /// given back with PutSteps as it ends.
  bool Due(std::uint32_t* steps) {
    if (--*steps != 0) [[likely]] return false;
    const bool due = LookAtClock();
    *steps = m_countdown;
    return due;
  }
  std::uint32_t TakeSteps() const { return m_countdown; }
  void PutSteps(std::uint32_t steps) { m_countdown = steps; }
  bool Stop();

 private:
  bool LookAtClock();

  std::uint32_t m_countdown = 1;
  std::uint32_t m_stride = 1;  ///< steps between two looks at the clock
  std::uint64_t m_looked_us = 0;
  std::uint64_t m_due_us = 0;  ///< when Due last answered true (or first looked)
};

/// The clock LongWorkCheck looks at, in microseconds; null puts back real
/// time (RealNowUs). A run that must take the same steps on every machine
/// under any load (a fuzz target's) gives a clock of its own.
void SetLongWorkClockForTesting(std::uint64_t (*now_us)());

}  // namespace torvex
