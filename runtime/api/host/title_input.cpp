// The title's pointer and key input: hover, press and click on its buttons
// (hit by the alpha of their image where a threshold is set), the key focus
// (Tab, Up and Down move it, Return and Space decide, Escape cancels), the
// decide voices, drags, scroll dragging over a button, the wheel, the
// requested cursor warp once the title has appeared and the idle mouse's
// auto-hide.
#include <algorithm>
#include <cmath>

#include "platform/key_state.h"
#include "runtime/api/host/forwarding_setters.h"
#include "runtime/api/host/hit_alpha.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/screen_show.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/user_config.h"
#include "runtime/input/cursor_target.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/render/render_core.h"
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

bool IsDraggable(const std::string& id) {
  const std::vector<std::string>& ids = GetTitleState().drag.draggable;
  return std::find(ids.begin(), ids.end(), id) != ids.end();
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

std::function<void(int, int)>& CursorMover() {
  static std::function<void(int, int)> mover;
  return mover;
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

void TitlePointerMoved(int x, int y, bool inside) {
  TitleState& t = GetTitleState();
  if (!TakesPointer()) return;
  if (t.scrollDrag.active) {
    ScrollDragTo(y);
    return;
  }
  if (t.drag.source >= 0) {
    TitleDragPointerMoved(x, y);
    if (t.drag.dragging) return;
  }
  const int hover = inside ? TitleButtonAt(x, y) : -1;
  // The pointer over a button takes over from the key focus: one button is
  // lit at a time.
  const bool focus_dropped = hover >= 0 && t.focusIndex >= 0;
  if (focus_dropped) t.focusIndex = -1;
  if (hover == t.hoverIndex) {
    if (focus_dropped) RebuildSystemUiSprites();
    return;
  }
  t.hoverIndex = hover;
  if (hover >= 0) PlayTitleSound(t.hoverSound);
  RebuildSystemUiSprites();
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
  if (index < 0 || index >= static_cast<int>(t.buttons.size()) ||
      !t.buttons[static_cast<std::size_t>(index)].enabled) {
    return true;
  }
  PlayTitleSound(t.clickSound);
  RunTitleAction(t.buttons[static_cast<std::size_t>(index)].actionId);
  return true;
}

void TitleMouseButton(int x, int y, int button, bool down) {
  TitleState& t = GetTitleState();
  if (!TakesPointer()) return;
  if (button == 2) {
    if (down) return;
    PlayTitleSound(t.cancelSound);
    RunTitleAction("title.cancel");
    return;
  }
  if (button != 1) return;
  if (!down && t.scrollDrag.active) {
    t.scrollDrag.active = false;
    return;
  }
  if (!down && TitleDragReleased(x, y)) return;
  if (down && !t.scrollDrag.buttonId.empty()) {
    const TitleRect* scroll = ScrollButtonRect();
    if (scroll != nullptr && Inside(*scroll, x, y)) {
      t.scrollDrag.active = true;
      ScrollDragTo(y);
      return;
    }
  }
  const int at = TitleButtonAt(x, y);
  if (down) {
    t.pressedIndex = at;
    t.drag.source = -1;
    if (at >= 0 && IsDraggable(t.buttons[static_cast<std::size_t>(at)].actionId)) {
      const TitleRect& r = t.hitRects[static_cast<std::size_t>(at)];
      t.drag.source = at;
      t.drag.pressX = t.drag.pointerX = x;
      t.drag.pressY = t.drag.pointerY = y;
      t.drag.grabX = x - r.left;
      t.drag.grabY = y - r.top;
    }
    RebuildSystemUiSprites();
    return;
  }
  const int pressed = t.pressedIndex;
  t.pressedIndex = -1;
  RebuildSystemUiSprites();
  if (at < 0 || at != pressed) return;
  PlayTitleSound(t.clickSound);
  const std::string action = t.buttons[static_cast<std::size_t>(at)].actionId;
  // A plain click on a draggable button carries no drop target.
  SystemScriptEngine* engine = SystemScriptEngine::Instance();
  if (engine != nullptr && !t.drag.contextVar.empty() && IsDraggable(action)) {
    engine->SetVarString(t.drag.contextVar, "");
  }
  PlayTitleDecideVoice(action);
  // The player's click: settings the action changes are the player's own.
  RunTitleAction(action);
}

void TitleMouseWheel(int /*x*/, int /*y*/, int delta) {
  TitleState& t = GetTitleState();
  if (!TakesPointer() || delta == 0) return;
  const TitleWheelAction& w = t.wheel;
  const int notches = std::max(std::abs(delta) / 120, 1);
  const bool down = delta < 0;
  if (w.varName.empty()) {
    for (int i = 0; i < notches; ++i) RunTitleAction(down ? w.downAction : w.upAction);
    return;
  }
  SystemScriptEngine* engine = SystemScriptEngine::Instance();
  if (engine == nullptr) return;
  const int now = engine->GetVarInt(w.varName);
  const int moved = std::clamp(now + (down ? 1 : -1) * notches * w.step, 0, w.max);
  if (moved != now) StoreScrollValue(w.varName, moved);
}

void TickCursorWarpAndAutoHide() {
  const MainWindow* main = GetMainWindow();
  TickMouseAutoHide(main != nullptr && main->handle() != nullptr && main->handle() == GetActiveWindowHandle());
  CursorWarpRequest& r = GetCursorWarpRequest();
  if (!r.pending) return;
  const double now = HostClockMs();
  if (r.requestMs < 0) r.requestMs = now;
  if (now - r.requestMs > kCursorWarpGiveUpMs) {
    r.pending = false;
    return;
  }
  if (GetRenderCore().IsSystemUiFadeActive()) return;
  const TitleState& t = GetTitleState();
  if (r.choiceIndex >= 0 || !t.showing) return;
  double wait = std::max(t.fadeInMs, 0);
  if (t.animDurationMs > 0) {
    wait = t.animDurationMs + static_cast<double>(t.animStaggerMs) * static_cast<double>(t.buttons.size());
  }
  if (now - t.showStartMs < wait) return;
  r.pending = false;
  MoveCursorTo(static_cast<int>(std::floor(t.originX + 0.5f)) + static_cast<int>(std::floor(r.x * t.scale + 0.5f)),
               static_cast<int>(std::floor(t.originY + 0.5f)) + static_cast<int>(std::floor(r.y * t.scale + 0.5f)));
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

void MoveCursorTo(int x, int y) {
  if (CursorMover()) {
    CursorMover()(x, y);
    return;
  }
  MainWindow* main = GetMainWindow();
  if (main != nullptr && main->platform() != nullptr) main->platform()->SetCursorPos(x, y);
}

void SetCursorMoverForTest(std::function<void(int, int)> mover) { CursorMover() = std::move(mover); }

}  // namespace torvex
