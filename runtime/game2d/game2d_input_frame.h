// The input of one fixed step of a 2D world (40 bytes, logged and replayed
// whole): the two movement axes, the held, pressed and released action bits
// (bit n is the action with index n + 4 of the host's action list; the four
// directions become the axes) and the pointer.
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
  float touchX = 0, touchY = 0;  ///< pointer position in screen pixels
  std::uint8_t touchDown = 0;    ///< a finger (or the mouse button) is down
  std::uint8_t touchState[3] = {0, 0, 0};  ///< the pointer tracker's further state bytes
  std::int32_t fingerCount = 0;            ///< fingers on the screen
  std::uint32_t pointerFlags = 0;          ///< the pointer tracker's flags
};
static_assert(sizeof(Game2DInputFrame) == 40);

}  // namespace torvex
