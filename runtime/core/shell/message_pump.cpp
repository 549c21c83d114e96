/*
 * Process-wide atomic counters record open blocking sections and nested pumps for the keep-alive,
 * and long work gets a cheap check for a pending quit. The outermost entry to a blocking section
 * renews a single keep-alive turn, which the first claim uses up. LongWorkCheck::Stop mostly just
 * counts steps; when about 20 ms have passed it pumps messages inside such a section.
 */
#include "runtime/core/shell/message_pump.h"

#include <algorithm>
#include <atomic>

#include "platform/clock.h"

namespace torvex {
namespace {

std::atomic<int> g_blocking_depth{0};
std::atomic<bool> g_in_section{false};
std::atomic<bool> g_section_turn_taken{false};
std::atomic<int> g_nested_depth{0};
std::atomic<std::uint64_t (*)()> g_long_work_clock{nullptr};

}  // namespace

void EnterBlockingSection() {
  if (g_blocking_depth.fetch_add(1) == 0) {
    // Cleared before the flag goes up, so a claim that sees the new section does not find the last
    // one's spent turn.
    g_section_turn_taken.store(false);
    g_in_section.store(true);
  }
}

void LeaveBlockingSection() {
  int depth = g_blocking_depth.load();
  // A failed exchange reloads depth, so the retry judges the current count; an unmatched leave
  // keeps it at 0.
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

bool LongWorkCheck::LookAtClock() {
  constexpr std::uint64_t kDueEveryUs = 20'000;
  constexpr std::uint64_t kLookEveryUs = 1'000;
  constexpr std::uint32_t kMostStride = 1u << 20;
  const auto clock = g_long_work_clock.load(std::memory_order_relaxed);
  const std::uint64_t now = clock != nullptr ? clock() : RealNowUs();
  if (m_looked_us == 0) {
    m_due_us = now;
  } else {
    // Steps too quick for the stride: twice as many; too slow: as many as
    // fit in the time between two looks (at least one).
    const std::uint64_t since = now - m_looked_us;
    if (since < kLookEveryUs / 2) {
      m_stride = std::min(kMostStride, m_stride * 2);
    } else if (since > kLookEveryUs * 2) {
      // A stride of 400 that took 4000 us becomes 400 * 1000 / 4000 = 100. The floor of 1 matters:
      // Due decrements before testing, so a count of 0 would wrap.
      m_stride = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, m_stride * kLookEveryUs / since));
    }
  }
  m_looked_us = now;
  m_countdown = m_stride;
  if (now - m_due_us < kDueEveryUs) return false;
  m_due_us = now;
  return true;
}

void SetLongWorkClockForTesting(std::uint64_t (*now_us)()) { g_long_work_clock.store(now_us); }

bool LongWorkCheck::Stop() {
  if (IsQuitPending()) return true;
  if (!Due()) return false;
  if (IsPumpReady()) {
    BlockingSection blocking;
    PumpPendingMessages();
  }
  // The dispatch above may have raised the latch, so it is read again.
  return IsQuitPending();
}

}  // namespace torvex
