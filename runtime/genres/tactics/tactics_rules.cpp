// Battle set-up: units from the map's unit objects, the party on the deploy
// points, regions and levels from the map, the battle's stream, and the
// store kept in step with the board.
#include "runtime/genres/tactics/tactics_rules.h"

#include <algorithm>
#include <limits>

#include "runtime/core/fnv1a.h"
#include "runtime/game2d/tables/table_numbers.h"
#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_party.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/tactics/tac_value_forms.h"

namespace torvex::tac {

namespace {

// A deploy point in map coordinates; points are filled in ascending key order.
struct TacRulesDeployPoint {
  float x = 0.0f, y = 0.0f;
  std::int64_t key = 0;
};

// Unknown or empty words face down.
std::int32_t TacRulesFacingWord(const std::string& word) {
  if (word == "up") return kFaceUp;
  if (word == "left") return kFaceLeft;
  if (word == "right") return kFaceRight;
  return kFaceDown;
}

bool TacRulesHasName(const std::vector<BoardUnit>& units, const std::string& name) {
  return std::any_of(units.begin(), units.end(), [&](const BoardUnit& u) { return u.name == name; });
}

bool TacRulesContains(const std::vector<std::string>& list, const std::string& id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

}  // namespace

// Depends on the id alone, so a battle gets the same seed in each run. StartBattle does not call
// this; it seeds from the seed member, which must be set beforehand.
std::uint64_t TacticsBattleSeed(std::string_view battleId) {
  return Fnv1a64(battleId, kTacticsSeedBasis);
}

// Case matters: "True" and an empty text are false.
bool ParseTruth(std::string_view text) { return text == "1" || text == "true" || text == "yes" || text == "on"; }

// Drops spaces and tabs anywhere, so "- 1 2" reads as -12. On failure the value is left untouched,
// and callers test the result before using it.
bool ParseIntLoose(std::string_view text, std::int32_t* value) {
  std::string packed;
  packed.reserve(text.size());
  for (const char c : text) {
    if (c != ' ' && c != '\t') packed.push_back(c);
  }
  std::int64_t read = 0;
  if (!ParseTableInt64(packed, &read)) return false;
  // The range is symmetric: -2147483647 is accepted, -2147483648 is not.
  if (read < -std::numeric_limits<std::int32_t>::max() || read > std::numeric_limits<std::int32_t>::max()) return false;
  *value = static_cast<std::int32_t>(read);
  return true;
}

// A missing database, an unknown name or a list too short for the index all read as 0.
std::int32_t ParamByName(const rpg::RpgDatabase* rpgDb, const std::vector<std::int32_t>& values,
                         const std::string& name) {
  if (rpgDb == nullptr) return 0;
  const std::int32_t index = rpgDb->ParamIndex(name);
  if (index < 0 || static_cast<std::size_t>(index) >= values.size()) return 0;
  return values[static_cast<std::size_t>(index)];
}

// Places the map's own units first, then fills the deploy points with party members not yet
// placed. An unknown battle fails before anything is touched; a map the board refuses fails after
// the board was reset, with the battle state still unchanged.
bool TacticsRules::StartBattle(const std::string& battleId, const TileMap2D& map,
                               const std::vector<std::string>& partyMembers, ITacticsRulesBoard& board,
                               TacticsBattleState& state, std::string* error) {
  const std::string prefix = database != nullptr ? database->set_name : std::string();
  const TacBattle* battle = database != nullptr ? database->FindBattle(battleId) : nullptr;
  if (battle == nullptr) {
    if (error != nullptr) *error = "battle '" + battleId + "' is not in " + prefix + "_battle";
    return false;
  }
  board.Reset(database->MoveTypeList(), database->TerrainCostTable(), ZocDefault(*battle));
  std::string mapError;
  if (!board.SetMap(map, &mapError)) {
    if (error != nullptr) *error = mapError;
    return false;
  }
  // Must come before the unit loop: it sets the tile size MapPointToCell needs and the levels
  // UnitLevel looks up.
  LoadMapRegions(map);
  result = kBattleUndecided;
  pendingEvents.clear();
  // Seeded before SyncState, which copies the stream's state into the battle state.
  random.Seed(seed);
  state.Reset();
  state.prefix = prefix;
  state.battle = battleId;

  std::vector<TacRulesDeployPoint> points;
  std::vector<std::string> placedActors;
  for (const MapObject2D& object : map.objects) {
    if (object.kindId == kMapKindDeploy) {
      const auto p = static_cast<std::int64_t>(points.size());
      std::int32_t order = 0;
      // In 64 bits: an order may be as large as 2^31 - 1.
      const std::int64_t key = ParseIntLoose(object.Property("order"), &order)
                                   ? static_cast<std::int64_t>(order) * 4096 + p
                                   : (1000 + p) * 4096 + p;
      // Points with an order below 1000 come before those without one, and equal orders keep map
      // order. A third point with order 2 gets 2 * 4096 + 2 = 8194; a first point without order
      // gets 1000 * 4096 = 4096000.
      points.push_back({object.x, object.y, key});
      continue;
    }
    if (object.kindId != kMapKindUnit) continue;
    const std::string unitProperty = object.Property("unit");
    const std::string type = !unitProperty.empty() ? unitProperty : object.name;
    const TacUnitType* def = database->FindUnit(type);
    // A unit of unknown type is left out and the battle still starts.
    if (def == nullptr) continue;
    std::int32_t side = def->side;
    ParseSide(object.Property("side"), &side);
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    MapPointToCell(object.x, object.y, tileWidth, tileHeight, &cx, &cy);
    std::string actor;
    // Only player units are tied to an actor. The same type placed on another side keeps actor
    // empty and gets class stats instead of the party record.
    if (side == static_cast<std::int32_t>(TacSide::Player) && !def->actor.empty()) {
      // An empty party list means no filter, not an empty party.
      if (!partyMembers.empty() && !TacRulesContains(partyMembers, def->actor)) continue;
      if (ActorIsDown(def->actor)) continue;
      // Remembered so that the deploy step below does not place the same actor twice.
      placedActors.push_back(def->actor);
      actor = def->actor;
    }
    BoardUnit unit = MakeUnit(def, type, object.name, cx, cy, UnitLevel(object.name, type), actor);
    unit.side = side;
    unit.facing = TacRulesFacingWord(object.Property("dir", "down"));
    const std::string ai = object.Property("ai");
    std::int32_t behaviour = 0;
    if (!ai.empty() && ParseBehaviour(ai, &behaviour)) unit.behaviour = BehaviourWord(behaviour);
    // Cleared before the guard test below, so a player unit whose type guards does not take its
    // start cell as guard cell.
    if (side == static_cast<std::int32_t>(TacSide::Player)) unit.behaviour.clear();
    // A guard without a readable cell guards the cell it starts on.
    if (!ParseCell(object.Property("guard"), &unit.guardX, &unit.guardY) && unit.behaviour == "guard") {
      unit.guardX = cx;
      unit.guardY = cy;
    }
    std::int32_t number = 0;
    // Range 0 is a valid setting, while a spawn turn must be above 0; otherwise the value MakeUnit
    // gave stays.
    if (ParseIntLoose(object.Property("range"), &number) && number >= 0) unit.aiRange = number;
    if (ParseIntLoose(object.Property("spawn"), &number) && number > 0) unit.spawnTurn = number;
    unit.spawnCondition = object.Property("when");
    // A spawn turn makes the unit wait whatever its condition says. With a condition alone it
    // waits only if that does not hold yet.
    const bool waits = unit.spawnTurn > 0 || (!unit.spawnCondition.empty() && !ConditionHolds(unit.spawnCondition));
    unit.state = waits ? kUnitWaiting : kUnitOnBoard;
    board.AddUnit(unit);
  }

  std::stable_sort(points.begin(), points.end(),
                   [](const TacRulesDeployPoint& a, const TacRulesDeployPoint& b) { return a.key < b.key; });
  std::vector<std::string> deployList;
  // Appends an actor at most once, skipping those already on the map, outside a non-empty party,
  // or down.
  const auto consider = [&](const std::string& id) {
    if (id.empty() || TacRulesContains(deployList, id) || TacRulesContains(placedActors, id)) return;
    if (!partyMembers.empty() && !TacRulesContains(partyMembers, id)) return;
    if (ActorIsDown(id)) return;
    deployList.push_back(id);
  };
  // Fixed actors go first so that the slot limit below cuts the others before them.
  for (const std::string& id : battle->deploy_fixed) consider(id);
  for (const std::string& id : partyMembers) consider(id);
  std::size_t slots = points.size();
  // A deploy value below 1 sets no limit. With 6 points, deploy 4 and 5 actors, 4 are placed.
  if (battle->deploy >= 1) slots = std::min(slots, static_cast<std::size_t>(battle->deploy));
  slots = std::min(slots, deployList.size());
  for (std::size_t i = 0; i < slots; ++i) {
    const std::string& entry = deployList[i];
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    MapPointToCell(points[i].x, points[i].y, tileWidth, tileHeight, &cx, &cy);
    const TacUnitType* def = nullptr;
    // The first unit type tied to the actor wins; failing that, the id is tried as a type name,
    // and with no type at all the unit is made at level 1.
    for (const TacUnitType& candidate : database->unit_types) {
      if (candidate.actor == entry) {
        def = &candidate;
        break;
      }
    }
    if (def == nullptr) def = database->FindUnit(entry);
    // Names must be unique because SyncState finds units by name. If "hero" is taken the unit
    // becomes "hero_p", then "hero_p_p".
    std::string name = entry;
    while (TacRulesHasName(board.Units(), name)) name += "_p";
    BoardUnit unit = MakeUnit(def, def != nullptr ? def->id : entry, name, cx, cy, def != nullptr ? def->lv : 1, entry);
    // Overrides the type's own side, which may be another one.
    unit.side = static_cast<std::int32_t>(TacSide::Player);
    unit.behaviour.clear();
    unit.facing = kFaceUp;
    board.AddUnit(unit);
  }

  board.BeginBattle();
  BoardEvent drained;
  // Throws away the events queued during set-up, so the host does not see them as battle events.
  while (board.PopEvent(&drained)) {
  }
  SyncState(board, state);
  return true;
}

// Builds a unit in three steps: traits from the type, attack range from its skills, then HP and MP
// from the actor's record or, without one, from the class at the given level. Without a type the
// unit is on the player side with move 5.
BoardUnit TacticsRules::MakeUnit(const TacUnitType* def, const std::string& type, const std::string& name,
                                 std::int32_t x, std::int32_t y, std::int32_t level, const std::string& actor) const {
  BoardUnit unit;
  unit.side = static_cast<std::int32_t>(TacSide::Enemy);
  unit.move = 5;
  unit.moveType = 0;
  unit.name = name;
  unit.type = type;
  unit.x = x;
  unit.y = y;
  if (def != nullptr) {
    unit.side = def->side;
    unit.move = def->move;
    unit.behaviour = def->ai;
    unit.aiRange = def->ai_range;
    unit.leader = def->leader ? 1 : 0;
    unit.boss = def->boss ? 1 : 0;
    // A movement type that is not found falls back to index 0.
    unit.moveType = database != nullptr ? std::max(0, database->FindMovetypeIndex(def->movetype)) : 0;
  } else {
    unit.side = static_cast<std::int32_t>(TacSide::Player);
  }
  // Without a database the ranges, HP and MP keep the defaults of BoardUnit.
  if (database == nullptr) return unit;
  const rpg::RpgDatabase* rpgDb = Rpg();
  const std::string attack = def != nullptr && !def->attack.empty() ? def->attack : database->AttackSkillName();
  const TacSkillRange range = database->SkillRangeOf(attack);
  unit.rangeMin = range.range_min;
  unit.rangeMax = range.range_max;
  if (def != nullptr && rpgDb != nullptr) {
    for (const std::string& skillId : def->skills) {
      const rpg::RpgSkillDef* skill = rpgDb->FindSkill(skillId);
      if (skill == nullptr || skill->kind == rpg::RpgSkillKind::Heal) continue;
      const TacSkillRange more = database->SkillRangeOf(skillId);
      // Widens to one span over all attacking skills: attack 1 to 1 and a skill 2 to 3 give 1 to
      // 3. The span can include distances no single skill reaches, so it is not a test for a given
      // skill. Heals are skipped above.
      unit.rangeMin = std::min(unit.rangeMin, more.range_min);
      unit.rangeMax = std::max(unit.rangeMax, more.range_max);
    }
  }
  // Declared out here because record may point to it until the end of the function.
  rpg::RpgActorState fresh;
  const rpg::RpgActorState* record = nullptr;
  if (!actor.empty() && rpgDb != nullptr) {
    // The party's record carries current HP and MP into battle; an actor not in the party gets a
    // fresh starting state. In both cases the level argument goes unused.
    record = party != nullptr ? party->FindActor(actor) : nullptr;
    if (record == nullptr && rpg::InitActorState(*rpgDb, actor, &fresh)) record = &fresh;
  }
  if (record != nullptr) {
    unit.maxHp = std::max(1, rpg::ActorMaxHp(*rpgDb, *record));
    unit.hp = std::clamp(record->hp, 0, unit.maxHp);
    unit.mp = std::max(0, record->mp);
  } else {
    const std::vector<std::int32_t> values = ClassStats(def != nullptr ? def->class_id : std::string(), level);
    // Without an rpg database the list is empty and reads as 0, so the unit still gets 1 HP.
    unit.maxHp = std::max(1, ParamByName(rpgDb, values, "hp"));
    unit.hp = unit.maxHp;
    unit.mp = ParamByName(rpgDb, values, "mp");
  }
  return unit;
}

std::vector<std::int32_t> TacticsRules::ClassStats(const std::string& classId, std::int32_t level) const {
  const rpg::RpgDatabase* rpgDb = Rpg();
  if (rpgDb == nullptr) return {};
  return rpg::ComputeClassParams(*rpgDb, classId, level);
}

// The map's level for this unit name comes first, then the type's, then 1. With repeated names the
// first entry wins.
std::int32_t TacticsRules::UnitLevel(const std::string& name, const std::string& type) const {
  for (const auto& [levelName, level] : unitLevels) {
    if (levelName == name) return level;
  }
  const TacUnitType* def = database != nullptr ? database->FindUnit(type) : nullptr;
  return def != nullptr ? def->lv : 1;
}

// Only 0 and 1 in the battle decide by themselves; other values defer to the system setting, which
// is off when absent.
bool TacticsRules::ZocDefault(const TacBattle& battle) const {
  if (battle.zoc == 0 || battle.zoc == 1) return battle.zoc == 1;
  return ParseTruth(database != nullptr ? database->SystemText("zoc", "0") : std::string("0"));
}

void TacticsRules::LoadMapRegions(const TileMap2D& map) {
  // Keeps the tile size above zero for the conversion from map points to cells.
  tileWidth = map.tileWidth > 0 ? map.tileWidth : 16;
  tileHeight = map.tileHeight > 0 ? map.tileHeight : 16;
  regions.clear();
  unitLevels.clear();
  for (const MapObject2D& object : map.objects) {
    if (object.kindId == kMapKindUnit) {
      std::int32_t lv = 0;
      // Levels of 0 or less are ignored, so the type's level applies; 120 is stored as 99.
      if (ParseIntLoose(object.Property("lv"), &lv) && lv > 0) unitLevels.emplace_back(object.name, std::min(lv, 99));
      continue;
    }
    if (MapObjectKindIsPoint(object.kindId)) continue;
    if (object.kindId != kMapKindEvent && object.kindId != kMapKindGoal && object.kindId != kMapKindTrigger) continue;
    TacRegion region;
    region.name = object.name;
    region.kind = object.kindId;
    region.x = object.x;
    region.y = object.y;
    region.w = object.w;
    region.h = object.h;
    region.side = object.Property("side", "player");
    // An object without "on" counts as "reach". With another trigger word the region is kept but
    // its event stays empty.
    if (object.kindId == kMapKindEvent && object.Property("on", "reach") == "reach") {
      region.event = object.Property("event");
    }
    // Once is the default; a word ParseTruth does not know makes the region repeat.
    region.once = ParseTruth(object.Property("once", "1"));
    regions.push_back(std::move(region));
  }
}

// Rebuilds the snapshots from the board, so units no longer on its list vanish from the state.
// Cells are narrowed to 16 bits and side, state and facing to 8, so larger values would not
// survive.
void TacticsRules::SyncState(const ITacticsRulesBoard& board, TacticsBattleState& state) const {
  std::vector<TacUnitSnapshot> snapshots;
  snapshots.reserve(board.Units().size());
  for (const BoardUnit& unit : board.Units()) {
    TacUnitSnapshot snap;
    snap.name = unit.name;
    snap.type = unit.type;
    snap.side = static_cast<std::uint8_t>(unit.side);
    snap.x = static_cast<std::int16_t>(unit.x);
    snap.y = static_cast<std::int16_t>(unit.y);
    snap.hp = unit.hp;
    snap.mp = unit.mp;
    snap.done = unit.done != 0 ? 1 : 0;
    snap.state = static_cast<std::uint8_t>(unit.state);
    snap.facing = static_cast<std::uint8_t>(unit.facing);
    snap.behaviour = unit.behaviour;
    snap.guardX = static_cast<std::int16_t>(unit.guardX);
    snap.guardY = static_cast<std::int16_t>(unit.guardY);
    // States are carried over by name from the previous snapshot, so this lookup must run before
    // state.units is replaced below.
    const std::int32_t old = state.FindUnit(unit.name);
    if (old >= 0) snap.states = state.units[static_cast<std::size_t>(old)].states;
    snapshots.push_back(std::move(snap));
  }
  state.units = std::move(snapshots);
  if (database != nullptr) state.prefix = database->set_name;
  state.turn = std::max(1, board.Turn());
  state.phase = static_cast<std::uint8_t>(board.Phase());
  // State and increment are both needed to continue the same random sequence.
  state.randomState = random.state;
  state.randomStream = random.increment;
}

// Falls back to the type name, which for a party member deployed without a unit type is the actor
// id itself.
std::string TacticsRules::ActorOf(const BoardUnit& unit) const {
  const TacUnitType* def = database != nullptr ? database->FindUnit(unit.type) : nullptr;
  return def != nullptr && !def->actor.empty() ? def->actor : unit.type;
}

// An actor the party does not know, or a missing party, counts as not down.
bool TacticsRules::ActorIsDown(const std::string& actorId) const {
  const rpg::RpgActorState* actor = party != nullptr ? party->FindActor(actorId) : nullptr;
  return actor != nullptr && (actor->hp < 1 || actor->HasState("dead"));
}

}  // namespace torvex::tac
