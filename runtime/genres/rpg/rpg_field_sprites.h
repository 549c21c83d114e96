// The field's character and object images: a character's walking sprite
// assembled from image names, the player's look from its actor or from a
// script's sprite text. Frame thread only.
#pragma once

#include <string>

#include "runtime/genres/rpg/game2d_rpg_host.h"

namespace torvex::game2d {

/// For base B and direction D: B_D stands, B_walk_D walks, B alone is the
/// single image. Gaps take the down image; a missing left set takes the
/// right one mirrored; walking falls back to standing. All zero for an
/// empty base or without services.
CharacterSprite LoadCharacterSprite(IGame2DRpgServices* services, const std::string& base);

/// The value the sprites compare to see that images must be looked up
/// again: the sheet and texture generations of the services, mixed.
std::int32_t RpgImageGeneration(IGame2DRpgServices* services);

}  // namespace torvex::game2d
