/*
 * Joins the RPG state and the 2D game variables in both directions. InstallResolvers registers
 * RpgNameResolver with the variable store and FormulaGameStateFallback with the formula hook;
 * until it has run, neither side asks the other. Map conditions are read against the same
 * GameState instance.
 */
#include "runtime/genres/rpg/rpg_game_state_link.h"

#include <cmath>
#include <cstdint>

#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/state/map_conditions.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_formula_context.h"
#include "runtime/genres/rpg/rpg_state.h"

namespace torvex::game2d {
namespace {

// The field's conditions are reported once per process, as the field is
// rebuilt for every map and every new game.
const MapConditionReader& RpgLinkConditionReader() {
  static const MapConditionReader reader;
  return reader;
}

}  // namespace

bool EvaluateMapCondition(std::string_view text) {
  return RpgLinkConditionReader().Holds(text, &GameState::Instance());
}

bool RpgNameResolver(const std::string& name, GameStateValue* value) {
  const rpg::RpgState& game = rpg::RpgState::Instance();
  double number = 0;
  if (game.IsEmpty() || !game.Resolve(name, &number)) return false;
  // 3.0 becomes the integer 3 and 2.5 stays a number. NaN fails the first test and infinity the
  // second, so neither reaches the integer cast.
  if (number == std::trunc(number) && std::fabs(number) < 9e15) {
    *value = GameStateValue::Integer(static_cast<std::int64_t>(number));
  } else {
    *value = GameStateValue::Number(number);
  }
  return true;
}

bool FormulaGameStateFallback(const std::string& name, double* value) {
  GameStateValue stored;
  if (!GameStateGet(name, &stored)) return false;
  *value = stored.ToNumber();
  return true;
}

void Game2DRpgHost::InstallResolvers() {
  GameState::Instance().SetResolver(&RpgNameResolver);
  rpg::SetRpgGameStateHook(&FormulaGameStateFallback);
}

}  // namespace torvex::game2d
