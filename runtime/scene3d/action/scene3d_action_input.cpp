// The 3D action mode's input: the mouse-look switch and the per-frame poll
// that folds the keyboard, the mouse look and the first pad into one sample.
#include <algorithm>
#include <cmath>

#include "platform/cursor_display.h"
#include "platform/key_state.h"
#include "platform/window.h"
#include "runtime/scene3d/action/scene3d_action_host.h"

namespace torvex {
namespace {

constexpr float kActionStickDeadZone = 0.15f;
constexpr float kActionStickLookScale = 12.0f;
constexpr int kActionWarpPutOffPolls = 2;

// Down now and not at the last poll; the memory follows the key.
bool ActionPressEdge(bool down, bool* was_down) {
  const bool edge = down && !*was_down;
  *was_down = down;
  return edge;
}

float ActionStick(float v) { return std::fabs(v) > kActionStickDeadZone ? v : 0.0f; }

bool ActionWindowInFront() {
  const Scene3DActionLoopHooks& hooks = GetScene3DActionLoopHooks();
  return hooks.windowInFront && hooks.windowInFront();
}

}  // namespace

void Scene3DActionHost::SetMouseLook(void* window, bool on) {
  if (mouseLook == on) return;
  rawDeltaX = rawDeltaY = 0;
  if (!on) {
    // Confining the pointer has no equivalent here; only the cursor counter
    // is given back.
    while (ShowSystemCursor(true) < 0) {
    }
    mouseLook = false;
    return;
  }
  DesktopRect client, monitor;
  if (GetClientAndMonitorRects(window, &client, &monitor)) {
    centerX = (client.x + client.x + client.width) / 2;
    centerY = (client.y + client.y + client.height) / 2;
    if (ActionWindowInFront()) WarpPointer(centerX, centerY);
  }
  lookSeenX = centerX;
  lookSeenY = centerY;
  lookWarpsPutOff = 0;
  while (ShowSystemCursor(false) >= 0) {
  }
  mouseLook = true;
}

void Scene3DActionHost::PollInput(void* window, vk3d::ActionInput3D* frame) {
  const bool in_front = InFront(window);
  if (in_front) {
    auto down = [](int vk) { return IsKeyStateDown(vk); };
    if (down(kVkW) || down(kVkUp)) frame->moveY += 1;
    if (down(kVkS) || down(kVkDown)) frame->moveY -= 1;
    if (down(kVkD) || down(kVkRight)) frame->moveX += 1;
    if (down(kVkA) || down(kVkLeft)) frame->moveX -= 1;
    if (down(kVkShift)) frame->run = true;
    if (ActionPressEdge(down(kVkSpace), &spaceWasDown)) frame->jump = true;
    // F is looked at only when E gave no press this frame.
    if (ActionPressEdge(down(kVkE), &eWasDown)) {
      frame->interact = true;
    } else if (ActionPressEdge(down(kVkF), &fWasDown)) {
      frame->interact = true;
    }
    if (ActionPressEdge(down(kVkV), &vWasDown)) world.camera.thirdPerson = !world.camera.thirdPerson;
    const bool left = down(kVkLeftButton);
    if (mouseLook) {
      if (left) frame->fireHeld = true;
      if (ActionPressEdge(left, &leftWasDown)) frame->firePressed = true;
    }
  } else {
    spaceWasDown = eWasDown = fWasDown = vWasDown = leftWasDown = false;
  }
  if (mouseLook && in_front) {
    frame->lookX += static_cast<float>(rawDeltaX);
    frame->lookY += static_cast<float>(rawDeltaY);
    // A pointer that is not where the drained moves left it has moved again
    // since: that move is still on its way. The warp waits for it (a frame or
    // two at most, so a pointer moved on and on still comes back). It moves
    // the pointer by the offset to the centre, which keeps a move made
    // meanwhile, and the known place moves by the same offset, so the moves
    // still on their way and the warp's own add up to the motion made.
    int x = 0, y = 0;
    if (GetPointerScreenPos(&x, &y) && (x != centerX || y != centerY) && ActionWindowInFront()) {
      if ((x == lookSeenX && y == lookSeenY) || lookWarpsPutOff >= kActionWarpPutOffPolls) {
        if (WarpPointerBy(centerX - x, centerY - y)) {
          lookSeenX += centerX - x;
          lookSeenY += centerY - y;
        }
        lookWarpsPutOff = 0;
      } else {
        ++lookWarpsPutOff;
      }
    }
  }
  rawDeltaX = rawDeltaY = 0;

  ActionPadSample pad;
  if (const Scene3DActionLoopHooks& hooks = GetScene3DActionLoopHooks(); hooks.pollPad) hooks.pollPad(&pad);
  frame->moveX += ActionStick(pad.leftX);
  frame->moveY += ActionStick(pad.leftY);
  frame->lookX += ActionStick(pad.rightX) * kActionStickLookScale;
  frame->lookY -= ActionStick(pad.rightY) * kActionStickLookScale;
  if (pad.connected) {
    if (pad.aPressed) frame->jump = true;
    if (pad.bDown || pad.xDown) frame->fireHeld = true;
    if (pad.bPressed || pad.xPressed) frame->firePressed = true;
    if (pad.rightShoulderDown) frame->run = true;
    // No pad backend has a button of its own for "interact": the pad's Y
    // (the top face button) is bound to it.
    if (pad.yPressed) frame->interact = true;
  }
  frame->moveX = std::clamp(frame->moveX, -1.0f, 1.0f);
  frame->moveY = std::clamp(frame->moveY, -1.0f, 1.0f);
}

}  // namespace torvex
