#include "runtime/genres/sim_formula_host.h"

#include <algorithm>
#include <cstdint>

#include "runtime/genres/sim/sim_data.h"

namespace torvex::sim {

namespace {

// The highest prefix + id value among met characters, never below 0.
int SimHighestOfMet(const SimData* game, const SimStateMap* state, const char* prefix) {
  int highest = 0;
  if (game == nullptr || state == nullptr) return highest;
  for (const SimCharacter& character : game->characters) {
    if (state->GetInt("sim_met_" + character.id, 0) == 0) continue;
    highest = std::max(highest, state->GetInt(prefix + character.id, 0));
  }
  return highest;
}

}  // namespace

double SimFormulaHost::Variable(int index) {
  if (table == nullptr || context == nullptr || state == nullptr) return 0.0;
  if (index < 0 || static_cast<std::size_t>(index) >= table->names.size()) return 0.0;
  int value = 0;
  return ReadSimValue(*context, *state, table->names[static_cast<std::size_t>(index)], &value) ? value : 0.0;
}

bool SimFormulaHost::CallFunction(const std::string& name, const std::vector<double>& arguments, double* out) {
  *out = 0.0;
  std::vector<int> ints;
  ints.reserve(arguments.size());
  for (const double argument : arguments) ints.push_back(rpg::FormulaToInt32(argument));
  const SimData* game = context == nullptr ? nullptr : context->game;
  if (ints.size() == 2 && (name == "rand" || name == "max" || name == "min")) {
    const int lo = std::min(ints[0], ints[1]);
    const int hi = std::max(ints[0], ints[1]);
    if (name == "rand") {
      *out = noRandom || context == nullptr ? lo : context->RandomRange(lo, hi);
    } else {
      *out = name == "max" ? hi : lo;
    }
    return true;
  }
  if (ints.empty() && name == "max_aff") {
    *out = SimHighestOfMet(game, state, "sim_aff_");
    return true;
  }
  if (ints.empty() && name == "max_heart") {
    *out = SimHighestOfMet(game, state, "sim_heart_");
    return true;
  }
  return false;
}

bool IsKnownSimName(const SimData& game, const std::string& name) {
  SimNoRandom no_random;
  const SimValueContext context{&game, &no_random};
  const SimStateMap state;
  int value = 0;
  return ReadSimValue(context, state, name, &value);
}

}  // namespace torvex::sim
