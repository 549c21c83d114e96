// A battle turn by turn: troop lines, the enemies' commands, restrictions,
// guards, the escape, the action order, one action per step, the
// end-of-turn pass with slip damage and state countdown, the end check, and
// at the end the write-back into the RPG state with the rewards.
#include <algorithm>
#include <cmath>
#include <limits>

#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_battle_core.h"
#include "runtime/genres/rpgdb/rpg_database.h"

namespace torvex::rpg {

namespace {

// Carries a battle forward one turn at a time on the core's own fields. StartTurn settles commands
// and guards and fills the order; RunNextAction takes entries from it until one acts, and once the
// order is used up it runs EndOfTurn a single time for that turn. CheckEnd runs after an executed
// action and after that pass, and a decided result stops both StartTurn and RunNextAction from
// then on. Finish then copies the outcome into the RPG state. What happens on the way is appended
// to the log as events.
struct RpgTurnOrderEntry {
  double value = 0.0;
  std::int32_t side = 0;
  std::int32_t index = 0;
};

// A larger value first; equal values party first, then by index. A value
// that is not a number counts as the lowest, so the ordering stays strict.
bool FlowOrderBefore(const RpgTurnOrderEntry& x, const RpgTurnOrderEntry& y) {
  const double vx = std::isnan(x.value) ? -std::numeric_limits<double>::infinity() : x.value;
  const double vy = std::isnan(y.value) ? -std::numeric_limits<double>::infinity() : y.value;
  if (vx != vy) return vx > vy;
  if (x.side != y.side) return x.side < y.side;
  return x.index < y.index;
}

// A slip formula's value as whole HP: NaN does nothing, and the value stays
// within what a 32-bit change of either sign can carry.
std::int32_t FlowSlipAmount(double value) {
  // This test has to come first: std::clamp would let NaN through, and converting it to an integer
  // is undefined.
  if (std::isnan(value)) return 0;
  // Rounding goes towards minus infinity, so -2.5 becomes 3 damage while 2.5 heals 2. The lower
  // bound is -2147483647 so that EndOfTurn can negate the amount without overflow.
  const double floored = std::floor(std::clamp(value, -2147483647.0, 2147483647.0));
  return static_cast<std::int32_t>(floored);
}

// Upper limit for the experience share, the experience shown and the gold of one battle.
constexpr std::int32_t kFlowRewardMax = 9999999;

}  // namespace

// Returns false, with nothing changed, unless the battle is running and a database is set. Party
// commands must be in place before the call; enemy commands are chosen here. An attempted escape
// is settled before the action order is built, so a successful one leaves the order empty.
bool RpgBattleCore::StartTurn(RpgBattleLog* log) {
  if (result != kRpgBattleRunning || database == nullptr) return false;
  ++turn;
  order.clear();
  orderPos = 0;
  turnEndDone = false;
  // resize keeps the commands already entered and only evens out the length, whereas the enemy
  // commands start again from empty ones.
  partyCommands.resize(party.size());
  enemyCommands.assign(enemies.size(), RpgBattleCommand{});

  if (const RpgTroopDef* troop = database->FindTroop(troopId); troop != nullptr) {
    for (const RpgTroopLine& line : troop->say) {
      if (line.turn == turn) log->push_back(RpgBattleEvent{kRpgEventMessage, 1, -1, 1, -1, "", 0, "", line.text});
    }
  }
  for (std::size_t i = 0; i < enemies.size(); ++i) {
    if (enemies[i].hp > 0) enemyCommands[i] = ChooseEnemyAction(*database, *this, static_cast<std::int32_t>(i), &rng);
  }
  const auto cannotAct = static_cast<std::int32_t>(RpgRestrict::CannotAct);
  const auto confused = static_cast<std::int32_t>(RpgRestrict::Confused);
  // Restrictions override what was entered: a fallen or blocked member gets an empty command, a
  // confused one an attack on side 1 with no fixed target (-1).
  for (std::size_t h = 0; h < party.size(); ++h) {
    const std::int32_t restriction = Restriction(0, static_cast<std::int32_t>(h));
    if (party[h].hp < 1 || restriction == cannotAct) {
      partyCommands[h] = RpgBattleCommand{};
    } else if (restriction == confused) {
      partyCommands[h] = RpgBattleCommand{kRpgCommandAttack, "", 1, -1};
    }
  }
  // Guards are raised after the restrictions, so an overridden guard command does not count, and
  // before the first action, so a guard holds even against battlers that act earlier.
  for (std::size_t h = 0; h < party.size(); ++h) {
    party[h].guarding = party[h].hp > 0 && partyCommands[h].kind == kRpgCommandGuard;
  }
  for (std::size_t i = 0; i < enemies.size(); ++i) {
    enemies[i].guarding = enemies[i].hp > 0 && enemyCommands[i].kind == kRpgCommandGuard;
  }

  // Only the first member who is alive and neither blocked nor confused can lead an escape. The
  // screen's EscapeMember offers the command by a matching rule.
  std::int32_t first = -1;
  for (std::size_t h = 0; h < party.size() && first < 0; ++h) {
    const std::int32_t restriction = Restriction(0, static_cast<std::int32_t>(h));
    if (party[h].hp > 0 && restriction != cannotAct && restriction != confused) first = static_cast<std::int32_t>(h);
  }
  if (first >= 0 && partyCommands[static_cast<std::size_t>(first)].kind == kRpgCommandEscape) {
    bool escaped = false;
    // Without canEscape no chance is rolled and the attempt goes straight to the failure event.
    if (canEscape) {
      const RpgBattlerView ours = AverageView(0);
      const RpgBattlerView theirs = AverageView(1);
      escaped = RandomChance(rng, static_cast<float>(EvaluateNamedFormula("escape", ours, theirs)));
    }
    log->push_back(RpgBattleEvent{escaped ? kRpgEventEscapeOk : kRpgEventEscapeNg, 0, first, 1, -1, "", 0,
                                  escaped ? "escape_ok" : "escape_ng", ""});
    if (escaped) {
      result = kRpgBattleEscaped;
      turnEndDone = true;
      for (RpgBattler& b : party) b.guarding = false;
      for (RpgBattler& b : enemies) b.guarding = false;
      return true;
    }
    // After a failed attempt the guard flags must go as well, since they were set from the
    // commands entered before it.
    ClearCommands();
    for (RpgBattler& b : party) b.guarding = false;
  }
  // An escape command held by any other member is blanked, which drops that member from the order
  // below.
  for (RpgBattleCommand& command : partyCommands) {
    if (command.kind == kRpgCommandEscape) command = RpgBattleCommand{};
  }

  std::vector<RpgTurnOrderEntry> entries;
  for (std::size_t g = 0; g < party.size(); ++g) {
    const auto index = static_cast<std::int32_t>(g);
    if (party[g].hp <= 0) continue;
    // An empty command keeps a member out of the order, except for one who cannot act: its command
    // was blanked above, yet it still gets an entry.
    if (partyCommands[g].kind == kRpgCommandNone && Restriction(0, index) != cannotAct) continue;
    const RpgBattlerView view = MakeView(0, index);
    // The formula is evaluated once per battler and the result stored, so the sort compares fixed
    // values. The battler's own view serves as both sides of the formula.
    entries.push_back(RpgTurnOrderEntry{EvaluateNamedFormula("order", view, view), 0, index});
  }
  for (std::size_t g = 0; g < enemies.size(); ++g) {
    const auto index = static_cast<std::int32_t>(g);
    if (enemies[g].hp <= 0) continue;
    const RpgBattlerView view = MakeView(1, index);
    entries.push_back(RpgTurnOrderEntry{EvaluateNamedFormula("order", view, view), 1, index});
  }
  std::sort(entries.begin(), entries.end(), FlowOrderBefore);
  for (const RpgTurnOrderEntry& entry : entries) order.push_back(RpgBattlerRef{entry.side, entry.index});
  return true;
}

// Builds a view whose parameters are the whole-number means over the living battlers of a side:
// 10, 11 and 14 give 35 / 3 = 11. The sums are 64-bit so that adding large values cannot overflow,
// and a side with nobody living yields zeros. The database must be set.
RpgBattlerView RpgBattleCore::AverageView(std::int32_t side) const {
  RpgBattlerView average;
  average.params.assign(database->params.size(), 0);
  std::vector<std::int64_t> sums(average.params.size(), 0);
  std::int64_t living = 0;
  for (const RpgBattler& b : Side(side)) {
    if (b.hp <= 0) continue;
    ++living;
    const RpgBattlerView view = MakeView(side, b.index);
    for (std::size_t j = 0; j < sums.size() && j < view.params.size(); ++j) sums[j] += view.params[j];
  }
  for (std::size_t j = 0; j < sums.size() && living > 0; ++j) {
    average.params[j] = static_cast<std::int32_t>(sums[j] / living);
  }
  return average;
}

// Performs one step of the turn. Entries whose ExecuteAction returns false are passed over within
// the same call. If the last entry has been used and the battle still runs, the end-of-turn pass
// follows in that call too. The next call then finds nothing left and returns false, which tells
// the caller that the turn is over.
bool RpgBattleCore::RunNextAction(RpgBattleLog* log) {
  if (result != kRpgBattleRunning || database == nullptr) return false;
  const std::size_t before = log->size();
  bool acted = false;
  while (orderPos < order.size()) {
    const RpgBattlerRef entry = order[orderPos];
    // Advanced before the action runs, so an entry is never taken twice.
    ++orderPos;
    if (ExecuteAction(entry.side, entry.index, log)) {
      acted = true;
      CheckEnd(log);
      break;
    }
  }
  if (result == kRpgBattleRunning && orderPos >= order.size() && !turnEndDone) {
    EndOfTurn(log);
    turnEndDone = true;
    CheckEnd(log);
    return true;
  }
  return acted || log->size() != before;
}

bool RpgBattleCore::CheckEnd(RpgBattleLog* log) {
  if (result != kRpgBattleRunning) return true;
  const auto alive = [](const RpgBattler& b) { return b.hp > 0; };
  // Enemies are tested first, so if both sides are down at once the party wins. An empty enemy
  // list also counts as beaten.
  if (std::none_of(enemies.begin(), enemies.end(), alive)) {
    result = kRpgBattleWon;
    log->push_back(RpgBattleEvent{kRpgEventWin, 0, -1, 1, -1, "", 0, "win", troopId});
  } else if (std::none_of(party.begin(), party.end(), alive)) {
    result = kRpgBattleLost;
    log->push_back(RpgBattleEvent{kRpgEventLose, 0, -1, 1, -1, "", 0, "lose", troopId});
  } else {
    return false;
  }
  for (RpgBattler& b : party) b.guarding = false;
  for (RpgBattler& b : enemies) b.guarding = false;
  return true;
}

void RpgBattleCore::EndOfTurn(RpgBattleLog* log) {
  for (std::int32_t side = 0; side < 2; ++side) {
    for (RpgBattler& b : Side(side)) {
      b.guarding = false;
      // The HP test in the loop condition stops further slip effects once one of them has knocked
      // the battler out.
      for (std::size_t k = 0; k < b.states.size() && b.hp > 0; ++k) {
        const std::string stateId = b.states[k].id;
        const RpgStateDef* state = database->FindState(stateId);
        if (state == nullptr || state->slip.program.empty()) continue;
        const RpgBattlerView view = MakeView(side, b.index);
        RpgFormulaContext context(*database, rpgState, &rng);
        PrepareContext(&context);
        context.a = &view;
        context.b = &view;
        const std::int32_t t = FlowSlipAmount(EvaluateFormulaOr(&context, state->slip, 0.0));
        if (t < 0) {
          // The sum is formed in 64 bits and held at 0, so 5 HP with a slip of -8 ends at 0 while
          // the event still reports 8.
          b.hp = static_cast<std::int32_t>(std::max<std::int64_t>(0, std::int64_t{b.hp} + t));
          log->push_back(RpgBattleEvent{kRpgEventDamage, side, b.index, side, b.index, stateId, -t, "damage", stateId});
          if (b.hp == 0) KnockOut(&b, &b, log);
        } else if (t > 0) {
          const std::int32_t before = b.hp;
          // Healing stops at hpMax, and the event reports the real gain: 95 of 100 HP with a slip
          // of 20 logs 5.
          b.hp = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{b.hp} + t, b.hpMax));
          log->push_back(
              RpgBattleEvent{kRpgEventHeal, side, b.index, side, b.index, stateId, b.hp - before, "heal_msg", stateId});
        }
      }
      if (b.hp <= 0) continue;
      for (std::size_t k = 0; k < b.states.size();) {
        RpgStateEntry& entry = b.states[k];
        // A count of 0 means no countdown, so such a state stays. A count of 1 drops to 0 and the
        // state goes, after its slip has taken effect for this turn.
        if (entry.turns > 0 && --entry.turns == 0) {
          // The id is copied because erase invalidates the entry reference. k stays put
          // afterwards, since the next state moves into this slot.
          const std::string stateId = entry.id;
          b.states.erase(b.states.begin() + static_cast<std::ptrdiff_t>(k));
          log->push_back(RpgBattleEvent{kRpgEventStateRemoved, side, b.index, side, b.index, "", 0, "", stateId});
          continue;
        }
        ++k;
      }
    }
  }
}

// Works once per battle and does nothing while it is still running. HP, MP, states and used items
// are written back after a win, a loss or an escape; rewards follow for a win alone. The
// write-back comes first, so it cannot overwrite what GainExp changes on the actor.
void RpgBattleCore::Finish(const RpgDatabase& db, RpgState& state, RpgBattleLog* log) {
  if (finished || result == kRpgBattleRunning) return;
  finished = true;
  if (result == kRpgBattleNotStarted) return;
  for (const RpgBattler& b : party) {
    RpgActorState* actor = state.FindActor(b.id);
    if (actor == nullptr) continue;
    actor->hp = b.hp;
    actor->mp = b.mp;
    actor->states.clear();
    for (const RpgStateEntry& entry : b.states) {
      // The "dead" state is kept only together with 0 HP, and added below if missing, so HP and
      // state agree. Other states survive unless they are unknown to the database or marked
      // end_battle.
      if (entry.id == "dead") {
        if (b.hp <= 0) actor->states.push_back(entry);
        continue;
      }
      const RpgStateDef* def = db.FindState(entry.id);
      if (def != nullptr && !def->end_battle) actor->states.push_back(entry);
    }
    if (actor->hp <= 0 && !actor->HasState("dead")) actor->states.push_back(RpgStateEntry{"dead", 0});
  }
  for (const RpgItemStack& used : consumed) state.AddItem(used.id, -used.count);
  consumed.clear();
  if (result != kRpgBattleWon) return;

  std::int64_t exp = 0;
  std::int64_t gold = 0;
  for (const RpgBattler& enemy : enemies) {
    const RpgEnemyDef* def = db.FindEnemy(enemy.id);
    if (def == nullptr) continue;
    exp += std::max(def->exp, 0);
    gold += std::max(def->gold, 0);
  }
  const std::int64_t living = LivingPartyCount();
  // With "exp_split" at "1", 100 experience among 3 living members gives 33 each; otherwise each
  // gets the full 100. The divisor is at least 1.
  std::int64_t share = db.SystemValue("exp_split", "0") == "1" ? exp / std::max<std::int64_t>(living, 1) : exp;
  share = std::min<std::int64_t>(share, kFlowRewardMax);
  // The line reports the battle's total, not the share of one member.
  log->push_back(RpgBattleEvent{kRpgEventExp, 0, -1, 1, -1, "", static_cast<std::int32_t>(std::min<std::int64_t>(exp, kFlowRewardMax)),
                                "get_exp", ""});
  for (const RpgBattler& b : party) {
    RpgActorState* actor = b.hp > 0 ? state.FindActor(b.id) : nullptr;
    if (actor == nullptr) continue;
    std::vector<std::string> learnt;
    const std::int32_t levels = GainExp(db, actor, static_cast<std::int32_t>(share), &learnt);
    if (levels > 0) {
      log->push_back(RpgBattleEvent{kRpgEventLevelUp, b.side, b.index, 1, -1, "", actor->level, "levelup", b.name});
    }
    for (const std::string& skillId : learnt) {
      const RpgSkillDef* skill = db.FindSkill(skillId);
      log->push_back(
          RpgBattleEvent{kRpgEventLearn, b.side, b.index, 1, -1, skillId, 0, "learn", skill != nullptr ? skill->name : skillId});
    }
  }
  const auto goldGained = static_cast<std::int32_t>(std::min<std::int64_t>(gold, kFlowRewardMax));
  state.AddGold(goldGained);
  log->push_back(RpgBattleEvent{kRpgEventGold, 0, -1, 1, -1, "", goldGained, "get_gold", ""});
  for (const RpgBattler& enemy : enemies) {
    const RpgEnemyDef* def = db.FindEnemy(enemy.id);
    if (def == nullptr) continue;
    for (const RpgEnemyDrop& drop : def->drops) {
      const auto chance = static_cast<float>(drop.rate);
      // The negated comparison also rejects a NaN rate. A rate of 1 or more drops without drawing
      // a random number.
      if (!(chance > 0.0f) || !(chance >= 1.0f || RandomChance(rng, chance))) continue;
      const RpgItemDef* item = db.FindItem(drop.item);
      const RpgEquipDef* equip = item == nullptr ? db.FindEquip(drop.item) : nullptr;
      if (item == nullptr && equip == nullptr) continue;
      // A bag that refuses the item gets no line saying it was received.
      if (!state.AddItem(drop.item, 1)) continue;
      log->push_back(RpgBattleEvent{kRpgEventItem, 1, enemy.index, 1, -1, drop.item, 1, "get_item",
                                    item != nullptr ? item->name : equip->name});
    }
  }
}

}  // namespace torvex::rpg
