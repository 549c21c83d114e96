/*
 * Binds sim names and functions to the formula engine and evaluates one formula text at a time.
 * EvaluateSimFormula compiles the text, checks the names it uses against the definition, then runs
 * it through a SimFormulaHost that reads variables by index and calls functions. The check has to
 * come first because the host answers 0 for a name that does not resolve, so a misspelt name would
 * otherwise pass unnoticed.
 */
#include "runtime/genres/sim_formula_host.h"

#include "runtime/genres/sim/sim_expressions.h"

namespace torvex::sim {

namespace {

// The name check runs without a log line to write.
class SimSilentLog final : public ISimLog {
 public:
  void Print(const std::string& /*text*/) override {}
};

}  // namespace

double SimFormulaHost::Variable(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= names.size()) return 0.0;
  int value = 0;
  return ResolveSimName(rules, variables, names[static_cast<std::size_t>(index)], &value) ? value : 0.0;
}

bool SimFormulaHost::CallFunction(const std::string& name, const std::vector<double>& arguments, double* out) {
  *out = 0.0;
  std::vector<int> ints;
  ints.reserve(arguments.size());
  for (const double argument : arguments) ints.push_back(rpg::FormulaToInt32(argument));
  const SimExprContext context{rules, variables, no_random};
  int value = 0;
  if (!SimFunctionValue(context, name, ints, &value)) return false;
  *out = value;
  return true;
}

// Builds throwaway rules with an empty variable map, so the answer does not hang on the state of a
// running game; the value read is dropped.
bool IsKnownSimName(const SimData& data, const std::string& name) {
  SimNoRandom no_random;
  SimSilentLog log;
  const SimRules rules(data, no_random, log);
  const SimVarMap empty;
  int value = 0;
  return ResolveSimName(rules, empty, name, &value);
}

bool EvaluateSimFormula(const SimRules& rules, const SimVars& variables, const std::string& text, int* value,
                        std::string* error, bool no_random) {
  rpg::FormulaNameTable table;
  rpg::RpgFormula formula;
  if (!formula.Compile(text, &table, error, static_cast<int>(rpg::FormulaDialect::Sim))) return false;
  for (const int index : formula.usedNames) {
    const std::string& name = table.names[static_cast<std::size_t>(index)];
    if (!IsKnownSimName(rules.data, name)) {
      *error = "知らない名前です: " + name;
      return false;
    }
  }
  // The host keeps a reference to table.names, so the table must outlive the evaluation.
  SimFormulaHost host(table.names, rules, variables, no_random);
  *value = rpg::FormulaToInt32(formula.Evaluate(&host, 0, false));
  return true;
}

}  // namespace torvex::sim
