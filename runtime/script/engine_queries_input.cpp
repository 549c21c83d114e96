// Input, reading-flow and easing queries: Input, InputUtility, Cursor,
// TextInput, Select, MessageWindow, System.messageWindow, Backlog, AutoSkip,
// Timer and Easing.
#include <cmath>
#include <cstdio>

#include "platform/text.h"
#include "platform/window.h"
#include "runtime/api/host/drawing_helpers.h"
#include "runtime/api/host/auto_skip.h"
#include "runtime/api/host/text_input.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/user_config.h"
#include "runtime/input/cursor_target.h"
#include "runtime/input/design_pointer.h"
#include "runtime/input/gamepad_watcher.h"
#include "runtime/input/input_manager.h"
#include "runtime/render/render_core.h"
#include "runtime/script/engine_queries.h"
#include "runtime/script/named_timers.h"
#include "runtime/script/script_builtins.h"
#include "runtime/text/backlog.h"
#include "runtime/text/backlog_view.h"
#include "runtime/text/choice_model.h"
#include "runtime/text/choice_settings.h"
#include "runtime/text/message_buttons.h"
#include "runtime/text/message_window.h"
#include "runtime/text/name_box.h"

namespace torvex {

float EaseCurve(std::string_view name, float t, bool* known) {
  EasingCurve curve = EasingCurve::kLinear;
  *known = FindEasingCurve(name, &curve);
  return *known ? EvaluateEasing(curve, t) : 0.0f;
}

namespace {

using query_values::Truth;
using query_values::Number;

TScriptValue Ease(const QueryCall& c) {
  bool known = false;
  const float value = EaseCurve(c.method, c.Float(0), &known);
  return known ? Number(value) : TScriptValue();
}

InputManager& Manager() { return InputManager::Instance(); }

template <bool (InputManager::*Query)() const>
TScriptValue Action(const QueryCall&) {
  return Truth((Manager().*Query)());
}
template <float (InputManager::*Query)(int) const>
TScriptValue PlayerFloat(const QueryCall& c) {
  return Number((Manager().*Query)(c.Int(0)));
}
template <void (InputManager::*Query)(int, float*) const, int Axis>
TScriptValue SensorValue(const QueryCall& c) {
  float values[3] = {0, 0, 0};
  (Manager().*Query)(c.Int(0), values);
  return Number(values[Axis]);
}
TScriptValue AnyClicked(const QueryCall&) { return Truth(Manager().IsLeftClicked() || Manager().IsRightClicked()); }
TScriptValue InputUpdate(const QueryCall&) {
  Manager().Update();
  return Truth(true);
}
TScriptValue GamepadEnabled(const QueryCall& c) {
  SetGamepadEnabled(c.Int(0) != 0);
  return Truth(true);
}
TScriptValue GamepadConnected(const QueryCall&) { return Truth(IsGamepadConnected()); }
TScriptValue ControllerCount(const QueryCall&) { return Number(Manager().GetConnectedControllerCount()); }
TScriptValue ControllerConnected(const QueryCall& c) { return Truth(Manager().IsControllerConnected(c.Int(0))); }
TScriptValue ControllerBackend(const QueryCall& c) { return MakeString(Manager().GetControllerBackend(c.Int(0))); }
TScriptValue CursorMode(const QueryCall&) { return Number(Manager().GetCursorMode()); }
TScriptValue TouchCount(const QueryCall&) { return Number(Manager().GetTouchCount()); }
TScriptValue TouchX(const QueryCall& c) { return Number(Manager().GetTouch(c.Int(0), false)); }
TScriptValue TouchY(const QueryCall& c) { return Number(Manager().GetTouch(c.Int(0), true)); }
TScriptValue HasGesture(const QueryCall&) {
  return Truth(UserConfig::Instance().mouseGesture && Manager().HasTouchGesture());
}
TScriptValue SwipeDirection(const QueryCall&) {
  return Number(UserConfig::Instance().mouseGesture ? Manager().GetSwipeDirection() : 0);
}
TScriptValue PinchScale(const QueryCall&) { return Number(Manager().GetPinchScale()); }
TScriptValue SensorAvailable(const QueryCall& c) { return Truth(Manager().IsMotionSensorAvailable(c.Int(0))); }
TScriptValue MouseDelta(const QueryCall&) {
  int dx = 0, dy = 0;
  Manager().GetMouseDelta(&dx, &dy);
  return MakeArray({Number(dx), Number(dy)});
}
TScriptValue CommandExecuted(const QueryCall& c) { return Truth(Manager().IsCommandExecuted(c.Int(0), c.Int(1))); }

using M = InputManager;

TScriptValue MouseX(const QueryCall&) { return Number(GetMouseDesignX()); }
TScriptValue MouseY(const QueryCall&) { return Number(GetMouseDesignY()); }
template <bool (*Query)()>
TScriptValue PointerFlag(const QueryCall&) {
  return Truth(Query());
}
TScriptValue MouseInRect(const QueryCall& c) { return Truth(IsMouseInDesignRect(c.Int(0), c.Int(1), c.Int(2), c.Int(3))); }

TScriptValue CursorMoveTo(const QueryCall& c) {
  int cx = 0, cy = 0;
  return Truth(DesignToClient(c.Int(0), c.Int(1), &cx, &cy) && MoveCursorTo(cx, cy));
}
TScriptValue CursorMoveToAuto(const QueryCall& c) { return Truth(SetAutoCursorTargetAndWarp(c.Int(0), c.Int(1))); }
TScriptValue CursorMoveToChoice(const QueryCall& c) { return Truth(MoveCursorToButton(c.Int(0))); }

TScriptValue LongPress(const QueryCall& c) {
  return Truth(input_utility::IsLongPress(c.Float(0) != 0.0f, c.Float(1), c.Float(2)));
}
TScriptValue DoubleClick(const QueryCall& c) {
  return Truth(input_utility::IsDoubleClick(c.Float(0), c.Float(1), c.Float(2)));
}
TScriptValue GetRemap(const QueryCall& c) { return Number(input_utility::GetRemap(c.Int(0))); }
TScriptValue TextBuffer(const QueryCall&) { return MakeString(WideToUtf8(GetTextBuffer())); }

TScriptValue TextInputShow(const QueryCall& c) {
  return MakeString(ShowTextInput(c.Text(0), c.Int(1, 0), c.Int(2, 0), c.Int(3, 640), c.Int(4, 120), c.Text(5),
                                  c.Int(6, 64)));
}
TScriptValue SelectShow(const QueryCall&) {
  std::string label;
  ShowSelect(label);
  return MakeString(std::move(label));
}
TScriptValue SelectedIndex(const QueryCall&) { return Number(GetSelectedIndex()); }
TScriptValue SelectQuery(const QueryCall& c) {
  const ChoiceSettings& s = GetChoiceSettings();
  const ChoiceAnchor& anchor = s.EffectiveAnchor();
  const ChoiceArrangement& arrangement = s.EffectiveArrangement();
  const std::string& m = c.method;
  if (m == "getSelected") return MakeString(s.lastValue);
  if (m == "getLayoutAnchor") {
    static constexpr const char* kNames[] = {"center", "bottom", "msgcenter", "top"};
    return MakeString(anchor.anchor >= 0 && anchor.anchor < 4 ? kNames[anchor.anchor] : "center");
  }
  if (m == "getLayoutAnchorMargin") return Number(anchor.margin);
  if (m == "getLayoutAnchorSpacing") return Number(anchor.spacing);
  if (m == "getArrangeCols") return Number(arrangement.columns);
  if (m == "getScrollWhenOverflow") return Truth(s.scrollWhenOverflow);
  if (m == "getItemWidth") return Number(arrangement.itemWidth);
  if (m == "getHideDisabled") return Truth(arrangement.hideDisabled);
  if (m == "getTimeLimitScale") return Number(GetChoiceTimeLimit().scale);
  if (m == "getTimeLimitEnabled") return Truth(GetChoiceTimeLimit().enabled);
  if (m == "getStandShift") return Number(s.standShiftDy);
  if (m == "getStandShiftMs") return Number(s.standShiftMs);
  if (m == "getHideWithMessage") return Truth(s.hideWithMessage);
  if (m == "isHiddenByPlayer") return Truth(s.choiceShown && s.hiddenByPlayer);
  if (m == "getReevaluateOnLoad") return Truth(s.reevaluateOnLoad);
  char colour[16];
  std::snprintf(colour, sizeof colour, "#%06X", static_cast<unsigned>(s.colorRead & 0xFFFFFF));
  return MakeString(colour);  // getFontColorRead
}
TScriptValue SelectTimedOut(const QueryCall&) { return Truth(SelectWasTimedOut()); }

TScriptValue TextSpeed(const QueryCall&) { return Number(GetTextSpeed()); }
TScriptValue TextComplete(const QueryCall&) { return Truth(IsTextComplete()); }
TScriptValue NameMode(const QueryCall&) { return Number(GetNameMode()); }
TScriptValue ButtonsLocked(const QueryCall&) { return Truth(GetButtonsLocked()); }
TScriptValue NameDisplayMode(const QueryCall&) { return MakeString(GetNameDisplayMode()); }
TScriptValue WordWrap(const QueryCall&) { return Truth(GetWordWrap()); }

TScriptValue BacklogNameMode(const QueryCall&) { return Number(GetBacklogLayout().nameMode); }
TScriptValue BacklogSceneJump(const QueryCall&) { return Truth(UserConfig::Instance().logJump); }
TScriptValue BacklogScriptPath(const QueryCall& c) { return MakeString(GetBacklogScriptPath(c.Int(0))); }
TScriptValue BacklogCount(const QueryCall&) { return Number(GetBacklogCount()); }
TScriptValue BacklogSpeaker(const QueryCall& c) { return MakeString(GetBacklogSpeaker(c.Int(0))); }
TScriptValue BacklogText(const QueryCall& c) { return MakeString(GetBacklogText(c.Int(0))); }
TScriptValue BacklogLabel(const QueryCall& c) { return MakeString(GetBacklogLabel(c.Int(0))); }
TScriptValue BacklogJumpable(const QueryCall& c) { return Truth(IsBacklogEntryJumpable(c.Int(0))); }

TScriptValue AutoMode(const QueryCall&) { return Truth(GetAutoMode()); }
TScriptValue SkipMode(const QueryCall&) { return Truth(GetSkipMode()); }
TScriptValue AutoDelay(const QueryCall&) { return Number(GetAutoDelay()); }
TScriptValue SkipDelay(const QueryCall&) { return Number(GetSkipDelay()); }
TScriptValue AutoTurbo(const QueryCall&) { return Truth(GetAutoTurboEnabled()); }
TScriptValue AutoMaxSpeed(const QueryCall&) { return Number(GetAutoMaxSpeed()); }
TScriptValue AutoSpeedLevel(const QueryCall&) { return Number(GetAutoSpeedLevel()); }

TScriptValue TimerElapsed(const QueryCall& c) { return Number(TimerElapsedMs(c.Raw(0))); }

using query_values::kAtLeast;
constexpr QueryGuard kExactly = QueryGuard::Exactly;

const QueryEntry kInputQueries[] = {
    // args: none; answer: a number; does: the mouse pointer's x in design pixels
    {"Input", "getMouseX", MouseX},
    // args: none; answer: a number; does: the mouse pointer's y in design pixels
    {"Input", "getMouseY", MouseY},
    // args: none; answer: true or false; does: whether the left button is down
    {"Input", "isMouseDown", PointerFlag<&IsLeftButtonDown>},
    // args: none; answer: true or false; does: whether the right button is down
    {"Input", "isRightMouseDown", PointerFlag<&IsRightButtonDown>},
    // args: none; answer: true or false; does: whether the left button was just pressed
    {"Input", "isMouseClicked", PointerFlag<&WasLeftButtonPressed>},
    // args: x: int, y: int, w: int, h: int; answer: true or false; does: whether the mouse pointer is inside the
    //   rectangle (design pixels); needs all four
    {"Input", "hitTest", MouseInRect, kAtLeast, 4},
    // args: none; answer: an array of two numbers; does: how far the mouse moved since the previous input update
    {"Input", "getMouseDelta", MouseDelta},
    // args: none; answer: true; does: reads the keyboard, mouse and pads again now. Every frame
    //   reads them once already, and after a wait (System.wait) the keys and buttons pressed during it are told (a
    //   wait that drew no frame reads them once at its end), each once: a loop with a wait must not call it, as a
    //   second reading hides what the first saw; only a loop with no wait between its reads needs it, once a turn.
    //   The press that ended a line, picked a choice or picked a button of a screen is that wait's: a loop started
    //   next sees only presses made after it
    {"Input", "update", InputUpdate},
    // args: on: int = 0; answer: true; does: whether the game pads are read; not 0 turns them on
    {"Input", "setGamepadEnabled", GamepadEnabled},
    // args: none; answer: true or false; does: whether a game pad is connected
    {"Input", "isGamepadConnected", GamepadConnected},
    // args: none; answer: true or false; does: whether the player asked to advance the text (since the last input
    //   update)
    {"Input", "isAdvanceTextRequested", Action<&M::IsAdvanceTextRequested>},
    // args: none; answer: true or false; does: whether the player pressed the select key or button (since the last
    //   input update)
    {"Input", "isSelectRequested", Action<&M::IsSelectRequested>},
    // args: none; answer: true or false; does: whether the player pressed the cancel key or button (since the last
    //   input update)
    {"Input", "isCancelRequested", Action<&M::IsCancelRequested>},
    // args: none; answer: true or false; does: whether the player pressed up (since the last input update)
    {"Input", "isUpRequested", Action<&M::IsUpRequested>},
    // args: none; answer: true or false; does: whether the player pressed down (since the last input update)
    {"Input", "isDownRequested", Action<&M::IsDownRequested>},
    // args: none; answer: true or false; does: whether the player pressed left (since the last input update)
    {"Input", "isLeftRequested", Action<&M::IsLeftRequested>},
    // args: none; answer: true or false; does: whether the player pressed right (since the last input update)
    {"Input", "isRightRequested", Action<&M::IsRightRequested>},
    // args: none; answer: true or false; does: whether the player pressed the skip key (since the last input update)
    {"Input", "isSkipRequested", Action<&M::IsSkipRequested>},
    // args: none; answer: true or false; does: whether the player holds the skip key down
    {"Input", "isSkipHeld", Action<&M::IsSkipHeld>},
    // args: none; answer: true or false; does: whether the player pressed the auto-mode key (since the last input
    //   update)
    {"Input", "isAutoModeRequested", Action<&M::IsAutoModeRequested>},
    // args: none; answer: true or false; does: whether the player asked for the backlog (since the last input update)
    {"Input", "isBacklogRequested", Action<&M::IsBacklogRequested>},
    // args: none; answer: true or false; does: whether the player asked for the system menu (since the last input
    //   update)
    {"Input", "isSystemMenuRequested", Action<&M::IsSystemMenuRequested>},
    // args: none; answer: true or false; does: whether the player pressed the quick-save key (since the last input
    //   update)
    {"Input", "isQuickSaveRequested", Action<&M::IsQuickSaveRequested>},
    // args: none; answer: true or false; does: whether the player pressed the quick-load key (since the last input
    //   update)
    {"Input", "isQuickLoadRequested", Action<&M::IsQuickLoadRequested>},
    // args: none; answer: true or false; does: whether the player pressed the full-screen key (since the last input
    //   update)
    {"Input", "isFullscreenToggleRequested", Action<&M::IsFullscreenToggleRequested>},
    // args: none; answer: true or false; does: whether the player pressed the screenshot key (since the last input
    //   update)
    {"Input", "isScreenshotRequested", Action<&M::IsScreenshotRequested>},
    // args: none; answer: true or false; does: whether the player asked to hear the voice again (since the last input
    //   update)
    {"Input", "isVoiceReplayRequested", Action<&M::IsVoiceReplayRequested>},
    // args: pad: int = 0; answer: a number; does: the left stick's x of the pad, 0 when the slot is empty
    {"Input", "getLeftStickX", PlayerFloat<&M::GetLeftStickX>},
    // args: pad: int = 0; answer: a number; does: the left stick's y of the pad, 0 when the slot is empty
    {"Input", "getLeftStickY", PlayerFloat<&M::GetLeftStickY>},
    // args: pad: int = 0; answer: a number; does: the right stick's x of the pad, 0 when the slot is empty
    {"Input", "getRightStickX", PlayerFloat<&M::GetRightStickX>},
    // args: pad: int = 0; answer: a number; does: the right stick's y of the pad, 0 when the slot is empty
    {"Input", "getRightStickY", PlayerFloat<&M::GetRightStickY>},
    // args: pad: int = 0; answer: a number; does: the left trigger of the pad, 0 when the slot is empty
    {"Input", "getLeftTrigger", PlayerFloat<&M::GetLeftTrigger>},
    // args: pad: int = 0; answer: a number; does: the right trigger of the pad, 0 when the slot is empty
    {"Input", "getRightTrigger", PlayerFloat<&M::GetRightTrigger>},
    // args: none; answer: a number; does: how many of the four pad slots have a connected pad
    {"Input", "getConnectedControllerCount", ControllerCount},
    // args: pad: int = 0; answer: true or false; does: whether the pad slot has a connected pad
    {"Input", "isControllerConnected", ControllerConnected},
    // args: pad: int = 0; answer: a text; does: the kind of device in the pad slot ("XInput", "DirectInput" and so on),
    //   "None" when the slot is empty
    {"Input", "getControllerBackend", ControllerBackend},
    // args: none; answer: a number; does: the mouse cursor's mode
    {"Input", "getCursorMode", CursorMode},
    // args: none; answer: a number; does: how many fingers touch the screen
    {"Input", "getTouchCount", TouchCount},
    // args: index: int = 0; answer: a number; does: the x of that touch point, 0 when there is none
    {"Input", "getTouchX", TouchX},
    // args: index: int = 0; answer: a number; does: the y of that touch point, 0 when there is none
    {"Input", "getTouchY", TouchY},
    // args: none; answer: true or false; does: whether the last gesture was a tap
    {"Input", "isTapped", Action<&M::IsTapped>},
    // args: none; answer: true or false; does: whether the last gesture was a double tap
    {"Input", "isDoubleTapped", Action<&M::IsDoubleTapped>},
    // args: none; answer: true or false; does: whether a gesture is waiting, with mouse gestures on in the settings
    {"Input", "hasGesture", HasGesture},
    // args: none; answer: a number; does: the direction of a swipe gesture (4 to 7), 0 for none or with mouse gestures
    //   off
    {"Input", "getSwipeDirection", SwipeDirection},
    // args: none; answer: a number; does: the scale of the current pinch
    {"Input", "getPinchScale", PinchScale},
    // args: none; answer: true or false; does: whether the input is being recorded
    {"Input", "isRecording", Action<&M::IsRecording>},
    // args: none; answer: true or false; does: whether recorded input is played back
    {"Input", "isPlayingBack", Action<&M::IsPlayingBack>},
    // args: id: int = 0, pad: int = 0; answer: true or false; does: whether the pad (0 to 3) has just entered the
    //   command input
    {"Input", "isCommandExecuted", CommandExecuted},
    // args: pad: int = 0; answer: true or false; does: whether the pad has a motion sensor
    {"Input", "isMotionSensorAvailable", SensorAvailable},
    // args: pad: int = 0; answer: a number; does: the x of the pad's gyroscope, 0 without a sensor
    {"Input", "getGyroscopeX", SensorValue<&M::GetGyroscope, 0>},
    // args: pad: int = 0; answer: a number; does: the y of the pad's gyroscope, 0 without a sensor
    {"Input", "getGyroscopeY", SensorValue<&M::GetGyroscope, 1>},
    // args: pad: int = 0; answer: a number; does: the z of the pad's gyroscope, 0 without a sensor
    {"Input", "getGyroscopeZ", SensorValue<&M::GetGyroscope, 2>},
    // args: pad: int = 0; answer: a number; does: the x of the pad's accelerometer, 0 without a sensor
    {"Input", "getAccelerometerX", SensorValue<&M::GetAccelerometer, 0>},
    // args: pad: int = 0; answer: a number; does: the y of the pad's accelerometer, 0 without a sensor
    {"Input", "getAccelerometerY", SensorValue<&M::GetAccelerometer, 1>},
    // args: pad: int = 0; answer: a number; does: the z of the pad's accelerometer, 0 without a sensor
    {"Input", "getAccelerometerZ", SensorValue<&M::GetAccelerometer, 2>},
    // args: pad: int = 0; answer: a number; does: the pitch of the pad's tilt, 0 without a sensor
    {"Input", "getTiltPitch", SensorValue<&M::GetTilt, 0>},
    // args: pad: int = 0; answer: a number; does: the roll of the pad's tilt, 0 without a sensor
    {"Input", "getTiltRoll", SensorValue<&M::GetTilt, 1>},
    // args: pad: int = 0; answer: a number; does: the yaw of the pad's tilt, 0 without a sensor
    {"Input", "getTiltYaw", SensorValue<&M::GetTilt, 2>},
    // args: none; answer: true or false; does: whether the left button went down at the last input update
    {"Input", "isLeftClicked", Action<&M::IsLeftClicked>},
    // args: none; answer: true or false; does: whether the right button went down at the last input update
    {"Input", "isRightClicked", Action<&M::IsRightClicked>},
    // args: none; answer: true or false; does: whether the left button is held at the last input update
    {"Input", "isLeftPressed", Action<&M::IsLeftPressed>},
    // args: none; answer: true or false; does: whether the right button is held at the last input update
    {"Input", "isRightPressed", Action<&M::IsRightPressed>},
    // args: none; answer: true or false; does: whether the left or the right button went down at the last input update
    {"Input", "isAnyClicked", AnyClicked},
    // args: pressed: bool = false, pressTime: real = 0, thresholdSec: real = 0.5; answer: true or false; does: tells
    //   whether a press held for pressTime seconds is a long press: pressed and pressTime >= thresholdSec
    {"InputUtility", "isLongPress", LongPress, kExactly, 3},
    // args: lastClickTime: real = 0, nowTime: real = 0, intervalSec: real = 0.3; answer: true or false; does: tells
    //   whether a click at nowTime makes a double click with the one at lastClickTime: nowTime - lastClickTime <=
    //   intervalSec
    {"InputUtility", "isDoubleClick", DoubleClick, kExactly, 3},
    // args: actionId: int = -1; answer: a number; does: the key or button code mapped to the action; -1 when it has
    //   none
    {"InputUtility", "getRemap", GetRemap, kExactly, 1},
    // args: none; answer: a text; does: the text typed into the input buffer so far
    {"InputUtility", "getTextBuffer", TextBuffer},
    // args: x: int = 0, y: int = 0; answer: true or false; does: moves the mouse pointer to x, y in design pixels
    {"Cursor", "moveTo", CursorMoveTo},
    // args: x: int = 0, y: int = 0; answer: true or false; does: keeps x, y as the place the pointer goes to by itself,
    //   and moves it there when the player has the automatic pointer move on
    {"Cursor", "moveToAuto", CursorMoveToAuto},
    // args: index: int = 0; answer: true or false; does: moves the mouse pointer onto the choice of that number
    {"Cursor", "moveToChoice", CursorMoveToChoice},
    // args: image: text, x: int = 0, y: int = 0, w: int = 640, h: int = 120, initialText: text = none, maxLength: int =
    //   64; answer: a text; does: shows a box for the player to type a text in, and answers what was typed
    {"TextInput", "show", TextInputShow},
    // args: none; answer: a text; does: the value of the choice picked last
    {"Select", "getSelected", SelectQuery},
    // args: none; answer: a number; does: the number of the choice picked last
    {"Select", "getSelectedIndex", SelectedIndex},
    // args: none; answer: a text; does: shows the choices, waits for the player to pick one, and gives its value
    {"Select", "show", SelectShow},
    // args: none; answer: true or false; does: whether the last choice was taken by its time limit
    {"Select", "wasTimedOut", SelectTimedOut},
    // args: none; answer: a text; does: what the choices are placed against: "center", "bottom", "msgcenter" or "top"
    {"Select", "getLayoutAnchor", SelectQuery},
    // args: none; answer: a number; does: the margin kept from the anchor
    {"Select", "getLayoutAnchorMargin", SelectQuery},
    // args: none; answer: a number; does: the space between choices set with the anchor (-1 the layout's own)
    {"Select", "getLayoutAnchorSpacing", SelectQuery},
    // args: none; answer: a number; does: how many columns the choices are laid out in
    {"Select", "getArrangeCols", SelectQuery},
    // args: none; answer: true or false; does: whether choices that do not fit scroll
    {"Select", "getScrollWhenOverflow", SelectQuery},
    // args: none; answer: a number; does: the width of each choice (-1 the default)
    {"Select", "getItemWidth", SelectQuery},
    // args: none; answer: true or false; does: whether disabled choices are left out
    {"Select", "getHideDisabled", SelectQuery},
    // args: none; answer: a number; does: the scale of choices' time limits
    {"Select", "getTimeLimitScale", SelectQuery},
    // args: none; answer: true or false; does: whether choices' time limits count
    {"Select", "getTimeLimitEnabled", SelectQuery},
    // args: none; answer: a number; does: how far the characters move while choices are shown
    {"Select", "getStandShift", SelectQuery},
    // args: none; answer: a number; does: how long that move takes, in milliseconds
    {"Select", "getStandShiftMs", SelectQuery},
    // args: none; answer: true or false; does: whether the choices hide with the message window
    {"Select", "getHideWithMessage", SelectQuery},
    // args: none; answer: true or false; does: whether the player has hidden the choices shown
    {"Select", "isHiddenByPlayer", SelectQuery},
    // args: none; answer: true or false; does: whether a save loaded at a choice works its choices out again
    {"Select", "getReevaluateOnLoad", SelectQuery},
    // args: none; answer: a text; does: the text colour of choices already picked, as #RRGGBB
    {"Select", "getFontColorRead", SelectQuery},
    // args: none; answer: a number; does: milliseconds per character for the text's typing
    {"MessageWindow", "getTextSpeed", TextSpeed},
    // args: none; answer: true or false; does: whether the text has been typed out
    {"MessageWindow", "isTextComplete", TextComplete},
    // args: none; answer: a number; does: 0 when the name shows as text, else 1
    {"System.messageWindow", "getNameMode", NameMode},
    // args: none; answer: a number; does: milliseconds per character for the text's typing
    {"System.messageWindow", "getTextSpeed", TextSpeed},
    // args: none; answer: true or false; does: whether the window's buttons ignore the player
    {"System.messageWindow", "getButtonsLocked", ButtonsLocked},
    // args: none; answer: a text; does: how the name shows
    {"System.messageWindow", "getNameDisplayMode", NameDisplayMode},
    // args: none; answer: true or false; does: whether lines break between words
    {"System.messageWindow", "getWordWrap", WordWrap},
    // args: none; answer: a number; does: 0 when speaker names show as text, 1 as name pictures
    {"Backlog", "getNameMode", BacklogNameMode},
    // args: index: int = 0; answer: a text; does: the scenario file the backlog line came from
    {"Backlog", "getScriptPath", BacklogScriptPath},
    // args: none; answer: a number; does: how many lines the backlog holds
    {"Backlog", "getCount", BacklogCount},
    // args: index: int = 0; answer: a text; does: the speaker of the backlog line
    {"Backlog", "getSpeaker", BacklogSpeaker, kAtLeast, 1},
    // args: index: int = 0; answer: a text; does: the text of the backlog line
    {"Backlog", "getText", BacklogText, kAtLeast, 1},
    // args: index: int = 0; answer: a text; does: the scenario label of the backlog line
    {"Backlog", "getLabel", BacklogLabel, kAtLeast, 1},
    // args: index: int = 0; answer: true or false; does: whether the player can jump back to the backlog line
    {"Backlog", "isJumpable", BacklogJumpable, kAtLeast, 1},
    // args: none; answer: true or false; does: whether the player can jump back to a line from the backlog
    {"Backlog", "isSceneJumpEnabled", BacklogSceneJump},
    // args: none; answer: true or false; does: whether auto mode is on
    {"AutoSkip", "getAutoMode", AutoMode},
    // args: none; answer: true or false; does: whether skip mode is on
    {"AutoSkip", "getSkipMode", SkipMode},
    // args: none; answer: a number; does: how long auto mode waits after a line, at its present speed
    {"AutoSkip", "getAutoDelay", AutoDelay},
    // args: none; answer: a number; does: how long skip mode waits on each line
    {"AutoSkip", "getSkipDelay", SkipDelay},
    // args: none; answer: true or false; does: whether auto mode can be sped up in steps
    {"AutoSkip", "getAutoTurboEnabled", AutoTurbo},
    // args: none; answer: a number; does: how many speed steps auto mode has
    {"AutoSkip", "getAutoMaxSpeed", AutoMaxSpeed},
    // args: none; answer: a number; does: the speed step auto mode is at
    {"AutoSkip", "getAutoSpeedLevel", AutoSpeedLevel},
    // args: name: text; answer: a number; does: the milliseconds since the timer started
    {"Timer", "getElapsed", TimerElapsed, kAtLeast, 1},
    // args: name: text; answer: a number; does: as getElapsed
    {"Timer", "elapsed", TimerElapsed, kAtLeast, 1},
    // args: t: real; answer: a number; does: t itself (the curves take t from 0 to 1)
    {"Easing", "linear", Ease},
    // args: t: real; answer: a number; does: the curve t², slow at the start
    {"Easing", "easeInQuad", Ease},
    // args: t: real; answer: a number; does: the curve slow at the end
    {"Easing", "easeOutQuad", Ease},
    // args: t: real; answer: a number; does: slow at both ends
    {"Easing", "easeInOutQuad", Ease},
    // args: t: real; answer: a number; does: the curve t³
    {"Easing", "easeInCubic", Ease},
    // args: t: real; answer: a number; does: the cubic curve slow at the end
    {"Easing", "easeOutCubic", Ease},
    // args: t: real; answer: a number; does: the cubic curve slow at both ends
    {"Easing", "easeInOutCubic", Ease},
    // args: t: real; answer: a number; does: bounces at the end
    {"Easing", "easeOutBounce", Ease},
    // args: t: real; answer: a number; does: overshoots and springs back at the end
    {"Easing", "easeOutElastic", Ease},
    // args: t: real; answer: a number; does: overshoots a little and settles at the end
    {"Easing", "easeOutBack", Ease},
};

}  // namespace

std::span<const QueryEntry> InputQueries() { return kInputQueries; }

}  // namespace torvex
