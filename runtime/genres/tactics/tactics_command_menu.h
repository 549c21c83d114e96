// What a tactics unit can do after its walk: the commands of its menu, the
// skills it may pick (its type's and, for a unit played by an RPG actor,
// the actor's learned ones, never the type's basic attack), the party's
// items usable in battle, the neighbour it may talk to and the units and
// cells an action reaches. Pure reads of the board, the databases and the
// RPG state. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace torvex::rpg {
class RpgDatabase;
struct RpgState;
}  // namespace torvex::rpg

namespace torvex::tac {

class TacticsBoard2D;
class TacticsDatabase;

/// What the menu reads; any pointer but the board may be null.
struct TacticsActionSources {
  const TacticsBoard2D* board = nullptr;
  const TacticsDatabase* database = nullptr;
  const rpg::RpgState* party = nullptr;
  /// Whether the first unit may talk to the second; none talks without it.
  std::function<bool(std::int32_t, std::int32_t)> may_talk;
};

/// Skill ids of the unit, each once in first-seen order; none for a unit
/// whose type is missing.
std::vector<std::string> TacticsUnitSkills(const TacticsActionSources& sources, std::int32_t unit);
/// The party's stacks with a count whose item exists and is not a key item,
/// in party order; none without the RPG database.
std::vector<std::string> TacticsUsableItems(const TacticsActionSources& sources);
/// The first usable item that may be used outside the field; "" for none.
std::string TacticsFirstUsableItem(const TacticsActionSources& sources);
/// The neighbour above, left, right or below (in that order) the unit may
/// talk to; -1 when none.
std::int32_t TacticsFindInteractTarget(const TacticsActionSources& sources, std::int32_t unit);
/// The distance band of an action: its skill's range, the type's basic
/// attack for an empty id, the unit's own range when neither names one.
void TacticsActionBand(const TacticsActionSources& sources, std::int32_t unit, const std::string& action,
                       std::int32_t* min, std::int32_t* max);
/// Units on the board in board order that the action reaches: foes, or with
/// `allies` friends below their max HP (the unit itself only when the band
/// starts at 0 or below).
std::vector<std::int32_t> TacticsTargetsInRange(const TacticsActionSources& sources, std::int32_t unit,
                                                const std::string& action, bool allies);
/// Cells with a terrain at a distance min..max of the unit, ascending.
std::vector<std::int32_t> TacticsCellsInRange(const TacticsActionSources& sources, std::int32_t unit,
                                              std::int32_t min, std::int32_t max);
/// The unit's menu in TacticsCommand ids: attack, skill, item (player side
/// only), talk when each applies; wait always.
std::vector<std::int32_t> TacticsUnitCommands(const TacticsActionSources& sources, std::int32_t unit);

}  // namespace torvex::tac
