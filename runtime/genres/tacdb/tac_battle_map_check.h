// The checks of a tactics battle that need its tile map: the units the map
// places, the boss and the goal square the battle's win asks for, the
// deploy points, the squares of the battle's events and the terrain
// characters of its cells. Run each time a battle is loaded; the findings
// are notices for the author and never stop the battle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/genres/tacdb/tactics_database.h"

namespace torvex::tac {

/// Appends what the map and the battle disagree on; the number appended.
std::int32_t CheckBattleMap(const TacticsDatabase& db, const std::string& battleName, const TileMap2D& map,
                            std::vector<TableProblem>* problems);

void AddProblemTo(std::vector<TableProblem>* problems, const std::string& table, std::int32_t line,
                  const std::string& column, const std::string& message);

}  // namespace torvex::tac
