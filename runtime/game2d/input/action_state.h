// The actions of the running 2D game frame by frame: which are held, which
// went down or up since the last fixed step, and the movement vector, from
// the keys, the pad, its left stick and the on-screen touch pad.
#pragma once

#include <cstdint>

namespace torvex {

struct Game2DInputFrame;
struct Game2DKeyConfig;
struct Game2DRawInput;
struct TouchPad2D;

struct Game2DActionState {
  std::uint32_t held = 0;
  std::uint32_t pressed = 0;   ///< went down since the last ClearEdges
  std::uint32_t released = 0;  ///< went up since the last ClearEdges
  std::uint32_t previousHeld = 0;
  std::uint32_t suppressed = 0;  ///< down at Reset and not released since
  float moveX = 0, moveY = 0;    ///< length at most 1
  bool keysLastUsed = false;     ///< the last new input came from keys, pad or stick
  std::uint32_t previousDigital = 0;
  bool previousTouch = false;

  /// The start of a run: what is down now counts only after its release;
  /// directions are held at once, without a press.
  void Reset(const Game2DRawInput& input, const Game2DKeyConfig& config);
  /// One frame; `pad` may be null.
  void Update(const Game2DRawInput& input, const Game2DKeyConfig& config, const TouchPad2D* pad);
  void ClearEdges();
  bool IsHeld(int n) const;
  /// The movement and the buttons (actions 4..15 as bits 0..11).
  void ToInputFrame(Game2DInputFrame& frame) const;
};

/// Bit n (modulo 32) of the state's pressed mask.
bool IsActionBitSet(const Game2DActionState& state, int n);

}  // namespace torvex
