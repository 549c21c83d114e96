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
/// of a great many rows read into types): every 20 ms or so of real time it
/// lets the window system in (the waiting messages dispatched in a blocking
/// section), so that a close of the window is heard as SIGTERM is; true
/// once the quit latch is raised, and the work stops there.
class LongWorkCheck final {
 public:
  bool Stop();

 private:
  std::uint32_t m_steps = 0;
  std::uint64_t m_last_us = 0;
};

}  // namespace torvex
