// A new RPG game set up from the database's system table (starting party,
// party size, gold, items, map and entry), and the roster operations of
// play: an actor joins the roster and, when there is room, the party, or
// leaves both. The roster holds at most 64 actors. Game thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex::rpg {

class RpgDatabase;
struct RpgActorState;
struct RpgState;

inline constexpr std::size_t kRpgRosterMax = 64;

/// The pieces between separators, each without leading blanks and tabs and
/// trailing blanks, tabs and CRs; empty pieces dropped. No quoting.
std::vector<std::string> SplitList(std::string_view text, char separator);
/// A base-10 integer at the start of the text as strtol reads it (leading
/// white space, a sign, digits up to the first other character), saturated
/// to -2147483647..2147483647, whatever the locale; `fallback` when no
/// digit was read.
std::int32_t ParseIntPrefixOr(std::string_view text, std::int32_t fallback);

/// A fresh record for the actor at its starting level (1..99) with that
/// level's experience, its starting equipment, the class skills learnt by
/// then and full HP and MP. False when the id is not in the actor table;
/// the record is then fresh and carries the id only.
bool InitActorState(const RpgDatabase& database, const std::string& actorId, RpgActorState* record);
/// Empties the state and fills it from the system table. False when a
/// starting actor or item is not in the tables (the rest is still set up)
/// or the roster ended empty; `error` lists the problems joined by "; ".
bool NewRpgGame(const RpgDatabase& database, RpgState* state, std::string* error);
/// Adds the actor to the roster when it is not there yet and to the party
/// when there is room. False for a full roster or an id not in the table.
bool JoinParty(const RpgDatabase& database, RpgState* state, const std::string& actorId);
/// Removes the actor from the party and the roster; its worn equipment is
/// not returned. False when the roster had no record of it.
bool LeaveParty(RpgState* state, const std::string& actorId);

}  // namespace torvex::rpg
