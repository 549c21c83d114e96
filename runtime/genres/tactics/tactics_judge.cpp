// The combat judge: board questions of the automatic control answered with
// the previews of the combat rules.
#include "runtime/genres/tactics/tactics_judge.h"

#include <algorithm>

#include "runtime/genres/rpgdb/rpg_database.h"
#include "runtime/genres/tacdb/tactics_database.h"
#include "runtime/genres/tactics/tac_value_forms.h"
#include "runtime/genres/tactics/tactics_board.h"
#include "runtime/genres/tactics/tactics_combat.h"

namespace torvex::tac {
namespace {

// Guards each unit index before it is used on the board's unit list; -1 for "no unit" fails here
// too.
bool TacJudgeIndex(const TacticsBoard2D& board, std::int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < board.Units().size();
}

}  // namespace

// Judges the attack as if the attacker already stood on x, y, while the target is taken on its own
// cell; the board itself is not changed. The result is reset first, so a false answer leaves an
// empty judgement and no values from an earlier call.
bool TacticsJudge::EvaluateAttack(const TacticsBoard2D& board, std::int32_t attacker, std::int32_t target,
                                  std::int32_t x, std::int32_t y, const std::string& skill,
                                  TacticsJudgement2D* out) const {
  *out = TacticsJudgement2D{};
  if (!TacJudgeIndex(board, attacker) || !TacJudgeIndex(board, target) || !fighterMaker || combat == nullptr) {
    return false;
  }
  const std::vector<BoardUnit>& units = board.Units();
  const BoardUnit& aimed = units[static_cast<std::size_t>(target)];
  if (aimed.state != kUnitOnBoard) return false;
  TacFighter a, b;
  if (!fighterMaker(board, attacker, x, y, &a) || !fighterMaker(board, target, aimed.x, aimed.y, &b)) return false;
  TacticsAttackPreview preview;
  if (!combat->PreviewAttack(a, b, skill, &preview)) return false;
  out->ok = true;
  out->hit = preview.hit;
  out->damage = preview.damage;
  out->kill = preview.kill;
  out->counter = preview.counter;
  // Without a counter the damage is forced to 0, so a reader need not check the counter flag
  // first.
  out->counter_damage = preview.counter ? preview.counter_damage : 0;
  out->score = combat->AiScore(a, b, preview);
  // The area is centred on the target's cell, not the attacker's. With area 1 and the target on
  // (4, 4), a foe on (5, 4) is struck and one on (5, 5), at distance 2, is not. Extra foes only
  // raise the score; hit, damage and kill still describe the main target.
  const std::int32_t area = combat->AreaOf(a, skill);
  if (area > 0) {
    const std::int32_t side = units[static_cast<std::size_t>(attacker)].side;
    for (std::size_t i = 0; i < units.size(); ++i) {
      const BoardUnit& other = units[i];
      const auto index = static_cast<std::int32_t>(i);
      if (index == target || index == attacker || other.state != kUnitOnBoard || other.hp <= 0) continue;
      if (AreFriends(side, other.side) || ManhattanDistance(other.x, other.y, aimed.x, aimed.y) > area) continue;
      TacFighter struck;
      TacticsAttackPreview extra;
      // A bystander that cannot be made into a fighter or previewed is left out and does not void
      // the judgement.
      if (fighterMaker(board, index, other.x, other.y, &struck) &&
          combat->PreviewAreaTarget(a, struck, skill, &extra)) {
        out->score += combat->AiScore(a, struck, extra);
      }
    }
  }
  return true;
}

// The distance is measured from x, y, the cell the healer would act from. A friend with 10 of 20
// hit points is refused, as 20 is not below 20, while one with 9 passes. The product is taken in
// 64 bits so that large values do not overflow.
bool TacticsJudge::FindHealSkill(const TacticsBoard2D& board, std::int32_t healer, std::int32_t target,
                                 std::int32_t x, std::int32_t y, std::string* skill) const {
  skill->clear();
  if (!TacJudgeIndex(board, healer) || !TacJudgeIndex(board, target) || healer == target || combat == nullptr ||
      combat->tactics == nullptr || combat->rpg == nullptr) {
    return false;
  }
  const BoardUnit& user = board.Units()[static_cast<std::size_t>(healer)];
  const BoardUnit& friendUnit = board.Units()[static_cast<std::size_t>(target)];
  if (friendUnit.state != kUnitOnBoard || friendUnit.hp <= 0 || !AreFriends(user.side, friendUnit.side)) return false;
  // Only a friend that has lost more than half its hit points.
  if (friendUnit.maxHp <= 0 || 2LL * friendUnit.hp >= friendUnit.maxHp) return false;
  const TacUnitType* type = combat->tactics->FindUnit(user.type);
  if (type == nullptr) return false;
  const std::int32_t distance = ManhattanDistance(x, y, friendUnit.x, friendUnit.y);
  // The first fitting skill in the type's own order wins, so that order is the preference; power
  // is not compared. MP exactly equal to the cost is enough.
  for (const std::string& id : type->skills) {
    const rpg::RpgSkillDef* def = combat->rpg->FindSkill(id);
    if (def == nullptr || def->kind != rpg::RpgSkillKind::Heal || user.mp < def->mp) continue;
    const TacSkillRange range = combat->tactics->SkillRangeOf(id);
    if (range.range_min <= distance && range.range_max >= distance) {
      *skill = id;
      return true;
    }
  }
  return false;
}

// The basic attack comes first: the type's own, else the database's name for it, else "attack". It
// is listed without an MP check. Even a bad index gives a list with one entry, a
// default-constructed string, so callers never get an empty list.
std::vector<std::string> TacticsJudge::AttackSkills(const TacticsBoard2D& board, std::int32_t unit) const {
  if (!TacJudgeIndex(board, unit)) return {std::string()};
  const BoardUnit& self = board.Units()[static_cast<std::size_t>(unit)];
  const TacticsDatabase* tactics = combat != nullptr ? combat->tactics : nullptr;
  const TacUnitType* type = tactics != nullptr ? tactics->FindUnit(self.type) : nullptr;
  std::vector<std::string> names;
  if (type != nullptr && !type->attack.empty()) {
    names.push_back(type->attack);
  } else {
    names.push_back(tactics != nullptr ? tactics->AttackSkillName() : std::string("attack"));
  }
  // A type can only have been found through combat, so combat is known to be set once the first
  // test passes.
  if (type == nullptr || combat->rpg == nullptr) return names;
  for (const std::string& id : type->skills) {
    const rpg::RpgSkillDef* def = combat->rpg->FindSkill(id);
    if (def == nullptr || def->kind == rpg::RpgSkillKind::Heal || self.mp < def->mp) continue;
    // The type's skill list may name the basic attack or repeat an id; each is offered once.
    if (std::find(names.begin(), names.end(), id) == names.end()) names.push_back(id);
  }
  return names;
}

}  // namespace torvex::tac
