/*
 * Turns per-frame key and pointer samples into moves of one board cell, which stays clamped inside
 * the board. Keys run through StepKeys, which decides whether this frame moves at all, then
 * MoveBy, which splits a diagonal, then Step, which applies it. Pointer keeps the state of a press
 * from its first frame to its release and moves the same cell through SetCell. The key timers and
 * the press state are separate, so neither input resets the other.
 */
#include "runtime/genres/tactics/tactics_cursor.h"

#include <algorithm>

namespace torvex::tac {
namespace {

constexpr float kCursorFallbackInterval = 0.06f;

std::int32_t CursorAxis(float value) {
  if (value > 0.5f) return 1;
  if (value < -0.5f) return -1;
  return 0;
}

}  // namespace

void TacticsCursor::SetBoardSize(std::int32_t width, std::int32_t height) {
  m_width = std::max(width, 1);
  m_height = std::max(height, 1);
  SetCell(m_x, m_y);
}

void TacticsCursor::SetCell(std::int32_t x, std::int32_t y) {
  m_x = std::clamp(x, 0, m_width - 1);
  m_y = std::clamp(y, 0, m_height - 1);
}

bool TacticsCursor::Step(std::int32_t dx, std::int32_t dy, bool fast) {
  // Sixty-four bits keep dx * n and the sum from overflowing before the clamp brings them back to
  // the board.
  const std::int64_t n = fast ? std::max(fastStep, 1) : 1;
  const std::int64_t x = std::clamp<std::int64_t>(m_x + dx * n, 0, m_width - 1);
  const std::int64_t y = std::clamp<std::int64_t>(m_y + dy * n, 0, m_height - 1);
  const bool moved = x != m_x || y != m_y;
  m_x = static_cast<std::int32_t>(x);
  m_y = static_cast<std::int32_t>(y);
  return moved;
}

bool TacticsCursor::MoveBy(std::int32_t dx, std::int32_t dy, std::uint32_t buttons) {
  const bool fast = (buttons & kCursorFastButton) != 0;
  if (dx == 0 || dy == 0) return Step(dx, dy, fast);
  // The toggle picks which axis goes first. When that axis is blocked by the edge the || tries the
  // other one, so a diagonal held against a border slides along it.
  const bool verticalFirst = m_diagonalToggle;
  m_diagonalToggle = !m_diagonalToggle;
  if (verticalFirst) return Step(0, dy, fast) || Step(dx, 0, fast);
  return Step(dx, 0, fast) || Step(0, dy, fast);
}

bool TacticsCursor::StepKeys(const CursorKeys& keys, float frameSeconds) {
  const std::int32_t dx = CursorAxis(keys.horizontal);
  const std::int32_t dy = CursorAxis(keys.vertical);
  if (dx == 0 && dy == 0) {
    m_heldTime = 0.0f;
    m_repeatTime = 0.0f;
    m_lastDx = 0;
    m_lastDy = 0;
    m_diagonalToggle = false;
    return false;
  }
  // A new direction steps at once and waits the full delay again, even when the keys were never
  // released in between.
  if (dx != m_lastDx || dy != m_lastDy) {
    m_lastDx = dx;
    m_lastDy = dy;
    m_heldTime = 0.0f;
    m_repeatTime = 0.0f;
    m_diagonalToggle = false;
    return MoveBy(dx, dy, keys.buttons);
  }
  const float t = std::max(frameSeconds, 0.0f);
  const float before = m_heldTime;
  m_heldTime += t;
  if (m_heldTime < repeatDelay) return false;
  // The frame that crosses the delay steps and starts the interval clock from zero. With a delay
  // of 0.25 and an interval of 0.06, steps fall at 0, at about 0.25 and then at about 0.31.
  if (before < repeatDelay) {
    m_repeatTime = 0.0f;
    return MoveBy(dx, dy, keys.buttons);
  }
  m_repeatTime += t;
  const float interval = repeatInterval > 0.0f ? repeatInterval : kCursorFallbackInterval;
  if (m_repeatTime < interval) return false;
  m_repeatTime -= interval;
  // One step a frame: a long frame drops its backlog.
  if (m_repeatTime >= interval) m_repeatTime = 0.0f;
  return MoveBy(dx, dy, keys.buttons);
}

std::int32_t TacticsCursor::Pointer(bool held, bool pressedNow, bool releasedNow, float pointerX, float pointerY,
                                    std::int32_t cellX, std::int32_t cellY, float frameSeconds) {
  if (pressedNow) {
    m_pressed = true;
    m_pressX = pointerX;
    m_pressY = pointerY;
    m_pressTime = 0.0f;
    m_pressCellX = cellX;
    m_pressCellY = cellY;
    m_longFired = false;
    m_dragged = false;
  }
  if (!m_pressed) return kGestureNone;
  const float ddx = pointerX - m_pressX;
  const float ddy = pointerY - m_pressY;
  // Once set, the flag stays for the whole press, so returning to the starting point does not turn
  // a drag back into a tap.
  if (ddx * ddx + ddy * ddy >= dragDistance * dragDistance) m_dragged = true;
  if (!pressedNow && frameSeconds > 0.0f) m_pressTime += frameSeconds;
  const bool pressedCellOnBoard = OnBoard(m_pressCellX, m_pressCellY);
  if (held && !releasedNow) {
    if (!m_longFired && !m_dragged && pressedCellOnBoard && m_pressTime >= longPressTime) {
      m_longFired = true;
      SetCell(m_pressCellX, m_pressCellY);
      return kGestureLongPress;
    }
    return kGestureNone;
  }
  // Reached on a release, and also when held is simply false, so a press cannot outlive a missed
  // release event.
  m_pressed = false;
  if (m_longFired) return kGestureNone;
  if (m_dragged) return kGestureDragEnd;
  if (!pressedCellOnBoard || cellX != m_pressCellX || cellY != m_pressCellY) return kGestureNone;
  // With the cursor on (2, 3), a tap on (5, 3) only moves it there; a second tap on (5, 3)
  // decides.
  if (m_x == m_pressCellX && m_y == m_pressCellY) return kGestureDecide;
  SetCell(m_pressCellX, m_pressCellY);
  return kGestureMoved;
}

}  // namespace torvex::tac
