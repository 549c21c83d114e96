// The global command set (no object, or "Common") and its twins on System.
#include <algorithm>
#include <string>

#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/text.h"
#include "runtime/core/diag_log.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/splash_and_text.h"
#include "runtime/input/input_manager.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/scenario/movie_wait.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/script/bgm_latch.h"
#include "runtime/core/debug_log.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/script/system_script_wait.h"

namespace torvex {
namespace {


std::string Ms(int ms) { return std::to_string(ms) + "ms"; }

bool Wait(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Wait requires 1 argument (milliseconds)");
  const int ms = std::max(c.Int(0, 0), 0);
  PumpWaitMs(ms);
  return c.Ok("Wait " + Ms(ms));
}

// Waits up to ms, cut short by a click or Escape as the mode says.
bool WaitLogoSkip(ApiCall& c) {
  const int ms = std::max(c.Int(0, 1500), 0);
  const int mode = c.Int(1, 3);
  SetPumpInputWatch(true);
  InputManager& input = InputManager::Instance();
  const std::uint64_t start = NowMs();
  bool skipped = false;
  // A quit ends the wait: under the frame clock of test runs no frame is
  // drawn once it is asked for, and the time would stand still.
  while (!skipped && !IsQuitRequested() && NowMs() - start < static_cast<std::uint64_t>(ms)) {
    input.Update();
    const bool left = TakePumpSawLeftClick();
    const bool right = TakePumpSawRightClick();
    if (TakePumpSawEscape()) skipped = true;
    if (mode == 0) skipped = skipped || left;
    else if (mode == 1) skipped = skipped || right;
    else if (mode != 2) skipped = skipped || left || right;
    if (!skipped && IsCursorInMainClient()) {
      if (mode == 0) skipped = input.IsLeftClicked();
      else if (mode == 1) skipped = input.IsRightClicked();
      else if (mode == 2) skipped = input.IsLeftPressed() && input.IsRightPressed();
      else skipped = input.IsLeftClicked() || input.IsRightClicked();
    }
    if (!skipped && IsGameWindowInFront() && input.WasKeyPressed(kVkEscape)) skipped = true;
    PumpWaitMs(16);
  }
  SetPumpInputWatch(false);
  c.StoreInt("common.skipped", skipped ? 1 : 0);
  const std::string name = c.Text(2);
  if (!name.empty() && !name.starts_with("config.")) c.StoreInt(name, skipped ? 1 : 0);
  const std::string outcome = "WaitLogoSkip " + Ms(ms) + " (skipped=" + TrueFalse(skipped) + ")";
  DiagLog::Write("[ロゴ待ち] " + outcome + " mode=" + std::to_string(mode));
  return c.Ok(outcome);
}

// Waits for the playing movie to end, the limit, a cancel or a quit.
bool WaitMovieEnd(ApiCall& c) {
  const int limit = c.Int(0, 0);
  const int mode = c.Int(1, 3);
  InputManager& input = InputManager::Instance();
  const MovieWaitScope movie_wait;
  // The clicks and Escape are taken from the events the wait's pumps see:
  // the frames drawn inside those pumps update the input manager too, and
  // the one that comes first would take a press's edge from this loop.
  SetPumpInputWatch(true);
  const std::uint64_t start = NowMs();
  bool finished = false;
  bool cancelled = false;
  while (!finished && !cancelled && !IsQuitRequested()) {
    if (!PollQuenmoviePlaying()) {
      finished = true;
      break;
    }
    if (limit >= 1 && NowMs() - start >= static_cast<std::uint64_t>(limit)) {
      StopMovie();
      finished = true;
      break;
    }
    input.Update();
    const bool left = TakePumpSawLeftClick() || input.IsLeftClicked();
    const bool right = TakePumpSawRightClick() || input.IsRightClicked();
    const bool escape = TakePumpSawEscape() || (IsGameWindowInFront() && input.WasKeyPressed(kVkEscape));
    if (mode >= 1 && IsCursorInMainClient()) {
      if ((mode == 1 || mode == 3) && left) cancelled = true;
      if ((mode == 2 || mode == 3) && right) cancelled = true;
    }
    if (mode >= 1 && escape) cancelled = true;
    PumpWaitMs(16);
  }
  SetPumpInputWatch(false);
  if (cancelled) StopMovie();
  const std::uint64_t elapsed = NowMs() - start;
  const std::string outcome = "WaitMovieEnd " + std::to_string(elapsed) + "ms (finished=" + TrueFalse(finished) +
                              ", cancelled=" + TrueFalse(cancelled) + ")";
  DiagLog::Write("[動画待ち] " + outcome + " mode=" + std::to_string(mode));
  return c.Ok(outcome);
}

bool Include(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("Include requires 1 argument");
  return EngineOf(c).ExecFile(c.Text(0), c.result);
}

bool LoadScenario(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("LoadScenario requires 1 argument");
  return handleLoadScenario(EngineOf(c), c.call, "LoadScenario", c.Text(0), c.result);
}

bool ShowText(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("ShowText requires at least 1 argument");
  const std::string text = c.Text(0);
  ShowSystemText(text, c.Int(1, 0), c.Int(2, 0));
  return c.Ok("ShowText: " + text);
}

bool ShowImageAs(ApiCall& c, const std::string& name) {
  if (c.Count() < 1) return c.Fail(name + " requires at least 1 argument");
  const std::string path = c.Text(0);
  if (name == "showImage") DebugLog("[SystemScriptEngine] Common.showImage called: path=" + path + "\n");
  Common::ShowImage(path);
  return c.Ok(name + ": " + path);
}
bool ShowImage(ApiCall& c) { return ShowImageAs(c, "ShowImage"); }
bool ShowImageLower(ApiCall& c) { return ShowImageAs(c, "showImage"); }

bool HideImage(ApiCall& c) {
  if (c.Has(0)) SetSplashFade(GetCommonImageFadeInMs(), std::max(c.Int(0, 0), 0));
  HideCommonImage();
  return c.Ok("HideImage ok");
}

bool SetSplashFadeCmd(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("setSplashFade requires 2 arguments (fadeInMs, fadeOutMs)");
  const int in = c.Int(0, 0);
  const int out = c.Int(1, 0);
  DebugLog("[SystemScriptEngine] Common.setSplashFade called: fadeIn=" + Ms(in) + ", fadeOut=" + Ms(out) + "\n");
  SetSplashFade(in, out);
  return c.Ok("setSplashFade ok");
}

bool SetSplashHoldCmd(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("setSplashHold requires 1 argument (holdMs)");
  const int hold = c.Int(0, 0);
  DebugLog("[SystemScriptEngine] Common.setSplashHold called: hold=" + Ms(hold) + "\n");
  SetSplashHold(hold);
  return c.Ok("setSplashHold ok");
}

bool PlayMovieCmd(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("PlayMovie requires at least 1 argument");
  const bool ok = Movie::Play(c.Text(0), c.Int(1, 0), c.Int(2, 0), c.Int(3, -1), c.Bool(4, false));
  return ok ? c.Ok("PlayMovie ok") : c.Fail("PlayMovie failed");
}

bool PauseMovieCmd(ApiCall& c) { return PauseMovie() ? c.Ok("PauseMovie ok") : c.Fail("PauseMovie failed"); }
bool StopMovieCmd(ApiCall& c) { return StopMovie() ? c.Ok("StopMovie ok") : c.Fail("StopMovie failed"); }

bool SetMovieVolumeCmd(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("SetMovieVolume requires 1 argument");
  int volume = 100;
  if (!c.ReadFiniteInt(0, 100, &volume)) return false;
  return SetMovieVolume(volume) ? c.Ok("SetMovieVolume ok") : c.Fail("SetMovieVolume failed");
}

bool SeekMovieCmd(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("SeekMovie requires 1 argument");
  return SeekMovie(c.Int(0, 0)) ? c.Ok("SeekMovie ok") : c.Fail("SeekMovie failed");
}

bool SetMovieRateCmd(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("SetMovieRate requires 1 argument");
  double rate = 1.0;
  if (!c.ReadFinite(0, 1.0, &rate)) return false;
  return SetMovieRate(rate) ? c.Ok("SetMovieRate ok") : c.Fail("SetMovieRate failed");
}

bool SetVersion(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("SetVersion requires 1 argument");
  const std::string version = c.Text(0);
  SetAppVersion(version);
  return c.Ok("SetVersion: " + version);
}

bool BgmPlay(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("bgm_play requires at least 1 argument (fileName [, fadeInMs])");
  const std::string file = c.Text(0);
  const int fade = std::max(c.Int(1, 0), 0);
  SetBgmLoop(true);
  const std::string label = fade < 1 ? "bgm_play " : "bgm_play fadein ";
  if (fade >= 1) MarkScriptBgmStart();
  const bool started = Sound::BGM::Play(file);
  if (started) OnBgmStarted();
  if (started && fade >= 1) StartBgmFadeIn(fade);
  return started ? c.Ok(label + "ok: " + file) : c.Fail(label + "failed: " + file);
}

bool BgmStop(ApiCall& c) {
  const int fade = std::max(c.Int(0, 0), 0);
  if (fade >= 1) {
    SetBgmVolumeFade(0, fade);
    PumpWaitMs(fade);
  }
  StopBgm();
  OnBgmStopped();
  return c.Ok("bgm_stop ok");
}

bool SePlay(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("se_play requires at least 1 argument (fileName [, loop])");
  const std::string file = c.Text(0);
  const bool started = c.Int(1, 0) != 0 ? PlaySeLoop(file) : PlaySe(file);
  return started ? c.Ok("se_play ok: " + file) : c.Fail("se_play failed: " + file);
}

bool SeStop(ApiCall& c) {
  const int fade = std::max(c.Int(0, 0), 0);
  if (fade < 1) {
    StopAllSe();
  } else {
    const int volume = GetSeVolume();
    SetSeVolume(0);
    PumpWaitMs(fade);
    StopAllSe();
    SetSeVolume(volume);
  }
  return c.Ok("se_stop ok");
}

constexpr ApiMethod kGlobalCommands[] = {
    {"Wait", &Wait},
    {"wait", &Wait},
    {"WaitLogoSkip", &WaitLogoSkip},
    {"waitLogoSkip", &WaitLogoSkip},
    {"WaitMovieEnd", &WaitMovieEnd},
    {"waitMovieEnd", &WaitMovieEnd},
    {"Include", &Include},
    {"LoadScenario", &LoadScenario},
    {"ShowText", &ShowText},
    {"ShowImage", &ShowImage},
    {"showImage", &ShowImageLower},
    {"HideImage", &HideImage},
    {"hideImage", &HideImage},
    {"setSplashFade", &SetSplashFadeCmd},
    {"setSplashHold", &SetSplashHoldCmd},
    {"PlayMovie", &PlayMovieCmd},
    {"PauseMovie", &PauseMovieCmd},
    {"StopMovie", &StopMovieCmd},
    {"SetMovieVolume", &SetMovieVolumeCmd},
    {"SeekMovie", &SeekMovieCmd},
    {"SetMovieRate", &SetMovieRateCmd},
    {"SetVersion", &SetVersion},
    {"bgm_play", &BgmPlay},
    {"bgm_stop", &BgmStop},
    {"se_play", &SePlay},
    {"se_stop", &SeStop},
};

// ---- the System twins ----

bool SystemWait(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.wait requires 1 argument (milliseconds)");
  const int ms = std::max(c.Int(0, 0), 0);
  if (ms >= 1) PumpWaitMs(ms);
  return c.Ok("System.wait " + Ms(ms));
}

bool SystemShowText(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("System.showText requires at least 1 argument");
  const std::string text = c.Text(0);
  ShowSystemText(text, c.Int(1, 0), c.Int(2, 0));
  // In the debug log as the story's lines are.
  const std::string_view head = CutUtf8(text, 60);
  DebugLog("[System.showText] 表示: \"" + std::string(head) + (head.size() < text.size() ? "..." : "") + "\"\n");
  return c.Ok("System.showText: " + text);
}

bool SystemShowImage(ApiCall& c) {
  if (c.Count() < 1) return c.Fail("System.showImage requires at least 1 argument");
  const std::string path = c.Text(0);
  Common::ShowImage(path);
  return c.Ok("System.showImage: " + path);
}

bool SystemHideImage(ApiCall& c) {
  if (c.Has(0)) SetSplashFade(GetCommonImageFadeInMs(), std::max(c.Int(0, 0), 0));
  HideCommonImage();
  return c.Ok("System.hideImage");
}

bool SystemSetSplashFade(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("System.setSplashFade requires 2 arguments (fadeInMs, fadeOutMs)");
  SetSplashFade(std::max(c.Int(0, 0), 0), std::max(c.Int(1, 0), 0));
  return c.Ok("System.setSplashFade ok");
}

bool SystemSetSplashHold(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.setSplashHold requires 1 argument (holdMs)");
  SetSplashHold(std::max(c.Int(0, 0), 0));
  return c.Ok("System.setSplashHold ok");
}

bool SystemSetVersion(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("System.setVersion requires 1 argument");
  const std::string version = c.Text(0);
  SetAppVersion(version);
  return c.Ok("System.setVersion: " + version);
}

constexpr ApiMethod kSystemTwins[] = {
    // args: ms: int; answer: "System.wait <ms>ms"; does: waits the milliseconds, the window going on with its frames;
    //   the Input requests then tell the presses made during the wait (see Input.update)
    {"wait", &SystemWait},
    // args: text: text, x: int = 0, y: int = 0; answer: "System.showText: <text>"; does: writes the text into the
    //   message window while System.messageWindow.bindShowText is on: at 0, 0 always, showing the window; at any
    //   other x, y while the window is visible and y lies in the range of System.messageWindow.setCaptureRange (any y
    //   before one is set). Otherwise the text is drawn nowhere, at x, y neither, and the answer is the same; debug
    //   mode says so and why
    {"showText", &SystemShowText},
    // args: path: text; answer: "System.showImage: <path>"; does: shows the picture over the screen (a splash or a
    //   logo)
    {"showImage", &SystemShowImage},
    // args: fadeOutMs: int = none; answer: "System.hideImage"; does: hides the picture of showImage, fading it out over
    //   fadeOutMs when given
    {"hideImage", &SystemHideImage},
    // args: fadeInMs: int, fadeOutMs: int; answer: "System.setSplashFade ok"; does: how long the splash picture fades
    //   in and out
    {"setSplashFade", &SystemSetSplashFade},
    // args: holdMs: int; answer: "System.setSplashHold ok"; does: how long the splash picture stays
    {"setSplashHold", &SystemSetSplashHold},
    // args: version: text; answer: "System.setVersion: <version>"; does: the game's version, shown in the version
    //   dialog
    {"setVersion", &SystemSetVersion},
};

}  // namespace

bool GlobalCommandSet(ApiCall& c) {
  for (const ApiMethod& row : kGlobalCommands) {
    if (row.name == c.call.method) return row.fn(c);
  }
  return c.Fail("Unknown system command: " + c.call.method);
}

std::span<const ApiMethod> SystemGlobalTwinMethods() { return kSystemTwins; }

}  // namespace torvex
