// Stand-ins of the script objects of the plug-in bridges until they are built.
#include "runtime/bind/api_stand_in.h"

namespace torvex {
namespace {

// The logging methods; the tools' windows are in runtime/api/dispatch/api_debug.cpp.
constexpr ApiStandInMethod kDebugMethods[] = {
    {"log"}, {"assert"}, {"trace"}, {"break"},
};

constexpr ApiStandInObject kObjects[] = {
    {"Debug", "Plugins", kDebugMethods},
};

}  // namespace

std::span<const ApiStandInObject> PluginApiStandIns() { return kObjects; }

}  // namespace torvex
