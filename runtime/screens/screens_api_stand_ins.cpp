// Stand-ins of the game-screen script objects until the screens are built.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInObject kObjects[] = {
    {"Menu", "Screens"},
    {"Title", "Screens"},
    {"Window", "Screens"},
    {"SystemMenu", "Screens"},
    {"Display", "Screens"},
    {"StaffRoll", "Screens"},
    {"Gallery", "Screens"},
    {"Screen", "Screens"},
    {"TextInput", "Screens"},
    {"MenuBar", "Screens"},
};

}  // namespace

std::span<const ApiStandInObject> ScreensApiStandIns() { return kObjects; }

}  // namespace torvex
