// What units do: the combat judge made over the loaded tables, the
// automatic control moving one unit at a time and committing its action
// when its walk ends, the player's chosen action with its targets, and the
// skill and item lists with the reasons an entry cannot be chosen.
#include <chrono>

#include "runtime/game2d/game2d_log.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/genres/rpgdb/rpg_database.h"
#include "runtime/genres/tactics/game2d_tactics_host_impl.h"
#include "runtime/genres/tactics/tac_value_forms.h"
#include "runtime/genres/tactics/tactics_movement.h"

namespace torvex::game2d {

// Makes the combat rules and the judge at most once each; later calls find them in place and
// change nothing. Without a genre set neither is made, so AiStep, AiCommitAction and ExecuteAction
// test the pointers before use. The combat object has to come first because the judge keeps a bare
// pointer to it: replacing combat alone would leave the judge pointing at a destroyed object.
void Game2DTacticsHost::Impl::EnsureCombat() {
  if (genreSet == nullptr) return;
  if (combat == nullptr) {
    combat = std::make_unique<tac::TacticsCombat>(db.Rpg(), &db);
    combat->gameVariables = &formulaNames;
  }
  if (judge == nullptr) {
    judge = std::make_unique<tac::TacticsJudge>();
    judge->combat = combat.get();
    // The callback holds `this` and builds fighters from the host's own board, not from the board
    // argument, so the judge must not outlive this record.
    judge->fighterMaker = [this](const tac::TacticsBoard2D&, std::int32_t unit, std::int32_t x, std::int32_t y,
                                 tac::TacFighter* fighter) {
      const tac::TacticsBoardRef ref(&board);
      return rules.MakeFighter(*combat, ref, unit, x, y, fighter);
    };
  }
}

// Starts the walk of at most one unit per call, taking the side's units in list order. True means
// a walk has begun and AiCommitAction still has to finish it; false means nobody on the side is
// left to act. If the first unit yields no decision and the second does, one call marks the first
// done and sets the second walking.
bool Game2DTacticsHost::Impl::AiStep(std::vector<std::string>* events) {
  const std::int32_t side = board.Phase();
  auto& units = board.Units();
  for (std::size_t i = 0; i < units.size(); ++i) {
    const tac::BoardUnit& unit = units[i];
    if (unit.side != side || unit.state != tac::kUnitOnBoard || unit.done != 0) continue;
    const auto index = static_cast<std::int32_t>(i);
    actingUnit = -1;
    aiDecision = tac::TacAiDecision{};
    bool decided = false;
    const auto began = std::chrono::steady_clock::now();
    // The idle bit stops planning for sides other than 0 only. With autoFlags 2, each waiting unit
    // of side 1 is marked done undecided, while units of side 0 are still planned.
    if ((autoFlags & kTacAutoIdle) == 0 || side == 0) {
      if (judge != nullptr) decided = ai.DecideUnit(board, index, *judge, &aiDecision);
    }
    // Added before the decision is tested, so time spent on units that end up doing nothing counts
    // too.
    aiMsFrame += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    if (!decided) {
      board.SetDone(index, 1);
      continue;
    }
    // A copy, because the walk consumes the path while aiDecision must stay whole until
    // AiCommitAction reads it.
    std::vector<std::int32_t> path = aiDecision.path;
    // Cells are numbered row by row: on a board 20 wide, a unit at (3, 2) gets the single cell 2 *
    // 20 + 3 = 43.
    if (path.empty()) {
      // Staying put: the walk is the unit's own cell.
      path.push_back(unit.y * board.Width() + unit.x);
      // With the unit's own cell as destination, AiCommitAction sees no difference and skips
      // MoveUnit.
      aiDecision.x = unit.x;
      aiDecision.y = unit.y;
    }
    aiUnit = index;
    if (benchAiRange && screen != nullptr) screen->select.ShowMoveRange(index, false);
    StartMoveAnimation(index, std::move(path), true);
    events->push_back("move:" + unit.name);
    return true;
  }
  return false;
}

// Carries out what AiStep stored in aiDecision. An aiUnit outside the unit list drops the action
// and returns to the planner's turn.
void Game2DTacticsHost::Impl::AiCommitAction(std::vector<std::string>* events) {
  if (aiUnit < 0 || static_cast<std::size_t>(aiUnit) >= board.Units().size()) {
    aiUnit = -1;
    phase = kTacAiTurn;
    return;
  }
  const std::int32_t index = aiUnit;
  const tac::BoardUnit& unit = board.Units()[static_cast<std::size_t>(index)];
  // The board must hold the final cell before the rules run, since the move events and the blow
  // below both work from the board.
  if (aiDecision.x != unit.x || aiDecision.y != unit.y) board.MoveUnit(index, aiDecision.x, aiDecision.y);
  if (benchAiRange && screen != nullptr) screen->ui.overlay.Clear();
  tac::TacticsBoardRef ref(&board);
  tac::TacFiredList fired;
  rules.OnUnitMoved(ref, battleState, index, &fired);
  // The log is shared by successive actions; left uncleared, old level-ups would be announced
  // again and old lines shown again.
  log.entries.clear();
  // A negative target means the unit only walks, which still spends its turn below.
  if (aiDecision.target >= 0 && combat != nullptr) {
    if (aiDecision.support != 0) {
      rules.Heal(*combat, ref, battleState, index, aiDecision.target, aiDecision.action, false, log, &fired);
    } else {
      rules.Attack(*combat, ref, battleState, index, aiDecision.target, aiDecision.action, log, &fired);
      const auto target = static_cast<std::size_t>(aiDecision.target);
      const std::string target_id = target < board.Units().size() ? board.Units()[target].name : std::string();
      events->push_back("attack:" + board.Units()[static_cast<std::size_t>(index)].name + ":" + target_id);
      if (screen != nullptr && services != nullptr) services->PlaySe("attack");
    }
    ai.InvalidateMaps();
  }
  for (const tac::TacticsCombatEvent& entry : log.entries) {
    if (entry.kind == tac::kTacEventLevelUp) events->push_back("levelup:" + entry.actor);
  }
  QueueRuleEvents(fired);
  DrainBoardMessages(events);
  if (!log.entries.empty()) ui->ShowLog(log);
  // Marked done before SyncBattleState, so the battle record is taken from a board on which this
  // unit has already acted.
  board.SetDone(index, 1);
  aiUnit = -1;
  SyncBattleState();
  phase = kTacAfterAction;
  aiAction = true;
}

// Applies the choice left by BeginTargeting to the selected target. Every path ends in
// kTacAfterAction, even when the rules refuse the action. The unit is not marked done here;
// FinishPlayerAction does that.
void Game2DTacticsHost::Impl::ExecuteAction(std::vector<std::string>* events) {
  if (actingUnit < 0 || targets.empty() || combat == nullptr) {
    phase = kTacAfterAction;
    return;
  }
  const std::int32_t unit = actingUnit;
  // The remainder wraps the index into the list: index 3 with 3 targets picks target 0. The
  // empty-list test above also keeps the divisor from being zero.
  const std::int32_t target = targets[static_cast<std::size_t>(targetIndex) % targets.size()];
  log.entries.clear();
  tac::TacticsBoardRef ref(&board);
  tac::TacFiredList fired;
  const std::string unit_id = board.Units()[static_cast<std::size_t>(unit)].name;
  const std::string target_id = board.Units()[static_cast<std::size_t>(target)].name;
  bool done = false;
  if (actionIsItem) {
    // An item action without an id falls back to the first usable item.
    const std::string item = pendingAction.empty() ? tac::TacticsFirstUsableItem(ActionSources()) : pendingAction;
    done = rules.Heal(*combat, ref, battleState, unit, target, item, true, log, &fired);
  } else if (actionOnAllies) {
    done = rules.Heal(*combat, ref, battleState, unit, target, pendingAction, false, log, &fired);
  } else {
    done = rules.Attack(*combat, ref, battleState, unit, target, pendingAction, log, &fired);
    if (done) events->push_back("attack:" + unit_id + ":" + target_id);
  }
  // The press that confirmed the target is heard once: "decide" for a
  // support action or item, "attack" for a blow (the target choice plays
  // nothing of its own on that press).
  if (screen != nullptr) screen->dc.PlaySound(actionIsItem || actionOnAllies ? "decide" : "attack");
  if (!done) Game2DLog("行動できませんでした（" + unit_id + "）");
  for (const tac::TacticsCombatEvent& entry : log.entries) {
    if (entry.kind == tac::kTacEventLevelUp) events->push_back("levelup:" + entry.actor);
  }
  QueueRuleEvents(fired);
  DrainBoardMessages(events);
  // Panels are closed before the log is shown, so that closing them cannot take the new log away.
  ui->CloseAll();
  if (!log.entries.empty()) ui->ShowLog(log);
  phase = kTacAfterAction;
}

// The unit itself comes first, so the initial targetIndex 0 aims an item at its user. Others must
// be exactly one step away without diagonals: from (4, 4), a friend at (5, 4) counts, one at (5,
// 5) is at distance 2 and does not. An invalid unit gives an empty list.
std::vector<std::int32_t> Game2DTacticsHost::Impl::ItemTargets(std::int32_t unit) const {
  std::vector<std::int32_t> out;
  if (unit < 0 || static_cast<std::size_t>(unit) >= board.Units().size()) return out;
  out.push_back(unit);
  const tac::BoardUnit& self = board.Units()[static_cast<std::size_t>(unit)];
  for (const std::int32_t other : tac::TacticsTargetsInRange(ActionSources(), unit, std::string(), true)) {
    const tac::BoardUnit& friend_unit = board.Units()[static_cast<std::size_t>(other)];
    // The user is already in the list; the first test keeps it from appearing twice.
    if (other != unit && tac::ManhattanDistance(self.x, self.y, friend_unit.x, friend_unit.y) == 1) {
      out.push_back(other);
    }
  }
  return out;
}

// Entries that cannot be chosen stay in the list, disabled and with a reason. An unknown kind or
// no valid acting unit gives an empty list.
std::vector<TacPickEntry> Game2DTacticsHost::Impl::BuildActionList(std::int32_t kind) const {
  std::vector<TacPickEntry> out;
  if ((kind != 0 && kind != 1) || actingUnit < 0 || static_cast<std::size_t>(actingUnit) >= board.Units().size()) {
    return out;
  }
  const tac::TacticsActionSources sources = ActionSources();
  const rpg::RpgDatabase* rpgDb = db.Rpg();
  if (kind == 1) {
    // An item that only restores is of no use while nobody it reaches is hurt.
    bool someone_hurt = false;
    for (const std::int32_t unit : ItemTargets(actingUnit)) {
      const tac::BoardUnit& reached = board.Units()[static_cast<std::size_t>(unit)];
      someone_hurt = someone_hurt || reached.hp < reached.maxHp;
    }
    for (const std::string& id : tac::TacticsUsableItems(sources)) {
      const rpg::RpgItemDef& item = *rpgDb->FindItem(id);  // usable items are in the tables
      TacPickEntry entry;
      entry.id = id;
      entry.name = item.name.empty() ? id : item.name;
      entry.description = item.desc;
      entry.icon = item.icon;
      entry.count = sources.party->ItemCount(id);
      // Matches ItemTargets: the user's own cell and the cells next to it.
      entry.rangeMin = 0;
      entry.rangeMax = 1;
      entry.onAllies = true;
      if (item.use_in == rpg::RpgUseIn::Field) {
        // The field-only test wins over the missing-target test. Items that add or remove a state
        // skip the latter, so they stay enabled even when everyone in reach has full hp.
        entry.enabled = false;
        entry.reason = "tac_pick_not_here";
      } else if (item.state_add.empty() && item.state_remove.empty() && !someone_hurt) {
        entry.enabled = false;
        entry.reason = "tac_pick_no_target";
      }
      out.push_back(std::move(entry));
    }
    return out;
  }
  const tac::BoardUnit& unit = board.Units()[static_cast<std::size_t>(actingUnit)];
  for (const std::string& id : tac::TacticsUnitSkills(sources, actingUnit)) {
    // A skill absent from the tables is still listed, under its id, with cost 0 and aimed at the
    // other side.
    const rpg::RpgSkillDef* skill = rpgDb != nullptr ? rpgDb->FindSkill(id) : nullptr;
    TacPickEntry entry;
    entry.id = id;
    entry.name = skill != nullptr && !skill->name.empty() ? skill->name : id;
    entry.description = skill != nullptr ? skill->desc : std::string();
    entry.cost = skill != nullptr ? skill->mp : 0;
    const tac::TacSkillRange range = db.SkillRangeOf(id);
    entry.rangeMin = range.range_min;
    entry.rangeMax = range.range_max;
    entry.onAllies = skill != nullptr && skill->kind == rpg::RpgSkillKind::Heal;
    // Only the first failing test gives the reason: a unit with 3 mp, a skill costing 5 and nobody
    // in range reports "tac_pick_no_mp".
    if (skill != nullptr && skill->use_in == rpg::RpgUseIn::Field) {
      entry.enabled = false;
      entry.reason = "tac_pick_not_here";
    } else if (unit.mp < entry.cost) {
      entry.enabled = false;
      entry.reason = "tac_pick_no_mp";
    } else if (tac::TacticsTargetsInRange(sources, actingUnit, id, entry.onAllies).empty()) {
      entry.enabled = false;
      entry.reason = "tac_pick_no_target";
    }
    out.push_back(std::move(entry));
  }
  return out;
}

// Stores the choice in the fields ExecuteAction reads later, then collects targets. The phase
// becomes kTacTarget only if there is at least one, so targeting never starts from here with an
// empty list.
void Game2DTacticsHost::Impl::BeginTargeting(const std::string& id, bool on_allies, bool is_item, bool from_list) {
  pendingAction = id;
  actionOnAllies = on_allies;
  actionIsItem = is_item;
  targetFromList = from_list;
  targetIndex = 0;
  // Items keep this band of 0 to 1; for skills and the basic attack TacticsActionBand supplies the
  // limits.
  std::int32_t min = 0, max = 1;
  if (is_item) {
    targets = ItemTargets(actingUnit);
  } else {
    targets = tac::TacticsTargetsInRange(ActionSources(), actingUnit, id, on_allies);
    tac::TacticsActionBand(ActionSources(), actingUnit, id, &min, &max);
  }
  if (!targets.empty()) {
    phase = kTacTarget;
    ShowTargeting(tac::TacticsCellsInRange(ActionSources(), actingUnit, min, max));
    return;
  }
  if (screen != nullptr) screen->dc.PlaySound("buzzer");
  if (from_list) {
    // The pick window's kind reopens the same list, skills or items, that the choice came from.
    OpenActionList(screen != nullptr ? screen->ui.pick_window.kind : tac::kTacPickSkills);
  } else {
    phase = kTacMenu;
    OpenCommandMenu();
  }
}

}  // namespace torvex::game2d
