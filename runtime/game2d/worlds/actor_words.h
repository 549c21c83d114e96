// The words authors use for the platformer's actor kinds, enemy behaviours
// and animation slots. Each parser answers whether it knew the word and
// leaves its output alone when it did not.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvex {

/// The platformer's own kinds; 0 is the player, which has no word.
enum PlatformActorKind : std::int32_t {
  kPlatformActorPlayer = 0,
  kPlatformActorEnemy = 1,
  kPlatformActorItem = 2,
  kPlatformActorNpc = 3,
  kPlatformActorProp = 4,
};

enum EnemyBehavior : std::uint32_t {
  kEnemyStill = 0,
  kEnemyWalk = 1,
  kEnemyJump = 2,
  kEnemyChase = 4,
  kEnemyFly = 8,
  kEnemyShoot = 16,
};

/// The nine animation slots of an actor, in slot order.
enum AnimState : std::int32_t {
  kAnimIdle = 0,
  kAnimRun = 1,
  kAnimJump = 2,
  kAnimFall = 3,
  kAnimClimb = 4,
  kAnimHurt = 5,
  kAnimAttack = 6,
  kAnimDead = 7,
  kAnimOn = 8,
};

/// Drops leading and trailing spaces and tabs (nothing else) and lowers A-Z.
std::string NormalizeWord(std::string_view text);
/// "enemy", "item", "npc" or "prop".
bool ParseActorKind(std::string_view text, std::int32_t& kind);
bool ParseAnimState(std::string_view text, std::int32_t& index);
/// Words joined by "+", empty parts skipped; an empty text is 0.
bool ParseBehaviorFlags(std::string_view text, std::uint32_t& flags);

}  // namespace torvex
