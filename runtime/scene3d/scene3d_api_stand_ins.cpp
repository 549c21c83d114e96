// Stand-in of the Scene3D script object until the 3D scene API is built.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInObject kObjects[] = {
    {"Scene3D", "Scene3D"},
};

}  // namespace

std::span<const ApiStandInObject> Scene3DApiStandIns() { return kObjects; }

}  // namespace torvex
