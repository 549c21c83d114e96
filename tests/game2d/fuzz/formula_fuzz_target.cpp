// Fuzz entry of author formulas: the first byte picks the dialect (odd: sim),
// the rest is the text. A compile answers either success or one message with
// an empty program; whatever compiled evaluates with and without randomness,
// with references that lead back to the formula itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/game2d/formula/rpg_formula.h"
#include "runtime/game2d/formula/rpg_formula_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace torvex::rpg;
  if (size == 0) return 0;
  const int dialect = (data[0] & 1u) != 0 ? 1 : 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  FormulaNameTable table;
  RpgFormula formula;
  std::string error;
  const bool ok = formula.Compile(text, &table, &error, dialect);
  if (ok == !error.empty() || formula.source != text) std::abort();
  if (!ok && (!formula.program.empty() || !formula.usedNames.empty() || !formula.formulaRefs.empty())) std::abort();
  for (const int used : formula.usedNames) {
    if (used < 0 || static_cast<std::size_t>(used) >= table.names.size()) std::abort();
  }
  RpgFormulaSimpleHost host;
  host.table = &table;
  for (std::size_t i = 0; i < table.names.size(); ++i) host.values[table.names[i]] = static_cast<double>(i) - 1.5;
  // Many references to itself would branch at every level: a budget of
  // resolves keeps one input's time bounded.
  int resolves = 0;
  host.formulaResolver = [&](const std::string&) -> const RpgFormula* {
    return ++resolves <= 256 ? &formula : nullptr;
  };
  (void)formula.Evaluate(&host, 0, false);
  (void)formula.Evaluate(&host, 0, true);
  return 0;
}
