// The platformer player's tunable numbers, read and set by key name for the
// script calls. Units are pixels and seconds; nothing is range-checked.
#pragma once

#include <cstdint>
#include <string_view>

namespace torvex {

struct PlatformPhysicsParams {
  float runSpeed = 150.0f;
  float accel = 1200.0f;
  float decel = 1600.0f;
  float airAccel = 800.0f;
  float gravity = 1400.0f;
  float fallGravity = 1.6f;  ///< gravity factor while falling
  float maxFall = 480.0f;
  float jumpSpeed = 420.0f;
  float jumpCut = 0.5f;  ///< upward speed factor when jump is let go while rising
  float coyote = 0.1f;
  float buffer = 0.12f;
  std::int32_t airJumps = 0;
  float climbSpeed = 90.0f;
  float dashSpeed = 0.0f;  ///< 0 disables dashing
  float dashTime = 0.2f;
  std::int32_t hp = 3;
  std::int32_t maxHp = 3;
  float invincible = 1.2f;
  float knockbackX = 120.0f;
  float knockbackY = 180.0f;
  float stompBounce = 300.0f;
  float stompBounceHold = 420.0f;
};

/// False for a key not in the table (keys are exact: lower case, as listed).
bool GetPhysicsParam(const PlatformPhysicsParams& params, std::string_view key, float& value);
/// False, changing nothing, for an unknown key or a value that is not finite.
/// Integer fields round halves away from zero; outside 32 bits they store 0.
bool SetPhysicsParam(PlatformPhysicsParams& params, std::string_view key, float value);

}  // namespace torvex
