// The 3D action mode's run: a blocking loop on the main thread that holds
// the window input for itself, steps the action world once a frame with the
// polled input, keeps the scene and the HUD in step with it and draws
// through the engine's keep-alive until Escape, the quit request, a lost
// device, the time limit or an event that ends the run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/core/dev_switches.h"
#include "runtime/core/diag_log.h"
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

constexpr float kActionLongestFrame = 0.1f;  // seconds

constexpr float kActionDegreesPerRadian = 57.295776f;
constexpr float kActionGroupLeaveFactor = 1.15f;
constexpr std::u16string_view kActionTraceLabel = u"環境変数 TORVEX_ACTION_TRACE";

// Adds the look motion and the presses of `from` to `into`; held keys and
// the stick are read again every frame.
void CarryActionInput(const vk3d::ActionInput3D& from, vk3d::ActionInput3D* into) {
  into->lookX += from.lookX;
  into->lookY += from.lookY;
  into->jump = into->jump || from.jump;
  into->firePressed = into->firePressed || from.firePressed;
  into->interact = into->interact || from.interact;
}

// The per-frame trace: "1" first in the switch, unless this build ignores
// developer switches (it says so once).
bool ActionTraceSwitchOn() {
  const char* value = std::getenv("TORVEX_ACTION_TRACE");
  if (value == nullptr || value[0] != '1') return false;
  return !IgnoresDeveloperSwitch(kActionTraceLabel);
}

}  // namespace

void SetScene3DActionLoopHooks(Scene3DActionLoopHooks hooks) { ActionLoopHooks() = std::move(hooks); }

const Scene3DActionLoopHooks& GetScene3DActionLoopHooks() { return ActionLoopHooks(); }

std::string Scene3DActionHost::RunAction(std::int32_t timeoutMs) {
  const Scene3DActionLoopHooks& hooks = ActionLoopHooks();
  void* window = hooks.hostWindow ? hooks.hostWindow() : nullptr;
  Scene3DView& view = GetScene3DView();
  if (!view.IsReadyWithTarget() || running || window == nullptr) return {};
  running = true;
  const bool hid_message_window = hooks.messageWindowVisible && hooks.messageWindowVisible();
  if (hid_message_window && hooks.setMessageWindowVisible) hooks.setMessageWindowVisible(false);
  // Keys already held when the run starts are not presses.
  spaceWasDown = IsKeyStateDown(kVkSpace);
  eWasDown = IsKeyStateDown(kVkE);
  fWasDown = IsKeyStateDown(kVkF);
  vWasDown = IsKeyStateDown(kVkV);
  leftWasDown = IsKeyStateDown(kVkLeftButton);
  traceOn = ActionTraceSwitchOn();
  if (resumeCapture && InFront(window)) SetMouseLook(window, true);
  resumeCapture = false;

  std::uint64_t last_us = NowUs();
  const std::uint64_t start_ms = NowMs();
  eventLog.clear();
  view.active = true;
  std::string result;
  bool done = false;
  std::int32_t frames = 0;
  DiagLog::Write("[3D action] 開始\n");
  {
    // The run takes every key and click of our windows; what it does not
    // use is dropped with the hold's queue at the end of each frame.
    InputHoldScope hold;
    PointerNotesScope notes;
    if (ActionQuitRequested()) {
      result = "cancel";
      done = true;
    }
    // The look motion and presses of a frame in which no time passed (the
    // world does not step then) go to the next frame that steps.
    vk3d::ActionInput3D carried;
    while (!done) {
      if (IsQuitPending()) break;
      if (hooks.pumpMessages) {
        hooks.pumpMessages();
      } else {
        PumpPendingMessages();
      }
      if (IsQuitPending()) break;
      const ActionFrameMessages messages = DrainActionInput(window, hooks);
      if (messages.escape) {
        result = "cancel";
        break;
      }
      view.CheckDeviceRecreated();
      if (view.deviceLost) {
        DiagLog::Writef("[3D action] 作り直しに気づいた（コマ %d）\n", frames);
        result = "devicelost";
        break;
      }
      if (mouseLook && !InFront(window)) SetMouseLook(window, false);
      const std::uint64_t now_us = NowUs();
      const float dt = std::clamp(static_cast<float>(now_us - last_us) / 1e6f, 0.0f, kActionLongestFrame);
      last_us = now_us;
      vk3d::ActionInput3D input;
      PollInput(window, &input);
      // A click drained this frame is a shot even when the button is up again.
      if (messages.clicked) input.firePressed = true;
      CarryActionInput(carried, &input);
      carried = {};
      if (!(dt > 0)) CarryActionInput(input, &carried);
      lastInput = input;
      world.Step(input, dt);
      LogSleptBodies(frames + 1);
      UpdateActionGroups();
      UpdateStreaming();
      done = TakeActionEvents(&result);
      if (!done && timeoutMs > 0 && NowMs() - start_ms >= static_cast<std::uint64_t>(timeoutMs)) {
        result = "timeout";
        done = true;
      }
      SyncActorVisuals();
      SyncBodyVisuals();
      view.camera = world.cameraPose;
      DesktopRect client, monitor;
      if (GetClientAndMonitorRects(window, &client, &monitor)) {
        DrawHud(client.width, client.height);
      } else {
        DrawHud(0, 0);
      }
      if (hooks.rebuildSprites) hooks.rebuildSprites();
      const bool drew = hooks.drawFrame && hooks.drawFrame();
      if (!drew) WaitEventOrMessage(nullptr, 1);
      ++frames;
      const float yaw = world.camera.yaw * kActionDegreesPerRadian;
      const vk3d::Vec3& feet = world.player.position;
      if (traceOn && (input.lookX != 0 || input.lookY != 0 || input.moveX != 0 || input.moveY != 0 || input.jump ||
                      input.firePressed)) {
        DiagLog::Writef("[3D action] trace f=%d dt=%.4f look=(%.0f,%.0f) move=(%.2f,%.2f) j=%d f=%d -> "
                        "pos=(%.2f,%.2f,%.2f) yaw=%.1f\n",
                        frames, static_cast<double>(dt), static_cast<double>(input.lookX),
                        static_cast<double>(input.lookY), static_cast<double>(input.moveX),
                        static_cast<double>(input.moveY), input.jump ? 1 : 0, input.firePressed ? 1 : 0,
                        static_cast<double>(feet.x), static_cast<double>(feet.y), static_cast<double>(feet.z),
                        static_cast<double>(yaw));
      }
      if (frames % 60 == 0) {
        DiagLog::Writef("[3D action] コマ %d 位置=(%.2f,%.2f,%.2f) ヨー=%.1f 接地=%d HP=%d\n", frames,
                        static_cast<double>(feet.x), static_cast<double>(feet.y), static_cast<double>(feet.z),
                        static_cast<double>(yaw), world.player.grounded ? 1 : 0, static_cast<int>(world.hp));
      }
      if (!done && ActionQuitRequested()) {
        result = "cancel";
        done = true;
      }
    }
  }
  resumeCapture = mouseLook && done && result != "cancel";
  SetMouseLook(window, false);
  // The HUD goes with the run; its texts stay for the next one.
  hudSprites.clear();
  if (hooks.rebuildSprites) hooks.rebuildSprites();
  if (hid_message_window && hooks.setMessageWindowVisible) hooks.setMessageWindowVisible(true);
  running = false;
  lastRunFrames = frames;
  const vk3d::Vec3& feet = world.player.position;
  DiagLog::Writef("[3D action] 終了: %s（%d コマ / %.1f 秒）位置=(%.2f,%.2f,%.2f) ヨー=%.1f 得点=%d 倒した敵=%d\n",
                  result.c_str(), frames, static_cast<double>(NowMs() - start_ms) / 1000.0,
                  static_cast<double>(feet.x), static_cast<double>(feet.y), static_cast<double>(feet.z),
                  static_cast<double>(world.camera.yaw * kActionDegreesPerRadian), static_cast<int>(world.score),
                  static_cast<int>(world.kills));
  return result;
}

void Scene3DActionHost::LogSleptBodies(std::int32_t frame) {
  for (const int id : world.physics.sleptBodies) {
    const vk3d::RigidBody3D* body = world.physics.FindBody(id);
    if (body == nullptr) continue;
    const vk3d::Vec3& at = body->position;
    DiagLog::Writef("[3D action] 体 %d が止まった（コマ %d）位置=(%.2f,%.2f,%.2f) 地面から %.2f m\n", id, frame,
                    static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
                    static_cast<double>(at.y - TerrainHeightAt(at.x, at.z)));
  }
  world.physics.sleptBodies.clear();
}

ActionFrameMessages Scene3DActionHost::DrainActionInput(void* window, const Scene3DActionLoopHooks& hooks) {
  ActionFrameMessages messages;
  bool moved = false;  // the pointer moved while captured
  int move_x = 0, move_y = 0;  // its latest client position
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
        moved = true;
        move_x = event.x;
        move_y = event.y;
      } else if (hooks.mouseActivity) {
        hooks.mouseActivity();
      }
    }
  }
  // The motion is where the latest move left the pointer against where it
  // was known to be: the centre after a warp, else the move before (when
  // the pointer may not be warped, or the warp was put off).
  DesktopRect client, monitor;
  if (moved && mouseLook && GetClientAndMonitorRects(window, &client, &monitor)) {
    AddRawMotion(client.x + move_x - lookSeenX, client.y + move_y - lookSeenY);
    lookSeenX = client.x + move_x;
    lookSeenY = client.y + move_y;
  }
  return messages;
}

void Scene3DActionHost::UpdateActionGroups() {
  ForgetClearedItems();
  Scene3DView& view = GetScene3DView();
  const vk3d::Vec3& feet = world.player.position;
  for (auto& [id, group] : groups) {
    const float dx = feet.x - group.centre.x, dz = feet.z - group.centre.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    // Once inside, a group is left only a little beyond its radius, so
    // standing on the edge does not switch it every frame.
    const float r = group.radius * (group.entered ? kActionGroupLeaveFactor : 1.0f);
    const bool entered = d < r;
    if (entered == group.entered) continue;
    group.entered = entered;
    for (std::int32_t item : group.items) {
      if (Scene3DItem* shown = view.FindItem(item)) shown->visible = entered;
    }
    for (std::int32_t collider : group.colliders) world.colliders.SetEnabled(collider, entered);
    for (std::int32_t actor : group.actors) world.SetActorFrozen(actor, !entered);
  }
}

bool Scene3DActionHost::TakeActionEvents(std::string* result) {
  vk3d::ActionEvent3D event;
  while (world.PopEvent(&event)) {
    std::string text = event.tag.empty() ? event.name : event.name + ":" + event.tag;
    if (event.endsRun) {
      // Later events wait in the queue for the next run.
      *result = std::move(text);
      return true;
    }
    eventLog.push_back(std::move(text));
    if (eventLog.size() > kActionEventLogLimit) eventLog.erase(eventLog.begin());
  }
  return false;
}

}  // namespace torvex
