// The combat rules' answers to the automatic control: attacks previewed
// and scored from a cell (area attacks adding the hostile units they also
// strike), heal skills for friends below half their hit points, and the
// attack skills a unit can use. Board units become fighters through the
// maker the host supplies. Main thread only.
#pragma once

#include <functional>

#include "runtime/genres/tactics/tactics_ai.h"

namespace torvex::tac {

class TacticsCombat;
struct TacFighter;

/// Fills the fighter as that unit standing on x, y; false when it cannot.
using TacFighterMaker =
    std::function<bool(const TacticsBoard2D&, std::int32_t, std::int32_t, std::int32_t, TacFighter*)>;

class TacticsJudge final : public ITacticsJudge2D {
 public:
  /// Not owned.
  const TacticsCombat* combat = nullptr;
  /// Without one every attack question answers false.
  TacFighterMaker fighterMaker;

  bool EvaluateAttack(const TacticsBoard2D& board, std::int32_t attacker, std::int32_t target, std::int32_t x,
                      std::int32_t y, const std::string& skill, TacticsJudgement2D* out) const override;
  bool FindHealSkill(const TacticsBoard2D& board, std::int32_t healer, std::int32_t target, std::int32_t x,
                     std::int32_t y, std::string* skill) const override;
  std::vector<std::string> AttackSkills(const TacticsBoard2D& board, std::int32_t unit) const override;
};

}  // namespace torvex::tac
