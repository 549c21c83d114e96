#include "runtime/scenario/scenario_waits.h"

#include <cstdint>
#include <string>
#include <vector>

#include "platform/key_state.h"
#include "platform/clock.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/auto_skip.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/user_config.h"
#include "runtime/input/gamepad_watcher.h"
#include "runtime/input/input_manager.h"
#include "runtime/input/menu_bar_mouse.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/scenario_private.h"
#include "runtime/screens/character_services.h"
#include "runtime/core/debug_log.h"
#include "runtime/scenario/gestures.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_persist.h"
#include "runtime/api/host/choice_wait.h"
#include "runtime/api/host/script_host_helpers.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/input/gesture_ring.h"
#include "runtime/media/audio_channels.h"
#include "runtime/text/backlog.h"
#include "runtime/text/backlog_view.h"
#include "runtime/text/message_buttons.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_services.h"
#include "runtime/text/reading_settings.h"

namespace torvex {

bool currentLineRead = false;
std::uint32_t clickWaitGeneration = 0;

namespace {

constexpr float kFinish = 100000.0f;

std::function<void()> g_pass_hook;

void FinishAnimations() {
  TickBgLayers(kFinish);
  TickCharaLayers(kFinish);
  TickImageFades(kFinish);
  TickParticles(kFinish);
  TickMenuBarFade(kFinish);
}

// Ctrl ends what runs on a timeline, the screen's view (camera, colour
// adjustment, quake) with the rest.
void FinishForCtrl() {
  TickBgLayers(kFinish);
  TickCharaLayers(kFinish);
  TickImageFades(kFinish);
  TickTimedEffects(kFinish);
  FinishViewTweens();
}

bool IsPress(const InputEvent& e) {
  return e.kind == InputKind::kMouseDown &&
         (e.button == MouseButton::kLeft || e.button == MouseButton::kRight || e.button == MouseButton::kMiddle);
}

// Any press, wheel turn or non-repeat key while skipping asks to end skip.
void NoteSkipCancel(const InputEvent& e) {
  if (IsPress(e) || e.kind == InputKind::kWheel || (e.kind == InputKind::kKeyDown && !e.auto_repeat)) {
    skipCancelRequested = true;
  }
}

std::uint64_t ElapsedMs(std::uint64_t start_us) { return (NowUs() - start_us + 500) / 1000; }

}  // namespace

// The right shoulder of a pad, held while the game is in front, skips like
// Ctrl. Both are asked as they are now, not as the waits' own events left
// them: a release that a choice, a screen or the backlog takes still ends
// the skipping.
bool IsSkipKeyHeld() {
  return IsGameWindowInFront() && (IsKeyHeldNow(kVkControl) || IsGamepadRightShoulderHeld());
}

bool IsCtrlSkipHeld(bool read) {
  return IsSkipKeyHeld() && (read || UserConfig::Instance().ctrlSkipMode != 0);
}

void SetScenarioWaitPassHookForTesting(std::function<void()> hook) { g_pass_hook = std::move(hook); }

void RunScenarioWaitPassHook() {
  if (g_pass_hook) g_pass_hook();
}

bool IsGameWindowInFront() {
  WindowHandle main = HostWindow::Stored();
  if (main == nullptr || !IsWindowHandle(main)) return true;
  return GetActiveWindowHandle() == main;
}

void ScenarioWaitMs(int ms) {
  if (ms <= 0) return;
  // What loads while the story waits is not the waiting command's doing.
  RunningCommandLineScope waiting(ScenarioScriptEngine::Current(), 0);
  if (IsQuitRequested()) {
    DebugLog("[待機] 終了要求済みのためスキップ\n");
    return;
  }
  if (IsSceneFastForward() || (GetSkipMode() && ms > 60)) {
    FinishAnimations();
    if (IsPumpReady()) {
      InputHoldScope hold;
      EnterBlockingSection();
      PumpPendingMessages();
      // What the player did asks to end the skipping and still reaches the
      // window, as in the normal wait below.
      InputEvent e;
      for (int taken = 0; taken < 200 && !IsQuitRequested() && PeekInputEvent(&e, kAnyInput, false); ++taken) {
        NoteSkipCancel(e);
        DeliverHeldInput(kAnyInput);
      }
      if (IsQuitPending()) {
        LeaveBlockingSection();
        RequestQuit();
        return;
      }
      LeaveBlockingSection();
      // Once the veil has faded in, the skipped scenes behind it show
      // nothing: a frame every 120 ms keeps the window alive without
      // slowing the skip.
      KeepAliveIfStalled(GuideCoverSettled(NowMs()) ? 120 : 0);
    }
    if (!IsGuideCoverShown()) RenderMessageWindowImage(true);
    return;
  }
  // Without a pump nothing can end or pace the wait.
  if (!IsPumpReady()) return;
  const std::uint64_t start = NowUs();
  if (ms > 32) DebugLog("[待機] start totalMs=" + std::to_string(ms) + "\n");
  InputHoldScope hold;
  if (IsQuitPending()) {
    DebugLog("[待機] WM_QUIT 検出 (NOREMOVE)、終了要求\n");
    RequestQuit();
  } else {
    for (;;) {
      std::uint64_t deadline = static_cast<std::uint64_t>(ms);
      if (IsSkipKeyHeld()) {
        const int delay = GetSkipDelay() < 0 ? 0 : GetSkipDelay();
        if (delay < ms) deadline = static_cast<std::uint64_t>(delay);
        FinishForCtrl();
      }
      if (ElapsedMs(start) >= deadline) break;
      WaitEventOrMessage(nullptr, 1);
      RunScenarioWaitPassHook();
      bool skip = false;
      {
        BlockingSection section;
        if (IsQuitPending()) {
          DebugLog("[待機] WM_QUIT 消費、終了要求\n");
          RequestQuit();
          return;
        }
        // The wait only looks at the input: each event goes on to the window
        // as it would without the wait, so a press and release on the
        // skinned menu bar are the bar's (the press still ends the wait).
        // Once what the window ran asks to quit, the rest stays held.
        InputEvent e;
        while (ElapsedMs(start) < deadline && !IsQuitRequested() && PeekInputEvent(&e, kAnyInput, false)) {
          if (e.kind == InputKind::kMouseDown && e.button == MouseButton::kLeft) skip = true;
          if (e.kind == InputKind::kKeyDown && !e.auto_repeat && (e.key == kVkReturn || e.key == kVkSpace)) {
            skip = true;
          }
          if (GetSkipMode()) NoteSkipCancel(e);
          DeliverHeldInput(kAnyInput);
        }
      }
      if (IsQuitRequested()) {
        DebugLog("[待機] ループ中に終了要求を検出\n");
        break;
      }
      if (skip) {
        DebugLog("[待機] クリックで演出スキップ（進行）\n");
        FinishAnimations();
        break;
      }
      TickMessageWindow();
      KeepAliveIfStalled(16);
      RenderMessageWindowImage(true);
      if (IsQuitPending()) {
        DebugLog("[待機] WM_QUIT 検出 (NOREMOVE)、終了要求\n");
        RequestQuit();
        break;
      }
    }
  }
  if (ms > 32) {
    DebugLog("[待機] end totalMs=" + std::to_string(ms) + " actualMs=" + std::to_string(ElapsedMs(start)) + "\n");
  }
}

bool ScenarioPlaybackWait(const std::function<bool()>& playing) {
  TickingPause pause;
  // Input is held only to be passed on at once: a click here is the
  // window's, as it would be with no wait running.
  InputHoldScope hold;
  while (!IsQuitRequested()) {
    if (IsQuitPending()) {
      RequestQuit();
      break;
    }
    // Without a pump nothing could pace the wait.
    if (!IsPumpReady()) break;
    WaitEventOrMessage(nullptr, 16);
    RunScenarioWaitPassHook();
    {
      BlockingSection section;
      DispatchHeldInput();
      if (IsQuitPending()) {
        RequestQuit();
        return false;
      }
    }
    KeepAliveIfStalled(16);
    RenderMessageWindowImage(true);
    if (!playing()) break;
  }
  return true;
}

namespace {

bool g_left_held = false;
bool g_right_held = false;

void NoteButtons(const InputEvent& e) {
  const bool down = e.kind == InputKind::kMouseDown;
  if (!down && e.kind != InputKind::kMouseUp) return;
  if (e.button == MouseButton::kLeft) g_left_held = down;
  if (e.button == MouseButton::kRight) g_right_held = down;
}

bool IsLeftPress(const InputEvent& e) { return e.kind == InputKind::kMouseDown && e.button == MouseButton::kLeft; }
bool IsLeftRelease(const InputEvent& e) { return e.kind == InputKind::kMouseUp && e.button == MouseButton::kLeft; }
bool IsKeyPress(const InputEvent& e, int key) {
  return e.kind == InputKind::kKeyDown && !e.auto_repeat && e.key == key;
}

enum class Next { kPass, kEnd };

// One call of the click wait: the state that lives for one shown line.
class ClickWait final {
 public:
  void Run();

 private:
  Next Handle(const InputEvent& e);
  Next End(const std::string& reason) {
    m_reason = reason;
    return Next::kEnd;
  }
  // End when the text is whole, else complete it and go on.
  Next EndOrComplete(const std::string& reason) {
    if (IsTextComplete()) return End(reason);
    CompleteMessageText();
    return Next::kPass;
  }
  Next AfterGestureAdvance(const std::string& reason);
  Next Backlog(bool wheel);
  void AfterView();
  Next Wheel(const InputEvent& e);
  void RefreshDetailStyle();
  bool AutoAdvanceDue();
  void Show() {
    SetMessageWindowVisible(true);
    InvalidateMessageWindow();
    m_hidden = false;
  }

  bool m_hidden = false;
  bool m_restored_by_input = false;
  bool m_press_completed_text = false;
  bool m_auto_running = false;
  std::uint64_t m_auto_start = 0;
  std::int32_t m_count = 1;
  std::string m_reason;
};

std::uint32_t g_seen_generation = 0;
std::uint32_t g_complete_passes = 0;
bool g_thumb_captured = false;

void ClickWait::RefreshDetailStyle() {
  if (clickWaitGeneration != g_seen_generation) {
    g_seen_generation = clickWaitGeneration;
    g_complete_passes = 0;
    g_thumb_captured = false;
    Backlog::SetDetailStyle(ReadSystemVarString("bl.confirmStyle") == "detail");
  }
  Backlog::CollectThumbnail(false);
  if (!Backlog::IsDetailStyle() || g_thumb_captured) return;
  if (!IsTextComplete()) {
    g_complete_passes = 0;
    return;
  }
  if (++g_complete_passes >= 3) {
    Backlog::BeginThumbnailCapture();
    g_thumb_captured = true;
  }
}

bool ClickWait::AutoAdvanceDue() {
  if (!GetAutoMode() || m_hidden || !IsTextComplete()) return false;
  if ((GetAutoWaitVoice() && IsVoicePlaying()) || IsReadingAloud()) {
    m_auto_running = false;
    return false;
  }
  if (!m_auto_running) {
    m_auto_running = true;
    m_auto_start = NowUs();
  }
  const std::uint64_t delay = static_cast<std::uint64_t>(GetAutoDelay() < 0 ? 0 : GetAutoDelay());
  return (NowUs() - m_auto_start) / 1000 >= delay;
}

Next ClickWait::AfterGestureAdvance(const std::string& reason) {
  GestureTracker& g = GestureTracker::Instance();
  if (!g.advanceRequested) return Next::kPass;
  g.advanceRequested = false;
  return EndOrComplete(reason);
}

// A view that ran over the wait (the backlog, a screen of a button) took the
// input from the press that opened it on: a release that comes after it
// closed, such as that of the right click that closed it, belongs to a
// press this wait did not see and is dropped.
void ClickWait::AfterView() { GestureTracker::Instance().pressSeen = false; }

Next ClickWait::Backlog(bool wheel) {
  if (GetBacklogCount() < 1) return Next::kPass;
  if (!IsTextComplete()) CompleteMessageText();
  BacklogUI::Open();
  AfterView();
  if (IsBacklogJumpRequested()) return End("[クリック待ち] シーンジャンプ要求あり、Executeループへ戻る");
  // The input that closed the backlog does not act again.
  constexpr std::uint32_t kButtonsAndKeys = InputKindBit(InputKind::kMouseDown) | InputKindBit(InputKind::kMouseUp) |
                                            InputKindBit(InputKind::kKeyDown) | InputKindBit(InputKind::kKeyUp);
  InputEvent dropped;
  while (PeekInputEvent(&dropped, kButtonsAndKeys, true)) NoteButtons(dropped);
  if (wheel) WheelAccumulator::Shared().IgnoreUntil(NowMs() + 300);
  if (!m_hidden) {
    SetMessageWindowVisible(true);
    InvalidateMessageWindow();
  }
  KeepAliveIfStalled(0);
  RenderMessageWindowImage(true);
  return Next::kPass;
}

Next ClickWait::Wheel(const InputEvent& e) {
  GestureTracker& g = GestureTracker::Instance();
  const UserConfig& config = UserConfig::Instance();
  // A sideways tilt is no turn of the wheel: it makes no wheel gesture.
  if (g.pressed && config.mouseGesture && e.wheel_delta != 0) {
    const std::string name = e.wheel_delta > 0 ? "wheelup" : "wheeldown";
    const std::uint64_t start = NowMs();
    if (!IsGestureDecorationShown()) ShowGestureRing(g.startX, g.startY);
    const std::uint64_t shown = NowMs();
    SetGestureHint(name);
    KeepAliveIfStalled(0);
    const std::uint64_t drawn = NowMs();
    DebugLog("[ジェスチャー] ホイール " + name + " show=" + std::to_string(shown - start) +
             "ms draw=" + std::to_string(drawn - shown) + "ms\n");
    RunGestureAction(name);
    g.wheelUsed = true;
    return AfterGestureAdvance("[クリック待ち] ジェスチャー（ホイール）: 文字送り");
  }
  const int step = WheelAccumulator::Shared().Feed(e.wheel_delta, e.time_ms);
  if (step == 0) return Next::kPass;
  const int action = step > 0 ? config.wheelUp : config.wheelDown;
  const std::string key = action >= 0 && action <= 12 ? kWheelActionNames[action] : "none";
  DebugLog(std::string("[クリック待ち] ホイール") + (step > 0 ? "上" : "下") + ": " + key + "\n");
  if (key == "none") return Next::kPass;
  if (key == "backlog") return Backlog(true);
  if (key == "advance") {
    if (m_hidden) {
      Show();
      DebugLog("[クリック待ち] ホイール: メッセージ復帰\n");
      return Next::kPass;
    }
    return EndOrComplete("[クリック待ち] 入力受付（ホイール）");
  }
  InvokeMessageButtonAction(key);
  AfterView();
  if (IsQuitRequested()) return End("");
  if (!IsMessageWindowVisible()) m_hidden = true;
  if (IsBacklogJumpRequested() || IsSceneBackRequested()) return End("");
  if (IsSceneFastForward() || GetSkipMode()) {
    CompleteMessageText();
    return End("");
  }
  KeepAliveIfStalled(0);
  RenderMessageWindowImage(true);
  return Next::kPass;
}

Next ClickWait::Handle(const InputEvent& e) {
  GestureTracker& g = GestureTracker::Instance();
  const UserConfig& config = UserConfig::Instance();
  const bool press = e.kind == InputKind::kMouseDown &&
                     (e.button == MouseButton::kLeft || e.button == MouseButton::kRight);
  if (press) {
    g.pressed = true;
    g.leftButton = e.button == MouseButton::kLeft;
    g.wheelUsed = false;
    g.pressSeen = true;
    g.startX = e.x;
    g.startY = e.y;
    if (config.mouseGesture) PreloadOneGestureImage();
  }
  if (g.pressed && !IsGestureDecorationShown() && !(g.leftButton ? g_left_held : g_right_held)) {
    g.pressed = false;
    g.wheelUsed = false;
  }
  const bool move = e.kind == InputKind::kMouseMove;
  // The pointer left the gesture square around the press: the ring shows.
  if (move && g.pressed && !IsGestureDecorationShown() && config.mouseGesture && !g.Direction(e.x, e.y).empty()) {
    ShowGestureRing(g.startX, g.startY);
    KeepAliveIfStalled(0);
  }
  const bool release = e.kind == InputKind::kMouseUp &&
                       (e.button == MouseButton::kLeft || e.button == MouseButton::kRight);
  if (IsGestureDecorationShown() && move) {
    NoteMouseActivity();
    SetGestureHint(g.Direction(e.x, e.y));
    KeepAliveIfStalled(16);
    return Next::kPass;
  }
  // A release, or the window losing the focus (the release then goes
  // elsewhere), closes the ring.
  if (IsGestureDecorationShown() && (release || e.kind == InputKind::kFocusOut)) {
    const std::string direction = release ? g.TakeDirection(e.x, e.y) : std::string();
    HideGestureDecoration();
    g.pressed = false;
    if (g.wheelUsed) return Next::kPass;
    if (!direction.empty()) {
      RunGestureAction(direction);
      return AfterGestureAdvance("[クリック待ち] ジェスチャー: 文字送り");
    }
    if (release && e.button == MouseButton::kLeft) return EndOrComplete("[クリック待ち] 入力受付(輪を閉じて送り)");
    return Next::kPass;
  }
  if (e.kind == InputKind::kWheel) return Wheel(e);
  if (IsKeyPress(e, kVkPageUp) || IsKeyPress(e, kVkL)) {
    if (GetBacklogCount() < 1) return Next::kPass;
    DebugLog("[クリック待ち] PageUp/L: バックログ表示\n");
    return Backlog(false);
  }
  if (e.kind == InputKind::kMouseUp && e.button == MouseButton::kRight) {
    if (!g.pressSeen) {
      g.pressed = false;
      g.wheelUsed = false;
      return Next::kPass;
    }
    g.pressSeen = false;
    const std::string direction = g.Direction(e.x, e.y);
    const bool gesture = g.wheelUsed || !direction.empty();
    const bool wheel_used = g.wheelUsed;
    g.pressed = false;
    g.wheelUsed = false;
    if (gesture) {
      HideGestureDecoration();
      if (!wheel_used) RunGestureAction(direction);
      return AfterGestureAdvance("");
    }
    if (!m_hidden) {
      SetMessageWindowVisible(false);
      InvalidateMessageWindow();
      m_hidden = true;
      DebugLog("[クリック待ち] 右クリック: メッセージ非表示\n");
    } else {
      Show();
      DebugLog("[クリック待ち] 右クリック: メッセージ復帰\n");
    }
    return Next::kPass;
  }
  if (m_hidden) {
    if (IsLeftPress(e) || IsKeyPress(e, kVkReturn) || IsKeyPress(e, kVkSpace)) {
      Show();
      m_restored_by_input = true;
      DebugLog("[クリック待ち] 入力: メッセージ復帰\n");
    }
    return Next::kPass;
  }
  if (IsKeyPress(e, kVkA)) {
    CycleAutoMode();
    DebugLog(GetAutoMode() ? "[クリック待ち] オートモードON (x" + std::to_string(GetAutoSpeedLevel()) + ")\n"
                           : std::string("[クリック待ち] オートモードOFF\n"));
    m_auto_running = false;
    return Next::kPass;
  }
  if (IsKeyPress(e, kVkS)) {
    if (GetSkipMode()) {
      SetSkipMode(false);
    } else if (IsMessageWindowButtonEnabled("skip")) {
      SetSkipMode(true);
      DebugLog("[クリック待ち] スキップモードON\n");
      CompleteMessageText();
      return End("");
    }
    return Next::kPass;
  }
  if (MenuBarHandleMainWindowInput(e)) {
    if (IsQuitRequested()) return End("[クリック待ち] メニューバー経由で終了要求");
    if (GetSkipMode()) {
      CompleteMessageText();
      return End("[クリック待ち] メニューバー経由スキップモードON");
    }
    if (IsSceneFastForward()) {
      CompleteMessageText();
      return End("[クリック待ち] メニューバー経由シーン早送り");
    }
    if (IsSceneBackRequested()) return End("[クリック待ち] メニューバー経由シーンバック");
    KeepAliveIfStalled(0);
    RenderMessageWindowImage(true);
    return Next::kPass;
  }
  if (IsLeftPress(e) || IsLeftRelease(e)) {
    const MessageMouse kind = IsLeftPress(e) ? MessageMouse::kLeftDown : MessageMouse::kLeftUp;
    if (MessageWindowMouseHandler(kind, e.x, e.y)) {
      // A press on a button is the button's: no gesture starts from it, and
      // its release elsewhere advances nothing.
      if (kind == MessageMouse::kLeftDown) g.pressed = g.pressSeen = false;
      // The release ran the button's action.
      if (kind == MessageMouse::kLeftUp) AfterView();
      if (!IsMessageWindowVisible()) m_hidden = true;
      if (IsBacklogJumpRequested()) return End("[クリック待ち] ボタン経由シーンジャンプ要求あり");
      if (IsSceneBackRequested()) return End("[クリック待ち] シーンバック要求あり");
      if (IsSceneFastForward()) {
        DebugLog("[クリック待ち] シーン早送り要求あり\n");
        CompleteMessageText();
        return End("");
      }
      if (GetSkipMode()) {
        CompleteMessageText();
        return End("[クリック待ち] ボタン経由スキップモードON");
      }
      if (IsQuitRequested()) return End("");
      KeepAliveIfStalled(0);
      RenderMessageWindowImage(true);
      return Next::kPass;
    }
  }
  if (IsLeftPress(e)) {
    m_press_completed_text = false;
    if (!IsTextComplete()) {
      CompleteMessageText();
      m_press_completed_text = true;
    }
    return Next::kPass;
  }
  if (IsLeftRelease(e)) {
    if (m_restored_by_input) {
      HideGestureDecoration();
      g.pressed = false;
      g.wheelUsed = false;
      m_restored_by_input = false;
      return Next::kPass;
    }
    if (!g.pressSeen) {
      HideGestureDecoration();
      g.pressed = false;
      g.wheelUsed = false;
      DebugLog("[クリック待ち] 押したのを見ていない「離した」を捨てた\n");
      return Next::kPass;
    }
    g.pressSeen = false;
    HideGestureDecoration();
    const std::string direction = g.TakeDirection(e.x, e.y);
    if (g.wheelUsed) return Next::kPass;
    if (!direction.empty()) {
      RunGestureAction(direction);
      return AfterGestureAdvance("");
    }
    if (!IsTextComplete()) {
      CompleteMessageText();
      return Next::kPass;
    }
    if (m_press_completed_text) {
      m_press_completed_text = false;
      return Next::kPass;
    }
    return End("[クリック待ち] 入力受付(ジェスチャー判定後)");
  }
  if (IsKeyPress(e, kVkReturn) || IsKeyPress(e, kVkSpace)) {
    // With a system button lit by Tab the key presses it instead.
    if (HasMessageButtonKeyFocus()) {
      PressMessageButtonKeyFocus();
    } else {
      return EndOrComplete("[クリック待ち] 入力受付");
    }
  } else if (IsKeyPress(e, kVkTab)) {
    MoveMessageButtonKeyFocus((e.modifiers & kModShift) != 0 ? -1 : +1);
  } else if (IsKeyPress(e, kVkEscape)) {
    DropMessageButtonKeyFocus();
  }
  if (IsQuitRequested()) return End("[クリック待ち] DispatchMessage 後に終了要求を検出");
  KeepAliveIfStalled(16);
  RenderMessageWindowImage(true);
  return Next::kPass;
}

void ClickWait::Run() {
  DebugLog("[クリック待ち] 入力待ち中...\n");
  WheelAccumulator::Shared().IgnoreBefore(NowMs());
  GestureTracker& g = GestureTracker::Instance();
  if (!g_left_held && !g_right_held) {
    g.pressed = false;
    g.wheelUsed = false;
    HideGestureDecoration();
  }
  g.pressSeen = false;
  if (UserConfig::Instance().mouseGesture) PreloadOneGestureImage();
  InputHoldScope hold;
  PointerNotesScope notes;
  for (bool done = IsQuitRequested() && !(m_reason = "[クリック待ち] 終了要求検出、ループ終了").empty(); !done;) {
    RunDueConfigSave();
    RefreshDetailStyle();
    if (!m_hidden && !IsMessageWindowVisible()) m_hidden = true;
    TickMessageWindow();
    if (AutoAdvanceDue()) {
      m_reason = "[クリック待ち] オートモード: 自動進行";
      break;
    }
    if (IsCtrlSkipHeld(currentLineRead)) {
      if (m_hidden) {
        SetMessageWindowVisible(true);
        InvalidateMessageWindow();
      }
      if (!IsTextComplete()) CompleteMessageText();
      skipCancelRequested = false;
      ScenarioWaitMs(GetSkipDelay() < 1 ? 30 : GetSkipDelay());
      m_reason = "[クリック待ち] Ctrlスキップ（スキップモード互換）";
      break;
    }
    WindowHandle main = HostWindow::Stored();
    if (main != nullptr && !IsWindowHandle(main)) {
      m_reason = "[クリック待ち] ウィンドウ消失を検出、終了要求";
      RequestQuit();
      break;
    }
    // The pump keeps a quit latched, so the run loop still sees it (with
    // its exit code) after the wait.
    if (IsQuitPending()) {
      m_reason = "[クリック待ち] WM_QUIT 検出、終了要求";
      RequestQuit();
      break;
    }
    InputEvent e;
    bool taken = false;
    {
      BlockingSection section;
      PumpPendingMessages();
      taken = PeekInputEvent(&e, kAnyInput | kPointerNotes, true);
    }
    if (taken) {
      // A release counts as still held while it is handled, so the press
      // it ends is not taken for a stale one.
      if (e.kind != InputKind::kMouseUp) NoteButtons(e);
      const Next next = Handle(e);
      if (e.kind == InputKind::kMouseUp) NoteButtons(e);
      if (next == Next::kEnd) {
        // The press that ended the line was the line's: a script the story
        // runs next (a key loop) starts with no press in hand.
        TakeInputEventPress(e);
        break;
      }
    } else {
      KeepAliveIfStalled(16);
      RenderMessageWindowImage(true);
      WaitEventOrMessage(nullptr, KeepAliveWaitMs(16, 16));
      RunScenarioWaitPassHook();
      if (m_count % 500 == 0) DebugLog("[クリック待ち] ループ中 count=" + std::to_string(m_count) + "\n");
    }
    ++m_count;
    if (IsQuitRequested()) {
      m_reason = "[クリック待ち] 終了要求検出、ループ終了";
      break;
    }
  }
  if (!m_reason.empty()) DebugLog(m_reason + "\n");
  HideGestureDecoration();
  g.pressed = false;
  g.wheelUsed = false;
  DebugLog("[クリック待ち] ループ終了 count=" + std::to_string(m_count) + "\n");
}

}  // namespace

std::string ReadSystemVarString(const std::string& name) {
  SystemScriptEngine* engine = SystemScriptEngine::Instance();
  return engine != nullptr ? engine->GetVarString(name) : std::string();
}


void ScenarioClickWait() {
  RunningCommandLineScope waiting(ScenarioScriptEngine::Current(), 0);
  if (IsQuitRequested()) {
    DebugLog("[クリック待ち] 終了要求済みのためスキップ\n");
    return;
  }
  if (GetSkipMode()) {
    DebugLog("[クリック待ち] スキップモード\n");
    CompleteMessageText();
    if (skipCancelRequested) {
      SetSkipMode(false);
      skipCancelRequested = false;
      DebugLog("[クリック待ち] 前回入力によりスキップモード解除\n");
      RenderMessageWindowImage(true);
      return;
    }
    if (GetSkipDelay() > 0) ScenarioWaitMs(GetSkipDelay());
    if (!skipCancelRequested && !(IsGameWindowInFront() && (g_left_held || g_right_held))) return;
    SetSkipMode(false);
    skipCancelRequested = false;
    DebugLog("[クリック待ち] 入力によりスキップモード解除\n");
    RenderMessageWindowImage(true);
    return;
  }
  if (IsSceneFastForward()) {
    CountSceneSkipLine();
    CompleteMessageText();
    skipCancelRequested = false;
    ScenarioWaitMs(30);
    if (skipCancelRequested) {
      SetSceneSkip(false);
      skipCancelRequested = false;
      DebugLog("[クリック待ち] 入力によりシーン早送り解除\n");
    }
    return;
  }
  // Without a pump there is no input to wait for.
  if (!IsPumpReady()) return;
  ClickWait wait;
  wait.Run();
}

}  // namespace torvex
