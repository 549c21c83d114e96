/*
 * Runs a story file from the system script until it ends, then keeps running whatever was asked
 * for next. handleLoadScenario is the centre: it clears the screen, applies a loaded visual state,
 * executes the text, follows jumps into other files and returns to the title. A jump asked for
 * while a story runs does not start a nested run: it leaves a script name in the shared
 * ScenarioRunState and requests a quit, and the outer loop takes the name once the run has
 * unwound. The same state tells the quit save whether a resume point is still to be written.
 * Variables cross a jump through snapshots; the start position and the debug dialog feed the same
 * entry points.
 */
#include "runtime/script/system_script_scenario.h"
#include "runtime/script/system_script_startup.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/notifications.h"
#include "runtime/api/host/splash_and_text.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/effects/particle_slots.h"
#include "runtime/plugins/genre_call_wrappers.h"
#include "runtime/plugins/model_libraries.h"
#include "runtime/render/draw_canvas.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/media/movie/movie_surfaces.h"
#include "runtime/render/script_sprites.h"
#include "runtime/save/quick_save_services.h"
#include "runtime/save/read_flags.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/save/visual/recorded_commands.h"
#include "runtime/save/visual_state_services.h"
#include "runtime/screens/character_services.h"
#include "runtime/screens/menu_commands.h"
#include "runtime/text/backlog.h"
#include "runtime/text/choice_sprites.h"
#include "runtime/text/message_face.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_fade.h"
#include "runtime/text/scene_history.h"
#include "runtime/text/vertical_writing.h"
#include "runtime/core/dev_switches.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/work_key.h"
#include "runtime/save/quick_save_services.h"
#include "runtime/save/visual/visual_state.h"
#include "runtime/scenario/var_snapshot.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/localization.h"
#include "runtime/core/log_excerpt.h"
#include "runtime/script/transition_bridges.h"
#include "runtime/script/engine_queries.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_files.h"
#include "runtime/script/system_script_wait.h"

namespace torvex {
namespace {

// A dot anywhere in the path counts as an extension, so "ch01/intro" gets the scenario extension
// added while "ch01/intro.txt" is used as given.
std::string WithExtension(const std::string& path) {
  if (path.find('.') != std::string::npos) return path;
  return path + GetKindExtensionWithDot("scenarioScript");
}

// Drops a single leading star: "*night" becomes "night", "**night" becomes "*night", and an empty
// label stays empty.
std::string StripStar(std::string label) {
  if (!label.empty() && label.front() == '*') label.erase(0, 1);
  return label;
}

// Names beginning with two underscores hold their current values through a snapshot restore and
// are the ones kept by restore mode 2.
bool IsSystemVarName(const std::string& name) { return name.size() >= 2 && name[0] == '_' && name[1] == '_'; }

// After a scenario file was not found: the line that says so when a pack
// holds it, its bytes failing the pack's check.
void LogWhenPackedScriptIsDamaged(const std::string& verb, const std::string& name) {
  if (ScriptHeldInPack(name)) {
    DebugLog("[シナリオ] " + verb + " " + name + " はパックにありますが、中身が壊れていて読めません\n");
  }
}

// Follows the scenario's jumps into other files; `quiet` drops the logs.
bool FollowCrossFileJumps(ScenarioScriptEngine& scenario, std::string& run_result, bool ok, bool quiet) {
  // Execute may stop at yet another jump, so the check repeats until a run ends without one. A
  // chain of files is walked here in a loop, not by recursion, and the value returned is that of
  // the last file executed.
  while (scenario.crossFileJumpPending) {
    CrossFileJump jump = scenario.TakeCrossFileJump();
    if (!quiet) DebugLog("[Scenario] Cross-file jump: " + jump.script + " label=" + jump.label + "\n");
    std::string name = WithExtension(jump.script);
    std::u16string path;
    std::string text;
    bool too_large = false;
    // A target that cannot be read ends the chain; `ok` and `run_result` then still describe the
    // run that asked for the jump.
    if (!ReadScriptForCurrentLanguage(jump.script, name, path, text, &too_large)) {
      if (!quiet && !too_large) {  // a file refused by its size has its own line
        DebugLog("[Scenario] Cross-file jump failed: file not found: " + name + "\n");
        LogWhenPackedScriptIsDamaged("Cross-file jump", name);
      }
      break;
    }
    SetScenarioScriptName(scenario, name);
    // A jump to the top of a file needs just its variables put in place. With a label or an index,
    // the variables travel inside the scene jump request, which must be made before Execute.
    if (jump.label.empty() && jump.index == 0) {
      AssignScenarioVars(scenario, jump.variables);
    } else {
      scenario.RequestSceneJump(jump.label, jump.variables, jump.index);
    }
    // A quit request left standing would still be seen by SaveOnQuit and
    // ReturnToTitleIfScenarioEnded after the new file has run, so it is dropped before each start.
    ClearQuitRequest();
    run_result.clear();
    ok = scenario.Execute(std::move(text), run_result);
    if (!quiet) DebugLog(std::string("[Scenario] Cross-file jump Execute done ok=") + (ok ? "1" : "0") + "\n");
  }
  return ok;
}

// The quit save of a run stopped by a quit request: the resume point (unless
// the quit was a reload or the point was already written), the backlog and
// the global snapshots; the suspend file when the player chose to suspend.
// The run loop has stepped past the command the quit stopped, unless that
// command is still running (`running`: the save is made from inside it).
void SaveOnQuit(ScenarioScriptEngine& scenario, bool running = false) {
  ScenarioRunState& state = GetScenarioRunState();
  if (!IsQuitRequested() || scenario.scriptPath.empty()) return;
  // Stopped with currentIndex 12, the saved index is 11, the command the quit interrupted; with
  // `running` it is 12 itself. The test for 0 keeps the unsigned value from wrapping round to a
  // huge index.
  const std::size_t index = running ? scenario.currentIndex : scenario.currentIndex > 0 ? scenario.currentIndex - 1 : 0;
  const auto vars = PlainScenarioVars(scenario.variables);
  // The reload mark is used up here: this quit writes no resume point and no backlog, and the next
  // one does unless it is marked again.
  if (state.pendingReload.load() != 0) {
    state.pendingReload.store(0, std::memory_order_release);
  } else {
    DebugLog("[シナリオ] 中断位置: " + scenario.scriptPath + " *" + scenario.currentLabel + " index " +
             std::to_string(index) + "\n");
    SaveQuickResume(scenario.scriptPath, scenario.currentLabel, vars, index);
    SaveBacklogAndReadMarks();
  }
  // Independent of the branch above, so a suspend asked for together with a reload is still
  // written. The request is cleared after the save, which makes it good for one file.
  if (state.suspendRequested.load() != 0) {
    SaveSuspend(scenario.scriptPath, scenario.currentLabel, vars, index);
    state.suspendRequested.store(0, std::memory_order_release);
  }
}

// Forgets the line a restored screen was to show again: a load whose story
// never ran must not hand its line to the next story that starts.
void ClearPendingMessageRestore() {
  ResumeTextRecord& record = GetResumeTextRecord();
  record.Reset();
  record.pending = false;
}

// Binds the text display to the scenario and points the menu bar at it.
void BindForScenario() {
  SetShowTextBound(true);
  MenuBarState& bar = GetMenuBarState();
  if (bar.mode == 1 || bar.mode == 3) SetMenuBarActiveFlag(true);
  SetMenuBarSystemTag(0);
}

// Switched on before each story is executed and off when handleLoadScenario has nothing left to
// run; its early returns leave the items as they were.
void EnableScenarioMenuActions(bool enabled) {
  EnableMenuItemsByAction("font_settings", enabled);
  EnableMenuItemsByAction("file.returnTitle", enabled);
}

// Applies a visual state that a load left, then lets the load's black
// curtain fade away.
void ApplyPendingVisualState(const std::string* verb) {
  ScenarioRunState& state = GetScenarioRunState();
  // Taken and reset even when there is no visual state to apply, so the quick load is reported
  // once and not again by a later start.
  const bool quick_load = std::exchange(state.quickLoadRestore, false);
  if (!state.pendingVisualState.empty()) {
    // The loaded play starts a scene history of its own: going back never
    // lands in a scene of the play before the load.
    ResetSceneHistory();
    if (verb != nullptr) {
      DebugLog("[Scenario] " + *verb + " restoring pending visual state (" +
               std::to_string(state.pendingVisualState.size()) + " bytes)...\n");
    }
    VisualState::Deserialize(state.pendingVisualState);
    // Swapping with an empty vector gives the buffer's memory back, which clear() would not have
    // to do. An empty buffer is also what tells the next start that nothing is to be restored.
    std::vector<std::uint8_t>().swap(state.pendingVisualState);
    // The saved background movie opens on a worker; the story goes on, and
    // the curtain lifts, once it plays.
    AwaitBgMovieStart();
    // The restored line starts from an empty window when it runs again; a
    // restored NVL page stays as it was.
    ClearMessageWindowUnlessNvl();
    if (verb != nullptr) DebugLog("[Scenario] " + *verb + " visual state restored (MW text cleared for re-execute)\n");
    // Set by RunLoadFade. The curtain lifts over its own time when one is given, otherwise over
    // the fade-out time: with a return time of 0 and a fade-out of 400 it takes 400 ms.
    if (state.loadFadeDone) {
      StartBlackScreenFadeIn(state.loadFadeReturnMs > 0 ? state.loadFadeReturnMs : state.loadFadeOutMs, 0);
    }
    state.loadFadeDone = false;
  }
  // The roguelike genre hears of a quick load once the screen is back.
  if (quick_load) NotifyDungeonQuickLoaded();
}

}  // namespace

void SaveBacklogAndReadMarks() {
  // Lives until the function returns, so both saves below fall within the one batch.
  SystemSaveBatch one_write;
  Backlog::SaveToFile();
  VarSnapGlobal();
}

void RunLoadFade(const std::vector<std::uint8_t>& visual) {
  // A background movie the saved screen plays has its library loaded during
  // the fade, as the look-ahead has it for one a statement starts.
  const std::uint8_t* context = nullptr;
  std::size_t context_size = 0;
  // The library is asked for only when the saved state has a message context and that context
  // names a background movie.
  if (VisualState::FindMessageContext(visual, &context, &context_size) &&
      !BgMovieOfMessageAidChunk(context, context_size).empty()) {
    LoadBgMovieLibraryAhead();
  }
  ScenarioRunState& run = GetScenarioRunState();
  const int out_ms = std::max(run.loadFadeOutMs, 0);
  const int hold_ms = std::max(run.loadFadeHoldMs, 0);
  // With neither time set there is no curtain, and loadFadeDone is left alone, so
  // ApplyPendingVisualState starts no fade-in on account of this call.
  if (out_ms < 1 && hold_ms < 1) return;
  // The earlier value is put back after the waits, so a load asked for from inside a loop's pump
  // leaves the flag as it found it.
  const bool ticking = IsMainLoopTicking();
  SetMainLoopTicking(false);
  DiagLog::Writef("[ロード] 暗転 %dms、黒のまま %dms", out_ms, hold_ms);
  // Kept to log how many frames were presented during the fade; the unsigned subtraction stays
  // right even if the counter wraps.
  const std::uint32_t frames = GetPresentedFrameCount();
  StartBlackScreenFade(out_ms);
  // A load asked from inside a loop's pump (the 2D games' poll, where the
  // menu's and the keys' loads are taken) fades over frames as one from
  // the story does.
  if (out_ms >= 1) PumpWaitMsWithFrames(out_ms);
  if (hold_ms >= 1) PumpWaitMsWithFrames(hold_ms);
  DiagLog::Writef("[ロード] 暗転の間に描いた画面 %u 枚", GetPresentedFrameCount() - frames);
  SetMainLoopTicking(ticking);
  // Tells ApplyPendingVisualState that the screen is black and has to be faded back in once the
  // saved picture is in place.
  run.loadFadeDone = true;
}

// Assigning fresh objects returns every field of both records to its default, so a field added
// later is reset too.
void ResetAnimeMotionState() {
  GetAnimeMotionState() = AnimeMotionState();
  GetFxRecordState() = FxRecordState();
}

void ClearDrawCanvas() {
  DrawCanvas& canvas = GetDrawCanvas();
  // An empty canvas is not cleared again; one that holds shapes or flattened content is cleared
  // with all four values at 0.
  if (!canvas.shapes.empty() || !canvas.flattened.empty()) canvas.Clear(0, 0, 0, 0);
}

// Must run before ApplyPendingVisualState, as it would wipe the restored picture, message and
// window. With `keep_veil` the fade layer is left as it stands, so a curtain already drawn stays
// over the cleared screen.
void ClearScreenForScenario(bool keep_veil) {
  ClearHudSprites();
  HideCommonImage();
  if (!keep_veil) ClearFade();
  HideBackground();
  HideAllBackgroundLayers();
  ClearAllVisuals();
  Sprite::ClearAll();
  ClearEventCg();
  if (IsAnyParticleActive()) StopAllParticles();
  AnimeDestroyAll();
  MotionDestroyAll();
  // The models, particles and shapes of the previous run must not reach the
  // next save nor be replayed by its load.
  ResetAnimeMotionState();
  ResetSceneTransitionState();
  StopAllSe();
  StopVoice();
  ClearMessageWindow();
  // A story that switched the writing direction does not pass its choice on; the next one starts
  // from the configured default.
  SetVerticalWritingOn(GetVerticalWriting().defaultOn);
  SetMessageWindowVisible(false);
  InvalidateMessageWindow();
  // The scene history stays: a scene back across files runs through here
  // with its request; System.loadScenario empties the history itself.
  ClearDrawCanvas();
  // Comes after Sprite::ClearAll, so the sprites rebuilt here are not swept away by it.
  RebuildSystemUiSprites();
}

// The one state shared by the loads, the jumps, the quit save and the title return; it is created
// at the first call and lasts until the program ends.
ScenarioRunState& GetScenarioRunState() {
  static ScenarioRunState state;
  return state;
}

// Comparing addresses lets a caller pass the engine's own scriptPath without assigning the string
// to itself.
void SetScenarioScriptName(ScenarioScriptEngine& scenario, const std::string& name) {
  if (&scenario.scriptPath != &name) scenario.scriptPath = name;
}

// Reads the same flag that a jump sets: a marked reload and a resume point already written both
// mean that the quit save has no resume point to write.
bool IsQuickResumeSaveHandled() { return GetScenarioRunState().pendingReload.load() != 0; }
bool IsSuspendRequested() { return GetScenarioRunState().suspendRequested.load() != 0; }
void MarkSuspendRequested() { GetScenarioRunState().suspendRequested.store(1, std::memory_order_release); }
void MarkPendingReload() { GetScenarioRunState().pendingReload.store(1, std::memory_order_release); }

// Withdraws the requested script, the quick load mark and the reload mark together. A pending
// visual state and a suspend request are not touched.
void ClearPendingScenarioRequest() {
  ScenarioRunState& state = GetScenarioRunState();
  state.pendingReloadScript.clear();
  state.quickLoadRestore = false;
  state.pendingReload.store(0, std::memory_order_release);
}

// Reads the whole file and throws the text away, so a file that exists but cannot be read also
// answers false. The empty path is tested before any reading.
bool ScenarioFileReadable(const std::string& path) {
  std::string name = WithExtension(path);
  std::u16string file_path;
  std::string text;
  return !path.empty() && ReadScriptForCurrentLanguage(path, name, file_path, text);
}

bool SavedScenarioReadable(const std::string& what, const std::string& path) {
  if (ScenarioFileReadable(path)) return true;
  // A save of another game, or one whose scenario an update took away,
  // would end on a black screen: the player stays where the load was asked.
  DebugOut("[" + what + "] シナリオが読めないので読み込みません: \"" + LogExcerpt(path) + "\"\n");
  ShowNotify(Localize("load.noScenario", "このセーブの場面が見つからないので読み込めません"));
  return false;
}

// The answer is not the story's success: an unset scenario engine, an unreadable file and a failed
// run all return true with the reason in `result`; only an empty path returns false. The call
// comes back when the story, its jumps and the reloads asked for meanwhile are all over.
bool handleLoadScenario(SystemScriptEngine& engine, const SimpleScript::Call& call, const std::string& verb,
                        const std::string& path, std::string& result) {
  ScenarioRunState& state = GetScenarioRunState();
  // The title opened at a story's end runs inside this call and can start another story, so runs
  // nest and are counted. SystemJumpScenario uses the count to choose between starting a run and
  // handing a request to the one in progress. The guard lowers it on every way out, the early
  // returns included.
  ++state.scenarioRunDepth;
  struct DepthGuard {
    ScenarioRunState& state;
    ~DepthGuard() {
      // A mark that the resume point was written, left by a run that unwound
      // without a quit save (the return to the title clears the script
      // path), must not cost the next game its quit save.
      if (--state.scenarioRunDepth == 0 && state.pendingReloadScript.empty()) {
        state.pendingReload.store(0, std::memory_order_release);
      }
    }
  } depth_guard{state};
  // A start position still waiting is cancelled by any load; ApplyStartPosition has already taken
  // it when the caller wanted it used.
  GetStartPosition().startPositionPending = false;
  DebugLog("[シナリオ] " + verb + " リクエスト: " + path + "\n");
  ClearPendingMessageRestore();

  ScenarioScriptEngine* scenario = engine.scenarioEngine;
  if (scenario == nullptr) {
    result = FormatCallLineMessage(call, verb + " 失敗: シナリオエンジン未設定");
    DebugLog("[シナリオ] " + verb + " エラー: scenarioEngine_ が null\n");
    return true;
  }
  DebugLog("[シナリオ] " + verb + " シナリオエンジン利用可能\n");
  if (path.empty()) {
    result = FormatCallLineMessage(call, verb + " パスが空です");
    DebugLog("[シナリオ] " + verb + " エラー: パスが空\n");
    return false;
  }
  std::string name = WithExtension(path);
  std::u16string file_path;
  std::string text;
  bool too_large = false;
  if (!ReadScriptForCurrentLanguage(path, name, file_path, text, &too_large)) {
    if (too_large) {
      // The reader's own line has told why, with the size and the limit.
      result = FormatCallLineMessage(call, verb + " 失敗: ファイルが大きすぎるので読みません: " + name);
    } else {
      result = FormatCallLineMessage(call, verb + " 失敗: ファイルが見つかりません: " + name);
      DebugLog("[シナリオ] " + verb + " エラー: ファイルが見つかりません: " + name + "\n");
      LogWhenPackedScriptIsDamaged(verb, name);
    }
    NoteScenarioNotFound(name, too_large);
    return true;
  }
  DebugLog("[シナリオ] " + verb + " 読み込み完了: " + name + " (" + std::to_string(text.size()) + " バイト)\n");
  DebugLog("[シナリオ] " + verb + " BindShowText(true)、HideImage()、実行開始\n");
  DrawFrameUnderCurtain();
  ClearQuitRequest();
  DebugLog("[シナリオ] " + verb + " 終了要求フラグリセット完了\n");
  BindForScenario();
  DebugLog("[シナリオ] " + verb + " BindShowText(true) + MenuBar mode check\n");
  ResetSceneTransitionState();
  DebugLog("[Scenario] " + verb + " clearing all layers before scenario start...\n");
  ClearScreenForScenario();
  DebugLog("[Scenario] " + verb + " all layers cleared\n");
  DrawFrameUnderCurtain();
  // Follows the clearing, which would remove the restored picture, and precedes Execute, so the
  // story starts on the screen that was saved.
  ApplyPendingVisualState(&verb);
  // SaveOnQuit takes the script path from the engine and does nothing while it is empty, so the
  // name is set before the story can be stopped.
  SetScenarioScriptName(*scenario, name);
  EnableScenarioMenuActions(true);

  std::string run_result;
  bool ok = scenario->Execute(std::move(text), run_result);
  DebugLog("[Scenario] " + verb + " Execute done ok=" + (ok ? "1" : "0") + "\n");
  ok = FollowCrossFileJumps(*scenario, run_result, ok, false);
  // If the story reached its end, the title runs within this line, and a load chosen there comes
  // back as a name in pendingReloadScript for the loop below. After a quit it returns at once and
  // SaveOnQuit does the work.
  ReturnToTitleIfScenarioEnded(engine, "first run");
  SaveOnQuit(*scenario);

  // A reload can lead to a title, and that title to another reload. For example, pass 1 runs the
  // requested file, its end opens the title, a load is chosen there, and pass 2 runs that; the
  // loop stops when a title return leaves no request.
  for (int pass = 1;; ++pass) {
    if (pass > 1) {
      DebugLog("[シナリオ] タイトルの中で読み直しが予約された → もう一度読み直す（" + std::to_string(pass) +
               " 回目・入れ子 " + std::to_string(state.scenarioRunDepth) + "）: " + state.pendingReloadScript + "\n");
    }
    while (!state.pendingReloadScript.empty()) {
      std::string reload;
      // The request is emptied before the file runs, so a name found afterwards is a new one made
      // during that run and gives the loop another turn.
      reload.swap(state.pendingReloadScript);
      std::string reload_name = WithExtension(reload);
      std::u16string reload_path;
      std::string reload_text;
      // The name has already been taken, so an unreadable file ends the inner loop instead of
      // being tried for ever.
      if (!ReadScriptForCurrentLanguage(reload, reload_name, reload_path, reload_text)) continue;
      ClearQuitRequest();
      ClearScreenForScenario();
      DrawFrameUnderCurtain();
      // Without a verb the restore is done in the same way but writes no log lines.
      ApplyPendingVisualState(nullptr);
      BindForScenario();
      SetScenarioScriptName(*scenario, reload_name);
      EnableScenarioMenuActions(true);
      run_result.clear();
      ok = scenario->Execute(std::move(reload_text), run_result);
      ok = FollowCrossFileJumps(*scenario, run_result, ok, true);
      // A reload caused by a jump carries the reload mark, which is cleared here without a resume
      // point; a plain quit in the reloaded story writes one.
      SaveOnQuit(*scenario);
    }
    ReturnToTitleIfScenarioEnded(engine, "after reload");
    if (state.pendingReloadScript.empty()) break;
  }
  EnableScenarioMenuActions(false);
  if (!run_result.empty() && IsDebugMode()) DebugLog("[Scenario] " + verb + " result: " + run_result + "\n");
  // The run's error text goes into the answer once, without building it
  // through further temporaries.
  result = FormatCallLineMessage(call, verb + " " + (ok ? "ok" : "failed (continuing)"));
  if (!run_result.empty()) {
    result += " -> ";
    result += run_result;
    std::string().swap(run_result);
  }
  return true;
}

void SaveRunningScenarioOnQuit(SystemScriptEngine& engine) {
  // Comes first because SaveOnQuit does nothing unless a quit is requested.
  RequestQuit();
  if (GetScenarioRunState().scenarioRunDepth > 0 && engine.scenarioEngine != nullptr) {
    // This is called while a command is still being executed, so the saved index is the current
    // one and not the one before it.
    SaveOnQuit(*engine.scenarioEngine, true);
  }
}

// Acts only on a story that ended by itself: a quit, a jump into another file or a waiting reload
// each decide what runs next and leave `ended` as it is.
void ReturnToTitleIfScenarioEnded(SystemScriptEngine& engine, const char* /*reason*/) {
  ScenarioScriptEngine* scenario = engine.scenarioEngine;
  ScenarioRunState& state = GetScenarioRunState();
  if (scenario == nullptr || !scenario->ended || IsQuitRequested() || scenario->crossFileJumpPending ||
      !state.pendingReloadScript.empty()) {
    return;
  }
  // Reset before the title script runs, as that script can start a story and come through here
  // again; left set, the same end would be handled twice.
  scenario->ended = false;
  // A replayed scene's scene_end marked the replay finished.
  const bool replay = GetReplayState().finished;
  GetReplayState().finished = false;
  if (replay) {
    // A replay's end tells the title script through this variable and takes the "titleExit" form
    // of the call; an ordinary end leaves the variable alone.
    engine.SetVarInt("replay.return", 1);
    state.returnByReplayEnd = true;
  }
  // Holds just while the title script executes, so code called from it can tell a story's end from
  // a return the player asked for.
  state.returnByScenarioEnd = true;
  std::string result;
  engine.ExecuteScript(replay ? "System.returnToTitle(\"titleExit\", 600);" : "System.returnToTitle();", result);
  state.returnByScenarioEnd = false;
}

// ---- jumps ----

bool SystemJumpScenario(SystemScriptEngine& engine, const SimpleScript::Call& call, std::string& result) {
  const auto& args = call.args;
  if (args.empty() || args.size() > 4) {
    result = FormatCallLineMessage(call,
                                   "System.jumpScenario requires 1 to 4 arguments (path[, label[, restore[, snapName]]])");
    return false;
  }
  std::string path = args[0].text;
  std::string label = args.size() >= 2 ? args[1].text : std::string();
  if (label.empty()) {
    std::size_t mark = path.find(" *");
    // A label may be written inside the path when none is given separately: "ch02/start *night"
    // splits into "ch02/start" and "night". With a label argument the path is not searched.
    if (mark != std::string::npos) {
      label = path.substr(mark + 2);
      path.erase(mark);
      while (!path.empty() && path.back() == ' ') path.pop_back();
    }
  }
  label = StripStar(label);
  if (path.empty()) {
    result = FormatCallLineMessage(call, "System.jumpScenario: path is empty");
    return false;
  }
  int mode = 0;
  // "true" is the same as 1. Text that is not a number counts as 0, and so does a number outside 0
  // to 2, such as 5, so variables are then left as they are.
  if (args.size() >= 3) {
    mode = args[2].text == "true" ? 1 : args[2].ToInt(0);
    if (mode < 0 || mode > 2) mode = 0;
  }
  // An empty fourth argument counts as none, and the key is then built from the path and the
  // label.
  std::string key = args.size() >= 4 && !args[3].text.empty() ? args[3].text : MakeSnapPointKey(path, label);
  RestoreRequest request{mode, &engine, key};
  ScenarioScriptEngine* scenario = engine.scenarioEngine;
  // With no story running the jump becomes a load and returns when that story is over. Variables
  // are restored first, so the snapshot handed over for the label holds the restored values.
  if (GetScenarioRunState().scenarioRunDepth < 1) {
    RestoreVarsForJump(request);
    if (!label.empty() && scenario != nullptr) scenario->ReceiveVarSnapshot(label, scenario->variables, 0, 1);
    return handleLoadScenario(engine, call, "System.jumpScenario", path, result);
  }
  std::string name = WithExtension(path);
  std::u16string file_path;
  std::string text;
  // Checked before anything is changed: a jump to an unreadable file fails with the current story
  // still running and its variables intact.
  if (!ReadScriptForCurrentLanguage(path, name, file_path, text)) {
    result = FormatCallLineMessage(call, "System.jumpScenario: シナリオが見つかりません（飛びません）: " + path);
    return false;
  }
  RestoreVarsForJump(request);
  if (scenario != nullptr) scenario->ReceiveVarSnapshot(label, scenario->variables, 0, 1);
  // The name is what the loop in handleLoadScenario looks for, the quit makes the running story
  // unwind to it, and the mark keeps SaveOnQuit from recording that quit as a resume point. All
  // three are needed for the jump.
  GetScenarioRunState().pendingReloadScript = path;
  RequestQuit();
  MarkPendingReload();
  result = FormatCallLineMessage(call, "System.jumpScenario pending: " + path);
  return true;
}

bool SystemLoadScenario(SystemScriptEngine& engine, const SimpleScript::Call& call, std::string& result) {
  if (call.args.size() != 1) {
    result = FormatCallLineMessage(call, "System.loadScenario requires 1 argument");
    return false;
  }
  // A new story starts with no variables and no snapshot points. This precedes ApplyStartPosition,
  // which hands the current variables on together with its label.
  if (engine.scenarioEngine != nullptr) AssignScenarioVars(*engine.scenarioEngine, ScenarioVarMap{});
  VarSnapshotStore::Clear(GetVarSnapStore());
  std::string path = call.args[0].text;
  // May replace `path` with the start scenario, and does so for one load only.
  ApplyStartPosition(engine, path);
  return handleLoadScenario(engine, call, "System.loadScenario", path, result);
}

bool SystemLoadStartPosition(SystemScriptEngine& engine, const SimpleScript::Call& call, std::string& result) {
  // A label or a line alone is not enough here, since this command has no path of its own to apply
  // them to; the answer is still true, with the reason in `result`.
  if (!HasStartPosition() || GetStartPosition().startScenario.empty()) {
    result = FormatCallLineMessage(call, "System.loadStartPosition: no start position");
    return true;
  }
  std::string path;
  ApplyStartPosition(engine, path);
  return handleLoadScenario(engine, call, "System.loadStartPosition", path, result);
}

// Mode 0 changes nothing. Modes 1 and 2 look for the key in the session's snapshots, then in the
// global ones if these are enabled. When neither has it, mode 1 leaves the variables as they are
// and mode 2 drops all but the system ones.
void RestoreVarsForJump(const RestoreRequest& request) {
  if (request.mode == 0 || request.engine == nullptr || request.engine->scenarioEngine == nullptr) return;
  ScenarioScriptEngine& scenario = *request.engine->scenarioEngine;
  ScenarioVarMap restored;
  if (RestoreVarsFromSnapshot(GetVarSnapStore(), request.key, scenario.variables, &restored)) {
    AssignScenarioVars(scenario, restored);
    return;
  }
  VarSnapshotStore& global = GetVarSnapGlobalStore();
  if (global.enabled) {
    VarSnapshotStore::LoadOnce(global);
    if (RestoreVarsFromSnapshot(global, request.key, scenario.variables, &restored)) {
      AssignScenarioVars(scenario, restored);
      return;
    }
  }
  if (request.mode == 2) {
    ScenarioVarMap kept;
    for (const auto& [name, value] : scenario.variables) {
      if (IsSystemVarName(name)) kept[name] = value;
    }
    AssignScenarioVars(scenario, kept);
  }
}

bool RestoreVarsFromSnapshot(const VarSnapshotStore& store, const std::string& key, const ScenarioVarMap& current,
                             ScenarioVarMap* out) {
  const ScenarioVarMap* snapshot = store.Find(key);
  if (snapshot == nullptr) return false;
  // Starts from the snapshot and lays the current system variables over it: a snapshot of hp=5,
  // __n=1 over current hp=9, __n=3 gives hp=5, __n=3. A variable absent from the snapshot goes
  // unless it is a system one; `out` is untouched when the key is not found.
  ScenarioVarMap restored = *snapshot;
  for (const auto& [name, value] : current) {
    if (IsSystemVarName(name)) restored[name] = value;
  }
  *out = std::move(restored);
  return true;
}

// Copies the variables into the plain map that the resume and suspend saves are given.
std::unordered_map<std::string, int> PlainScenarioVars(const ScenarioVarMap& vars) {
  return std::unordered_map<std::string, int>(vars.begin(), vars.end());
}

void AssignScenarioVars(ScenarioScriptEngine& scenario, const ScenarioVarMap& vars) {
  // Skips the copy when the caller passes the engine's own map.
  if (&scenario.variables.Map() != &vars) scenario.variables = vars;
}

// Builds the call as a script line would have produced it and sends it through the normal
// dispatch, so argument checks and jump rules live in one place. `text` holds the plain value,
// `raw` the escaped form in quotes.
bool CallJumpScenario(SystemScriptEngine& engine, const std::string& path, const std::string& label,
                      std::string& result) {
  if (path.empty()) return false;
  SimpleScript::Call call;
  call.object = "System";
  call.method = "jumpScenario";
  auto quoted = [](const std::string& value) {
    ScriptArg arg;
    arg.quoted = true;
    arg.text = value;
    arg.raw = "\"" + EscapeQuotedText(value) + "\"";
    return arg;
  };
  call.args.push_back(quoted(path));
  // Left out when empty, which lets SystemJumpScenario look for a label written inside the path.
  if (!label.empty()) call.args.push_back(quoted(label));
  return SystemScriptEngine::DispatchApiCall(engine, call, result);
}

// For callers that need only 1 or 0: the message text is dropped, a null label counts as none, and
// a null or empty path answers 0.
int JumpScenarioFromScenario(const char* path, const char* label) {
  SystemScriptEngine* engine = SystemScriptEngine::Instance();
  if (path == nullptr || path[0] == '\0' || engine == nullptr) return 0;
  std::string result;
  return CallJumpScenario(*engine, path, StripStar(label == nullptr ? "" : label), result) ? 1 : 0;
}

// Refuses an empty key, one over 200 bytes and one with control characters; bytes from 0x80 up
// pass, so UTF-8 names are allowed.
bool AddVarSnapPoint(const std::string& key) {
  if (key.empty() || key.size() > 200) return false;
  for (unsigned char c : key) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  std::set<std::string>& points = GetVarSnapStore().snapPoints;
  // Tested before the limit, so a known key still answers true when the set already holds 1024 and
  // only new ones are refused.
  if (points.count(key) != 0) return true;
  if (points.size() >= 1024) return false;
  points.insert(key);
  return true;
}

// ---- start position ----

StartPosition& GetStartPosition() {
  static StartPosition position;
  return position;
}

void SetStartPosition(const char* scenario, const char* label, int line) {
  StartPosition& p = GetStartPosition();
  p.startScenario = scenario == nullptr ? "" : scenario;
  p.startLabel = StripStar(label == nullptr ? "" : label);
  p.startLine = line > 0 ? line : 0;
  // Any one of the three is enough to make the position pending; null texts count as empty, and a
  // line of 0 or less as no line.
  p.startPositionPending = !p.startScenario.empty() || !p.startLabel.empty() || p.startLine > 0;
}

// Asking has an effect in a distribution build: the position is reported as ignored and erased, so
// later questions answer false without a second report.
bool HasStartPosition() {
  StartPosition& p = GetStartPosition();
  if (!p.startPositionPending) return false;
  if (IsDistributionBuild()) {
    ReportIgnoredDevSwitch(
        u"開始位置（起動引数 --start-scenario= / --start-label= / --start-line=、launch.txt の TORVEX_START_SCENARIO）");
    p = StartPosition{};
    return false;
  }
  return true;
}

void ApplyStartPosition(SystemScriptEngine& engine, std::string& path) {
  if (!HasStartPosition()) return;
  StartPosition& p = GetStartPosition();
  // The position serves one load; a story started later begins where its own call says. With no
  // start scenario, `path` is kept and the label and line apply to that file.
  p.startPositionPending = false;
  if (!p.startScenario.empty()) path = p.startScenario;
  ScenarioScriptEngine* scenario = engine.scenarioEngine;
  if (!p.startLabel.empty() && scenario != nullptr) scenario->ReceiveVarSnapshot(p.startLabel, scenario->variables, 0, 1);
  if (p.startLine > 0 && scenario != nullptr) scenario->SetStartLine(static_cast<std::size_t>(p.startLine));
  std::string line = "[シナリオ] 起動引数の開始位置: " + path;
  if (!p.startLabel.empty()) line += " *" + p.startLabel;
  if (p.startLine > 0) line += " line " + std::to_string(p.startLine);
  DebugLog(line + "\n");
  p.startScenario.clear();
  p.startLabel.clear();
  p.startLine = 0;
}

bool ToScriptRelativePath(const std::u16string& path, std::string* name) {
  if (path.empty()) return false;
  auto normalise = [](std::u16string text) {
    for (char16_t& c : text) {
      if (c == u'/') c = u'\\';
    }
    return AsciiToLowerWide(text);
  };
  // Both sides are folded to lower case and backslashes for the comparison only. The folding keeps
  // the length, so the root's size can cut the original path, whose letter case is preserved: root
  // "D:\Game\data0\" and "d:/game/data0/scenario/Ch1.tsf" give "scenario/Ch1". The root is
  // expected to end in a separator, as OpenScenarioDialog also takes it to.
  const std::u16string root = normalise(GetScriptRootDir());
  const std::u16string norm = normalise(path);
  if (root.empty() || root.size() >= norm.size() || norm.compare(0, root.size(), root) != 0) {
    DebugLog("[Debug] loadScenario: スクリプトフォルダ外のパスです\n  対象: " + WideToUtf8(norm) + "\n  ルート: " +
             WideToUtf8(root) + "\n");
    return false;
  }
  std::u16string rel = path.substr(root.size());
  std::size_t sep = rel.find_last_of(u"\\/");
  std::size_t dot = rel.find_last_of(u'.');
  // The dot must come after the last separator, so a folder called "v1.2" is not mistaken for a
  // name with an extension.
  if (dot != std::u16string::npos && (sep == std::u16string::npos || dot > sep)) rel.erase(dot);
  for (char16_t& c : rel) {
    if (c == u'\\') c = u'/';
  }
  // The name is pasted into generated script text: refuse what could end the
  // string literal or the line.
  for (char16_t c : rel) {
    if (c == u'"' || c < 0x20 || c == 0x7F) return false;
  }
  if (rel.empty()) return false;
  *name = WideToUtf8(rel);
  return true;
}

// The generated script stops the music and hides the title before it jumps. The name goes between
// quotes unescaped, which relies on ToScriptRelativePath having refused quotes and control
// characters.
bool BuildDebugJumpScript(const std::u16string& path, std::string* script) {
  std::string name;
  if (!ToScriptRelativePath(path, &name)) return false;
  *script = "bgm_stop();\nTitle.hide();\nSystem.jumpScenario(\"" + name + "\");";
  return true;
}

bool BuildDebugJumpScriptFromAbsPath(const std::u16string& path, std::string* script) {
  return BuildDebugJumpScript(path, script);
}

bool OpenScenarioDialog(std::string* script) {
  constexpr const char* kCaption = "シナリオを開いて実行";
  const std::u16string root = GetScriptRootDir();
  std::string folder = WideToUtf8(root);
  const std::string scenario_folder = folder + "scenario\\";
  // The dialog opens in the "scenario" folder when there is one and in the script root otherwise.
  if (FileExists(scenario_folder)) folder = scenario_folder;
  for (char& c : folder) {
    if (c == '\\') c = '/';
  }
  const std::vector<FileDialogFilter> filters = {
      {"シナリオファイル (*.tsf;*.txt)", "*.tsf;*.txt"},
      {"暗号化シナリオ (*.tsf)", "*.tsf"},
      {"平文シナリオ (*.txt)", "*.txt"},
      {"すべてのファイル (*.*)", "*.*"},
  };
  std::string chosen;
  // Cancelling is not an error: it answers false without a message, whereas a file refused below
  // is explained in a warning box.
  if (!ShowOpenFileDialog(HostWindow::GetOrActive(), kCaption, folder, filters, &chosen) || chosen.empty()) {
    return false;
  }
  if (BuildDebugJumpScript(Utf8ToWide(chosen), script)) {
    DebugLog("[Debug] シナリオを開く: " + *script + "\n");
    return true;
  }
  ShowMessageBox(HostWindow::GetOrActive(), kCaption,
                 "スクリプトフォルダ（data0 等）の外にあるファイルは実行できません。\n"
                 "シナリオはスクリプトフォルダ配下に配置してください。",
                 MessageBoxIcon::kWarning);
  return false;
}

// Works only while a story is running, as the request needs that run's loop to pick it up. No
// snapshot is looked up, so the target starts with the variables as they are now.
bool Torvex_JumpScenarioFromAbsPath(const std::u16string& path, const std::string& label) {
  std::string name;
  if (!ToScriptRelativePath(path, &name)) return false;
  ScenarioScriptEngine* scenario = ScenarioScriptEngine::Current();
  if (GetScenarioRunState().scenarioRunDepth <= 0 || scenario == nullptr || scenario->scriptPath.empty()) {
    return false;
  }
  scenario->ReceiveVarSnapshot(StripStar(label), scenario->variables, 0, 1);
  GetScenarioRunState().pendingReloadScript = name;
  RequestQuit();
  MarkPendingReload();
  return true;
}

void QueueDebugScenarioAction(const std::string& script) {
  // Comes before the queueing, so the removal cannot take away the action added next.
  RemoveDeferredOnlyActions();
  QueueDeferredAction("__debugscenario:" + script);
}

}  // namespace torvex
