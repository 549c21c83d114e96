// Stand-ins of the effect script objects until the screen effects are built.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInMethod kFXMethods[] = {
    {"line"}, {"rect"}, {"circle"}, {"radial"}, {"arc"}, {"bolt"}, {"zigzag"}, {"spin"}, {"image"}, {"polygon"},
    {"heart"}, {"tri"}, {"text"}, {"anim"}, {"transform"}, {"clear"}, {"clearAll"}, {"beginBatch"},
    {"endBatch"}, {"blend"}, {"setSmooth"},
};

constexpr ApiStandInObject kObjects[] = {
    {"FX", "Effects", kFXMethods, "FX: unknown method "},
};

}  // namespace

std::span<const ApiStandInObject> EffectsApiStandIns() { return kObjects; }

}  // namespace torvex
