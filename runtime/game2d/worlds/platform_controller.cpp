/*
 * Works out a player body's velocity from one step of input, lets the mover apply it, and reacts
 * to what the move met. Step first refreshes the timers and air allowances, then either climbs or
 * runs, dashes, jumps and falls, and calls mover.Move once near its end. Landing is handled after
 * that call, so a buffered jump sets its velocity there and moves the body on the next step.
 * Knockback and StompBounce write the same timers between steps, so that an old jump, dash or jump
 * cut does not alter the new velocity.
 */
#include "runtime/game2d/worlds/platform_controller.h"

#include <algorithm>
#include <cmath>

namespace torvex {
namespace {

bool ControllerBit(std::uint32_t bits, Game2DButtonBit bit) { return ((bits >> bit) & 1u) != 0; }

// Moves by at most `amount` and stops at the target: from 100 toward 0 by 30 gives 70, and from 20
// gives 0.
float ApproachSpeed(float value, float target, float amount) {
  if (value < target) return std::min(value + amount, target);
  return std::max(value - amount, target);
}

}  // namespace

std::uint32_t PlatformController::Step(PlatformBody& body, const Game2DInputFrame& input, const PlatformMover& mover,
                                       float dt, PlatformMoveResult* moveResult) {
  const PlatformPhysicsParams& p = params;
  const float axis_x = input.moveX;
  const float axis_y = input.moveY;
  const bool up = axis_y < -0.5f;
  const bool down = axis_y > 0.5f;
  // Up counts as new only if the last step's stick was not past the threshold, so holding it does
  // not interact again.
  const bool up_new = up && lastAxisY >= -0.5f;
  lastAxisY = axis_y;
  const bool was_climbing = body.climbing;
  const bool jump_pressed = ControllerBit(input.pressed, kGame2DButtonJump);
  const bool jump_held = ControllerBit(input.held, kGame2DButtonJump);
  std::uint32_t flags = 0;
  bool drop_request = false;

  if (body.onGround) {
    coyoteTimer = p.coyote;
    airJumpsLeft = p.airJumps;
    airDashUsed = false;
  } else {
    coyoteTimer -= dt;
  }
  // A press refills the buffer and otherwise it runs down to 0, so a press shortly before landing
  // is still remembered.
  bufferTimer = jump_pressed ? p.buffer : std::max(bufferTimer - dt, 0.0f);
  dashTimer = std::max(dashTimer - dt, 0.0f);
  if (axis_x > 0.01f) {
    body.facing = 1;
  } else if (axis_x < -0.01f) {
    body.facing = -1;
  }

  const TileCollisionView* view = mover.view != nullptr && mover.view->IsBound() ? mover.view : nullptr;
  bool grabbed = false;
  // Down together with a jump press is kept out, because that pair asks to drop through a one-way
  // floor.
  if (!body.climbing && view != nullptr && (up || (down && !jump_pressed))) {
    const bool on_ladder_top = body.onGround && body.groundCode == kCollisionLadderTop;
    const bool ladder_here = view->IsLadderAt(body.x, body.y - body.height / 2.0f);
    if ((up && ladder_here && !on_ladder_top) || (down && (on_ladder_top || (ladder_here && !body.onGround)))) {
      body.vx = 0.0f;
      body.vy = 0.0f;
      body.climbing = true;
      body.gravity = false;
      const float tw = static_cast<float>(view->TileWidth());
      // Centres the body on the ladder's column: in column 2 of 16-wide tiles x becomes 40.
      body.x = tw * (static_cast<float>(CollisionFirstCell(body.x, tw)) + 0.5f);
      jumpCutArmed = false;
      dashTimer = 0.0f;
      flags |= kPlatformStepGrabbedLadder;
      grabbed = true;
    }
  }

  // Setting the coyote timer to -1 and emptying the buffer keeps one press from giving a second
  // ground jump.
  const auto jump = [&] {
    body.onGround = false;
    body.vy = -p.jumpSpeed;
    coyoteTimer = -1.0f;
    jumpCutArmed = true;
    bufferTimer = 0.0f;
  };

  if (body.climbing) {
    body.vx = 0.0f;
    body.vy = std::fabs(axis_y) <= 0.2f ? 0.0f : axis_y * p.climbSpeed;
    if (jump_pressed) {
      body.climbing = false;
      body.gravity = true;
      body.vy = -p.jumpSpeed;
      body.vx = axis_x * p.runSpeed;
      jumpCutArmed = true;
      coyoteTimer = -1.0f;
      bufferTimer = 0.0f;
      flags |= kPlatformStepJumped | kPlatformStepLeftLadder;
    }
  } else {
    // The exact comparison with 0 works because the timer is clamped there. In the air one dash is
    // allowed until the ground is touched again.
    if (p.dashSpeed > 0.0f && ControllerBit(input.pressed, kGame2DButtonDash) && dashTimer == 0.0f &&
        (body.onGround || !airDashUsed)) {
      dashTimer = std::max(p.dashTime, dt);
      if (!body.onGround) airDashUsed = true;
      flags |= kPlatformStepDashed;
    }

    if (dashTimer > 0.0f) {
      body.vx = static_cast<float>(body.facing) * p.dashSpeed;
      if (body.vy > 0.0f) body.vy = 0.0f;
    } else {
      const float stick = std::isnan(axis_x) ? 1.0f : std::clamp(axis_x, -1.0f, 1.0f);
      const float target = stick * p.runSpeed;
      float rate = p.airAccel;
      if (body.onGround) {
        const bool same_way = (target > 0.0f && body.vx >= 0.0f) || (target < 0.0f && body.vx <= 0.0f);
        // Accel applies only when gaining speed in the direction already travelled; stopping,
        // turning and slowing down use decel.
        rate = target != 0.0f && same_way && std::fabs(target) > std::fabs(body.vx) ? p.accel : p.decel;
      }
      body.vx = ApproachSpeed(body.vx, target, rate * dt);
    }

    const bool may_ground_jump = body.onGround || coyoteTimer > -0.0001f;
    // Tested before the jump, which would otherwise take the same press on a one-way floor.
    if (body.onGround && body.onOneWay && down && jump_pressed) {
      drop_request = true;
      flags |= kPlatformStepDropped;
      bufferTimer = 0.0f;
    } else if (bufferTimer > 0.0f && may_ground_jump) {
      flags |= kPlatformStepJumped;
      jump();
    } else if (jump_pressed && !may_ground_jump && airJumpsLeft > 0) {
      --airJumpsLeft;
      flags |= kPlatformStepAirJumped;
      jump();
    }

    // Letting go while rising scales the speed once: with a jumpCut of 0.5, -300 becomes -150.
    // Disarming stops it from shrinking again on later steps.
    if (jumpCutArmed && body.vy < 0.0f) {
      if (!jump_held) {
        body.vy *= p.jumpCut;
        jumpCutArmed = false;
      }
    } else if (jumpCutArmed) {
      jumpCutArmed = false;
    }

    // A dash suspends gravity, so it runs level unless the body was already rising.
    if (body.gravity && dashTimer <= 0.0f) {
      const float g = body.vy > 0.0f ? p.gravity * p.fallGravity : p.gravity;
      body.vy = std::min(body.vy + g * dt, p.maxFall);
    }
  }

  if (ControllerBit(input.pressed, kGame2DButtonInteract) || (up_new && body.onGround && !body.climbing && !grabbed)) {
    flags |= kPlatformStepInteract;
  }
  if (ControllerBit(input.pressed, kGame2DButtonAttack)) flags |= kPlatformStepAttack;

  const PlatformMoveResult result = mover.Move(body, dt, drop_request);
  if (moveResult != nullptr) *moveResult = result;

  if (result.landed) {
    flags |= kPlatformStepLanded;
    coyoteTimer = p.coyote;
    airJumpsLeft = p.airJumps;
    airDashUsed = false;
    // Landed and jumped can both be reported for one step, when a buffered press fires on
    // touchdown.
    if (bufferTimer > 0.0f && !body.climbing) {
      flags |= kPlatformStepJumped;
      jump();
    }
  }
  if (result.hitCeiling) jumpCutArmed = false;
  // The mover ends a climb by itself at a ladder's end or on the ground, so leaving is detected by
  // comparing with the state at the start.
  if (was_climbing && !body.climbing) flags |= kPlatformStepLeftLadder;
  return flags;
}

void PlatformController::Knockback(PlatformBody& body, std::int32_t direction) {
  const float side = direction > 0 ? -1.0f : direction < 0 ? 1.0f : -static_cast<float>(body.facing);
  body.vx = side * params.knockbackX;
  body.vy = -params.knockbackY;
  body.gravity = true;
  body.onGround = false;
  body.climbing = false;
  jumpCutArmed = false;
  dashTimer = 0.0f;
  coyoteTimer = -1.0f;
  bufferTimer = 0.0f;
}

// Refills the air jumps but not the air dash. With the jump cut disarmed, letting go of the button
// later does not shorten the bounce.
void PlatformController::StompBounce(PlatformBody& body, bool jumpHeld) {
  body.vy = jumpHeld ? -params.stompBounceHold : -params.stompBounce;
  body.onGround = false;
  airJumpsLeft = params.airJumps;
  jumpCutArmed = false;
  coyoteTimer = -1.0f;
}

// With no air jumps and a coyote timer of 0, a body reset in the air cannot jump until it touches
// ground.
void PlatformController::ResetState() {
  coyoteTimer = 0.0f;
  bufferTimer = 0.0f;
  airJumpsLeft = 0;
  jumpCutArmed = false;
  dashTimer = 0.0f;
  lastAxisY = 0.0f;
  airDashUsed = false;
}

}  // namespace torvex
