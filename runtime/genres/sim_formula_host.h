// The host of sim-dialect formulas: sim value names, the five sim functions
// and the no-random choice of the caller; and the name check run on a
// compiled formula's names before it is evaluated.
#pragma once

#include <string>
#include <vector>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/formula/rpg_formula.h"
#include "runtime/game2d/formula/rpg_formula_host.h"
#include "runtime/genres/sim_values_context.h"

namespace torvex::sim {

/// Draws nothing: every range answers its low end.
class SimNoRandom final : public ISimRandom {
 public:
  int Range(int lo, int /*hi*/) override { return lo; }
};

class SimFormulaHost final : public rpg::IRpgFormulaHost {
 public:
  /// ReadSimValue of the table's name at `index`; 0 for an unknown name or index.
  double Variable(int index) override;
  double CallFormula(const std::string& /*name*/, int /*depth*/) override { return 0.0; }
  Pcg32* Random() override { return &random; }
  /// rand(a, b), max(a, b), min(a, b), max_aff() and max_heart() on
  /// arguments truncated to int; false for any other name or count.
  bool CallFunction(const std::string& name, const std::vector<double>& arguments, double* out) override;

  const rpg::FormulaNameTable* table = nullptr;  // not owned
  const SimValueContext* context = nullptr;      // not owned
  const SimStateMap* state = nullptr;            // not owned
  bool noRandom = false;
  /// No sim instruction draws from it; it is there for the interface.
  Pcg32 random = rpg::kFormulaHostRandomStart;
};

/// True when `name` is a sim value name of `game`, read against an empty
/// state and no random draws.
bool IsKnownSimName(const SimData& game, const std::string& name);

}  // namespace torvex::sim
