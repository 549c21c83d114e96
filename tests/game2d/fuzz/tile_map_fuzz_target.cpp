// Fuzz entry of tile-map texts: the whole reader, then the drawing state
// and the collision view over what it read.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/game2d/worlds/tile_collision_view.h"
#include "runtime/game2d/worlds/tile_map_reader.h"
#include "runtime/game2d/worlds/tile_map_state.h"

// Reads the bytes as a tile map and stops there if the reader refuses them, which it must explain
// with at least one problem. An accepted map is bound by pointer to the drawing state and the
// collision view, so it is declared before both and outlives them. Their results are not compared;
// these calls only have to finish cleanly.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  torvex::TileMap2D map;
  std::vector<torvex::TileMapProblem> problems;
  const bool ok = torvex::ReadTileMap(text, map, problems);
  if (!ok && problems.empty()) __builtin_trap();
  if (!ok) return 0;
  torvex::TileMapState2D state;
  state.Bind(&map);
  // No image is loaded here, so each tileset is given a made-up size before the quads are built.
  for (std::size_t i = 0; i < map.tilesets.size(); ++i) state.SetImageSize(static_cast<std::int32_t>(i), 256, 256);
  torvex::MapView2D view;
  view.rotation = 0.5f;
  state.BuildLayerQuads(view, 320, 240, 1.25);
  torvex::TileCollisionView collision;
  collision.Bind(&map);
  float surface = 0.0f;
  std::uint8_t code = 0;
  // Starts above the map's origin and searches very far down; the rectangle below is just as
  // oversized, so both queries reach well past ordinary map bounds.
  collision.FindFloorBelow(8.0f, -40.0f, 1e6f, true, surface, code);
  collision.OverlapsSolid({-1e6f, -1e6f, 2e6f, 2e6f});
  return 0;
}
