// Stand-ins of the effect script objects until the screen effects are built.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInObject kObjects[] = {
    {"SceneTrans", "Effects"},
    {"Eyecatch", "Effects"},
    {"Effect", "Effects"},
    {"Particle", "Effects"},
    {"Transition", "Effects"},
    {"Camera", "Effects"},
    {"BlendMode", "Effects"},
    {"FX", "Effects"},
};

}  // namespace

std::span<const ApiStandInObject> EffectsApiStandIns() { return kObjects; }

}  // namespace torvex
