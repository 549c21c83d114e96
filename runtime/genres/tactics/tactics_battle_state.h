// The record of the tactics battle in progress: database prefix and battle
// id, turn and phase, one snapshot per board unit (with its status
// effects, which live only here), the once-only events that have fired,
// the cursor cell and the battle's random words. It outlives the board:
// the rules rewrite it after every action, the save chunk is written from
// it, and battles are rebuilt from it. A non-empty battle id means a battle
// is in progress. It answers the game-state names "tac.turn", "tac.phase",
// "tac.enemies", "tac.players", "alive.<unit>", "hp.<unit>" and
// "down.<unit>" (exact bytes). The tactics mode host owns the one the game
// uses and installs it as the game-state resolver. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace torvex {
class GameState;
}

namespace torvex::tac {

inline constexpr std::size_t kBattleMaxFiredEvents = 4096;

struct TacUnitSnapshot {
  std::string name;
  std::string type;
  std::uint8_t side = 0;
  std::int16_t x = 0, y = 0;
  std::int32_t hp = 0;
  std::int32_t mp = 0;
  std::uint8_t done = 0;
  std::uint8_t state = 0;  ///< BoardUnitState
  std::uint8_t facing = 0;
  std::string behaviour;
  std::int16_t guardX = -1, guardY = -1;
  /// Status effects and their remaining turns (-1 = no limit).
  std::vector<std::pair<std::string, std::int32_t>> states;
};

class TacticsBattleState final {
 public:
  std::string prefix;
  std::string battle;
  std::int32_t turn = 1;
  std::uint8_t phase = 0;
  std::vector<TacUnitSnapshot> units;
  std::vector<std::string> fired;
  std::int16_t cursorX = 0, cursorY = 0;
  std::uint64_t randomState = 0;
  std::uint64_t randomStream = 0;

  /// No battle: everything as at first use.
  void Reset();
  /// The first snapshot with exactly the name; -1 when none.
  std::int32_t FindUnit(const std::string& name) const;
  bool HasFired(const std::string& event) const;
  /// False (nothing added) for an id already there or a full list.
  bool MarkFired(const std::string& event);
  /// The game-state names of the battle; false outside a battle and for
  /// every other name (`*value` is then 0).
  bool ResolveName(const std::string& name, double* value) const;
};

}  // namespace torvex::tac
