// Combat resolution of the tactics mode: strikes, counters, area attacks,
// heals, items, experience and level-ups on fighter copies, reported as
// events. Refusals change nothing and push nothing.
#include "runtime/genres/tactics/tactics_combat.h"

#include <algorithm>
#include <cstdlib>

#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "runtime/genres/tacdb/tactics_database.h"
#include "runtime/genres/tactics/tactics_board.h"
#include "runtime/genres/tactics/tactics_formula_host.h"

namespace torvex::tac {
namespace {

using rpg::FloorToIntAtLeast;

// The match is exact and case-sensitive: "off" turns counters off, while "Off", "FALSE" or an
// empty text leave them on. CountersAllowed reads a missing setting as "1", so counters are also
// on by default.
bool TacCounterSettingOff(const std::string& value) {
  return value == "0" || value == "false" || value == "no" || value == "off";
}

}  // namespace

void TacticsCombatEvents::Push(std::int32_t kind, const std::string& actor, const std::string& target,
                               std::int32_t value, const std::string& text) {
  entries.push_back(TacticsCombatEvent{kind, actor, target, value, text});
}

bool TacChance(Pcg32& random, double probability) {
  if (!(probability > 0.0)) return false;
  if (probability >= 1.0) return true;
  const double u = static_cast<double>(random.Next() >> 8) * (1.0 / 16777216.0);
  return probability > u;
}

std::int32_t TacDistance(const TacFighter& a, const TacFighter& b) {
  return std::abs(a.x - b.x) + std::abs(a.y - b.y);
}

// The final "attack" applies only without a tactics database; with one, its own default name is
// returned as it is.
std::string TacticsCombat::AttackSkillOf(const TacFighter& fighter, const std::string& name) const {
  if (!name.empty()) return name;
  if (!fighter.attack.empty()) return fighter.attack;
  if (tactics != nullptr) {
    const TacUnitType* def = tactics->FindUnit(fighter.type);
    if (def != nullptr && !def->attack.empty()) return def->attack;
    return tactics->AttackSkillName();
  }
  return "attack";
}

std::int32_t TacticsCombat::AreaOf(const TacFighter& fighter, const std::string& name) const {
  if (tactics == nullptr) return 0;
  return std::max(0, tactics->SkillRangeOf(AttackSkillOf(fighter, name)).area);
}

// A record found under the name decides alone, so a healing skill called "attack" is still refused
// as an attack. Callers must test the flag and the pointer separately: the default attack may be
// usable with a null record, which then costs no mp.
std::pair<const rpg::RpgSkillDef*, bool> TacticsCombat::ResolveAttackSkill(const std::string& name) const {
  const rpg::RpgSkillDef* skill = rpg != nullptr ? rpg->FindSkill(name) : nullptr;
  if (skill != nullptr) return {skill, skill->kind != rpg::RpgSkillKind::Heal};
  const std::string fallback = tactics != nullptr ? tactics->AttackSkillName() : std::string("attack");
  return {nullptr, name == fallback || name == "attack"};
}

// Without a tactics database no distance counts as in range, so Attack and AttackArea refuse
// there.
bool TacticsCombat::InRange(const TacFighter& attacker, const TacFighter& target, const std::string& name) const {
  if (tactics == nullptr) return false;
  const TacSkillRange range = tactics->SkillRangeOf(AttackSkillOf(attacker, name));
  const std::int32_t distance = TacDistance(attacker, target);
  return distance >= range.range_min && distance <= range.range_max;
}

bool TacticsCombat::CountersAllowed() const {
  return tactics == nullptr || !TacCounterSettingOff(tactics->SystemText("counter", "1"));
}

// The reach tested here is the fighter's own range_min and range_max, not the database range
// InRange looks up, so whoever fills the defender must keep those two current. The mp is only
// checked; RunCounter takes it. The name is written on success alone and may be passed as null.
bool TacticsCombat::CanCounter(const TacFighter& attacker, const TacFighter& defender, std::string* name) const {
  if (defender.hp < 1 || !CountersAllowed()) return false;
  const std::string counterName = AttackSkillOf(defender, "");
  const auto [skill, usable] = ResolveAttackSkill(counterName);
  if (!usable) return false;
  if (skill != nullptr && defender.mp < skill->mp) return false;
  const std::int32_t distance = TacDistance(attacker, defender);
  if (distance < defender.range_min || distance > defender.range_max) return false;
  if (name != nullptr) *name = counterName;
  return true;
}

std::int32_t TacticsCombat::Damage(TacticsFormulaHost& host) const {
  const rpg::RpgFormula* formula = tactics != nullptr ? tactics->FindFormula("tac_damage") : nullptr;
  double value = host.EvaluateFormula(formula);
  if (host.s_power != 0.0) {
    // A formula that mentions s.power has already weighed the skill's power, and adding it again
    // would count it twice. The test looks for the index of "s.power" among the formula's used
    // names, so it depends on what the formula mentions, not on the value it gave.
    bool readsPower = false;
    if (formula != nullptr) {
      const auto it = tactics->formula_names.index.find("s.power");
      readsPower = it != tactics->formula_names.index.end() &&
                   std::find(formula->usedNames.begin(), formula->usedNames.end(), it->second) !=
                       formula->usedNames.end();
    }
    if (!readsPower) value += host.s_power;
  }
  const double minimum = tactics != nullptr ? tactics->SystemNumber("min_damage", 0.0) : 0.0;
  // The result is rounded down and then held at the minimum: with min_damage 1, a value of 7.8
  // gives 7 and -3.2 gives 1. The inner call only turns the setting into an integer, with the
  // lowest 32-bit value as its bound, so a negative min_damage stays negative; Strike later lifts
  // such damage to 0.
  return FloorToIntAtLeast(value, FloorToIntAtLeast(minimum, -2147483647 - 1));
}

std::int32_t TacticsCombat::Experience(const TacFighter& gainer, const TacFighter& other, bool defeated) const {
  std::int32_t amount = 0;
  if (tactics != nullptr) {
    std::string name = tactics->SystemText("exp_formula", "");
    // A setting that names an unknown formula falls back to tac_exp just as an empty one does.
    if (name.empty() || tactics->FindFormula(name) == nullptr) name = "tac_exp";
    // The formula gets its own stream, so working out experience never advances the battle's
    // rolls.
    Pcg32 privateStream = kTacPrivateRandomStart;
    TacticsFormulaHost host(this, &gainer, &other, &privateStream);
    host.expected = true;
    amount = FloorToIntAtLeast(host.Evaluate(name), 0);
  }
  if (defeated) {
    // The sum is made in 64 bits and capped at the 32-bit maximum. A formula result of 10 against
    // a fighter with exp 5 gives 10 + 5 + 20 = 35; a negative exp counts as 0.
    const std::int64_t total = static_cast<std::int64_t>(amount) + std::max(0, other.exp) + 20;
    amount = static_cast<std::int32_t>(std::min<std::int64_t>(total, 2147483647));
  }
  return amount;
}

// Checks neither hp, mp nor range and takes no mp: callers do that first. The stream is used in a
// fixed order of hit, critical, damage formula, state chance and state turns, and reordering these
// steps changes the outcome of a battle for the same seed. False covers both a miss and a hit that
// was survived; only the events tell them apart.
bool TacticsCombat::Strike(TacFighter& striker, TacFighter& struck, const std::string& name,
                           const rpg::RpgSkillDef* skill, bool counter, Pcg32& random,
                           TacticsCombatEvents& events) const {
  TacticsFormulaHost host(this, &striker, &struck, &random);
  host.FillSkill(skill);
  host.counter = counter ? 1.0 : 0.0;
  events.Push(kTacEventAttack, striker.name, struck.name, 0, name);
  if (!TacChance(random, host.Evaluate("tac_hit"))) {
    events.Push(kTacEventMiss, striker.name, struck.name, 0, name);
    return false;
  }
  const bool critical = TacChance(random, host.Evaluate("tac_crit"));
  std::int32_t damage = Damage(host);
  if (critical) {
    const double rate = tactics != nullptr ? tactics->SystemNumber("crit_rate", 3.0) : 3.0;
    // The rate multiplies damage that is already a whole number, and the product is rounded down
    // again: 7 at a rate of 1.5 gives 10.5, so 10.
    damage = FloorToIntAtLeast(rate * damage, 0);
    events.Push(kTacEventCritical, striker.name, struck.name, 0, name);
  }
  // Capping at the remaining HP makes the event report the HP really lost: 36 damage against 20 HP
  // is reported as 20. Damage below 0 becomes 0, so a hit cannot heal.
  const std::int32_t dealt = std::max(0, std::min(damage, struck.hp));
  struck.hp -= dealt;
  events.Push(kTacEventDamage, striker.name, struck.name, dealt, name);
  if (struck.hp > 0) {
    // The roll stands last so that a skill without a state, or with a rate of 0, draws nothing. A
    // defeated fighter gets no state at all.
    if (skill != nullptr && !skill->state.empty() && skill->state_rate > 0.0 && TacChance(random, skill->state_rate)) {
      std::int32_t turns = 0;
      if (const rpg::RpgStateDef* def = rpg != nullptr ? rpg->FindState(skill->state) : nullptr) {
        // A turns_min of 3 with a turns_max of 0 gives lo = hi = 3, so 3 turns without a draw. An
        // unknown state keeps 0 turns.
        const std::int32_t lo = def->turns_min >= 1 ? def->turns_min : 0;
        const std::int32_t hi = std::max(def->turns_min, def->turns_max);
        turns = lo < hi ? Pcg32RangeInt(random, lo, hi) : lo;
      }
      // The value 0 would mean removing the state, so a length below 1 is sent as -1, without a
      // limit.
      events.Push(kTacEventState, striker.name, struck.name, turns < 1 ? -1 : turns, skill->state);
    }
    return false;
  }
  struck.hp = 0;
  events.Push(kTacEventDown, striker.name, struck.name, 0, "");
  return true;
}

// Expects CanCounter to have accepted this name, since the mp is taken without another check. The
// roles are swapped for the strike, so `answered` turns true only when the counter defeats the
// original attacker, not merely because a counter took place.
void TacticsCombat::RunCounter(TacFighter& attacker, TacFighter& defender, const std::string& name, Pcg32& random,
                               TacticsCombatEvents& events, bool* answered) const {
  const rpg::RpgSkillDef* skill = ResolveAttackSkill(name).first;
  if (skill != nullptr) defender.mp -= skill->mp;
  events.Push(kTacEventCounter, defender.name, attacker.name, 0, name);
  *answered = Strike(defender, attacker, name, skill, true, random, events);
}

void TacticsCombat::PushExperience(const TacFighter& gainer, const TacFighter& other, std::int32_t amount,
                                   TacticsCombatEvents& events) const {
  if (amount > 0) events.Push(kTacEventExp, gainer.name, other.name, amount, "");
}

// All refusals come before the mp is taken, which is what keeps a refused attack free of changes
// and events. The counter goes through Strike directly, so it can't set off another counter.
bool TacticsCombat::Attack(TacFighter& attacker, TacFighter& target, const std::string& skillName, Pcg32& random,
                           TacticsCombatEvents& events) const {
  const std::string name = skillName.empty() ? AttackSkillOf(attacker, "") : skillName;
  const auto [skill, usable] = ResolveAttackSkill(name);
  if (!usable || attacker.hp <= 0 || target.hp <= 0) return false;
  if (skill != nullptr && attacker.mp < skill->mp) return false;
  if (!InRange(attacker, target, name)) return false;
  if (skill != nullptr) attacker.mp -= skill->mp;
  const bool defeated = Strike(attacker, target, name, skill, false, random, events);
  std::string counterName;
  bool countered = false;
  bool answered = false;
  if (!defeated && CanCounter(attacker, target, &counterName)) {
    countered = true;
    RunCounter(attacker, target, counterName, random, events, &answered);
  }
  // Experience is worked out after both strikes, so the formulas see the hp and mp left at the end
  // of the exchange. An attacker brought down by the counter gets none.
  if (!attacker.actor.empty() && attacker.hp > 0) {
    PushExperience(attacker, target, Experience(attacker, target, defeated), events);
  }
  // The target earns experience only if it struck back, and `answered` adds the defeat bonus when
  // that blow brought the attacker down.
  if (countered && !target.actor.empty() && target.hp > 0) {
    PushExperience(target, attacker, Experience(target, attacker, answered), events);
  }
  return true;
}

// Only the first target is checked for range and life, only it may counter, and the mp is paid
// once for the whole area. A single target goes through Attack, so both paths must keep the same
// rules.
bool TacticsCombat::AttackArea(TacFighter& attacker, const std::vector<TacFighter*>& targets,
                               const std::string& skillName, Pcg32& random, TacticsCombatEvents& events) const {
  if (targets.empty() || targets.front() == nullptr) return false;
  if (targets.size() == 1) return Attack(attacker, *targets.front(), skillName, random, events);
  TacFighter& first = *targets.front();
  const std::string name = AttackSkillOf(attacker, skillName);
  const auto [skill, usable] = ResolveAttackSkill(name);
  if (!usable || attacker.hp <= 0 || first.hp <= 0) return false;
  if (skill != nullptr && attacker.mp < skill->mp) return false;
  if (!InRange(attacker, first, name)) return false;
  if (skill != nullptr) attacker.mp -= skill->mp;
  std::vector<bool> defeated(targets.size(), false);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    TacFighter* struck = targets[i];
    // The attacker is recognised by address, so the list must hold the same object that is passed
    // as attacker. The hp test also skips a fighter already defeated earlier in this loop.
    if (struck == nullptr || struck == &attacker || struck->hp <= 0) continue;
    defeated[i] = Strike(attacker, *struck, name, skill, false, random, events);
  }
  std::string counterName;
  bool countered = false;
  bool answered = false;
  if (!defeated[0] && attacker.hp > 0 && CanCounter(attacker, first, &counterName)) {
    countered = true;
    RunCounter(attacker, first, counterName, random, events, &answered);
  }
  if (!attacker.actor.empty() && attacker.hp > 0) {
    std::int64_t total = Experience(attacker, first, defeated[0]);
    // Starts at 1 because Experience has already counted the first target's bonus. With 35 for the
    // first target, a second defeated one with exp 8 adds 28, making 63 in a single event. A true
    // flag also proves the entry isn't null, as only struck fighters set it.
    for (std::size_t i = 1; i < targets.size(); ++i) {
      if (defeated[i]) total += std::max(0, targets[i]->exp) + 20;
    }
    PushExperience(attacker, first, static_cast<std::int32_t>(std::min<std::int64_t>(total, 2147483647)), events);
  }
  if (countered && !first.actor.empty() && first.hp > 0) {
    PushExperience(first, attacker, Experience(first, attacker, answered), events);
  }
  return true;
}

bool TacticsCombat::HealSkillUsable(const TacFighter& user, const TacFighter& target,
                                    const rpg::RpgSkillDef* skill) const {
  if (user.hp < 1 || target.hp < 1 || skill == nullptr || skill->kind != rpg::RpgSkillKind::Heal) return false;
  if (user.mp < skill->mp || tactics == nullptr) return false;
  const TacSkillRange range = tactics->SkillRangeOf(skill->id);
  const std::int32_t distance = TacDistance(user, target);
  // Distance 0 passes even below range_min, so a healer can treat itself: a range of 2 to 3
  // accepts 0, 2 and 3 but not 1.
  return distance <= range.range_max && (distance >= range.range_min || distance == 0);
}

void TacticsCombat::HealOne(TacFighter& user, TacFighter& target, const rpg::RpgSkillDef& skill, Pcg32& random,
                            TacticsCombatEvents& events) const {
  TacticsFormulaHost host(this, &user, &target, &random);
  host.FillSkill(&skill);
  const std::int32_t amount = FloorToIntAtLeast(host.Evaluate("tac_heal"), 0);
  // A target at 18 of 20 HP gets 2 from a heal of 10, and one above its maximum gets 0 rather than
  // losing HP. The event is pushed even when nothing was restored.
  const std::int32_t restored = std::min(amount, std::max(target.hp_max - target.hp, 0));
  target.hp += restored;
  events.Push(kTacEventHeal, user.name, target.name, restored, skill.id);
}

// Reach is fixed at the user's own cell and its four neighbours. Fighters carry no list of states,
// so cures exist only as events with value 0, and the item stock isn't reduced here.
bool TacticsCombat::UseItem(TacFighter& user, TacFighter& target, const std::string& id, Pcg32& random,
                            TacticsCombatEvents& events) const {
  const rpg::RpgItemDef* item = rpg != nullptr ? rpg->FindItem(id) : nullptr;
  if (user.hp < 1 || target.hp < 1 || item == nullptr || TacDistance(user, target) > 1) return false;
  events.Push(kTacEventItem, user.name, target.name, 0, id);
  for (const std::string& state : item->state_remove) events.Push(kTacEventState, user.name, target.name, 0, state);
  std::int32_t amount = 0;
  bool healing = false;
  const rpg::RpgFormula* formula = tactics != nullptr ? tactics->FindItemFormula(*item) : nullptr;
  if (formula != nullptr) {
    TacticsFormulaHost host(this, &user, &target, &random);
    host.FillItem(*item);
    amount = FloorToIntAtLeast(host.EvaluateFormula(formula), 0);
    healing = amount >= 1;
  } else {
    amount = item->power;
    // Without a formula, an item that cures states never heals, whatever its power; with a
    // formula, it does both when the result is at least 1.
    healing = amount >= 1 && item->state_remove.empty();
  }
  if (healing) {
    const std::int32_t restored = std::min(amount, std::max(target.hp_max - target.hp, 0));
    target.hp += restored;
    events.Push(kTacEventHeal, user.name, target.name, restored, id);
  }
  return true;
}

bool TacticsCombat::Heal(TacFighter& user, TacFighter& target, const std::string& id, bool item, Pcg32& random,
                         TacticsCombatEvents& events) const {
  // Items return here, so using one costs no mp and earns no experience.
  if (item) return UseItem(user, target, id, random, events);
  const rpg::RpgSkillDef* skill = rpg != nullptr ? rpg->FindSkill(id) : nullptr;
  if (!HealSkillUsable(user, target, skill)) return false;
  user.mp -= skill->mp;
  HealOne(user, target, *skill, random, events);
  if (!user.actor.empty()) PushExperience(user, target, Experience(user, target, false), events);
  return true;
}

// Range and life are checked for the first target only, the mp is paid once, and experience is
// given once, measured against the first target after everyone was healed.
bool TacticsCombat::HealArea(TacFighter& user, const std::vector<TacFighter*>& targets, const std::string& id,
                             Pcg32& random, TacticsCombatEvents& events) const {
  if (targets.empty() || targets.front() == nullptr) return false;
  if (targets.size() == 1) return Heal(user, *targets.front(), id, false, random, events);
  const rpg::RpgSkillDef* skill = rpg != nullptr ? rpg->FindSkill(id) : nullptr;
  if (!HealSkillUsable(user, *targets.front(), skill)) return false;
  user.mp -= skill->mp;
  for (TacFighter* target : targets) {
    if (target != nullptr && target->hp > 0) HealOne(user, *target, *skill, random, events);
  }
  if (!user.actor.empty()) PushExperience(user, *targets.front(), Experience(user, *targets.front(), false), events);
  return true;
}

std::int32_t TacticsCombat::GainExperience(rpg::RpgActorState& actor, const BoardUnit& unit, std::int32_t amount,
                                           TacticsCombatEvents& events) const {
  if (amount <= 0 || rpg == nullptr) return 0;
  std::vector<std::string> learnt;
  const std::int32_t levels = rpg::GainExp(*rpg, &actor, amount, &learnt);
  if (levels > 0) {
    // The event carries the level reached, not the number gained: going from 3 to 5 pushes one
    // event with value 5 and returns 2. Learnt skills follow it, one event each.
    events.Push(kTacEventLevelUp, unit.name, "", actor.level, "");
    for (const std::string& skill : learnt) events.Push(kTacEventLearn, unit.name, "", 0, skill);
  }
  return levels;
}

}  // namespace torvex::tac
