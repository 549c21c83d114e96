// The plug-in bridges' script objects answer through their own rows; no
// stand-in is left here.
#include "runtime/bind/api_stand_in.h"

namespace torvex {

std::span<const ApiStandInObject> PluginApiStandIns() { return {}; }

}  // namespace torvex
