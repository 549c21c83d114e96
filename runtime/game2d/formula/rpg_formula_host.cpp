/*
 * Answers a running formula's names from a value map and runs its formula references on this same
 * host, so nested formulas share one set of values, one random stream and one count of zero
 * divisions.
 */
#include "runtime/game2d/formula/rpg_formula_host.h"

namespace torvex::rpg {

double RpgFormulaSimpleHost::Variable(int index) {
  if (table == nullptr) return 0.0;
  const std::string& name = StringAtOrEmpty(table->names, index);
  if (name.empty()) return 0.0;
  const auto found = values.find(name);
  return found == values.end() ? 0.0 : found->second;
}

double RpgFormulaSimpleHost::CallFormula(const std::string& name, int depth) {
  if (!formulaResolver || depth > 8) return 0.0;
  const RpgFormula* formula = formulaResolver(name);
  return formula == nullptr ? 0.0 : formula->Evaluate(this, depth, false);
}

void RpgFormulaSimpleHost::NoteDivisionByZero(const RpgFormula& /*formula*/) { ++divisionByZeroCount; }

}  // namespace torvex::rpg
