// The RPG state brought back in line with the tables loaded now: what a
// save or an earlier load names that the tables no longer hold is dropped,
// one English line per dropped thing, and HP and MP come down to the
// maxima the tables give. Frame thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex::rpg {

class RpgDatabase;
struct RpgState;

/// Appends "RpgState: <kind> '<id>' is not in the tables (dropped)" and
/// counts it.
void AddRpgStateDrop(std::vector<std::string>* problems, std::int32_t* count, std::string_view kind,
                     std::string_view id);

/// Drops unknown actors (with their party places, silently), worn
/// equipment, skills, states ("dead" always stays) and bag entries; lowers
/// HP and MP to the maxima. The lines are appended to `problems`; the
/// number appended is returned. A database not loaded changes nothing (0).
/// A worn piece dropped here does not come back to the bag.
std::int32_t RestoreRpgStateAgainstTables(const RpgDatabase& database, RpgState* state,
                                          std::vector<std::string>* problems);

/// The restore, and each dropped thing logged as one line after
/// "進み具合から捨てた物（表に無い）: ". The number of lines.
std::int32_t RestoreRpgStateAndLog(const RpgDatabase& database, RpgState* state);

}  // namespace torvex::rpg
