// The engine side of the message pump: blocking sections and nested pumps
// that tell the keep-alive a modal loop runs. The waits themselves
// (WaitEventOrMessage, the quit latch, input peeking) are in platform/pump.h.
#pragma once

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

}  // namespace torvex
