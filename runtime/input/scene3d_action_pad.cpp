#include "runtime/input/scene3d_action_pad.h"

#include "platform/window.h"
#include "runtime/core/dev_switches.h"
#include "runtime/input/design_pointer.h"
#include "runtime/input/input_manager.h"

namespace torvex {
namespace {

// Whether the captured pointer is brought back to the middle: the window is
// in front. Under the no-activate test switch too, on a window system with a
// screen of its own: a real-input run whose driver brings the window forward
// turns as a player does, where a pointer never brought back soon stands at
// the screen's edge and the turns one way stop. The offscreen platform's
// stand-in pointer is left alone, so the steps' own moves are all the motion.
bool ActionPointerMayGoBack() {
  if (!IsTestNoActivate()) return IsWindowInFront();
  int width = 0, height = 0;
  return GetScreenAvailableSize(&width, &height) && IsMainWindowActive();
}

}  // namespace

void SampleScene3DActionPad(ActionPadSample* pad) {
  InputManager& manager = InputManager::Instance();
  manager.Update();
  pad->leftX = manager.GetLeftStickX(0);
  pad->leftY = manager.GetLeftStickY(0);
  pad->rightX = manager.GetRightStickX(0);
  pad->rightY = manager.GetRightStickY(0);
  const UnifiedInputDevice* device = manager.GetDevice(0);
  pad->connected = device != nullptr && device->IsConnected();
  if (!pad->connected) return;
  pad->aPressed = device->WasPressed(kButtonA);
  pad->bPressed = device->WasPressed(kButtonB);
  pad->xPressed = device->WasPressed(kButtonX);
  pad->yPressed = device->WasPressed(kButtonY);
  pad->bDown = device->IsDown(kButtonB);
  pad->xDown = device->IsDown(kButtonX);
  pad->rightShoulderDown = device->IsDown(kButtonRightShoulder);
}

void AddScene3DActionInputHooks(Scene3DActionLoopHooks* hooks) {
  hooks->pollPad = &SampleScene3DActionPad;
  hooks->windowInFront = &ActionPointerMayGoBack;
}

}  // namespace torvex
