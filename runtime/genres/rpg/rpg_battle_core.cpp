// The battle's setup, its small queries and command setters, and the rules
// every number and state goes through: views, settings, element rates,
// damage, knock-out and states.
#include "runtime/genres/rpg/rpg_battle_core.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "runtime/game2d/tables/table_numbers.h"
#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpgdb/rpg_database.h"

namespace torvex::rpg {

namespace {

// This id has its own path: KnockOut sets it as the sole state, and AddState turns it into a
// knock-out.
constexpr const char* kBattleDeadState = "dead";

std::int32_t BattleClampI32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                             std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// Resets everything first, so one core can be set up again for another battle. The database and
// state are kept as pointers and must outlive the battle. Each failure path puts result back to
// kRpgBattleNotStarted, because the reset has already marked the battle as running.
bool RpgBattleCore::Setup(const RpgDatabase& db, RpgState& state, const std::string& troop, bool escapeAllowed,
                          std::uint64_t seed, std::string* error) {
  error->clear();
  party.clear();
  enemies.clear();
  partyCommands.clear();
  enemyCommands.clear();
  order.clear();
  inventory.clear();
  consumed.clear();
  orderPos = 0;
  turn = 0;
  // Together with the empty order this makes TurnFinished true before any turn has started.
  turnEndDone = true;
  finished = false;
  result = kRpgBattleRunning;
  canEscape = false;
  rng.Seed(seed);
  troopId = troop;
  database = &db;
  rpgState = &state;

  attackSkill = db.SystemValue("attack_skill", "attack");
  if (attackSkill.empty()) attackSkill = "attack";
  minDamage = FormulaToInt32(SystemNumber("min_damage", 0.0));

  const RpgTroopDef* troopDef = db.FindTroop(troop);
  if (troopDef == nullptr) {
    *error = "RpgBattleCore::Setup: unknown troop '" + troop + "'";
    result = kRpgBattleNotStarted;
    return false;
  }
  canEscape = escapeAllowed && troopDef->can_escape;
  const std::int32_t hpIndex = db.ParamIndex("hp");
  const std::int32_t mpIndex = db.ParamIndex("mp");

  for (const std::string& id : state.party) {
    const RpgActorState* actor = state.FindActor(id);
    // Ids without an actor are skipped, so battler.index is the place in this battle and not in
    // state.party: if the second of three ids is unknown, the third gets index 1.
    if (actor == nullptr) continue;
    RpgBattler battler;
    battler.side = 0;
    battler.index = static_cast<std::int32_t>(party.size());
    battler.id = actor->id;
    battler.name = ActorDisplayName(db, *actor);
    ComputeActorParams(db, *actor, false, &battler.params);
    battler.hpMax = ActorMaxHp(db, *actor);
    battler.mpMax = ActorMaxMp(db, *actor);
    battler.hp = std::max(std::min(actor->hp, battler.hpMax), 0);
    battler.mp = std::max(std::min(actor->mp, battler.mpMax), 0);
    battler.states = actor->states;
    // Brings an actor stored with no HP but no "dead" entry into the form KnockOut leaves: "dead"
    // replaces all its other states.
    if (battler.hp == 0 && !actor->HasState(kBattleDeadState)) {
      battler.states.assign(1, RpgStateEntry{kBattleDeadState, 0});
    }
    battler.level = actor->level;
    battler.skills = actor->skills;
    party.push_back(std::move(battler));
  }
  if (party.empty()) {
    *error = "RpgBattleCore::Setup: the party is empty";
    result = kRpgBattleNotStarted;
    return false;
  }

  // Definitions are collected before any battler is built, because the name suffix below needs to
  // know how often each enemy occurs in the whole troop.
  std::vector<const RpgEnemyDef*> found;
  for (const RpgTroopMember& member : troopDef->members) {
    const RpgEnemyDef* enemy = db.FindEnemy(member.enemy);
    if (enemy != nullptr) {
      found.push_back(enemy);
      continue;
    }
    // An unknown enemy is noted but does not stop the setup; the battle fails only if no member of
    // the troop is found.
    if (!error->empty()) *error += "; ";
    *error += "unknown enemy '" + member.enemy + "'";
  }
  for (std::size_t k = 0; k < found.size(); ++k) {
    const RpgEnemyDef& def = *found[k];
    RpgBattler battler;
    battler.side = 1;
    battler.index = static_cast<std::int32_t>(enemies.size());
    battler.id = def.id;
    battler.name = def.name.empty() ? def.id : def.name;
    const auto same = [&](const RpgEnemyDef* other) { return other->id == def.id; };
    // Only repeated ids get a letter. Slime, Bat, Slime become "Slime A", "Bat", "Slime B"; the
    // letter counts earlier entries with the same id and wraps to A again at the 27th.
    if (std::count_if(found.begin(), found.end(), same) > 1) {
      const auto before = std::count_if(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(k), same);
      battler.name += " ";
      battler.name += static_cast<char>('A' + before % 26);
    }
    // The list always has the length of the database's parameter table: values the enemy lacks
    // stay 0, surplus ones are ignored and negative ones become 0.
    battler.params.assign(db.params.size(), 0);
    for (std::size_t j = 0; j < battler.params.size() && j < def.params.size(); ++j) {
      battler.params[j] = std::max(def.params[j], 0);
    }
    // At least 1, also when the table has no "hp" parameter, since a battler with 0 HP counts as
    // fallen everywhere.
    battler.hpMax = hpIndex >= 0 ? std::max(battler.params[static_cast<std::size_t>(hpIndex)], 1) : 1;
    battler.hp = battler.hpMax;
    battler.mpMax = mpIndex >= 0 ? battler.params[static_cast<std::size_t>(mpIndex)] : 0;
    battler.mp = battler.mpMax;
    enemies.push_back(std::move(battler));
  }
  if (enemies.empty()) {
    // Keeps the list of unknown enemies if there is one, as it explains why the troop came out
    // empty.
    if (error->empty()) *error = "RpgBattleCore::Setup: troop '" + troop + "' has no enemies";
    result = kRpgBattleNotStarted;
    party.clear();
    return false;
  }
  // Both command lists run parallel to their battlers and share the same index.
  partyCommands.assign(party.size(), RpgBattleCommand{});
  enemyCommands.assign(enemies.size(), RpgBattleCommand{});
  inventory = state.items;
  return true;
}

// The pointer refers into the side's vector, so it must not be kept across a new Setup, which
// rebuilds both lists.
RpgBattler* RpgBattleCore::Battler(std::int32_t side, std::int32_t index) {
  std::vector<RpgBattler>& list = Side(side);
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
  return &list[static_cast<std::size_t>(index)];
}

const RpgBattler* RpgBattleCore::Battler(std::int32_t side, std::int32_t index) const {
  const std::vector<RpgBattler>& list = Side(side);
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
  return &list[static_cast<std::size_t>(index)];
}

std::int32_t RpgBattleCore::Count(std::int32_t side) const { return static_cast<std::int32_t>(Side(side).size()); }

bool RpgBattleCore::NeedsCommand(std::int32_t partyIndex) const {
  const RpgBattler* member = Battler(0, partyIndex);
  if (result != kRpgBattleRunning || member == nullptr || member->hp <= 0) return false;
  const std::int32_t restriction = Restriction(0, partyIndex);
  // Other restrictions, such as NoMagic, still leave a choice, so those members need a command.
  return restriction != static_cast<std::int32_t>(RpgRestrict::CannotAct) &&
         restriction != static_cast<std::int32_t>(RpgRestrict::Confused);
}

// Negative indexes are ignored. Nothing here checks that the member exists or can act;
// NeedsCommand is the test for that.
void RpgBattleCore::SetCommand(std::int32_t partyIndex, const RpgBattleCommand& command) {
  if (partyIndex < 0) return;
  const auto at = static_cast<std::size_t>(partyIndex);
  if (at >= partyCommands.size()) partyCommands.resize(at + 1);
  partyCommands[at] = command;
}

// Also cuts the list back to the party's size if SetCommand had grown it.
void RpgBattleCore::ClearCommands() { partyCommands.assign(party.size(), RpgBattleCommand{}); }

bool RpgBattleCore::TurnFinished() const {
  // Both parts are needed: the queue can be used up while the end-of-turn pass is still due. A
  // decided battle counts as finished whatever is left in the queue.
  return result != kRpgBattleRunning || (orderPos >= order.size() && turnEndDone);
}

std::int32_t RpgBattleCore::LivingPartyCount() const {
  return static_cast<std::int32_t>(
      std::count_if(party.begin(), party.end(), [](const RpgBattler& member) { return member.hp > 0; }));
}

void RpgBattleCore::PrepareContext(RpgFormulaContext* context) const {
  context->turn = static_cast<double>(turn);
  context->party = static_cast<double>(LivingPartyCount());
}

// The context draws from the battle's own generator, so a formula with random parts advances the
// replayable sequence. That is why this method is not const, while EvaluateCondition takes its
// generator from the caller.
double RpgBattleCore::EvaluateNamedFormula(const std::string& name, const RpgBattlerView& a,
                                           const RpgBattlerView& b) {
  RpgFormulaContext context(*database, rpgState, &rng);
  PrepareContext(&context);
  context.a = &a;
  context.b = &b;
  return context.EvaluateEffect("", nullptr, name);
}

// An invalid index gives a default view. Each state scales the result left by the states before
// it, clamped to 32 bits at each step. The battler itself is not changed.
RpgBattlerView RpgBattleCore::MakeView(std::int32_t side, std::int32_t index) const {
  RpgBattlerView view;
  const RpgBattler* battler = Battler(side, index);
  if (battler == nullptr) return view;
  view.params = battler->params;
  if (database != nullptr) {
    for (const RpgStateEntry& entry : battler->states) {
      const RpgStateDef* state = database->FindState(entry.id);
      if (state == nullptr) continue;
      for (std::size_t j = 0; j < view.params.size() && j < state->param_rate.size(); ++j) {
        view.params[j] = BattleClampI32(ScaleByRate(view.params[j], state->param_rate[j]));
      }
    }
  }
  view.lv = battler->level;
  view.hp = battler->hp;
  view.mp = battler->mp;
  // The maxima come from the battler and not from the scaled list, so a state's rate on the "hp"
  // parameter changes view.params but not view.hp_max.
  view.hp_max = battler->hpMax;
  view.mp_max = battler->mpMax;
  view.guarding = battler->guarding;
  view.alive = battler->hp > 0;
  return view;
}

// The fallback covers three cases: no database yet, a missing or empty setting, and text that does
// not begin with a number.
double RpgBattleCore::SystemNumber(const std::string& name, double fallback) const {
  if (database == nullptr) return fallback;
  const std::string text = database->SystemValue(name, "");
  if (text.empty()) return fallback;
  // The longest leading decimal number, read the same in every locale.
  double value = 0.0;
  if (!ParseLeadingDecimal(text, &value)) return fallback;
  return value;
}

double RpgBattleCore::ElementRate(const RpgBattler& user, const RpgBattler& target, const std::string& element,
                                  bool plain) const {
  std::string e = element;
  // The weapon's element fills in only when the skill names none; an element given by the caller
  // wins.
  if (e.empty() && plain && user.side == 0 && rpgState != nullptr && database != nullptr) {
    const RpgActorState* actor = rpgState->FindActor(user.id);
    const RpgEquipDef* weapon = actor != nullptr ? database->FindEquip(actor->EquippedItem("weapon")) : nullptr;
    if (weapon != nullptr) e = weapon->element;
  }
  // Weak and resist lists belong to enemy definitions, so a party member as target always gets 1.
  if (e.empty() || target.side == 0 || database == nullptr) return 1.0;
  const RpgEnemyDef* enemy = database->FindEnemy(target.id);
  if (enemy == nullptr) return 1.0;
  // Checked first, so an element found in both lists counts as weak.
  if (ListContains(enemy->weak, e)) return SystemNumber("weak_rate", 2.0);
  if (ListContains(enemy->resist, e)) return SystemNumber("resist_rate", 0.5);
  return 1.0;
}

// Logs the damage first, then either the knock-out or the states the hit removed, so a reader of
// the log sees cause before effect.
void RpgBattleCore::ApplyDamage(const RpgBattler* attacker, RpgBattler* target, std::int32_t amount,
                                const std::string& source, RpgBattleLog* log) {
  // A negative amount becomes 0 and still produces an event. The event carries the full damage,
  // not the HP lost: 50 against 20 HP logs 50.
  const std::int32_t dealt = std::max(0, amount);
  target->hp = std::max(0, target->hp - dealt);
  RpgBattleEvent event{kRpgEventDamage, 0, -1, target->side, target->index, source, dealt, "damage", ""};
  if (attacker != nullptr) {
    event.aSide = attacker->side;
    event.aIndex = attacker->index;
  }
  log->push_back(std::move(event));
  if (target->hp == 0) {
    KnockOut(attacker, target, log);
    return;
  }
  if (amount <= 0 || database == nullptr) return;
  // The index moves on only when the entry stays, because erasing shifts the next state into the
  // same place.
  for (std::size_t i = 0; i < target->states.size();) {
    const RpgStateDef* state = database->FindState(target->states[i].id);
    const std::int32_t wake = state != nullptr ? state->wake_on_damage : 0;
    // Draws a random value only for rates from 1 to 99: 30 means a chance of 0.3, while 0 never
    // wakes and 100 or more always does.
    const bool removed = wake > 0 && (wake >= 100 || RandomChance(rng, static_cast<float>(wake / 100.0)));
    if (!removed) {
      ++i;
      continue;
    }
    // Built before the erase, since it copies the id out of the entry about to go.
    RpgBattleEvent woken{kRpgEventStateRemoved, 0, -1, target->side, target->index, "", 0, "", target->states[i].id};
    if (attacker != nullptr) {
      woken.aSide = attacker->side;
      woken.aIndex = attacker->index;
    }
    target->states.erase(target->states.begin() + static_cast<std::ptrdiff_t>(i));
    log->push_back(std::move(woken));
  }
}

// Drops every other state and the guard, leaving "dead" alone. It does not check whether the
// battle is over.
void RpgBattleCore::KnockOut(const RpgBattler* attacker, RpgBattler* target, RpgBattleLog* log) {
  target->hp = 0;
  target->guarding = false;
  target->states.assign(1, RpgStateEntry{kBattleDeadState, 0});
  RpgBattleEvent event{kRpgEventDown, 0, -1, target->side, target->index, "", 0, "down", kBattleDeadState};
  if (attacker != nullptr) {
    event.aSide = attacker->side;
    event.aIndex = attacker->index;
  }
  log->push_back(std::move(event));
}

bool RpgBattleCore::AddState(const RpgBattler* user, RpgBattler* target, const std::string& stateId, double rate,
                             RpgBattleLog* log) {
  // The fallen take no states, which keeps "dead" the sole entry KnockOut left.
  if (stateId.empty() || target->hp <= 0) return false;
  const auto chance = static_cast<float>(rate);
  // Handled before the lookup, so "dead" works without a definition in the database. The log then
  // gets a down event instead of a state-added one.
  if (stateId == kBattleDeadState) {
    if (ResistsState(*target, stateId) || !RandomChance(rng, chance)) return false;
    KnockOut(user, target, log);
    return true;
  }
  const RpgStateDef* state = database != nullptr ? database->FindState(stateId) : nullptr;
  // The order matters for replays: an unknown or resisted state returns before RandomChance, and
  // the number of turns is drawn only after the chance succeeded.
  if (state == nullptr || ResistsState(*target, stateId) || !RandomChance(rng, chance)) return false;
  const std::int32_t turns = DrawStateTurns(*state, &rng);
  bool held = false;
  for (RpgStateEntry& entry : target->states) {
    if (entry.id != stateId) continue;
    // A state already held is renewed, not stacked; the new count replaces the old one even when
    // it is shorter.
    entry.turns = turns;
    held = true;
  }
  if (!held) target->states.push_back(RpgStateEntry{stateId, turns});
  if (state->restrict == RpgRestrict::CannotAct) target->guarding = false;
  // The amount field carries the number of turns here.
  RpgBattleEvent event{kRpgEventStateAdded, 0, -1, target->side, target->index, "", turns, "", stateId};
  if (user != nullptr) {
    event.aSide = user->side;
    event.aIndex = user->index;
  }
  log->push_back(std::move(event));
  return true;
}

// Enemies use the same resist list for states and for elements in ElementRate, so an id used for
// both is resisted in both. Party members resist through their equipment instead.
bool RpgBattleCore::ResistsState(const RpgBattler& battler, const std::string& stateId) const {
  if (database == nullptr) return false;
  if (battler.side != 0) {
    const RpgEnemyDef* enemy = database->FindEnemy(battler.id);
    return enemy != nullptr && ListContains(enemy->resist, stateId);
  }
  const RpgActorState* actor = rpgState != nullptr ? rpgState->FindActor(battler.id) : nullptr;
  return actor != nullptr && EquipmentResists(*database, *actor, stateId);
}

bool RpgBattleCore::EvaluateCondition(const RpgFormula& formula, std::int32_t side, std::int32_t index,
                                      Pcg32* generator) const {
  // An action without a condition is always allowed, and so is any condition while no database is
  // set.
  if (formula.program.empty() || database == nullptr) return true;
  const RpgBattlerView view = MakeView(side, index);
  RpgFormulaContext context(*database, rpgState, generator);
  PrepareContext(&context);
  // Both names point at the same battler, so a condition reads its own values through "a." and
  // "b." alike.
  context.a = &view;
  context.b = &view;
  return formula.Evaluate(&context, 0, false) != 0.0;
}

}  // namespace torvex::rpg
