// The RPG host's battles: the start against a troop (seed, escape rule,
// background, music), the frame by frame drive of commands, actions and
// the settlement through the battle screen, and the end with its music,
// words and the rule for a lost battle.
#include <algorithm>

#include "platform/text.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_actor_rules.h"
#include "runtime/genres/rpg/rpg_state.h"

namespace torvex::game2d {
namespace {

// A battle runs through battlePhase: commands, actions, ending, over. StartBattle fills the shared
// battle core and opens the screen, UpdateBattle then moves at most one step per call, and
// FinishBattle gives the scene back to the field. Commands and actions alternate turn by turn
// until the core has a result; in the action and ending phases nothing moves on while the screen
// is busy. battleScreen may be null, so nothing here may use it unchecked.
constexpr std::int32_t kRpgBattleBgmFadeMs = 300;
constexpr std::int32_t kRpgBattleCommandsPhase = 0, kRpgBattleActionsPhase = 1, kRpgBattleEndingPhase = 2,
                       kRpgBattleOverPhase = 3;

const char* RpgBattleResultWord(std::int32_t outcome) {
  switch (outcome) {
    case rpg::kRpgBattleWon: return "win";
    case rpg::kRpgBattleLost: return "lose";
    case rpg::kRpgBattleEscaped: return "escape";
    default: return "cancel";
  }
}

}  // namespace

bool Game2DRpgHost::StartBattle(const std::string& troop, bool may_escape, const std::string& background,
                                bool nested, std::string* error) {
  error->clear();
  if (!database.loaded) {
    *error = "表一式がありません";
    return false;
  }
  const rpg::RpgTroopDef* def = database.FindTroop(Trim(troop));
  if (def == nullptr) {
    *error = "敵の組がありません: " + troop;
    return false;
  }
  // Two draws of the field's stream, the first in the high half: every
  // battle from the same field state replays alike, and the next differs.
  const std::uint64_t first = world.rng.Next();
  // Draws 1 and 2 give 0x100000002. The first draw has its own statement because the operands of
  // one | expression have no fixed order, and swapped halves would break the replay.
  const std::uint64_t seed = first << 32u | world.rng.Next();
  const bool escape = may_escape && def->can_escape;
  // A refused setup returns before the scene, the screen or the music change, but the two draws
  // are already spent.
  if (!battle.Setup(database, rpg::RpgState::Instance(), def->id, escape, seed, error)) return false;
  std::string back = Trim(background);
  if (back.empty()) back = def->back;
  // A map without a database entry leaves the name empty, and the screen is opened with it like
  // that.
  if (back.empty()) {
    if (const rpg::RpgMapDef* place = database.FindMap(currentMap)) back = place->back;
  }
  ApplyWindowSettings();
  if (battleScreen != nullptr) battleScreen->Open(database, &battle, back);
  // The table's id is kept rather than the caller's text, so the later event words carry no stray
  // spaces.
  battleTroop = def->id;
  battleCanEscape = escape;
  battleReturnsToField = !nested;
  battlePhase = kRpgBattleCommandsPhase;
  battleActorCursor = 0;
  battleEvents.clear();
  if (nested) {
    sceneNested = true;
    // SceneResult answers "cancel" until FinishBattle stores the real word.
    sceneResult = "cancel";
  }
  scene = kRpgBattleScene;
  if (services() != nullptr) {
    // Must be read before PlayBgm below, or the battle's own music would be the one brought back
    // at the end.
    bgmBeforeBattle = services()->CurrentBgm();
    // The troop's music wins over the system table's; with both empty the field's music plays on.
    const std::string music = def->bgm.empty() ? database.SystemValue("battle_bgm", "") : def->bgm;
    if (!music.empty()) services()->PlayBgm(music, 0);
    services()->PlaySe("encounter");
  }
  Game2DLog("戦闘: " + def->id + (escape ? "（逃げられる）" : "（逃げられない）"));
  return true;
}

std::string Game2DRpgHost::UpdateBattle(float seconds, std::vector<std::string>* events) {
  if (battleScreen != nullptr) {
    battleScreen->SetSpeed(std::clamp(battleSpeed, 0, 2), UiSpeedFactor());
    battleScreen->Update(seconds);
  }
  // Asked after Update, so a show that ends in this frame lets the phase go on at once.
  const bool busy = battleScreen != nullptr && battleScreen->IsBusy();
  if (battlePhase == kRpgBattleCommandsPhase) {
    const std::int32_t members = battle.Count(0);
    if (autoBattle) {
      rpg::FillAutoCommands(database, &battle);
      battleActorCursor = members;
    }
    while (battleActorCursor < members && !battle.NeedsCommand(battleActorCursor)) ++battleActorCursor;
    // With three members of whom only index 1 needs a command, the cursor stops at 1, becomes 2
    // once the command is stored, and on the next call skips to 3 and starts the turn. If nobody
    // needs one, the turn starts without input.
    if (battleActorCursor >= members) {
      battleEvents.clear();
      battle.StartTurn(&battleEvents);
      if (battleScreen != nullptr) battleScreen->ShowEvents(battleEvents);
      battlePhase = kRpgBattleActionsPhase;
      return {};
    }
    // Commands come only from the screen, so without one a battle that needs them waits here until
    // autoBattle fills them in.
    if (battleScreen == nullptr) return {};
    if (!battleScreen->HasMember()) battleScreen->BeginCommand(battleActorCursor);
    rpg::RpgBattleCommand command;
    bool back = false;
    if (!battleScreen->TakeCommand(&command, &back)) return {};
    if (back) {
      // Going back skips members who take no command: from cursor 2, with member 1 skipped, it
      // lands on 0. With no earlier candidate the cursor stays where it is.
      for (std::int32_t i = battleActorCursor - 1; i >= 0; --i) {
        if (!battle.NeedsCommand(i)) continue;
        battleActorCursor = i;
        break;
      }
      return {};
    }
    battle.SetCommand(battleActorCursor, command);
    ++battleActorCursor;
    // One escape command ends the input for the whole party; the turn starts on the next call.
    if (command.kind == rpg::kRpgCommandEscape) battleActorCursor = members;
    return {};
  }
  if (battlePhase == kRpgBattleActionsPhase) {
    if (busy) return {};
    if (battle.result == rpg::kRpgBattleRunning) {
      // One action per call: its events are shown, and the busy check above holds the next action
      // back until they are done.
      if (battle.TurnFinished()) {
        battle.ClearCommands();
        battleActorCursor = 0;
        battlePhase = kRpgBattleCommandsPhase;
      } else {
        battleEvents.clear();
        battle.RunNextAction(&battleEvents);
        if (battleScreen != nullptr) battleScreen->ShowEvents(battleEvents);
      }
      return {};
    }
    battleEvents.clear();
    // The settlement runs once per battle, because the phase moves on to the ending below.
    battle.Finish(database, rpg::RpgState::Instance(), &battleEvents);
    for (const rpg::RpgBattleEvent& event : battleEvents) {
      if (event.kind != rpg::kRpgEventLevelUp || event.aSide != 0) continue;
      if (const rpg::RpgBattler* member = battle.Battler(0, event.aIndex)) events->push_back("levelup:" + member->id);
    }
    if (battle.result == rpg::kRpgBattleWon && services() != nullptr && database.loaded) {
      // The fanfare is played as BGM, so it lasts until FinishBattle restores the earlier music or
      // stops it.
      const std::string fanfare = database.SystemValue("victory_me", "");
      if (!fanfare.empty()) services()->PlayBgm(fanfare, 0);
    }
    if (battleScreen != nullptr) battleScreen->ShowEvents(battleEvents);
    battlePhase = kRpgBattleEndingPhase;
    return {};
  }
  std::string result;
  // The ending waits for the settlement's events to be shown. In the over phase no branch matches,
  // and the result stays empty.
  if (battlePhase == kRpgBattleEndingPhase && !busy) FinishBattle(battle.result, &result, events);
  return result;
}

void Game2DRpgHost::FinishBattle(std::int32_t outcome, std::string* result, std::vector<std::string>* events) {
  lastBattleResult = outcome;
  if (battleScreen != nullptr) battleScreen->Close();
  battlePhase = kRpgBattleOverPhase;
  const std::string word = RpgBattleResultWord(outcome);
  if (outcome == rpg::kRpgBattleWon) events->push_back("win:" + battleTroop);
  if (outcome == rpg::kRpgBattleEscaped) events->push_back("escape:" + battleTroop);
  if (services() != nullptr) {
    // An empty name means no music was playing before, so the battle's music fades to silence.
    if (!bgmBeforeBattle.empty()) {
      services()->PlayBgm(bgmBeforeBattle, kRpgBattleBgmFadeMs);
    } else {
      services()->StopBgm(kRpgBattleBgmFadeMs);
    }
  }
  scene = kRpgFieldScene;
  spriteGeneration = -1;
  if (sceneNested) {
    // The script that started the battle deals with a defeat itself.
    sceneResult = word;
    *result = "rpg_scene_done";
    return;
  }
  // After a win, an escape or a cancel the result stays empty and the run goes on.
  if (outcome != rpg::kRpgBattleLost) return;
  rpg::RpgState& state = rpg::RpgState::Instance();
  const std::string rule = AsciiToLower(Trim(database.SystemValue("defeat", "event")));
  // The inn rule needs a stored inn map; without one, a defeat ends the run as under any other
  // rule.
  if (rule != "inn" || state.innMap.empty()) {
    *result = "defeat";
    return;
  }
  state.SetGold(state.gold / 2);
  // Goes over the state's actors, not the battle's members, so recovery does not depend on who
  // fought.
  for (rpg::RpgActorState& actor : state.actors) rpg::RecoverActor(database, &actor);
  rpg::FieldTransfer inn;
  inn.map = state.innMap;
  inn.entry = state.innEntry;
  BeginTransfer(inn);
  events->push_back("defeat_inn");
}

}  // namespace torvex::game2d
