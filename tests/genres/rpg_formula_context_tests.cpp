// The RPG formula context: the generator's draws and the cases that must
// not draw, name binding (also of names compiled after the context was
// built), game-state names, nested formula calls and their depth bound, the
// built-in formulas and the choice of an item's effect formula.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/genres/rpg/rpg_formula_context.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "genre_test_util.h"

namespace torvex::rpg {
namespace {

// Parameters hp, mp, atk, def, mat, agi, luk (no "mdf"); a "phys" of the
// formula table that does not compile; items whose formula cell names a
// built-in, holds its own text, or is empty.
RpgDatabase CtxTestDatabase() {
  return testing::LoadRpgTables(
      "c", {{"c_param", "id,name\nhp,H\nmp,M\natk,A\ndef,D\nmat,MA\nagi,AG\nluk,L\n"},
            {"c_formula", "id,expr\nphys,\"max(0,,\"\nsmash,a.atk * 2 - b.def\ntwice,f.smash * 2\n"},
            {"c_item", "id,name,price,formula,power\nnamed,N,0,phys,10\nown,O,0,s.power * 3,10\nplain,P,0,,10\n"}});
}

// `text` compiled into the database's name table now, evaluated once.
double CtxEval(RpgDatabase* db, RpgFormulaContext* context, const std::string& text) {
  RpgFormula formula;
  std::string error;
  EXPECT_TRUE(formula.Compile(text, &db->formula_names, &error, 0)) << text << ": " << error;
  return formula.Evaluate(context, 0, false);
}

TEST(RpgRandom, StandardStreamAndTheCasesThatDoNotDraw) {
  Pcg32 stream;
  stream.Seed(42, 54);
  RpgRandom random(&stream);
  EXPECT_EQ(random.NextU32(), 0xa15c02b7u);
  EXPECT_EQ(random.NextU32(), 0x7b47f409u);
  EXPECT_EQ(random.NextU32(), 0xba1d3330u);

  const std::uint64_t before = stream.state;
  EXPECT_EQ(random.Range(5, 5), 5);
  EXPECT_EQ(random.Range(7, 3), 7);
  EXPECT_EQ(random.Below(0), 0u);
  EXPECT_FALSE(random.Chance(0.0f));
  EXPECT_TRUE(random.Chance(1.5f));
  EXPECT_EQ(stream.state, before);

  // The whole 32-bit range takes one output as it is, with unsigned wrap.
  Pcg32 copy = stream;
  const std::uint32_t output = copy.Next();
  EXPECT_EQ(random.Range(INT_MIN, INT_MAX), static_cast<std::int32_t>(output + 0x80000000u));
  EXPECT_EQ(stream.state, copy.state);
  for (int i = 0; i < 200; ++i) {
    const std::int32_t r = random.Range(-3, 2);
    EXPECT_TRUE(r >= -3 && r <= 2) << r;
    EXPECT_LT(random.Below(7), 7u);
  }
}

TEST(RpgFormulaContext, SideAndOwnNamesBindLazily) {
  RpgDatabase db = CtxTestDatabase();
  Pcg32 stream;
  RpgFormulaContext context(db, nullptr, &stream);
  RpgUnitStats user;
  user.params = {100, 20, 12, 3, 9, 7, 40};
  user.lv = 4;
  user.hp = 30;
  user.hp_max = 120;
  user.mp = 5;
  user.mp_max = 0;
  RpgUnitStats target;
  target.params = {50, 0, 8};
  context.a = &user;
  context.b = &target;
  context.s_power = 6;
  context.party = 3;
  context.elem = 1.5;
  // Every name below joins the table after the context was built.
  struct Case {
    const char* text;
    double want;
  };
  for (const Case& c : std::vector<Case>{{"a.hp", 30},
                                         {"a.hp_max", 120},
                                         {"a.hp_rate", 0.25},
                                         {"a.mp_rate", 0},  // mp_max 0: no division
                                         {"a.lv + b.lv", 5},
                                         {"a.atk", 12},
                                         {"b.luk", 0},  // beyond the side's list
                                         {"a.mdf", 0},  // not a parameter
                                         {"s.power * party * elem", 27},
                                         {"s.mp + s.price + guard + turn", 0},
                                         {"zzz", 0}}) {
    EXPECT_DOUBLE_EQ(CtxEval(&db, &context, c.text), c.want) << c.text;
  }
  context.a = nullptr;
  EXPECT_EQ(CtxEval(&db, &context, "a.hp + a.atk"), 0);
}

TEST(RpgFormulaContext, GameStateNamesAskTheStateThenTheHook) {
  RpgDatabase db = CtxTestDatabase();
  Pcg32 stream;
  RpgState state;
  state.gold = 50;
  SetRpgGameStateHook({});
  RpgFormulaContext stateless(db, nullptr, &stream);
  EXPECT_EQ(CtxEval(&db, &stateless, "gs.flag"), 0);
  SetRpgGameStateHook([](const std::string& name, double* out) {
    if (name != "flag" && name != "gold") return false;
    *out = 7;
    return true;
  });
  RpgFormulaContext context(db, &state, &stream);
  EXPECT_EQ(CtxEval(&db, &context, "gs.gold"), 50);
  EXPECT_EQ(CtxEval(&db, &context, "gs.flag"), 7);
  EXPECT_EQ(CtxEval(&db, &context, "gs.nothing"), 0);
  EXPECT_EQ(CtxEval(&db, &stateless, "gs.gold"), 7);
  SetRpgGameStateHook({});
}

TEST(RpgFormulaContext, NestedCallsStopAtDepthEight) {
  RpgDatabase db = CtxTestDatabase();
  Pcg32 stream;
  RpgFormulaContext context(db, nullptr, &stream);
  RpgUnitStats user;
  user.params = {0, 0, 10};
  RpgUnitStats target;
  target.params = {0, 0, 0, 4};
  context.a = &user;
  context.b = &target;
  EXPECT_EQ(CtxEval(&db, &context, "f.twice"), 32);
  EXPECT_EQ(context.CallFormula("smash", 7), 16);
  EXPECT_EQ(context.CallFormula("smash", 8), 0);
  EXPECT_EQ(context.CallFormula("twice", 7), 0);  // its own call goes past 8
  EXPECT_EQ(context.CallFormula("nothing", 0), 0);
  double out = 1;
  EXPECT_FALSE(context.CallFunction("max_aff", {1, 2}, &out));
  EXPECT_EQ(out, 0);
}

TEST(RpgFormulaContext, BuiltinFormulas) {
  RpgDatabase db = CtxTestDatabase();
  Pcg32 stream;
  RpgFormulaContext context(db, nullptr, &stream);
  RpgUnitStats user;
  user.params = {0, 0, 10, 0, 20, 9, 50};  // atk 10, mat 20, agi 9, luk 50
  RpgUnitStats target;
  target.params = {0, 0, 0, 4, 0, 29};  // def 4, agi 29
  context.a = &user;
  context.b = &target;
  context.s_power = 7;
  struct Case {
    const char* name;
    double want;
  };
  for (const Case& c : std::vector<Case>{{"heal", 13}, {"hit", 0.95}, {"crit", 0.25}, {"escape", 0.3},
                                         {"sell", 3}, {"smash", 0}}) {
    const Pcg32 before = stream;
    EXPECT_DOUBLE_EQ(context.BuiltinFormula(c.name), c.want) << c.name;
    EXPECT_EQ(stream.state, before.state) << c.name;
  }
  EXPECT_TRUE(IsBuiltinFormulaName("phys") && IsBuiltinFormulaName("sell"));
  EXPECT_FALSE(IsBuiltinFormulaName("Phys") || IsBuiltinFormulaName("smash"));

  // phys: r * max(0, 2 atk - def) * elem / (guard + 1), one draw.
  Pcg32 copy = stream;
  const double r = 0.9 + static_cast<double>(copy.NextUniform()) * (1.1 - 0.9);
  context.guard = 1;
  EXPECT_DOUBLE_EQ(context.BuiltinFormula("phys"), r * 16 / 2);
  EXPECT_EQ(stream.state, copy.state);
  // Without an acting side it still draws once and gives 0.
  context.a = nullptr;
  EXPECT_EQ(context.BuiltinFormula("phys"), 0);
  copy.Next();
  EXPECT_EQ(stream.state, copy.state);
  // mag is not limited below: no mdf parameter here, so a negative power shows.
  context.s_power = -100;
  EXPECT_LT(context.BuiltinFormula("mag"), -80);
  context.a = &user;
  for (int i = 0; i < 50; ++i) {
    const double order = context.BuiltinFormula("order");
    EXPECT_TRUE(order >= 9 && order <= 11) << order;
  }
}

TEST(RpgFormulaContext, EffectFormulaChoice) {
  RpgDatabase db = CtxTestDatabase();
  Pcg32 stream;
  RpgFormulaContext context(db, nullptr, &stream);
  RpgUnitStats user;
  user.params = {0, 0, 10, 0, 20};
  context.a = &user;
  context.s_power = 10;
  // The table's "phys" has no program: the built-in one (one draw) answers.
  const RpgItemDef* named = db.FindItem("named");
  const Pcg32 before = stream;
  const double phys = context.EvaluateEffect(named->formula_text, &named->formula, "heal");
  EXPECT_GT(phys, 17.9);
  EXPECT_LT(phys, 22.1);
  EXPECT_NE(stream.state, before.state);
  const RpgItemDef* own = db.FindItem("own");
  EXPECT_EQ(context.EvaluateEffect(own->formula_text, &own->formula, "heal"), 30);
  const RpgItemDef* plain = db.FindItem("plain");
  EXPECT_EQ(context.EvaluateEffect(plain->formula_text, &plain->formula, "heal"), 16);
  EXPECT_EQ(context.EvaluateEffect("", nullptr, "none"), 0);
  EXPECT_EQ(context.EvaluateEffect("smash", nullptr, "heal"), 20);
  EXPECT_EQ(EvaluateFormulaOr(&context, RpgFormula(), 4.5), 4.5);
  EXPECT_EQ(EvaluateFormulaOr(&context, own->formula, 4.5), 30);
}

}  // namespace
}  // namespace torvex::rpg
