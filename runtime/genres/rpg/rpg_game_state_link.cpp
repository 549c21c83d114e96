#include "runtime/genres/rpg/rpg_game_state_link.h"

#include <cmath>
#include <cstdint>
#include <set>

#include "platform/text.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_formula_context.h"
#include "runtime/genres/rpg/rpg_state.h"

namespace torvex::game2d {
namespace {

constexpr std::size_t kRpgLinkMaxReported = 256;

std::set<std::string>& RpgLinkReportedConditions() {
  static std::set<std::string> reported;
  return reported;
}

}  // namespace

bool EvaluateMapCondition(std::string_view text) {
  if (Trim(text).empty()) return true;
  std::int32_t truth = 0;
  std::string error;
  if (EvaluateGameStateExpression(text, &truth, &error)) return truth != 0;
  std::set<std::string>& reported = RpgLinkReportedConditions();
  if (reported.size() >= kRpgLinkMaxReported) return false;
  if (reported.insert(std::string(text)).second) {
    Game2DLog("マップの式を読めません（偽として扱います）: " + std::string(text) + " " + error);
  }
  return false;
}

bool RpgNameResolver(const std::string& name, GameStateValue* value) {
  const rpg::RpgState& game = rpg::RpgState::Instance();
  double number = 0;
  if (game.IsEmpty() || !game.Resolve(name, &number)) return false;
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
