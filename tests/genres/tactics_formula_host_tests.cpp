// The tactics formula host: every name form a formula may read, nested
// formula calls and their depth limit, the expected-value mode, and the
// variable-code cache across a database reload.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "runtime/genres/rpg/rpg_formula_context.h"
#include "runtime/genres/tactics/tactics_formula_host.h"
#include "tests/genres/tac_test_load.h"

namespace torvex::tac {
namespace {

using testing::TacLoad;

// n0 .. n5 each add their own power of two and call the next one.
std::map<std::string, std::string> TacHostTables() {
  return {{"tac_formula", "id,expr\n"
                                  "n0,1 + f.n1\nn1,2 + f.n2\nn2,4 + f.n3\nn3,8 + f.n4\nn4,16 + f.n5\nn5,32\n"
                                  "r,\"rand(0, 10)\"\nrr,f.r * 2\n"}};
}

// a: level 3 on a cell of def 2 / avo 15 with two allies beside it; b:
// level 7, maximum HP 0, on a cell of def 5 / avo 30, three cells away.
struct TacHostFighters {
  TacFighter a, b;
  TacHostFighters() {
    a.lv = 3;
    a.hp = 30;
    a.hp_max = 40;
    a.mp = 5;
    a.mp_max = 20;
    a.terrain_def = 2;
    a.terrain_avo = 15;
    a.adjacent = 2;
    a.boss = true;
    // hp mp atk def mat mdf agi luk: luk left out.
    a.params = {40, 20, 12, 4, 6, 3, 9};
    a.x = 1;
    a.y = 1;
    b.lv = 7;
    b.hp = 10;
    b.hp_max = 0;
    b.mp = 0;
    b.mp_max = 0;
    b.terrain_def = 5;
    b.terrain_avo = 30;
    b.params = {10, 0, 8, 6, 0, 0, 11, 2};
    b.x = 3;
    b.y = 2;
  }
};

double TacHostValue(TacLoad& load, TacticsCombat& combat, const TacFighter* a, const TacFighter* b,
                    const std::string& text, bool planner = false) {
  rpg::RpgFormula formula;
  std::string error;
  EXPECT_TRUE(formula.Compile(text, &load.db.formula_names, &error, 0)) << text << ": " << error;
  Pcg32 stream;
  TacticsFormulaHost host(&combat, a, b, &stream);
  host.planner_view = planner;
  host.s_power = 10;
  host.s_price = 120;
  host.counter = 1;
  host.dmg = 21;
  host.kill = 1;
  return host.EvaluateFormula(&formula);
}

TEST(TacticsFormulaHost, NamesOfEveryForm) {
  TacLoad load(TacHostTables());
  TacticsCombat combat(&load.rpg, &load.db);
  combat.turn = 4;
  rpg::RpgGameStateHook reader{[](const std::string& name, double* out) {
    if (name != "x") return false;
    *out = 42;
    return true;
  }};
  combat.gameVariables = &reader;
  const TacHostFighters f;
  struct Case {
    const char* text;
    double want;
  };
  for (const Case& c : std::vector<Case>{{"a.lv * 100 + b.lv", 307},
                                         {"a.hp + a.hp_max + a.mp_max", 90},
                                         {"a.hp_rate", 0.75},
                                         {"a.mp_rate", 0.25},
                                         // Maximum 0: no division.
                                         {"b.hp_rate + b.mp_rate", 0},
                                         {"a.boss * 10 + b.boss", 10},
                                         {"t.def * 100 + t.avo", 530},
                                         {"ta.def * 100 + ta.avo", 215},
                                         {"dist", 3},
                                         {"adj", 2},
                                         {"turn", 4},
                                         {"counter + dmg + kill + cdmg + hit", 23},
                                         {"s.power + s.price + s.mp + s.area + s.magic", 130},
                                         {"s.hit", 1},
                                         {"elem * 10 + guard + party", 10},
                                         {"a.atk * 100 + b.agi", 1211},
                                         // Beyond a's vector, or no such parameter.
                                         {"a.luk + a.nosuch + 1", 1},
                                         {"zzz + 2", 2},
                                         {"gs.x", 42},
                                         {"gs.y + gs. + 3", 3}}) {
    EXPECT_DOUBLE_EQ(TacHostValue(load, combat, &f.a, &f.b, c.text), c.want) << c.text;
  }
  // A missing fighter reads 0; the planner's view reads the actor's cell.
  EXPECT_DOUBLE_EQ(TacHostValue(load, combat, &f.a, nullptr, "b.lv + dist + t.def + a.lv"), 3);
  EXPECT_DOUBLE_EQ(TacHostValue(load, combat, &f.a, &f.b, "t.def * 100 + t.avo", true), 215);
  // Without a reader game variables are 0.
  combat.gameVariables = nullptr;
  EXPECT_DOUBLE_EQ(TacHostValue(load, combat, &f.a, &f.b, "gs.x"), 0);
}

TEST(TacticsFormulaHost, NestedCallsReachDepthEightAndNoFurther) {
  TacLoad load(TacHostTables());
  TacticsCombat combat(&load.rpg, &load.db);
  Pcg32 stream;
  TacticsFormulaHost host(&combat, nullptr, nullptr, &stream);
  // n0 at 0, n1 at 2, n2 at 4, n3 at 6, n4 at 8; n4's call gives 0.
  EXPECT_DOUBLE_EQ(host.Evaluate("n0"), 31);
  EXPECT_DOUBLE_EQ(host.CallFormula("n3", 5), 24);
  EXPECT_DOUBLE_EQ(host.CallFormula("n4", 7), 16);
  EXPECT_DOUBLE_EQ(host.CallFormula("n5", 8), 0);
  EXPECT_DOUBLE_EQ(host.CallFormula("none", 0), 0);
  EXPECT_DOUBLE_EQ(host.Evaluate("none"), 0);
}

TEST(TacticsFormulaHost, ExpectedModeAndTheRpgDamageText) {
  TacLoad load(TacHostTables());
  TacticsCombat combat(&load.rpg, &load.db);
  const TacHostFighters f;
  Pcg32 stream;
  const Pcg32 before = stream;
  TacticsFormulaHost host(&combat, &f.a, &f.b, &stream);
  host.expected = true;
  // The middle of the range, nested calls too, and no draw.
  EXPECT_DOUBLE_EQ(host.Evaluate("r"), 5);
  EXPECT_DOUBLE_EQ(host.Evaluate("rr"), 10);
  // guard 0 and elem 1: max(0, 12 * 2 - 6) * 1.
  EXPECT_DOUBLE_EQ(host.Evaluate("phys"), 18);
  EXPECT_EQ(stream.state, before.state);
  host.expected = false;
  const double drawn = host.Evaluate("r");
  EXPECT_NE(stream.state, before.state);
  EXPECT_GE(drawn, 0);
  EXPECT_LT(drawn, 10);
}

TEST(TacticsFormulaHost, CodesFollowTheDatabaseThroughAReload) {
  TacLoad load(TacHostTables());
  TacticsCombat combat(&load.rpg, &load.db);
  const TacHostFighters f;
  EXPECT_DOUBLE_EQ(TacHostValue(load, combat, &f.a, &f.b, "a.lv"), 3);
  EXPECT_EQ(combat.codes.size(), load.db.formula_names.names.size());
  // A smaller set: the names move, so the old codes must go.
  TacLoad other(std::map<std::string, std::string>{{"tac_formula", "id,expr\nq,b.lv\n"}});
  ASSERT_LT(other.db.formula_names.names.size(), combat.codes.size());
  combat.rpg = &other.rpg;
  combat.tactics = &other.db;
  Pcg32 stream;
  TacticsFormulaHost host(&combat, &f.a, &f.b, &stream);
  EXPECT_DOUBLE_EQ(host.Evaluate("q"), 7);
  EXPECT_EQ(combat.codes.size(), other.db.formula_names.names.size());
}

}  // namespace
}  // namespace torvex::tac
