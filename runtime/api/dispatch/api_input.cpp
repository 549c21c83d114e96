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
#include "runtime/storage/storage_resolver.h"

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
  if (!IsRelativePathForm(path, 0)) {
    ReportRefusedAssetName("入力の記録", path);
    return AnswerBool(c, false);
  }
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
    // args: x: int = 0, y: int = 0; answer: "1" or "0"; does: moves the mouse pointer to x, y in design pixels
    {"moveTo", &CursorMoveTo},
    // args: x: int = 0, y: int = 0; answer: "1" or "0"; does: keeps x, y as the place the pointer goes to by itself,
    //   and moves it there when the player has the automatic pointer move on
    {"moveToAuto", &CursorMoveToAuto},
    // args: index: int = 0; answer: "1" or "0"; does: moves the mouse pointer onto the choice of that number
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
    // args: none; answer: "Input.isAdvanceTextRequested -> <true|false>"; does: whether the player asked to advance the
    //   text (since the last input update)
    {"isAdvanceTextRequested", &Action<&M::IsAdvanceTextRequested>},
    // args: none; answer: "Input.isSelectRequested -> <true|false>"; does: whether the player pressed the select key or
    //   button (since the last input update)
    {"isSelectRequested", &Action<&M::IsSelectRequested>},
    // args: none; answer: "Input.isCancelRequested -> <true|false>"; does: whether the player pressed the cancel key or
    //   button (since the last input update)
    {"isCancelRequested", &Action<&M::IsCancelRequested>},
    // args: none; answer: "Input.isUpRequested -> <true|false>"; does: whether the player pressed up (since the last
    //   input update)
    {"isUpRequested", &Action<&M::IsUpRequested>},
    // args: none; answer: "Input.isDownRequested -> <true|false>"; does: whether the player pressed down (since the
    //   last input update)
    {"isDownRequested", &Action<&M::IsDownRequested>},
    // args: none; answer: "Input.isLeftRequested -> <true|false>"; does: whether the player pressed left (since the
    //   last input update)
    {"isLeftRequested", &Action<&M::IsLeftRequested>},
    // args: none; answer: "Input.isRightRequested -> <true|false>"; does: whether the player pressed right (since the
    //   last input update)
    {"isRightRequested", &Action<&M::IsRightRequested>},
    // args: none; answer: "Input.isSkipRequested -> <true|false>"; does: whether the player pressed the skip key (since
    //   the last input update)
    {"isSkipRequested", &Action<&M::IsSkipRequested>},
    // args: none; answer: "Input.isSkipHeld -> <true|false>"; does: whether the player holds the skip key down
    {"isSkipHeld", &Action<&M::IsSkipHeld>},
    // args: none; answer: "Input.isAutoModeRequested -> <true|false>"; does: whether the player pressed the auto-mode
    //   key (since the last input update)
    {"isAutoModeRequested", &Action<&M::IsAutoModeRequested>},
    // args: none; answer: "Input.isBacklogRequested -> <true|false>"; does: whether the player asked for the backlog
    //   (since the last input update)
    {"isBacklogRequested", &Action<&M::IsBacklogRequested>},
    // args: none; answer: "Input.isSystemMenuRequested -> <true|false>"; does: whether the player asked for the system
    //   menu (since the last input update)
    {"isSystemMenuRequested", &Action<&M::IsSystemMenuRequested>},
    // args: none; answer: "Input.isQuickSaveRequested -> <true|false>"; does: whether the player pressed the quick-save
    //   key (since the last input update)
    {"isQuickSaveRequested", &Action<&M::IsQuickSaveRequested>},
    // args: none; answer: "Input.isQuickLoadRequested -> <true|false>"; does: whether the player pressed the quick-load
    //   key (since the last input update)
    {"isQuickLoadRequested", &Action<&M::IsQuickLoadRequested>},
    // args: none; answer: "Input.isFullscreenToggleRequested -> <true|false>"; does: whether the player pressed the
    //   full-screen key (since the last input update)
    {"isFullscreenToggleRequested", &Action<&M::IsFullscreenToggleRequested>},
    // args: none; answer: "Input.isScreenshotRequested -> <true|false>"; does: whether the player pressed the
    //   screenshot key (since the last input update)
    {"isScreenshotRequested", &Action<&M::IsScreenshotRequested>},
    // args: none; answer: "Input.isVoiceReplayRequested -> <true|false>"; does: whether the player asked to hear the
    //   voice again (since the last input update)
    {"isVoiceReplayRequested", &Action<&M::IsVoiceReplayRequested>},
    // args: none; answer: "Input.isLeftClicked -> <true|false>"; does: whether the left button went down at the last
    //   input update
    {"isLeftClicked", &Action<&M::IsLeftClicked>},
    // args: none; answer: "Input.isRightClicked -> <true|false>"; does: whether the right button went down at the last
    //   input update
    {"isRightClicked", &Action<&M::IsRightClicked>},
    // args: none; answer: "Input.isLeftPressed -> <true|false>"; does: whether the left button is held at the last
    //   input update
    {"isLeftPressed", &Action<&M::IsLeftPressed>},
    // args: none; answer: "Input.isRightPressed -> <true|false>"; does: whether the right button is held at the last
    //   input update
    {"isRightPressed", &Action<&M::IsRightPressed>},
    // args: none; answer: "Input.isAnyClicked -> <true|false>"; does: whether the left or the right button went down at
    //   the last input update
    {"isAnyClicked", &IsAnyClicked},
    // args: none; answer: "<x>"; does: the mouse pointer's x in design pixels
    {"getMouseX", &MouseX},
    // args: none; answer: "<y>"; does: the mouse pointer's y in design pixels
    {"getMouseY", &MouseY},
    // args: none; answer: "1" or "0"; does: whether the left button is down
    {"isMouseDown", &PointerFlag<&IsLeftButtonDown>},
    // args: none; answer: "1" or "0"; does: whether the right button is down
    {"isRightMouseDown", &PointerFlag<&IsRightButtonDown>},
    // args: none; answer: "1" or "0"; does: whether the left button was just pressed
    {"isMouseClicked", &PointerFlag<&WasLeftButtonPressed>},
    // args: x: int, y: int, w: int, h: int; answer: "1" or "0"; does: whether the mouse pointer is inside the rectangle
    //   (design pixels); needs all four
    {"hitTest", &HitTest},
    // args: none; answer: "Input.update ok"; does: reads the keyboard, mouse and pads again now. Every frame
    //   reads them once already, and after a wait (System.wait) the keys and buttons pressed during it are told (a
    //   wait that drew no frame reads them once at its end), each once: a loop with a wait must not call it, as a
    //   second reading hides what the first saw; only a loop with no wait between its reads needs it, once a turn.
    //   The press that ended a line, picked a choice or picked a button of a screen is that wait's: a loop started
    //   next sees only presses made after it
    {"update", &Update},
    // args: on: int = 0; answer: "Input.setGamepadEnabled ok"; does: whether the game pads are read; not 0 turns them
    //   on
    {"setGamepadEnabled", &SetGamepadEnabledMethod},
    // args: variable: text = none; answer: "Input.isGamepadConnected -> <true|false>"; does: whether a game pad is
    //   connected; a variable's name given also gets 1 or 0
    {"isGamepadConnected", &IsGamepadConnectedMethod},
    // args: none; answer: "Input.getConnectedControllerCount -> <n>"; does: how many of the four pad slots have a
    //   connected pad
    {"getConnectedControllerCount", &ControllerCount},
    // args: pad: int = 0; answer: "Input.isControllerConnected -> <true|false>"; does: whether the pad slot has a
    //   connected pad
    {"isControllerConnected", &ControllerConnected},
    // args: pad: int = 0; answer: "Input.getControllerBackend -> <name>"; does: the kind of device in the pad slot
    //   ("XInput", "DirectInput" and so on), "None" when the slot is empty
    {"getControllerBackend", &ControllerBackend},
    // args: pad: int = 0; answer: "Input.getLeftStickX -> <value>"; does: the left stick's x of the pad, 0 when the
    //   slot is empty
    {"getLeftStickX", &PlayerFloat<&M::GetLeftStickX>},
    // args: pad: int = 0; answer: "Input.getLeftStickY -> <value>"; does: the left stick's y of the pad, 0 when the
    //   slot is empty
    {"getLeftStickY", &PlayerFloat<&M::GetLeftStickY>},
    // args: pad: int = 0; answer: "Input.getRightStickX -> <value>"; does: the right stick's x of the pad, 0 when the
    //   slot is empty
    {"getRightStickX", &PlayerFloat<&M::GetRightStickX>},
    // args: pad: int = 0; answer: "Input.getRightStickY -> <value>"; does: the right stick's y of the pad, 0 when the
    //   slot is empty
    {"getRightStickY", &PlayerFloat<&M::GetRightStickY>},
    // args: pad: int = 0; answer: "Input.getLeftTrigger -> <value>"; does: the left trigger of the pad, 0 when the slot
    //   is empty
    {"getLeftTrigger", &PlayerFloat<&M::GetLeftTrigger>},
    // args: pad: int = 0; answer: "Input.getRightTrigger -> <value>"; does: the right trigger of the pad, 0 when the
    //   slot is empty
    {"getRightTrigger", &PlayerFloat<&M::GetRightTrigger>},
    // args: pad: int = 0, low: real = 0, high: real = 0; answer: "Input.setVibration ok"; does: vibrates the pad with
    //   the two motors' strengths (0 to 1)
    {"setVibration", &SetVibration},
    // args: pad: int = 0; answer: "Input.stopVibration ok"; does: stops the pad's vibration
    {"stopVibration", &StopVibration},
    // args: none; answer: "Input.stopAllVibration ok"; does: stops every pad's vibration
    {"stopAllVibration", &StopAllVibration},
    // args: mode: int = 0; answer: "Input.setCursorMode ok"; does: sets the mouse cursor's mode
    {"setCursorMode", &SetCursorMode},
    // args: none; answer: "Input.getCursorMode -> <mode>"; does: the mouse cursor's mode
    {"getCursorMode", &GetCursorMode},
    // args: none; answer: "Input.lockCursor ok"; does: keeps the mouse cursor inside the window
    {"lockCursor", &ManagerCommand<&M::LockCursor>},
    // args: none; answer: "Input.unlockCursor ok"; does: lets the mouse cursor leave the window again
    {"unlockCursor", &ManagerCommand<&M::UnlockCursor>},
    // args: none; answer: "Input.showCursor ok"; does: shows the mouse cursor
    {"showCursor", &ManagerCommand<&M::ShowCursor>},
    // args: none; answer: "Input.hideCursor ok"; does: hides the mouse cursor
    {"hideCursor", &ManagerCommand<&M::HideCursor>},
    // args: none; answer: "Input.enableRelativeMouseMode ok"; does: switches the mouse to relative mode: it reports
    //   movement (getMouseDelta), not a position
    {"enableRelativeMouseMode", &ManagerCommand<&M::EnableRelativeMouseMode>},
    // args: none; answer: "Input.disableRelativeMouseMode ok"; does: the mouse moves the cursor again
    {"disableRelativeMouseMode", &ManagerCommand<&M::DisableRelativeMouseMode>},
    // args: none; answer: "Input.getMouseDelta -> <dx>,<dy>"; does: how far the mouse moved since the previous input
    //   update
    {"getMouseDelta", &GetMouseDelta},
    // args: none; answer: "Input.getTouchCount -> <n>"; does: how many fingers touch the screen
    {"getTouchCount", &TouchCount},
    // args: index: int = 0; answer: "Input.getTouchX -> <x>"; does: the x of that touch point, 0 when there is none
    {"getTouchX", &TouchX},
    // args: index: int = 0; answer: "Input.getTouchY -> <y>"; does: the y of that touch point, 0 when there is none
    {"getTouchY", &TouchY},
    // args: none; answer: "Input.isTapped -> <true|false>"; does: whether the last gesture was a tap
    {"isTapped", &Action<&M::IsTapped>},
    // args: none; answer: "Input.isDoubleTapped -> <true|false>"; does: whether the last gesture was a double tap
    {"isDoubleTapped", &Action<&M::IsDoubleTapped>},
    // args: none; answer: "Input.hasGesture -> <true|false>"; does: whether a gesture is waiting, with mouse gestures
    //   on in the settings
    {"hasGesture", &HasGesture},
    // args: none; answer: "Input.getSwipeDirection -> <n>"; does: the direction of a swipe gesture (4 to 7), 0 for none
    //   or with mouse gestures off
    {"getSwipeDirection", &SwipeDirection},
    // args: none; answer: "Input.getPinchScale -> <scale>"; does: the scale of the current pinch
    {"getPinchScale", &PinchScale},
    // args: pad: int = 0; answer: "Input.isMotionSensorAvailable -> <true|false>"; does: whether the pad has a motion
    //   sensor
    {"isMotionSensorAvailable", &SensorAvailable},
    // args: pad: int = 0; answer: "Input.getGyroscopeX -> <value>"; does: the x of the pad's gyroscope, 0 without a
    //   sensor
    {"getGyroscopeX", &SensorValue<&M::GetGyroscope, 0>},
    // args: pad: int = 0; answer: "Input.getGyroscopeY -> <value>"; does: the y of the pad's gyroscope, 0 without a
    //   sensor
    {"getGyroscopeY", &SensorValue<&M::GetGyroscope, 1>},
    // args: pad: int = 0; answer: "Input.getGyroscopeZ -> <value>"; does: the z of the pad's gyroscope, 0 without a
    //   sensor
    {"getGyroscopeZ", &SensorValue<&M::GetGyroscope, 2>},
    // args: pad: int = 0; answer: "Input.getAccelerometerX -> <value>"; does: the x of the pad's accelerometer, 0
    //   without a sensor
    {"getAccelerometerX", &SensorValue<&M::GetAccelerometer, 0>},
    // args: pad: int = 0; answer: "Input.getAccelerometerY -> <value>"; does: the y of the pad's accelerometer, 0
    //   without a sensor
    {"getAccelerometerY", &SensorValue<&M::GetAccelerometer, 1>},
    // args: pad: int = 0; answer: "Input.getAccelerometerZ -> <value>"; does: the z of the pad's accelerometer, 0
    //   without a sensor
    {"getAccelerometerZ", &SensorValue<&M::GetAccelerometer, 2>},
    // args: pad: int = 0; answer: "Input.getTiltPitch -> <value>"; does: the pitch of the pad's tilt, 0 without a
    //   sensor
    {"getTiltPitch", &SensorValue<&M::GetTilt, 0>},
    // args: pad: int = 0; answer: "Input.getTiltRoll -> <value>"; does: the roll of the pad's tilt, 0 without a sensor
    {"getTiltRoll", &SensorValue<&M::GetTilt, 1>},
    // args: pad: int = 0; answer: "Input.getTiltYaw -> <value>"; does: the yaw of the pad's tilt, 0 without a sensor
    {"getTiltYaw", &SensorValue<&M::GetTilt, 2>},
    // args: tag: int = 0; answer: "Input.startRecording -> <true|false>"; does: starts recording the input, when
    //   neither recording nor playing back; the tag is kept with the recording
    {"startRecording", &StartRecording},
    // args: none; answer: "Input.stopRecording ok"; does: stops recording
    {"stopRecording", &ManagerCommand<&M::StopRecording>},
    // args: none; answer: "Input.isRecording -> <true|false>"; does: whether the input is being recorded
    {"isRecording", &Action<&M::IsRecording>},
    // args: none; answer: "Input.startPlayback -> <true|false>"; does: plays the recorded input back in place of the
    //   player's
    {"startPlayback", &StartPlayback},
    // args: none; answer: "Input.stopPlayback ok"; does: stops the playback
    {"stopPlayback", &ManagerCommand<&M::StopPlayback>},
    // args: none; answer: "Input.isPlayingBack -> <true|false>"; does: whether recorded input is played back
    {"isPlayingBack", &Action<&M::IsPlayingBack>},
    // args: path: text; answer: "Input.saveRecording -> <true|false>"; does: writes the recording to the file; a path
    //   outside the game folder (absolute, or with "..") is refused
    {"saveRecording", &RecordingFile<true>},
    // args: path: text; answer: "Input.loadRecording -> <true|false>"; does: reads a recording from the file; a path
    //   outside the game folder (absolute, or with "..") is refused
    {"loadRecording", &RecordingFile<false>},
    // args: name: text, sequence: text; answer: "Input.registerCommand -> <id>"; does: registers a command input (a
    //   sequence of buttons) and answers its id, -1 when it cannot
    {"registerCommand", &RegisterCommand},
    // args: none; answer: "Input.registerPresetCommands ok"; does: registers the built-in command inputs
    {"registerPresetCommands", &ManagerCommand<&M::RegisterPresetCommands>},
    // args: id: int = 0, pad: int = 0; answer: "Input.isCommandExecuted -> <true|false>"; does: whether the pad (0 to
    //   3) has just entered the command input
    {"isCommandExecuted", &IsCommandExecuted},
    // args: direction: text, action: text = none; answer: "Input.setGestureAction ok"; does: the action a mouse gesture
    //   in that direction runs
    {"setGestureAction", &SetGestureActionMethod},
    // args: direction: text, path: text = none; answer: "Input.setGestureImage ok"; does: the picture shown for a
    //   gesture in that direction
    {"setGestureImage", &SetGestureImageMethod},
    // args: five paths: text = none; answer: "Input.setGestureDecoration ok"; does: the five pictures that decorate the
    //   gesture display
    {"setGestureDecoration", &SetGestureDecorationMethod},
    // args: none; answer: "Input.publishWheelActions: <n>"; does: writes the mouse wheel's actions into the variables
    //   "wheel.cmdid.<index>" and their count into "wheel.cmdCount"
    {"publishWheelActions", &PublishWheelActionsMethod},
};

}  // namespace

bool InputApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kInputMethods, c); }
bool CursorApiObject(ApiCall& c) { return RunMethodTableOrStandIn(kCursorMethods, c); }

}  // namespace torvex
