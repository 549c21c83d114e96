// Helpers of the RPG field tests: maps drawn as ASCII art ('#' wall, '.'
// floor, 'c' counter) with object lines, read by the tile-map reader, and
// one-step input records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/game2d/game2d_input_frame.h"
#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/game2d/worlds/tile_map_reader.h"
#include "runtime/genres/rpg/field_world.h"

namespace torvex::rpg::fieldtest {

inline constexpr float kStep = 1.0f / 60.0f;

/// The foot point of a 16-pixel cell as "x y" for an object line.
inline std::string At(int column, int row) {
  return std::to_string(column * 16 + 8) + " " + std::to_string((row + 1) * 16);
}

inline TileMap2D ArtMap(const std::vector<std::string>& rows, const std::vector<std::string>& objects = {}) {
  std::string text = "tmap 1\nname town\nsize " + std::to_string(rows.empty() ? 0 : rows[0].size()) + " " +
                     std::to_string(rows.size()) + "\n[collision]\ndata csv\n";
  for (const std::string& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      text += i == 0 ? "" : ",";
      text += row[i] == '#' ? "1" : row[i] == 'c' ? "7" : "0";
    }
    text += "\n";
  }
  text += "end\n[objects]\n";
  for (const std::string& line : objects) text += line + "\n";
  text += "end\n";
  TileMap2D map;
  std::vector<TileMapProblem> problems;
  EXPECT_TRUE(ReadTileMap(text, map, problems)) << FormatTileMapProblems(problems);
  return map;
}

inline Game2DInputFrame Axes(float x, float y, std::uint32_t pressed = 0, std::uint32_t held = 0) {
  return Game2DInputFrame{x, y, held, pressed};
}

inline void Bind(FieldWorld2D& world, const TileMap2D& map, std::string* report = nullptr,
                 std::string_view entry = {}) {
  std::string text;
  ASSERT_TRUE(world.BindMap(map, entry, &text));
  if (report != nullptr) *report = text;
}

inline void Hold(FieldWorld2D& world, const Game2DInputFrame& input, int steps) {
  for (int i = 0; i < steps; ++i) world.Step(input, kStep);
}

}  // namespace torvex::rpg::fieldtest
