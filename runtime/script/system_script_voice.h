// What the system script hears of the voices the scenario plays.
#pragma once

#include <string>

namespace torvex {

/// A scenario command started a voice: marks it heard in the system flags
/// (nothing for an empty name).
void NotifyVoicePlayed(const std::string& file);

}  // namespace torvex
