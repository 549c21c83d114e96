// Battle events: firing with the once and condition rules, the unit-down,
// reach, region, talk, hp-below and end triggers, and the spawn and
// behaviour effects carried out later from the pending list.
#include <cstdlib>

#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/tactics/tac_value_forms.h"
#include "runtime/genres/tactics/tactics_rules.h"

namespace torvex::tac {

namespace {

// Checks the index only. OnUnitDown is called for units already taken off the board, so presence
// is tested separately where it matters.
bool TacEventValidUnit(const ITacticsRulesBoard& board, std::int32_t unit) {
  return unit >= 0 && static_cast<std::size_t>(unit) < board.Units().size();
}

}  // namespace

// The comparison is exact, including case. The empty test keeps a blank name from matching a unit
// whose type is blank.
bool UnitNameOrTypeIs(const BoardUnit& unit, const std::string& text) {
  return !text.empty() && (text == unit.name || text == unit.type);
}

// The pointers lead into the database's own event table, so they hold only while that table is
// unchanged. Without a database the list is empty and no table event triggers.
std::vector<const TacEvent*> TacticsRules::EventsOf(const TacticsBattleState& state, TacEventWhen when) const {
  std::vector<const TacEvent*> list;
  if (database == nullptr) return list;
  for (const TacEvent& event : database->events) {
    if (event.when == when && event.battle == state.battle) list.push_back(&event);
  }
  return list;
}

// No condition always holds, but a condition text without a host function to evaluate it counts as
// false.
bool TacticsRules::ConditionHolds(const std::string& text) const {
  if (text.empty()) return true;
  return condition && condition(text);
}

// The one gate for table events. The condition is tested before the event is marked, so a once
// event whose condition fails is not used up and can still fire later.
bool TacticsRules::FireEvent(const TacEvent& event, TacticsBattleState& state, TacFiredList* fired) {
  if (event.once && state.HasFired(event.id)) return false;
  if (!event.cond.empty() && !ConditionHolds(event.cond)) return false;
  if (event.once) state.MarkFired(event.id);
  // Spawn, ai, win and lose events are reported as well, ahead of their effect. A null list drops
  // the report only.
  if (fired != nullptr) fired->push_back({event.id, event.action, event.text, event.units});
  switch (event.action) {
    case TacEventDo::Spawn:
    case TacEventDo::Ai:
      // Only the id is queued, because callers may hold references into the unit list that a spawn
      // could invalidate.
      pendingEvents.push_back(event.id);
      break;
    case TacEventDo::Win:
      // A win never replaces an earlier decision, while a loss below overrides a win: win then
      // lose ends as lost, and so does lose then win.
      if (result == kBattleUndecided) result = kBattleWon;
      break;
    case TacEventDo::Lose:
      result = kBattleLost;
      break;
    case TacEventDo::Event:
    case TacEventDo::Message:
      break;
  }
  return true;
}

// Returns the number of units spawned plus the number of behaviours changed. An entry that cannot
// be read is skipped and the rest of its event still runs.
std::int32_t TacticsRules::RunPendingEvents(ITacticsRulesBoard& board, TacticsBattleState& state) {
  const std::vector<std::string> ids = std::move(pendingEvents);
  pendingEvents.clear();
  std::int32_t count = 0;
  for (const std::string& id : ids) {
    const TacEvent* event = database != nullptr ? database->FindEvent(id) : nullptr;
    if (event == nullptr) continue;
    for (const std::string& entry : event->units) {
      if (event->action == TacEventDo::Spawn) {
        std::string type;
        std::int32_t x = 0;
        std::int32_t y = 0;
        if (SplitAtPlacement(entry, &type, &x, &y) && SpawnUnitType(board, type, x, y) >= 0) ++count;
      } else if (event->action == TacEventDo::Ai) {
        std::string name;
        std::string word;
        std::int32_t behaviour = 0;
        if (!SplitColonPair(entry, &name, &word) || !ParseBehaviour(word, &behaviour)) continue;
        // One entry can change several units: a type shared by three sets all three and adds 3 to
        // the count. Waiting and downed units are included.
        for (BoardUnit& unit : board.Units()) {
          if (!UnitNameOrTypeIs(unit, name)) continue;
          unit.behaviour = BehaviourWord(behaviour);
          ++count;
        }
      }
    }
  }
  SyncState(board, state);
  return count;
}

// Fills gaps: with "guard_1" and "guard_3" present, the type "guard" gets "guard_2".
std::string FreeSpawnName(const std::vector<BoardUnit>& units, const std::string& type, bool offIsFree) {
  for (std::int32_t n = 1; n <= 9999; ++n) {
    std::string name = type + "_" + std::to_string(n);
    bool taken = false;
    for (const BoardUnit& unit : units) taken = taken || (unit.name == name && !(offIsFree && unit.state == kUnitOff));
    if (!taken) return name;
  }
  return {};
}

std::int32_t TacticsRules::SpawnUnitType(ITacticsRulesBoard& board, const std::string& type, std::int32_t x,
                                         std::int32_t y) {
  const TacUnitType* def = database != nullptr ? database->FindUnit(type) : nullptr;
  if (def == nullptr) return -1;
  // Downed units keep their names reserved here, since lookups by name return the first match and
  // a reused name would find the old unit.
  const std::string name = FreeSpawnName(board.Units(), type);
  if (name.empty()) return -1;
  BoardUnit unit = MakeUnit(def, type, name, x, y, def->lv, def->actor);
  // The unit is added as waiting and put on the board by SpawnUnit at the end.
  unit.state = kUnitWaiting;
  std::int32_t index = board.AddUnit(unit);
  // If the wanted cell is refused, one more try is made on the free cell the board finds for this
  // move type.
  if (index < 0) {
    if (!board.FindFreeCell(x, y, unit.moveType, &unit.x, &unit.y)) return -1;
    index = board.AddUnit(unit);
    if (index < 0) return -1;
  }
  return board.SpawnUnit(index) ? index : -1;
}

void TacticsRules::OnUnitDown(ITacticsRulesBoard& board, TacticsBattleState& state, std::int32_t unit,
                              TacFiredList* fired) {
  if (!TacEventValidUnit(board, unit)) return;
  const BoardUnit down = board.Units()[static_cast<std::size_t>(unit)];
  const rpg::RpgDatabase* rpgDb = Rpg();
  // A fallen player unit is recorded on its party actor at once. The "dead" state is added only if
  // the database defines it and the actor does not hold it yet.
  if (down.side == static_cast<std::int32_t>(TacSide::Player) && party != nullptr && rpgDb != nullptr) {
    rpg::RpgActorState* actor = party->FindActor(ActorOf(down));
    if (actor != nullptr) {
      actor->hp = 0;
      if (rpgDb->FindState("dead") != nullptr && !actor->HasState("dead")) rpg::AddActorState(*rpgDb, actor, "dead", &random);
    }
  }
  for (const TacEvent* event : EventsOf(state, TacEventWhen::UnitDown)) {
    // An event without an argument answers to any unit going down.
    if (event->arg.empty() || UnitNameOrTypeIs(down, event->arg)) FireEvent(*event, state, fired);
  }
}

bool TacticsRules::SideMayEnter(const TacRegion& region, std::int32_t side) const {
  if (region.side.empty() || LowerNoBlanks(region.side) == "any") return true;
  std::int32_t allowed = -1;
  // A side text that cannot be parsed admits nobody.
  return ParseSide(region.side, &allowed) && allowed == side;
}

// Left and top edges belong to the region, right and bottom ones do not, so touching regions never
// share a cell. With 16-pixel tiles, cell (2,3) has its centre at (40,56): a region from x 32 with
// width 8 ends at 40 and leaves it out.
bool TacticsRules::CellInRegion(const BoardUnit& unit, const TacRegion& region) const {
  const auto tw = static_cast<float>(tileWidth);
  const auto th = static_cast<float>(tileHeight);
  const float px = tw * static_cast<float>(unit.x) + tw * 0.5f;
  const float py = th * static_cast<float>(unit.y) + th * 0.5f;
  return region.x <= px && px < region.x + region.w && region.y <= py && py < region.y + region.h;
}

void TacticsRules::OnUnitMoved(ITacticsRulesBoard& board, TacticsBattleState& state, std::int32_t unit,
                               TacFiredList* fired) {
  if (!TacEventValidUnit(board, unit)) return;
  const BoardUnit moved = board.Units()[static_cast<std::size_t>(unit)];
  if (moved.state != kUnitOnBoard) return;
  SyncState(board, state);
  for (const TacEvent* event : EventsOf(state, TacEventWhen::Reach)) {
    const TacRegion* region = nullptr;
    // The first region with the name is taken, whatever its kind; a later one of the same name is
    // not considered for this event.
    for (const TacRegion& candidate : regions) {
      if (candidate.name == event->arg) {
        region = &candidate;
        break;
      }
    }
    if (region != nullptr && SideMayEnter(*region, moved.side) && CellInRegion(moved, *region)) {
      FireEvent(*event, state, fired);
    }
  }
  for (const TacRegion& region : regions) {
    // Areas that name a table event are left out, so this loop reports only plain names, which
    // have no table entry with a condition or effect.
    if (region.kind != kMapKindEvent || region.event.empty() || database->FindEvent(region.event) != nullptr) continue;
    if (!SideMayEnter(region, moved.side) || !CellInRegion(moved, region)) continue;
    if (region.once && state.HasFired(region.event)) continue;
    // Area names share the store's fired list with table events, so two once areas reporting the
    // same name fire one time between them.
    if (region.once) state.MarkFired(region.event);
    if (fired != nullptr) fired->push_back({region.event, TacEventDo::Event, {}, {}});
  }
}

// Direction matters: a pair "a:b" lets a address b, not the reverse. The units must be direct
// neighbours, and a once event that has fired no longer counts.
bool TacticsRules::CanTalk(const ITacticsRulesBoard& board, const TacticsBattleState& state, std::int32_t talker,
                           std::int32_t target) const {
  if (talker == target || !TacEventValidUnit(board, talker) || !TacEventValidUnit(board, target)) return false;
  const BoardUnit& a = board.Units()[static_cast<std::size_t>(talker)];
  const BoardUnit& b = board.Units()[static_cast<std::size_t>(target)];
  if (a.state != kUnitOnBoard || b.state != kUnitOnBoard) return false;
  if (std::abs(a.x - b.x) + std::abs(a.y - b.y) != 1) return false;
  for (const TacEvent* event : EventsOf(state, TacEventWhen::Talk)) {
    if (event->once && state.HasFired(event->id)) continue;
    std::string first;
    std::string second;
    if (SplitColonPair(event->arg, &first, &second) && UnitNameOrTypeIs(a, first) && UnitNameOrTypeIs(b, second)) {
      return true;
    }
  }
  return false;
}

void TacticsRules::Talk(ITacticsRulesBoard& board, TacticsBattleState& state, std::int32_t talker, std::int32_t target,
                        TacFiredList* fired) {
  if (!CanTalk(board, state, talker, target)) return;
  SyncState(board, state);
  const BoardUnit& a = board.Units()[static_cast<std::size_t>(talker)];
  const BoardUnit& b = board.Units()[static_cast<std::size_t>(target)];
  for (const TacEvent* event : EventsOf(state, TacEventWhen::Talk)) {
    std::string first;
    std::string second;
    if (SplitColonPair(event->arg, &first, &second) && UnitNameOrTypeIs(a, first) && UnitNameOrTypeIs(b, second)) {
      FireEvent(*event, state, fired);
      // One talk fires at most one event, so the search ends at the first matching pair.
      return;
    }
  }
}

void TacticsRules::CheckHpBelow(ITacticsRulesBoard& board, TacticsBattleState& state, std::int32_t unit,
                                TacFiredList* fired) {
  if (!TacEventValidUnit(board, unit)) return;
  const BoardUnit hurt = board.Units()[static_cast<std::size_t>(unit)];
  if (hurt.state != kUnitOnBoard || hurt.hp <= 0) return;
  for (const TacEvent* event : EventsOf(state, TacEventWhen::HpBelow)) {
    std::string name;
    std::string percentText;
    std::int32_t percent = 0;
    if (!SplitColonPair(event->arg, &name, &percentText) || !ParseIntLoose(percentText, &percent)) continue;
    if (!UnitNameOrTypeIs(hurt, name)) continue;
    // Cross-multiplied in 64 bits to avoid rounding and overflow. The test is strict: at 50
    // percent of 20 HP, 10 gives 1000 < 1000 and does nothing, while 9 gives 900 < 1000 and fires.
    if (static_cast<std::int64_t>(hurt.hp) * 100 < static_cast<std::int64_t>(hurt.maxHp) * percent) {
      FireEvent(*event, state, fired);
    }
  }
}

// An undecided battle fires nothing, and an outcome other than victory is treated as a defeat.
// Spawn and ai effects are only queued here; they take place at the next RunPendingEvents call.
void TacticsRules::FireEndEvents(ITacticsRulesBoard& board, TacticsBattleState& state, std::int32_t outcome,
                                 TacFiredList* fired) {
  if (outcome == kOutcomeGoesOn) return;
  SyncState(board, state);
  const TacEventWhen when = outcome == kOutcomeVictory ? TacEventWhen::Win : TacEventWhen::Lose;
  for (const TacEvent* event : EventsOf(state, when)) FireEvent(*event, state, fired);
}

}  // namespace torvex::tac
