// Fuzz entry of the sim rules over author text. The first byte picks what
// the rest is: 0 a condition of dialect v1, 1 a formula of dialect v2 (each
// evaluated with and without random draws), 2 the command table of a sim
// definition read from tables.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/genres/sim/sim_rules.h"
#include "runtime/genres/sim/sim_tables.h"

namespace {

class FuzzSimRandom final : public torvex::sim::ISimRandom {
 public:
  int NextInt(int lo, int hi) override {
    if (lo > hi) __builtin_trap();
    return hi;
  }
};

class FuzzSimLog final : public torvex::sim::ISimLog {
 public:
  void Print(const std::string& /*text*/) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const int mode = data[0] % 3;
  if (mode == 2) {
    const torvex::sim::SimTableReader reader = [&](const std::string& path, std::string* out) {
      if (path == "table/f_simstat") *out = "id,name\nkind,k\n";
      else if (path == "table/f_simcommand") *out = text;
      else return false;
      return true;
    };
    torvex::SimData sim;
    std::vector<torvex::rpg::TableProblem> problems;
    if (!torvex::sim::LoadSimTables("f", reader, &sim, &problems) && problems.empty()) __builtin_trap();
    return 0;
  }
  torvex::SimData sim;
  sim.formula_v2 = mode == 1;
  sim.calendar_extended = true;
  sim.periods = {"a", "b"};
  sim.stats.resize(1);
  sim.stats[0].id = "kind";
  sim.characters.resize(1);
  sim.characters[0].id = "mio";
  FuzzSimRandom random;
  FuzzSimLog log;
  const torvex::sim::SimRules rules(sim, random, log);
  torvex::sim::SimVarMap vars;
  vars.values = {{"sim_week", 7}, {"sim_st_kind", -2147483647 - 1}, {"sim_met_mio", 1}, {"sim_aff_mio", 2147483647}};
  for (const bool no_random : {false, true}) {
    int value = 0;
    std::string error;
    if (!rules.Evaluate(vars, text, &value, &error, no_random) && error.empty()) __builtin_trap();
  }
  return 0;
}
