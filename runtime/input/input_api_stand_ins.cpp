// Stand-ins of the input subsystem's script rows whose services are not
// built yet: the pointer in design space, the gesture ring and Cursor.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

// The Input rows of the pointer, gesture-ring and hit-test services.
constexpr ApiStandInMethod kInputMethods[] = {
    {"setGestureAction", " -> ok"}, {"setGestureImage", " -> ok"}, {"setGestureDecoration", " -> ok"},
    {"getMouseX", " -> 0"},         {"getMouseY", " -> 0"},        {"isMouseDown", " -> false"},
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
