// The platformer player's controller: turns one step of input into the
// body's velocity (running, gravity, jumps with coyote time and a buffer,
// air jumps, ladders, dashes, dropping through one-way floors), moves the
// body and answers what happened as step flags.
#pragma once

#include <cstdint>

#include "runtime/game2d/game2d_input_frame.h"
#include "runtime/game2d/worlds/platform_mover.h"
#include "runtime/game2d/worlds/platform_physics.h"

namespace torvex {

enum PlatformStepFlags : std::uint32_t {
  kPlatformStepJumped = 0x01,  ///< from the ground, coyote time, the buffer or a ladder
  kPlatformStepAirJumped = 0x02,
  kPlatformStepLanded = 0x04,
  kPlatformStepDashed = 0x08,
  kPlatformStepGrabbedLadder = 0x10,
  kPlatformStepLeftLadder = 0x20,
  kPlatformStepDropped = 0x40,
  kPlatformStepAttack = 0x80,
  kPlatformStepInteract = 0x100,  ///< interact, or up newly pushed on the ground
};

struct PlatformController {
  PlatformPhysicsParams params;
  float coyoteTimer = 0.0f;  ///< -1 after every jump
  float bufferTimer = 0.0f;
  std::int32_t airJumpsLeft = 0;
  bool jumpCutArmed = false;
  float dashTimer = 0.0f;
  float lastAxisY = 0.0f;
  bool airDashUsed = false;

  /// One fixed step; `moveResult`, when given, receives the move's result.
  std::uint32_t Step(PlatformBody& body, const Game2DInputFrame& input, const PlatformMover& mover, float dt,
                     PlatformMoveResult* moveResult = nullptr);
  /// A hit from the right (direction > 0) throws the body left, from the left
  /// right, and 0 against its facing.
  void Knockback(PlatformBody& body, std::int32_t direction);
  void StompBounce(PlatformBody& body, bool jumpHeld);
  /// Clears the state, not the params.
  void ResetState();
};

}  // namespace torvex
