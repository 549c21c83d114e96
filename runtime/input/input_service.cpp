#include "runtime/input/input_service.h"

#include <utility>

#include "platform/key_state.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/game_controller.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/input/gamepad_watcher.h"
#include "runtime/input/input_manager.h"

namespace torvex {
namespace {

int g_frame_step = 0;

// One sampling step per drawn frame: the frame tick's, or the keep-alive
// frame's while a wait holds the run loop (most of a scenario), so F11 and
// the scripts' queries work there too.
void InputFrameStep(const FrameTime&) { ReadPlayerInput(); }

// The pad's keys enter where the window system's would, on the main thread:
// in the window that takes the keyboard, a dialog of the game's included.
void InjectKey(int vk, bool down, bool repeated) {
  InputEvent e;
  e.kind = down ? InputKind::kKeyDown : InputKind::kKeyUp;
  e.key = vk;
  e.auto_repeat = repeated;
  e.time_ms = NowMs();
  PostKeyToFocus(e);
}

// Main thread: the right click lands where the pointer is, or at the
// client's centre when the pointer is outside the client area.
void InjectCancel(bool game_in_front) {
  const bool dialog = ModalDialogHasKeyboard();
  if (GetActiveWindowHandle() == nullptr && !dialog) return;
  MainWindow* main = GetMainWindow();
  PlatformWindow* window = main != nullptr ? main->platform() : nullptr;
  // A dialog the game shows takes the cancel as its Escape.
  if (!game_in_front || window == nullptr || dialog) {
    InjectKey(kVkEscape, true, false);
    InjectKey(kVkEscape, false, false);
    return;
  }
  int width = 0, height = 0, x = 0, y = 0;
  window->GetClientSize(&width, &height);
  if (!window->GetCursorPos(&x, &y) || x < 0 || y < 0 || x >= width || y >= height) {
    x = width / 2;
    y = height / 2;
  }
  InputEvent e;
  e.kind = InputKind::kMouseDown;
  e.button = MouseButton::kRight;
  e.x = x;
  e.y = y;
  e.time_ms = NowMs();
  InjectInputEvent(e);
  e.kind = InputKind::kMouseUp;
  InjectInputEvent(e);
}

GamepadWatcherSinks ThreadSinks() {
  GamepadWatcherSinks sinks;
  sinks.read_pad = [](int slot, std::uint16_t* buttons, std::int16_t* lx, std::int16_t* ly) {
    GamePadState state;
    if (!ReadGamePad(slot, &state)) return false;
    *buttons = state.buttons;
    *lx = state.left_x;
    *ly = state.left_y;
    return true;
  };
  sinks.focus = &GetPublishedGamepadFocus;
  sinks.post_key = [](int vk, bool down, bool repeated) {
    PostToPump([vk, down, repeated] {
      if (GetActiveWindowHandle() != nullptr || ModalDialogHasKeyboard() || !down) InjectKey(vk, down, repeated);
    });
  };
  sinks.post_cancel = [](bool game_in_front) { PostToPump([game_in_front] { InjectCancel(game_in_front); }); };
  sinks.log = [](const char* line) { DebugOutA(line); };
  return sinks;
}

}  // namespace

void ReadPlayerInput() {
  if (g_frame_step == 0) return;
  InputManager& input = InputManager::Instance();
  input.Update();
  PublishGamepadFocus();
  // F11 toggles full screen once per press (Alt+Enter belongs to the window
  // itself).
  if (input.WasKeyPressed(kVkF11) && !input.IsKeyDown(kVkAlt)) {
    if (MainWindow* main = GetMainWindow()) main->ToggleScreenModeForPlayer();
  }
}

void PublishGamepadFocus() {
  const WindowHandle active = GetActiveWindowHandle();
  const WindowHandle primary = HostWindow::Stored();
  // A dialog of the game's that blocks the primary window has the keys.
  SetGamepadFocus(active != nullptr || ModalDialogHasKeyboard(),
                  active != nullptr && primary != nullptr && active == primary);
}

void StartGamepadWatcher() {
  PublishGamepadFocus();
  StartGamepadWatcherWith(ThreadSinks());
}

bool StartInputService(std::string*) {
  if (g_frame_step == 0) {
    g_frame_step = FrameTickCallers::AddStep(FrameStage::kInput, "InputManager::Update", &InputFrameStep, true);
  }
  return true;
}

void StopInputService() {
  FrameTickCallers::Remove(std::exchange(g_frame_step, 0));
  StopGamepadWatcher();
  InputManager::Instance().StopAllVibration();
  InputManager::Instance().Shutdown();
  ShutdownGamePads();
}

}  // namespace torvex
