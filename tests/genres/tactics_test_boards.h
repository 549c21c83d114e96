// Helpers of the tactics board tests: boards drawn as ASCII rows. Terrain
// characters go through the tile-map reader's "data chars" rows as an
// author writes them ('.', '^', '#', digits); the letters P, A and E stand
// for a player, an ally and an enemy unit on a plain cell, named by side
// letter and order ("P0", "E1", ...). Reach results are drawn back as rows:
// '#' cannot be entered, '*' a stop cell, 'o' reached but not a stop cell,
// '-' not reached.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/game2d/worlds/tile_map_reader.h"
#include "runtime/genres/tactics/tac_value_forms.h"
#include "runtime/genres/tactics/tactics_board.h"
#include "runtime/genres/tactics/tactics_movement.h"

namespace torvex::testing {

/// The map of the rows' terrain; unit letters read as plain cells.
inline TileMap2D TacticsAsciiMap(const std::vector<std::string>& rows) {
  std::string text = "tmap 1\nsize " + std::to_string(rows.empty() ? 0 : rows[0].size()) + " " +
                     std::to_string(rows.size()) + " tile 16 16\n[collision]\ndata chars\n";
  for (std::string row : rows) {
    for (char& c : row) {
      if (c == 'P' || c == 'A' || c == 'E') c = '.';
    }
    text += row + "\n";
  }
  text += "end\n";
  TileMap2D map;
  std::vector<TileMapProblem> problems;
  EXPECT_TRUE(ReadTileMap(text, map, problems)) << FormatTileMapProblems(problems);
  return map;
}

/// Terrains '.' (cost 1), '^' (cost 3) and '2' (cost 2) with one walking
/// move type 0 and, when asked, a flying type 1 and a type 2 with zoc 0.
inline void TacticsStandardTables(tac::TacticsBoard2D* board) {
  board->MoveTypes() = {{"foot", "foot", false, -1}, {"wing", "wing", true, -1}, {"ghost", "ghost", false, 0}};
  tac::BoardTerrain plain;
  plain.id = "plain";
  plain.character = '.';
  tac::BoardTerrain hill;
  hill.id = "hill";
  hill.character = '^';
  hill.defaultCost = 3;
  tac::BoardTerrain wood;
  wood.id = "wood";
  wood.character = '2';
  wood.defaultCost = 2;
  board->Terrains() = {plain, hill, wood};
}

/// A board of the rows with the standard tables and the zone of control
/// on; the units stand where their letters are, with `move` points each.
inline void TacticsAsciiBoard(const std::vector<std::string>& rows, tac::TacticsBoard2D* board,
                              std::int32_t move = 4, std::int32_t moveType = 0) {
  TacticsStandardTables(board);
  board->SetZocDefault(true);
  std::string error;
  ASSERT_TRUE(board->SetMap(TacticsAsciiMap(rows), &error)) << error;
  std::int32_t count = 0;
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      const char c = rows[y][x];
      if (c != 'P' && c != 'A' && c != 'E') continue;
      tac::BoardUnit unit;
      unit.name = std::string(1, c) + std::to_string(count++);
      unit.side = static_cast<std::int32_t>(c == 'P' ? tac::TacSide::Player
                                                     : c == 'A' ? tac::TacSide::Ally : tac::TacSide::Enemy);
      unit.x = static_cast<std::int32_t>(x);
      unit.y = static_cast<std::int32_t>(y);
      unit.move = move;
      unit.moveType = moveType;
      ASSERT_GE(board->AddUnit(unit), 0) << unit.name;
    }
  }
}

inline std::vector<std::string> TacticsReachRows(const tac::MoveGrid& grid, const tac::ReachResult& reach) {
  std::vector<std::string> rows;
  for (std::int32_t y = 0; y < reach.height; ++y) {
    std::string row;
    for (std::int32_t x = 0; x < reach.width; ++x) {
      const auto cell = static_cast<std::size_t>(x + y * reach.width);
      if (grid.Costs()[cell] == 0) {
        row.push_back('#');
      } else if (reach.cost[cell] < 0) {
        row.push_back('-');
      } else {
        row.push_back(reach.stop[cell] != 0 ? '*' : 'o');
      }
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace torvex::testing
