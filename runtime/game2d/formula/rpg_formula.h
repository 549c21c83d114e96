// Author formulas of the 2D genre modes: a short expression is compiled once
// into a flat instruction program and evaluated against a host that answers
// its names, formula references, host functions and random draws.
//
// Two dialects, fixed at compile time:
//   Rpg (0)  doubles; comparisons, && and || with short-circuit, ? :;
//            min max floor ceil round abs clamp rand randi chance;
//            "f.name" refers to another formula; names may hold non-ASCII.
//   Sim (1)  32-bit integers wrapping around; literals up to 1000000000;
//            at most one comparison per operand of && and ||; ASCII names;
//            rand max min max_aff max_heart, carried out by the host.
//
// Compiling appends to a FormulaNameTable shared by all formulas of one
// owner, so two compiles against one table must not overlap. Evaluation only
// reads the formula and may re-enter it through a formula reference.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace torvex {
struct Pcg32;
}

namespace torvex::rpg {

enum class FormulaDialect : int { Rpg = 0, Sim = 1 };

/// Instruction codes. "b" is the top of the value stack, "a" the one below;
/// a binary code pops both and pushes one result.
enum class FormulaOp : std::uint8_t {
  PushNumber = 1,     // push value
  PushVariable,       // push host Variable(operand)
  CallFormula,        // push host CallFormula(formulaRefs[operand], depth + 1), 0 past depth 8
  Negate,
  Not,                // 1 if top == 0, else 0
  ToBool,             // 0 if top == 0, else 1
  Add,
  Sub,
  Mul,
  Div,                // b == 0: 0 and the host is told
  Mod,                // fmod; b == 0 as for Div
  Equal,
  NotEqual,
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
  AndJump,            // top == 0: keep it, jump to operand; else pop
  OrJump,             // top != 0: make it 1, jump to operand; else pop
  JumpIfZero,         // pop; jump to operand when it was 0
  Jump,
  Min,
  Max,
  Floor,
  Ceil,
  Round,              // halves away from zero
  Abs,
  Clamp,              // x lo hi -> lo if lo > min(x, hi)
  Rand,
  RandInt,
  Chance,
  IntAdd,             // 32-bit codes: operands saturate to int32, results wrap
  IntSub,
  IntMul,
  IntDiv,             // truncated; 0 for a zero divisor, the host is not told
  IntMod,
  IntNegate,
  IntAnd,
  IntOr,
  CallFunction,       // host function hostFunctions[operand] with value arguments
};

struct FormulaInstr {
  std::uint8_t op = 0;
  /// Jump target, name-table index, formulaRefs / hostFunctions index, or
  /// the argument count of a built-in call.
  std::int32_t operand = 0;
  /// The literal of PushNumber, the argument count of CallFunction.
  double value = 0.0;
};

/// The names of every formula of one owner; a name's position is its
/// variable index, and indexes never change until Clear.
struct FormulaNameTable {
  std::vector<std::string> names;
  std::unordered_map<std::string, int> index;

  /// The name's index, adding it at the end when it is new.
  int Intern(const std::string& name);
  void Clear();
};

class RpgFormula;

/// What a formula reads while it runs. Hosts are short-lived and must keep
/// the random stream they hand out valid while they are used.
class IRpgFormulaHost {
 public:
  virtual ~IRpgFormulaHost() = default;
  /// The value of entry `index` of the name table the formula was compiled against.
  virtual double Variable(int index) = 0;
  /// The value of the named formula, evaluated at `depth` (at most 8).
  virtual double CallFormula(const std::string& name, int depth) = 0;
  /// The stream that rand, randi and chance advance; null answers as in the
  /// no-random mode.
  virtual Pcg32* Random() = 0;
  /// Told once per division or remainder by zero (RPG dialect).
  virtual void NoteDivisionByZero(const RpgFormula& formula);
  /// A sim-dialect host function; false (out 0) when the name or the
  /// argument count is not known.
  virtual bool CallFunction(const std::string& name, const std::vector<double>& arguments, double* out);
};

class RpgFormula final {
 public:
  /// Compiles `text`; false with the first error (a character position and
  /// " 字目..." in most messages) and an empty program, which evaluates to 0.
  /// New names join `table` even when compiling fails. Dialect 1 is Sim,
  /// anything else Rpg.
  bool Compile(const std::string& text, FormulaNameTable* table, std::string* error, int dialect);
  /// Top-level callers pass depth 0; hosts pass the depth they were given.
  /// `noRandom` (or an outer no-random evaluation on this thread) makes
  /// rand the middle of its range, randi the rounded-down middle and
  /// chance its probability.
  double Evaluate(IRpgFormulaHost* host, int depth, bool noRandom) const;
  /// Empties the program and the three name lists; the source stays.
  void Reset();

  std::string source;
  std::vector<FormulaInstr> program;
  /// Name-table index of every name used (formula references with their
  /// "f."), each once, in order of first appearance.
  std::vector<int> usedNames;
  /// The name after "f." of each formula reference, one entry per occurrence.
  std::vector<std::string> formulaRefs;
  /// Distinct sim-dialect function names in order of first use.
  std::vector<std::string> hostFunctions;
  int dialect = static_cast<int>(FormulaDialect::Rpg);
};

/// Formulas compiled once from fixed texts, for owners that would otherwise
/// compile the same built-in texts on every load. Immutable once made, so
/// one set may serve any number of owners at a time.
class CompiledFormulaSet final {
 public:
  /// Compiles every text in `dialect`; a text that does not compile is left
  /// out, so its owners compile it themselves and see its error.
  CompiledFormulaSet(const std::vector<std::string>& texts, int dialect);
  /// Sets `out` to the compiled `text` as compiling it against `table` would
  /// (its names join `table` in order of first use); false, `out` and
  /// `table` untouched, for a text outside the set.
  bool CopyTo(const std::string& text, FormulaNameTable* table, RpgFormula* out) const;
 private:
  FormulaNameTable m_names;
  std::unordered_map<std::string, RpgFormula> m_formulas;
};

/// x truncated toward zero into an int32: 0 for NaN, the nearest end of
/// the range beyond it.
std::int32_t FormulaToInt32(double x);
/// The minimum for NaN, infinities and floors below it; floor(x) capped at
/// 2147483647 otherwise.
int FloorToIntAtLeast(double x, int minimum);
/// Element i, or an empty string when i is out of range.
const std::string& StringAtOrEmpty(const std::vector<std::string>& v, int i);

}  // namespace torvex::rpg
