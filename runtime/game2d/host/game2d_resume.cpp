// A save made while a 2D game waits for a conversation: the save gate of
// the modes' policies, the game's state written beside the save, and after
// a load the rebuild, in which the stage script runs again and its first
// run puts the saved state back instead of playing.
#include <string>
#include <string_view>

#include "runtime/game2d/board_store.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/game2d_genre_steps.h"
#include "runtime/game2d/host/game2d_host_impl.h"
#include "runtime/game2d/host/genre_host_glue.h"
#include "runtime/game2d/platform/game2d_platform.h"
#include "runtime/game2d/save_policy.h"
#include "runtime/game2d/state/resume_state.h"

namespace torvex {
namespace {

constexpr std::size_t kMaxStageName = 128;
constexpr const char* kRebuildFailedNotice = "セーブしたときのゲームを元に戻せませんでした";

// Segments of ASCII letters, digits, '_' and bytes of 0x80 and above,
// joined by single '/' characters; at most 128 bytes.
bool ResumeStageNameFits(std::string_view name) {
  if (name.empty() || name.size() > kMaxStageName) return false;
  // Starting as true refuses a leading '/', and being set again after each '/' refuses "a//b"; the
  // final return refuses a trailing one. "maps/stage1" passes, "maps/" does not.
  bool segment_empty = true;
  for (const char ch : name) {
    // Plain char may be signed, and then bytes of 0x80 and above would be negative and fail the
    // comparison below.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '/') {
      if (segment_empty) return false;
      segment_empty = true;
      continue;
    }
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                         c >= 0x80;
    if (!allowed) return false;
    segment_empty = false;
  }
  return !segment_empty;
}

}  // namespace

// Without a predicate RebuildFromSave skips the check of whether the script is a 2D stage.
void Game2DHost::SetStagePredicate(std::function<bool(const std::string& path)> predicate) {
  m_impl->stagePredicate = std::move(predicate);
}

// Only stores the state; nothing is rebuilt until RebuildFromSave. A second call replaces the
// state held before.
void Game2DHost::HoldPendingResume(const Game2DResumeState& state) {
  Impl& s = *m_impl;
  s.pendingResume = state;
  s.resumePending = true;
  Game2DLog("会話の間のセーブ: 再構築待ち（" + state.stageScript + "・マップ " + state.mapName + "）");
}

bool Game2DHost::HasPendingResume() const { return m_impl->resumePending; }

void Game2DHost::DiscardPendingResume() {
  m_impl->resumePending = false;
  m_impl->pendingResume = Game2DResumeState{};
}

bool Game2DHost::IsRebuilding() const { return m_impl->rebuilding; }

// Keeps the first error reported while the script runs for a rebuild; later ones, and those
// outside a rebuild, are dropped.
void Game2DHost::NoteRebuildError(const std::string& error) {
  Impl& s = *m_impl;
  if (s.rebuilding && s.rebuildError.empty()) s.rebuildError = error;
}

// Runs the saved stage script with the rebuilding flag up; RestorePendingResume, reached from that
// script, puts the state back and reports through rebuildSucceeded. With nothing pending or a run
// in progress it returns false and leaves any pending state untouched. Otherwise the pending state
// is used up, whatever the outcome.
bool Game2DHost::RebuildFromSave(const std::function<bool(const std::string& path)>& run_script) {
  Impl& s = *m_impl;
  if (!s.resumePending || s.running) return false;
  const std::string name = s.pendingResume.stageScript;
  // A name without a folder belongs to "system/": "stage1" becomes "system/stage1", while
  // "maps/stage1" stays as it is. The name rules are checked on the saved name, not on this path.
  const std::string path = name.find('/') != std::string::npos ? name : "system/" + name;
  bool rebuilt = false;
  if (name.empty()) {
    Game2DLog("会話の間のセーブ: ステージのスクリプトの名前が無いので再構築できません（ゲームは終わった扱い）");
  } else if (!ResumeStageNameFits(name)) {
    Game2DLog("会話の間のセーブ: ステージのスクリプトの名前が決まりに合わないので再構築しません（ゲームは終わった扱い）");
  } else if (s.stagePredicate && !s.stagePredicate(path)) {
    Game2DLog("会話の間のセーブ: " + path +
              " は 2D のステージ（Game2D.begin を書いたスクリプト）ではないので再構築しません（ゲームは終わった扱い）");
  } else if (!run_script) {
    Game2DLog("会話の間のセーブ: スクリプトを動かす関数がありません");
  } else {
    s.stageScript = name;
    s.rebuilding = true;
    // Cleared along with the error text, so that the outcome of an earlier rebuild is not taken
    // for this one's.
    s.rebuildSucceeded = false;
    s.rebuildError.clear();
    game2d::Game2DBoardStore& boards = game2d::Game2DBoardStore::Instance();
    // Protect mode of the board store covers just the script's run and is switched off before the
    // result is judged.
    boards.SetProtectMode(true);
    const bool ran = run_script(path);
    boards.SetProtectMode(false);
    s.rebuilding = false;
    // A script that finished is not enough: it may have ended without reaching its run, and then
    // nothing was restored.
    rebuilt = ran && s.rebuildSucceeded;
    if (!rebuilt) {
      Game2DLog("会話の間のセーブ: " + path + " を再構築の形で動かせませんでした（" +
                (ran ? "run まで届かない・ブロックを当てられない" : "スクリプトを実行できない") + "）");
    }
  }
  // Dropped on success as well as failure, so one load leads to one attempt.
  DiscardPendingResume();
  if (!rebuilt) {
    // The story goes on from the loaded save; only the game is gone, and
    // the player is told so rather than finding it started over.
    game2d::ShowGame2DNotice(s.rebuildError.empty() ? std::string(kRebuildFailedNotice)
                                                    : std::string(kRebuildFailedNotice) + "（" + s.rebuildError + "）");
    s.rebuildError.clear();
    End();
    // Comes after End, so "cancel" is the last result word written here.
    SetResult("cancel");
  }
  return rebuilt;
}

// Puts the pending state into the host of the current mode, redraws, and answers "restored", or
// "cancel" with the reason logged. It does not drop the pending state; RebuildFromSave does that
// when the script returns.
std::string Game2DHost::RestorePendingResume() {
  Impl& s = *m_impl;
  // Lowered first, so NoteRebuildError takes nothing more from here on; a failure below is stored
  // directly.
  s.rebuilding = false;
  std::string error;
  bool restored = false;
  // The cast gives both branches the same interface type. The pointer stays null in modes other
  // than RPG and tactics.
  IGame2DGenreModeHost* genre = s.mode == kGame2DRpg ? static_cast<IGame2DGenreModeHost*>(s.rpgHost)
                                : s.mode == kGame2DTactics ? s.tacticsHost : nullptr;
  const Game2DResumeState& state = s.pendingResume;
  // Relies on the mode constants being consecutive from kGame2DPlatform to kGame2DFree, with RPG
  // and tactics between them.
  if (s.mode < kGame2DPlatform || s.mode > kGame2DFree) {
    error = "アクション・RPG・戦略・フリーモードではありません";
  } else if (!s.resumePending) {
    error = "再構築する中身がありません";
  } else if (s.mode == kGame2DFree) {
    restored = s.objects.RestoreFromResume(state, &error);
    // The host's clock is set to the restored one; otherwise game time would go on from the new
    // run's value and disagree with the objects.
    if (restored) s.gameTime = s.objects.Elapsed();
  } else if (s.mode == kGame2DPlatform) {
    restored = s.platformHost.RestoreFromResume(state, s, &error);
    if (restored) s.gameTime = s.platformHost.world.time;
  } else if (genre == nullptr) {
    error = "再構築する中身がありません";
  } else {
    restored = genre->RestoreResumeState(state, &error);
  }
  // This is the flag RebuildFromSave reads once the script has returned.
  s.rebuildSucceeded = restored;
  if (!restored) {
    // An error noted earlier in the script's run is kept for the player's notice; the log line
    // carries this one.
    if (s.rebuildError.empty()) s.rebuildError = error;
    Game2DLog("会話の間のセーブから再構築できません: " + error);
    SetResult("cancel");
    return "cancel";
  }
  // The sprites still describe the state from before the restore, so they are rebuilt before
  // drawing.
  s.RebuildSpriteBatch();
  if (s.mode == kGame2DFree) NotifyGenresRebuilt();
  Draw();
  if (s.mode == kGame2DFree) {
    Game2DLog("会話の間のセーブから再構築しました（フリーモード・" + s.stageScript + "・物 " +
              std::to_string(s.objects.Count()) + "・点 " + std::to_string(s.objects.Score()) + "）");
  } else if (s.mode == kGame2DPlatform) {
    const PlatformWorld2D& world = s.platformHost.world;
    Game2DLog("会話の間のセーブから再構築しました（アクション・" + s.stageScript + "・マップ " +
              s.platformHost.mapName + "・チェックポイント " +
              (world.checkpointName.empty() ? std::string("(なし)") : world.checkpointName) + "・点 " +
              std::to_string(world.score) + "・使った物 " + std::to_string(world.consumedKeys.size()) + "）");
  } else {
    // Only a restore through genre gets here, so the pointer is not null.
    Game2DLog("会話の間のセーブから再構築しました（" + genre->RebuildSummary() + "）");
  }
  SetResult("restored");
  return "restored";
}

// Clears what the previous game left before a save is loaded; it does nothing while a run is in
// progress. Since it drops the pending state too, it has to come before ReadResumeBlock, or the
// state just read would be lost.
void Game2DHost::ResetForLoad() {
  Impl& s = *m_impl;
  if (s.running) return;
  // The genres are asked only while the plug-in is bound: a load does not
  // load it, and a plug-in that is not loaded runs no game to stop.
  IGame2DGenreSteps* g = s.genreSteps;
  if (g != nullptr) {
    for (Game2DGenreKind genre : {Game2DGenreKind::kRhythm, Game2DGenreKind::kExplore, Game2DGenreKind::kIdle}) {
      if (g->IsRunningWhileBound(genre)) g->Reset(genre);
    }
  }
  End();
  if (g != nullptr) {
    // Physics is reset without asking whether it runs, unlike the genres above.
    g->Reset(Game2DGenreKind::kPhysics2D);
    // Either one running is enough, as the call below ends both together.
    if (g->IsRunningWhileBound(Game2DGenreKind::kPuzzle) || g->IsRunningWhileBound(Game2DGenreKind::kCards)) {
      EndPuzzleAndCards();
    }
  }
  // Cleared after End, so that no result or event from the ended game remains.
  s.resultWord.clear();
  s.resultCode = 0;
  s.lastEvents.clear();
  s.stageScript.clear();
  DiscardPendingResume();
  s.rebuilding = false;
}

// Gathers the facts on which the save gate decides. RPG and tactics keep their own save policy,
// the other modes use the host's, and the phase fields are filled only for an active tactics game.
Game2DSaveContext Game2DHost::SaveContext(bool in_conversation) {
  Impl& s = *m_impl;
  Game2DSaveContext context;
  context.inConversation = in_conversation;
  context.active = s.active;
  context.mode = s.mode;
  IGame2DGenreModeHost* genre = s.mode == kGame2DRpg ? static_cast<IGame2DGenreModeHost*>(s.rpgHost)
                                : s.mode == kGame2DTactics ? s.tacticsHost : nullptr;
  context.AdmitPolicy(genre != nullptr ? genre->SavePolicy() : s.savePolicy);
  if (s.mode == kGame2DTactics && s.active && genre != nullptr) {
    context.atPhaseStart = genre->AtPhaseBoundary();
    context.blockReady = genre->PhaseReady();
  }
  // A busy interface or a single genre that blocks saving is enough to make this false.
  context.safe = !IsUiBusy() && !AnyGenreBlocksSave();
  return context;
}

// Encodes the current game for the save. The output is emptied first, so when the save context
// allows no block, or the state cannot be captured, it stays empty and the result is false.
bool Game2DHost::WriteResumeBlock(bool requested, std::vector<std::uint8_t>* out) {
  Impl& s = *m_impl;
  out->clear();
  if (!SaveContext(requested).WritesBlock()) return false;
  Game2DResumeState state;
  bool captured = false;
  if (s.mode == kGame2DFree) {
    // The free game's own clock, which the stage script reads through
    // Game2D.elapsed and so finds again after the load.
    captured = s.objects.FillResumeState(s.stageScript, state);
  } else if (s.mode == kGame2DPlatform) {
    captured = s.platformHost.FillResumeState(s.stageScript, state);
  } else if (s.mode == kGame2DRpg || s.mode == kGame2DTactics) {
    IGame2DGenreModeHost* genre = s.mode == kGame2DRpg ? static_cast<IGame2DGenreModeHost*>(s.rpgHost) : s.tacticsHost;
    // The mode is stored here for these two; the free and platform hosts are handed the whole
    // state to fill.
    state.mode = static_cast<std::uint8_t>(s.mode);
    // The tests run left to right, so a missing host or an empty script name ends the capture
    // before the call.
    captured = genre != nullptr && !s.stageScript.empty() && genre->CaptureResumeState(s.stageScript, &state);
  }
  if (!captured) {
    // The reason is logged once and then kept quiet, since a save may be tried many times.
    if (!s.resumeCaptureNoted) {
      s.resumeCaptureNoted = true;
      Game2DLog("会話の間のセーブ: ステージのスクリプトの名前かマップが無いのでブロックを書きません（g2d_run で始めてください）");
    }
    return false;
  }
  *out = EncodeGame2DResumeState(state);
  return !out->empty();
}

// A block that is not requested, null or empty is passed over in silence; an unreadable one is
// logged. Decoding goes into a local state, so a failure does not disturb one already held.
void Game2DHost::ReadResumeBlock(bool requested, const std::uint8_t* data, std::size_t size) {
  if (!requested || data == nullptr || size == 0) return;
  Game2DResumeState state;
  if (!DecodeGame2DResumeState(data, size, &state)) {
    Game2DLog("会話の間のセーブ: ブロック G2R1 を読めません（飛ばします）");
    return;
  }
  HoldPendingResume(state);
}

bool WriteG2r1Block(bool in_conversation, std::vector<std::uint8_t>* out) {
  return Game2DHost::Instance().WriteResumeBlock(in_conversation, out);
}

void ReadG2r1Block(bool in_conversation, const std::uint8_t* data, std::size_t size) {
  Game2DHost::Instance().ReadResumeBlock(in_conversation, data, size);
}

// Writes the policy to the place SaveContext reads it from: the genre's host in RPG and tactics,
// this host otherwise. A policy set in one of these does not carry over to the other. An unknown
// word changes nothing and gives false.
bool Game2DHost::SetSavePolicyWord(const std::string& word) {
  Impl& s = *m_impl;
  IGame2DGenreModeHost* genre = s.mode == kGame2DRpg ? static_cast<IGame2DGenreModeHost*>(s.rpgHost)
                                : s.mode == kGame2DTactics ? s.tacticsHost : nullptr;
  std::int32_t code = genre != nullptr ? genre->SavePolicy() : s.savePolicy;
  if (!ParseSavePolicy(word, &code)) return false;
  if (genre != nullptr) {
    genre->SetSavePolicy(code);
  } else {
    s.savePolicy = code;
  }
  return true;
}

}  // namespace torvex
