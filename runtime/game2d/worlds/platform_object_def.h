// An object type of the platform world (enemy, item, npc or prop with a
// behaviour), as a table row or a single script call defines it, and the
// reader of its per-state animation entries.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/game2d/worlds/actor_words.h"

namespace torvex {

/// The nine animation slots, in AnimState order.
inline constexpr std::size_t kPlatformAnimSlots = 9;

struct PlatformObjectDef {
  std::string name;
  std::int32_t kind = kPlatformActorEnemy;  ///< 1 enemy, 2 item, 3 npc, 4 prop
  std::int32_t sprite = 0;
  float width = 16, height = 16;
  std::int32_t hp = 1;
  std::uint32_t behavior = kEnemyStill;  ///< EnemyBehavior flags
  float speed = 40, jumpSpeed = 300, jumpInterval = 1.5f, sight = 160;
  bool turnAtLedge = false;
  bool gravity = true;
  bool stompable = true;
  std::int32_t stompDamage = 1, contactDamage = 1;
  bool respawn = false;
  std::int32_t score = 0;
  std::string drop;
  float dropRate = 0;
  std::string move, shot, event;
  bool returns = false;
  std::array<std::int32_t, kPlatformAnimSlots> anims{};
};

/// Looks a sprite reference up ("sheet:sprite", "sprite"); 0 for none.
using SpriteLookup2D = std::function<std::int32_t(const std::string& reference)>;

/// Reads "state=sprite" entries separated by ';' (blank entries skipped)
/// into the slots of the states they name; a picture that finds nothing
/// clears its slot. `problems` lists, ", "-separated, each entry without
/// "=" or with an unknown state (whole) and each picture that found nothing
/// (empty when every entry was read). The number of slots written.
std::int32_t ParseActorAnimSet(const SpriteLookup2D& lookup, std::string_view text,
                               std::array<std::int32_t, kPlatformAnimSlots>& anims, std::string& problems);

}  // namespace torvex
