/*
 * Applies an item or a skill to actors outside battle, changing the records in the given RpgState
 * and writing one message for the player. Both entry points first refuse what cannot be used, then
 * collect the targets, then work through them with shared helpers for the amount, the healing and
 * the revival text. The price, one item or the skill's MP, is paid only after at least one target
 * was affected, and the return value tells the same. A later effect overwrites the message of an
 * earlier one, so after several targets the last message written remains.
 */
#include "runtime/genres/rpg/rpg_field_use.h"

#include <algorithm>
#include <vector>

#include "runtime/game2d/ui/ui_widgets.h"
#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_formula_context.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpgdb/rpg_database.h"

namespace torvex::rpg {

namespace {

constexpr const char* kFieldUseNoEffect = "しかし なにも おこらなかった";
constexpr const char* kFieldUseCannotUseHere = "ここでは つかえない";
constexpr const char* kFieldUseNoMp = "MP が たりない";

bool FieldUseEnemyScope(RpgScope scope) { return scope == RpgScope::OneEnemy || scope == RpgScope::AllEnemies; }

// The amount an item or skill restores: its effect formula ("heal" when its
// cell is empty), floored, at least 0; NaN and infinities give 0.
std::int32_t FieldUseAmount(const RpgDatabase& database, const RpgState& state, Pcg32* random,
                            const RpgUnitStats& user, const RpgActorState& target, std::int32_t power,
                            const std::string& text, const RpgFormula& formula) {
  RpgFormulaContext context(database, &state, random);
  // The context keeps only a pointer to these stats, so they must live until the formula has been
  // evaluated below.
  const RpgUnitStats targetStats = BuildUnitStats(database, target);
  context.a = &user;
  context.b = &targetStats;
  context.s_power = power;
  context.party = static_cast<double>(state.party.size());
  return FloorToIntAtLeast(context.EvaluateEffect(text, &formula, "heal"), 0);
}

// The state "dead"'s removal text, else the shown name and " は いきかえった！".
std::string FieldUseReviveText(const RpgDatabase& database, const std::string& user, const std::string& target,
                               const std::string& thing) {
  const RpgStateDef* dead = database.FindState("dead");
  if (dead != nullptr && !dead->msg_remove.empty()) return FormatTerm(dead->msg_remove, user, target, 0, thing);
  return target + " は いきかえった！";
}

// Raises HP towards the maximum: below it the heal message is written (an
// item's amount of 0 writes it with 0); true when HP rose.
bool FieldUseHeal(const RpgDatabase& database, RpgActorState* target, std::int32_t amount, std::int32_t maximum,
                  const std::string& user, const std::string& targetName, const std::string& thing,
                  std::string* message) {
  // At full HP the message is left untouched, so text from an earlier target or a removed state
  // survives.
  if (target->hp >= maximum) return false;
  // Added in 64 bits so that a huge amount cannot overflow before the cap. With 80 of 100 HP and
  // an amount of 50, HP becomes 100 and the message reports 20.
  const auto raised = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{target->hp} + amount, maximum));
  const std::int32_t old = target->hp;
  *message = FormatTerm(TermOr(database, "heal_msg", DefaultUiTerm("heal_msg")), user, targetName, raised - old, thing);
  target->hp = raised;
  // A rise of 0 is no effect, so if nothing else worked either, the caller replaces the message
  // just written.
  return raised != old;
}

}  // namespace

bool UseItemInField(const RpgDatabase& database, RpgState* state, const std::string& itemId,
                    const std::string& targetId, Pcg32* random, std::string* message) {
  message->clear();
  const std::string noEffect = TermOr(database, "no_effect", kFieldUseNoEffect);
  const RpgItemDef* item = database.FindItem(itemId);
  if (item == nullptr || state->ItemCount(itemId) < 1) {
    *message = noEffect;
    return false;
  }
  if (item->use_in == RpgUseIn::Battle) {
    *message = TermOr(database, "cannot_use_here", kFieldUseCannotUseHere);
    return false;
  }
  if (FieldUseEnemyScope(item->scope)) {
    *message = noEffect;
    return false;
  }
  const RpgActorState* userRecord = nullptr;
  // An item has no user of its own: the first living party member lends name and stats to the
  // formula and the messages. If everyone is down, default stats and an empty name serve instead,
  // and the item may still be used on a named target.
  for (const std::string& id : state->party) {
    const RpgActorState* member = state->FindActor(id);
    if (member != nullptr && !IsActorDead(*member)) {
      userRecord = member;
      break;
    }
  }
  const RpgUnitStats user = userRecord != nullptr ? BuildUnitStats(database, *userRecord) : RpgUnitStats();
  const std::string userName = userRecord != nullptr ? ActorDisplayName(database, *userRecord) : std::string();
  std::vector<std::string> targets;
  // Without a target id the item goes to that first living member. If there is none either, the
  // list stays empty and the use ends without effect.
  if (item->scope == RpgScope::AllAllies) {
    targets = state->party;
  } else if (!targetId.empty()) {
    targets.push_back(targetId);
  } else if (userRecord != nullptr) {
    targets.push_back(userRecord->id);
  }
  // Decides whether the item restores HP at all. An item with neither text nor program is never
  // evaluated, so the default "heal" formula does not apply to it.
  const bool heals = !item->formula_text.empty() || !item->formula.program.empty();
  const bool revives = ListContains(item->state_remove, "dead");
  bool any = false;
  for (const std::string& id : targets) {
    RpgActorState* target = state->FindActor(id);
    if (target == nullptr) continue;
    const bool dead = IsActorDead(*target);
    // An item for fallen allies skips the living. Any other item skips the fallen, unless it
    // removes the state "dead".
    if (item->scope == RpgScope::DeadAlly ? !dead : (dead && !revives)) continue;
    const std::string targetName = ActorDisplayName(database, *target);
    // Worked out before any state is removed, so the formula sees the target as it was when the
    // item was used.
    const std::int32_t amount =
        heals ? FieldUseAmount(database, *state, random, user, *target, item->power, item->formula_text, item->formula)
              : 0;
    bool removed = false;
    for (const std::string& stateId : item->state_remove) {
      const auto held = std::find_if(target->states.begin(), target->states.end(),
                                     [&](const RpgStateEntry& entry) { return entry.id == stateId; });
      if (held == target->states.end()) continue;
      target->states.erase(held);
      const RpgStateDef* def = database.FindState(stateId);
      // Removing "dead" writes nothing here because the revival below writes its own text.
      if (stateId != "dead" && def != nullptr && !def->msg_remove.empty()) {
        *message = FormatTerm(def->msg_remove, userName, targetName, 0, item->name);
      }
      removed = true;
    }
    const std::int32_t maximum = ActorMaxHp(database, *target);
    bool effect = removed;
    if (dead) {
      // `dead` was read before the states changed, so this still runs after "dead" was removed
      // above. The target returns with at least 1 HP: an amount of 0 gives 1, and 500 with a
      // maximum of 120 gives 120.
      target->hp = std::min(std::max(amount, 1), maximum);
      // An item for fallen allies need not list "dead" among the states it removes, so the entry
      // is cleared here in any case.
      std::erase_if(target->states, [](const RpgStateEntry& entry) { return entry.id == "dead"; });
      *message = FieldUseReviveText(database, userName, targetName, item->name);
      effect = true;
    } else if (heals) {
      // The healing stands first in the condition so that it runs even when a state was already
      // removed.
      effect = FieldUseHeal(database, target, amount, maximum, userName, targetName, item->name, message) || removed;
    }
    // Comes after healing and revival, so the message for the new state replaces theirs.
    if (!item->state_add.empty() && AddActorState(database, target, item->state_add, random)) {
      effect = true;
      const RpgStateDef* def = database.FindState(item->state_add);
      if (def != nullptr && !def->msg_add.empty()) *message = FormatTerm(def->msg_add, userName, targetName, 0, item->name);
    }
    any = any || effect;
  }
  if (!any) {
    *message = noEffect;
    return false;
  }
  // One item is spent however many targets it reached. Key items and those not marked as consumed
  // stay in the bag.
  if (item->consume && !item->key) state->AddItem(itemId, -1);
  return true;
}

bool UseSkillInField(const RpgDatabase& database, RpgState* state, const std::string& userId,
                     const std::string& skillId, const std::string& targetId, Pcg32* random, std::string* message) {
  message->clear();
  const std::string noEffect = TermOr(database, "no_effect", kFieldUseNoEffect);
  RpgActorState* userRecord = state->FindActor(userId);
  const RpgSkillDef* skill = database.FindSkill(skillId);
  // These checks come before any change, so a refusal leaves the state untouched.
  if (userRecord == nullptr || skill == nullptr || IsActorDead(*userRecord) || !userRecord->HasSkill(skillId)) {
    *message = noEffect;
    return false;
  }
  if (skill->use_in == RpgUseIn::Battle) {
    *message = TermOr(database, "cannot_use_here", kFieldUseCannotUseHere);
    return false;
  }
  // Exactly enough MP passes: with 5 MP and a cost of 5 the user ends at 0. The cost is only
  // checked here and paid at the end.
  if (userRecord->mp < skill->mp) {
    *message = TermOr(database, "no_mp", kFieldUseNoMp);
    return false;
  }
  if (FieldUseEnemyScope(skill->scope)) {
    *message = noEffect;
    return false;
  }
  std::vector<std::string> targets;
  // A skill for the user alone ignores the target id, and a missing id also means the user.
  if (skill->scope == RpgScope::AllAllies) {
    targets = state->party;
  } else if (skill->scope == RpgScope::User || targetId.empty()) {
    targets.push_back(userId);
  } else {
    targets.push_back(targetId);
  }
  // Taken once before the loop, so a user who is among the targets heals the later ones with the
  // same stats.
  const RpgUnitStats user = BuildUnitStats(database, *userRecord);
  const std::string userName = ActorDisplayName(database, *userRecord);
  bool any = false;
  for (const std::string& id : targets) {
    RpgActorState* target = state->FindActor(id);
    if (target == nullptr) continue;
    const bool dead = IsActorDead(*target);
    // Stricter than for items: skills for fallen allies reach only the fallen, and all others only
    // the living.
    if (dead != (skill->scope == RpgScope::DeadAlly)) continue;
    const std::string targetName = ActorDisplayName(database, *target);
    const std::int32_t maximum = ActorMaxHp(database, *target);
    // Stays false for skills that are neither Heal nor State, so those end in the no-effect
    // message and cost nothing.
    bool effect = false;
    if (skill->kind == RpgSkillKind::Heal) {
      const std::int32_t amount =
          FieldUseAmount(database, *state, random, user, *target, skill->power, skill->formula_text, skill->formula);
      if (dead) {
        // Revival by a skill clears all states, where an item removes only "dead" and those it
        // lists. HP is again kept between 1 and the maximum.
        target->states.clear();
        target->hp = std::min(std::max(amount, 1), maximum);
        *message = FieldUseReviveText(database, userName, targetName, skill->name);
        effect = true;
      } else if (amount > 0) {
        effect = FieldUseHeal(database, target, amount, maximum, userName, targetName, skill->name, message);
      }
    } else if (skill->kind == RpgSkillKind::State) {
      // The chance is rolled last but one and separately for each target, so with several targets
      // some may take the state and others not.
      if (!skill->state.empty() && !dead && RpgRandom(random).Chance(static_cast<float>(skill->state_rate)) &&
          AddActorState(database, target, skill->state, random)) {
        effect = true;
        const RpgStateDef* def = database.FindState(skill->state);
        if (def != nullptr && !def->msg_add.empty()) {
          *message = FormatTerm(def->msg_add, userName, targetName, 0, skill->name);
        }
      }
    }
    any = any || effect;
  }
  // A failed use keeps the MP, even if the formula or the chance has already drawn random numbers.
  if (!any) {
    *message = noEffect;
    return false;
  }
  // Targets only change HP and states, so the user's record has not moved.
  userRecord->mp -= skill->mp;
  return true;
}

}  // namespace torvex::rpg
