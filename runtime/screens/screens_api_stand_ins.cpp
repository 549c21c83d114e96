// Stand-ins of the game-screen script objects until the screens are built.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInMethod kTitleMethods[] = {
    {"preloadImages"},
};

constexpr ApiStandInObject kObjects[] = {
    {"Title", "Screens", kTitleMethods},
};

}  // namespace

std::span<const ApiStandInObject> ScreensApiStandIns() { return kObjects; }

}  // namespace torvex
