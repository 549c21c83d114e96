// The formula hosts: the one-off host's values, references and division
// count, the sim host's names and functions, and the sim value names.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/formula/rpg_formula.h"
#include "runtime/game2d/formula/rpg_formula_host.h"
#include "runtime/genres/sim/sim_data.h"
#include "runtime/genres/sim_formula_host.h"
#include "runtime/genres/sim_values_context.h"

namespace torvex {
namespace {

using rpg::FormulaNameTable;
using rpg::RpgFormula;
using rpg::RpgFormulaSimpleHost;

RpgFormula CompiledFor(const std::string& text, int dialect, FormulaNameTable* table) {
  RpgFormula formula;
  std::string error;
  EXPECT_TRUE(formula.Compile(text, table, &error, dialect)) << text << ": " << error;
  return formula;
}

TEST(RpgFormulaSimpleHost, ValuesDivisionsAndReferences) {
  FormulaNameTable table;
  RpgFormulaSimpleHost host;
  host.table = &table;
  host.values["a.atk"] = 5;
  EXPECT_EQ(CompiledFor("a.atk * 2 + unset", 0, &table).Evaluate(&host, 0, false), 10.0);
  EXPECT_EQ(host.Variable(-1), 0.0);
  EXPECT_EQ(host.Variable(static_cast<int>(table.names.size())), 0.0);

  EXPECT_EQ(CompiledFor("1 / 0 + 2 / 0", 0, &table).Evaluate(&host, 0, false), 0.0);
  EXPECT_EQ(host.divisionByZeroCount, 2);

  const RpgFormula uses_ref = CompiledFor("f.ten + 1", 0, &table);
  EXPECT_EQ(uses_ref.Evaluate(&host, 0, false), 1.0);  // no resolver
  host.formulaResolver = [](const std::string&) -> const RpgFormula* { return nullptr; };
  EXPECT_EQ(uses_ref.Evaluate(&host, 0, false), 1.0);

  const RpgFormula ten = CompiledFor("10", 0, &table);
  const RpgFormula loop = CompiledFor("1 + f.loop", 0, &table);
  host.formulaResolver = [&](const std::string& name) -> const RpgFormula* {
    if (name == "ten") return &ten;
    if (name == "loop") return &loop;
    return nullptr;
  };
  EXPECT_EQ(uses_ref.Evaluate(&host, 0, false), 11.0);
  EXPECT_EQ(host.CallFormula("ten", 9), 0.0);
  EXPECT_EQ(host.CallFormula("ten", 8), 10.0);
  // A formula that refers to itself stops after depth 8: one per level 0..8.
  EXPECT_EQ(loop.Evaluate(&host, 0, false), 9.0);
}

TEST(RpgFormulaSimpleHost, EveryFreshHostDrawsTheSameRand) {
  FormulaNameTable table;
  const RpgFormula roll = CompiledFor("rand(0, 1)", 0, &table);
  RpgFormulaSimpleHost first;
  RpgFormulaSimpleHost second;
  const double value = roll.Evaluate(&first, 0, false);
  EXPECT_EQ(roll.Evaluate(&second, 0, false), value);
  Pcg32 start{0x547b9c60e9d94b0fULL, 0xb47c73972972b7b7ULL};
  EXPECT_EQ(value, static_cast<double>(start.Next() >> 8) / 16777216.0);
  // The same host draws on: the second call differs.
  EXPECT_NE(roll.Evaluate(&first, 0, false), value);
}

// Answers the low end plus one and records each range asked for.
class RecordingSimRandom final : public sim::ISimRandom {
 public:
  int Range(int lo, int hi) override {
    ranges.emplace_back(lo, hi);
    return lo + 1;
  }
  std::vector<std::pair<int, int>> ranges;
};

SimData TwoCharacterGame() {
  SimData game;
  game.characters.resize(3);
  game.characters[0].id = "alice";
  game.characters[1].id = "bob";
  game.characters[2].id = "carol";
  game.stats.resize(1);
  game.stats[0].id = "int";
  return game;
}

struct SimHostFixture {
  explicit SimHostFixture(const SimData& game) : context{&game, &random} {
    host.table = &table;
    host.context = &context;
    host.state = &state;
  }
  double Eval(const std::string& text, bool engineNoRandom = false) {
    return CompiledFor(text, 1, &table).Evaluate(&host, 0, engineNoRandom);
  }

  FormulaNameTable table;
  RecordingSimRandom random;
  sim::SimValueContext context;
  sim::SimStateMap state;
  sim::SimFormulaHost host;
};

TEST(SimFormulaHost, HighestAffectionAndHeartOfMetCharacters) {
  const SimData game = TwoCharacterGame();
  SimHostFixture none(game);
  EXPECT_EQ(none.Eval("max_aff()"), 0.0);
  none.state.values = {{"sim_aff_alice", 50}};
  EXPECT_EQ(none.Eval("max_aff()"), 0.0);

  SimHostFixture met(game);
  met.state.values = {{"sim_met_alice", 1}, {"sim_aff_alice", 30}, {"sim_aff_bob", 90},
                      {"sim_met_carol", 1}, {"sim_heart_carol", 7}};
  EXPECT_EQ(met.Eval("max_aff()"), 30.0);
  EXPECT_EQ(met.Eval("max_heart()"), 7.0);

  SimHostFixture negative(game);
  negative.state.values = {{"sim_met_alice", 1}, {"sim_aff_alice", -5}, {"sim_met_bob", 1}, {"sim_aff_bob", -2}};
  EXPECT_EQ(negative.Eval("max_aff()"), 0.0);
}

TEST(SimFormulaHost, RandMaxMinAndRefusedCalls) {
  const SimData game = TwoCharacterGame();
  SimHostFixture f(game);
  EXPECT_EQ(f.Eval("rand(5, 5)"), 5.0);
  EXPECT_TRUE(f.random.ranges.empty());
  EXPECT_EQ(f.Eval("rand(6, 1)"), 2.0);
  EXPECT_EQ(f.random.ranges, (std::vector<std::pair<int, int>>{{1, 6}}));
  EXPECT_EQ(f.Eval("rand(6, 1)", true), 3.0);
  f.host.noRandom = true;
  EXPECT_EQ(f.Eval("rand(6, 1)"), 1.0);
  EXPECT_EQ(f.random.ranges.size(), 1u);
  EXPECT_EQ(f.Eval("max(0 - 4, 3) * 10 + min(0 - 4, 3)"), 26.0);

  double out = 5.0;
  EXPECT_FALSE(f.host.CallFunction("max", {1.0}, &out));
  EXPECT_EQ(out, 0.0);
  EXPECT_FALSE(f.host.CallFunction("floor", {1.5}, &out));
  EXPECT_TRUE(f.host.CallFunction("max", {2.9, -7.9}, &out));
  EXPECT_EQ(out, 2.0);
  EXPECT_EQ(f.host.CallFormula("x", 1), 0.0);

  sim::SimNoRandom no_random;
  EXPECT_EQ(no_random.Range(3, 9), 3);
}

TEST(SimFormulaHost, VariablesReadSimValues) {
  const SimData game = TwoCharacterGame();
  SimHostFixture f(game);
  f.state.values = {{"sim_week", 5}, {"sim_st_int", 12}, {"sim_aff_bob", 4}};
  EXPECT_EQ(f.Eval("week * 100 + int * 10 + aff.bob"), 500.0 + 120.0 + 4.0);
  EXPECT_EQ(f.Eval("aff.nobody + unknown + 1"), 1.0);
  EXPECT_EQ(f.host.Variable(-1), 0.0);
  EXPECT_EQ(f.host.Variable(1000), 0.0);
}

TEST(SimValues, NamesAndTheirStateKeys) {
  SimData game = TwoCharacterGame();
  game.weeks = 40;
  game.start_month = 4;
  game.weeks_per_month = 4;
  game.months_per_year = 12;
  sim::SimStateMap state;
  state.values = {{"sim_week", 5},         {"sim_sick", 2},          {"sim_lastcmd", 3},   {"sim_st_int", 9},
                  {"my_var", 11},          {"sim_ev_party", 1},      {"sim_heart_bob", 6}, {"sim_met_alice", 1},
                  {"sim_last_alice", 2},   {"sim_dates_alice", 8}};
  sim::SimNoRandom no_random;
  const sim::SimValueContext context{&game, &no_random};
  const std::vector<std::pair<std::string, int>> known = {
      {"week", 5},       {"turn", 5},       {"weeks", 40},        {"sick", 2},          {"lastcmd", 3},
      {"month", 5},      {"year", 1},       {"grade", 1},         {"weekofmonth", 1},   {"int", 9},
      {"st.int", 9},     {"var.my_var", 11}, {"var.none", 0},     {"ev.party", 1},      {"heart.bob", 6},
      {"met.alice", 1},  {"dates.alice", 8}, {"bomb.bob", 0},     {"nocontact.alice", 3}, {"nocontact.bob", 0},
  };
  for (const auto& [name, value] : known) {
    int out = -99;
    EXPECT_TRUE(sim::ReadSimValue(context, state, name, &out)) << name;
    EXPECT_EQ(out, value) << name;
  }
  for (const char* name : {"aff.nobody", "st.luck", "foo.alice", "day", "turns", "nothing", ""}) {
    int out = -99;
    EXPECT_FALSE(sim::ReadSimValue(context, state, name, &out)) << name;
    EXPECT_EQ(out, -99) << name;
  }
  // The day names belong to the extended calendar.
  game.calendar_extended = true;
  game.periods = {"朝", "夜"};
  int day = 0;
  EXPECT_TRUE(sim::ReadSimValue(context, state, "day", &day));
  EXPECT_EQ(day, 3);
  const sim::SimStateMap empty;
  int week = 0;
  EXPECT_TRUE(sim::ReadSimValue(context, empty, "week", &week));
  EXPECT_EQ(week, 1);
}

TEST(SimValues, CalendarOfTheBasicGame) {
  SimData game;
  game.start_year = 1;
  game.start_month = 12;
  game.weeks_per_month = 4;
  game.months_per_year = 12;
  game.start_grade = 1;
  struct Case {
    int turn;
    int month;
    int year;
    int grade;
    int weekOfMonth;
  };
  const Case cases[] = {{1, 12, 1, 1, 1}, {0, 12, 1, 1, 1}, {4, 12, 1, 1, 4}, {5, 1, 2, 1, 1}, {49, 12, 2, 2, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(sim::SimCalendarValue(game, c.turn, "month"), c.month) << c.turn;
    EXPECT_EQ(sim::SimCalendarValue(game, c.turn, "year"), c.year) << c.turn;
    EXPECT_EQ(sim::SimCalendarValue(game, c.turn, "grade"), c.grade) << c.turn;
    EXPECT_EQ(sim::SimCalendarValue(game, c.turn, "weekofmonth"), c.weekOfMonth) << c.turn;
  }
  EXPECT_EQ(sim::SimCalendarValue(game, 5, "day"), 0);
  EXPECT_GT(sim::SimCalendarValue(game, 2147483647, "year"), 0);
}

TEST(SimValues, KnownNamesOfAGame) {
  const SimData game = TwoCharacterGame();
  EXPECT_TRUE(sim::IsKnownSimName(game, "week"));
  EXPECT_TRUE(sim::IsKnownSimName(game, "aff.alice"));
  EXPECT_TRUE(sim::IsKnownSimName(game, "int"));
  EXPECT_FALSE(sim::IsKnownSimName(game, "aff.dave"));
  EXPECT_FALSE(sim::IsKnownSimName(game, "charm"));

  sim::SimValueContext context{&game, nullptr};
  EXPECT_EQ(context.RandomRange(4, 2), 4);
  RecordingSimRandom random;
  context.random = &random;
  EXPECT_EQ(context.RandomRange(2, 2), 2);
  EXPECT_EQ(context.RandomRange(2, 9), 3);
  EXPECT_EQ(random.ranges.size(), 1u);
}

}  // namespace
}  // namespace torvex
