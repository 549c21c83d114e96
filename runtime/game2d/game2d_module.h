// The game2d module: the objects of the 2D game family, which the
// composition root lists with the other subsystems.
#pragma once

#include <string_view>

#include "runtime/bind/subsystem_module.h"

namespace torvex {

extern const SubsystemModule kGame2DModule;

/// True for the object names of the 2D game family.
bool IsGame2DFamilyObject(std::string_view object);

}  // namespace torvex
