// One frame of raw input of a 2D game as the frame driver reads it: keys by
// virtual-key code, the pad, the fingers and the mouse in design pixels.
#pragma once

#include <array>
#include <cstdint>

namespace torvex {

struct Game2DKeyConfig;

/// The design space of the mouse and the fingers.
inline constexpr int kRawInputDesignWidth = 1280, kRawInputDesignHeight = 720;

struct Game2DTouch {
  std::int32_t id = -1;  ///< -1: no finger
  float x = 0, y = 0;
  std::uint8_t down = 0;
};

/// Pad buttons in the record's order.
namespace g2d_pad {
inline constexpr int kA = 0, kB = 1, kX = 2, kY = 3, kLeftShoulder = 4, kRightShoulder = 5, kLeftTrigger = 6,
                     kRightTrigger = 7, kBack = 8, kStart = 9, kLeftStick = 10, kRightStick = 11, kUp = 12, kDown = 13,
                     kLeft = 14, kRight = 15, kHome = 16, kCount = 17;
}  // namespace g2d_pad

struct Game2DRawInput {
  /// By virtual-key code, 1 = down (0 never set; 1, 2, 4 are the left,
  /// right and middle mouse buttons).
  std::array<std::uint8_t, 256> keys{};
  std::array<std::uint8_t, g2d_pad::kCount> padButtons{};  ///< 1 = down
  /// Left x, left y, right x, right y: -1..1, y positive downward.
  std::array<float, 4> sticks{};
  std::uint8_t padConnected = 0;
  std::array<Game2DTouch, 10> fingers{};
  std::uint8_t focus = 1;  ///< the game window has the keyboard (the keys were read)
  float mouseX = 0, mouseY = 0;  ///< design coordinates (1280 x 720)
  std::uint8_t mouseInside = 0;  ///< the cursor lies inside the letterboxed picture

  /// Every key and button up, sticks 0, no pad, no finger, focus 1, mouse
  /// (0, 0) outside.
  void Clear();
  /// Copies the key and pad-button states only.
  void CopyFrom(const Game2DRawInput& other);
  /// Bit n set when a key or the pad button bound to action n is down; 0
  /// without focus.
  std::uint32_t ActionBits(const Game2DKeyConfig& config) const;

  /// What FirstNewPress found: kind 0 nothing, 1 a key (code), 2 a pad
  /// button (its number), 3 Esc.
  struct NewPress {
    int kind = 0;
    int code = 0;
  };
  /// The first key or pad button down in `current` and not in `previous`
  /// (a key used for a binding: mouse buttons, input-method keys, the
  /// Windows keys and the left/right forms of Shift, Ctrl and Alt are
  /// skipped). What is up in `current` is forgotten in `previous` first, so
  /// a key released and pressed again counts. Nothing without focus.
  static NewPress FirstNewPress(Game2DRawInput& previous, const Game2DRawInput& current);
};

}  // namespace torvex
