#include "runtime/core/app/subsystem_list.h"

#include <array>

#include "runtime/scene3d/scene3d_module.h"

namespace torvex {
namespace {

// A subsystem joins with one line here.
constexpr std::array<const SubsystemModule*, 1> kSubsystemModules = {
    &kScene3DModule,
};

}  // namespace

const SubsystemModules& TorvexSubsystemModules() {
  static const SubsystemModules modules(kSubsystemModules);
  return modules;
}

}  // namespace torvex
