// Stand-ins of the script objects of the plug-in bridges until they are built.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

// The logging methods; the tools' windows are in runtime/api/dispatch/api_debug.cpp.
constexpr ApiStandInMethod kDebugMethods[] = {
    {"log"}, {"assert"}, {"trace"}, {"break"},
};

// The model methods; the bridge's own methods are answered by the Live2D object.
constexpr ApiStandInMethod kLive2DMethods[] = {
    {"loadModel"}, {"removeModel"}, {"removeAll"}, {"setPosition"}, {"setScale"}, {"setOpacity"},
    {"setVisible"}, {"playMotion"}, {"playRandomMotion"}, {"stopMotion"}, {"setExpression"},
    {"setRandomExpression"}, {"setParam"}, {"addParam"}, {"setDrag"}, {"setLipSync"}, {"setAutoBlink"},
    {"setAutoBreath"}, {"addVoiceSync"}, {"addFrameSync"}, {"clearSync"}, {"setVoiceLipSync"},
};

constexpr ApiStandInObject kObjects[] = {
    {"Debug", "Plugins", kDebugMethods},
    {"Live2D", "Plugins", kLive2DMethods},
};

}  // namespace

std::span<const ApiStandInObject> PluginApiStandIns() { return kObjects; }

}  // namespace torvex
