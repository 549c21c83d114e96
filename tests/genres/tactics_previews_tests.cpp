// Previews of attacks and heals: the expected values of the combat
// formulas, clamped chances, the kill and counter rules, heal amounts
// capped by the missing HP, the planner's score, and no draw from the
// battle's stream.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "runtime/genres/rpg/rpg_formula_context.h"
#include "runtime/genres/tactics/tactics_combat.h"
#include "tests/genres/tac_test_load.h"

namespace torvex::tac {
namespace {

using testing::TacLoad;

// tac_hit reads gs.h, tac_crit gs.c and tac_damage gs.v plus a random
// 0..4 whose expected value is 2; an answer uses gs.w in place of gs.v.
std::map<std::string, std::string> TacPreviewTables() {
  // In the damage formula counter is 0 for the attack and 1 for the answer, so the last term turns
  // gs.v into gs.w. The heal skill gives its power 5 plus gs.v.
  return {{"tac_formula", "id,expr\ntac_hit,gs.h\ntac_crit,gs.c\n"
                          "tac_damage,\"gs.v + rand(0, 4) + counter * (gs.w - gs.v)\"\n"
                          "tac_heal,s.power + gs.v\n"
                          "tac_ai_score,dmg * 2 + kill * 50 - cdmg + hit\n"},
          {"tac_state", "id,name,turns_min,turns_max\ndead,D,0,0\npsn,P,2,4\n"},
          {"tac_skill", "id,name,scope,kind,mp,power,range,area\n"
                        "attack,,one_enemy,physical,0,0,1,0\nfire,,one_enemy,magical,3,0,1-3,1\n"
                        "bolt,,one_enemy,magical,0,0,,0\nmend,,one_ally,heal,2,5,1-2,0\n"},
          {"tac_item", "id,name,power,price,state_remove,formula\npotion,,30,10,,\nantidote,,30,10,psn,\n"}};
}

// The order of the members matters: combat keeps pointers into load, and reader reads vars through
// this. A copied world would still point into the first one, so each test builds its own in place.
struct TacPreviewWorld {
  TacLoad load{TacPreviewTables()};
  TacticsCombat combat{&load.rpg, &load.db};
  std::map<std::string, double> vars{{"h", 0.5}, {"c", 0.25}, {"v", 6}, {"w", 3}};
  // A name that is not in vars returns false and leaves the output untouched. Values are looked up
  // at each call, so a test may change vars after the world is built.
  rpg::RpgGameStateHook reader{[this](const std::string& name, double* out) {
    const auto it = vars.find(name);
    if (it == vars.end()) return false;
    *out = it->second;
    return true;
  }};

  TacPreviewWorld() {
    combat.gameVariables = &reader;
    EXPECT_EQ(load.Beyond(), std::vector<std::string>{});
  }
};

// Starts at full HP, with 10 MP, enough for the fire skill's cost of 3. Tests that need a hurt or
// poor fighter lower the fields afterwards.
TacFighter TacPreviewFighter(const std::string& name, std::int32_t x, std::int32_t hp) {
  TacFighter fighter;
  fighter.name = name;
  fighter.x = x;
  fighter.hp = hp;
  fighter.hp_max = hp;
  fighter.mp = 10;
  fighter.mp_max = 10;
  return fighter;
}

TEST(TacticsPreviews, RepeatedPreviewsAgreeAndLeaveTheBattleStreamAlone) {
  TacPreviewWorld w;
  const TacFighter a = TacPreviewFighter("A", 0, 30);
  const TacFighter b = TacPreviewFighter("B", 1, 30);
  Pcg32 battle;
  battle.Seed(42);
  // A copy taken before the previews, to compare the generator's state with afterwards.
  const Pcg32 before = battle;
  TacticsAttackPreview first, second;
  // An empty skill id means the plain attack, which reaches one cell.
  ASSERT_TRUE(w.combat.PreviewAttack(a, b, "", &first));
  ASSERT_TRUE(w.combat.PreviewAttack(a, b, "", &second));
  EXPECT_EQ(battle.state, before.state);
  EXPECT_TRUE(first.valid);
  EXPECT_EQ(first.damage, 8);  // 6 plus the expected 2 of the random part
  EXPECT_DOUBLE_EQ(first.hit, 0.5);
  EXPECT_DOUBLE_EQ(first.crit, 0.25);
  EXPECT_TRUE(first.counter);
  EXPECT_EQ(first.counter_damage, 5);  // 3 plus the expected 2
  EXPECT_FALSE(first.kill);
  // Equal results show that the random part of the formula enters as its expected value and is not
  // rolled anew.
  EXPECT_EQ(first.damage, second.damage);
  EXPECT_EQ(first.hit, second.hit);
  EXPECT_EQ(first.counter_damage, second.counter_damage);
  // The planner's score of that preview: 8 * 2 - 5 + 0.5.
  EXPECT_DOUBLE_EQ(w.combat.AiScore(a, b, first), 11.5);
}

TEST(TacticsPreviews, ChancesClampKillsAndCounters) {
  const double nan = std::nan("");
  struct Case {
    double hit, damage;
    std::int32_t targetHp;
    double wantHit;
    bool kill, counter;
  };
  // The damage is gs.v plus the expected 2, so 40 becomes 42 against 30 HP and can kill, while 2
  // becomes 4 and cannot. A hit chance that is not a number counts as 0. The answer is dropped
  // only when the kill is certain, at a chance of 1.
  for (const Case& c : std::vector<Case>{{1.7, 2, 30, 1.0, false, true},
                                         {-0.2, 2, 30, 0.0, false, true},
                                         {nan, 2, 30, 0.0, false, true},
                                         // A certain kill draws no answer; a likely one still does.
                                         {1.0, 40, 30, 1.0, true, false},
                                         {0.6, 40, 30, 0.6, true, true},
                                         // No chance to hit is never a kill.
                                         {0.0, 40, 30, 0.0, false, true}}) {
    TacPreviewWorld w;
    // Set before the preview, which reads both values through the hook.
    w.vars["h"] = c.hit;
    w.vars["v"] = c.damage;
    const TacFighter a = TacPreviewFighter("A", 0, 30);
    const TacFighter b = TacPreviewFighter("B", 1, c.targetHp);
    TacticsAttackPreview p;
    ASSERT_TRUE(w.combat.PreviewAttack(a, b, "attack", &p)) << c.hit;
    EXPECT_DOUBLE_EQ(p.hit, c.wantHit) << c.hit;
    EXPECT_EQ(p.kill, c.kill) << c.hit << " " << c.damage;
    EXPECT_EQ(p.counter, c.counter) << c.hit << " " << c.damage;
  }
}

TEST(TacticsPreviews, RefusalsAndAreaTargets) {
  TacPreviewWorld w;
  const TacFighter a = TacPreviewFighter("A", 0, 30);
  TacFighter far = TacPreviewFighter("F", 5, 30);
  TacFighter fallen = TacPreviewFighter("D", 1, 30);
  // A target without HP is refused by both the direct preview and the area preview.
  fallen.hp = 0;
  TacFighter poor = a;
  // One MP short of the fire skill's cost of 3.
  poor.mp = 2;
  TacticsAttackPreview p;
  // Starts as true so that the check after the refusal proves the old result was cleared.
  p.valid = true;
  // Five cells away is beyond the plain attack's range of 1.
  EXPECT_FALSE(w.combat.PreviewAttack(a, far, "", &p));
  EXPECT_FALSE(p.valid);
  EXPECT_FALSE(w.combat.PreviewAttack(a, fallen, "", &p));
  EXPECT_FALSE(w.combat.PreviewAttack(poor, TacPreviewFighter("B", 1, 30), "fire", &p));
  // The skill exists and is in range, but it heals, so it has no attack preview.
  EXPECT_FALSE(w.combat.PreviewAttack(a, TacPreviewFighter("B", 1, 30), "mend", &p));
  // A further target of an area needs neither reach nor mp, and never answers.
  ASSERT_TRUE(w.combat.PreviewAreaTarget(poor, far, "fire", &p));
  EXPECT_TRUE(p.valid);
  EXPECT_FALSE(p.counter);
  // The area target takes the same damage as a direct one, 6 plus the expected 2.
  EXPECT_EQ(p.damage, 8);
  EXPECT_FALSE(w.combat.PreviewAreaTarget(a, fallen, "fire", &p));
  EXPECT_EQ(w.combat.AreaOf(a, "fire"), 1);
  EXPECT_EQ(w.combat.AreaOf(a, "bolt"), 0);
}

TEST(TacticsPreviews, HealAmountsAreCappedByTheMissingHp) {
  struct Case {
    const char* id;
    bool item;
    std::int32_t targetHp, distance;
    bool ok;
    std::int32_t amount;
  };
  // The skill heals 5 + 6 = 11 and reaches two cells; the potion heals 30 and reaches one. At 35
  // of 40 HP only 5 are missing, so the amount is 5. The antidote is accepted but restores
  // nothing. Full HP is no refusal either: the heal is possible with an amount of 0.
  for (const Case& c : std::vector<Case>{{"mend", false, 40, 1, true, 0},  // full HP
                                         {"mend", false, 35, 1, true, 5},
                                         {"mend", false, 10, 2, true, 11},
                                         {"mend", false, 10, 3, false, 0},
                                         {"potion", true, 10, 1, true, 30},
                                         {"potion", true, 10, 2, false, 0},
                                         {"antidote", true, 10, 0, true, 0},
                                         {"nosuch", true, 10, 1, false, 0},
                                         {"attack", false, 10, 1, false, 0}}) {
    TacPreviewWorld w;
    const TacFighter user = TacPreviewFighter("U", 0, 30);
    TacFighter target = TacPreviewFighter("T", c.distance, 40);
    // Lowered after the fighter is built, because the helper sets HP and maximum to the same
    // value.
    target.hp = c.targetHp;
    // Starts at -1 to show that a refused heal writes 0 too.
    std::int32_t amount = -1;
    EXPECT_EQ(w.combat.PreviewHeal(user, target, c.id, c.item, &amount), c.ok) << c.id << " " << c.targetHp;
    EXPECT_EQ(amount, c.amount) << c.id << " " << c.targetHp;
  }
}

}  // namespace
}  // namespace torvex::tac
