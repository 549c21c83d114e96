// The game2d module: the objects of the 2D game family, which the
// composition root lists with the other subsystems.
#pragma once

#include <string_view>

#include "runtime/bind/subsystem_module.h"

namespace torvex {

extern const SubsystemModule kGame2DModule;

}  // namespace torvex
