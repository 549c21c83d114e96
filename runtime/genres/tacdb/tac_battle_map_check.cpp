/*
 * Compares a battle's row, its events and the terrain table with the map the battle uses, and
 * appends a problem for each mismatch it finds. CheckBattleMap walks the map's objects once,
 * reporting faulty unit properties on the way and gathering names, goals and the deploy count in
 * TacMapPlacements. The win, deploy and reach event checks read that collection, so the walk has
 * to come first. Terrain is checked last, from the map's collision codes.
 */
#include "runtime/genres/tacdb/tac_battle_map_check.h"

#include <set>

#include "runtime/genres/tactics/tac_value_forms.h"

namespace torvex::tac {
namespace {

// An absent property reads as the empty text.
std::string TacMapObjectProperty(const MapObject2D& object, const std::string& key) {
  for (const auto& [name, value] : object.properties) {
    if (name == key) return value;
  }
  return "";
}

// What the walk over the map's objects found.
struct TacMapPlacements {
  // Names of objects of every kind, not only units; a reach event may name any of them.
  std::set<std::string> object_names;
  std::set<std::string> unit_names;
  std::set<std::string> unit_types;
  // Points into the map's own object list, so the map must stay unchanged while these are in use.
  std::vector<const MapObject2D*> goals;
  std::int32_t deploy_count = 0;
};

}  // namespace

void AddProblemTo(std::vector<TableProblem>* problems, const std::string& table, std::int32_t line,
                  const std::string& column, const std::string& message) {
  problems->push_back(TableProblem{table, line, column, message});
}

std::int32_t CheckBattleMap(const TacticsDatabase& db, const std::string& battleName, const TileMap2D& map,
                            std::vector<TableProblem>* problems) {
  // The list may already hold problems from other checks; the result counts only those added after
  // this point.
  const std::size_t before = problems->size();
  const std::string battleTable = db.set_name + "_battle";
  const TacBattle* battle = db.FindBattle(battleName);
  if (battle == nullptr) {
    AddProblemTo(problems, battleTable, 0, "id", "戦い '" + battleName + "' が " + battleTable + " にありません");
    return 1;
  }
  const std::string prefix = "マップ " + (map.name.empty() ? battle->map : map.name) + " の";
  // Ties a problem to the battle's own row. Event and terrain problems belong to other tables and
  // call AddProblemTo directly.
  const auto report = [&](const std::string& column, const std::string& message) {
    AddProblemTo(problems, battleTable, battle->line, column, prefix + message);
  };

  static const std::int32_t kUnitKind = MapObjectKindFromName("unit");
  static const std::int32_t kGoalKind = MapObjectKindFromName("goal");
  static const std::int32_t kDeployKind = MapObjectKindFromName("deploy");
  TacMapPlacements placed;
  for (const MapObject2D& object : map.objects) {
    placed.object_names.insert(object.name);
    if (object.kindId == kDeployKind) ++placed.deploy_count;
    if (object.kindId == kGoalKind) placed.goals.push_back(&object);
    if (object.kindId != kUnitKind) continue;
    std::string type = TacMapObjectProperty(object, "unit");
    // A unit object without a "unit" property is its own type: one named "soldier" is looked up as
    // the unit "soldier".
    if (type.empty()) type = object.name;
    placed.unit_names.insert(object.name);
    placed.unit_types.insert(type);
    const std::string unitPrefix = "ユニット " + object.name + " の";
    if (db.FindUnit(type) == nullptr) {
      report("map", unitPrefix + "型 '" + type + "' が " + db.set_name + "_unit にありません");
    }
    const std::string ai = TacMapObjectProperty(object, "ai");
    std::int32_t behaviour = 0;
    // An absent property reads as empty and is no fault; only a text that is present but unknown
    // is reported. The same holds for side and guard below.
    if (!ai.empty() && !ParseBehaviour(ai, &behaviour)) report("map", unitPrefix + " ai '" + ai + "' を知りません");
    const std::string side = TacMapObjectProperty(object, "side");
    std::int32_t sideCode = 0;
    if (!side.empty() && !ParseSide(side, &sideCode)) {
      report("map", unitPrefix + " side '" + side + "' を知りません");
    }
    const std::string guard = TacMapObjectProperty(object, "guard");
    std::int32_t gx = 0;
    std::int32_t gy = 0;
    // The order matters: IsInside may look at gx and gy only after ParseCell has accepted the
    // text.
    if (!guard.empty() && (!ParseCell(guard, &gx, &gy) || !map.IsInside(gx, gy))) {
      report("map", unitPrefix + " guard '" + guard + "' が盤のマスではありません");
    }
  }

  if (battle->win == TacWinKind::Boss) {
    bool found = false;
    // A given win_arg may match either the name of a placed unit or its type. When it is empty,
    // one placed unit whose type is marked boss is enough.
    if (!battle->win_arg.empty()) {
      found = placed.unit_names.contains(battle->win_arg) || placed.unit_types.contains(battle->win_arg);
    } else {
      for (const std::string& type : placed.unit_types) {
        // The type may be unknown, which the walk has already reported, so null is simply not a
        // boss.
        const TacUnitType* unit = db.FindUnit(type);
        found = found || (unit != nullptr && unit->boss);
      }
    }
    if (!found) report("win_arg", "物に win=boss のユニット（'" + battle->win_arg + "'）が居ません");
  }
  if (battle->win == TacWinKind::Reach) {
    bool found = false;
    for (const MapObject2D* goal : placed.goals) {
      // An empty win_arg accepts any goal; otherwise the goal's name must equal it.
      found = found || battle->win_arg.empty() || goal->name == battle->win_arg;
    }
    if (!found) report("win", "物に win=reach の goal の四角がありません");
  }
  // Only too few points are a problem: deploy=4 with 3 points is reported, 5 points are not.
  if (battle->deploy > placed.deploy_count) {
    report("deploy", "出撃の点（deploy）が " + std::to_string(placed.deploy_count) + " 個で、deploy=" +
                         std::to_string(battle->deploy) + " より少ない");
  }

  const std::string eventTable = db.set_name + "_event";
  for (const TacEvent& event : db.events) {
    if (event.battle != battleName) continue;
    if (event.when == TacEventWhen::Reach && !placed.object_names.contains(event.arg)) {
      AddProblemTo(problems, eventTable, event.line, "arg", prefix + "物に reach の四角 '" + event.arg + "' がありません");
    }
    if (event.action != TacEventDo::Spawn) continue;
    for (const std::string& entry : event.units) {
      std::string type;
      std::int32_t x = 0;
      std::int32_t y = 0;
      // An entry that does not read is the event validation's to report.
      if (SplitAtPlacement(entry, &type, &x, &y) && !map.IsInside(x, y)) {
        AddProblemTo(problems, eventTable, event.line, "units", prefix + "盤の外のマスです（'" + entry + "'）");
      }
    }
  }

  std::string missing;
  for (std::int32_t y = 0; y < map.height; ++y) {
    for (std::int32_t x = 0; x < map.width; ++x) {
      char ch = '.';
      // Tiles whose code has no terrain character, and those that give '.', need no row in the
      // terrain table.
      if (!TileCodeToTerrainChar(map.CollisionAt(x, y), &ch) || ch == '.') continue;
      // Each unknown character is kept once, in the order first met row by row, so a large area of
      // it gives a single problem.
      if (missing.find(ch) != std::string::npos) continue;
      bool known = false;
      for (const TacTerrain& terrain : db.terrains) known = known || terrain.ch == ch;
      if (!known) missing.push_back(ch);
    }
  }
  for (const char ch : missing) {
    AddProblemTo(problems, db.set_name + "_terrain", 0, "char",
                 prefix + "地形の字 '" + std::string(1, ch) + "' が表にありません（平地と同じに扱います）");
  }
  return static_cast<std::int32_t>(problems->size() - before);
}

}  // namespace torvex::tac
