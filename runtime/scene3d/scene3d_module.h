// The scene3d module: the Scene3D script object, which the composition root
// lists with the other subsystems.
#pragma once

#include "runtime/bind/subsystem_module.h"

namespace torvex {

extern const SubsystemModule kScene3DModule;

}  // namespace torvex
