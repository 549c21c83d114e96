// The rules' side of attacks, heals and item use: fighters made from the
// board units, the targets of an area, the combat's results written back
// to the board, the battle state store and the RPG party, and the battle
// events they cause.
#include <algorithm>
#include <cstdlib>

#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_party.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/tactics/tac_value_forms.h"
#include "runtime/genres/tactics/tactics_combat.h"
#include "runtime/genres/tactics/tactics_rules.h"

namespace torvex::tac {
namespace {

// Indexes come from the host, so this checks the range first and only then reads the state; a
// waiting or downed unit is refused like a bad index.
bool TacActionUnitOnBoard(const ITacticsRulesBoard& board, std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < board.Units().size() &&
         board.Units()[static_cast<std::size_t>(index)].state == kUnitOnBoard;
}

// Steps along rows and columns, so a diagonal neighbour is at 2: from (3,4) to (4,5) gives 1 + 1.
std::int32_t TacCellDistance(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  return std::abs(x0 - x1) + std::abs(y0 - y1);
}

}  // namespace

// Names are the link between combat entries and board units, so a lookup stops at the first match,
// whatever that unit's state.
std::int32_t TacticsRules::FindBoardUnit(const ITacticsRulesBoard& board, const std::string& name) {
  const std::vector<BoardUnit>& units = board.Units();
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i].name == name) return static_cast<std::int32_t>(i);
  }
  return -1;
}

// Builds a combat snapshot in a local and hands it over only at the end, so a refusal leaves the
// caller's fighter untouched. The cell is a parameter rather than the unit's own, so terrain and
// neighbours can be worked out for a cell the unit has not moved to.
bool TacticsRules::MakeFighter(const TacticsCombat& combat, const ITacticsRulesBoard& board, std::int32_t index,
                               std::int32_t x, std::int32_t y, TacFighter* fighter) const {
  const std::vector<BoardUnit>& units = board.Units();
  if (index < 0 || static_cast<std::size_t>(index) >= units.size()) return false;
  const rpg::RpgDatabase* rpgDb = combat.tactics != nullptr ? combat.tactics->Rpg() : nullptr;
  if (rpgDb == nullptr) return false;
  const BoardUnit& unit = units[static_cast<std::size_t>(index)];
  const TacUnitType* def = combat.tactics->FindUnit(unit.type);
  TacFighter made;
  made.name = unit.name;
  made.type = unit.type;
  made.x = x;
  made.y = y;
  made.hp = unit.hp;
  made.hp_max = unit.maxHp;
  made.mp = unit.mp;
  made.boss = unit.boss != 0;
  made.exp = def != nullptr ? def->exp : 0;
  std::string actorId = def != nullptr ? def->actor : std::string();
  // A player unit whose definition names no actor is looked up by its type; a unit of another side
  // keeps an empty id and takes its values from its class below.
  if (actorId.empty() && unit.side == static_cast<std::int32_t>(TacSide::Player)) actorId = unit.type;
  rpg::RpgActorState fresh;
  const rpg::RpgActorState* record = nullptr;
  if (!actorId.empty()) {
    record = party != nullptr ? party->FindActor(actorId) : nullptr;
    // An actor missing from the party still gets database starting values. They live in `fresh`,
    // declared outside this block because `record` may point at it until the stats are built.
    if (record == nullptr && rpg::InitActorState(*rpgDb, actorId, &fresh)) record = &fresh;
  }
  if (record != nullptr) {
    const rpg::RpgUnitStats values = rpg::BuildUnitStats(*rpgDb, *record);
    made.actor = actorId;
    made.params = values.params;
    made.lv = values.lv;
    made.mp_max = values.mp_max;
  } else {
    // No actor record was found, so level and parameters come from the unit's level and class. The
    // level has to be set first because the class stats are computed for it.
    made.lv = UnitLevel(unit.name, unit.type);
    made.params = ClassStats(def != nullptr ? def->class_id : std::string(), made.lv);
    made.mp_max = ParamByName(rpgDb, made.params, "mp");
  }
  if (const BoardTerrain* terrain = board.TerrainAt(x, y)) {
    made.terrain_def = terrain->def;
    made.terrain_avo = terrain->avo;
  }
  // This runs after the actor, level and parameters are filled in, because the whole fighter is
  // passed to the lookup. The range then follows from the skill it returns.
  made.attack = combat.AttackSkillOf(made, "");
  const TacSkillRange range = combat.tactics->SkillRangeOf(made.attack);
  made.range_min = range.range_min;
  made.range_max = range.range_max;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const BoardUnit& other = units[i];
    // The unit itself is skipped by index, since its board cell may differ from x, y and could
    // otherwise count as its own neighbour.
    if (static_cast<std::int32_t>(i) == index || other.state != kUnitOnBoard) continue;
    if (AreFriends(other.side, unit.side) && TacCellDistance(other.x, other.y, x, y) == 1) ++made.adjacent;
  }
  *fighter = std::move(made);
  return true;
}

// The aimed unit is put first without any filter, and callers rely on that: entry 0 is the fighter
// they have already built. Only the others are tested for presence, hit points, distance and side.
std::vector<std::int32_t> TacticsRules::AreaTargets(const TacticsCombat& combat, const ITacticsRulesBoard& board,
                                                    std::int32_t user, std::int32_t target, const std::string& skill,
                                                    bool friendly) const {
  const std::vector<BoardUnit>& units = board.Units();
  const auto count = static_cast<std::int32_t>(units.size());
  if (user < 0 || user >= count || target < 0 || target >= count) return {};
  std::vector<std::int32_t> list{target};
  const BoardUnit& by = units[static_cast<std::size_t>(user)];
  const BoardUnit& aimed = units[static_cast<std::size_t>(target)];
  TacFighter typeOnly;
  typeOnly.type = by.type;
  const std::int32_t radius = combat.AreaOf(typeOnly, skill);
  // Without an area the aimed unit stands alone, which sends Attack and Heal down their
  // single-target path.
  if (radius <= 0) return list;
  for (std::int32_t i = 0; i < count; ++i) {
    const BoardUnit& other = units[static_cast<std::size_t>(i)];
    if (i == target || other.state != kUnitOnBoard || other.hp <= 0) continue;
    // The area is a diamond around the aimed unit, not the user: with radius 2 an offset of (1,1)
    // is inside and (2,1), at distance 3, is outside.
    if (TacCellDistance(other.x, other.y, aimed.x, aimed.y) > radius) continue;
    if (AreFriends(by.side, other.side) != friendly) continue;
    if (friendly && other.hp >= other.maxHp) continue;
    list.push_back(i);
  }
  return list;
}

// Works in three stages: fighters are copied from the board, the combat changes the copies, and
// only after it succeeds are the results written back. A failure at any earlier point therefore
// leaves board and store as they were.
bool TacticsRules::Attack(const TacticsCombat& combat, ITacticsRulesBoard& board, TacticsBattleState& state,
                          std::int32_t attacker, std::int32_t target, const std::string& skill,
                          TacticsCombatEvents& events, TacFiredList* fired) {
  if (!TacActionUnitOnBoard(board, attacker) || !TacActionUnitOnBoard(board, target)) return false;
  const BoardUnit& a = board.Units()[static_cast<std::size_t>(attacker)];
  const BoardUnit& t = board.Units()[static_cast<std::size_t>(target)];
  TacFighter striker;
  TacFighter struck;
  if (!MakeFighter(combat, board, attacker, a.x, a.y, &striker) ||
      !MakeFighter(combat, board, target, t.x, t.y, &struck)) {
    return false;
  }
  // The caller's list may already hold entries from earlier actions; remembering its length keeps
  // ApplyOutcomes from carrying those out a second time.
  const std::size_t first = events.size();
  const std::vector<std::int32_t> targets = AreaTargets(combat, board, attacker, target, skill, false);
  std::vector<TacFighter> fighters;
  fighters.reserve(targets.size());
  fighters.push_back(struck);
  for (std::size_t i = 1; i < targets.size(); ++i) {
    const BoardUnit& other = board.Units()[static_cast<std::size_t>(targets[i])];
    TacFighter made;
    if (!MakeFighter(combat, board, targets[i], other.x, other.y, &made)) return false;
    fighters.push_back(std::move(made));
  }
  if (targets.size() < 2) {
    if (!combat.Attack(striker, fighters[0], skill, random, events)) return false;
  } else {
    std::vector<TacFighter*> pointers;
    // Pointers are taken once the vector is complete, since adding a fighter later could move the
    // elements.
    for (TacFighter& fighter : fighters) pointers.push_back(&fighter);
    if (!combat.AttackArea(striker, pointers, skill, random, events)) return false;
  }
  BoardUnit& attackerUnit = board.Units()[static_cast<std::size_t>(attacker)];
  // Hit and magic points go back before the outcomes are applied, because the experience step
  // reads them from the board unit.
  attackerUnit.hp = striker.hp;
  attackerUnit.mp = striker.mp;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    BoardUnit& unit = board.Units()[static_cast<std::size_t>(targets[i])];
    unit.hp = fighters[i].hp;
    unit.mp = fighters[i].mp;
  }
  ApplyOutcomes(combat, board, state, events, first, fired);
  // The hp_below check skips units that are no longer on the board.
  for (const std::int32_t index : targets) CheckHpBelow(board, state, index, fired);
  CheckHpBelow(board, state, attacker, fired);
  // Queued spawns and behaviour changes wait until the checks are done, as a spawn can add to the
  // unit list that the indexes above refer to.
  RunPendingEvents(board, state);
  return true;
}

// Follows the same copy, resolve and write-back order as Attack, with items kept to the single
// target.
bool TacticsRules::Heal(const TacticsCombat& combat, ITacticsRulesBoard& board, TacticsBattleState& state,
                        std::int32_t user, std::int32_t target, const std::string& id, bool item,
                        TacticsCombatEvents& events, TacFiredList* fired) {
  if (!TacActionUnitOnBoard(board, user) || !TacActionUnitOnBoard(board, target)) return false;
  const BoardUnit& u = board.Units()[static_cast<std::size_t>(user)];
  const BoardUnit& t = board.Units()[static_cast<std::size_t>(target)];
  // Only a player-side unit draws on the party's stock; an item used by another side, or without a
  // party, is neither counted nor consumed.
  const bool fromParty = item && party != nullptr && u.side == static_cast<std::int32_t>(TacSide::Player);
  if (fromParty && party->ItemCount(id) < 1) return false;
  TacFighter healer;
  TacFighter healed;
  if (!MakeFighter(combat, board, user, u.x, u.y, &healer)) return false;
  if (user == target) {
    healed = healer;
  } else if (!MakeFighter(combat, board, target, t.x, t.y, &healed)) {
    return false;
  }
  const std::size_t first = events.size();
  const std::vector<std::int32_t> targets =
      item ? std::vector<std::int32_t>{target} : AreaTargets(combat, board, user, target, id, true);
  if (targets.size() < 2) {
    if (!combat.Heal(healer, healed, id, item, random, events)) return false;
    if (user == target) {
      BoardUnit& unit = board.Units()[static_cast<std::size_t>(user)];
      unit.hp = healed.hp;
      // Healing oneself uses two copies of one unit. The restored HP is on the healed copy, while
      // the lower MP keeps a cost charged to the healer: from 10 MP, a healer copy at 6 and a
      // healed copy at 10 give 6.
      unit.mp = std::min(healed.mp, healer.mp);
    } else {
      board.Units()[static_cast<std::size_t>(user)].mp = healer.mp;
      board.Units()[static_cast<std::size_t>(target)].hp = healed.hp;
    }
    // The item is taken only after the combat has accepted the use, so a refused one costs
    // nothing. The area path needs no such step because items never reach it.
    if (fromParty) party->AddItem(id, -1);
  } else {
    // The user's own entry is the healer itself, so both see one HP.
    std::vector<TacFighter> others(targets.size());
    std::vector<TacFighter*> pointers(targets.size(), nullptr);
    for (std::size_t i = 0; i < targets.size(); ++i) {
      if (targets[i] == user) {
        pointers[i] = &healer;
        continue;
      }
      if (i == 0) {
        others[i] = healed;
      } else {
        const BoardUnit& other = board.Units()[static_cast<std::size_t>(targets[i])];
        if (!MakeFighter(combat, board, targets[i], other.x, other.y, &others[i])) return false;
      }
      pointers[i] = &others[i];
    }
    if (!combat.HealArea(healer, pointers, id, random, events)) return false;
    for (std::size_t i = 0; i < targets.size(); ++i) {
      board.Units()[static_cast<std::size_t>(targets[i])].hp = pointers[i]->hp;
    }
    BoardUnit& unit = board.Units()[static_cast<std::size_t>(user)];
    unit.hp = healer.hp;
    unit.mp = healer.mp;
  }
  ApplyOutcomes(combat, board, state, events, first, fired);
  RunPendingEvents(board, state);
  return true;
}

// Replays the combat's entries in order. States go to the battle state store, downs to the board
// and then the down events, and experience to the party record with the new values copied back to
// the unit.
void TacticsRules::ApplyOutcomes(const TacticsCombat& combat, ITacticsRulesBoard& board, TacticsBattleState& state,
                                 TacticsCombatEvents& events, std::size_t first, TacFiredList* fired) {
  SyncState(board, state);
  // Entries appended here (level-ups, learnt skills) are visited too.
  for (std::size_t i = first; i < events.size(); ++i) {
    // A copy, not a reference: GainExperience appends to the same list, which may move its entries
    // while this one is still in use.
    const TacticsCombatEvent entry = events.entries[i];
    if (entry.kind == kTacEventState) {
      const std::int32_t snapshot = state.FindUnit(entry.target);
      if (snapshot < 0) continue;
      auto& effects = state.units[static_cast<std::size_t>(snapshot)].states;
      const auto held = std::find_if(effects.begin(), effects.end(),
                                     [&](const auto& effect) { return effect.first == entry.text; });
      // A non-zero value sets or overwrites the state's number, so no name is added twice; zero
      // removes it. A value of 3 followed by 0 leaves the unit without that state.
      if (entry.value != 0) {
        if (held != effects.end()) {
          held->second = entry.value;
        } else {
          effects.emplace_back(entry.text, entry.value);
        }
      } else if (held != effects.end()) {
        effects.erase(held);
      }
    } else if (entry.kind == kTacEventDown) {
      const std::int32_t index = FindBoardUnit(board, entry.target);
      if (index < 0) continue;
      board.DownUnit(index);
      // The store is brought in step before the down events fire, so that they run with the unit
      // already gone from both board and store.
      SyncState(board, state);
      OnUnitDown(board, state, index, fired);
    } else if (entry.kind == kTacEventExp) {
      const std::int32_t index = FindBoardUnit(board, entry.actor);
      const rpg::RpgDatabase* rpgDb = combat.rpg;
      // Experience is kept on the party's actor record, so a unit without one gains nothing here.
      if (index < 0 || party == nullptr || rpgDb == nullptr) continue;
      BoardUnit& unit = board.Units()[static_cast<std::size_t>(index)];
      rpg::RpgActorState* record = party->FindActor(ActorOf(unit));
      if (record == nullptr) continue;
      // The record takes over the battle's current HP and MP first; otherwise the copy back below
      // would overwrite them with older values.
      record->hp = unit.hp;
      record->mp = unit.mp;
      combat.GainExperience(*record, unit, entry.value, events);
      // The maximum is worked out again because a level-up can change it, and it is held at 1 or
      // more. HP is then capped: a record at 25 with a maximum of 22 gives the unit 22.
      unit.maxHp = std::max(1, rpg::ActorMaxHp(*rpgDb, *record));
      unit.hp = std::min(record->hp, unit.maxHp);
      unit.mp = record->mp;
    }
  }
  SyncState(board, state);
}

}  // namespace torvex::tac
