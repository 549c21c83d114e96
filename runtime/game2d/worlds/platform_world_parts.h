// The platform world's small definition records (the player's attack and
// images, a moving platform's definition) and the reader of a tile value as
// a script writes it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/game2d/sprites/platform_path.h"
#include "runtime/game2d/worlds/platform_object_def.h"

namespace torvex {

inline constexpr std::int32_t kPlatformAttackNone = 0, kPlatformAttackMelee = 1, kPlatformAttackShot = 2;

/// The player's attack: a melee box beside it on its facing side, or a shot
/// pattern.
struct PlayerAttack {
  std::int32_t mode = kPlatformAttackNone;
  float width = 20, height = 14;
  float time = 0.15f;  ///< seconds the melee box stays
  std::int32_t damage = 1;
  std::string pattern;  ///< the shot pattern of a shot attack
};

/// One image per animation state (idle, run, jump, fall, climb, hurt,
/// attack, dead, on); 0 means none.
using ActorAnimTable = std::array<std::int32_t, kPlatformAnimSlots>;

/// A moving platform as a script or a map object defines it.
struct MovingPlatformDef {
  std::string name;
  std::int32_t image = 0;
  float width = 48, height = 16;
  std::vector<PathPoint2D> path;  ///< top-left positions
  float speed = 60;               ///< pixels per second along the path
  float wait = 0;                 ///< seconds of rest at the first and the last point
  bool loop = false;              ///< runs round instead of back and forth
  bool oneWay = true;             ///< stood on from above only
  std::string move, when, type;
};

/// A cell value written as text. Collision layer: one of the characters
/// . # - H T ^ X = / \ a b c d (codes 0 to 13) or 1 to 3 digits up to 255.
/// Tile layer: digits up to 65535, then "H"/"h" (bit 30) and "V"/"v"
/// (bit 31), each at most once, in either order. Blanks around are
/// trimmed; false, `value` untouched, for anything else.
bool ParseTileValue(std::string_view text, bool collision, std::uint32_t& value);

}  // namespace torvex
