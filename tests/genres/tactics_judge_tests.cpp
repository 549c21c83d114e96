// The combat judge on a board: attacks scored from a cell with the hostile
// units an area also strikes, heal skills for friends below half their hit
// points, and the attack skills of a unit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/genres/tactics_judge_fixture.h"

namespace torvex::tac {
namespace {

using testing::TacJudgeFixture;

// Six by four open cells, so x runs from 0 to 5, y from 0 to 3, and no terrain affects a result.
const std::vector<std::string> kTacJudgeRows = {"......", "......", "......", "......"};

TEST(TacticsJudge, AreaScoresCountOnlyHostileUnits) {
  TacJudgeFixture f(kTacJudgeRows);
  const std::int32_t nurse = f.Add("nurse", "n", 1, 1);
  const std::int32_t aimed = f.Add("orc", "o1", 2, 1);
  // o2 at (3,1) and o3 at (2,2) are each one step from the aim at (2,1), within blast's area of 1.
  // The friend at (2,0) is just as near but must not count, and the orc at (5,3) is five steps
  // away.
  f.Add("orc", "o2", 3, 1);
  f.Add("orc", "o3", 2, 2);
  f.Add("nurse", "friend", 2, 0);
  f.Add("orc", "far", 5, 3);
  TacticsJudgement2D out;
  ASSERT_TRUE(f.judge.EvaluateAttack(f.board, nurse, aimed, 1, 1, "blast", &out));
  EXPECT_TRUE(out.ok);
  // Damage is that of the aimed unit alone, while the score adds every orc struck: 3 x 12 = 36.
  EXPECT_EQ(out.damage, 12);
  EXPECT_DOUBLE_EQ(out.score, 36.0);  // the aim and the two orcs beside it
  // An empty skill name means the plain attack, which has no area, so only the aim's 12 is scored.
  // The counter is the orc's atk of 6.
  ASSERT_TRUE(f.judge.EvaluateAttack(f.board, nurse, aimed, 1, 1, "", &out));
  EXPECT_DOUBLE_EQ(out.score, 12.0);
  EXPECT_TRUE(out.counter);
  EXPECT_EQ(out.counter_damage, 6);
  // Standing one cell off, the attack no longer reaches.
  EXPECT_FALSE(f.judge.EvaluateAttack(f.board, nurse, aimed, 0, 1, "", &out));
  // `out` still held ok from the call before, so a refusal has to reset it.
  EXPECT_FALSE(out.ok);
}

TEST(TacticsJudge, RefusesTargetsOffTheBoardAndJudgesWithoutAMaker) {
  TacJudgeFixture f(kTacJudgeRows);
  const std::int32_t nurse = f.Add("nurse", "n", 1, 1);
  const std::int32_t orc = f.Add("orc", "o", 2, 1);
  TacticsJudgement2D out;
  // This first call succeeds, so each refusal below comes from the one thing changed before it.
  ASSERT_TRUE(f.judge.EvaluateAttack(f.board, nurse, orc, 1, 1, "", &out));
  EXPECT_FALSE(f.judge.EvaluateAttack(f.board, nurse, 7, 1, 1, "", &out));
  // The unit keeps its index while off the board; it is its state that makes the judge refuse it.
  // The state is put back before the maker is removed, so the last refusal has a single cause.
  f.Unit(orc).state = kUnitOff;
  EXPECT_FALSE(f.judge.EvaluateAttack(f.board, nurse, orc, 1, 1, "", &out));
  f.Unit(orc).state = kUnitOnBoard;
  f.judge.fighterMaker = nullptr;
  EXPECT_FALSE(f.judge.EvaluateAttack(f.board, nurse, orc, 1, 1, "", &out));
}

TEST(TacticsJudge, HealSkillsOnlyForFriendsBelowHalf) {
  struct Case {
    // healerX is the cell the heal is judged from, not where the nurse stands: she stays at (1,1)
    // in every case.
    std::int32_t hp, maxHp, healerX, mp;
    bool friendly;
    const char* want;
  };
  // Half of 20 is 10, so 10 gets no heal and 9 does. From x 0 the friend at x 2 is two steps off,
  // past the range of 1. With 10 mp only mend (2) can be paid; with 99 grand (50) can be too and
  // is chosen.
  for (const Case& c : std::vector<Case>{{10, 20, 1, 10, true, ""},  // exactly half
                                         {9, 20, 1, 10, true, "mend"},
                                         {9, 20, 0, 10, true, ""},  // out of reach
                                         {9, 20, 1, 1, true, ""},   // too little mp
                                         {9, 20, 1, 99, true, "grand"},
                                         {9, 20, 1, 10, false, ""}}) {
    TacJudgeFixture f(kTacJudgeRows);
    const std::int32_t nurse = f.Add("nurse", "n", 1, 1);
    const std::int32_t hurt = f.Add(c.friendly ? "nurse" : "orc", "h", 2, 1);
    f.Unit(nurse).mp = c.mp;
    f.Unit(hurt).hp = c.hp;
    f.Unit(hurt).maxHp = c.maxHp;
    // Starting from a stale name shows that a search without a result empties the string.
    std::string skill = "stale";
    EXPECT_EQ(f.judge.FindHealSkill(f.board, nurse, hurt, c.healerX, 1, &skill), *c.want != '\0') << c.hp;
    EXPECT_EQ(skill, c.want) << c.hp << " " << c.healerX << " " << c.mp;
  }
  // Never its own healer.
  TacJudgeFixture f(kTacJudgeRows);
  const std::int32_t nurse = f.Add("nurse", "n", 1, 1);
  // One hit point is well below half and she is friendly to herself, so only the rule against
  // healing oneself can refuse.
  f.Unit(nurse).hp = 1;
  std::string skill;
  EXPECT_FALSE(f.judge.FindHealSkill(f.board, nurse, nurse, 1, 1, &skill));
}

TEST(TacticsJudge, AttackSkillsListEachUsableAttackOnce) {
  TacJudgeFixture f(kTacJudgeRows);
  const std::int32_t nurse = f.Add("nurse", "n", 1, 1);
  const std::int32_t medic = f.Add("medic", "m", 2, 1);
  f.Unit(nurse).mp = 10;
  f.Unit(medic).mp = 10;
  // The listed grand and mend are heals and drop out, the doubled blast appears once, and cleave
  // costs 99 against 10 mp. The plain attack comes first though the unit table does not list it.
  EXPECT_EQ(f.judge.AttackSkills(f.board, nurse), (std::vector<std::string>{"attack", "blast"}));
  EXPECT_EQ(f.judge.AttackSkills(f.board, medic), (std::vector<std::string>{"attack"}));
  // An index without a unit gives one empty name, the same name EvaluateAttack reads as the plain
  // attack.
  EXPECT_EQ(f.judge.AttackSkills(f.board, 9), (std::vector<std::string>{""}));
  // Mp equal to the cost is enough, so cleave now joins the list.
  f.Unit(nurse).mp = 99;
  EXPECT_EQ(f.judge.AttackSkills(f.board, nurse), (std::vector<std::string>{"attack", "blast", "cleave"}));
}

}  // namespace
}  // namespace torvex::tac
