// Author formulas of both dialects: compile messages, limits, the programs'
// values, short-circuits, division by zero, randomness and its no-random
// mode, reference depth and the name lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/formula/rpg_formula.h"

namespace torvex::rpg {
namespace {

// Compiles formula texts in two dialects, told apart by these constants, and runs the programs on
// a host that records what it is asked. Compile fills a name table with the names it meets, and
// the program refers to them by index. Evaluate then asks the host for variables, references,
// random numbers and functions, so the host's counters show which parts of a formula really ran.
// Helpers return the error text, the compiled formula or its value, and most tests are tables of
// texts run through them.
constexpr int kRpg = 0;
constexpr int kSim = 1;

// Records every call; variables answer their index + 1, references 100.
class RecordingFormulaHost final : public IRpgFormulaHost {
 public:
  double Variable(int index) override {
    ++variables;
    // Differs for each index, so a wrong index changes the result: the first name in the table
    // reads 1, the second 2.
    return index + 1.0;
  }
  double CallFormula(const std::string& name, int depth) override {
    references.emplace_back(name, depth);
    // Runs the nested formula on this same host at the depth it was handed. The false asks for
    // normal randomness, which an outer no-random evaluation must override.
    if (nested != nullptr) return nested->Evaluate(this, depth, false);
    return 100.0;
  }
  Pcg32* Random() override {
    // Counts requests for the stream, not draws from it; a request may draw nothing.
    ++randoms;
    return &stream;
  }
  void NoteDivisionByZero(const RpgFormula& /*formula*/) override { ++divisions; }
  bool CallFunction(const std::string& name, const std::vector<double>& arguments, double* out) override {
    functions.emplace_back(name, arguments);
    *out = 42.0;
    // True marks the call as answered, so the 42 is used.
    return true;
  }
  int Calls() const {
    return variables + randoms + divisions + static_cast<int>(references.size() + functions.size());
  }

  // Tests copy this before evaluating to predict the draws.
  Pcg32 stream;
  // Not owned; it must outlive the evaluation. Null makes every reference read 100.
  const RpgFormula* nested = nullptr;
  int variables = 0;
  int randoms = 0;
  int divisions = 0;
  std::vector<std::pair<std::string, int>> references;
  std::vector<std::pair<std::string, std::vector<double>>> functions;
};

std::string CompileError(const std::string& text, int dialect) {
  FormulaNameTable table;
  RpgFormula formula;
  std::string error;
  const bool ok = formula.Compile(text, &table, &error, dialect);
  // Success must go with an empty message and failure with a filled one. The text returned
  // otherwise equals no expected message, so a mismatch fails any case that uses this helper.
  if (ok != error.empty()) return "<ok and error disagree>";
  return error;
}

RpgFormula Compiled(const std::string& text, int dialect, FormulaNameTable* table = nullptr) {
  FormulaNameTable own;
  RpgFormula formula;
  std::string error;
  // With no table given, the names go to a local one that is gone on return. The formula can still
  // be evaluated, since its program holds indexes and the host supplies the values.
  EXPECT_TRUE(formula.Compile(text, table != nullptr ? table : &own, &error, dialect)) << text << ": " << error;
  return formula;
}

double Value(const std::string& text, int dialect) {
  RecordingFormulaHost host;
  return Compiled(text, dialect).Evaluate(&host, 0, false);
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::string MinOf(int count) {
  std::string text = "min(";
  // MinOf(3) gives "min(1, 1, 1)".
  for (int i = 0; i < count; ++i) text += i == 0 ? "1" : ", 1";
  return text + ")";
}

TEST(RpgFormula, CompileMessagesOfBothDialects) {
  struct Case {
    int dialect;
    std::string text;
    std::string error;
  };
  // Positions start at 1 and count characters, not bytes: in "あい + )" the bracket is number 6
  // although each kana takes several bytes. Where two limits could apply, the order matters too:
  // 33 arguments to min break the limit of 32, while 65 are stopped earlier by the limit of 64
  // pending values.
  const std::vector<Case> cases = {
      {kRpg, "", "式が空です"},
      {kSim, " \t\r\n", "式が空です"},
      {kRpg, "1 2", "3 字目の '2' が余計です（演算子が足りない？）"},
      {kRpg, "1)", "2 字目の ) が多い"},
      {kRpg, ")", "1 字目の ) が多い（または ) の前に値が無い）"},
      {kRpg, "あい + )", "6 字目の ) が多い（または ) の前に値が無い）"},
      {kSim, "あい", "1 字目の字を読めません（SimGame の式の名前は英数字と _ だけ）"},
      {kSim, "1000000001", "1 字目の数 '1000000001' が大きすぎます（10 億まで）"},
      {kSim, "99999999999999999999", "1 字目の数 '99999999999999999999' が大きすぎます（10 億まで）"},
      {kSim, "1.5", "1 字目の数に小数は書けません（SimGame の式は整数だけ）"},
      {kSim, "x + 3ab", "5 字目の数の後ろに字が続いています（'3a'）"},
      {kRpg, "2x", "1 字目の数の後ろに字が続いています（'2x'）"},
      {kRpg, "2あ", "1 字目の数の後ろに字が続いています（'2あ'）"},
      {kRpg, "1.2.3", "1 字目の数 '1.2.3' を読めません"},
      {kRpg, "(1", "式が途中で終わっています（1 字目の ( が閉じていない）"},
      {kRpg, "(1 2", "4 字目に ) がありません（1 字目の ( が閉じていない）"},
      {kRpg, "1 +", "式が途中で終わっています"},
      {kRpg, "1 + * 2", "5 字目の '*' の前に値がありません"},
      {kRpg, "a = 1", "3 字目の = は == と書きます"},
      {kRpg, "a & b", "3 字目の & は && と書きます"},
      {kSim, "a | b", "3 字目の | は || と書きます"},
      {kRpg, "1 # 2", "3 字目の '#' を読めません"},
      {kRpg, "a + .x", "5 字目の '.' を読めません"},
      {kSim, "a + .5", "5 字目の '.' を読めません"},
      {kRpg, "foo(1)", "1 字目の関数 'foo' は使えません（使える関数: min max floor ceil round abs clamp rand randi chance）"},
      {kSim, "floor(1)", "1 字目の関数 'floor' は使えません（SimGame の式で使える関数: rand max min max_aff max_heart）"},
      {kRpg, "clamp(1, 2)", "1 字目の clamp の引数は 3 つです（今は 2 つ）"},
      {kSim, "max_aff(1)", "1 字目の max_aff の引数は 0 つです（今は 1 つ）"},
      {kSim, "max(1, 2, 3)", "1 字目の max の引数は 2 つです（今は 3 つ）"},
      {kRpg, "min(1)", "1 字目の min の引数は 2 つ以上です（今は 1 つ）"},
      {kRpg, "1 + max(1", "式が途中で終わっています（8 字目の ( が閉じていない）"},
      {kRpg, "min(1 2)", "7 字目に ) がありません（min の引数の続き）"},
      {kRpg, MinOf(33), "1 字目の min の引数は 32 つまでです（今は 33 つ）"},
      {kRpg, MinOf(65), "式が複雑すぎます（計算の途中の数が 64 を越える）"},
      {kSim, "a ? b : c", "3 字目の ? : は SimGame の式では使えません"},
      {kRpg, "a ? b", "式が途中で終わっています（3 字目の ? の : が無い）"},
      {kRpg, "a ? b c", "7 字目に : がありません（3 字目の ? の続き）"},
      {kSim, "+1", "1 字目の '+' の前に値がありません"},
      {kSim, "1 < 2 < 3", "7 字目の '<' が余計です（演算子が足りない？）"},
      {kRpg, Repeat("(", 32) + "1" + Repeat(")", 32), "式の入れ子が深すぎます"},
      {kRpg, Repeat("-", 63) + "1", "式の入れ子が深すぎます"},
      // The first problem in reading order wins, lexical ones included.
      {kRpg, "1 2x", "3 字目の数の後ろに字が続いています（'2x'）"},
      {kRpg, "2x + #", "1 字目の数の後ろに字が続いています（'2x'）"},
      {kSim, "1 < 2 < あ", "7 字目の '<' が余計です（演算子が足りない？）"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompileError(c.text, c.dialect), c.error) << (c.dialect == kSim ? "sim: " : "rpg: ") << c.text;
  }
}

TEST(RpgFormula, TextsAtTheLimitsCompile) {
  // Several of these sit one step inside a limit that the table of messages crosses: 31 brackets
  // against 32, 62 minus signs against 63, 32 arguments against 33.
  const std::vector<std::pair<int, std::string>> texts = {
      {kRpg, ".5"},
      {kRpg, "5."},
      {kRpg, "あい"},
      {kSim, "1000000000"},
      {kRpg, Repeat("(", 31) + "1" + Repeat(")", 31)},
      {kSim, Repeat("(", 31) + "1" + Repeat(")", 31)},
      {kRpg, Repeat("-", 62) + "1"},
      {kRpg, MinOf(32)},
      {kRpg, "1 < 2 < 3"},
  };
  for (const auto& [dialect, text] : texts) EXPECT_EQ(CompileError(text, dialect), "") << text;
  EXPECT_EQ(Value(".5", kRpg), 0.5);
  EXPECT_EQ(Value("5.", kRpg), 5.0);
  // An even number of minus signs cancels out.
  EXPECT_EQ(Value(Repeat("-", 62) + "1", kRpg), 1.0);
}

TEST(RpgFormula, FailedCompileKeepsSourceAndNewNamesAndEvaluatesToZero) {
  FormulaNameTable table;
  RpgFormula formula;
  std::string error;
  // Gives f.x index 0 and a index 1; the failing text then adds b and c as 2 and 3.
  ASSERT_TRUE(formula.Compile("f.x + a", &table, &error, kRpg));
  EXPECT_FALSE(formula.Compile("b + c +", &table, &error, kRpg));
  EXPECT_EQ(error, "式が途中で終わっています");
  EXPECT_EQ(formula.source, "b + c +");
  // The earlier program is dropped, so a failed compile never leaves the old formula running under
  // the new source.
  EXPECT_TRUE(formula.program.empty());
  EXPECT_TRUE(formula.usedNames.empty());
  EXPECT_TRUE(formula.formulaRefs.empty());
  EXPECT_EQ(table.names, (std::vector<std::string>{"f.x", "a", "b", "c"}));
  RecordingFormulaHost host;
  EXPECT_EQ(formula.Evaluate(&host, 0, false), 0.0);
  // An empty program asks the host for nothing.
  EXPECT_EQ(host.Calls(), 0);
  // A later success reports no error.
  EXPECT_TRUE(formula.Compile("c", &table, &error, kSim));
  EXPECT_EQ(error, "");
  // Still 3, because the failed compile left c in the table.
  EXPECT_EQ(formula.usedNames, (std::vector<int>{3}));
}

TEST(RpgFormula, NameListsAndSharedTable) {
  FormulaNameTable table;
  const RpgFormula first = Compiled("a + a * b", kRpg, &table);
  // Each name is listed once, in order of first use.
  EXPECT_EQ(first.usedNames, (std::vector<int>{0, 1}));
  const RpgFormula refs = Compiled("f.x + f.x + b", kRpg, &table);
  // References, unlike names, are listed once per use.
  EXPECT_EQ(refs.formulaRefs, (std::vector<std::string>{"x", "x"}));
  // f.x also takes a slot in the name table, index 2, and comes first because the text uses it
  // before b.
  EXPECT_EQ(refs.usedNames, (std::vector<int>{2, 1}));
  EXPECT_EQ(StringAtOrEmpty(table.names, 2), "f.x");
  // In the sim dialect f.x is a plain name, and so is f. alone in the RPG one.
  const RpgFormula sim = Compiled("f.x", kSim, &table);
  EXPECT_TRUE(sim.formulaRefs.empty());
  EXPECT_EQ(sim.usedNames, (std::vector<int>{2}));
  EXPECT_EQ(sim.program.front().op, static_cast<std::uint8_t>(FormulaOp::PushVariable));
  const RpgFormula bare = Compiled("f.", kRpg, &table);
  EXPECT_TRUE(bare.formulaRefs.empty());
  EXPECT_EQ(table.names.back(), "f.");
  const RpgFormula calls = Compiled("max(a, min(b, 1)) + max(1, 2) + max_aff()", kSim, &table);
  // Listed in reading order, the outer max before the min inside it, and the second max adds no
  // entry.
  EXPECT_EQ(calls.hostFunctions, (std::vector<std::string>{"max", "min", "max_aff"}));
  table.Clear();
  EXPECT_TRUE(table.names.empty());
  EXPECT_TRUE(table.index.empty());
}

// A copy from a compiled set is the program that compiling the text against
// the owner's table makes, whatever that table holds already.
TEST(RpgFormula, CompiledSetCopiesMatchCompilingAgainstTheOwnersTable) {
  const std::vector<std::string> texts = {"a.atk * 2 - b.def + a.atk", "f.heal + s.power * (b.def > 3)",
                                          "clamp(x, 0, 1) + y", "a.luk / 200", "1 +", "0.5"};
  // Compiled once, without any owner's table, so CopyTo has to translate the indexes for each
  // table it is given.
  const CompiledFormulaSet set(texts, kRpg);
  // An empty table, one with an unrelated name in it, and one whose order differs from the texts.
  // With {"b.def", "zz"}, a.atk becomes index 2 instead of 0.
  const std::vector<std::vector<std::string>> seeds = {{}, {"b.def", "zz"}, {"y", "a.atk", "f.heal"}};
  for (const std::vector<std::string>& seed : seeds) {
    FormulaNameTable compiledTable, copiedTable;
    for (const std::string& name : seed) {
      compiledTable.Intern(name);
      copiedTable.Intern(name);
    }
    // Both tables keep growing from text to text, so later copies also meet the names that earlier
    // ones added.
    for (const std::string& text : texts) {
      SCOPED_TRACE(text + " after " + std::to_string(seed.size()) + " names");
      RpgFormula compiled, copied;
      std::string error;
      const bool compiles = compiled.Compile(text, &compiledTable, &error, kRpg);
      // False is expected just for the text that does not compile, "1 +".
      ASSERT_EQ(set.CopyTo(text, &copiedTable, &copied), compiles);
      if (!compiles) {
        // Left to the owner: it compiles the text and gets the message.
        copied.Compile(text, &copiedTable, &error, kRpg);
        continue;
      }
      EXPECT_EQ(copied.source, compiled.source);
      EXPECT_EQ(copied.usedNames, compiled.usedNames);
      EXPECT_EQ(copied.formulaRefs, compiled.formulaRefs);
      // Has to stop the test on a mismatch, since the loop below indexes both programs with one
      // counter.
      ASSERT_EQ(copied.program.size(), compiled.program.size());
      for (std::size_t i = 0; i < compiled.program.size(); ++i) {
        EXPECT_EQ(copied.program[i].op, compiled.program[i].op) << i;
        EXPECT_EQ(copied.program[i].operand, compiled.program[i].operand) << i;
        EXPECT_EQ(copied.program[i].value, compiled.program[i].value) << i;
      }
      // Names must be added in the same order, or indexes handed out later would differ.
      EXPECT_EQ(copiedTable.names, compiledTable.names);
      RecordingFormulaHost host;
      EXPECT_EQ(copied.Evaluate(&host, 0, true), compiled.Evaluate(&host, 0, true));
    }
  }
  FormulaNameTable untouched;
  RpgFormula out;
  // The set is looked up by whole text: a.atk occurs inside its formulas but is not one of them. A
  // miss leaves both the table and the output as they were.
  EXPECT_FALSE(set.CopyTo("a.atk", &untouched, &out));
  EXPECT_TRUE(untouched.names.empty());
  EXPECT_TRUE(out.program.empty());
}

TEST(RpgFormula, RpgValues) {
  // Comparisons chain from the left, so 1 < 2 < 3 is 1 < 3, while ? : groups from the right.
  // Logical operators give 1 or 0, never the operand. Halves round away from zero, % takes the
  // sign of the left side, clamp with its bounds reversed gives the lower bound argument, 10 here,
  // and randi with reversed bounds gives its first argument.
  const std::vector<std::pair<std::string, double>> cases = {
      {"1 + 2 * 3", 7},      {"(1 + 2) * 3", 9},      {"10 - 4 - 3", 3},      {"2 * -3", -6},
      {"+5", 5},             {"7 / 2", 3.5},          {"-7 % 2", -1},         {"1 < 2 < 3", 1},
      {"1 == 1 != 0", 1},    {"2 && 3", 1},           {"0 || 0", 0},          {"0 || 7", 1},
      {"!0", 1},             {"!5", 0},               {"1 ? 2 : 3", 2},       {"0 ? 1 : 0 ? 2 : 3", 3},
      {"0 ? 1 : 1 ? 2 : 3", 2}, {"clamp(5, 10, 0)", 10}, {"clamp(-1, 0, 4)", 0}, {"min(2, 1, 3)", 1},
      {"max(1, 5, 2)", 5},   {"floor(-1.5)", -2},     {"ceil(1.2)", 2},       {"round(2.5)", 3},
      {"round(-2.5)", -3},   {"abs(-3)", 3},          {"randi(6, 1)", 6},     {"chance(0)", 0},
      {"chance(1.5)", 1},    {"chance(-1)", 0},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(Value(text, kRpg), value) << text;
}

TEST(RpgFormula, SimValuesWrapInThirtyTwoBits) {
  // 3000000000 does not fit in 32 bits and wraps to -1294967296. The smallest integer is built by
  // subtraction because a literal may not exceed 1000000000; dividing it by -1 or negating it
  // wraps back to itself. Division truncates toward zero, so -7 / 2 is -3.
  const std::vector<std::pair<std::string, double>> cases = {
      {"7 / 0", 0},
      {"7 % 0", 0},
      {"-7 / 2", -3},
      {"-7 % 2", -1},
      {"1000000000 * 3", 3000000000.0 - 4294967296.0},
      {"(0 - 1000000000 * 2 - 147483648) / (0 - 1)", -2147483648.0},
      {"(0 - 1000000000 * 2 - 147483648) % (0 - 1)", 0},
      {"-(0 - 1000000000 * 2 - 147483648)", -2147483648.0},
      {"2 && 0 || 1", 1},
      {"1 < 2 && 3 > 2", 1},
      {"!0 + !7", 1},
      {"5 == 5", 1},
  };
  for (const auto& [text, value] : cases) EXPECT_EQ(Value(text, kSim), value) << text;
  RecordingFormulaHost host;
  EXPECT_EQ(Compiled("7 / 0", kSim).Evaluate(&host, 0, false), 0.0);
  // The sim dialect gives 0 for a zero divisor without telling the host, unlike the RPG one.
  EXPECT_EQ(host.divisions, 0);
}

TEST(RpgFormula, DivisionByZeroIsNotedOncePerInstruction) {
  // Negative zero counts as zero too.
  for (const char* text : {"1 / 0", "5 % 0", "1 / -0"}) {
    RecordingFormulaHost host;
    EXPECT_EQ(Compiled(text, kRpg).Evaluate(&host, 0, false), 0.0) << text;
    EXPECT_EQ(host.divisions, 1) << text;
  }
}

TEST(RpgFormula, ShortCircuitsSkipTheRightSide) {
  struct Case {
    int dialect;
    const char* text;
    double value;
    int rightSideCalls;
  };
  // f.x costs one host call if it is reached, and so does a. The RPG dialect skips the side that
  // cannot matter; the sim dialect evaluates both, so "0 && a" still reads a once. The reference
  // reads 100, yet "1 && f.x" gives 1.
  const Case cases[] = {
      {kRpg, "0 && f.x", 0, 0}, {kRpg, "1 || f.x", 1, 0}, {kRpg, "1 && f.x", 1, 1},
      {kRpg, "0 ? f.x : 2", 2, 0}, {kSim, "0 && a", 0, 1},  {kSim, "1 || a", 1, 1},
  };
  for (const Case& c : cases) {
    RecordingFormulaHost host;
    EXPECT_EQ(Compiled(c.text, c.dialect).Evaluate(&host, 0, false), c.value) << c.text;
    EXPECT_EQ(host.Calls(), c.rightSideCalls) << c.text;
  }
}

TEST(RpgFormula, RandomDrawsAdvanceTheHostStream) {
  RecordingFormulaHost host;
  // A copy that is stepped by hand alongside the host's stream. The evaluations below must keep
  // this order, as each one starts where the last stopped.
  Pcg32 expected = host.stream;
  const double u = static_cast<double>(expected.Next() >> 8) / 16777216.0;
  EXPECT_EQ(Compiled("rand(2, 4)", kRpg).Evaluate(&host, 0, false), 2.0 + 2.0 * u);
  // Both bounds are included: a draw below 6 plus 1 gives 1 to 6.
  const double roll = 1.0 + Pcg32NextBelow(expected, 6);
  EXPECT_EQ(Compiled("randi(1, 6)", kRpg).Evaluate(&host, 0, false), roll);
  // This range holds 2^32 values, a count that 32 bits cannot store, so the raw draw is the offset
  // from the lower bound. A draw of 0 gives -2147483648, and 0x80000000 wraps round to 0.
  const std::uint32_t out = expected.Next();
  EXPECT_EQ(Compiled("randi(-2147483648, 2147483647)", kRpg).Evaluate(&host, 0, false),
            static_cast<double>(static_cast<std::int32_t>(0x80000000u + out)));
  const double p = static_cast<double>(expected.Next() >> 8) / 16777216.0;
  EXPECT_EQ(Compiled("chance(0.5)", kRpg).Evaluate(&host, 0, false), 0.5 > p ? 1.0 : 0.0);
  // Equal states show that no evaluation drew more or fewer numbers than predicted.
  EXPECT_EQ(host.stream.state, expected.state);
  EXPECT_EQ(host.randoms, 4);
  // Equal bounds ask for the stream but draw nothing; NaN bounds do not ask.
  const std::uint64_t state = host.stream.state;
  EXPECT_EQ(Compiled("randi(3, 3)", kRpg).Evaluate(&host, 0, false), 3.0);
  EXPECT_EQ(host.stream.state, state);
  EXPECT_EQ(host.randoms, 5);
  // Stands for 1e300. Its square overflows to infinity, and infinity minus infinity is NaN, which
  // gets a NaN bound out of plain literals.
  const std::string big = "1" + std::string(300, '0');
  const RpgFormula nan_bound = Compiled("randi(" + big + " * " + big + " - " + big + " * " + big + ", 3)", kRpg);
  EXPECT_EQ(nan_bound.Evaluate(&host, 0, false), 0.0);
  EXPECT_EQ(host.randoms, 5);
}

TEST(RpgFormula, NoRandomModeReachesNestedFormulasOnItsThreadOnly) {
  const std::vector<std::pair<std::string, double>> cases = {
      {"rand(0, 1)", 0.5}, {"randi(1, 6)", 3}, {"randi(6, 1)", 6}, {"chance(0.3)", 0.3}, {"chance(0)", 0},
  };
  for (const auto& [text, value] : cases) {
    RecordingFormulaHost host;
    EXPECT_EQ(Compiled(text, kRpg).Evaluate(&host, 0, true), value) << text;
    EXPECT_EQ(host.randoms, 0) << text;
  }
  // The sim host function rand is the truncated middle, without a call.
  RecordingFormulaHost sim_host;
  // 7 / 2 truncates to 3 and -3 / 2 to -1, so the sum is 2.
  EXPECT_EQ(Compiled("rand(6, 1) + rand(0, 0 - 3)", kSim).Evaluate(&sim_host, 0, true), 3.0 - 1.0);
  EXPECT_TRUE(sim_host.functions.empty());
  // With randomness allowed, the same text goes to the host as an ordinary function call.
  EXPECT_EQ(Compiled("rand(6, 1)", kSim).Evaluate(&sim_host, 0, false), 42.0);
  ASSERT_EQ(sim_host.functions.size(), 1u);
  EXPECT_EQ(sim_host.functions[0].second, (std::vector<double>{6, 1}));

  // A referenced formula evaluated by the host with no-random false still
  // runs without randomness under a no-random outer evaluation.
  const RpgFormula inner = Compiled("rand(0, 1)", kRpg);
  const RpgFormula outer = Compiled("f.inner", kRpg);
  RecordingFormulaHost host;
  host.nested = &inner;
  EXPECT_EQ(outer.Evaluate(&host, 0, true), 0.5);
  EXPECT_EQ(host.randoms, 0);
  // The mode ends with the evaluation that set it; the same formula on the same host now draws.
  EXPECT_NE(outer.Evaluate(&host, 0, false), 0.5);
  EXPECT_EQ(host.randoms, 1);

  // Another thread draws while this one is inside a no-random evaluation.
  class ThreadingHost final : public IRpgFormulaHost {
   public:
    double Variable(int /*index*/) override { return 0.0; }
    double CallFormula(const std::string& /*name*/, int /*depth*/) override {
      // This runs while the outer no-random evaluation is still on the calling thread's stack. The
      // false must count here, because the mode belongs to the other thread.
      std::thread other([this] { otherValue = inner->Evaluate(&drawing, 0, false); });
      // Joining before the return keeps `this` valid for the thread and makes otherValue ready to
      // read.
      other.join();
      return 0.0;
    }
    Pcg32* Random() override { return nullptr; }

    // Not owned, and must be set before the outer formula is evaluated.
    const RpgFormula* inner = nullptr;
    RecordingFormulaHost drawing;
    double otherValue = -1.0;
  } threading;
  threading.inner = &inner;
  EXPECT_EQ(outer.Evaluate(&threading, 0, true), 0.0);
  // The single request shows that the thread did run and was allowed to draw.
  EXPECT_EQ(threading.drawing.randoms, 1);
  EXPECT_NE(threading.otherValue, 0.5);
}

TEST(RpgFormula, ReferenceDepth) {
  const RpgFormula plain = Compiled("a + 1", kRpg);
  RecordingFormulaHost deep;
  // Depth 9 is past the limit, so the whole formula gives 0 and not even a is read.
  EXPECT_EQ(plain.Evaluate(&deep, 9, false), 0.0);
  EXPECT_EQ(deep.Calls(), 0);

  const RpgFormula ref = Compiled("f.x + 1", kRpg);
  RecordingFormulaHost at_eight;
  // At depth 8 the formula itself runs, but its reference would need depth 9 and reads 0: 0 + 1 is
  // 1.
  EXPECT_EQ(ref.Evaluate(&at_eight, 8, false), 1.0);
  EXPECT_TRUE(at_eight.references.empty());
  RecordingFormulaHost at_seven;
  // The reference is passed on at depth 8, the last one allowed: 100 + 1 is 101.
  EXPECT_EQ(ref.Evaluate(&at_seven, 7, false), 101.0);
  ASSERT_EQ(at_seven.references.size(), 1u);
  EXPECT_EQ(at_seven.references[0], (std::pair<std::string, int>{"x", 8}));
}

TEST(RpgFormula, SimFunctionArgumentsInOrderAndFailedCallsReadZero) {
  class RefusingHost final : public IRpgFormulaHost {
   public:
    double Variable(int /*index*/) override { return 0.0; }
    double CallFormula(const std::string& /*name*/, int /*depth*/) override { return 0.0; }
    Pcg32* Random() override { return nullptr; }
  } refusing;
  // This host does not override CallFunction, so the call counts as failed and reads 0, leaving 0
  // + 1.
  EXPECT_EQ(Compiled("max(3, 4) + 1", kSim).Evaluate(&refusing, 0, false), 1.0);
  // A host without a stream answers as the no-random mode does.
  EXPECT_EQ(Compiled("rand(0, 1)", kRpg).Evaluate(&refusing, 0, false), 0.5);

  RecordingFormulaHost host;
  // The arguments are a, which reads 1, and 2 + 3. The 7 waiting on the stack must not be taken as
  // an argument, and the host's 42 is then subtracted from it.
  EXPECT_EQ(Compiled("7 - min(a, 2 + 3)", kSim).Evaluate(&host, 0, false), 7.0 - 42.0);
  ASSERT_EQ(host.functions.size(), 1u);
  EXPECT_EQ(host.functions[0].first, "min");
  EXPECT_EQ(host.functions[0].second, (std::vector<double>{1, 5}));
}

TEST(RpgFormula, HandMadeProgramsStayInsideTheStack) {
  RpgFormula formula;
  // Set directly, past the checks of Compile: 70 pushes exceed the 64 pending values a compiled
  // text may need.
  formula.program.assign(70, FormulaInstr{static_cast<std::uint8_t>(FormulaOp::PushNumber), 0, 1.0});
  RecordingFormulaHost host;
  EXPECT_EQ(formula.Evaluate(&host, 0, false), 0.0);
  // An Add with nothing to add and a jump to before the start. The result is 0, so the 9 after the
  // jump is not returned.
  formula.program = {{static_cast<std::uint8_t>(FormulaOp::Add), 0, 0.0},
                     {static_cast<std::uint8_t>(FormulaOp::Jump), -5, 0.0},
                     {static_cast<std::uint8_t>(FormulaOp::PushNumber), 0, 9.0}};
  EXPECT_EQ(formula.Evaluate(&host, 0, false), 0.0);
  // Operand 99 has no entry in the empty hostFunctions, and the stack is empty although the
  // instruction carries 5. The host is still called, without arguments, and its answer is the
  // result.
  formula.program = {{static_cast<std::uint8_t>(FormulaOp::CallFunction), 99, 5.0}};
  EXPECT_EQ(formula.Evaluate(&host, 0, false), 42.0);
  ASSERT_EQ(host.functions.size(), 1u);
  EXPECT_EQ(host.functions[0].first, "");
  EXPECT_TRUE(host.functions[0].second.empty());
}

TEST(RpgFormula, FloorToIntAtLeastAndStringAtOrEmpty) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The value is floored first and then raised to the minimum: -0.5 becomes -1, which stands above
  // -5 but turns into 0 when the minimum is 0. NaN and both infinities give the minimum, while a
  // large finite value such as 1e10 stops at the greatest int.
  const std::vector<std::pair<std::pair<double, int>, int>> cases = {
      {{nan, 1}, 1}, {{inf, 0}, 0}, {{-inf, 0}, 0}, {{3.7, 0}, 3}, {{-0.5, -5}, -1}, {{-0.5, 0}, 0},
      {{1e10, 0}, 2147483647},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(FloorToIntAtLeast(in.first, in.second), out) << in.first;
  const std::vector<std::string> names = {"a", "b"};
  EXPECT_EQ(StringAtOrEmpty(names, 1), "b");
  // Indexes on both sides of the list, -1 and 2 for two entries, are accepted and give an empty
  // string.
  EXPECT_EQ(StringAtOrEmpty(names, -1), "");
  EXPECT_EQ(StringAtOrEmpty(names, 2), "");
}

}  // namespace
}  // namespace torvex::rpg
