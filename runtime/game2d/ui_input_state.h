// The input of the 2D game's menus and genre screens for one frame: the
// navigation directions with key repeat, confirm, cancel and menu, and one
// pointer in design pixels.
#pragma once

#include <cstdint>

namespace torvex {

inline constexpr std::uint32_t kUiNavUp = 0x1, kUiNavDown = 0x2, kUiNavLeft = 0x4, kUiNavRight = 0x8,
                               kUiNavConfirm = 0x10, kUiNavCancel = 0x20, kUiNavMenu = 0x40;
// Page steps of the menu lists (no key of the 2D modes gives them yet).
inline constexpr std::uint32_t kUiNavPageUp = 0x80, kUiNavPageDown = 0x100;

struct UiInputState {
  std::uint32_t held = 0;      ///< kUiNav* bits held now
  std::uint32_t triggers = 0;  ///< kUiNav* bits that act this frame (presses and repeats)
  std::uint8_t pointerActive = 0, pointerPressed = 0, pointerReleased = 0, touch = 0;
  float pointerX = 0, pointerY = 0;
  float wheel = 0;  ///< wheel notches turned this frame (the menu lists scroll by them)
};

}  // namespace torvex
