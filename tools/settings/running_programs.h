// Which programs run from a game's folder: a scan of /proc for processes
// whose executable lies directly in that folder, with the system's own
// tools left out. Running programs lock nothing on this platform, so this
// scan is how the tools learn that the game is still running.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvex_tools {

/// File-name prefixes of the system's own tools, compared without regard to
/// ASCII case: "Kelvane", "Ostrel", "Brannock".
const std::vector<std::string_view>& ToolProgramPrefixes();
/// True when `file_name` begins with one of ToolProgramPrefixes().
bool IsToolProgramName(std::string_view file_name);

/// File names (sorted, each once) of the running processes, this one aside,
/// whose executable lies directly in `folder` (compared after resolving
/// links, ASCII case ignored) and is no tool of the system. Processes whose
/// executable cannot be read are passed over; an unreadable /proc gives an
/// empty list.
std::vector<std::string> ListProgramsRunningIn(std::string_view folder);
/// The first of those programs (in name order) in `exe_name`; false with it
/// empty when none runs.
bool FinhovnningGame(std::string_view folder, std::string* exe_name);

}  // namespace torvex_tools
