// Fuzz entry of tactics boards made from tile-map texts: the map through the
// reader into a board with walls, costly and free terrains, one unit of each
// side on every few free cells, then a battle's phases and every search of
// each unit. Checks the board's invariants and the searches' answers.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/game2d/worlds/tile_map_reader.h"
#include "runtime/genres/tactics/tactics_board.h"
#include "runtime/genres/tactics/tactics_movement.h"

namespace {

void TacFuzzCheck(bool holds) {
  if (!holds) __builtin_trap();
}

void TacFuzzTables(torvex::tac::TacticsBoard2D* board) {
  board->MoveTypes() = {{"foot", "", false, -1}, {"wing", "", true, -1}, {"free", "", false, 0}};
  torvex::tac::BoardTerrain hill;
  hill.character = '^';
  hill.costs = {250, -5};
  hill.defaultCost = 3;
  torvex::tac::BoardTerrain wood;
  wood.character = '5';
  wood.costs = {-1, 2, 7};
  board->Terrains() = {hill, wood};
  board->SetZocDefault(true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace torvex::tac;
  torvex::TileMap2D map;
  std::vector<torvex::TileMapProblem> problems;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!torvex::ReadTileMap(text, map, problems)) return 0;
  TacticsBoard2D board;
  TacFuzzTables(&board);
  std::string error;
  if (!board.SetMap(map, &error)) {
    TacFuzzCheck(!error.empty() && board.Width() == 0);
    return 0;
  }
  const std::int32_t w = board.Width();
  const std::int32_t h = board.Height();
  // The searches below walk the whole board: fewer units on a larger board
  // keep an input's work about the same and under a millisecond (16 units
  // up to 6 x 6, one from 18 x 18), and above 32 x 32 cells only the
  // searches bounded by the move points run.
  const std::int32_t units = std::clamp<std::int32_t>(640 / (w * h), 1, 16);
  const bool whole_board_searches = w * h <= 1024;
  std::int32_t placed = 0;
  for (std::int32_t cell = 0; cell < w * h && placed < units; cell += 1 + (cell * 7) % 13) {
    BoardUnit unit;
    unit.name = "u" + std::to_string(placed);
    unit.side = placed % 3;
    unit.x = cell % w;
    unit.y = cell / w;
    unit.move = 2 + placed % 9;
    unit.moveType = placed % 4 - 1;
    unit.state = placed % 5 == 4 ? kUnitWaiting : kUnitOnBoard;
    if (board.AddUnit(unit) >= 0) ++placed;
  }
  board.BeginBattle();
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(board.Units().size()); ++i) board.SpawnUnit(i);
  board.NextPhase();
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(board.Units().size()); ++i) {
    const BoardUnit& unit = board.Units()[static_cast<std::size_t>(i)];
    if (unit.state != kUnitOnBoard) continue;
    TacFuzzCheck(board.UnitAt(unit.x, unit.y) == i && board.TerrainAt(unit.x, unit.y) != nullptr);
    MoveGrid grid;
    board.BuildMoveGrid(i, &grid);
    const MoveRules rules = board.MoveRulesFor(i);
    ReachResult reach;
    TacFuzzCheck(ComputeReach(grid, unit.x, unit.y, rules, &reach));
    for (const std::int32_t stop : reach.stops) {
      const std::vector<std::int32_t> path = reach.PathTo(stop % w, stop / w);
      TacFuzzCheck(!path.empty() && path.front() == reach.start && path.back() == stop);
      TacFuzzCheck(reach.cost[static_cast<std::size_t>(stop)] <= rules.movePoints);
    }
    if (whole_board_searches) {
      std::vector<std::int32_t> path;
      if (FindPath(grid, unit.x, unit.y, w - 1 - unit.x, h - 1 - unit.y, rules, &path)) {
        TacFuzzCheck(path.front() == unit.x + unit.y * w);
      }
      std::vector<std::int32_t> distances;
      TacFuzzCheck(BuildDistanceMap(grid, {unit.x + unit.y * w}, rules, &distances));
    }
    std::vector<std::int32_t> cells;
    CellsInRange(grid, reach.stops, unit.rangeMin, unit.rangeMax + i, &cells);
    const std::int32_t to = reach.stops.back();
    TacFuzzCheck(board.MoveUnit(i, to % w, to / w) && board.UnitAt(to % w, to / w) == i);
  }
  BoardEvent event;
  while (board.PopEvent(&event)) {
  }
  return 0;
}
