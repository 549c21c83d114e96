// Stand-ins of the effect script objects until the screen effects are built.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInMethod kParticleMethods[] = {
    {"start"}, {"snow"}, {"rain"}, {"sakura"}, {"stop"}, {"fadeOut"},
    {"setColor"}, {"load"}, {"play"}, {"playAsset"}, {"getLoaded"}, {"isActive"}, {"setLayer"}, {"getLayer"},
    {"select"}, {"stopSlot"}, {"isSlotActive"},
};

constexpr ApiStandInMethod kFXMethods[] = {
    {"line"}, {"rect"}, {"circle"}, {"radial"}, {"arc"}, {"bolt"}, {"zigzag"}, {"spin"}, {"image"}, {"polygon"},
    {"heart"}, {"tri"}, {"text"}, {"anim"}, {"transform"}, {"clear"}, {"clearAll"}, {"beginBatch"},
    {"endBatch"}, {"blend"}, {"setSmooth"},
};

constexpr ApiStandInObject kObjects[] = {
    {"Particle", "Effects", kParticleMethods},
    {"FX", "Effects", kFXMethods, "FX: unknown method "},
};

}  // namespace

std::span<const ApiStandInObject> EffectsApiStandIns() { return kObjects; }

}  // namespace torvex
