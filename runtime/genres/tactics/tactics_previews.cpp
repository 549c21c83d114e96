// Previews of attacks and heals and the enemy planner's score: the numbers
// of combat resolution without dice, every formula evaluated in the
// expected-value mode on a fresh private stream.
#include <algorithm>

#include "runtime/genres/rpgdb/rpg_database.h"
#include "runtime/genres/tacdb/tactics_database.h"
#include "runtime/genres/tactics/tactics_combat.h"
#include "runtime/genres/tactics/tactics_formula_host.h"

namespace torvex::tac {
namespace {

// 0..1; a value that is not a number gives 0.
double TacPreviewChance(double value) {
  // Negated because comparisons with NaN are false: a plain value <= 0.0 test would let NaN
  // through.
  if (!(value > 0.0)) return 0.0;
  return value >= 1.0 ? 1.0 : value;
}

}  // namespace

// The stream restarts from the same constant on each call, so the numbers do not depend on how
// many previews came before. Hit and critical chances are clamped to 0..1; damage is taken as
// Damage returns it.
TacHitNumbers TacticsCombat::PreviewNumbers(const TacFighter& striker, const TacFighter& struck,
                                            const rpg::RpgSkillDef* skill, bool counter) const {
  Pcg32 privateStream = kTacPrivateRandomStart;
  TacticsFormulaHost host(this, &striker, &struck, &privateStream);
  host.expected = true;
  host.FillSkill(skill);
  host.counter = counter ? 1.0 : 0.0;
  TacHitNumbers numbers;
  numbers.hit = TacPreviewChance(host.Evaluate("tac_hit"));
  numbers.damage = Damage(host);
  numbers.crit = TacPreviewChance(host.Evaluate("tac_crit"));
  return numbers;
}

// Tests run from cheap to specific: usable skill, both alive, MP, range. A false return leaves the
// preview at its defaults, since it is reset first and filled only after the last test.
bool TacticsCombat::PreviewAttack(const TacFighter& attacker, const TacFighter& target, const std::string& skillName,
                                  TacticsAttackPreview* preview) const {
  *preview = TacticsAttackPreview{};
  const std::string name = AttackSkillOf(attacker, skillName);
  const auto [skill, usable] = ResolveAttackSkill(name);
  if (!usable || attacker.hp <= 0 || target.hp <= 0) return false;
  // The skill can be null while usable is true, hence the null test. MP equal to the cost is
  // enough.
  if (skill != nullptr && attacker.mp < skill->mp) return false;
  if (!InRange(attacker, target, name)) return false;
  const TacHitNumbers numbers = PreviewNumbers(attacker, target, skill, false);
  preview->hit = numbers.hit;
  preview->damage = numbers.damage;
  preview->crit = numbers.crit;
  // Marks a possible kill, not a certain one: damage 12 on 12 HP with hit 0.4 sets it.
  preview->kill = numbers.damage >= target.hp && numbers.hit > 0.0;
  std::string counterName;
  // Only a certain kill rules out the counter. In the case above the hit is below 1, so the
  // target's answer is still shown.
  if (!(preview->kill && preview->hit >= 1.0) && CanCounter(attacker, target, &counterName)) {
    // The roles swap here: the target strikes with its counter skill and the attacker is struck.
    const TacHitNumbers answer = PreviewNumbers(target, attacker, ResolveAttackSkill(counterName).first, true);
    preview->counter = true;
    preview->counter_hit = answer.hit;
    preview->counter_damage = answer.damage;
  }
  preview->valid = true;
  return true;
}

// Gives the strike numbers for one unit in an area. Unlike PreviewAttack it tests neither MP nor
// range and leaves the counter fields at their defaults, so the caller must have settled those for
// the whole area.
bool TacticsCombat::PreviewAreaTarget(const TacFighter& attacker, const TacFighter& target,
                                      const std::string& skillName, TacticsAttackPreview* preview) const {
  *preview = TacticsAttackPreview{};
  const std::string name = AttackSkillOf(attacker, skillName);
  const auto [skill, usable] = ResolveAttackSkill(name);
  if (!usable || attacker.hp <= 0 || target.hp <= 0) return false;
  const TacHitNumbers numbers = PreviewNumbers(attacker, target, skill, false);
  preview->hit = numbers.hit;
  preview->damage = numbers.damage;
  preview->crit = numbers.crit;
  preview->kill = numbers.damage >= target.hp && numbers.hit > 0.0;
  preview->valid = true;
  return true;
}

bool TacticsCombat::PreviewHeal(const TacFighter& user, const TacFighter& target, const std::string& id, bool item,
                                std::int32_t* amount) const {
  *amount = 0;
  if (user.hp < 1 || target.hp < 1) return false;
  std::int32_t restore = 0;
  Pcg32 privateStream = kTacPrivateRandomStart;
  TacticsFormulaHost host(this, &user, &target, &privateStream);
  host.expected = true;
  if (item) {
    const rpg::RpgItemDef* def = rpg != nullptr ? rpg->FindItem(id) : nullptr;
    // Items reach a distance of at most 1, which includes the user; skills are judged by
    // HealSkillUsable instead.
    if (def == nullptr || TacDistance(user, target) > 1) return false;
    const rpg::RpgFormula* formula = tactics != nullptr ? tactics->FindItemFormula(*def) : nullptr;
    if (formula != nullptr) {
      host.FillItem(*def);
      restore = rpg::FloorToIntAtLeast(host.EvaluateFormula(formula), 0);
    } else {
      // Without a formula the item's flat power counts, but an item that removes states previews
      // as 0.
      restore = def->power < 1 || !def->state_remove.empty() ? 0 : def->power;
    }
  } else {
    const rpg::RpgSkillDef* skill = rpg != nullptr ? rpg->FindSkill(id) : nullptr;
    if (!HealSkillUsable(user, target, skill)) return false;
    host.FillSkill(skill);
    restore = rpg::FloorToIntAtLeast(host.Evaluate("tac_heal"), 0);
  }
  *amount = std::min(restore, std::max(target.hp_max - target.hp, 0));
  // The amount is capped by the missing HP: 30 restored at 45 of 60 gives 15. A target at full HP
  // gives 0 and still returns true, so true means usable, not that HP will change.
  return true;
}

// Scores an attack from a preview already made for the same pair; nothing is previewed again here.
// Counter damage enters as 0 when the target cannot answer, and is not weighted by the counter's
// hit chance before the formula sees it.
double TacticsCombat::AiScore(const TacFighter& attacker, const TacFighter& target,
                              const TacticsAttackPreview& preview) const {
  Pcg32 privateStream = kTacPrivateRandomStart;
  TacticsFormulaHost host(this, &attacker, &target, &privateStream);
  host.expected = true;
  host.planner_view = true;
  host.dmg = preview.damage;
  host.kill = preview.kill ? 1.0 : 0.0;
  host.cdmg = preview.counter ? preview.counter_damage : 0.0;
  host.hit = preview.hit;
  return host.Evaluate("tac_ai_score");
}

}  // namespace torvex::tac
