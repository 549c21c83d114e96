// Stand-ins of the script objects of the plug-in bridges until they are built.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInMethod kDebugMethods[] = {
    {"log"}, {"assert"}, {"trace"}, {"break"}, {"initialize"}, {"shutdown"}, {"isAvailable"}, {"open"},
    {"showAll"}, {"hideAll"}, {"show"}, {"hide"}, {"toggle"}, {"addBreakpointLabel"}, {"addBreakpointCommand"},
    {"clearBreakpoints"}, {"requestBreak"}, {"version"},
};

constexpr ApiStandInMethod kLive2DMethods[] = {
    {"init"}, {"shutdown"}, {"preload"}, {"loadModel"}, {"removeModel"}, {"removeAll"}, {"attach"}, {"detach"},
    {"attachModel"}, {"detachModel"}, {"setMotionSoundMode"}, {"setPosition"}, {"setScale"}, {"setOpacity"},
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
