// The one-off formula host: its values, references and division count.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/formula/rpg_formula.h"
#include "runtime/game2d/formula/rpg_formula_host.h"

namespace torvex {
namespace {

using rpg::FormulaNameTable;
using rpg::RpgFormula;
using rpg::RpgFormulaSimpleHost;

// Compiles small formulas and evaluates them on RpgFormulaSimpleHost. Compile turns names into
// indexes of a FormulaNameTable, and the host finds values by name through that same table, so
// both must share it. References such as f.ten go through formulaResolver.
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
  // The name without a value reads 0, so 5 * 2 + 0 gives 10.
  EXPECT_EQ(CompiledFor("a.atk * 2 + unset", 0, &table).Evaluate(&host, 0, false), 10.0);
  // One below and one past the table's indexes both read 0.
  EXPECT_EQ(host.Variable(-1), 0.0);
  EXPECT_EQ(host.Variable(static_cast<int>(table.names.size())), 0.0);

  // Each division gives 0 and evaluation goes on, so both are counted.
  EXPECT_EQ(CompiledFor("1 / 0 + 2 / 0", 0, &table).Evaluate(&host, 0, false), 0.0);
  EXPECT_EQ(host.divisionByZeroCount, 2);

  const RpgFormula uses_ref = CompiledFor("f.ten + 1", 0, &table);
  EXPECT_EQ(uses_ref.Evaluate(&host, 0, false), 1.0);  // no resolver
  host.formulaResolver = [](const std::string&) -> const RpgFormula* { return nullptr; };
  EXPECT_EQ(uses_ref.Evaluate(&host, 0, false), 1.0);

  const RpgFormula ten = CompiledFor("10", 0, &table);
  const RpgFormula loop = CompiledFor("1 + f.loop", 0, &table);
  // The resolver hands out pointers to the locals above, which must outlive its use.
  host.formulaResolver = [&](const std::string& name) -> const RpgFormula* {
    if (name == "ten") return &ten;
    if (name == "loop") return &loop;
    return nullptr;
  };
  EXPECT_EQ(uses_ref.Evaluate(&host, 0, false), 11.0);
  EXPECT_EQ(host.CallFormula("ten", 9), 0.0);
  // Depth 8 is the last that is answered.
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
  // The top 24 bits of a draw over 2^24 give a value from 0 up to, but not including, 1.
  EXPECT_EQ(value, static_cast<double>(start.Next() >> 8) / 16777216.0);
  // The same host draws on: the second call differs.
  EXPECT_NE(roll.Evaluate(&first, 0, false), value);
}

}  // namespace
}  // namespace torvex
