/*
 * Merges keys, stick and touch pad into one mask of actions and a movement vector, and derives
 * presses and releases by comparing each frame with the last. Reset records what is down when a
 * run starts, Update handles a frame, and ToInputFrame copies the outcome for the game. Edges pile
 * up over several Update calls until ClearEdges, so a short tap between two fixed steps is kept.
 */
#include "runtime/game2d/input/action_state.h"

#include <cmath>

#include "runtime/game2d/game2d_input_frame.h"
#include "runtime/game2d/input/key_config.h"
#include "runtime/game2d/input/raw_input.h"
#include "runtime/game2d/input/touch_pad.h"

namespace torvex {
namespace {

constexpr std::uint32_t kDirectionBits = 0xFu;
constexpr float kStickDeadZone = 0.2f;
constexpr float kDirectionThreshold = 0.5f;
constexpr float kDiagonal = 0.70710677f;

float StickAxis(float v) {
  const float magnitude = std::fabs(v);
  // Written as a negated comparison so that NaN also gives 0. Beyond the dead zone the rest is
  // rescaled to start from 0: 0.6 becomes 0.5.
  if (!(magnitude > kStickDeadZone)) return 0.0f;
  return std::copysign(std::fmin(1.0f, (magnitude - kStickDeadZone) / (1.0f - kStickDeadZone)), v);
}

std::uint32_t VectorDirectionBits(float x, float y) {
  std::uint32_t bits = 0;
  if (x <= -kDirectionThreshold) bits |= 1u << kGame2DActionLeft;
  if (x >= kDirectionThreshold) bits |= 1u << kGame2DActionRight;
  if (y <= -kDirectionThreshold) bits |= 1u << kGame2DActionUp;
  if (y >= kDirectionThreshold) bits |= 1u << kGame2DActionDown;
  return bits;
}

struct DigitalInput {
  std::uint32_t keys = 0, digital = 0;
  float stickX = 0, stickY = 0;
};

DigitalInput ReadDigital(const Game2DRawInput& input, const Game2DKeyConfig& config) {
  DigitalInput d;
  d.keys = input.ActionBits(config);
  if (input.focus != 0) {
    d.stickX = StickAxis(input.sticks[0]);
    d.stickY = StickAxis(input.sticks[1]);
  }
  d.digital = d.keys | VectorDirectionBits(d.stickX, d.stickY);
  return d;
}

}  // namespace

void Game2DActionState::Reset(const Game2DRawInput& input, const Game2DKeyConfig& config) {
  pressed = released = 0;
  moveX = moveY = 0;
  keysLastUsed = false;
  previousTouch = false;
  const DigitalInput d = ReadDigital(input, config);
  suppressed = previousDigital = d.digital;
  // Directions enter both masks, so they are held from the start but raise no press.
  held = previousHeld = d.digital & kDirectionBits;
}

void Game2DActionState::Update(const Game2DRawInput& input, const Game2DKeyConfig& config, const TouchPad2D* pad) {
  const DigitalInput d = ReadDigital(input, config);
  const bool pad_usable = pad != nullptr && pad->enabled && pad->displayMode != 2;
  std::uint32_t touch = 0;
  bool finger_down = false;
  if (pad_usable && input.focus != 0) {
    touch = VectorDirectionBits(pad->directionX, pad->directionY);
    for (int n = 0; n < kGame2DActionCount; ++n) {
      if (pad->IsKeyHeld(n)) touch |= 1u << n;
    }
    finger_down = pad->HasFinger();
  }
  const std::uint32_t full = d.digital | touch;
  // A new finger wins over a key that goes down in the same frame; with neither, the flag stays as
  // it was.
  if (pad_usable && finger_down && !previousTouch) {
    keysLastUsed = false;
  } else if ((d.digital & ~previousDigital) != 0) {
    keysLastUsed = true;
  }
  // A bit leaves this mask once its action is up. A button down at Reset thus gives no press until
  // it is let go and pushed again, while directions are exempt in the next line.
  suppressed &= full;
  held = full & ~(suppressed & ~kDirectionBits);
  pressed |= full & ~(suppressed | previousHeld);
  released |= previousHeld & ~held;
  previousHeld = held;
  previousDigital = d.digital;
  previousTouch = finger_down;

  const auto bit = [&d](int n) { return (d.keys >> n) & 1u ? 1.0f : 0.0f; };
  float x = bit(kGame2DActionRight) - bit(kGame2DActionLeft);
  float y = bit(kGame2DActionDown) - bit(kGame2DActionUp);
  // Opposite keys cancel out and count as no keys. The stick comes next, and the touch pad moves
  // only while the stick rests.
  if (x == 0 && y == 0) {
    if (d.stickX == 0 && d.stickY == 0 && pad_usable) {
      x = pad->directionX;
      y = pad->directionY;
    } else {
      x = d.stickX;
      y = d.stickY;
    }
  } else if (x != 0 && y != 0) {
    // Two keys give 1,1, which becomes about 0.707 each, so diagonals are no faster than straight
    // moves.
    x *= kDiagonal;
    y *= kDiagonal;
  }
  LimitToUnitLength(x, y);
  moveX = x;
  moveY = y;
}

// The held masks stay, so a button still down does not count as pressed again.
void Game2DActionState::ClearEdges() { pressed = released = 0; }

bool Game2DActionState::IsHeld(int n) const { return (held >> (static_cast<unsigned>(n) & 31u)) & 1u; }

bool IsActionBitSet(const Game2DActionState& state, int n) {
  return (state.pressed >> (static_cast<unsigned>(n) & 31u)) & 1u;
}

void Game2DActionState::ToInputFrame(Game2DInputFrame& frame) const {
  frame.moveX = moveX;
  frame.moveY = moveY;
  // The shift drops the four direction bits, which makes action 4 bit 0.
  frame.held = held >> 4;
  frame.pressed = pressed >> 4;
  frame.released = released >> 4;
}

}  // namespace torvex
