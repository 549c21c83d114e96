#include "runtime/script/system_script_voice.h"

#include "runtime/core/stand_in_log.h"

namespace torvex {

void NotifyVoicePlayed(const std::string& /*file*/) { LogStandInOnce("NotifyVoicePlayed"); }

}  // namespace torvex
