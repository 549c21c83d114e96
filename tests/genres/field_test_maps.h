// Helpers of the RPG field tests: maps drawn as ASCII art ('#' wall, '.'
// floor, 'c' counter, 'h' hazard, a digit d code 20 + d) with object lines,
// read by the tile-map reader; one-step input records; the queues drained.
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
      const char c = row[i];
      text += c == '#' ? "1" : c == 'c' ? "7" : c == 'h' ? "5" : (c >= '0' && c <= '9') ? std::to_string(20 + c - '0') : "0";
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

/// One grid cell in a direction: held until the step starts (after any
/// turn), then let go until it ends.
inline void WalkOne(FieldWorld2D& world, float x, float y) {
  for (int i = 0; i < 30 && !world.IsPlayerMoving(); ++i) world.Step(Axes(x, y), kStep);
  for (int i = 0; i < 30 && world.IsPlayerMoving(); ++i) world.Step(Axes(0, 0), kStep);
}

inline constexpr std::uint32_t kInteract = 1u << kGame2DButtonInteract;

/// The names of the queued events, oldest first; the queue is emptied.
inline std::vector<std::string> DrainEvents(FieldWorld2D& world) {
  std::vector<std::string> names;
  FieldEvent event;
  while (world.PollEvent(&event)) names.push_back(event.name);
  return names;
}

/// The texts of the queued cues of one kind, oldest first; every cue is polled.
inline std::vector<std::string> DrainCues(FieldWorld2D& world, std::int32_t kind = 0) {
  std::vector<std::string> texts;
  FieldCue cue;
  while (world.PollCue(&cue)) {
    if (cue.kind == kind) texts.push_back(cue.text);
  }
  return texts;
}

}  // namespace torvex::rpg::fieldtest
