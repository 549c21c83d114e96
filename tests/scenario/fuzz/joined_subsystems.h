// For the scenario fuzz targets: the program's subsystems joined once, as
// the game joins them, so that the novel-text rewrite knows their command
// names as the game's does.
#pragma once

#include "runtime/app/subsystem_list.h"
#include "runtime/script/system_script_engine.h"

namespace torvex::testing {

inline void JoinProgramSubsystems() {
  static SystemScriptEngine* engine = [] {
    auto* made = new SystemScriptEngine();  // lives for the process, as the game's does
    made->SetModules(&TorvexSubsystemModules());
    return made;
  }();
  (void)engine;
}

}  // namespace torvex::testing
