// The tactics host's frame step: the battle clock, the rule events handed
// out one per frame, and the phase machine from a side's start through the
// selection, walks, menus and the automatic turns to the battle's end.
#include <algorithm>
#include <cmath>

#include "runtime/game2d/tools/frame_profiler.h"
#include "runtime/genres/tactics/game2d_tactics_host_impl.h"

namespace torvex::game2d {
namespace {

constexpr std::size_t kTacHostMouseLeft = 1;  // the left button's virtual key

}  // namespace

// Runs the battle only on frames that carry steps. Other frames go to CarryInput and answer an
// empty word, so their presses wait for the next stepping frame, where TakeCarriedInput merges
// them before ScreenFrame and StepAndMark run.
std::string Game2DTacticsHost::Impl::StepFrame(const Game2DActionState& actions, const Game2DRawInput& input,
                                               std::int32_t steps, float step_seconds, bool fast,
                                               std::vector<std::string>* events) {
  // The 2D host draws and polls more often than it steps (and how often
  // depends on the machine): only the frames that step move the battle.
  if (steps <= 0) {
    CarryInput(input);
    return {};
  }
  const Game2DRawInput frame_input = TakeCarriedInput(input);
  // A negative step length counts as zero, so time never runs backwards. Two steps of 0.02 s give
  // 0.04 s; Step limits the value again.
  const float dt = static_cast<float>(steps) * std::max(step_seconds, 0.0f);
  ScreenFrame(actions, frame_input, dt);
  return StepAndMark(steps, dt, fast, events);
}

// Only the first press of the left button since the last step fixes the carried position. Later
// frames, with the button held or pressed again, leave it alone until TakeCarriedInput clears the
// flag.
void Game2DTacticsHost::Impl::CarryInput(const Game2DRawInput& input) {
  const bool left = input.keys[kTacHostMouseLeft] != 0;
  if (left && !carriedLeftDown) {
    carriedLeftDown = true;
    carriedLeftX = input.mouseX;
    carriedLeftY = input.mouseY;
  }
  // OR keeps a key that was down in any skipped frame, even if it is up again by the time the
  // battle steps.
  for (std::size_t i = 0; i < input.keys.size(); ++i) carriedInput.keys[i] |= input.keys[i];
  for (std::size_t i = 0; i < input.padButtons.size(); ++i) carriedInput.padButtons[i] |= input.padButtons[i];
}

// Merges the carried input into the live frame and empties the store. Without focus the carried
// keys and buttons are not merged but are still cleared, so old presses don't turn up when focus
// returns.
Game2DRawInput Game2DTacticsHost::Impl::TakeCarriedInput(const Game2DRawInput& input) {
  Game2DRawInput merged = input;
  if (merged.focus != 0) {
    for (std::size_t i = 0; i < merged.keys.size(); ++i) merged.keys[i] |= carriedInput.keys[i];
    for (std::size_t i = 0; i < merged.padButtons.size(); ++i) merged.padButtons[i] |= carriedInput.padButtons[i];
  }
  // A click that went down and up between two steps lands where it went
  // down.
  if (carriedLeftDown && input.keys[kTacHostMouseLeft] == 0) {
    // The test reads the live input, not the merged one: while the button is still held, the
    // pointer keeps its current position.
    merged.mouseX = carriedLeftX;
    merged.mouseY = carriedLeftY;
    // The pointer may have left the window since the press, but the click belongs to a position
    // taken when the button went down.
    merged.mouseInside = 1;
  }
  carriedInput.keys.fill(0);
  carriedInput.padButtons.fill(0);
  carriedLeftDown = false;
  return merged;
}

std::string Game2DTacticsHost::Impl::StepAndMark(std::int32_t steps, float dt, bool fast,
                                                 std::vector<std::string>* events) {
  std::string word = Step(steps, dt, fast, events);
  stepHadEvent = !word.empty();
  return word;
}

// Does at most one thing per call, in a fixed order: clock and UI animation, an idle or ended
// battle, one queued event, the banner wait, then one phase case. The returned word is empty when
// there is nothing to report.
std::string Game2DTacticsHost::Impl::Step(std::int32_t /*steps*/, float dt, bool fast,
                                          std::vector<std::string>* events) {
  // A non-finite time becomes 0 and a long stall is cut: 1.5 s moves the battle by only 0.25 s, so
  // a walk doesn't leap to its end after a hitch.
  dt = std::clamp(std::isfinite(dt) ? dt : 0.0f, 0.0f, 0.25f);
  battleTime += dt;
  aiMsFrame = 0.0;
  ui->Animate(dt);
  std::string word;
  if (phase == kTacIdle) return word;
  // An ended battle repeats its result word on each later step.
  if (phase == kTacEnded) return resultKind == 1 ? "clear" : "defeat";
  // Events go before the phase machine, so no phase runs while the queue still hands something
  // out. A true answer with an empty word also uses up the step, but leaves the save point as it
  // was.
  if (PollEvent(&word)) {
    if (word.empty()) return word;
    savePoint = phase != kTacEnding && phase != kTacEnded;
    SyncBattleState();
    return word;
  }
  // A running banner holds back the automatic phases, such as kTacBanner and kTacAiTurn. The five
  // phases listed here go on under it.
  if (ui->BannerBusy() && phase != kTacSelect && phase != kTacMoving && phase != kTacMenu && phase != kTacTarget &&
      phase != kTacActionList) {
    return word;
  }
  switch (phase) {
    case kTacSideStart:
      BeginSidePhase(events);
      // Checked after the phase is set to kTacBanner, because the start rules that just ran may
      // already have decided the battle.
      CheckBattleEnd();
      break;
    case kTacBanner:
      if (CheckBattleEnd()) break;
      // Side 0 is the player's. Any other side, or side 0 under automatic control, goes to the AI.
      if (board.Phase() != 0 || (autoFlags & kTacAutoPlayer) != 0) {
        StartAi();
      } else {
        phase = kTacSelect;
        CursorToFirstPlayer();
      }
      break;
    case kTacSelect:
      // The player's selection belongs to the battle screen; with the
      // automatic control on, its next select phase goes to the AI.
      if ((autoFlags & kTacAutoPlayer) != 0) {
        selectedUnit = -1;
        ui->CloseAll();
        StartAi();
      } else {
        word = SelectStep(dt, events);
      }
      break;
    case kTacMoving:
      WalkStep(dt, fast, events);
      break;
    case kTacOpenMenu:
      // The phase is set before the call, so a different phase chosen while the menu opens is not
      // overwritten.
      phase = kTacMenu;
      OpenCommandMenu();
      break;
    case kTacMenu:
      CommandMenuStep(events);
      break;
    case kTacTarget:
      TargetStep(events);
      break;
    case kTacActionList:
      ActionListStep();
      break;
    case kTacAfterAction:
      // The player's action is finished before the end check. aiAction then picks the phase to
      // return to and is cleared only after that choice.
      if (!aiAction) FinishPlayerAction();
      if (!CheckBattleEnd()) {
        phase = aiAction ? kTacAiTurn : kTacAfterPlayer;
        aiAction = false;
      }
      break;
    case kTacAfterPlayer:
      if (CheckBattleEnd()) break;
      if (board.AllDone(0)) {
        EndTurn(events);
      } else {
        phase = kTacSelect;
      }
      break;
    case kTacAiTurn:
      if (CheckBattleEnd()) break;
      // A false answer from AiStep means the side has nothing more to do, and the turn passes on
      // in the same step.
      if (!AiStep(events)) EndTurn(events);
      break;
    case kTacEndTurn:
      EndTurn(events);
      break;
    // The order matters: the battle state is synced and the result set before the party is written
    // back, and battleState is reset last because both calls use it. Any resultKind other than 1
    // counts as a loss.
    case kTacEnding: {
      tac::TacticsBoardRef ref(&board);
      rules.SyncState(ref, battleState);
      rules.result = resultKind == 1 ? tac::kBattleWon : tac::kBattleLost;
      rules.WriteBackParty(ref, battleState);
      ended = true;
      savePoint = true;
      phase = kTacEnded;
      battleState.Reset();
      word = resultKind == 1 ? "clear" : "defeat";
      break;
    }
    default:
      break;
  }
  // A word starting with "menu:" also marks a save point, and the state is synced so that it
  // matches the board at that moment.
  if (word.size() >= 5 && word.compare(0, 5, "menu:") == 0) {
    savePoint = true;
    SyncBattleState();
  }
  return word;
}

// Opens a side's turn. Events fired by the start rules are queued for Step to hand out one at a
// time, while board messages go straight into this frame's list. The AI maps are dropped because
// the rules may have changed the board.
void Game2DTacticsHost::Impl::BeginSidePhase(std::vector<std::string>* events) {
  EnsureCombat();
  tac::TacticsBoardRef ref(&board);
  tac::TacFiredList fired;
  rules.StartPhase(ref, battleState, &fired);
  QueueRuleEvents(fired);
  DrainBoardMessages(events);
  if (combat != nullptr) combat->turn = board.Turn();
  ai.InvalidateMaps();
  ui->ShowPhase(board.Turn(), board.Phase());
  const tac::TacBattle* battle = db.FindBattle(battleId);
  if (services != nullptr && battle != nullptr) {
    // Side 1 gets its own music if the battle names one; otherwise the common music plays. If both
    // are empty, the current music is left alone.
    const std::string& music = board.Phase() == 1 && !battle->enemy_bgm.empty() ? battle->enemy_bgm : battle->bgm;
    if (!music.empty()) services->PlayBgm(music, 500);
  }
  SyncBattleState();
  phase = kTacBanner;
}

void Game2DTacticsHost::Impl::StartAi() {
  ai.BeginSide(board, board.Phase());
  phase = kTacAiTurn;
}

// Takes the first match in list order, not the nearest unit. With no player unit on the board the
// cursor stays where it is.
void Game2DTacticsHost::Impl::CursorToFirstPlayer() {
  for (const tac::BoardUnit& unit : board.Units()) {
    if (unit.side == 0 && unit.state == tac::kUnitOnBoard) {
      PlaceScreenCursor(unit.x, unit.y);
      return;
    }
  }
}

// The path holds cell indexes, y * width + x, starting with the cell the unit leaves. by_ai
// decides in WalkStep which speed applies and who commits the move.
void Game2DTacticsHost::Impl::StartMoveAnimation(std::int32_t unit, std::vector<std::int32_t> path, bool by_ai) {
  movingUnit = unit;
  movePath = std::move(path);
  moveProgress = movePath.size() < 2 ? 1.0f : 0.0f;
  aiAction = by_ai;
  phase = kTacMoving;
}

// moveProgress counts cells walked, so the speeds are in cells per second. Fast mode multiplies
// only the AI's speed, by 4. For a player's walk the board position changes once, at the end;
// until then only the facing is updated.
void Game2DTacticsHost::Impl::WalkStep(float dt, bool fast, std::vector<std::string>* events) {
  const float speed = aiAction ? speeds.enemy * (fast ? 4.0f : 1.0f) : speeds.move;
  moveProgress += speed * dt;
  const auto cells = static_cast<std::int32_t>(movePath.size());
  const std::int32_t width = std::max(1, board.Width());
  const bool valid = movingUnit >= 0 && static_cast<std::size_t>(movingUnit) < board.Units().size();
  if (cells >= 2 && valid) {
    // Limited to the last pair of cells: with 4 cells and progress 3.2, floor gives 3 but the
    // segment stays 2, so the read of the next cell stays inside the path.
    const std::int32_t segment =
        std::min(static_cast<std::int32_t>(std::floor(std::max(moveProgress, 0.0f))), cells - 2);
    const std::int32_t from = movePath[static_cast<std::size_t>(segment)];
    const std::int32_t to = movePath[static_cast<std::size_t>(segment) + 1];
    // With a width of 10, going from cell 23 to 24 gives dx 1 and faces right; 23 to 33 gives dx
    // 0, dy 1 and faces down.
    const std::int32_t dx = to % width - from % width;
    const std::int32_t dy = to / width - from / width;
    tac::BoardUnit& walker = board.Units()[static_cast<std::size_t>(movingUnit)];
    if (dx != 0) {
      walker.facing = dx > 0 ? tac::kFaceRight : tac::kFaceLeft;
    } else if (dy != 0) {
      walker.facing = dy > 0 ? tac::kFaceDown : tac::kFaceUp;
    }
  }
  // A path of 4 cells is done at progress 3. Empty and one-cell paths need 0 and finish on their
  // first step.
  if (moveProgress < static_cast<float>(std::max(cells, 1) - 1)) return;
  if (aiAction) {
    AiCommitAction(events);
    movingUnit = -1;
    return;
  }
  if (!valid) {
    movingUnit = -1;
    phase = kTacSelect;
    return;
  }
  const tac::BoardUnit& unit = board.Units()[static_cast<std::size_t>(movingUnit)];
  std::int32_t col = originCol, row = originRow;
  if (!movePath.empty()) {
    col = movePath.back() % width;
    row = movePath.back() / width;
  }
  // Staying in place skips the board move, yet the "move:" event and the moved rules below still
  // run.
  if (col != originCol || row != originRow) board.MoveUnit(movingUnit, col, row);
  events->push_back("move:" + unit.name);
  // Kept after movingUnit is cleared, because CommandMenuStep needs the unit to take the move back
  // on cancel.
  actingUnit = movingUnit;
  tac::TacticsBoardRef ref(&board);
  tac::TacFiredList fired;
  rules.OnUnitMoved(ref, battleState, movingUnit, &fired);
  QueueRuleEvents(fired);
  SyncBattleState();
  if (!CheckBattleEnd()) {
    phase = kTacOpenMenu;
    movingUnit = -1;
  }
}

void Game2DTacticsHost::Impl::CommandMenuStep(std::vector<std::string>* events) {
  const std::int32_t choice = ui->MenuInput();
  // -2 means no choice yet and -1 a cancel. 0 starts targeting, 1 and 2 open the skill and item
  // lists, and any other entry ends the unit's action.
  if (choice == -2) return;
  if (choice == -1) {
    const std::int32_t unit = actingUnit;
    actingUnit = -1;
    if (unit >= 0 && static_cast<std::size_t>(unit) < board.Units().size()) {
      const tac::BoardUnit& moved = board.Units()[static_cast<std::size_t>(unit)];
      // Cancelling puts the unit back on its origin cell and selects it again with its move range
      // shown, so the player can choose another destination.
      if (moved.x != originCol || moved.y != originRow) board.MoveUnit(unit, originCol, originRow);
      selectedUnit = unit;
      if (screen != nullptr) {
        screen->select.selected_unit = unit;
        screen->select.origin_x = originCol;
        screen->select.origin_y = originRow;
        screen->select.ShowMoveRange(unit, true);
      }
    }
    PlaceScreenCursor(originCol, originRow);
    phase = kTacSelect;
    return;
  }
  if (choice == 0) {
    BeginTargeting(std::string(), false, false, false);
    return;
  }
  if (choice == 1 || choice == 2) {
    OpenActionList(choice == 1 ? tac::kTacPickSkills : tac::kTacPickItems);
    return;
  }
  (void)events;
  FinishPlayerAction();
  phase = kTacAfterPlayer;
}

void Game2DTacticsHost::Impl::DrainBoardMessages(std::vector<std::string>* events) {
  tac::BoardEvent event;
  while (board.PopEvent(&event)) events->push_back(event.text);
}

void Game2DTacticsHost::Impl::QueueRuleEvents(const tac::TacFiredList& fired) {
  for (const tac::TacFiredEvent& event : fired) {
    TacPendingEvent pending;
    pending.name = event.name;
    // Events become kind 0, messages 2, and every other rule action 1.
    pending.kind = event.kind == tac::TacEventDo::Event ? 0 : event.kind == tac::TacEventDo::Message ? 2 : 1;
    pending.text = event.text;
    pending.units = event.units;
    pendingEvents.push_back(std::move(pending));
  }
}

// A walk is never a save point: the board is between two cells.
bool Game2DTacticsHost::Impl::CanSaveNow() const {
  return !battleId.empty() && !ended && savePoint && phase != kTacMoving && !battleState.battle.empty();
}

std::int32_t Game2DTacticsHost::Impl::PhaseModeCode() const {
  switch (phase) {
    case kTacSideStart:
    case kTacBanner: return 6;
    case kTacMoving: return aiAction ? 5 : 1;
    case kTacOpenMenu:
    case kTacMenu:
    case kTacActionList: return 2;
    case kTacTarget: return 3;
    // After an action the code follows the side and the automatic control, not aiAction: 5 for an
    // automatic turn, 4 for the player's own.
    case kTacAfterAction: return board.Phase() != 0 || (autoFlags & kTacAutoPlayer) != 0 ? 5 : 4;
    case kTacAiTurn: return 5;
    case kTacEnding:
    case kTacEnded: return 7;
    default: return 0;
  }
}

std::int32_t Game2DTacticsHost::Impl::PresentUnitCount() const {
  return static_cast<std::int32_t>(std::count_if(board.Units().begin(), board.Units().end(), [](const auto& unit) {
    return unit.state == tac::kUnitOnBoard;
  }));
}

std::int32_t Game2DTacticsHost::Impl::HighlightCellCount() const {
  if (screen == nullptr) return 0;
  const tac::TacticsBoardOverlay& overlay = screen->ui.overlay;
  // A cell present in two of the lists is counted twice.
  return static_cast<std::int32_t>(overlay.move_cells.size() + overlay.attack_cells.size() +
                                   overlay.support_cells.size());
}

// Reading clears the value, so a second read before the AI runs again gives 0.
double Game2DTacticsHost::Impl::TakeAiMilliseconds() {
  const double ms = aiMsFrame;
  aiMsFrame = 0.0;
  return ms;
}

void Game2DTacticsHost::ProfileCounters(GenreProfileSample* out) {
  Impl& s = *m_impl;
  const UiTextCache::FrameStats texts = s.TextCacheStats();
  out->tiles = static_cast<std::int32_t>(s.drawnMapSprites);
  out->units = s.PresentUnitCount();
  out->aiMs = s.TakeAiMilliseconds();
  out->overlay = s.HighlightCellCount();
  out->textNew = texts.layouts;
  out->textMs = texts.ms;
  // Shifts the phase codes 0 to 7 into 10 to 17; targeting, code 3, is reported as 13.
  out->mode = s.PhaseModeCode() + 10;
}

}  // namespace torvex::game2d
