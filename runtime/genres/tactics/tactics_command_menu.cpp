/*
 * Works out what a unit on the tactics board can do right now, reading everything from the sources
 * passed in and changing none of it. TacticsUnitCommands ties the parts together: it asks for
 * enemies in attack range, known skills, usable items and a neighbour to talk to, and turns the
 * four answers into the command list. Each query first looks up the unit or the RPG database and
 * returns an empty or default result when that fails. The range queries share one notion of reach,
 * a minimum and maximum distance taken from the skill, or from the unit when no skill is known.
 */
#include "runtime/genres/tactics/tactics_command_menu.h"

#include <algorithm>

#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "runtime/genres/tacdb/tactics_database.h"
#include "runtime/genres/tactics/tac_value_forms.h"
#include "runtime/genres/tactics/tactics_board.h"
#include "runtime/genres/tactics/tactics_movement.h"
#include "runtime/genres/tactics/tactics_texts.h"

namespace torvex::tac {
namespace {

// The negative test must come before the cast to an unsigned index. A non-null result also proves
// that the board exists, which callers rely on when they use it unchecked. The pointer leads into
// the board's unit list, so it shouldn't be kept across changes to that list.
const BoardUnit* TacMenuUnit(const TacticsActionSources& sources, std::int32_t unit) {
  if (sources.board == nullptr || unit < 0) return nullptr;
  const std::vector<BoardUnit>& units = sources.board->Units();
  return static_cast<std::size_t>(unit) < units.size() ? &units[static_cast<std::size_t>(unit)] : nullptr;
}

const TacUnitType* TacMenuType(const TacticsActionSources& sources, const BoardUnit& unit) {
  return sources.database != nullptr ? sources.database->FindUnit(unit.type) : nullptr;
}

const rpg::RpgDatabase* TacMenuRpg(const TacticsActionSources& sources) {
  return sources.database != nullptr ? sources.database->Rpg() : nullptr;
}

}  // namespace

std::vector<std::string> TacticsUnitSkills(const TacticsActionSources& sources, std::int32_t unit) {
  std::vector<std::string> out;
  const BoardUnit* self = TacMenuUnit(sources, unit);
  const TacUnitType* type = self != nullptr ? TacMenuType(sources, *self) : nullptr;
  if (type == nullptr) return out;
  // Leaves out the type's basic attack and repeats, keeping first-seen order. With attack "slash",
  // type skills "slash" and "fire" and actor skills "fire" and "cure", the result is "fire",
  // "cure".
  auto add = [&](const std::string& id) {
    if (id.empty() || id == type->attack) return;
    if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  };
  for (const std::string& id : type->skills) add(id);
  if (!type->actor.empty() && sources.party != nullptr) {
    if (const rpg::RpgActorState* actor = sources.party->FindActor(type->actor)) {
      for (const std::string& id : actor->skills) add(id);
    }
  }
  return out;
}

std::vector<std::string> TacticsUsableItems(const TacticsActionSources& sources) {
  std::vector<std::string> out;
  const rpg::RpgDatabase* rpgDb = TacMenuRpg(sources);
  if (rpgDb == nullptr || sources.party == nullptr) return out;
  for (const rpg::RpgItemStack& stack : sources.party->items) {
    if (stack.count <= 0) continue;
    const rpg::RpgItemDef* item = rpgDb->FindItem(stack.id);
    if (item != nullptr && !item->key) out.push_back(stack.id);
  }
  return out;
}

std::string TacticsFirstUsableItem(const TacticsActionSources& sources) {
  const rpg::RpgDatabase* rpgDb = TacMenuRpg(sources);
  for (const std::string& id : TacticsUsableItems(sources)) {
    // Neither pointer needs a test: without a database the list is empty and the loop doesn't run,
    // and each listed id has already been found in it.
    if (rpgDb->FindItem(id)->use_in != rpg::RpgUseIn::Field) return id;
  }
  return {};
}

std::int32_t TacticsFindInteractTarget(const TacticsActionSources& sources, std::int32_t unit) {
  const BoardUnit* self = TacMenuUnit(sources, unit);
  if (self == nullptr || !sources.may_talk) return -1;
  // The order settles ties: with several willing neighbours, the one at y - 1 wins, then x - 1, x
  // + 1 and y + 1.
  static constexpr std::int32_t kSteps[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
  for (const auto& step : kSteps) {
    const std::int32_t other = sources.board->UnitAt(self->x + step[0], self->y + step[1]);
    if (other >= 0 && other != unit && sources.may_talk(unit, other)) return other;
  }
  return -1;
}

// Both outputs are always written and must not be null. They start at 1 to 1, take the unit's own
// range if the unit exists, and finally the skill's range if an id and a database are there. An
// empty action stands for the type's basic attack.
void TacticsActionBand(const TacticsActionSources& sources, std::int32_t unit, const std::string& action,
                       std::int32_t* min, std::int32_t* max) {
  *min = 1;
  *max = 1;
  const BoardUnit* self = TacMenuUnit(sources, unit);
  if (self == nullptr) return;
  *min = self->rangeMin;
  *max = self->rangeMax;
  std::string id = action;
  if (id.empty()) {
    const TacUnitType* type = TacMenuType(sources, *self);
    if (type != nullptr) id = type->attack;
  }
  if (id.empty() || sources.database == nullptr) return;
  const TacSkillRange range = sources.database->SkillRangeOf(id);
  *min = range.range_min;
  *max = range.range_max;
}

std::vector<std::int32_t> TacticsTargetsInRange(const TacticsActionSources& sources, std::int32_t unit,
                                                const std::string& action, bool allies) {
  std::vector<std::int32_t> out;
  const BoardUnit* self = TacMenuUnit(sources, unit);
  if (self == nullptr) return out;
  std::int32_t min = 1, max = 1;
  TacticsActionBand(sources, unit, action, &min, &max);
  const std::vector<BoardUnit>& units = sources.board->Units();
  for (std::size_t i = 0; i < units.size(); ++i) {
    const BoardUnit& other = units[i];
    if (other.state != kUnitOnBoard || AreFriends(self->side, other.side) != allies) continue;
    // A friend at full HP is no target, as the friendly list serves healing.
    if (allies && other.hp >= other.maxHp) continue;
    if (static_cast<std::int32_t>(i) == unit) {
      // The unit itself counts only for friendly actions whose minimum is 0 or less.
      if (allies && min <= 0) out.push_back(unit);
      continue;
    }
    const std::int32_t distance = ManhattanDistance(self->x, self->y, other.x, other.y);
    // With a band of 1 to 2 and the unit at (3, 3), a unit at (4, 4) is at distance 2 and listed,
    // while one at (5, 4) is at 3 and left out.
    if (distance >= min && distance <= max) out.push_back(static_cast<std::int32_t>(i));
  }
  return out;
}

std::vector<std::int32_t> TacticsCellsInRange(const TacticsActionSources& sources, std::int32_t unit,
                                              std::int32_t min, std::int32_t max) {
  std::vector<std::int32_t> out;
  const BoardUnit* self = TacMenuUnit(sources, unit);
  if (self == nullptr) return out;
  const TacticsBoard2D& board = *sources.board;
  MoveGrid grid;
  board.BuildMoveGrid(unit, &grid);
  // Has to come before the cell index is built, because an x outside the grid would give the index
  // of a cell in another row.
  if (!grid.Inside(self->x, self->y)) return out;
  // Cells are numbered x + y * width: on a grid 10 wide, (3, 2) is 23, and the filter below gets
  // back 23 % 10 = 3 and 23 / 10 = 2. Cells without terrain are dropped.
  CellsInRange(grid, {self->x + self->y * grid.Width()}, min, max, &out);
  std::erase_if(out, [&](std::int32_t cell) {
    return board.TerrainAt(cell % grid.Width(), cell / grid.Width()) == nullptr;
  });
  return out;
}

std::vector<std::int32_t> TacticsUnitCommands(const TacticsActionSources& sources, std::int32_t unit) {
  const BoardUnit* self = TacMenuUnit(sources, unit);
  if (self == nullptr) return BuildTacticsCommands(false, false, false, false);
  const bool attack = !TacticsTargetsInRange(sources, unit, std::string(), false).empty();
  // Knowing a skill is enough here; neither its mp cost nor a target in range is checked.
  const bool skill = !TacticsUnitSkills(sources, unit).empty();
  const bool item = self->side == static_cast<std::int32_t>(TacSide::Player) && !TacticsUsableItems(sources).empty();
  const bool talk = TacticsFindInteractTarget(sources, unit) >= 0;
  return BuildTacticsCommands(attack, skill, item, talk);
}

}  // namespace torvex::tac
