// The cell cursor of the tactics battle screen. Direction keys move it
// once, then again after the repeat delay and then every repeat interval
// while held; a fast button multiplies the step; a diagonal alternates
// between its two axes. Pointer gestures on the board: a tap moves the
// cursor, a tap on the cursor's cell decides, a press that travels is a drag
// and never selects, a long press selects without deciding. The screen feeds
// it once per frame. Main thread only.
#pragma once

#include <cstdint>

namespace torvex::tac {

/// Bit of the fast button in the buttons given to StepKeys.
inline constexpr std::uint32_t kCursorFastButton = 1u << 5;

enum CursorGesture : std::int32_t {
  kGestureNone = 0,
  kGestureMoved = 1,
  kGestureDecide = 2,
  kGestureDragEnd = 3,
  kGestureLongPress = 4,
};

struct CursorKeys {
  /// Right and down positive; beyond +-0.5 counts as a step.
  float horizontal = 0.0f;
  float vertical = 0.0f;
  std::uint32_t buttons = 0;
};

class TacticsCursor final {
 public:
  float repeatDelay = 0.25f;
  /// 0.06 is used when it is 0 or less.
  float repeatInterval = 0.06f;
  /// Cells per step with the fast button; at least 1 is used.
  std::int32_t fastStep = 4;
  /// Cells the battle view keeps between the cursor and the view's edge when it scrolls.
  std::int32_t edgeMargin = 3;
  float dragDistance = 12.0f;
  float longPressTime = 0.5f;

  /// At least 1 by 1; the cell is clamped into the new size.
  void SetBoardSize(std::int32_t width, std::int32_t height);
  std::int32_t Width() const { return m_width; }
  std::int32_t Height() const { return m_height; }
  std::int32_t X() const { return m_x; }
  std::int32_t Y() const { return m_y; }

  /// Clamped into the board.
  void SetCell(std::int32_t x, std::int32_t y);
  /// By (dx, dy) cells, times the fast step when fast; true when it moved.
  bool Step(std::int32_t dx, std::int32_t dy, bool fast);
  /// One frame of direction input; true when the cursor moved.
  bool StepKeys(const CursorKeys& keys, float frameSeconds);
  /// One frame of pointer input (pixels, and the cell under the pointer);
  /// answers a CursorGesture.
  std::int32_t Pointer(bool held, bool pressedNow, bool releasedNow, float pointerX, float pointerY,
                       std::int32_t cellX, std::int32_t cellY, float frameSeconds);

 private:
  bool MoveBy(std::int32_t dx, std::int32_t dy, std::uint32_t buttons);
  bool OnBoard(std::int32_t x, std::int32_t y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }

  std::int32_t m_width = 1, m_height = 1;
  std::int32_t m_x = 0, m_y = 0;
  float m_heldTime = 0.0f;
  float m_repeatTime = 0.0f;
  std::int32_t m_lastDx = 0, m_lastDy = 0;
  bool m_pressed = false;
  float m_pressX = 0.0f, m_pressY = 0.0f;
  float m_pressTime = 0.0f;
  std::int32_t m_pressCellX = 0, m_pressCellY = 0;
  bool m_longFired = false;
  bool m_diagonalToggle = false;
  bool m_dragged = false;
};

}  // namespace torvex::tac
