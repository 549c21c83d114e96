// A platform world made ready for a kill and shots in flight (tests): the
// bullet type "shot" drawn with the sheet's frame of that name, and one
// floating "slime" at (x, y).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/worlds/platform_world.h"

namespace torvex::testing {

struct PlatformKillFixture {
  std::int32_t shotType = -1;  ///< the bullet type, -1 when it was refused
  std::int32_t slimeId = 0;    ///< the slime's actor id, 0 when it was refused
};

inline PlatformKillFixture PrepareShotAndSlime(Game2DHost& host, PlatformWorld2D& world, float x, float y) {
  PlatformKillFixture made;
  BulletType2D shot;
  shot.name = "shot";
  shot.picture = static_cast<std::uint32_t>(host.FindSheetFrame("shot"));
  made.shotType = world.DefineBullet(shot);
  PlatformObjectDef slime;
  slime.name = "slime";
  slime.gravity = false;
  if (world.DefineObjectType(slime) < 0) return made;
  made.slimeId = world.Spawn("slime", x, y, 1);
  return made;
}

}  // namespace torvex::testing
