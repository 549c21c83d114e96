#include "runtime/api/host/choice_wait.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "platform/key_state.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/api_host_state.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/user_config.h"
#include "runtime/core/debug_log.h"
#include "runtime/input/cursor_service.h"
#include "runtime/input/cursor_target.h"
#include "runtime/input/input_manager.h"
#include "runtime/input/menu_bar_mouse.h"
#include "runtime/media/sound/sound_channels.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/text/backlog_view.h"
#include "runtime/text/choice_layout.h"
#include "runtime/text/choice_model.h"
#include "runtime/text/choice_sprites.h"
#include "runtime/text/message_buttons.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_services.h"

namespace torvex {
namespace {

constexpr int kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28;
constexpr int kVkPrior = 0x21, kVkL = 0x4C;

void ChoiceLog(const std::string& text) { DebugLog("[選択肢] " + text + "\n"); }

void ClientSize(int* w, int* h) {
  *w = 1280;
  *h = 720;
  const ModalWaitSurroundings& around = GetHostScreen().surroundings.choiceWait;
  if (around.HasClientSize()) {
    *w = around.clientWidth;
    *h = around.clientHeight;
    return;
  }
  MainWindow* window = GetMainWindow();
  if (window != nullptr && window->platform() != nullptr) window->platform()->GetClientSize(w, h);
  if (*w < 1) *w = 1280;
  if (*h < 1) *h = 720;
}

// Design-to-client mapping of one wait.
struct Mapping {
  double scale = 1.0;
  int offX = 0, offY = 0;
  int clientW = 1280, clientH = 720;
};

Mapping MakeMapping() {
  Mapping m;
  ClientSize(&m.clientW, &m.clientH);
  m.scale = std::min(m.clientW / 1280.0, m.clientH / 720.0);
  m.offX = (m.clientW - static_cast<int>(1280 * m.scale + 0.5)) / 2;
  const int dy = m.clientH - static_cast<int>(720 * m.scale + 0.5);
  m.offY = dy > 0 ? dy / 2 : 0;
  return m;
}

// The enabled entry on the shown page under a client point, or -1.
int HitTestSelect(const Mapping& m, int cx, int cy) {
  const double x = (cx - m.offX) / m.scale, y = (cy - m.offY) / m.scale;
  const std::vector<ChoiceEntry>& entries = GetChoiceEntries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ChoiceEntry& e = entries[i];
    if (!e.enabled || !IsSelectEntryOnPage(static_cast<int>(i))) continue;
    const int w = e.w > 0 ? e.w : 760, h = e.h > 0 ? e.h : 54;
    if (x >= e.x && x < e.x + w && y >= e.y && y < e.y + h) return static_cast<int>(i);
  }
  return -1;
}

// The first enabled text row whose band holds the client point, or -1.
int HitTestTextSelect(int cx, int cy) {
  const ChoiceSettings& s = GetChoiceSettings();
  const std::vector<ChoiceEntry>& entries = GetChoiceEntries();
  if (cx < s.textX || cx >= s.textX + s.textWidth) return -1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int top = s.textY + static_cast<int>(i) * s.textRowHeight;
    if (entries[i].enabled && cy >= top && cy < top + s.textRowHeight) return static_cast<int>(i);
  }
  return -1;
}

// The next enabled entry from `index` in `step` direction, wrapping; -1 when
// none is enabled.
int NextEnabledSelect(int index, int step) {
  const std::vector<ChoiceEntry>& entries = GetChoiceEntries();
  const int n = static_cast<int>(entries.size());
  if (n == 0) return -1;
  int i = index < 0 ? (step > 0 ? -1 : 0) : index;
  for (int k = 0; k < n; ++k) {
    i = ((i + step) % n + n) % n;
    if (entries[static_cast<std::size_t>(i)].enabled) return i;
  }
  return -1;
}

bool ValidEnabled(int index) {
  const std::vector<ChoiceEntry>& entries = GetChoiceEntries();
  return index >= 0 && static_cast<std::size_t>(index) < entries.size() &&
         entries[static_cast<std::size_t>(index)].enabled;
}

// The sounds of the graphical list; the text list has none.
void PlayChoiceSound(bool graphical, const std::string& name) {
  if (graphical && !name.empty()) PlaySysSe(name);
}

// A pick by the player (not by the time limit): the decide sound first.
void Decide(bool graphical, int index) {
  PlayChoiceSound(graphical, GetChoiceSettings().decideSound);
  SetHoverFlags(kHoverFlagChoice, false);
  const ChoiceEntry& e = GetChoiceEntries()[static_cast<std::size_t>(index)];
  GetChoiceSettings().lastIndex = index;
  GetChoiceSettings().lastValue = e.value;
  GetChoiceTimeLimit().limitMs = 0;
}

// Asks the cursor service to put the pointer on the author's entry
// ("ui.autoCursorChoice") once it is shown, when the player wants that.
void RequestAutoCursorPlacement() {
  if (!UserConfig::Instance().mouseAutoMove) return;
  SystemScriptEngine* engine = SystemScriptEngine::Instance();
  RequestChoiceCursorWarp(engine != nullptr ? engine->GetVarInt("ui.autoCursorChoice") : 0);
}

struct Wait {
  Mapping map;
  bool graphical = false;
  int hover = -1;
  int focus = -1;
  bool rightPending = false;
  int rightX = 0, rightY = 0;
  bool drawn = false;
  WheelAccumulator wheel;
  std::uint32_t titleHides = 0;  ///< the title's hide count the pointer was placed after

  std::uint64_t startTick = 0;

  void Redraw() { drawn = false; }
  /// The list was hidden or shown again, or something opened over it:
  /// nothing stays lit.
  void Unlight() {
    hover = focus = -1;
    Redraw();
  }
  void BuildSprites() {
    const int shown = GetChoiceSettings().hiddenByPlayer ? -1 : hover;
    if (graphical) {
      BuildSelectSprites(map.scale, map.offX, map.offY, shown, -1, startTick, true, false);
    } else {
      BuildTextSelectSprites(map.clientW, map.clientH, shown);
    }
  }
  void Idle() {
    // The list is a sprite above the overlay: the message window keeps
    // repainting the overlay under it while the wait runs.
    if (!drawn) {
      BuildSprites();
      RebuildSystemUiSprites();
    }
    // The show animation and the time gauge move on every pass.
    const bool animating =
        graphical && NowMs() - startTick < static_cast<std::uint64_t>(MaxSelectAnimationMs(true));
    drawn = !(animating || GetChoiceTimeLimit().limitMs > 0);
    if (const auto& idle = GetHostScreen().surroundings.choiceWait.idle) idle();
    if (IsPumpReady()) {
      KeepAliveIfStalled(16, true);
      if (WaitEventOrMessage(nullptr, KeepAliveWaitMs(16, 16)) == WaitResult::kFailed) SleepMs(1);
      NestedPump nested;
      PumpPendingMessages();
    } else {
      SleepMs(1);
    }
  }
};

bool Hidden() {
  const ChoiceSettings& s = GetChoiceSettings();
  return s.choiceShown && s.hiddenByPlayer;
}

// The wheel step's action; true when the wait ends.
bool RunWheelAction(Wait* w, int step) {
  const UserConfig& config = UserConfig::Instance();
  const int index = step > 0 ? config.wheelUp : config.wheelDown;
  const int count = static_cast<int>(std::size(kWheelActionNames));
  const std::string action = index >= 0 && index < count ? kWheelActionNames[index] : "none";
  ChoiceLog(std::string(step > 0 ? "ホイール上: " : "ホイール下: ") + action);
  if (action == "none") return false;
  if (action == "advance") {
    UnhideSelect("ホイール");
    w->Redraw();
    return false;
  }
  if (action == "backlog") {
    if (BacklogUI::OpenFromChoice()) return true;
    w->wheel.IgnoreBefore(NowMs() + 300);
    w->Unlight();
    return false;
  }
  InvokeMessageButtonAction(action);
  if (IsQuitRequested()) return true;
  w->Redraw();
  return false;
}

// A press or release the list did not keep goes on to the in-game menu bar,
// as it would reach the window; true when what the bar's button ran ends
// the wait.
bool AfterBarInput(Wait* w, const InputEvent& ev) {
  if (!MenuBarHandleMainWindowInput(ev)) return false;
  if (IsQuitRequested()) return true;
  w->Redraw();
  return false;
}

// Handles one input event; true when the wait ends (a pick or abandoned).
bool HandleInput(Wait* w, const InputEvent& ev) {
  const bool hidden = Hidden();
  const bool paging = GetChoicePaging().active;
  const bool left = ev.button == MouseButton::kLeft, right = ev.button == MouseButton::kRight;
  switch (ev.kind) {
    case InputKind::kMouseDown:
    case InputKind::kMouseDoubleClick:
      if (right && !w->graphical) {
        // The text list keeps no right click: it goes on to the window.
        return AfterBarInput(w, ev);
      }
      if (right) {
        w->rightPending = true;
        w->rightX = ev.x;
        w->rightY = ev.y;
        return false;
      }
      if (!left) return false;
      if (hidden) {
        // A button of the message window keeps its click; elsewhere the
        // click brings the list back.
        if (MessageWindowMouseHandler(MessageMouse::kLeftDown, ev.x, ev.y)) return false;
        UnhideSelect("左クリック");
        GetChoiceSettings().swallowLeftRelease = true;
        w->Unlight();
        return false;
      }
      if (ev.kind != InputKind::kMouseDown) return false;
      // The list's arrows and entries first, then the message window's buttons.
      if (w->graphical) {
        const int arrow = HitTestSelectArrows(ev.x, ev.y, w->map.scale, w->map.offX, w->map.offY);
        if (arrow != 0 && ScrollSelectPage(arrow)) {
          w->hover = HitTestSelect(w->map, ev.x, ev.y);
          w->Redraw();
          return false;
        }
      }
      if (const int hit = w->graphical ? HitTestSelect(w->map, ev.x, ev.y) : HitTestTextSelect(ev.x, ev.y); hit >= 0) {
        Decide(w->graphical, hit);
        return true;
      }
      MessageWindowMouseHandler(MessageMouse::kLeftDown, ev.x, ev.y);
      return AfterBarInput(w, ev);
    case InputKind::kMouseUp:
      if (right && w->rightPending) {
        w->rightPending = false;
        const int radius = static_cast<int>(12 * w->map.scale + 0.5);
        if (std::abs(ev.x - w->rightX) <= radius && std::abs(ev.y - w->rightY) <= radius) {
          if (hidden) {
            UnhideSelect("右クリック");
          } else {
            HideSelectByPlayer("右クリック");
          }
          w->Unlight();
        }
      } else if (left) {
        // The release of a press that brought the list back is the message
        // window's only.
        const bool swallowed = std::exchange(GetChoiceSettings().swallowLeftRelease, false);
        if (MessageWindowMouseHandler(MessageMouse::kLeftUp, ev.x, ev.y)) {
          if (IsQuitRequested()) return true;
          w->Redraw();
        }
        if (!swallowed) return AfterBarInput(w, ev);
      }
      return false;
    case InputKind::kWheel: {
      // A sideways tilt turns no page and makes no wheel gesture.
      if (!w->graphical || ev.wheel_delta == 0) return false;
      if (hidden || !paging) {
        const int step = w->wheel.Feed(ev.wheel_delta, ev.time_ms);
        return step != 0 && RunWheelAction(w, step);
      }
      if (ScrollSelectPage(ev.wheel_delta > 0 ? -1 : +1)) {
        w->hover = HitTestSelect(w->map, ev.x, ev.y);
        w->Redraw();
      }
      return false;
    }
    case InputKind::kKeyDown: {
      // The text list's keys are Enter, Space, Up and Down; the window gets
      // every key as well (RunWait passes it on).
      const int key = ev.key;
      if (w->graphical && (key == kVkPrior || key == kVkL)) {
        if (BacklogUI::OpenFromChoice()) return true;
        w->Unlight();
        return false;
      }
      if (hidden) {
        if (key == kVkReturn || key == kVkEscape || key == kVkSpace) {
          UnhideSelect("キー");
          w->Unlight();
        }
        return false;
      }
      if (key == kVkS) {
        // Skip mode goes on past a read branch unless S turns it off here,
        // as it does on a line.
        if (GetSkipMode()) {
          SetSkipMode(false);
          ChoiceLog("S: スキップモードを止める");
          w->Redraw();
        }
        return false;
      }
      // The text list moves its focus by Up and Down only.
      const bool sideways = key == kVkLeft || key == kVkRight;
      if ((key == kVkUp || key == kVkDown) || (sideways && w->graphical)) {
        const bool back = key == kVkLeft || key == kVkUp;
        if (w->graphical && IsSelectGridLayout()) {
          const int dx = key == kVkLeft ? -1 : key == kVkRight ? 1 : 0;
          const int dy = key == kVkUp ? -1 : key == kVkDown ? 1 : 0;
          w->focus = NavigateSelectGrid(w->focus, dx, dy);
        } else {
          w->focus = back ? NextEnabledSelect(std::max(w->focus, 0), -1) : NextEnabledSelect(w->focus, +1);
        }
        if (w->focus >= 0) PlayChoiceSound(w->graphical, GetChoiceSettings().hoverSound);
        w->hover = w->focus;
        EnsureSelectVisible(w->focus);
        w->Redraw();
        return false;
      }
      if ((key == kVkReturn || key == kVkSpace) && ValidEnabled(w->focus)) {
        Decide(w->graphical, w->focus);
        return true;
      }
      return false;
    }
    case InputKind::kMouseMove: {
      // The move itself has already reached the window (the message
      // window's buttons follow it there); the list follows it here.
      if (hidden) return false;
      const int hit = w->graphical ? HitTestSelect(w->map, ev.x, ev.y) : HitTestTextSelect(ev.x, ev.y);
      SetHoverFlags(kHoverFlagChoice, hit >= 0);
      if (hit != w->hover) {
        if (hit >= 0) PlayChoiceSound(w->graphical, GetChoiceSettings().hoverSound);
        w->hover = hit;
        w->focus = -1;
        w->Redraw();
      }
      return false;
    }
    default:
      return false;
  }
}

void RunWait(Wait* w) {
  ChoiceTimeLimit& t = GetChoiceTimeLimit();
  w->titleHides = GetTitleState().hideCount;
  t.lastTick = NowMs();
  w->wheel.IgnoreBefore(NowMs());
  ChoiceLog("選ぶのを待つ（" + std::to_string(GetChoiceEntries().size()) + " 個）");
  if (IsQuitRequested()) return;
  if (!IsPumpReady()) {
    ChoiceLog("入力を受け取れないので、選ばずに抜ける");
    return;
  }
  InputHoldScope hold;
  PointerNotesScope notes;
  while (true) {
    if (IsBacklogJumpRequested() || IsSceneBackRequested()) {
      ChoiceLog("場面へ戻る・シーンバックの要求で、選ばずに抜ける");
      return;
    }
    ChoiceSettings& s = GetChoiceSettings();
    // The window's own hide button takes the list with the window (the
    // text list, which keeps no right click either, stays).
    if (const std::int32_t hides = GetMessageWindowState().hideCounter; hides != s.hideButtonCount) {
      s.hideButtonCount = hides;
      if (w->graphical && !Hidden()) {
        HideSelectByPlayer("メッセージウィンドウの「隠す」ボタン", true);
        w->Unlight();
      }
    }
    if (s.hiddenByPlayer && GetMessageWindowState().visible) {
      s.hiddenByPlayer = false;
      s.restoreMessageWindow = false;
      ChoiceLog("戻す（メッセージウィンドウが出た）");
    }
    if (Hidden()) {
      t.lastTick = NowMs();  // hidden time does not count
    } else if (TickSelectTimeLimit()) {
      return;
    }
    // A title screen shown and gone again during the choice took the
    // pointer with it: it goes back onto the author's entry.
    if (const TitleState& title = GetTitleState(); !title.showing && title.hideCount != w->titleHides) {
      w->titleHides = title.hideCount;
      RequestAutoCursorPlacement();
    }
    if (IsQuitRequested()) return;
    InputEvent ev;
    if (!PeekInputEvent(&ev, kAnyInput | kPointerNotes, false)) {
      w->Idle();
      if (IsQuitRequested()) return;
      continue;
    }
    // The text list hands each key on to the window once it has looked at
    // it; every other event is the wait's (what it does not keep it offers
    // the message window and the menu bar itself).
    const bool passed_on = !w->graphical && (ev.kind == InputKind::kKeyDown || ev.kind == InputKind::kKeyUp);
    if (!passed_on) PeekInputEvent(nullptr, kAnyInput | kPointerNotes, true);
    const bool done = HandleInput(w, ev);
    if (passed_on) DeliverHeldInput(InputKindBit(ev.kind));
    if (done) {
      // The press that picked was the choice's: a script the story runs
      // next (a key loop) starts with no press in hand.
      TakeInputEventPress(ev);
      return;
    }
  }
}

}  // namespace

int WheelAccumulator::Feed(int delta, std::uint64_t timeMs) {
  if (delta == 0) return 0;
  const int direction = delta > 0 ? 1 : -1;
  if (!(m_gesture && timeMs - m_last_time <= 220 && direction == m_direction)) {
    m_gesture = true;
    m_fired = false;
    m_total = 0;
  }
  m_direction = direction;
  m_last_time = timeMs;
  if ((m_ignore_armed && timeMs < m_ignore_before) || (m_quiet_armed && timeMs < m_quiet_until)) {
    m_total = 0;
    return 0;
  }
  if (delta % 120 == 0) {
    m_total = 0;
    return direction;
  }
  if (m_fired) return 0;
  m_total += delta;
  if (std::abs(m_total) >= 120) {
    m_total = 0;
    m_fired = true;
    return direction;
  }
  return 0;
}

void WheelAccumulator::IgnoreBefore(std::uint64_t timeMs) {
  m_ignore_before = timeMs;
  m_ignore_armed = true;
  m_total = 0;
}

void WheelAccumulator::IgnoreUntil(std::uint64_t timeMs) {
  m_quiet_until = timeMs;
  m_quiet_armed = true;
  m_total = 0;
}

WheelAccumulator& WheelAccumulator::Shared() {
  return HostState().wheel;
}

std::string ShowSelect() {
  ChoiceSettings& s = GetChoiceSettings();
  s.choiceShown = true;
  RequestAutoCursorPlacement();
  s.hiddenByPlayer = s.restoreMessageWindow = s.swallowLeftRelease = false;
  s.hideButtonCount = GetMessageWindowState().hideCounter;
  ChoiceTimeLimit& t = GetChoiceTimeLimit();
  t.limitMs = t.armedMs;
  t.defaultIndex = t.armedDefaultIndex;
  t.armedMs = 0;
  t.armedDefaultIndex = 0;
  t.elapsedMs = 0;
  t.timedOut = false;
  s.lastValue.clear();
  s.lastIndex = -1;

  Wait w;
  w.graphical = !s.defaultImages[0].empty();
  w.map = MakeMapping();
  if (!GetChoiceEntries().empty()) {
    if (w.graphical) {
      LoadSelectImages();
      LayoutSelect(1280, 720);
      RefreshSelectLabels();
      w.startTick = NowMs();
    } else if (s.textX == 100 && s.textWidth == 600) {
      s.textWidth = static_cast<int>(w.map.clientW * 0.6);
      s.textX = (w.map.clientW - s.textWidth) / 2;
      s.textY = (w.map.clientH - static_cast<int>(GetChoiceEntries().size()) * s.textRowHeight) / 2;
    }
    // Clicks are hit and the list is drawn in the window as it is now.
    FrameSizeRelayoutScope relayout([&w] {
      w.map = MakeMapping();
      w.BuildSprites();
    });
    RunWait(&w);
  }

  // End of every path.
  SetHoverFlags(kHoverFlagChoice, false);
  t.limitMs = 0;
  GetChoicePaging() = ChoicePaging{};
  ReleaseSelectTextures();
  RebuildSystemUiSprites();
  ChoiceLog("抜ける: \"" + s.lastValue + "\"");
  s.choiceShown = false;
  s.hiddenByPlayer = s.restoreMessageWindow = s.swallowLeftRelease = false;
  return s.lastValue;
}

}  // namespace torvex
