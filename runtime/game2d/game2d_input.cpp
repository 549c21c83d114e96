/*
 * Tells whether a touch id currently belongs to the stick or a button; negative ids never do.
 */
#include "runtime/game2d/game2d_input.h"

#include <algorithm>

namespace torvex {

bool Game2DTouchPad::HoldsTouch(std::int32_t id) const {
  if (id < 0 || !on || mode == 2) return false;
  return id == stickTouch || std::find(buttonTouches.begin(), buttonTouches.end(), id) != buttonTouches.end();
}

}  // namespace torvex
