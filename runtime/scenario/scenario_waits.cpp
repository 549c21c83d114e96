#include "runtime/scenario/scenario_waits.h"

#include <cstdint>
#include <string>
#include <vector>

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
#include "runtime/scenario/scenario_engine.h"
#include "runtime/screens/character_services.h"
#include "runtime/core/debug_log.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/text/backlog.h"
#include "runtime/text/backlog_view.h"
#include "runtime/text/message_buttons.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_services.h"
#include "runtime/text/reading_settings.h"

namespace torvex {

bool currentLineRead = false;

namespace {

constexpr int kVkTab = 0x09;
constexpr int kVkReturn = 0x0D;
constexpr int kVkControl = 0x11;
constexpr int kVkEscape = 0x1B;
constexpr int kVkSpace = 0x20;
constexpr int kVkPrior = 0x21;
constexpr int kVkA = 0x41, kVkL = 0x4C, kVkS = 0x53;
constexpr float kFinish = 100000.0f;

bool g_ctrl_down = false;
std::function<void()> g_pass_hook;

void FinishAnimations() {
  TickBgLayers(kFinish);
  TickCharaLayers(kFinish);
  TickImageFades(kFinish);
  TickParticles(kFinish);
  TickMenuBarFade(kFinish);
}

void FinishForCtrl() {
  TickBgLayers(kFinish);
  TickCharaLayers(kFinish);
  TickImageFades(kFinish);
  TickTimedEffects(kFinish);
  FinishColorAdjust();
}

bool IsPress(const InputEvent& e) {
  return e.kind == InputKind::kMouseDown &&
         (e.button == MouseButton::kLeft || e.button == MouseButton::kRight || e.button == MouseButton::kMiddle);
}

// Ctrl from the key events the waits take.
void NoteCtrl(const InputEvent& e) {
  if (e.key == kVkControl && e.kind == InputKind::kKeyDown) g_ctrl_down = true;
  if (e.key == kVkControl && e.kind == InputKind::kKeyUp) g_ctrl_down = false;
}

// Any press, wheel turn or non-repeat key while skipping asks to end skip.
void NoteSkipCancel(const InputEvent& e) {
  if (IsPress(e) || e.kind == InputKind::kWheel || (e.kind == InputKind::kKeyDown && !e.auto_repeat)) {
    skipCancelRequested = true;
  }
}

void RunPassHook() {
  if (g_pass_hook) g_pass_hook();
}

std::uint64_t ElapsedMs(std::uint64_t start_us) { return (NowUs() - start_us + 500) / 1000; }

}  // namespace

// The right shoulder of a pad, held while the game is in front, skips like Ctrl.
bool IsScenarioCtrlDown() { return g_ctrl_down || IsGamepadRightShoulderHeld(); }

void SetScenarioWaitPassHookForTesting(std::function<void()> hook) { g_pass_hook = std::move(hook); }

bool IsGameWindowInFront() {
  WindowHandle main = HostWindow::Stored();
  if (main == nullptr || !IsWindowHandle(main)) return true;
  return GetActiveWindowHandle() == main;
}

void ScenarioWaitMs(int ms) {
  if (ms <= 0) return;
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
      InputEvent e;
      for (int taken = 0; taken < 200 && PeekInputEvent(&e, kAnyInput, true); ++taken) {
        NoteCtrl(e);
        NoteSkipCancel(e);
      }
      if (IsQuitPending()) {
        LeaveBlockingSection();
        RequestQuit();
        return;
      }
      LeaveBlockingSection();
      KeepAliveIfStalled(0);
    }
    RedrawMessageWindowNow();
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
      if (IsGameWindowInFront() && IsScenarioCtrlDown()) {
        const int delay = GetSkipDelay() < 0 ? 0 : GetSkipDelay();
        if (delay < ms) deadline = static_cast<std::uint64_t>(delay);
        FinishForCtrl();
      }
      if (ElapsedMs(start) >= deadline) break;
      WaitEventOrMessage(nullptr, 1);
      RunPassHook();
      bool skip = false;
      {
        BlockingSection section;
        if (IsQuitPending()) {
          DebugLog("[待機] WM_QUIT 消費、終了要求\n");
          RequestQuit();
          return;
        }
        InputEvent e;
        while (ElapsedMs(start) < deadline && PeekInputEvent(&e, kAnyInput, true)) {
          NoteCtrl(e);
          if (e.kind == InputKind::kMouseDown && e.button == MouseButton::kLeft) skip = true;
          if (e.kind == InputKind::kKeyDown && !e.auto_repeat && (e.key == kVkReturn || e.key == kVkSpace)) {
            skip = true;
          }
          if (GetSkipMode()) NoteSkipCancel(e);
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
      RedrawMessageWindowNow();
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

void ScenarioClickWait() {
  if (!IsPumpReady() || IsQuitRequested()) return;
  InputHoldScope hold;
  const std::uint64_t start = NowUs();
  std::uint64_t auto_start = start;
  int hide_counter = GetMessageWindowState().hideCounter;
  std::uint64_t wheel_quiet_until = 0;
  for (;;) {
    if (IsQuitPending()) {
      RequestQuit();
      break;
    }
    if (IsQuitRequested() || IsSceneBackRequested() || IsBacklogJumpRequested()) break;
    bool advance = false;
    bool open_backlog = false;
    bool backlog_by_key = false;
    bool press_lit_button = false;
    bool skip_by_key = false;
    std::vector<InputEvent> button_releases;
    {
      BlockingSection section;
      InputEvent e;
      while (PeekInputEvent(&e, kAnyInput, true)) {
        NoteCtrl(e);
        const bool key = e.kind == InputKind::kKeyDown && !e.auto_repeat;
        // Input while skipping only ends skip mode (S switches it off
        // without advancing).
        if (GetSkipMode() && !(key && e.key == kVkS)) {
          NoteSkipCancel(e);
          if (key) continue;
        }
        if (e.kind == InputKind::kMouseDown && e.button == MouseButton::kLeft) {
          // A press on a system button belongs to the button, not to the line.
          if (!MessageWindowMouseHandler(MessageMouse::kLeftDown, e.x, e.y)) advance = true;
        }
        if (e.kind == InputKind::kMouseUp && e.button == MouseButton::kLeft) button_releases.push_back(e);
        if (e.kind == InputKind::kWheel && NowMs() >= wheel_quiet_until) {
          if (e.wheel_delta < 0) advance = true;
          if (e.wheel_delta > 0 && UserConfig::Instance().wheelUp == 1) open_backlog = true;
        }
        if (!key) continue;
        if (e.key == kVkReturn || e.key == kVkSpace) {
          // With a system button lit by Tab the key presses it instead.
          if (HasMessageButtonKeyFocus()) {
            press_lit_button = true;
          } else {
            advance = true;
          }
        } else if (e.key == kVkTab) {
          MoveMessageButtonKeyFocus((e.modifiers & kModShift) != 0 ? -1 : +1);
        } else if (e.key == kVkEscape) {
          DropMessageButtonKeyFocus();
        } else if ((e.key == kVkPrior || e.key == kVkL) && GetBacklogCount() >= 1) {
          DebugLog("[クリック待ち] PageUp/L: バックログ表示\n");
          open_backlog = backlog_by_key = true;
        } else if (!GetMessageWindowState().visible) {
          // A window the player hid takes no more keys.
        } else if (e.key == kVkA) {
          CycleAutoMode();
          DebugLog(GetAutoMode() ? "[クリック待ち] オートモードON (x" + std::to_string(GetAutoSpeedLevel()) + ")\n"
                                 : std::string("[クリック待ち] オートモードOFF\n"));
          auto_start = NowUs();
        } else if (e.key == kVkS) {
          if (GetSkipMode()) {
            SetSkipMode(false);
          } else if (IsMessageButtonEnabled("skip")) {
            SetSkipMode(true);
            DebugLog("[クリック待ち] スキップモードON\n");
            skip_by_key = true;
          }
        }
      }
    }
    // The player hid the window: the next click shows it again instead of advancing.
    if (advance && GetMessageWindowState().hideCounter != hide_counter && !GetMessageWindowState().visible) {
      hide_counter = GetMessageWindowState().hideCounter;
      SetMessageWindowVisible(true);
      InvalidateMessageWindow();
      advance = false;
    }
    if (open_backlog && GetBacklogCount() >= 1) {
      const bool was_visible = GetMessageWindowState().visible != 0;
      if (!IsTextComplete()) CompleteMessageText();
      BacklogUI::Open();
      if (IsBacklogJumpRequested()) {
        DebugLog("[クリック待ち] シーンジャンプ要求あり、Executeループへ戻る\n");
        break;
      }
      InputEvent dropped;
      while (PeekInputEvent(&dropped, ~InputKindBit(InputKind::kWheel) & kAnyInput, true)) {
      }
      if (!backlog_by_key) wheel_quiet_until = NowMs() + 300;
      SetMessageWindowVisible(was_visible);
      RedrawMessageWindowNow();
      continue;
    }
    // Button actions (the backlog view, confirmations) run outside the section.
    for (const InputEvent& e : button_releases) MessageWindowMouseHandler(MessageMouse::kLeftUp, e.x, e.y);
    if (press_lit_button) PressMessageButtonKeyFocus();
    if (skip_by_key) {
      if (!IsTextComplete()) CompleteMessageText();
      break;
    }
    if (IsQuitRequested() || IsSceneBackRequested() || IsBacklogJumpRequested()) break;
    if (skipCancelRequested) {
      skipCancelRequested = false;
      if (GetSkipMode()) {
        SetSkipMode(false);
        DebugLog("[シナリオ] クリック待ち: 入力でスキップモード解除\n");
      }
      advance = true;
    }
    if (advance) break;
    const std::uint64_t elapsed = ElapsedMs(start);
    const std::uint64_t skip_delay = static_cast<std::uint64_t>(GetSkipDelay() < 0 ? 0 : GetSkipDelay());
    if (GetSkipMode() && elapsed >= skip_delay) break;
    if (IsGameWindowInFront() && IsScenarioCtrlDown() && (currentLineRead || UserConfig::Instance().ctrlSkipMode != 0) &&
        elapsed >= skip_delay) {
      break;
    }
    // The auto delay runs from the end of reading the line aloud.
    if (IsReadingAloud()) auto_start = NowUs();
    if (GetAutoMode() && ElapsedMs(auto_start) >= static_cast<std::uint64_t>(GetAutoDelay() < 0 ? 0 : GetAutoDelay())) {
      break;
    }
    WaitEventOrMessage(nullptr, 1);
    RunPassHook();
    TickMessageWindow();
    KeepAliveIfStalled(16);
  }
}

}  // namespace torvex
