// What a battler does with its command: restrictions of its states,
// targets by scope, the attack and skills with their hit, critical, cost and
// sealing rules, items from the battle's own bag, and guarding.
#include <algorithm>

#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_battle_core.h"
#include "runtime/genres/rpgdb/rpg_database.h"

namespace torvex::rpg {

namespace {

// Cannot act outranks confusion, which outranks no-magic.
int RestrictStrength(RpgRestrict restrict) {
  // The ranks serve comparison only. What is not listed ranks 0 and so cannot displace another
  // restriction.
  switch (restrict) {
    case RpgRestrict::CannotAct: return 3;
    case RpgRestrict::Confused: return 2;
    case RpgRestrict::NoMagic: return 1;
    default: return 0;
  }
}

RpgBattleEvent ActionEvent(std::int32_t kind, const RpgBattler& user, const std::string& source,
                           const std::string& key) {
  // The target index of -1 marks an event that is not aimed at a particular battler.
  return RpgBattleEvent{kind, user.side, user.index, 1, -1, source, 0, key, ""};
}

RpgBattleEvent ActionOnEvent(std::int32_t kind, const RpgBattler& user, const RpgBattler& target,
                             const std::string& source, std::int32_t amount, const std::string& key) {
  return RpgBattleEvent{kind, user.side, user.index, target.side, target.index, source, amount, key, ""};
}

bool ActionOffensive(RpgScope scope) { return scope == RpgScope::OneEnemy || scope == RpgScope::AllEnemies; }

// The formula context of one user against one target, with their views.
struct ActionContext {
  // `context` keeps pointers to `a` and `b`, so an instance must stay where it was built; a copy
  // would still point at the views of the original. The core's database must be set, since the
  // constructor dereferences it.
  RpgBattlerView a;
  RpgBattlerView b;
  RpgFormulaContext context;

  ActionContext(const RpgBattleCore& core, const RpgBattler& user, const RpgBattler& target, Pcg32* rng)
      : a(core.MakeView(user.side, user.index)),
        b(core.MakeView(target.side, target.index)),
        context(*core.database, core.rpgState, rng) {
    core.PrepareContext(&context);
    context.a = &a;
    context.b = &b;
    context.guard = target.guarding ? 1.0 : 0.0;
  }
};

// A fallen target back with `amount` HP (at least 1), its states gone.
void ActionRevive(const RpgBattler& user, RpgBattler* target, std::int32_t amount, const std::string& source,
                  RpgBattleLog* log) {
  target->states.clear();
  // An amount of 0 still revives with 1 HP, and 500 against a maximum of 120 gives 120. The event
  // reports the HP after the revival.
  target->hp = std::min(std::max(amount, 1), target->hpMax);
  RpgBattleEvent event = ActionOnEvent(kRpgEventRevive, user, *target, source, target->hp, "revive");
  event.subject = "dead";
  log->push_back(std::move(event));
}

// HP raised towards the maximum in 64 bits; logs what was gained.
void ActionHeal(const RpgBattler& user, RpgBattler* target, std::int32_t amount, const std::string& source,
                RpgBattleLog* log) {
  const std::int32_t before = target->hp;
  // The log gets the real gain, not the amount asked for: healing 30 at 90 of 100 logs 10, and at
  // full HP it logs 0.
  target->hp = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{before} + amount, target->hpMax));
  log->push_back(ActionOnEvent(kRpgEventHeal, user, *target, source, target->hp - before, "heal_msg"));
}

}  // namespace

std::int32_t RpgBattleCore::Restriction(std::int32_t side, std::int32_t index) const {
  const RpgBattler* battler = Battler(side, index);
  if (battler == nullptr || database == nullptr) return 0;
  RpgRestrict kept = RpgRestrict::None;
  for (const RpgStateEntry& entry : battler->states) {
    const RpgStateDef* state = database->FindState(entry.id);
    // The strict comparison keeps the earlier state when two rank equally.
    if (state != nullptr && RestrictStrength(state->restrict) > RestrictStrength(kept)) kept = state->restrict;
  }
  return static_cast<std::int32_t>(kept);
}

bool RpgBattleCore::ExecuteAction(std::int32_t side, std::int32_t index, RpgBattleLog* log) {
  RpgBattler* battler = Battler(side, index);
  // False means that nothing was done and nothing logged; refused skills and items below still
  // answer true because they leave a message.
  if (battler == nullptr || battler->hp <= 0) return false;
  const std::int32_t restriction = Restriction(side, index);
  if (restriction == static_cast<std::int32_t>(RpgRestrict::CannotAct)) {
    std::string stateId;
    // Finds the first state that causes the block, so the message can name it as its subject.
    for (const RpgStateEntry& entry : battler->states) {
      const RpgStateDef* state = database->FindState(entry.id);
      if (state != nullptr && state->restrict == RpgRestrict::CannotAct) {
        stateId = entry.id;
        break;
      }
    }
    log->push_back(RpgBattleEvent{kRpgEventMessage, side, index, side, index, "", 0, "", stateId});
    return true;
  }
  const std::vector<RpgBattleCommand>& commands = side == 0 ? partyCommands : enemyCommands;
  // A copy, so confusion can replace the command without touching the stored one. A battler beyond
  // the end of the list gets a default command.
  RpgBattleCommand command =
      static_cast<std::size_t>(index) < commands.size() ? commands[static_cast<std::size_t>(index)] : RpgBattleCommand{};
  if (restriction == static_cast<std::int32_t>(RpgRestrict::Confused)) {
    std::vector<RpgBattlerRef> others;
    for (std::int32_t s = 0; s < 2; ++s) {
      for (const RpgBattler& other : Side(s)) {
        // Indices repeat across the two sides, so the user is left out by side and index together.
        // Allies stay in: with one living ally and three living enemies there are four candidates.
        if (other.hp > 0 && !(s == (side == 0 ? 0 : 1) && other.index == index)) others.push_back({s, other.index});
      }
    }
    // Leaves before the draw, which needs at least one candidate.
    if (others.empty()) return false;
    const RpgBattlerRef picked = others[Pcg32NextBelow(rng, static_cast<std::uint32_t>(others.size()))];
    // Has to be an attack command, since Targets lets no other kind reach the user's own side
    // through a one-enemy scope.
    command = RpgBattleCommand{kRpgCommandAttack, "", picked.side, picked.index};
  }
  switch (command.kind) {
    case kRpgCommandAttack: UseSkill(battler, attackSkill, command, log); return true;
    case kRpgCommandSkill: UseSkill(battler, command.id, command, log); return true;
    case kRpgCommandItem: UseItem(battler, command, log); return true;
    case kRpgCommandGuard:
      // Guarding takes effect through the `guarding` flag that ActionContext passes to the
      // formulas; this case only announces it.
      log->push_back(RpgBattleEvent{kRpgEventAction, side, index, side, index, "guard", 0, "guard_msg", ""});
      return true;
    default: return false;
  }
}

std::vector<RpgBattlerRef> RpgBattleCore::Targets(const RpgBattler& user, std::int32_t scope,
                                                  const RpgBattleCommand& command) const {
  // Any side other than 0 counts as side 1.
  const std::int32_t own = user.side == 0 ? 0 : 1;
  const std::int32_t other = own == 0 ? 1 : 0;
  std::vector<RpgBattlerRef> found;
  // The first battler from the command's index on (0 when it is not one of
  // the side's), wrapping, that passes the test.
  const auto cyclic = [&](std::int32_t side, bool wantDead) {
    const std::vector<RpgBattler>& list = Side(side);
    const auto n = static_cast<std::int32_t>(list.size());
    const std::int32_t start = command.targetIndex >= 0 && command.targetIndex < n ? command.targetIndex : 0;
    for (std::int32_t k = 0; k < n; ++k) {
      // With four battlers and a command aimed at index 2, the order is 2, 3, 0, 1, so a target
      // that fell earlier in the turn is replaced by the next one. An empty side skips the loop
      // and with it the modulo by 0.
      const RpgBattler& candidate = list[static_cast<std::size_t>((start + k) % n)];
      if (wantDead ? candidate.hp < 1 : candidate.hp > 0) {
        found.push_back({side, candidate.index});
        return;
      }
    }
  };
  const auto living = [&](std::int32_t side) {
    for (const RpgBattler& candidate : Side(side)) {
      if (candidate.hp > 0) found.push_back({side, candidate.index});
    }
  };
  switch (static_cast<RpgScope>(scope)) {
    case RpgScope::OneEnemy: {
      // This is how a confused attack hits an ally. A skill or item command with a one-enemy scope
      // goes to the other side whatever side it names.
      const bool atOwn = command.kind == kRpgCommandAttack && command.targetIndex >= 0 &&
                         (command.targetSide == 0 ? 0 : 1) == own;
      cyclic(atOwn ? own : other, false);
      break;
    }
    case RpgScope::AllEnemies: living(other); break;
    case RpgScope::OneAlly: cyclic(own, false); break;
    case RpgScope::AllAllies: living(own); break;
    case RpgScope::User: found.push_back({own, user.index}); break;
    case RpgScope::DeadAlly: cyclic(own, true); break;
    // An unknown scope yields no targets, which the callers log as a miss.
    default: break;
  }
  return found;
}

void RpgBattleCore::UseSkill(RpgBattler* user, const std::string& skillId, const RpgBattleCommand& command,
                             RpgBattleLog* log) {
  const RpgSkillDef* skill = database->FindSkill(skillId);
  if (skill == nullptr) {
    RpgBattleEvent event = ActionEvent(kRpgEventMessage, *user, skillId, "");
    event.subject = skillId;
    log->push_back(std::move(event));
    return;
  }
  // The seal and the MP test come before payment, so a refused skill costs nothing. Restriction
  // reports only the strongest state, but ExecuteAction has already dealt with the two that
  // outrank no-magic.
  if (skill->kind == RpgSkillKind::Magical &&
      Restriction(user->side, user->index) == static_cast<std::int32_t>(RpgRestrict::NoMagic)) {
    log->push_back(ActionEvent(kRpgEventMessage, *user, skillId, "sealed"));
    return;
  }
  if (user->mp < skill->mp) {
    log->push_back(ActionEvent(kRpgEventMessage, *user, skillId, "no_mp"));
    return;
  }
  // Paid once, however many targets there are, and also when none is found below.
  user->mp -= skill->mp;
  RpgBattleEvent announce = ActionEvent(kRpgEventAction, *user, skillId, skill->message);
  announce.subject = skill->name;
  announce.amount = skill->mp;
  log->push_back(std::move(announce));
  const bool plain = skillId == attackSkill;
  const std::vector<RpgBattlerRef> targets = Targets(*user, static_cast<std::int32_t>(skill->scope), command);
  if (targets.empty()) {
    log->push_back(ActionEvent(kRpgEventMiss, *user, skillId, "miss"));
    return;
  }
  for (const RpgBattlerRef& ref : targets) {
    RpgBattler* target = Battler(ref.side, ref.index);
    if (target != nullptr) SkillOnTarget(user, skillId, plain, target, log);
  }
}

void RpgBattleCore::SkillOnTarget(RpgBattler* user, const std::string& skillId, bool plain, RpgBattler* target,
                                  RpgBattleLog* log) {
  // Dereferenced without a test: the caller must have looked the skill up, as UseSkill does.
  const RpgSkillDef& skill = *database->FindSkill(skillId);
  // Built anew for each target, because the view and the guard value belong to that one target.
  // All of them draw from the battle's single random stream.
  ActionContext bound(*this, *user, *target, &rng);
  RpgFormulaContext& context = bound.context;
  context.s_power = skill.power;
  context.s_mp = skill.mp;
  const bool physical = skill.kind == RpgSkillKind::Physical;
  if (physical || skill.kind == RpgSkillKind::Magical) {
    // A target that has fallen by now is passed over without a log entry.
    if (target->hp <= 0) return;
    // Must be set before the damage formula is evaluated, as the formula reads the element rate
    // from the context.
    context.elem = ElementRate(*user, *target, skill.element, plain);
    // A physical skill hits with the lower of the general hit formula and its own rate: 0.95 and
    // 0.8 give 0.8. A magical one uses its own rate alone.
    const double hit = physical ? std::min(context.EvaluateEffect("", nullptr, "hit"), skill.hit) : skill.hit;
    if (!RandomChance(rng, static_cast<float>(hit))) {
      log->push_back(ActionOnEvent(kRpgEventMiss, *user, *target, skillId, 0, "miss"));
      return;
    }
    // Drawn after the hit, and only for physical skills. Moving or adding a draw shifts every
    // later result from the same seed.
    const bool critical = physical && RandomChance(rng, static_cast<float>(context.EvaluateEffect("", nullptr, "crit")));
    double value = context.EvaluateEffect(skill.formula_text, &skill.formula, physical ? "phys" : "mag");
    if (critical) {
      // Multiplied before rounding down: 33.5 times 1.5 is 50.25 and deals 50, where rounding
      // first would give 49.
      value *= SystemNumber("crit_rate", 1.5);
      log->push_back(ActionOnEvent(kRpgEventCritical, *user, *target, skillId, 0, "critical"));
    }
    ApplyDamage(user, target, FloorToIntAtLeast(value, minDamage), skillId, log);
    // Only a survivor takes the state; if it does not stick, the damage stands and no miss is
    // logged.
    if (target->hp >= 1 && !skill.state.empty()) AddState(user, target, skill.state, skill.state_rate, log);
    return;
  }
  if (skill.kind == RpgSkillKind::Heal) {
    const bool deadScope = skill.scope == RpgScope::DeadAlly;
    // A dead-ally skill works on the fallen only, any other healing skill on the living only.
    if ((target->hp <= 0) != deadScope) return;
    const std::int32_t amount =
        FloorToIntAtLeast(context.EvaluateEffect(skill.formula_text, &skill.formula, "heal"), 0);
    if (target->hp <= 0) {
      ActionRevive(*user, target, amount, skillId, log);
    } else {
      ActionHeal(*user, target, amount, skillId, log);
    }
    // HP is read again here, so an ally revived just above can receive the state too.
    if (target->hp > 0 && !skill.state.empty()) AddState(user, target, skill.state, skill.state_rate, log);
    return;
  }
  // The remaining kinds do nothing but add a state, so a state that fails to stick is the whole
  // action missing.
  if (target->hp > 0 && !AddState(user, target, skill.state, skill.state_rate, log)) {
    log->push_back(ActionOnEvent(kRpgEventMiss, *user, *target, skillId, 0, "miss"));
  }
}

void RpgBattleCore::UseItem(RpgBattler* user, const RpgBattleCommand& command, RpgBattleLog* log) {
  const std::string& itemId = command.id;
  const RpgItemDef* item = database->FindItem(itemId);
  RpgItemStack* entry = nullptr;
  for (RpgItemStack& stack : inventory) {
    if (stack.id == itemId) entry = &stack;
  }
  // Refused before anything is taken from the bag.
  if (item == nullptr || entry == nullptr || entry->count <= 0 || item->use_in == RpgUseIn::Field) {
    log->push_back(ActionEvent(kRpgEventMessage, *user, itemId, "no_item"));
    return;
  }
  // The item is spent before targets are sought, so it is gone even if the use ends as a miss. Key
  // items stay in the bag even when marked as consumed.
  if (item->consume && !item->key) {
    --entry->count;
    bool counted = false;
    // One entry per id: two uses of the same item give a count of 2.
    for (RpgItemStack& used : consumed) {
      if (used.id != itemId) continue;
      ++used.count;
      counted = true;
    }
    if (!counted) consumed.push_back(RpgItemStack{itemId, 1});
  }
  RpgBattleEvent announce = ActionEvent(kRpgEventAction, *user, itemId, "use_item");
  announce.subject = item->name;
  log->push_back(std::move(announce));
  const bool hasFormula = !item->formula_text.empty() || !item->formula.program.empty();
  const bool revives = ListContains(item->state_remove, "dead");
  std::vector<RpgBattlerRef> targets = Targets(*user, static_cast<std::int32_t>(item->scope), command);
  // A single-ally item that revives reaches the fallen ally it was aimed
  // at; the search for a living one would never let it revive anybody.
  if (revives && item->scope == RpgScope::OneAlly) {
    const RpgBattler* aimed = Battler(user->side, command.targetIndex);
    if (aimed != nullptr && aimed->hp <= 0) targets.assign(1, RpgBattlerRef{user->side == 0 ? 0 : 1, aimed->index});
  }
  bool effect = false;
  for (const RpgBattlerRef& ref : targets) {
    RpgBattler* target = Battler(ref.side, ref.index);
    if (target == nullptr) continue;
    ActionContext bound(*this, *user, *target, &rng);
    RpgFormulaContext& context = bound.context;
    context.s_power = item->power;
    context.s_price = item->price;
    // The HP before any effect decides later between healing and reviving.
    const std::int32_t hp0 = target->hp;
    if (ActionOffensive(item->scope)) {
      if (hp0 <= 0) continue;
      if (hasFormula) {
        const double value = context.EvaluateEffect(item->formula_text, &item->formula, "mag");
        ApplyDamage(user, target, FloorToIntAtLeast(value, minDamage), itemId, log);
      }
      if (target->hp > 0 && !item->state_add.empty()) AddState(user, target, item->state_add, 1.0, log);
      // Reaching a living enemy counts as an effect even if the state did not stick, so no miss
      // follows.
      effect = true;
      continue;
    }
    const bool deadScope = item->scope == RpgScope::DeadAlly;
    // A dead-ally item skips the living. Other scopes skip the fallen unless the item removes
    // "dead".
    if ((deadScope && hp0 >= 1) || (hp0 <= 0 && !deadScope && !revives)) continue;
    for (const std::string& removeId : item->state_remove) {
      // Left to ActionRevive, which clears all states together with restoring HP.
      if (removeId == "dead") continue;
      const auto held = std::find_if(target->states.begin(), target->states.end(),
                                     [&](const RpgStateEntry& state) { return state.id == removeId; });
      if (held == target->states.end()) continue;
      target->states.erase(held);
      log->push_back(RpgBattleEvent{kRpgEventStateRemoved, user->side, user->index, target->side, target->index, "",
                                    0, "", removeId});
      effect = true;
    }
    const std::int32_t amount =
        hasFormula ? FloorToIntAtLeast(context.EvaluateEffect(item->formula_text, &item->formula, "heal"), 0) : 0;
    if (hp0 > 0) {
      if (hasFormula) {
        ActionHeal(*user, target, amount, itemId, log);
        effect = true;
      }
    } else {
      ActionRevive(*user, target, amount, itemId, log);
      effect = true;
    }
    if (target->hp > 0 && !item->state_add.empty() && AddState(user, target, item->state_add, 1.0, log)) {
      effect = true;
    }
  }
  // Logged once for the whole use, when no target was affected or none was found.
  if (!effect) log->push_back(ActionEvent(kRpgEventMiss, *user, itemId, "miss"));
}

}  // namespace torvex::rpg
