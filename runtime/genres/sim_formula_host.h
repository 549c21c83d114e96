// The host of sim-dialect formulas (a definition with formula = v2, and every
// definition read from tables): the sim's names and its five functions bound
// to the formula engine, and the evaluation that compiles a text, checks its
// names against the definition and runs it. One host lives on the stack for
// one evaluation and owns nothing.
#pragma once

#include <string>
#include <vector>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/formula/rpg_formula.h"
#include "runtime/game2d/formula/rpg_formula_host.h"
#include "runtime/genres/sim/sim_rules.h"

namespace torvex::sim {

class SimFormulaHost final : public rpg::IRpgFormulaHost {
 public:
  SimFormulaHost(const std::vector<std::string>& names, const SimRules& rules, const SimVars& variables,
                 bool no_random)
      : names(names), rules(rules), variables(variables), no_random(no_random) {}

  /// ResolveSimName of the name list's entry `index`; 0 for an index
  /// outside the list or a name that does not resolve.
  double Variable(int index) override;
  /// The sim has no named formulas.
  double CallFormula(const std::string& /*name*/, int /*depth*/) override { return 0.0; }
  /// The sim dialect never draws from it; it is there for the interface.
  Pcg32* Random() override { return &generator; }
  /// Integer division by zero gives 0 in the sim dialect; nothing to note.
  void NoteDivisionByZero(const rpg::RpgFormula& /*formula*/) override {}
  /// rand(a, b), max(a, b), min(a, b), max_aff() and max_heart() on the
  /// arguments truncated to int; false (value 0) for any other call.
  bool CallFunction(const std::string& name, const std::vector<double>& arguments, double* out) override;

  const std::vector<std::string>& names;
  const SimRules& rules;
  const SimVars& variables;
  bool no_random = false;
  Pcg32 generator = rpg::kFormulaHostRandomStart;
};

/// True when `name` resolves against `data` with no variables and no
/// random draws; that depends on the definition only.
bool IsKnownSimName(const SimData& data, const std::string& name);

/// Compiles `text` in the sim dialect, refuses the first name the
/// definition does not know ("知らない名前です: " and the name) before
/// anything runs, then evaluates it; the result truncated to int.
bool EvaluateSimFormula(const SimRules& rules, const SimVars& variables, const std::string& text, int* value,
                        std::string* error, bool no_random);

}  // namespace torvex::sim
