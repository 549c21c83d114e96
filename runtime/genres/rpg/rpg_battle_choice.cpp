// How enemies, and party members on automatic, choose their command: the
// usable actions as weighted candidates, one weighted pick, and the target
// by the skill's scope (towards low HP under the "low_hp" target rule).
#include <cstdint>

#include "runtime/genres/rpg/rpg_battle_core.h"
#include "runtime/genres/rpgdb/rpg_database.h"

namespace torvex::rpg {

namespace {

// A setting that exists but is empty also falls back to "attack", the same rule Setup applies to
// attackSkill, so the id is never empty.
std::string ChoiceAttackId(const RpgDatabase& db) {
  std::string id = db.SystemValue("attack_skill", "attack");
  return id.empty() ? std::string("attack") : id;
}

// Gates the DeadAlly skills for both choosers. It uses the same hp <= 0 test as PickTarget with
// wantDead, so a skill let through here finds a target there.
bool ChoiceAnyDown(const RpgBattleCore& battle, std::int32_t side) {
  for (std::int32_t i = 0; i < battle.Count(side); ++i) {
    if (battle.Battler(side, i)->hp <= 0) return true;
  }
  return false;
}

// The living ally with the lowest hp / hpMax, compared by cross
// multiplication; the lower index on ties.
std::int32_t ChoiceWeakestAlly(const RpgBattleCore& battle, std::int32_t side) {
  const RpgBattler* best = nullptr;
  for (std::int32_t i = 0; i < battle.Count(side); ++i) {
    const RpgBattler* b = battle.Battler(side, i);
    if (b->hp <= 0 || b->hpMax <= 0) continue;
    // With best at 20/50 and b at 30/100, 30 * 50 = 1500 is below 20 * 100 = 2000, so b replaces
    // it. The products are 64-bit because two 32-bit HP values can overflow, and the strict
    // comparison keeps the earlier battler on ties.
    if (best == nullptr || std::int64_t{b->hp} * best->hpMax < std::int64_t{best->hp} * b->hpMax) best = b;
  }
  return best != nullptr ? best->index : -1;
}

}  // namespace

std::int32_t PickWeighted(const std::vector<RpgActionCandidate>& candidates, Pcg32* generator) {
  if (candidates.empty()) return -1;
  std::int64_t sum = 0;
  for (const RpgActionCandidate& candidate : candidates) sum += candidate.weight;
  // Must come before the narrowing below: a sum of 4294967296 would be cast to a bound of 0.
  if (sum <= 0 || sum > 4294967295LL) return 0;
  std::int64_t r = Pcg32NextBelow(*generator, static_cast<std::uint32_t>(sum));
  // Walks the weights as consecutive ranges. For weights 3, 1, 2 the sum is 6: r of 0 to 2 gives
  // index 0, 3 gives index 1, 4 and 5 give index 2.
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (r < candidates[i].weight) return static_cast<std::int32_t>(i);
    r -= candidates[i].weight;
  }
  return static_cast<std::int32_t>(candidates.size()) - 1;
}

std::int32_t PickTarget(const RpgBattleCore& battle, std::int32_t side, bool lowHp, bool wantDead,
                        Pcg32* generator) {
  std::vector<std::int32_t> eligible;
  std::vector<std::int64_t> weights;
  std::int64_t sum = 0;
  for (std::int32_t i = 0; i < battle.Count(side); ++i) {
    const RpgBattler* b = battle.Battler(side, i);
    if (wantDead ? b->hp > 0 : b->hp <= 0) continue;
    std::int64_t weight = 1;
    // Integer steps from 1 at full HP upwards: 50 of 100 gives 50 * 9 / 100 + 1 = 5, and 1 of 100
    // gives 9. The + 1 keeps a battler at full HP selectable.
    if (lowHp && b->hpMax > 0) weight = (std::int64_t{b->hpMax} - b->hp) * 9 / b->hpMax + 1;
    eligible.push_back(i);
    weights.push_back(weight);
    sum += weight;
  }
  if (eligible.empty()) return -1;
  // Returning here leaves the generator untouched, so the number of eligible battlers decides
  // whether a value is consumed. Adding a draw would shift every later random value of the battle.
  if (eligible.size() == 1) return eligible.front();
  std::int64_t r = Pcg32NextBelow(*generator, static_cast<std::uint32_t>(sum));
  for (std::size_t k = 0; k < eligible.size(); ++k) {
    if (r < weights[k]) return eligible[k];
    r -= weights[k];
  }
  return eligible.back();
}

RpgBattleCommand BuildBattleCommand(const RpgDatabase& db, const RpgBattleCore& battle, const RpgBattler& battler,
                                    const RpgActionCandidate& chosen, const std::string& attackId, bool lowHp,
                                    Pcg32* generator) {
  RpgBattleCommand command;
  // The attack is sent as its own kind with an empty id, but its skill definition is still looked
  // up below and its scope still decides the target.
  if (chosen.skillId == attackId) {
    command.kind = kRpgCommandAttack;
  } else {
    command.kind = kRpgCommandSkill;
    command.id = chosen.skillId;
  }
  const std::int32_t own = battler.side;
  const std::int32_t other = own == 0 ? 1 : 0;
  const RpgSkillDef* skill = db.FindSkill(chosen.skillId);
  // An id without a definition is aimed like a single-enemy skill. This is the one branch where
  // lowHp has an effect.
  if (skill == nullptr || skill->scope == RpgScope::OneEnemy) {
    command.targetSide = other;
    command.targetIndex = PickTarget(battle, other, lowHp, false, generator);
    return command;
  }
  switch (skill->scope) {
    // The group scopes set the side alone; targetIndex stays at -1.
    case RpgScope::AllEnemies: command.targetSide = other; break;
    case RpgScope::OneAlly:
      command.targetSide = own;
      // Takes no random value, and the acting battler can be its own target.
      command.targetIndex = ChoiceWeakestAlly(battle, own);
      break;
    case RpgScope::AllAllies: command.targetSide = own; break;
    case RpgScope::User:
      command.targetSide = own;
      command.targetIndex = battler.index;
      break;
    case RpgScope::DeadAlly:
      command.targetSide = own;
      // With lowHp false every fallen ally weighs 1, so the draw is even.
      command.targetIndex = PickTarget(battle, own, false, true, generator);
      break;
    default: break;
  }
  return command;
}

// Random values are consumed in a fixed order: conditions in the order of the action list, then
// the weighted pick, then the target. Reordering these steps changes what a given seed produces.
RpgBattleCommand ChooseEnemyAction(const RpgDatabase& db, const RpgBattleCore& battle, std::int32_t enemyIndex,
                                   Pcg32* generator) {
  const std::string attackId = ChoiceAttackId(db);
  const RpgBattler* enemy = battle.Battler(1, enemyIndex);
  if (enemy == nullptr || enemy->hp <= 0) return RpgBattleCommand{};
  const bool lowHp = db.SystemValue("target_rule", "random") == "low_hp";
  std::vector<RpgActionCandidate> candidates;
  if (const RpgEnemyDef* def = db.FindEnemy(enemy->id); def != nullptr) {
    const bool sealed = battle.Restriction(1, enemyIndex) == static_cast<std::int32_t>(RpgRestrict::NoMagic);
    for (const RpgEnemyAction& action : def->actions) {
      if (action.weight <= 0) continue;
      const RpgSkillDef* skill = db.FindSkill(action.skill);
      if (skill == nullptr || skill->mp > enemy->mp) continue;
      if (skill->kind == RpgSkillKind::Magical && sealed) continue;
      if (skill->scope == RpgScope::DeadAlly && !ChoiceAnyDown(battle, 1)) continue;
      // Tested last because the condition receives the generator and may draw from it; actions
      // rejected by the checks above consume nothing.
      if (!battle.EvaluateCondition(action.condition, 1, enemyIndex, generator)) continue;
      candidates.push_back(RpgActionCandidate{action.skill, action.weight});
    }
  }
  // Keeps the list non-empty, so PickWeighted cannot return -1 and its result can be used as an
  // index.
  if (candidates.empty()) candidates.push_back(RpgActionCandidate{attackId, 1});
  const std::int32_t pick = PickWeighted(candidates, generator);
  return BuildBattleCommand(db, battle, *enemy, candidates[static_cast<std::size_t>(pick)], attackId, lowHp,
                            generator);
}

RpgBattleCommand ChooseAutoAction(const RpgDatabase& db, const RpgBattleCore& battle, std::int32_t partyIndex,
                                  Pcg32* generator) {
  const std::string attackId = ChoiceAttackId(db);
  const RpgBattler* member = battle.Battler(0, partyIndex);
  if (member == nullptr || member->hp <= 0) return RpgBattleCommand{};
  bool anyHurt = false;
  for (std::int32_t i = 0; i < battle.Count(0); ++i) {
    const RpgBattler* b = battle.Battler(0, i);
    // Strictly below half: 49 of 100 counts as hurt (98 < 100), 50 of 100 does not.
    if (b->hp > 0 && std::int64_t{b->hp} * 2 < b->hpMax) anyHurt = true;
  }
  const bool anyDown = ChoiceAnyDown(battle, 0);
  const bool sealed = battle.Restriction(0, partyIndex) == static_cast<std::int32_t>(RpgRestrict::NoMagic);
  // The attack is in the list from the start with weight 1 against 2 for each usable skill. With
  // two usable skills the sum is 5, so the attack has 1 chance in 5 and each skill 2 in 5.
  std::vector<RpgActionCandidate> candidates{RpgActionCandidate{attackId, 1}};
  for (const std::string& id : member->skills) {
    // Already a candidate; adding it again would raise its share.
    if (id == attackId) continue;
    const RpgSkillDef* skill = db.FindSkill(id);
    if (skill == nullptr || skill->use_in == RpgUseIn::Field || skill->mp > member->mp) continue;
    if (sealed && skill->kind == RpgSkillKind::Magical) continue;
    const bool deadScope = skill->scope == RpgScope::DeadAlly;
    if (deadScope && !anyDown) continue;
    // A healing skill for the fallen is exempt, since anyDown has already decided it and nobody
    // living needs to be hurt.
    if (skill->kind == RpgSkillKind::Heal && !deadScope && !anyHurt) continue;
    candidates.push_back(RpgActionCandidate{id, 2});
  }
  const std::int32_t pick = PickWeighted(candidates, generator);
  return BuildBattleCommand(db, battle, *member, candidates[static_cast<std::size_t>(pick)], attackId, false,
                            generator);
}

void FillAutoCommands(const RpgDatabase& db, RpgBattleCore* battle) {
  for (std::int32_t i = 0; i < battle->Count(0); ++i) {
    // Members skipped by NeedsCommand keep whatever command they had. The draws come from the
    // battle's own generator in party order, so automatic play is part of the replayable sequence.
    if (battle->NeedsCommand(i)) battle->SetCommand(i, ChooseAutoAction(db, *battle, i, &battle->rng));
  }
}

}  // namespace torvex::rpg
