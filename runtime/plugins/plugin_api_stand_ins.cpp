// Stand-ins of the script objects of the plug-in bridges until they are built.
#include "runtime/api/api_stand_in.h"

namespace torvex {
namespace {

constexpr ApiStandInObject kObjects[] = {
    {"Debug", "Plugins"},
    {"Steam", "Plugins"},
    {"Live2D", "Plugins"},
    {"Anime", "Plugins"},
    {"Motion", "Plugins"},
};

}  // namespace

std::span<const ApiStandInObject> PluginApiStandIns() { return kObjects; }

}  // namespace torvex
