// Stand-ins of the input subsystem's script rows whose services are not
// built yet: the gesture ring.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

// The Input rows of the gesture ring.
constexpr ApiStandInMethod kInputMethods[] = {
    {"setGestureAction", " -> ok"}, {"setGestureImage", " -> ok"}, {"setGestureDecoration", " -> ok"},
};

constexpr ApiStandInObject kObjects[] = {
    {"Input", "Input", kInputMethods},
};

}  // namespace

std::span<const ApiStandInObject> InputApiStandIns() { return kObjects; }

}  // namespace torvex
