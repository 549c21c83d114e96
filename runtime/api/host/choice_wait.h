// Showing a choice and waiting for the pick: its own input loop over the
// pump's held input, with the time limit, hiding with the message window,
// paging by wheel and keyboard focus. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace torvex {

/// Shows the entries and waits; the picked value, empty when nothing was
/// picked, there are no entries, or the wait was abandoned (quit, scene or
/// backlog jump).
std::string ShowSelect();

/// Turns wheel messages into steps: a whole multiple of 120 is one step per
/// message; finer deltas add up to one step per gesture (messages of one
/// direction at most 220 ms apart).
class WheelAccumulator final {
 public:
  /// +1, -1 or 0 steps for one wheel message at `timeMs`.
  int Feed(int delta, std::uint64_t timeMs);
  /// Messages older than `timeMs` are ignored; the total is cleared.
  void IgnoreBefore(std::uint64_t timeMs);
  /// Messages stamped before `timeMs` are ignored too (the quiet time after
  /// the backlog closed); the total is cleared.
  void IgnoreUntil(std::uint64_t timeMs);
  /// The record the click wait and the backlog view share.
  static WheelAccumulator& Shared();

 private:
  std::uint64_t m_ignore_before = 0;
  bool m_ignore_armed = false;
  std::uint64_t m_quiet_until = 0;
  bool m_quiet_armed = false;
  std::uint64_t m_last_time = 0;
  bool m_gesture = false;
  bool m_fired = false;
  int m_direction = 0;
  int m_total = 0;
};

}  // namespace torvex
