// Fuzz entry of the RPG field: a tile-map text read, bound and walked. The
// text is split at the first NUL byte: the map before it, the input steps
// after it (one byte a step: axes, dash, check, mode or auto-pilot). Every
// region meets now and then and a timer repeats. A usable map always binds;
// the grid player never leaves the map; the NPC occupancy counted step by
// step matches a rebuild from scratch; no position turns NaN; the queues
// stay within their limit.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/game2d/worlds/tile_map_reader.h"
#include "runtime/genres/rpg/field_world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace torvex;
  using namespace torvex::rpg;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t split = all.find('\0');
  const std::string_view text = all.substr(0, split);
  const std::string_view steps = split == std::string_view::npos ? std::string_view() : all.substr(split + 1);
  TileMap2D map;
  std::vector<TileMapProblem> problems;
  if (!ReadTileMap(text, map, problems)) return 0;
  FieldWorld2D world;
  std::string report;
  const bool bound = world.BindMap(map, "entry", &report);
  if (bound != (map.width > 0 && map.height > 0)) __builtin_trap();
  if (!bound) return 0;
  for (std::int32_t region = 1; region <= 9; ++region) world.encounters.entries.push_back({region, "troop", region});
  world.encounters.steps = 3;
  world.AddTimer("tick", 0.25f, true);
  // At most 300 steps (5 s at 60 frames a second), and fewer on a crowded
  // map, as every step moves every NPC near the view: an input's work stays
  // about the same (300 steps up to 4 NPCs, 8 for 300 of them on one cell).
  const std::size_t budget = std::max<std::size_t>(1200 / std::max<std::size_t>(world.npcs.size(), 1), 8);
  const std::size_t count = std::min({steps.size(), std::size_t{300}, budget});
  for (std::size_t i = 0; i < count; ++i) {
    const auto b = static_cast<std::uint8_t>(steps[i]);
    Game2DInputFrame input;
    input.moveX = static_cast<float>(static_cast<int>(b & 3u) - 1);
    input.moveY = static_cast<float>(static_cast<int>((b >> 2) & 3u) - 1);
    if ((b & 0x10u) != 0) input.held |= 1u << kGame2DButtonDash;
    if ((b & 0x20u) != 0) input.pressed |= 1u << kGame2DButtonInteract;
    if ((b & 0xC0u) == 0xC0u) world.options.free = !world.options.free;
    if ((b & 0xC0u) == 0x40u) world.autoPilot.on = !world.autoPilot.on;
    world.autoPilot.Drive(world, &input);
    world.Step(input, 1.0f / 60.0f);
    if (world.events.size() > FieldWorld2D::kMaxQueued || world.cues.size() > FieldWorld2D::kMaxQueued) {
      __builtin_trap();
    }
    if (i % 64 == 63) {
      FieldEvent event;
      while (world.PollEvent(&event)) {
      }
    }
    world.EndTalk();
    if (!world.freeMode && (world.grid.cellX < 0 || world.grid.cellY < 0 || world.grid.cellX >= map.width ||
                            world.grid.cellY >= map.height)) {
      __builtin_trap();
    }
    if (std::isnan(world.PlayerPosition().x) || std::isnan(world.PlayerPosition().y)) __builtin_trap();
  }
  if (world.npcs.size() < 255) {
    const std::vector<std::uint8_t> counted = world.npcGrid;
    world.Refresh();
    if (counted != world.npcGrid) __builtin_trap();
  }
  return 0;
}
