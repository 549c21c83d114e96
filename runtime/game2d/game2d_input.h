// The input of a 2D mode's step and its on-screen touch pad, as the genre
// hooks read them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "runtime/game2d/input/raw_input.h"

namespace torvex {

/// The input a step of a 2D mode reads: the actions after key repeat and the
/// pointer.
struct Game2DStepInput {
  std::int32_t held = 0;     ///< 1, 2, 4, 8 the four directions, 0x10 confirm
  std::int32_t pressed = 0;  ///< 1, 2, 4, 8 with key repeat, 0x10 confirm, 0x20 cancel, 0x40 menu
  bool pointerHeld = false, pointerPressed = false, pointerReleased = false;
  float pointerX = 0, pointerY = 0;  ///< design pixels
  float pointerExtra = 0;            ///< a third real the snapshot carries, passed on as it is
  bool pointerPresent = false;
};

/// The on-screen touch pad: which touches drive its stick or hold a button.
struct Game2DTouchPad {
  bool on = false;
  int mode = 0;
  std::int32_t stickTouch = -1;
  std::vector<std::int32_t> buttonTouches;

  /// True when the pad is on, not in mode 2, and the id (0 or more) is its
  /// stick's touch or holds one of its buttons.
  bool HoldsTouch(std::int32_t id) const;
};

}  // namespace torvex
