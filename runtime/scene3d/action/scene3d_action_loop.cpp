// The 3D action mode's run: a blocking loop on the main thread that holds
// the window input for itself, polls one input sample a frame and draws
// through the engine's keep-alive until Escape, the quit request or the
// time limit ends it.
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/core/diag_log.h"
#include "runtime/scene3d/action/scene3d_action_host.h"
#include "runtime/scene3d/action/scene3d_action_host.h"
#include "runtime/scene3d/view/scene3d_view.h"

namespace torvex {
namespace {

constexpr int kActionMessagesPerFrame = 200;

Scene3DActionLoopHooks& ActionLoopHooks() {
  static Scene3DActionLoopHooks hooks;
  return hooks;
}

bool ActionQuitRequested() {
  const Scene3DActionLoopHooks& hooks = ActionLoopHooks();
  return hooks.quitRequested && hooks.quitRequested();
}

// What one frame's drain of the held input found.
struct ActionFrameMessages {
  bool escape = false;
  bool clicked = false;
  bool moved = false;  ///< the pointer moved while captured
  int moveX = 0, moveY = 0;  ///< its latest client position
};

}  // namespace

void SetScene3DActionLoopHooks(Scene3DActionLoopHooks hooks) { ActionLoopHooks() = std::move(hooks); }

const Scene3DActionLoopHooks& GetScene3DActionLoopHooks() { return ActionLoopHooks(); }

std::string Scene3DActionHost::RunAction(std::int32_t timeoutMs) {
  const Scene3DActionLoopHooks& hooks = ActionLoopHooks();
  void* window = hooks.hostWindow ? hooks.hostWindow() : nullptr;
  if (!GetScene3DView().IsRendererReady() || running || window == nullptr) return {};
  running = true;
  const bool hid_message_window = hooks.messageWindowVisible && hooks.messageWindowVisible();
  if (hid_message_window && hooks.setMessageWindowVisible) hooks.setMessageWindowVisible(false);
  // Keys already held when the run starts are not presses.
  spaceWasDown = IsKeyStateDown(kVkSpace);
  eWasDown = IsKeyStateDown(kVkE);
  fWasDown = IsKeyStateDown(kVkF);
  vWasDown = IsKeyStateDown(kVkV);
  leftWasDown = IsKeyStateDown(kVkLeftButton);
  if (resumeCapture && InFront(window)) SetMouseLook(window, true);
  resumeCapture = false;

  const std::uint64_t start_ms = NowMs();
  eventLog.clear();
  GetScene3DView().active = true;
  std::string result;
  bool done = false;
  std::int32_t frames = 0;
  DiagLog::Write("[3D action] 開始\n");
  {
    // The run takes every key and click of our windows; what it does not
    // use is dropped with the hold's queue at the end of each frame.
    InputHoldScope hold;
    PointerNotesScope notes;
    if (ActionQuitRequested()) result = "cancel";
    while (result.empty()) {
      if (IsQuitPending()) break;
      if (hooks.pumpMessages) {
        hooks.pumpMessages();
      } else {
        PumpPendingMessages();
      }
      if (IsQuitPending()) break;
      ActionFrameMessages messages;
      InputEvent event;
      for (int n = 0; n < kActionMessagesPerFrame && PeekInputEvent(&event, kAnyInput | kPointerNotes, true); ++n) {
        if (event.kind == InputKind::kKeyDown && event.key == kVkEscape) messages.escape = true;
        if (event.kind == InputKind::kMouseDown && event.button == MouseButton::kLeft) {
          messages.clicked = true;
          if (!mouseLook) SetMouseLook(window, true);
        }
        if (event.kind == InputKind::kFocusOut) SetMouseLook(window, false);
        if (event.kind == InputKind::kMouseMove) {
          if (mouseLook) {
            messages.moved = true;
            messages.moveX = event.x;
            messages.moveY = event.y;
          } else if (hooks.mouseActivity) {
            hooks.mouseActivity();
          }
        }
      }
      // The pointer is put back to the centre at every poll, so where the
      // latest move left it is the relative motion since then.
      DesktopRect client, monitor;
      if (messages.moved && mouseLook && GetClientAndMonitorRects(window, &client, &monitor)) {
        AddRawMotion(client.x + messages.moveX - centerX, client.y + messages.moveY - centerY);
      }
      if (messages.escape) {
        result = "cancel";
        break;
      }
      if (mouseLook && !InFront(window)) SetMouseLook(window, false);
      vk3d::ActionInput3D input;
      PollInput(window, &input);
      // A click drained this frame is a shot even when the button is up again.
      if (messages.clicked) input.firePressed = true;
      lastInput = input;
      if (timeoutMs > 0 && NowMs() - start_ms >= static_cast<std::uint64_t>(timeoutMs)) {
        result = "timeout";
        done = true;
      }
      const bool drew = hooks.drawFrame && hooks.drawFrame();
      if (!drew) WaitEventOrMessage(nullptr, 1);
      ++frames;
      if (frames % 60 == 0) {
        // The world is not stepped yet: the player stands at its start.
        DiagLog::Writef("[3D action] コマ %d 位置=(%.2f,%.2f,%.2f) ヨー=%.1f 接地=%d HP=%d\n", frames,
                        world.player.position.x, world.player.position.y, world.player.position.z,
                        world.playerYaw, world.player.grounded ? 1 : 0, static_cast<int>(world.hp));
      }
      if (!done && ActionQuitRequested()) result = "cancel";
    }
  }
  resumeCapture = mouseLook && done && result != "cancel";
  SetMouseLook(window, false);
  if (hid_message_window && hooks.setMessageWindowVisible) hooks.setMessageWindowVisible(true);
  running = false;
  lastRunFrames = frames;
  DiagLog::Writef("[3D action] 終了: %s（%d コマ / %.1f 秒）位置=(%.2f,%.2f,%.2f) ヨー=%.1f\n", result.c_str(), frames,
                  static_cast<double>(NowMs() - start_ms) / 1000.0, world.player.position.x, world.player.position.y,
                  world.player.position.z, world.playerYaw);
  return result;
}

}  // namespace torvex
