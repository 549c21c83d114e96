// What the system script hears of the voices the scenario plays.
#pragma once

#include <string>

namespace torvex {

/// A scenario command started a voice. The script-side voice events are not
/// built yet: logs its first call.
void NotifyVoicePlayed(const std::string& file);

}  // namespace torvex
