// The input of one fixed step of a 2D world: the two movement axes and the
// held, pressed and released action bits (bit n is the action with index
// n + 4 of the host's action list; the four directions become the axes).
#pragma once

#include <cstdint>

namespace torvex {

enum Game2DButtonBit : std::uint32_t {
  kGame2DButtonShot = 0,
  kGame2DButtonBomb = 1,
  kGame2DButtonSlow = 2,
  kGame2DButtonJump = 3,
  kGame2DButtonAttack = 4,
  kGame2DButtonDash = 5,
  kGame2DButtonGuard = 6,
  kGame2DButtonInteract = 7,
  kGame2DButtonConfirm = 8,
  kGame2DButtonCancel = 9,
  kGame2DButtonPause = 10,
  kGame2DButtonMenu = 11,
};

struct Game2DInputFrame {
  float moveX = 0.0f;  ///< -1..1, negative = left
  float moveY = 0.0f;  ///< -1..1, negative = up
  std::uint32_t held = 0;
  std::uint32_t pressed = 0;   ///< set in the first step after the action went down
  std::uint32_t released = 0;  ///< set in the first step after the action went up
};

}  // namespace torvex
