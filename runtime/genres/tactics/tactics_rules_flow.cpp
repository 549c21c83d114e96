// The work of every phase start (reinforcements, terrain healing, status
// effects running out, turn events), the victory and defeat test, and the
// party's write-back when a battle ends.
#include <algorithm>

#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/tactics/tac_value_forms.h"
#include "runtime/genres/tactics/tactics_rules.h"

namespace torvex::tac {

namespace {

constexpr auto kTacFlowPlayer = static_cast<std::int32_t>(TacSide::Player);
constexpr auto kTacFlowEnemy = static_cast<std::int32_t>(TacSide::Enemy);

}  // namespace

// Phase and turn are read after the first RunPendingEvents, whose answer is dropped; the caller
// gets that of the second run, made once this phase's events have fired. Spawning comes before the
// terrain step, so a unit put on the board here can already be healed or hurt by its cell.
std::int32_t TacticsRules::StartPhase(ITacticsRulesBoard& board, TacticsBattleState& state, TacFiredList* fired) {
  RunPendingEvents(board, state);
  const std::int32_t side = board.Phase();
  const std::int32_t turn = board.Turn();
  for (std::size_t i = 0; i < board.Units().size(); ++i) {
    const BoardUnit& unit = board.Units()[i];
    if (unit.state != kUnitWaiting) continue;
    bool spawns = false;
    // With a spawnTurn of 3 the unit is tried in player phases from turn 3 on, again each turn
    // until its condition holds. Without one, a non-empty condition is tried in every phase; with
    // neither, the unit keeps waiting here.
    if (unit.spawnTurn > 0) {
      spawns = side == kTacFlowPlayer && turn >= unit.spawnTurn && ConditionHolds(unit.spawnCondition);
    } else {
      spawns = !unit.spawnCondition.empty() && ConditionHolds(unit.spawnCondition);
    }
    if (spawns) board.SpawnUnit(static_cast<std::int32_t>(i));
  }
  for (std::size_t i = 0; i < board.Units().size(); ++i) {
    BoardUnit& unit = board.Units()[i];
    if (unit.side != side || unit.state != kUnitOnBoard || unit.hp <= 0) continue;
    const BoardTerrain* terrain = board.TerrainAt(unit.x, unit.y);
    if (terrain == nullptr || terrain->heal == 0) continue;
    // heal is a percentage of maxHp, negative for harmful ground. 5 on maxHp 30 gives 150 / 100 =
    // 1; 2 gives 60 / 100 = 0, which is then lifted to 1 so that low maxHp does not cancel the
    // terrain.
    auto amount = static_cast<std::int32_t>(static_cast<std::int64_t>(terrain->heal) * unit.maxHp / 100);
    if (amount == 0) amount = terrain->heal > 0 ? 1 : -1;
    const std::int64_t healed = std::min<std::int64_t>(static_cast<std::int64_t>(unit.hp) + amount, unit.maxHp);
    // Harmful ground cannot fell a unit: 3 HP with an amount of -5 gives -2, stored as 1.
    unit.hp = static_cast<std::int32_t>(std::max<std::int64_t>(healed, 1));
  }
  SyncState(board, state);
  for (TacUnitSnapshot& snap : state.units) {
    if (snap.side != side) continue;
    std::vector<std::pair<std::string, std::int32_t>> kept;
    for (auto [id, turns] : snap.states) {
      // A count below 1 marks a state that does not run out and is kept unchanged. 3 is kept as 2;
      // 1 reaches 0 and the state is dropped.
      if (turns >= 1 && --turns == 0) continue;
      kept.emplace_back(std::move(id), turns);
    }
    snap.states = std::move(kept);
  }
  std::vector<const TacEvent*> due;
  if (side == kTacFlowPlayer) {
    // Start events are queued ahead of the turn 1 events and so fire first.
    if (turn == 1) due = EventsOf(state, TacEventWhen::Start);
    for (const TacEvent* event : EventsOf(state, TacEventWhen::Turn)) {
      std::int32_t at = 0;
      if (ParseIntLoose(event->arg, &at) && at == turn) due.push_back(event);
    }
  } else if (side == kTacFlowEnemy) {
    for (const TacEvent* event : EventsOf(state, TacEventWhen::EnemyTurn)) {
      std::int32_t at = 0;
      if (ParseIntLoose(event->arg, &at) && at == turn) due.push_back(event);
    }
  }
  for (const TacEvent* event : due) FireEvent(*event, state, fired);
  return RunPendingEvents(board, state);
}

// The first test that holds decides, and turn limits and other defeats come before any victory:
// under the Leader lose kind, losing the leader together with the last enemy is a defeat. A battle
// the database lacks goes on, even when result is kBattleWon.
std::int32_t TacticsRules::CheckOutcome(const ITacticsRulesBoard& board, const TacticsBattleState& state) const {
  if (result == kBattleLost) return kOutcomeDefeat;
  const TacBattle* battle = database != nullptr ? database->FindBattle(state.battle) : nullptr;
  if (battle == nullptr) return kOutcomeGoesOn;
  std::int32_t players = 0;
  std::int32_t standing = 0;
  std::int32_t enemies = 0;
  bool hasLeader = false;
  bool leaderOff = false;
  for (const BoardUnit& unit : board.Units()) {
    if (unit.side == kTacFlowPlayer) {
      ++players;
      // Waiting player units still count as standing, while enemies count only on the board, so
      // Rout can be met with enemy reinforcements still waiting.
      if (unit.state != kUnitOff) ++standing;
      if (unit.leader != 0) {
        hasLeader = true;
        leaderOff = leaderOff || unit.state == kUnitOff;
      }
    } else if (unit.side == kTacFlowEnemy && unit.state == kUnitOnBoard) {
      ++enemies;
    }
  }
  if (players > 0 && standing == 0) return kOutcomeDefeat;
  std::int32_t limit = battle->max_turns;
  if (battle->lose == TacLoseKind::Leader && hasLeader && leaderOff) return kOutcomeDefeat;
  if (battle->lose == TacLoseKind::Turn) {
    std::int32_t loseTurn = 0;
    if (ParseIntLoose(battle->lose_arg, &loseTurn) && loseTurn > 0) {
      // The tighter limit holds: 10 and 8 give 8, and defeat comes on turn 9, since the limit turn
      // itself is still played.
      limit = battle->max_turns <= 0 ? loseTurn : std::min(battle->max_turns, loseTurn);
    }
  }
  if (limit > 0 && board.Turn() > limit) return kOutcomeDefeat;
  if (result == kBattleWon) return kOutcomeVictory;
  switch (battle->win) {
    case TacWinKind::Rout:
      if (enemies == 0) return kOutcomeVictory;
      break;
    case TacWinKind::Boss: {
      std::int32_t targets = 0;
      bool allOff = true;
      for (const BoardUnit& unit : board.Units()) {
        const bool target = battle->win_arg.empty()
                                ? unit.boss != 0
                                : unit.name == battle->win_arg || unit.type == battle->win_arg;
        if (!target) continue;
        ++targets;
        allOff = allOff && unit.state == kUnitOff;
      }
      // With no matching unit there is no victory, and a target still waiting holds it back.
      if (targets > 0 && allOff) return kOutcomeVictory;
      break;
    }
    case TacWinKind::Reach:
      for (const BoardUnit& unit : board.Units()) {
        // If the player side has a leader, only a leader reaching the goal counts; otherwise any
        // player unit on the board does.
        if (unit.side != kTacFlowPlayer || unit.state != kUnitOnBoard || (hasLeader && unit.leader == 0)) continue;
        for (const TacRegion& region : regions) {
          if (region.kind != kMapKindGoal || (!battle->win_arg.empty() && region.name != battle->win_arg)) continue;
          if (CellInRegion(unit, region)) return kOutcomeVictory;
        }
      }
      break;
    case TacWinKind::Survive: {
      std::int32_t turns = 0;
      // An argument of 5 is met on turn 6, provided no turn limit of 5 or less has already made
      // that turn a defeat.
      if (ParseIntLoose(battle->win_arg, &turns) && turns > 0 && board.Turn() > turns) return kOutcomeVictory;
      break;
    }
  }
  return kOutcomeGoesOn;
}

void TacticsRules::WriteBackParty(const ITacticsRulesBoard& board, const TacticsBattleState& state) {
  const rpg::RpgDatabase* rpgDb = Rpg();
  if (party == nullptr || rpgDb == nullptr) return;
  std::vector<rpg::RpgActorState*> fallen;
  for (const BoardUnit& unit : board.Units()) {
    if (unit.side != kTacFlowPlayer) continue;
    rpg::RpgActorState* actor = party->FindActor(ActorOf(unit));
    if (actor == nullptr) continue;
    if (unit.state == kUnitOff) {
      // Fallen actors are set aside because heal_after, read after the loop, decides between full
      // recovery and 1 HP.
      fallen.push_back(actor);
      continue;
    }
    actor->hp = std::clamp(unit.hp, 0, rpg::ActorMaxHp(*rpgDb, *actor));
    actor->mp = std::clamp(unit.mp, 0, rpg::ActorMaxMp(*rpgDb, *actor));
  }
  const TacBattle* battle = database->FindBattle(state.battle);
  // A battle that cannot be found heals the party too.
  if (battle == nullptr || battle->heal_after) {
    for (const std::string& id : party->party) {
      rpg::RpgActorState* member = party->FindActor(id);
      if (member != nullptr) rpg::RecoverActor(*rpgDb, member);
    }
    for (rpg::RpgActorState* actor : fallen) rpg::RecoverActor(*rpgDb, actor);
    return;
  }
  for (rpg::RpgActorState* actor : fallen) {
    std::erase_if(actor->states, [](const rpg::RpgStateEntry& entry) { return entry.id == "dead"; });
    actor->hp = 1;
  }
}

}  // namespace torvex::tac
