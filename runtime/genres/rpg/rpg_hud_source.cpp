/*
 * Answers the HUD's keys from the shared RPG state. Value tries the party-wide names, then the
 * leader's stats, then other RPG names and last the 2D game variables, so an RPG name hides a
 * variable of the same name.
 */
#include "runtime/genres/rpg/rpg_hud_source.h"

#include <cmath>
#include <limits>

#include "runtime/game2d/state/game_state.h"
#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpgdb/rpg_database.h"

namespace torvex::game2d {
namespace {

const rpg::RpgActorState* RpgHudLeader() {
  const rpg::RpgState& game = rpg::RpgState::Instance();
  return game.party.empty() ? nullptr : game.FindActor(game.party.front());
}

// Casting a double outside the 64-bit range is undefined, so values near the limits are clamped
// first and non-finite ones give 0. 2.9 becomes 2 and -2.9 becomes -2.
std::int64_t RpgHudTruncate(double value) {
  if (!std::isfinite(value)) return 0;
  if (value >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
  if (value <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

}  // namespace

std::int64_t RpgHudSource2D::Value(const std::string& key) {
  const rpg::RpgState& game = rpg::RpgState::Instance();
  double number = 0;
  if (key == "gold" || key == "steps" || key == "playtime" || key == "partysize") {
    return game.Resolve(key, &number) ? RpgHudTruncate(number) : 0;
  }
  if (key == "hp" || key == "mp" || key == "lv" || key == "max_hp" || key == "max_mp") {
    const rpg::RpgActorState* leader = RpgHudLeader();
    if (leader == nullptr) return 0;
    if (key == "hp") return leader->hp;
    if (key == "mp") return leader->mp;
    if (key == "lv") return leader->level;
    // Current hp, mp and level come straight from the actor; the maxima are computed from the
    // database and read as 0 without one.
    if (m_database == nullptr) return 0;
    return key == "max_hp" ? rpg::ActorMaxHp(*m_database, *leader) : rpg::ActorMaxMp(*m_database, *leader);
  }
  if (game.Resolve(key, &number)) return RpgHudTruncate(number);
  return GameStateGetInteger(key, 0);
}

bool RpgHudSource2D::MaxValue(const std::string& key, std::int64_t& max) {
  if (key != "hp" && key != "mp") return false;
  const rpg::RpgActorState* leader = RpgHudLeader();
  if (leader == nullptr || m_database == nullptr) return false;
  max = key == "hp" ? rpg::ActorMaxHp(*m_database, *leader) : rpg::ActorMaxMp(*m_database, *leader);
  return true;
}

}  // namespace torvex::game2d
