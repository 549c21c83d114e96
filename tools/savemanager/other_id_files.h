// The save-data ID pieces only the manager has: the files of another ID
// that its actions offer to leave in place, and the warnings about the
// Config's save-data ID call for its report and ID display.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/settings/saveid_report.h"

namespace torvex_tools::savemanager {

/// Names (UTF-8) of the scanned files whose verdict is OtherId, in scan order.
std::vector<std::string> ListOtherIdFiles(const saveid::SaveIdFolderScan& scan);

/// Zero, one or two warning lines (each ending in CR LF): an ID refused for
/// its length, and an ID given as an expression.
std::string SaveDataIdConfigWarnings(std::uint64_t rejected_length, bool not_literal);

}  // namespace torvex_tools::savemanager
