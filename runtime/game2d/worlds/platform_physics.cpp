/*
 * Reads and writes the fields of a parameter record by key text, through one constant table that
 * pairs each key with a pointer to its member. Both accessors find the row with the same linear
 * search, then branch on which member pointer is set, so float and integer fields share one float
 * interface. No state is kept between calls.
 */
#include "runtime/game2d/worlds/platform_physics.h"

#include <cmath>

namespace torvex {
namespace {

struct PhysicsParamEntry {
  std::string_view key;
  float PlatformPhysicsParams::*real;
  std::int32_t PlatformPhysicsParams::*whole;
};

// One entry a field, in the record's order; exactly one member is set.
constexpr PhysicsParamEntry kPhysicsParamTable[] = {
    {"run_speed", &PlatformPhysicsParams::runSpeed, nullptr},
    {"accel", &PlatformPhysicsParams::accel, nullptr},
    {"decel", &PlatformPhysicsParams::decel, nullptr},
    {"air_accel", &PlatformPhysicsParams::airAccel, nullptr},
    {"gravity", &PlatformPhysicsParams::gravity, nullptr},
    {"fall_gravity", &PlatformPhysicsParams::fallGravity, nullptr},
    {"max_fall", &PlatformPhysicsParams::maxFall, nullptr},
    {"jump_speed", &PlatformPhysicsParams::jumpSpeed, nullptr},
    {"jump_cut", &PlatformPhysicsParams::jumpCut, nullptr},
    {"coyote", &PlatformPhysicsParams::coyote, nullptr},
    {"buffer", &PlatformPhysicsParams::buffer, nullptr},
    {"air_jumps", nullptr, &PlatformPhysicsParams::airJumps},
    {"climb_speed", &PlatformPhysicsParams::climbSpeed, nullptr},
    {"dash_speed", &PlatformPhysicsParams::dashSpeed, nullptr},
    {"dash_time", &PlatformPhysicsParams::dashTime, nullptr},
    {"hp", nullptr, &PlatformPhysicsParams::hp},
    {"max_hp", nullptr, &PlatformPhysicsParams::maxHp},
    {"invincible", &PlatformPhysicsParams::invincible, nullptr},
    {"knockback_x", &PlatformPhysicsParams::knockbackX, nullptr},
    {"knockback_y", &PlatformPhysicsParams::knockbackY, nullptr},
    {"stomp_bounce", &PlatformPhysicsParams::stompBounce, nullptr},
    {"stomp_bounce_hold", &PlatformPhysicsParams::stompBounceHold, nullptr},
};

const PhysicsParamEntry* FindPhysicsParam(std::string_view key) {
  for (const PhysicsParamEntry& entry : kPhysicsParamTable) {
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

}  // namespace

bool GetPhysicsParam(const PlatformPhysicsParams& params, std::string_view key, float& value) {
  const PhysicsParamEntry* entry = FindPhysicsParam(key);
  if (entry == nullptr) return false;
  // Integers above 16777216 may lose precision here: 16777217 reads back as 16777216.
  value = entry->real != nullptr ? params.*(entry->real) : static_cast<float>(params.*(entry->whole));
  return true;
}

bool SetPhysicsParam(PlatformPhysicsParams& params, std::string_view key, float value) {
  // Tested before the search, so a NaN or infinity cannot reach a field.
  if (!std::isfinite(value)) return false;
  const PhysicsParamEntry* entry = FindPhysicsParam(key);
  if (entry == nullptr) return false;
  if (entry->real != nullptr) {
    params.*(entry->real) = value;
    return true;
  }
  // Rounded as a double because a float cannot hold 2147483647: the limit would become 2147483648
  // and let that value into an undefined cast. So 2.5 stores 3, and 3e9 stores 0 while the call
  // still returns true.
  const double rounded = std::round(static_cast<double>(value));
  params.*(entry->whole) =
      rounded >= -2147483648.0 && rounded <= 2147483647.0 ? static_cast<std::int32_t>(rounded) : 0;
  return true;
}

}  // namespace torvex
