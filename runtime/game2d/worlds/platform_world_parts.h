// What the platform world keeps of its player and its moving platforms as
// scripts set them up, and the reader of a tile value as a script writes it.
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
struct PlatformAttack {
  std::int32_t kind = kPlatformAttackNone;
  float width = 20, height = 14;
  float time = 0.15f;  ///< seconds the melee box stays
  std::int32_t damage = 1;
  std::string pattern;  ///< the shot pattern of a shot attack
};

/// One frame per animation state (idle, run, jump, fall, climb, hurt,
/// attack, dead, on); 0 means none.
using ActorAnimTable = std::array<std::int32_t, kPlatformAnimSlots>;

/// A moving platform as a script adds it.
struct MovingPlatformDef {
  std::string name;
  std::int32_t frame = 0;
  float width = 48, height = 16;
  std::vector<PathPoint2D> path;  ///< top-left positions
  float speed = 60;               ///< pixels per second along the path
  float wait = 0;                 ///< seconds of rest at either end
  std::int32_t mode = 0;          ///< 1 runs round in a loop, else back and forth
  std::int32_t solid = 1;         ///< the flags the solids view reports for it
  std::string move, when, type;
};

/// A moving platform of the world and where its path has brought it.
struct MovingPlatform2D {
  std::int32_t id = 0;
  MovingPlatformDef def;
  PlatformPathDef pathDef;
  PlatformPath path;
  PlatformPathPose pose;
};

/// A cell value written as text. Collision layer: one of the characters
/// . # - H T ^ X = / \ a b c d (codes 0 to 13) or 1 to 3 digits up to 255.
/// Tile layer: digits up to 65535, then "H"/"h" (bit 30) and "V"/"v"
/// (bit 31), each at most once, in either order. Blanks around are
/// trimmed; false, `value` untouched, for anything else.
bool ParseTileValue(std::string_view text, bool collision, std::uint32_t& value);

}  // namespace torvex
