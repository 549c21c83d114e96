/*
 * Blank text passes before the state is looked at; a missing state and a failed evaluation share
 * one path that logs and yields false.
 */
#include "runtime/game2d/state/map_conditions.h"

#include <cstdint>

#include "platform/text.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/state/game_state.h"

namespace torvex {

bool MapConditionReader::Holds(std::string_view text, const GameState* state) const {
  if (Trim(text).empty()) return true;
  std::int32_t truth = 0;
  std::string error = "変数がありません";
  if (state != nullptr) {
    error.clear();
    if (state->Evaluate(text, &truth, &error)) return truth != 0;
  }
  // With 256 texts held, a new one is neither stored nor logged.
  if (m_reported.size() < kMaxReported && m_reported.emplace(text).second) {
    Game2DLog("マップの式を読めません（偽として扱います）: " + std::string(text) + " " + error);
  }
  return false;
}

}  // namespace torvex
