// The title's pointer and key input: hover, press and click on its buttons
// (hit by the alpha of their image where a threshold is set), the key focus
// (Tab, Up and Down move it, Return and Space decide, Escape cancels), the
// decide voices, drags, scroll dragging over a button, the wheel, the
// pointer taken while the left button is held, a covering picture that the
// input closes, the requested cursor warp once the title has appeared and
// the idle mouse's auto-hide.
#include <algorithm>
#include <cmath>

#include "platform/key_state.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/api/host/forwarding_setters.h"
#include "runtime/api/host/hit_alpha.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/screen_show.h"
#include "runtime/api/host/splash_and_text.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/user_config.h"
#include "runtime/input/cursor_target.h"
#include "runtime/input/design_pointer.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/render/render_core.h"
#include "runtime/scenario/movie_wait.h"
#include "runtime/screens/action_handlers.h"
#include "runtime/script/system_script_engine.h"

namespace torvex {
namespace {

constexpr double kScrollActionSpacingMs = 60;
constexpr double kCursorWarpGiveUpMs = 3000;
constexpr double kMouseIdleHideMs = 3000;

struct MouseAutoHide {
  bool hidden = false;
  double lastActivityMs = -1;  ///< negative: no activity yet
};
MouseAutoHide g_auto_hide;

void RefreshCursor() {
  if (MainWindow* main = GetMainWindow()) main->UpdateCursor();
}

void PlayTitleSound(const std::string& name) {
  if (!name.empty()) PlaySysSe(name);
}

bool Inside(const TitleRect& r, int x, int y) {
  return !r.Empty() && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool TakesPointer() { return GetTitleState().showing && !IsScreenShowing(); }

// The picture of Common.showImage covers the title (the frame shows it in
// the title's place): the title's input only closes it. A movie overlay
// covers it too, except while a movie plays that nothing waits for.
bool TitleInputBlocked() {
  if (GetSplashState().textureId > 0) return true;
  if (!GetRenderCore().HasOverlay()) return false;
  if (!PollQuenmoviePlaying()) return true;
  return GetMovieWaitDepth() > 0;
}

void RunTitleAction(const std::string& action) {
  if (action.empty()) return;
  UserOperationScope player;
  DeliverTitleAction(action);
}

// A script variable the pointer moves: written when it changed, and the
// title's wait wakes up.
void StoreScrollValue(const std::string& name, int value) {
  SystemScriptEngine* engine = SystemScriptEngine::Instance();
  if (engine == nullptr) return;
  engine->SetVarInt(name, value);
  RequestTitleSkipWait();
}

// The laid-out rectangle of the scroll-drag button (the first drawn one).
const TitleRect* ScrollButtonRect() {
  const TitleState& t = GetTitleState();
  for (std::size_t i = 0; i < t.buttons.size() && i < t.hitRects.size(); ++i) {
    if (t.buttons[i].actionId == t.scrollDrag.buttonId && !t.hitRects[i].Empty()) return &t.hitRects[i];
  }
  return nullptr;
}

void ScrollDragTo(int y) {
  TitleScrollDrag& d = GetTitleState().scrollDrag;
  const TitleRect* rect = ScrollButtonRect();
  if (rect == nullptr) return;
  const double fraction = std::clamp(static_cast<double>(y - rect->top) / (rect->bottom - rect->top), 0.0, 1.0);
  // Where along the button the pointer is, for an action that reads it.
  GetTitleState().lastClickFracY = static_cast<float>(fraction);
  if (!d.varName.empty()) {
    const int value = std::clamp(static_cast<int>(std::lround(d.max * fraction)), 0, d.max);
    if (value == d.lastValue) return;
    d.lastValue = value;
    StoreScrollValue(d.varName, value);
    return;
  }
  const double now = HostClockMs();
  if (now - d.lastRunMs < kScrollActionSpacingMs) return;
  d.lastRunMs = now;
  RunTitleAction(d.action);
}

}  // namespace

void SetTitleHitAlpha(const std::string& action_id, int threshold) {
  if (action_id.empty()) return;
  std::map<std::string, int>& thresholds = GetHitAlphaTable().thresholds;
  if (threshold <= 0) {
    thresholds.erase(action_id);
  } else {
    thresholds[action_id] = std::min(threshold, 255);
  }
}

void SetTitleButtonDecideVoice(const std::string& action_id, const std::string& voice) {
  if (action_id.empty()) return;
  std::map<std::string, std::string>& voices = GetTitleState().decideVoices;
  if (voice.empty()) {
    voices.erase(action_id);
  } else {
    voices[action_id] = voice;
  }
}

void PlayTitleDecideVoice(const std::string& action_id) {
  const TitleState& t = GetTitleState();
  const auto own = t.decideVoices.find(action_id);
  const std::string& voice = own != t.decideVoices.end() ? own->second : t.decideVoice;
  if (!voice.empty()) PlaySysVoice(voice);
}

int TitleButtonAt(int x, int y) {
  const TitleState& t = GetTitleState();
  for (bool front : {true, false}) {
    for (std::size_t i = t.buttons.size(); i-- > 0;) {
      const TitleButtonSpec& b = t.buttons[i];
      if (b.front != front || !b.enabled || i >= t.hitRects.size()) continue;
      const TitleRect& r = t.hitRects[i];
      if (Inside(r, x, y) && TestHitAlpha(b.actionId, b.normal, r.left, r.top, r.right, r.bottom, x, y)) {
        return static_cast<int>(i);
      }
    }
  }
  return -1;
}

bool TitlePointerMoved(int x, int y, bool inside) {
  TitleState& t = GetTitleState();
  if (!TakesPointer()) return false;
  if (TitleInputBlocked()) return true;
  const bool left_down = IsKeyStateDown(kVkLeftButton);
  if (t.scrollDrag.active && left_down) {
    ScrollDragTo(y);
    return true;
  }
  t.scrollDrag.active = false;
  // The release went elsewhere (a window that opened over us took it): the
  // press, and a drag it started, end here instead of following the pointer.
  if (t.drag.source >= 0 && !left_down) {
    t.drag.source = -1;
    t.drag.dragging = false;
    CaptureMainWindowPointer(false);
    RebuildSystemUiSprites();
  }
  if (t.drag.source >= 0 || t.drag.heldDragging) {
    TitleDragPointerMoved(x, y);
    if (t.drag.dragging) return true;
  }
  const int hover = inside ? TitleButtonAt(x, y) : -1;
  // The pointer leaving the window lets go of the pressed button too: a
  // release back on it is no click.
  const bool press_dropped = !inside && t.pressedIndex >= 0;
  if (press_dropped) t.pressedIndex = -1;
  // The pointer over a button takes over from the key focus: one button is
  // lit at a time.
  const bool focus_dropped = hover >= 0 && t.focusIndex >= 0;
  if (focus_dropped) t.focusIndex = -1;
  if (hover == t.hoverIndex) {
    if (focus_dropped || press_dropped) RebuildSystemUiSprites();
    return true;
  }
  t.hoverIndex = hover;
  if (hover >= 0) PlayTitleSound(t.hoverSound);
  RebuildSystemUiSprites();
  return true;
}

int NextEnabledTitleButton(int start, int step) {
  const TitleState& t = GetTitleState();
  const int count = static_cast<int>(t.buttons.size());
  for (int i = 1; i <= count; ++i) {
    const int candidate = (start + count + (step * i) % count) % count;
    if (candidate >= 0 && t.buttons[static_cast<std::size_t>(candidate)].enabled) return candidate;
  }
  return -1;
}

bool TitleKeyDown(int key) {
  TitleState& t = GetTitleState();
  if (!TakesPointer()) return false;
  if (TitleInputBlocked()) {
    if (key == kVkReturn || key == kVkSpace) HideCommonImage();
    return true;
  }
  if (key == kVkEscape) {
    t.focusIndex = -1;
    PlayTitleSound(t.cancelSound);
    RunTitleAction("title.cancel");
    RebuildSystemUiSprites();
    return true;
  }
  if (t.buttons.empty()) return false;
  if (key == kVkTab || key == kVkDown || key == kVkUp) {
    const int from = t.focusIndex >= 0 ? t.focusIndex : t.hoverIndex;
    const int next = key == kVkUp ? NextEnabledTitleButton(std::max(from, 0), -1) : NextEnabledTitleButton(from, +1);
    if (next < 0 || next == t.focusIndex) return true;
    t.focusIndex = next;
    t.hoverIndex = -1;
    PlayTitleSound(t.hoverSound);
    RebuildSystemUiSprites();
    return true;
  }
  if (key != kVkReturn && key != kVkSpace) return false;
  int index = t.focusIndex >= 0 ? t.focusIndex : t.hoverIndex;
  if (index < 0) {
    MainWindow* main = GetMainWindow();
    int x = 0, y = 0;
    if (main != nullptr && main->platform() != nullptr && main->platform()->GetCursorPos(&x, &y)) {
      index = TitleButtonAt(x, y);
    }
  }
  if (index < 0 && GetAutoCursorTarget().set) {
    int x = 0, y = 0;
    if (DesignToClient(GetAutoCursorTarget().x, GetAutoCursorTarget().y, &x, &y)) index = TitleButtonAt(x, y);
  }
  if (index < 0 || index >= static_cast<int>(t.buttons.size()) ||
      !t.buttons[static_cast<std::size_t>(index)].enabled) {
    return true;
  }
  PlayTitleSound(t.clickSound);
  RunTitleAction(t.buttons[static_cast<std::size_t>(index)].actionId);
  return true;
}

bool TitleMouseButton(int x, int y, int button, bool down) {
  TitleState& t = GetTitleState();
  // Let go even when the title went away during the press.
  if (button == 1 && !down) CaptureMainWindowPointer(false);
  if (!TakesPointer()) return false;
  // A press or the left release closes a covering picture and then acts as
  // usual.
  if ((button == 2 && down) || button == 1) {
    if (TitleInputBlocked()) HideCommonImage();
  }
  // The right button cancels as it goes down; its release and the middle
  // button are left to the rest of the window.
  if (button == 2 && down) {
    PlayTitleSound(t.cancelSound);
    DiagLog::Writef("[右クリック] 受け口=%s 組み直し中=%d\n", HasTitleActionHandler() ? "あり" : "なし",
                    IsInCallBurst() ? 1 : 0);
    RunTitleAction("title.cancel");
    return true;
  }
  if (button != 1) return false;
  // The scroll button is a button too: a press on it starts the scroll
  // drag and is pressed like any other, so a release on it without a move
  // is its click.
  if (!down) t.scrollDrag.active = false;
  if (!down && TitleDragReleased(x, y)) return true;
  if (down && !t.scrollDrag.buttonId.empty()) {
    const TitleRect* scroll = ScrollButtonRect();
    if (scroll != nullptr && Inside(*scroll, x, y)) {
      t.scrollDrag.active = true;
      t.scrollDrag.lastRunMs = -1e9;  // the first move acts at once
    }
  }
  if (down && TitleDragPickUpHeld(x, y)) {
    CaptureMainWindowPointer(true);
    RebuildSystemUiSprites();
    return true;
  }
  const int at = TitleButtonAt(x, y);
  if (down) {
    t.pressedIndex = at;
    TitleDragArm(at, x, y);
    CaptureMainWindowPointer(true);
    RebuildSystemUiSprites();
    return true;
  }
  t.drag.source = -1;
  const int pressed = t.pressedIndex;
  t.pressedIndex = -1;
  RebuildSystemUiSprites();
  if (at < 0 || at != pressed) return true;
  const double press_ms = HostClockMs();
  PlayTitleSound(t.clickSound);
  const std::string action = t.buttons[static_cast<std::size_t>(at)].actionId;
  PlayTitleDecideVoice(action);
  const double sounded_ms = HostClockMs();
  if (action.empty() || !HasTitleActionHandler()) return true;
  if (static_cast<std::size_t>(at) < t.hitRects.size()) {
    const TitleRect& r = t.hitRects[static_cast<std::size_t>(at)];
    const int w = r.right - r.left, h = r.bottom - r.top;
    t.lastClickFracX = w < 1 ? 0.0f : static_cast<float>(x - r.left) / static_cast<float>(w);
    t.lastClickFracY = h < 1 ? 0.0f : static_cast<float>(y - r.top) / static_cast<float>(h);
    DiagLog::Writef("[押した位置] %s 縦=%.3f 枠=(%ld,%ld)-(%ld,%ld) 押=(%d,%d)\n", action.c_str(),
                    static_cast<double>(t.lastClickFracY), static_cast<long>(r.left), static_cast<long>(r.top),
                    static_cast<long>(r.right), static_cast<long>(r.bottom), x, y);
  }
  if (t.drag.held && !TitleClickKeepsHeldItem(action)) ClearTitleHeldItem();
  // The player's click: settings the action changes are the player's own.
  RunTitleAction(action);
  const double done_ms = HostClockMs();
  GetTitleState().pressTiming = {std::max(press_ms, 1.0), sounded_ms - press_ms, done_ms - sounded_ms};
  return true;
}

bool TitleMouseWheel(int /*x*/, int /*y*/, int delta) {
  TitleState& t = GetTitleState();
  if (!TakesPointer()) return false;
  if (delta == 0 || TitleInputBlocked()) return true;
  // One step a wheel event, however many notches it carries.
  const TitleWheelAction& w = t.wheel;
  const bool down = delta < 0;
  if (w.varName.empty()) {
    const std::string& action = down ? w.downAction : w.upAction;
    if (action.empty() || !HasTitleActionHandler()) return false;
    RunTitleAction(action);
    return true;
  }
  SystemScriptEngine* engine = SystemScriptEngine::Instance();
  if (engine == nullptr) return true;
  const int now = engine->GetVarInt(w.varName);
  const int moved = std::clamp(now + (down ? 1 : -1) * w.step, 0, w.max);
  if (moved != now) StoreScrollValue(w.varName, moved);
  return true;
}

void TickCursorWarpAndAutoHide() {
  const MainWindow* main = GetMainWindow();
  TickMouseAutoHide(main != nullptr && main->handle() != nullptr && main->handle() == GetActiveWindowHandle());
  TickCursorWarp();
}

void TickCursorWarp() {
  CursorWarpRequest& r = GetCursorWarpRequest();
  if (!r.pending) return;
  const double now = HostClockMs();
  if (r.requestMs < 0) r.requestMs = now;
  if (now - r.requestMs > kCursorWarpGiveUpMs) {
    r.pending = false;
    return;
  }
  if (GetRenderCore().IsSystemUiFadeActive()) return;
  int cx = 0, cy = 0;
  if (r.choiceIndex >= 0) {
    if (!GetButtonCenterClient(r.choiceIndex, &cx, &cy)) return;
    r.pending = false;
    MoveCursorTo(cx, cy);
    return;
  }
  const TitleState& t = GetTitleState();
  if (!t.showing) return;
  double wait = std::max(t.fadeInMs, 0);
  if (t.animDurationMs > 0) {
    wait = std::max(wait, t.animDurationMs + static_cast<double>(t.animStaggerMs) *
                                                 static_cast<double>(t.buttons.size()));
  }
  if (now - t.showStartMs < wait) return;
  r.pending = false;
  if (DesignToClient(r.x, r.y, &cx, &cy)) MoveCursorTo(cx, cy);
}

void TickMouseAutoHide(bool foreground) {
  MouseAutoHide& a = g_auto_hide;
  if (!UserConfig::Instance().mouseAutoHide) {
    if (a.hidden) {
      a.hidden = false;
      RefreshCursor();
    }
    return;
  }
  if (a.hidden) return;
  const double now = HostClockMs();
  if (!foreground) {
    a.lastActivityMs = now;
    return;
  }
  if (a.lastActivityMs < 0 || now - a.lastActivityMs < kMouseIdleHideMs) return;
  a.hidden = true;
  RefreshCursor();
}

void NoteMouseActivity() {
  g_auto_hide.lastActivityMs = HostClockMs();
  if (!g_auto_hide.hidden) return;
  g_auto_hide.hidden = false;
  RefreshCursor();
}

bool IsCursorAutoHidden() { return g_auto_hide.hidden; }

void ResetMouseAutoHideForTest() { g_auto_hide = MouseAutoHide{}; }

}  // namespace torvex
