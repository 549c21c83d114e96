// Fuzz entry of the tactics loading pass over typed tables. The first byte
// picks what the pass gets: every table of a tactics set and its RPG skill
// table (all inputs that start with "id" or "#"), one of those tables alone,
// or the skill table alone; then the pass's record builders and checks, and
// the input read as a tile map, checked against every battle. One table a
// pass keeps an input's work near one parse instead of seven.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/game2d/worlds/tile_map_reader.h"
#include "runtime/genres/tacdb/tac_battle_map_check.h"
#include "runtime/genres/tacdb/tactics_database.h"

namespace {

// The RPG side of an input that leaves the skill table out: a database
// loaded without tables, loaded at the first input only.
const torvex::rpg::RpgDatabase& EmptyRpgDatabase() {
  static const torvex::rpg::RpgDatabase db = [] {
    torvex::rpg::RpgDatabase loaded;
    loaded.Load("fz", [](const std::string&, std::string*, std::string*) { return false; });
    return loaded;
  }();
  return db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace torvex::rpg;
  const std::string text(reinterpret_cast<const char*>(data), size);
  // A first byte that is 0 modulo 7 gives the input to every table; 1 to
  // 5 to the tactics table of that place alone; 6 to the skill table alone.
  const std::vector<std::string>& tables = torvex::tac::TacticsTableList();
  const std::size_t pick = size == 0 ? 0 : data[0] % (tables.size() + 2);
  const bool every = pick == 0;
  const std::string alone = pick >= 1 && pick <= tables.size() ? "table/fz_" + tables[pick - 1] : std::string();
  const TableTextReader reader = [&](const std::string& path, std::string* out, std::string*) {
    if (every ? path.rfind("table/fz_", 0) != 0 : path != alone) return false;
    *out = text;
    return true;
  };
  // The RPG side holds only the skill table that the tactics set reads.
  const TableTextReader skills = [&text](const std::string& path, std::string* out, std::string*) {
    *out = text;
    return path == "table/fz_skill";
  };
  RpgDatabase rpgWithSkills;
  const RpgDatabase* rpgDb = &EmptyRpgDatabase();
  if (every || pick == tables.size() + 1) {
    rpgWithSkills.Load("fz", skills);
    rpgDb = &rpgWithSkills;
  }
  torvex::tac::TacticsDatabase tac;
  const std::int32_t count = torvex::tac::LoadTacticsDatabase(&tac, "fz", reader, rpgDb);
  if (!tac.loaded || count != static_cast<std::int32_t>(tac.problems.size())) __builtin_trap();
  for (const TableProblem& problem : tac.problems) {
    if (problem.message.empty() || problem.Format().empty()) __builtin_trap();
  }
  for (const auto& unit : tac.unit_types) {
    if (unit.lv < 1 || unit.lv > 99 || unit.move < 0 || unit.move > 20) __builtin_trap();
  }
  for (const auto& terrain : tac.terrains) {
    if (terrain.cost_default < 0 || terrain.cost_default > 99) __builtin_trap();
    for (const auto& cost : terrain.costs) {
      if (cost.cost < 0 || cost.cost > 99) __builtin_trap();
    }
  }
  for (const auto& battle : tac.battles) {
    if (battle.deploy < 0 || battle.deploy > 16 || battle.zoc < -1 || battle.zoc > 1) __builtin_trap();
  }
  for (const auto& range : tac.skill_ranges) {
    if (range.range_min < 0 || range.range_min > range.range_max || range.range_max > 20) __builtin_trap();
    if (range.area < 0 || range.area > 20) __builtin_trap();
  }
  torvex::TileMap2D map;
  std::vector<torvex::TileMapProblem> mapProblems;
  if (!tac.battles.empty()) torvex::ReadTileMap(text, map, mapProblems);
  for (const auto& battle : tac.battles) {
    std::vector<TableProblem> notices;
    if (torvex::tac::CheckBattleMap(tac, battle.id, map, &notices) != static_cast<std::int32_t>(notices.size())) {
      __builtin_trap();
    }
  }
  return 0;
}
