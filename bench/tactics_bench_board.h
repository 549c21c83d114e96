// The tactics benchmarks' board: a square of random cells of four terrains
// (walls, plains, cost 3 hills and cost 2 woods) on foot with zones of
// control. The share of each terrain is given in twentieths: a roll below
// `walls` is a wall, below `plains` a plain, below `hills` a hill, else a wood.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/genres/tactics/tactics_board.h"

namespace torvex::bench {

struct TacBenchTerrainShares {
  std::uint32_t walls;
  std::uint32_t plains;
  std::uint32_t hills;
};

inline void FillTacBenchBoard(tac::TacticsBoard2D* board, int side, std::uint64_t seed, TacBenchTerrainShares shares) {
  using namespace torvex::tac;
  TileMap2D map;
  map.width = side;
  map.height = side;
  Pcg32 random;
  random.Seed(seed);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const std::uint32_t roll = Pcg32NextBelow(random, 20);
      map.SetCollision(x, y, roll < shares.walls ? 1 : roll < shares.plains ? 0 : roll < shares.hills ? 22 : 5);
    }
  }
  BoardTerrain plain;
  BoardTerrain hill;
  hill.character = '^';
  hill.defaultCost = 3;
  BoardTerrain wood;
  wood.character = '2';
  wood.defaultCost = 2;
  board->Terrains() = {plain, hill, wood};
  board->MoveTypes() = {{"foot", "foot", false, -1}};
  board->SetZocDefault(true);
  std::string error;
  board->SetMap(map, &error);
}

}  // namespace torvex::bench
