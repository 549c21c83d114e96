// A saved battle rebuilt on the board from the battle state store: units
// made again from their definitions and map objects, then given their
// saved values; the board stepped from turn 1 to the saved turn and phase.
#include <algorithm>

#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/genres/tactics/tac_value_forms.h"
#include "runtime/genres/tactics/tactics_rules.h"

namespace torvex::tac {

namespace {

constexpr std::int32_t kTacRestoreTurnCap = 9999;
constexpr const char* kTacRestoreTurnError = "turn / phase cannot be restored";

const MapObject2D* TacRestoreObject(const TileMap2D& map, const std::string& name) {
  for (const MapObject2D& object : map.objects) {
    if (object.name == name) return &object;
  }
  return nullptr;
}

void TacRestoreDrain(ITacticsRulesBoard& board) {
  BoardEvent drained;
  while (board.PopEvent(&drained)) {
  }
}

}  // namespace

bool TacticsRules::RestoreBattle(const TileMap2D& map, const TacticsBattleState& state, ITacticsRulesBoard& board,
                                 std::string* error) {
  const auto fail = [error](const std::string& text) {
    if (error != nullptr) *error = text;
    return false;
  };
  const std::string prefix = database != nullptr ? database->set_name : std::string();
  const TacBattle* battle = database != nullptr ? database->FindBattle(state.battle) : nullptr;
  if (battle == nullptr) return fail("battle '" + state.battle + "' is not in " + prefix + "_battle");
  board.Reset(database->MoveTypeList(), database->TerrainCostTable(), ZocDefault(*battle));
  std::string mapError;
  if (!board.SetMap(map, &mapError)) return fail(mapError);
  LoadMapRegions(map);
  result = kBattleUndecided;
  pendingEvents.clear();

  constexpr auto kPlayer = static_cast<std::uint8_t>(TacSide::Player);
  for (const TacUnitSnapshot& snap : state.units) {
    const TacUnitType* def = database->FindUnit(snap.type);
    const MapObject2D* object = TacRestoreObject(map, snap.name);
    std::string actor;
    if (snap.side == kPlayer) actor = def != nullptr && !def->actor.empty() ? def->actor : snap.type;
    BoardUnit unit = MakeUnit(def, snap.type, snap.name, snap.x, snap.y, UnitLevel(snap.name, snap.type), actor);
    unit.side = snap.side > 2 ? static_cast<std::int32_t>(TacSide::Enemy) : snap.side;
    unit.hp = std::min(snap.hp, unit.maxHp);
    if (unit.hp < 1) unit.hp = 0;
    unit.mp = std::max(snap.mp, 0);
    unit.state = snap.state > 2 ? static_cast<std::int32_t>(kUnitOnBoard) : snap.state;
    unit.facing = snap.facing > 3 ? static_cast<std::int32_t>(kFaceDown) : snap.facing;
    unit.behaviour = snap.behaviour;
    unit.guardX = snap.guardX;
    unit.guardY = snap.guardY;
    if (object != nullptr && object->kindId == kMapKindUnit) {
      std::int32_t number = 0;
      if (ParseIntLoose(object->Property("spawn"), &number) && number > 0) unit.spawnTurn = number;
      unit.spawnCondition = object->Property("when");
      if (ParseIntLoose(object->Property("range"), &number) && number >= 0) unit.aiRange = number;
    }
    if (board.AddUnit(unit) < 0) return fail("unit '" + snap.name + "' cannot be placed");
  }

  // Nothing of the rebuild is reported: the queue is drained after every
  // step. A saved turn past the battle's length is refused before any
  // stepping; the turn is only as trustworthy as the save it came from.
  board.BeginBattle();
  TacRestoreDrain(board);
  const std::int32_t lastTurn = battle->max_turns > 0 ? battle->max_turns : kTacRestoreTurnCap;
  if (state.turn > lastTurn) return fail(kTacRestoreTurnError);
  const std::int32_t turn = state.turn == 0 ? 1 : state.turn;
  const std::int32_t phase = state.phase > 2 ? static_cast<std::int32_t>(TacSide::Player) : state.phase;
  const std::int64_t steps = (static_cast<std::int64_t>(turn) + 2) * 3;
  for (std::int64_t step = 0; step < steps && (board.Turn() != turn || board.Phase() != phase); ++step) {
    board.NextPhase();
    TacRestoreDrain(board);
  }
  if (board.Turn() != turn || board.Phase() != phase) return fail(kTacRestoreTurnError);
  for (std::size_t i = 0; i < state.units.size(); ++i) {
    board.SetDone(static_cast<std::int32_t>(i), state.units[i].done != 0);
  }
  random.state = state.randomState;
  random.increment = state.randomStream | 1u;
  return true;
}

}  // namespace torvex::tac
