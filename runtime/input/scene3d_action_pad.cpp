#include "runtime/input/scene3d_action_pad.h"

#include "runtime/input/design_pointer.h"
#include "runtime/input/input_manager.h"

namespace torvex {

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
  // The captured pointer goes back to the middle whenever the window really
  // is in front, under the no-activate test switch too: a real-input run
  // whose driver brings the window forward turns as a player does, where a
  // pointer never brought back soon stands at the screen's edge and the
  // turns one way stop.
  hooks->windowInFront = &IsMainWindowActive;
}

}  // namespace torvex
