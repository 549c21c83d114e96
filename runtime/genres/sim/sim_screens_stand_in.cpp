// The sim's planner, status screen and result texts are not built yet: the
// planner answers "not shown", the status screen shows nothing and there
// is no result text.
#include "runtime/core/stand_in_log.h"
#include "runtime/genres/sim/sim_game.h"

namespace torvex::sim {

int SimGame::RunPlanner(SimVars& /*vars*/) {
  LogStandInOnce("SimGame::RunPlanner");
  return 0;
}

void SimGame::ShowStatus(SimVars& /*vars*/) { LogStandInOnce("SimGame::ShowStatus"); }

std::string SimGame::ResultMessage(const SimVars& /*vars*/) {
  LogStandInOnce("SimGame::ResultMessage");
  return std::string();
}

}  // namespace torvex::sim
