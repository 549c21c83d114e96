#include "runtime/core/shell/message_pump.h"

#include <atomic>

#include "platform/clock.h"

namespace torvex {
namespace {

std::atomic<int> g_blocking_depth{0};
std::atomic<bool> g_in_section{false};
std::atomic<bool> g_section_turn_taken{false};
std::atomic<int> g_nested_depth{0};

}  // namespace

void EnterBlockingSection() {
  if (g_blocking_depth.fetch_add(1) == 0) {
    g_section_turn_taken.store(false);
    g_in_section.store(true);
  }
}

void LeaveBlockingSection() {
  int depth = g_blocking_depth.load();
  for (;;) {
    if (depth <= 1) {
      if (g_blocking_depth.compare_exchange_weak(depth, 0)) {
        g_in_section.store(false);
        return;
      }
    } else if (g_blocking_depth.compare_exchange_weak(depth, depth - 1)) {
      return;
    }
  }
}

int GetBlockingSectionDepth() { return g_blocking_depth.load(); }

bool ClaimKeepAliveTurn() {
  if (!g_in_section.load()) return true;
  return !g_section_turn_taken.exchange(true);
}

void EnterNestedPump() { g_nested_depth.fetch_add(1); }

void LeaveNestedPump() {
  int depth = g_nested_depth.load();
  while (depth > 0 && !g_nested_depth.compare_exchange_weak(depth, depth - 1)) {
  }
}

int GetNestedPumpDepth() { return g_nested_depth.load(); }

bool LongWorkCheck::Stop() {
  constexpr std::uint64_t kPumpEveryUs = 20'000;
  if (IsQuitPending()) return true;
  // The clock is read every 256 steps.
  if ((++m_steps & 255u) != 0) return false;
  const std::uint64_t now = RealNowUs();
  if (m_last_us == 0) m_last_us = now;
  if (now - m_last_us < kPumpEveryUs) return false;
  m_last_us = now;
  if (IsPumpReady()) {
    BlockingSection blocking;
    PumpPendingMessages();
  }
  return IsQuitPending();
}

}  // namespace torvex
