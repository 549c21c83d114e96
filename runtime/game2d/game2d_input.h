// The input of a 2D mode's step as the genre hooks read it.
#pragma once

#include <cstdint>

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

}  // namespace torvex
