// Test writer of tile-map texts ("tmap 1") from a TileMap2D: the map keys,
// tilesets, backgrounds, layers as csv rows, the collision layer as chars
// rows (csv when a code has no character) and the object lines.
#pragma once

#include <string>

#include "runtime/game2d/worlds/tile_map.h"

namespace torvex::testing {

std::string WriteTileMapText(const TileMap2D& map);

/// A small map that uses every section and most keys: 6 x 4 cells, two
/// tilesets, a background, two layers with flipped and animated tiles, a
/// collision layer and five objects.
TileMap2D MakeSampleTileMap();

}  // namespace torvex::testing
