/*
 * Keeps the battle's record and answers questions about it by name. Units and fired events are
 * plain lists searched from the front, and ResolveName builds on FindUnit to turn names such as
 * "hp.Anna" into numbers.
 */
#include "runtime/genres/tactics/tactics_battle_state.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "runtime/game2d/state/game_state.h"
#include "runtime/genres/tactics/tac_value_forms.h"
#include "runtime/genres/tactics/tactics_board.h"

namespace torvex::tac {
namespace {

// The unit name after `prefix`, or false when the name does not start with
// it or has nothing after it.
bool BattleStateUnitName(std::string_view name, std::string_view prefix, std::string_view* unit) {
  // With the prefix "hp.", "hp.Anna" yields "Anna", while "hp." alone is refused. The result is a
  // view into `name` and lives no longer than that text.
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
  *unit = name.substr(prefix.size());
  return true;
}

}  // namespace

// Assigning a fresh object also covers fields added later, as long as they have default values.
void TacticsBattleState::Reset() { *this = TacticsBattleState{}; }

std::int32_t TacticsBattleState::FindUnit(const std::string& name) const {
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (units[i].name == name) return static_cast<std::int32_t>(i);
  }
  return -1;
}

bool TacticsBattleState::HasFired(const std::string& event) const {
  return std::find(fired.begin(), fired.end(), event) != fired.end();
}

bool TacticsBattleState::MarkFired(const std::string& event) {
  if (fired.size() >= kBattleMaxFiredEvents || HasFired(event)) return false;
  fired.push_back(event);
  return true;
}

bool TacticsBattleState::ResolveName(const std::string& name, double* value) const {
  *value = 0;
  if (battle.empty()) return false;
  // Counts units on the board only: those waiting or down are left out, and allies count for
  // neither name.
  auto count = [this](TacSide side) {
    return static_cast<double>(std::count_if(units.begin(), units.end(), [side](const TacUnitSnapshot& u) {
      return u.side == static_cast<std::uint8_t>(side) && u.state == kUnitOnBoard;
    }));
  };
  if (name == "tac.turn") {
    *value = turn;
  } else if (name == "tac.phase") {
    *value = phase;
  } else if (name == "tac.enemies") {
    *value = count(TacSide::Enemy);
  } else if (name == "tac.players") {
    *value = count(TacSide::Player);
  } else {
    // The position in this list selects the branch below, so the two must be changed together.
    static constexpr std::string_view kPrefixes[] = {"alive.", "hp.", "down."};
    std::size_t which = 0;
    std::string_view unitName;
    while (which < std::size(kPrefixes) && !BattleStateUnitName(name, kPrefixes[which], &unitName)) ++which;
    if (which == std::size(kPrefixes)) return false;
    const std::int32_t index = FindUnit(std::string(unitName));
    if (index < 0) return false;
    const TacUnitSnapshot& unit = units[static_cast<std::size_t>(index)];
    // "alive." and "down." are not opposites: a unit that is still waiting gives 0 for both.
    if (which == 0) {
      *value = unit.state == kUnitOnBoard ? 1 : 0;
    } else if (which == 1) {
      *value = unit.hp;
    } else {
      *value = unit.state == kUnitOff ? 1 : 0;
    }
  }
  return true;
}

}  // namespace torvex::tac
