// The script objects Input and Cursor: the input manager's queries, the pad
// watcher's switch and flag, the wheel action variables, the pointer in
// design space, the cursor placement, recordings, command inputs and the
// gesture settings.
#include <array>
#include <charconv>
#include <string>

#include "runtime/api/dispatch/api_objects.h"
#include "runtime/api/host/forwarding_setters.h"
#include "runtime/core/user_config.h"
#include "runtime/input/cursor_target.h"
#include "runtime/input/design_pointer.h"
#include "runtime/input/gamepad_watcher.h"
#include "runtime/input/gesture_ring.h"
#include "runtime/input/input_manager.h"
#include "runtime/storage/path_forms.h"

namespace torvex {
namespace {

InputManager& Manager() { return InputManager::Instance(); }

// Shortest text that reads back to the same single-precision value.
std::string FloatText(float v) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::string("0");
}

bool Answer(ApiCall& c, const std::string& value) { return c.Ok("Input." + c.call.method + " -> " + value); }
bool AnswerBool(ApiCall& c, bool value) { return Answer(c, TrueFalse(value)); }
bool AnswerDone(ApiCall& c) { return c.Ok("Input." + c.call.method + " ok"); }
int Player(ApiCall& c) { return c.Int(0, 0); }

template <bool (InputManager::*Query)() const>
bool Action(ApiCall& c) {
  return AnswerBool(c, (Manager().*Query)());
}

template <float (InputManager::*Query)(int) const>
bool PlayerFloat(ApiCall& c) {
  return Answer(c, FloatText((Manager().*Query)(Player(c))));
}

bool Update(ApiCall& c) {
  Manager().Update();
  return AnswerDone(c);
}

bool SetGamepadEnabledMethod(ApiCall& c) {
  SetGamepadEnabled(c.Int(0, 0) != 0);
  return AnswerDone(c);
}

// With the name of a script int variable as its argument the answer is also
// stored there.
bool IsGamepadConnectedMethod(ApiCall& c) {
  const bool connected = IsGamepadConnected();
  const std::string name = c.Text(0);
  if (!name.empty()) c.StoreInt(name, connected ? 1 : 0);
  return AnswerBool(c, connected);
}

bool ControllerCount(ApiCall& c) { return Answer(c, std::to_string(Manager().GetConnectedControllerCount())); }
bool ControllerConnected(ApiCall& c) { return AnswerBool(c, Manager().IsControllerConnected(Player(c))); }
bool ControllerBackend(ApiCall& c) { return Answer(c, Manager().GetControllerBackend(Player(c))); }

bool SetVibration(ApiCall& c) {
  double low = 0, high = 0;
  if (!c.ReadFinite(1, 0, &low) || !c.ReadFinite(2, 0, &high)) return false;
  Manager().SetVibration(Player(c), static_cast<float>(low), static_cast<float>(high));
  return AnswerDone(c);
}
bool StopVibration(ApiCall& c) {
  Manager().StopVibration(Player(c));
  return AnswerDone(c);
}
bool StopAllVibration(ApiCall& c) {
  Manager().StopAllVibration();
  return AnswerDone(c);
}

bool SetCursorMode(ApiCall& c) {
  Manager().SetCursorMode(c.Int(0, 0));
  return AnswerDone(c);
}
bool GetCursorMode(ApiCall& c) { return Answer(c, std::to_string(Manager().GetCursorMode())); }
template <void (InputManager::*Command)()>
bool ManagerCommand(ApiCall& c) {
  (Manager().*Command)();
  return AnswerDone(c);
}
bool GetMouseDelta(ApiCall& c) {
  int dx = 0, dy = 0;
  Manager().GetMouseDelta(&dx, &dy);
  return Answer(c, std::to_string(dx) + "," + std::to_string(dy));
}

bool TouchCount(ApiCall& c) { return Answer(c, std::to_string(Manager().GetTouchCount())); }
bool TouchX(ApiCall& c) { return Answer(c, FloatText(Manager().GetTouch(c.Int(0, 0), false))); }
bool TouchY(ApiCall& c) { return Answer(c, FloatText(Manager().GetTouch(c.Int(0, 0), true))); }
bool HasGesture(ApiCall& c) {
  return AnswerBool(c, UserConfig::Instance().mouseGesture && Manager().HasTouchGesture());
}
bool SwipeDirection(ApiCall& c) {
  const int direction = UserConfig::Instance().mouseGesture ? Manager().GetSwipeDirection() : 0;
  return Answer(c, std::to_string(direction));
}
bool PinchScale(ApiCall& c) { return Answer(c, FloatText(Manager().GetPinchScale())); }

bool SensorAvailable(ApiCall& c) { return AnswerBool(c, Manager().IsMotionSensorAvailable(Player(c))); }
template <void (InputManager::*Query)(int, float*) const, int Axis>
bool SensorValue(ApiCall& c) {
  float values[3] = {0, 0, 0};
  (Manager().*Query)(Player(c), values);
  return Answer(c, FloatText(values[Axis]));
}

bool StartRecording(ApiCall& c) { return AnswerBool(c, Manager().StartRecording(c.Int(0, 0))); }
bool StartPlayback(ApiCall& c) { return AnswerBool(c, Manager().StartPlayback()); }
// Recording paths stay inside the game folder: an absolute path or one
// with ".." is refused before anything is opened.
template <bool Save>
bool RecordingFile(ApiCall& c) {
  const std::string path = c.Text(0);
  if (!IsRelativePathForm(path, 0)) return AnswerBool(c, false);
  return AnswerBool(c, Save ? Manager().SaveRecording(path) : Manager().LoadRecording(path));
}
bool RegisterCommand(ApiCall& c) { return Answer(c, std::to_string(Manager().RegisterCommand(c.Text(0), c.Text(1)))); }
bool IsCommandExecuted(ApiCall& c) { return AnswerBool(c, Manager().IsCommandExecuted(c.Int(0, 0), c.Int(1, 0))); }

bool IsAnyClicked(ApiCall& c) { return AnswerBool(c, Manager().IsLeftClicked() || Manager().IsRightClicked()); }

// The pointer rows answer the bare value ("1" / "0" for flags).
bool MouseX(ApiCall& c) { return c.Ok(std::to_string(GetMouseDesignX())); }
bool MouseY(ApiCall& c) { return c.Ok(std::to_string(GetMouseDesignY())); }
template <bool (*Query)()>
bool PointerFlag(ApiCall& c) {
  return c.Ok(Query() ? "1" : "0");
}
bool HitTest(ApiCall& c) {
  if (c.Count() < 4) return c.Fail("Input.hitTest requires x, y, w, h");
  return c.Ok(IsMouseInDesignRect(c.Int(0, 0), c.Int(1, 0), c.Int(2, 0), c.Int(3, 0)) ? "1" : "0");
}

bool CursorMoveTo(ApiCall& c) {
  int cx = 0, cy = 0;
  return c.Ok(DesignToClient(c.Int(0, 0), c.Int(1, 0), &cx, &cy) && MoveCursorTo(cx, cy) ? "1" : "0");
}
bool CursorMoveToAuto(ApiCall& c) { return c.Ok(SetAutoCursorTargetAndWarp(c.Int(0, 0), c.Int(1, 0)) ? "1" : "0"); }
bool CursorMoveToChoice(ApiCall& c) { return c.Ok(MoveCursorToButton(c.Int(0, 0)) ? "1" : "0"); }

constexpr ApiMethod kCursorMethods[] = {
    {"moveTo", &CursorMoveTo},
    {"moveToAuto", &CursorMoveToAuto},
    {"moveToChoice", &CursorMoveToChoice},
};

// Gesture settings: a direction's action and picture, and the five
// decoration pictures (missing arguments are empty paths).
bool SetGestureActionMethod(ApiCall& c) {
  UserConfig::Instance().SetGestureAction(c.Text(0), c.Text(1));
  InvalidateGestureImages();
  return AnswerDone(c);
}
bool SetGestureImageMethod(ApiCall& c) {
  UserConfig::Instance().SetGestureImage(c.Text(0), c.Text(1));
  InvalidateGestureImages();
  return AnswerDone(c);
}
bool SetGestureDecorationMethod(ApiCall& c) {
  std::array<std::string, kGestureDecorationSlots> paths;
  for (std::size_t i = 0; i < paths.size(); ++i) paths[i] = c.Text(i);
  SetGestureDecoration(paths);
  return AnswerDone(c);
}

bool PublishWheelActionsMethod(ApiCall& c) {
  return c.Ok("Input.publishWheelActions: " + std::to_string(PublishWheelActions()));
}

using M = InputManager;

constexpr ApiMethod kInputMethods[] = {
    {"isAdvanceTextRequested", &Action<&M::IsAdvanceTextRequested>},
    {"isSelectRequested", &Action<&M::IsSelectRequested>},
    {"isCancelRequested", &Action<&M::IsCancelRequested>},
    {"isUpRequested", &Action<&M::IsUpRequested>},
    {"isDownRequested", &Action<&M::IsDownRequested>},
    {"isLeftRequested", &Action<&M::IsLeftRequested>},
    {"isRightRequested", &Action<&M::IsRightRequested>},
    {"isSkipRequested", &Action<&M::IsSkipRequested>},
    {"isSkipHeld", &Action<&M::IsSkipHeld>},
    {"isAutoModeRequested", &Action<&M::IsAutoModeRequested>},
    {"isBacklogRequested", &Action<&M::IsBacklogRequested>},
    {"isSystemMenuRequested", &Action<&M::IsSystemMenuRequested>},
    {"isQuickSaveRequested", &Action<&M::IsQuickSaveRequested>},
    {"isQuickLoadRequested", &Action<&M::IsQuickLoadRequested>},
    {"isFullscreenToggleRequested", &Action<&M::IsFullscreenToggleRequested>},
    {"isScreenshotRequested", &Action<&M::IsScreenshotRequested>},
    {"isVoiceReplayRequested", &Action<&M::IsVoiceReplayRequested>},
    {"isLeftClicked", &Action<&M::IsLeftClicked>},
    {"isRightClicked", &Action<&M::IsRightClicked>},
    {"isLeftPressed", &Action<&M::IsLeftPressed>},
    {"isRightPressed", &Action<&M::IsRightPressed>},
    {"isAnyClicked", &IsAnyClicked},
    {"getMouseX", &MouseX},
    {"getMouseY", &MouseY},
    {"isMouseDown", &PointerFlag<&IsLeftButtonDown>},
    {"isRightMouseDown", &PointerFlag<&IsRightButtonDown>},
    {"isMouseClicked", &PointerFlag<&WasLeftButtonPressed>},
    {"hitTest", &HitTest},
    {"update", &Update},
    {"setGamepadEnabled", &SetGamepadEnabledMethod},
    {"isGamepadConnected", &IsGamepadConnectedMethod},
    {"getConnectedControllerCount", &ControllerCount},
    {"isControllerConnected", &ControllerConnected},
    {"getControllerBackend", &ControllerBackend},
    {"getLeftStickX", &PlayerFloat<&M::GetLeftStickX>},
    {"getLeftStickY", &PlayerFloat<&M::GetLeftStickY>},
    {"getRightStickX", &PlayerFloat<&M::GetRightStickX>},
    {"getRightStickY", &PlayerFloat<&M::GetRightStickY>},
    {"getLeftTrigger", &PlayerFloat<&M::GetLeftTrigger>},
    {"getRightTrigger", &PlayerFloat<&M::GetRightTrigger>},
    {"setVibration", &SetVibration},
    {"stopVibration", &StopVibration},
    {"stopAllVibration", &StopAllVibration},
    {"setCursorMode", &SetCursorMode},
    {"getCursorMode", &GetCursorMode},
    {"lockCursor", &ManagerCommand<&M::LockCursor>},
    {"unlockCursor", &ManagerCommand<&M::UnlockCursor>},
    {"showCursor", &ManagerCommand<&M::ShowCursor>},
    {"hideCursor", &ManagerCommand<&M::HideCursor>},
    {"enableRelativeMouseMode", &ManagerCommand<&M::EnableRelativeMouseMode>},
    {"disableRelativeMouseMode", &ManagerCommand<&M::DisableRelativeMouseMode>},
    {"getMouseDelta", &GetMouseDelta},
    {"getTouchCount", &TouchCount},
    {"getTouchX", &TouchX},
    {"getTouchY", &TouchY},
    {"isTapped", &Action<&M::IsTapped>},
    {"isDoubleTapped", &Action<&M::IsDoubleTapped>},
    {"hasGesture", &HasGesture},
    {"getSwipeDirection", &SwipeDirection},
    {"getPinchScale", &PinchScale},
    {"isMotionSensorAvailable", &SensorAvailable},
    {"getGyroscopeX", &SensorValue<&M::GetGyroscope, 0>},
    {"getGyroscopeY", &SensorValue<&M::GetGyroscope, 1>},
    {"getGyroscopeZ", &SensorValue<&M::GetGyroscope, 2>},
    {"getAccelerometerX", &SensorValue<&M::GetAccelerometer, 0>},
    {"getAccelerometerY", &SensorValue<&M::GetAccelerometer, 1>},
    {"getAccelerometerZ", &SensorValue<&M::GetAccelerometer, 2>},
    {"getTiltPitch", &SensorValue<&M::GetTilt, 0>},
    {"getTiltRoll", &SensorValue<&M::GetTilt, 1>},
    {"getTiltYaw", &SensorValue<&M::GetTilt, 2>},
    {"startRecording", &StartRecording},
    {"stopRecording", &ManagerCommand<&M::StopRecording>},
    {"isRecording", &Action<&M::IsRecording>},
    {"startPlayback", &StartPlayback},
    {"stopPlayback", &ManagerCommand<&M::StopPlayback>},
    {"isPlayingBack", &Action<&M::IsPlayingBack>},
    {"saveRecording", &RecordingFile<true>},
    {"loadRecording", &RecordingFile<false>},
    {"registerCommand", &RegisterCommand},
    {"registerPresetCommands", &ManagerCommand<&M::RegisterPresetCommands>},
    {"isCommandExecuted", &IsCommandExecuted},
    {"setGestureAction", &SetGestureActionMethod},
    {"setGestureImage", &SetGestureImageMethod},
    {"setGestureDecoration", &SetGestureDecorationMethod},
    {"publishWheelActions", &PublishWheelActionsMethod},
};

}  // namespace

bool InputApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kInputMethods, c); }
bool CursorApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kCursorMethods, c); }

}  // namespace torvex
