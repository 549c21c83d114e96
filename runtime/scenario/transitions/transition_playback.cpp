/*
 * Runs the real-time loops that turn clock time into a point on a transition's time line, apply
 * that point to the FX items and rebuild the sprite list. PlaySceneTransition covers the whole
 * line with its hold, while PlaySection covers a stretch of it. Both draw first and then take
 * input through PumpTransitionFrame, whose false answer ends the loop as a quit. The scene change
 * happens behind the cover, and the caller's done flag keeps it to one time. The FX items must
 * already exist, and removing them is left to the caller.
 */
#include "runtime/scenario/transitions/transition_playback.h"

#include <algorithm>
#include <cstdio>

#include "platform/clock.h"
#include "platform/pump.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/auto_skip.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/diag_log.h"
#include "runtime/render/render_core.h"
#include "runtime/save/visual_state_services.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/screens/character_services.h"
#include "runtime/text/message_window.h"
#include "runtime/core/debug_log.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {
namespace {

constexpr int kVkReturn = 0x0D;
constexpr int kVkEscape = 0x1B;
constexpr int kVkSpace = 0x20;
// Marks a hold without an end; HeldTime compares against it before adding it to the hold point.
constexpr std::int64_t kForever = 0x3FFFFFFF;

std::function<void()> g_frame_hook;

bool IsAdvanceKey(int key) { return key == kVkReturn || key == kVkEscape || key == kVkSpace; }

struct TimeLine {
  double length, out, hold, cover;
};

// Negative points mean "not given": out falls back to the length and hold to out. With length
// 1000, out -1 and hold -1, both become 1000.
TimeLine PointsOf(const SceneTransDefinition& def) {
  const EyecatchDefinition& ec = def.eyecatch;
  const double l = ec.length;
  const double o = ec.out >= 0 ? ec.out : l;
  const double h = ec.hold >= 0 ? ec.hold : o;
  return {l, o, h, static_cast<double>(def.cover)};
}

// Without wait_click nothing is added. With it, auto mode holds for its delay, where a negative
// delay counts as 0, and otherwise the hold lasts until input ends it.
std::int64_t ExtraHold(const SceneTransParams& params) {
  if (!params.wait_click) return 0;
  if (!GetAutoMode()) return kForever;
  return GetAutoDelay() > 0 ? GetAutoDelay() : 0;
}

// The time line at `elapsed` ms: it stands at the hold point for `extra` ms.
double HeldTime(double elapsed, const TimeLine& line, std::int64_t extra) {
  if (elapsed < line.hold) return elapsed;
  // With hold 500 and extra 300, elapsed 700 gives 500 and elapsed 900 gives 600, so the line goes
  // on from the hold point without a jump.
  if (extra >= kForever || elapsed < line.hold + static_cast<double>(extra)) return line.hold;
  return elapsed - static_cast<double>(extra);
}

void ShowFrame(const SceneTransDefinition& def, const std::vector<std::string>& fx_names, double t) {
  def.Apply(fx_names, t);
  RefreshTransitionScreen();
}

void ChangeSceneOnce(SceneChangeRecord& change) {
  // The flag belongs to the caller, who reads it afterwards to learn whether the change still has
  // to be made. A null flag turns the change off.
  if (change.done == nullptr || *change.done) return;
  *change.done = true;
  if (change.params != nullptr) ApplySceneChange(*change.params);
}

}  // namespace

double TransitionTickMs() { return static_cast<double>(NowUs()) / 1000.0; }

void RefreshTransitionScreen() {
  if (GetRenderCore().IsInitialized()) RebuildSystemUiSprites();
}

void SetTransitionFrameHookForTesting(std::function<void()> hook) { g_frame_hook = std::move(hook); }

void TransitionLog(const std::string& text) {
  DebugLog(text + "\n");
  DiagLog::Write((text + "\n").c_str());
}

bool PumpTransitionFrame(bool& clicked) {
  clicked = false;
  // Without a pump there is no input to read, so the answer depends on the quit request alone.
  if (!IsPumpReady()) return !IsQuitRequested();
  WaitEventOrMessage(nullptr, 1);
  if (g_frame_hook) g_frame_hook();
  BlockingSection section;
  if (IsQuitPending()) {
    RequestQuit();
    return false;
  }
  InputEvent e;
  // The cap of 200 events keeps a flood of input from stalling the frame; what is left waits for
  // the next call.
  for (int taken = 0; taken < 200 && PeekInputEvent(&e, kAnyInput, true); ++taken) {
    if (e.kind == InputKind::kMouseDown && (e.button == MouseButton::kLeft || e.button == MouseButton::kRight)) {
      clicked = true;
    } else if (e.kind == InputKind::kKeyDown && !e.auto_repeat && IsAdvanceKey(e.key)) {
      clicked = true;
    }
  }
  return true;
}

void DrainMouseClicks() {
  if (!IsPumpReady()) return;
  InputEvent e;
  while (PeekInputEvent(&e, InputKindBit(InputKind::kMouseDown) | InputKindBit(InputKind::kMouseUp), true)) {
  }
}

void ApplySceneChange(const SceneTransParams& params) {
  // An empty bg leaves the whole scene alone, characters included. A bg that fails to show is
  // logged, but the clearing below still runs.
  if (params.bg.empty()) return;
  const bool shown = ShowBgLayer(0, params.bg, params.bgx, params.bgy);
  if (!params.chara_keep) {
    ClearAllVisuals();
    ClearEventCg();
  }
  TransitionLog("[画面遷移] 場面を替えた: bg=" + params.bg + (shown ? "" : "（読めない）") +
                (params.chara_keep ? " chara=keep" : ""));
}

bool PlaySceneTransition(const SceneTransDefinition& definition, const std::vector<std::string>& fx_names,
                         const SceneTransParams& params, bool ctrl_flag, SceneChangeRecord change) {
  const TimeLine line = PointsOf(definition);
  const double start = TransitionTickMs();
  // Read once, so switching auto mode during the play does not alter this hold.
  const std::int64_t extra = ExtraHold(params);
  TickingPause pause;
  InputHoldScope hold;
  std::uint64_t frames = 0;
  bool alive = true, finished = false, jumped = false;
  double jump_at = 0;
  auto time_now = [&](double now) {
    if (finished) return line.length;
    // After a jump the time runs from the out point, counted from the click; the hold no longer
    // plays a part.
    if (jumped) return now - jump_at + line.out;
    return HeldTime(now - start, line, extra);
  };
  for (;;) {
    double t = time_now(TransitionTickMs());
    if (t >= line.length) {
      finished = true;
      t = line.length;
    }
    ShowFrame(definition, fx_names, t);
    // This follows ShowFrame so that the covering picture is applied before the scene behind it is
    // replaced. Testing out as well catches a line whose cover point lies later.
    if (t >= line.cover || t >= line.out) ChangeSceneOnce(change);
    if (finished) break;
    bool clicked = false;
    if (!PumpTransitionFrame(clicked) || IsQuitRequested()) {
      alive = false;
      break;
    }
    RenderMessageWindowImage(true);
    KeepAliveIfStalled(16);
    ++frames;
    if (params.skip && IsCtrlSkipHeld(ctrl_flag)) {
      TransitionLog("[画面遷移] Ctrl で終える");
      break;
    }
    if (!clicked) continue;
    const double now = TransitionTickMs();
    // With skip off, a click counts just once, to release an endless hold that has been reached.
    const bool counts = params.skip || (!jumped && extra >= kForever && now - start >= line.hold);
    if (!counts) continue;
    const double c = time_now(now);
    // The first click up to the out point jumps there if an out section exists. A click past that
    // point, a second one, or one on a line without an out section ends the play.
    if (c >= line.length || jumped || !(c <= line.out && line.out < line.length)) {
      TransitionLog("[画面遷移] クリック: 終える");
      break;
    }
    jumped = true;
    jump_at = now;
    TransitionLog("[画面遷移] クリック: 出へ");
    // The jump may pass over the cover point, so the change is made here if it is still due.
    ChangeSceneOnce(change);
  }
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "[画面遷移] 終わり (frames=%llu alive=%d ms=%d)",
                static_cast<unsigned long long>(frames), alive ? 1 : 0, static_cast<int>(TransitionTickMs() - start));
  TransitionLog(buffer);
  return alive;
}

bool PlaySection(const SceneTransDefinition& definition, const std::vector<std::string>& fx_names,
                 const SceneTransParams& params, double from, double to, bool instant, bool ctrl_flag,
                 std::uint64_t* frames) {
  TickingPause pause;
  InputHoldScope hold;
  const double start = TransitionTickMs();
  std::uint64_t drawn = 0;
  bool answer = true;
  for (;;) {
    // An instant or empty stretch goes straight to its end; otherwise elapsed time is added to
    // `from` and capped at `to`.
    const double h = (instant || to - from <= 0) ? to : (TransitionTickMs() - start) + from;
    const double t = std::min(to, h);
    ShowFrame(definition, fx_names, t);
    // The end state has been drawn by now. On the first pass the loop goes on to pump one frame,
    // and the later check then ends it.
    if (t >= to && drawn > 0) break;
    bool clicked = false;
    if (!PumpTransitionFrame(clicked) || IsQuitRequested()) {
      answer = false;
      break;
    }
    RenderMessageWindowImage(true);
    KeepAliveIfStalled(16);
    ++drawn;
    if (t >= to) break;
    if (params.skip && (clicked || IsCtrlSkipHeld(ctrl_flag))) {
      // The end state is applied before leaving, so a skipped section stops in the same state as
      // one played through.
      ShowFrame(definition, fx_names, to);
      TransitionLog("[画面遷移] クリック: 区間の終わりへ");
      break;
    }
  }
  if (frames != nullptr) *frames = drawn;
  DrainMouseClicks();
  return answer;
}

}  // namespace torvex
