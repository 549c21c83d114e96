// Stand-ins of the effect script objects until the screen effects are built.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInMethod kEffectMethods[] = {
    {"quake"}, {"flash"}, {"setColorAdjust"}, {"setGamma"},
};

constexpr ApiStandInMethod kParticleMethods[] = {
    {"start"}, {"snow"}, {"rain"}, {"sakura"}, {"stop"}, {"fadeOut"},
    {"setColor"}, {"load"}, {"play"}, {"playAsset"}, {"getLoaded"}, {"isActive"}, {"setLayer"}, {"getLayer"},
    {"select"}, {"stopSlot"}, {"isSlotActive"},
};

constexpr ApiStandInMethod kTransitionMethods[] = {
    {"crossfade"}, {"wipe"}, {"fadeThrough"}, {"beginSnapshot"}, {"beginScreenSnapshot"},
    {"runSnapshot"}, {"isSnapshotHeld"}, {"cancelSnapshot"},
};

constexpr ApiStandInMethod kCameraMethods[] = {
    {"setClampToBackground"},
};

constexpr ApiStandInMethod kBlendModeMethods[] = {
    {"set"}, {"reset"},
};

constexpr ApiStandInMethod kFXMethods[] = {
    {"line"}, {"rect"}, {"circle"}, {"radial"}, {"arc"}, {"bolt"}, {"zigzag"}, {"spin"}, {"image"}, {"polygon"},
    {"heart"}, {"tri"}, {"text"}, {"anim"}, {"transform"}, {"clear"}, {"clearAll"}, {"beginBatch"},
    {"endBatch"}, {"blend"}, {"setSmooth"},
};

constexpr ApiStandInObject kObjects[] = {
    {"Effect", "Effects", kEffectMethods},
    {"Particle", "Effects", kParticleMethods},
    {"Transition", "Effects", kTransitionMethods},
    {"Camera", "Effects", kCameraMethods},
    {"BlendMode", "Effects", kBlendModeMethods},
    {"FX", "Effects", kFXMethods, "FX: unknown method "},
};

}  // namespace

std::span<const ApiStandInObject> EffectsApiStandIns() { return kObjects; }

}  // namespace torvex
