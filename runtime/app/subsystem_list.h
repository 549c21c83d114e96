// The subsystems the torvex program joins as modules, listed once; the
// program and the tests that need the whole engine read the same list.
#pragma once

#include "runtime/bind/subsystem_module.h"

namespace torvex {

/// The modules in the order their rows are read after the built-in ones.
const SubsystemModules& TorvexSubsystemModules();

}  // namespace torvex
