// How a tactics formula sees a fight: the acting fighter `a`, the other
// `b`, the skill in use (`s.`), the terrain of both cells, the battle turn,
// the values the enemy planner fills in and the game variables (`gs.`).
// A host lives on its caller's stack for one computation; it brings the
// combat context's variable-code cache up to date when it is made, and
// allocates nothing once that cache is complete. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "runtime/game2d/formula/rpg_formula.h"
#include "runtime/genres/tactics/tactics_combat.h"

namespace torvex::rpg {
struct RpgItemDef;
}

namespace torvex::tac {

/// The stream of previews, planner scores and experience, started afresh
/// each time so that they never move the battle's stream.
inline constexpr Pcg32 kTacPrivateRandomStart{0x119148B12FBB417FULL, 0xB47C73972972B7B7ULL};

class TacticsFormulaHost final : public rpg::IRpgFormulaHost {
 public:
  /// None of the pointers is owned; a and b may be null.
  TacticsFormulaHost(const TacticsCombat* combat, const TacFighter* a, const TacFighter* b, Pcg32* random);

  double Variable(int index) override;
  /// The database formula at depth + 1 through this host while the depth is
  /// below 8; 0 otherwise or for an unknown name.
  double CallFormula(const std::string& name, int depth) override;
  Pcg32* Random() override { return random; }
  // The evaluation hook and host functions keep the base behaviour: the
  // tactics host adds no functions of its own.

  /// The named formula at depth 0 in the mode of `expected`; 0 when the
  /// database has none or it compiled to nothing.
  double Evaluate(const std::string& name);
  /// A formula already looked up (an item's); 0 for null.
  double EvaluateFormula(const rpg::RpgFormula* formula);
  /// s.power, s.mp, s.hit, s.magic and s.area from the record; nothing for null.
  void FillSkill(const rpg::RpgSkillDef* skill);
  void FillItem(const rpg::RpgItemDef& item);

  const TacticsCombat* combat;
  const std::vector<TacVarCode>* cache;
  const TacFighter* a;
  const TacFighter* b;
  Pcg32* random;
  double s_power = 0.0;
  double s_mp = 0.0;
  double s_price = 0.0;
  double s_hit = 1.0;
  double s_area = 0.0;
  bool s_magic = false;
  /// 1 while a counter-attack is computed.
  double counter = 0.0;
  double dmg = 0.0;
  double kill = 0.0;
  double cdmg = 0.0;
  double hit = 0.0;
  /// t.def and t.avo read a's cell instead of b's.
  bool planner_view = false;
  bool expected = false;

 private:
  double SideValue(const TacFighter* side, const TacVarCode& code) const;
};

/// Brings the cache in step with the name list: appends the codes of new
/// names, or starts again when the list is shorter than the cache.
void UpdateTacVarCodes(const TacticsCombat& combat, std::vector<TacVarCode>* cache);

}  // namespace torvex::tac
