#include "runtime/script/system_script_wait.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/clock.h"
#include "platform/pump.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/message_window_tick.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/screen_show.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/diag_log.h"
#include "runtime/input/input_manager.h"
#include "runtime/input/input_service.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/media/sound/sound_channels.h"
#include "runtime/save/quick_save_services.h"
#include "runtime/screens/action_handlers.h"
#include "runtime/screens/menu_commands.h"
#include "runtime/script/font_dialog.h"
#include "runtime/core/debug_log.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_persist.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_fade.h"
#include "runtime/text/message_window_services.h"

namespace torvex {
namespace {

std::atomic<int> g_pump_wait_active{0};
bool g_input_watch = false;
bool g_saw_escape = false, g_saw_left = false, g_saw_right = false;
int g_close_fade_ms = 800;
bool g_close_fade_entered = false;
std::optional<bool> g_window_shown_before_close_fade;
std::optional<CloseFadeMusic> g_music_before_close_fade;
std::atomic<std::uint32_t> g_config_save_due{0};

std::vector<std::string> g_deferred;
bool g_deferred_running = false;

// Wait statistics over all waits: count and the nine phase totals.
struct WaitStats {
  int count = 0;
  double totals[9] = {};
} g_stats;

constexpr int kVkEscape = 0x1B;

std::uint32_t TickCount32() { return static_cast<std::uint32_t>(NowMs()); }

// Takes the input held while the logo-skip wait watches and notes Escape and
// the mouse buttons; the wait is what that input is meant for.
void NoteWatchedInput() {
  InputEvent event;
  while (PeekInputEvent(&event, kAnyInput, true)) {
    if (event.kind == InputKind::kKeyDown && event.key == kVkEscape) g_saw_escape = true;
    if (event.kind == InputKind::kMouseDown || event.kind == InputKind::kMouseDoubleClick) {
      if (event.button == MouseButton::kLeft) g_saw_left = true;
      if (event.button == MouseButton::kRight) g_saw_right = true;
    }
  }
}

void AddStatistics(double dispatch_ms, double upkeep_ms) {
  g_stats.totals[0] += dispatch_ms;
  g_stats.totals[8] += upkeep_ms;
  if (++g_stats.count < 30) return;
  double sum = 0;
  for (double t : g_stats.totals) sum += t;
  const double n = g_stats.count;
  const double avg = sum / n;
  if (avg >= 8.0) {
    const double* t = g_stats.totals;
    DiagLog::Writef(
        "[待ちの中] %d回 1回あたり%.1fms (処理%.1f 背景%.1f 立絵%.1f CG%.1f 粒%.1f 効果%.1f 帯%.1f 文字%.1f 保存%.1f)\n",
        g_stats.count, avg, t[0] / n, t[1] / n, t[2] / n, t[3] / n, t[4] / n, t[5] / n, t[6] / n, t[7] / n, t[8] / n);
  }
  g_stats = WaitStats{};
}

}  // namespace

void RunBuiltinCommand(SystemScriptEngine& engine, const std::string& name) {
  if (name == "file.openSaveFolder") {
    OpenSaveFolder();
  } else if (name == "file.captureScreen") {
    CaptureScreen();
  } else if (name == "debug.openScenario") {
    std::string script;
    if (OpenScenarioDialog(&script)) {
      std::string result;
      engine.ExecuteString(script, result);
    }
  } else if (name == "font_settings") {
    ShowFontSettingsDialog(HostWindow::GetOrActive());
  }
}

int GetPumpWaitActive() { return g_pump_wait_active.load(); }

void SetPumpInputWatch(bool on) {
  g_input_watch = on;
  if (on) g_saw_escape = g_saw_left = g_saw_right = false;
}
bool TakePumpSawEscape() { return std::exchange(g_saw_escape, false); }
bool TakePumpSawLeftClick() { return std::exchange(g_saw_left, false); }
bool TakePumpSawRightClick() { return std::exchange(g_saw_right, false); }

void ScheduleConfigSave() {
  std::uint32_t due = TickCount32() + 700;
  g_config_save_due.store(due == 0 ? 1 : due);
}
std::uint32_t GetConfigSaveDue() { return g_config_save_due.load(); }

void ClearConfigSaveDueForTests() { g_config_save_due.store(0); }

bool TakeDueConfigSave() {
  const std::uint32_t due = g_config_save_due.load();
  if (due == 0 || static_cast<std::int32_t>(TickCount32() - due) < 0) return false;
  g_config_save_due.store(0);
  return true;
}

namespace {

// PumpWaitMs over the clock `now_us` gives; with `frames_when_nested` a long
// wait draws its frames inside a nested pump too.
void PumpWaitOn(int totalMs, std::uint64_t (*now_us)(), bool frames_when_nested = false) {
  if (totalMs <= 0 || IsQuitRequested()) return;
  g_pump_wait_active.store(1);
  const std::uint64_t start = now_us();
  auto elapsed_ms = [start, now_us] { return static_cast<double>(now_us() - start) / 1000.0; };
  if (totalMs > 32) DebugLog("[PumpWaitMs] start totalMs=" + std::to_string(totalMs) + "\n");
  const bool pump = IsPumpReady();
  const bool watch = g_input_watch && pump;
  if (watch) BeginInputHold();
  auto finish_watch = [&] {
    if (!watch) return;
    NoteWatchedInput();
    EndInputHold();
  };

  // Under the frame clock time moves only with drawn frames, and a wait
  // inside a nested pump draws none (the close fade runs from the window's
  // close event, in the pump of whatever loop was running; a menu's load
  // runs in the 2D games' poll). Once a good number of passes have gone by
  // without a frame, each pass moves the clock one frame itself, so that
  // such a wait still ends. It does so also while the clock is held for a
  // real-input driver: the hold ends on a drawn frame, and none comes.
  constexpr int kPassesBeforeFrameClockStall = 200;
  int passes_without_frame = 0;
  auto frames_now = [] { return std::pair{NowUs(), GetKeepAliveDrawCount() + GetPresentedFrameCount()}; };
  auto frames_seen = frames_now();
  auto note_pass = [&] {
    if (!IsFrameClock()) return;
    if (frames_now() != frames_seen) {
      passes_without_frame = 0;
    } else if (++passes_without_frame >= kPassesBeforeFrameClockStall) {
      StepStalledFrameClock();
    }
    frames_seen = frames_now();
  };

  // The input's readings so far. A wait whose time passed without one (no
  // frame came: the run loop ticks, or none was due) reads it once at its
  // end; one over which several frames read it tells every press they saw.
  // So a script's loop of waits sees each press made since its last wait,
  // and only those.
  InputManager& input = InputManager::Instance();
  const std::uint64_t readings_before = input.UpdateCount();
  if (IsQuitPending()) {
    RequestQuit();
  } else {
    while (elapsed_ms() < totalMs) {
      if (!pump || WaitEventOrMessage(nullptr, 1) == WaitResult::kFailed) SleepMs(1);
      const std::uint64_t t1 = NowUs();
      {
        NestedPump nested;
        if (pump) {
          if (watch) NoteWatchedInput();
          const std::uint32_t before = TickCount32();
          PumpPendingMessages();
          const std::uint32_t took = TickCount32() - before;
          if (took > 500) {
            DebugLog("[PumpWaitMs] WARNING: DispatchMessageW blocked for " + std::to_string(took) +
                     "ms (msg=0x0000)\n");
          }
        }
        if (IsQuitPending()) {
          // The latch stays raised for the run loop; this wait ends at once.
          RequestQuit();
          finish_watch();
          g_pump_wait_active.store(0);
          return;
        }
      }
      SystemScriptEngine* engine = SystemScriptEngine::Instance();
      if (IsQuitRequested()) {
        if (engine != nullptr) engine->FlushConfigVars();
        break;
      }
      const std::uint64_t t2 = NowUs();
      TickMessageWindow();
      if (engine != nullptr) {
        engine->OverlayAuthorDefaults();
        RunDueConfigSave();
      }
      const std::uint64_t t3 = NowUs();
      AddStatistics(static_cast<double>(t2 - t1) / 1000.0, static_cast<double>(t3 - t2) / 1000.0);
      if (pump) {
        if (totalMs < 8) {
          int interval = GetTargetFrameIntervalMs();
          int smoothed = GetSmoothedFrameIntervalMs();
          if (smoothed != 0 && smoothed > interval) interval = smoothed;
          KeepAliveIfStalled(static_cast<std::uint32_t>(std::max(1, interval - 1)));
        } else {
          // At the run loop's pace; with `frames_when_nested` in whichever
          // pump the wait runs.
          KeepAliveAtFramePace(!frames_when_nested);
        }
        RenderMessageWindowImage(true);
      }
      note_pass();
      if (IsQuitPending()) {
        RequestQuit();
        break;
      }
    }
  }
  finish_watch();
  g_pump_wait_active.store(0);
  if (!IsQuitRequested()) {
    if (input.UpdateCount() == readings_before) ReadPlayerInput();
    input.TellPressesSince(readings_before);
  }
  const int actual = static_cast<int>(elapsed_ms() + 0.5);
  if (totalMs > 32 || actual > totalMs + 100) {
    DebugLog("[PumpWaitMs] end totalMs=" + std::to_string(totalMs) + " actualMs=" + std::to_string(actual) + "\n");
  }
  RunDeferredActions(false);
}

}  // namespace

void PumpWaitMs(int totalMs) { PumpWaitOn(totalMs, &NowUs); }
void PumpWaitMsWithFrames(int totalMs) { PumpWaitOn(totalMs, &NowUs, true); }

void DrawFrameUnderCurtain() {
  if (IsFrameClock() || !BlackScreenCovers()) return;
  TickingPause pause;
  KeepAliveIfStalled(16);
}

namespace {
SetUpFrames* g_set_up = nullptr;
}  // namespace

SetUpFrames::SetUpFrames()
    : m_outer(g_set_up), m_pictures_before(Game2DPictureLayers()), m_presented(GetPresentedFrameCount()) {
  g_set_up = this;
}

SetUpFrames::~SetUpFrames() { g_set_up = m_outer; }

void DrawSetUpFrame() {
  SetUpFrames* scope = g_set_up;
  if (scope == nullptr || scope->m_over || IsFrameClock()) return;
  if (GetPresentedFrameCount() != scope->m_presented) {
    scope->m_over = true;
    return;
  }
  if (IsScreenShowing()) return;
  // Most calls are short: nothing is done until a frame is due.
  const std::uint64_t last = GetLastPresentMs();
  if (last != 0 && NowMs() - std::min(NowMs(), last) < KeepAliveSpacingMs(16, GetFrameWakeMargin())) return;
  // Put back however the frame ends.
  struct Hold {
    explicit Hold(const std::vector<std::pair<int, std::int32_t>>* kept) : on(kept != nullptr) {
      if (on) HoldNewGame2DPictures(kept);
    }
    ~Hold() {
      if (on) HoldNewGame2DPictures(nullptr);
    }
    bool on;
  };
  {
    const Hold hold(Game2DPictureLayers() != scope->m_pictures_before ? &scope->m_pictures_before : nullptr);
    TickingPause pause;
    KeepAliveIfStalled(16);
  }
  scope->m_presented = GetPresentedFrameCount();
}

void SetCloseFadeMs(int ms) { g_close_fade_ms = ms < 0 ? 0 : ms; }
int GetCloseFadeMs() { return g_close_fade_ms; }
std::optional<bool> MessageWindowShownBeforeCloseFade() { return g_window_shown_before_close_fade; }
const CloseFadeMusic* MusicPlayingBeforeCloseFade() {
  return g_music_before_close_fade ? &*g_music_before_close_fade : nullptr;
}

void closeFade() {
  if (g_close_fade_entered) return;
  g_close_fade_entered = true;
  const int ms = g_close_fade_ms;
  g_music_before_close_fade = CloseFadeMusic{GetCurrentBgmName(), GetSoundChannels().bgmLoop};
  SetAutoMode(false);
  SetSkipMode(false);
  SetSceneSkip(false);
  EndCloseFade(0);
  if (ms > 0) {
    if (PollQuenmoviePlaying()) StopMovie();
    SetBgmVolumeFade(0, ms);
    ClearQuitRequest();
    const bool ticking = IsMainLoopTicking();
    SetMainLoopTicking(false);
    g_window_shown_before_close_fade = IsMessageWindowVisible();
    SetMessageWindowVisible(false);
    InvalidateMessageWindow();
    // The in-game menu bar slides away with the message window.
    HideMenuBarSlide();
    FadeToBlack(ms, 0, 0);
    // In real time under the test clock too: the close comes from the pump
    // of whatever loop was running, and a loop that draws its own frames
    // draws none until the close has been handled.
    PumpWaitOn(ms, &RealNowUs);
    StartBlackScreenFade(0);
    SetMainLoopTicking(ticking);
  }
  StopBgm();
}

// ---- deferred actions ----

void QueueDeferredAction(const std::string& text) { g_deferred.push_back(text); }

bool IsDeferredOnlyAction(const std::string& text) {
  return (text.size() >= 16 && text.compare(0, 16, "__debugscenario:") == 0) ||
         text == "__builtin:debug.openScenario";
}

void RemoveDeferredOnlyActions() { std::erase_if(g_deferred, [](const std::string& t) { return IsDeferredOnlyAction(t); }); }

void RunDeferredActions(bool fromFrameTick) {
  SystemScriptEngine* engine = SystemScriptEngine::Instance();
  if (g_deferred.empty() || engine == nullptr || g_deferred_running) return;
  const bool title_visible = IsTitleVisible();
  std::vector<std::string> run_now, keep;
  for (const std::string& item : g_deferred) {
    const bool only = IsDeferredOnlyAction(item);
    const bool now = title_visible ? (only && fromFrameTick) : !only;
    (now ? run_now : keep).push_back(item);
  }
  if (run_now.empty()) return;
  g_deferred = std::move(keep);
  g_deferred_running = true;
  struct Reset {
    ~Reset() { g_deferred_running = false; }
  } reset;
  for (const std::string& item : run_now) {
    std::string text = item;
    const bool debug_scenario = text.size() >= 16 && text.compare(0, 16, "__debugscenario:") == 0;
    if (debug_scenario) text.erase(0, 16);
    DebugLog("[Menu] executing deferred action: " + text + "\n");
    std::string argument;
    if (text.rfind("__builtin:", 0) == 0) {
      RunBuiltinCommand(*engine, text.substr(10));
    } else if (ParseApplyScreenModeCall(text, &argument)) {
      DebugLog("[Menu] applyScreenMode: " + argument + "\n");
      SimpleScript::Call call;
      call.object = "Window";
      call.method = "applyScreenMode";
      ScriptArg mode;
      mode.quoted = true;
      mode.text = mode.raw = argument;
      call.args.push_back(std::move(mode));
      std::string result;
      SystemScriptEngine::DispatchApiCall(*engine, call, result);
    } else {
      if (debug_scenario) ClearQuitRequest();
      std::string result;
      engine->ExecuteString(text, result);
    }
  }
}

void RunDeferredActionsFromFrame() {
  // The frame tick runs with no script on the stack: a quit request that
  // unwound the runs (the return to the title sets it again at its end) has
  // done its work and must not keep every later script call ignored. A quit
  // of the program itself stays with the pump's quit latch.
  if (IsQuitRequested() && !IsQuitPending()) {
    DebugLog("[Menu] stale quit request cleared at the frame tick\n");
    ClearQuitRequest();
  }
  RunDeferredActions(true);
}

bool ParseApplyScreenModeCall(const std::string& text, std::string* argument) {
  constexpr std::string_view kPrefix = "Window.applyScreenMode(";
  if (text.size() <= kPrefix.size() || text.compare(0, kPrefix.size(), kPrefix) != 0) return false;
  const std::size_t close = text.find(')', kPrefix.size());
  if (close == std::string::npos) return false;
  std::string arg = text.substr(kPrefix.size(), close - kPrefix.size());
  if (arg.size() >= 2 && ((arg.front() == '"' && arg.back() == '"') || (arg.front() == '\'' && arg.back() == '\''))) {
    arg = arg.substr(1, arg.size() - 2);
  }
  *argument = std::move(arg);
  return true;
}

std::vector<std::string> PeekDeferredActions() { return g_deferred; }
void ClearDeferredActions() { g_deferred.clear(); }

}  // namespace torvex
