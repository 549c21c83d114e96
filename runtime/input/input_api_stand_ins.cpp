// Stand-ins of the script objects of the input subsystem until it is built:
// no device reports anything.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInMethod kInputMethods[] = {
    {"isAdvanceTextRequested", " -> false"}, {"isSelectRequested", " -> false"},
    {"isCancelRequested", " -> false"}, {"isUpRequested", " -> false"}, {"isDownRequested", " -> false"},
    {"isLeftRequested", " -> false"}, {"isRightRequested", " -> false"}, {"isSkipRequested", " -> false"},
    {"isSkipHeld", " -> false"}, {"isAutoModeRequested", " -> false"}, {"isBacklogRequested", " -> false"},
    {"isSystemMenuRequested", " -> false"}, {"isQuickSaveRequested", " -> false"},
    {"isQuickLoadRequested", " -> false"}, {"isFullscreenToggleRequested", " -> false"},
    {"isScreenshotRequested", " -> false"}, {"isVoiceReplayRequested", " -> false"},
    {"setGamepadEnabled", " -> ok"}, {"isGamepadConnected", " -> 0"}, {"update", " -> ok"},
    {"getLeftStickX", " -> 0.000000"}, {"getLeftStickY", " -> 0.000000"}, {"getRightStickX", " -> 0.000000"},
    {"getRightStickY", " -> 0.000000"}, {"getLeftTrigger", " -> 0.000000"}, {"getRightTrigger", " -> 0.000000"},
    {"setVibration", " -> ok"}, {"stopVibration", " -> ok"}, {"stopAllVibration", " -> ok"},
    {"getConnectedControllerCount", " -> 0"}, {"isControllerConnected", " -> false"},
    {"getControllerBackend", " -> None"}, {"setCursorMode", " -> ok"}, {"getCursorMode", " -> 0"},
    {"showCursor", " -> ok"}, {"hideCursor", " -> ok"}, {"lockCursor", " -> ok"}, {"unlockCursor", " -> ok"},
    {"enableRelativeMouseMode", " -> ok"}, {"disableRelativeMouseMode", " -> ok"}, {"getMouseDelta", " -> 0,0"},
    {"getTouchCount", " -> 0"}, {"getTouchX", " -> 0"}, {"getTouchY", " -> 0"}, {"isTapped", " -> false"},
    {"isDoubleTapped", " -> false"}, {"setGestureAction", " -> ok"}, {"setGestureImage", " -> ok"},
    {"setGestureDecoration", " -> ok"}, {"hasGesture", " -> false"}, {"getSwipeDirection", " -> 0"},
    {"getPinchScale", " -> 0.000000"}, {"startRecording", " -> ok"},
    {"stopRecording", " -> ok"}, {"isRecording", " -> false"}, {"startPlayback", " -> ok"},
    {"stopPlayback", " -> ok"}, {"isPlayingBack", " -> false"}, {"saveRecording", " -> ok"},
    {"loadRecording", " -> ok"}, {"registerCommand", " -> ok"}, {"registerPresetCommands", " -> ok"},
    {"isCommandExecuted", " -> false"}, {"isMotionSensorAvailable", " -> false"},
    {"getGyroscopeX", " -> 0.000000"}, {"getGyroscopeY", " -> 0.000000"}, {"getGyroscopeZ", " -> 0.000000"},
    {"getAccelerometerX", " -> 0.000000"}, {"getAccelerometerY", " -> 0.000000"},
    {"getAccelerometerZ", " -> 0.000000"}, {"getTiltPitch", " -> 0.000000"}, {"getTiltRoll", " -> 0.000000"},
    {"getTiltYaw", " -> 0.000000"}, {"isLeftClicked", " -> false"}, {"isRightClicked", " -> false"},
    {"isLeftPressed", " -> false"}, {"isRightPressed", " -> false"}, {"isAnyClicked", " -> false"},
    {"getMouseX", " -> 0"}, {"getMouseY", " -> 0"}, {"isMouseDown", " -> false"},
    {"isRightMouseDown", " -> false"}, {"isMouseClicked", " -> false"}, {"hitTest", " -> ok"},
};

constexpr ApiStandInMethod kCursorMethods[] = {
    {"moveTo"}, {"moveToAuto"}, {"moveToChoice"},
};

constexpr ApiStandInObject kObjects[] = {
    {"Input", "Input", kInputMethods},
    {"Cursor", "Input", kCursorMethods},
};

}  // namespace

std::span<const ApiStandInObject> InputApiStandIns() { return kObjects; }

}  // namespace torvex
