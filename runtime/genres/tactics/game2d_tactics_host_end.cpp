// The end of a battle and what the story sees of it: the victory or defeat
// test with its log line, the rule events handed out one per frame, the
// strategy conditions and Tactics.eval over the game state, the battle
// record kept in step with the board, and the end of an action and a turn.
#include <algorithm>
#include <cmath>
#include <set>

#include "platform/text.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/genres/tactics/game2d_tactics_host_impl.h"

namespace torvex::game2d {

bool Game2DTacticsHost::Impl::CheckBattleEnd() {
  if (phase == kTacEnding || phase == kTacEnded || battleId.empty()) return false;
  tac::TacticsBoardRef ref(&board);
  rules.SyncState(ref, battleState);
  const std::int32_t outcome = rules.CheckOutcome(ref, battleState);
  if (outcome == tac::kOutcomeGoesOn) return false;
  resultKind = outcome;
  tac::TacFiredList fired;
  rules.FireEndEvents(ref, battleState, outcome, &fired);
  QueueRuleEvents(fired);
  ui->CloseAll();
  ui->ShowResult(outcome == tac::kOutcomeVictory);
  const tac::TacBattle* battle = db.FindBattle(battleId);
  if (outcome == tac::kOutcomeVictory && services != nullptr && battle != nullptr && !battle->win_me.empty()) {
    services->PlayBgm(battle->win_me, 300);
  }
  phase = kTacEnding;
  actingUnit = selectedUnit = -1;
  Game2DLog("戦い " + battleId + ": " + (outcome == tac::kOutcomeVictory ? "勝ち" : "負け") + "（ターン " +
            std::to_string(board.Turn()) + "）");
  return true;
}

bool Game2DTacticsHost::Impl::PollEvent(std::string* word) {
  for (;;) {
    const bool busy = ui->BannerBusy();
    if (pendingEvents.empty()) return busy;
    if (busy) return true;
    TacPendingEvent event = std::move(pendingEvents.front());
    pendingEvents.pop_front();
    if (event.kind == 0) {
      *word = "event:" + event.name;
      return true;
    }
    if (event.kind == 2 && !event.text.empty()) {
      tac::TacticsCombatEvents line;
      line.Push(tac::kTacEventMessage, {}, {}, 0, event.text);
      ui->ShowLog(line);
    }
  }
}

void Game2DTacticsHost::Impl::SyncBattleState() {
  if (battleId.empty()) return;
  const tac::TacticsBoardRef ref(&board);
  rules.SyncState(ref, battleState);
  battleState.cursorX = static_cast<std::int16_t>(cursor.X());
  battleState.cursorY = static_cast<std::int16_t>(cursor.Y());
}

void Game2DTacticsHost::Impl::FinishPlayerAction() {
  if (actingUnit >= 0) board.SetDone(actingUnit, 1);
  actingUnit = selectedUnit = -1;
  aiAction = false;
  SyncBattleState();
}

void Game2DTacticsHost::Impl::EndTurn(std::vector<std::string>* events) {
  selectedUnit = -1;
  ui->CloseAll();
  board.NextPhase();
  DrainBoardMessages(events);
  phase = kTacSideStart;
}

bool EvaluateStrategyCondition(const std::string& condition, std::set<std::string>* reported) {
  const std::string text = Trim(condition);
  if (text.empty()) return true;
  std::int32_t truth = 0;
  std::string error;
  if (EvaluateGameStateExpression(text, &truth, &error)) return truth != 0;
  // Each unreadable text is told once, and only the first 256 of them.
  if (reported->size() < kTacMaxReportedConditions && reported->insert(text).second) {
    Game2DLog("戦略の式を読めません（偽として扱います）: " + text + " " + error);
  }
  return false;
}

double Game2DTacticsHost::EvalExpression(const std::string& text, std::string* error) const {
  error->clear();
  const std::string trimmed = Trim(text);
  bool bare = !trimmed.empty() && !(trimmed[0] >= '0' && trimmed[0] <= '9');
  for (const char c : trimmed) {
    const auto byte = static_cast<unsigned char>(c);
    const bool allowed = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                         (byte >= '0' && byte <= '9') || c == '.' || c == ':' || c == '_' || byte >= 0x80;
    bare = bare && allowed;
  }
  if (bare) {
    GameStateValue value;
    if (!GameStateLookup(trimmed, &value)) return 0.0;
    return value.ToNumber();
  }
  // The expression's integer value (its number with the fraction cut off),
  // not only whether it holds: "1+2" is 3.
  double number = 0.0;
  if (!EvaluateGameStateNumber(trimmed, &number, error) || !std::isfinite(number)) return 0.0;
  return std::trunc(std::clamp(number, -2147483648.0, 2147483647.0));
}

}  // namespace torvex::game2d
