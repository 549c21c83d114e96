// The formula host of one-off evaluations: plain names from a value map,
// formula references through a resolver, and a count of divisions by zero.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/formula/rpg_formula.h"

namespace torvex::rpg {

/// The random stream every one-off evaluation starts from, so the same text
/// gives the same draws on every call.
inline constexpr Pcg32 kFormulaHostRandomStart{0x547b9c60e9d94b0fULL, 0xb47c73972972b7b7ULL};

class RpgFormulaSimpleHost final : public IRpgFormulaHost {
 public:
  /// The value of the table's name at `index` in `values`; 0 when none.
  double Variable(int index) override;
  /// The resolver's formula evaluated on this host at `depth`; 0 without a
  /// resolver, past depth 8 or for an unknown name.
  double CallFormula(const std::string& name, int depth) override;
  Pcg32* Random() override { return &random; }
  void NoteDivisionByZero(const RpgFormula& formula) override;

  /// The table the evaluated formulas were compiled against (not owned).
  const FormulaNameTable* table = nullptr;
  Pcg32 random = kFormulaHostRandomStart;
  std::unordered_map<std::string, double> values;
  /// Null when there is no formula of that name; may be empty.
  std::function<const RpgFormula*(const std::string&)> formulaResolver;
  int divisionByZeroCount = 0;
};

}  // namespace torvex::rpg
