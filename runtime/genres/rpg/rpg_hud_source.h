// The numbers the 2D host's HUD shows in the RPG mode, read from the RPG
// game and, for the leader's maxima, from the database.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/game2d/common/hud_drawing.h"

namespace torvex::rpg {
class RpgDatabase;
}

namespace torvex::game2d {

/// "gold", "steps", "playtime", "partysize": the game's values; "hp",
/// "mp", "lv", "max_hp", "max_mp": the party leader's (0 without one); any
/// other key the game's name of it, else the 2D game variable as an
/// integer. Values are truncated toward zero; keys compare exactly.
class RpgHudSource2D final : public IHudValueSource2D {
 public:
  explicit RpgHudSource2D(const rpg::RpgDatabase* database) : m_database(database) {}
  std::int64_t Value(const std::string& key) override;
  /// "hp" and "mp" with a leader: the leader's maximum.
  bool MaxValue(const std::string& key, std::int64_t& max) override;

 private:
  const rpg::RpgDatabase* m_database;
};

}  // namespace torvex::game2d
