// The calendar life-sim service as the scenario's sim commands use it. Its
// whole state lives in the scenario variables, reached through SimVars. The
// sim mode is not built yet: no data can be loaded, so every operation that
// needs data refuses with the not-loaded error and the rest answer neutral
// results (nothing shown, the sim finished, no message, no target).
#pragma once

#include <cstdint>
#include <string>

#include "runtime/genres/sim/sim_rules.h"

namespace torvex {

using sim::SimVars;

class SimGame final {
 public:
  static SimGame& Instance();

  /// Reloads a data file the variables remember; false with the
  /// not-loaded error when no data is loaded afterwards.
  bool EnsureLoaded(SimVars& vars, std::string* error);
  bool Load(const std::string& file, std::string* error);
  /// Stores the loaded file's name (1..120 bytes) in the variables.
  void RememberFileInVars(SimVars& vars);
  void Begin(SimVars& vars);
  /// Shows the week planner; the chosen entry number, 0 when not shown.
  int RunWeekPlanner(SimVars& vars);
  /// True when the sim has finished (also when nothing is loaded).
  bool Advance(SimVars& vars);
  void ShowStatus(SimVars& vars);
  /// The next sim message; empty when none.
  void NextMessage(std::string* text, SimVars& vars);
  void NextEventTarget(std::string* target, SimVars& vars);
  void EndingTarget(std::string* target, SimVars& vars);
  bool SetValue(SimVars& vars, const std::string& name, std::int32_t value, bool add, std::string* error);
  bool GetValue(SimVars& vars, const std::string& name, std::int32_t* value);
  bool Meet(SimVars& vars, const std::string& id, std::string* error);
  bool Contact(SimVars& vars, const std::string& id, std::string* error);
  bool Evaluate(SimVars& vars, const std::string& formula, bool* truth, std::string* error, int mode);
};

}  // namespace torvex
