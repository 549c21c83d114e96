// System rows that end a game: exit with its questions and resume saves,
// the return to the title, and the free yes/no exit question.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "platform/pump.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/system_branching.h"
#include "runtime/api/host/system_exit.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/user_config.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "runtime/effects/movie_layers.h"
#include "runtime/effects/particle_slots.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/plugins/genre_host_hooks.h"
#include "runtime/render/mask_layers.h"
#include "runtime/save/quick_save_services.h"
#include "runtime/save/read_flags.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/save/visual/visual_state.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/save/visual_state_services.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/screens/action_handlers.h"
#include "runtime/script/engine_queries.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/script/system_script_wait.h"
#include "runtime/script/transition_bridges.h"
#include "runtime/text/backlog.h"
#include "runtime/text/message_face.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_fade.h"
#include "runtime/text/reading_settings.h"
#include "runtime/text/scene_history.h"

namespace torvex {
namespace {

/// The scenario engine while a scenario file runs, else null.
ScenarioScriptEngine* RunningScenario(SystemScriptEngine& engine) {
  ScenarioScriptEngine* scenario = engine.scenarioEngine;
  return scenario != nullptr && !scenario->scriptPath.empty() ? scenario : nullptr;
}

ResumeVars ResumeVariables(const ScenarioScriptEngine& scenario) {
  return ResumeVars(scenario.variables.begin(), scenario.variables.end());
}

int AskExitSuspend() {
  const ApiExitServices& services = GetApiExitServices();
  if (services.ask_exit_suspend) return services.ask_exit_suspend();
  return ShowExitConfirm(GetDialogType("exitSuspend"), "exitSuspend", "");
}

bool AskConfirm(const std::string& kind) {
  const ApiExitServices& services = GetApiExitServices();
  if (services.ask_confirm) return services.ask_confirm(kind);
  return ShowConfirmDialog(GetDialogType(kind), kind, "");
}

void WriteResume(const ScenarioScriptEngine& scenario, bool suspend) {
  const ApiExitServices& services = GetApiExitServices();
  const ResumeVars vars = ResumeVariables(scenario);
  const std::string& script = scenario.scriptPath;
  const std::string& label = scenario.currentLabel;
  const std::size_t index = scenario.currentIndex;
  if (suspend) {
    if (services.save_suspend) {
      services.save_suspend(script, label, vars, index);
    } else {
      SaveSuspend(script, label, vars, index);
    }
    return;
  }
  if (services.save_quick_resume) {
    services.save_quick_resume(script, label, vars, index);
  } else {
    SaveQuickResume(script, label, vars, index);
  }
}

void QuitProgram() {
  const ApiExitServices& services = GetApiExitServices();
  if (services.quit_program) {
    services.quit_program();
  } else {
    PostQuit(0);
  }
  RequestQuit();
}

void StopPlayerModes() {
  SetAutoMode(false);
  SetSkipMode(false);
  SetSceneSkip(false);
}

// The resume point is written: the stopping scenario writes none.
void MarkQuickResumeSaved() { MarkPendingReload(); }

// Hides the message window and raises the black veil over `fade_ms`, with
// the frame tick off so that the keep-alive draws the frames of the fade.
// Answers the previous ticking mark.
bool BeginVeilFade(int fade_ms, int hold_ms) {
  const bool ticking = IsMainLoopTicking();
  SetMainLoopTicking(false);
  SetMessageWindowVisible(false);
  InvalidateMessageWindow();
  FadeToBlack(fade_ms, hold_ms, 0);
  return ticking;
}

bool Exit(ApiCall& c) {
  if (c.Count() > 3) return c.Fail("System.exit requires 0..3 arguments (kind[, fadeOutMs[, holdMs]])");
  const std::string kind = c.Text(0, "menuExit");
  const int fade_ms = std::max(0, c.Int(1, 0));
  const int hold_ms = std::clamp(c.Int(2, 0), 0, kMaxExitHoldMs);
  const auto running = EngineOf(c).intVars.find("config.running");
  const bool settings_open = running != EngineOf(c).intVars.end() && running->second != 0;
  ScenarioScriptEngine* scenario = RunningScenario(EngineOf(c));
  int answer = 1;
  if (UserConfig::Instance().GetDialogFlag("exit")) {
    answer = scenario != nullptr && !settings_open ? AskExitSuspend() : (AskConfirm(kind) ? 1 : 0);
  }
  c.Ok("System.exit -> " + std::to_string(answer));
  if (answer != 1 && answer != 2) return true;
  // A slot save the player confirmed and the script has yet to write keeps
  // the screen as it is now, as the resume point does, not the one the
  // exit leaves (its music stopped, its particles gone, faded out).
  if (EngineOf(c).IsSlotSaveHeld()) EngineOf(c).KeepScreenForHeldSlotSave(VisualState::Serialize());

  if (scenario != nullptr) {
    WriteResume(*scenario, false);
    {
      SystemSaveBatch one_write;
      Backlog::SaveToFile();
      VarSnapGlobal();
    }
    MarkQuickResumeSaved();
    if (answer == 2) WriteResume(*scenario, true);
  }
  if (IsAnyParticleActive()) StopAllParticles();
  StopPlayerModes();
  EndCloseFade(0);
  DiagLog::Writef("[終了] 判定 種別=%s 幕=%dms 許可=%d 終了要求の残り=%d 設定画面=%d\n", kind.c_str(), fade_ms, 1,
                  IsQuitRequested() ? 1 : 0, settings_open ? 1 : 0);
  if (fade_ms >= 1) {
    SetBgmVolumeFade(0, fade_ms);
    ClearQuitRequest();
    const bool ticking = BeginVeilFade(fade_ms, 0);
    const std::uint32_t draws_before = GetKeepAliveDrawCount();
    const bool burst = IsInCallBurst();
    const auto start = std::chrono::steady_clock::now();
    ApiWaitMs(fade_ms);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    DiagLog::Writef(
        "[終了] 幕の待ち 要求=%dms 実際=%lldms 枠の持ち主=%s 描いた回数=%ld 本体が回っている=%d 組み立て中=%d\n",
        fade_ms, static_cast<long long>(took), GetOverlayOwner().c_str(),
        static_cast<long>(GetKeepAliveDrawCount() - draws_before), ticking ? 1 : 0, burst ? 1 : 0);
    StartBlackScreenFade(0);
    if (hold_ms >= 1) ApiWaitMs(hold_ms);
    SetMainLoopTicking(ticking);
  }
  StopBgm();
  QuitProgram();
  return true;
}

bool ReturnToTitle(ApiCall& c) {
  if (c.Count() > 2) return c.Fail("System.returnToTitle requires 0..2 arguments (kind[, fadeOutMs])");
  StopReadingAloud();
  const std::string kind = c.Text(0, "titleExit");
  const int fade_ms = std::max(0, c.Int(1, 0));
  DiagLog::Write("[returnToTitle] kind=" + kind + " fadeOutMs=" + std::to_string(fade_ms));
  ScenarioRunState& state = GetScenarioRunState();
  const bool replay_end = state.returnByReplayEnd;
  const bool scenario_end = state.returnByScenarioEnd;
  state.returnByReplayEnd = false;
  state.returnByScenarioEnd = false;
  const bool accepted =
      replay_end || scenario_end || !UserConfig::Instance().GetDialogFlag("title") || AskConfirm(kind);
  c.Ok(std::string("System.returnToTitle -> ") + (accepted ? "accepted" : "cancelled"));
  if (!accepted) return true;
  ResetGenresForNewGame();

  ResetSceneHistory();
  ResetMessageAids(true);
  GetMaskLayers().ClearAll();
  MovieLayers::ResetForScenarioLoad();
  StopPlayerModes();
  MarkTitleClosedExternally();
  EngineOf(c).SetVarInt("ui.screenClosedExternally", 1);
  TitleHide();  // nothing when the title is not shown
  if (fade_ms >= 1) {
    SetBgmVolumeFade(0, fade_ms);
    const bool ticking = BeginVeilFade(fade_ms, 86400000);
    ApiWaitMs(fade_ms);
    SetMainLoopTicking(ticking);
  }
  StopBgm();
  if (PollQuenmoviePlaying()) {
    StopMovie();
    if (fade_ms >= 1) FadeToBlack(0, 86400000, 0);
  }
  const ApiExitServices& services = GetApiExitServices();
  ScenarioScriptEngine* scenario = RunningScenario(EngineOf(c));
  const bool clear_on_end =
      services.quick_resume_clear_on_end ? services.quick_resume_clear_on_end() : QuickResume::GetClearOnEnd();
  std::optional<SystemSaveBatch> one_write;  // the backlog and the read flags in one write
  one_write.emplace();
  if (replay_end) {
    // A finished replay leaves the resume point alone.
  } else if (scenario_end && clear_on_end) {
    if (services.delete_quick_resume) {
      services.delete_quick_resume();
    } else {
      QuickResume::Delete();
    }
    DiagLog::Write("[QuickResume] シナリオが終わったので前回の続きを消しました");
    Backlog::SaveToFile();
    MarkQuickResumeSaved();
  } else if (scenario != nullptr) {
    WriteResume(*scenario, false);
    Backlog::SaveToFile();
    MarkQuickResumeSaved();
  }
  VarSnapGlobal();
  one_write.reset();
  // A replay left midway ends here: the story started next from the title
  // saves again, and its end is not taken for the end of a replay.
  EndAnyReplay();
  if (EngineOf(c).scenarioEngine != nullptr) EngineOf(c).scenarioEngine->scriptPath.clear();
  state.pendingReloadScript.clear();
  state.loadFadeDone = false;
  ClearDeferredActions();
  RequestQuit();
  SetShowTextBound(false);
  ResetSceneTransitionState();
  ClearScreenForScenario(true);
  StopReadingAloud();
  ClearTitleActionBusy();
  ClearQuitRequest();
  EngineOf(c).SetVarInt("title.keepBgm", 0);
  EngineOf(c).SetVarInt("title.needFadeFromBlack", 1);
  std::string title_result;
  EngineOf(c).ExecFile("system/title_enhanced", title_result);
  RequestQuit();
  return true;
}

bool ExitAskYesNo(ApiCall& c) {
  if (c.Count() == 0 || c.Count() > 4) {
    return c.Fail("System.exitAskYesNo requires message[, caption[, yesLabel[, noLabel]]]");
  }
  const ApiExitServices& services = GetApiExitServices();
  const std::string message = c.Text(0), caption = c.Text(1, "確認");
  const std::string yes_label = c.Text(2, "はい"), no_label = c.Text(3, "いいえ");
  const bool yes = services.ask_yes_no ? services.ask_yes_no(message, caption, yes_label, no_label)
                                       : ShowYesNoDialog(message, caption, yes_label, no_label);
  c.Ok(std::string("System.exitAskYesNo -> ") + (yes ? "accepted" : "cancelled"));
  if (yes) {
    if (services.quit_program) {
      services.quit_program();
    } else {
      PostQuit(0);
    }
  }
  return true;
}

constexpr ApiMethod kSystemExit[] = {
    // args: kind: text = "menuExit", fadeOutMs: int = none, holdMs: int = none; answer: "System.exit -> <answer>";
    //   does: ends the game (asking first when the exit dialog is on), fading out over fadeOutMs
    {"exit", &Exit},
    // args: kind: text = "titleExit", fadeOutMs: int = 0; answer: "System.returnToTitle -> accepted" or
    //   "System.returnToTitle -> cancelled"; does: goes back to the title (asking first when the dialog of the kind is
    //   on)
    {"returnToTitle", &ReturnToTitle},
    // args: message: text, caption: text = "確認", yesLabel: text = "はい", noLabel: text = "いいえ"; answer:
    //   "System.exitAskYesNo -> accepted" or "System.exitAskYesNo -> cancelled"; does: asks the question, and ends the
    //   game on yes
    {"exitAskYesNo", &ExitAskYesNo},
};

}  // namespace

std::span<const ApiMethod> SystemExitMethods() { return kSystemExit; }

}  // namespace torvex
