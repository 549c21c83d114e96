#include "runtime/app/subsystem_list.h"

#include <array>

#include "runtime/game2d/game2d_module.h"
#include "runtime/scene3d/scene3d_module.h"

namespace torvex {
namespace {

// A subsystem joins with one line here.
constexpr std::array<const SubsystemModule*, 2> kSubsystemModules = {
    &kScene3DModule,
    &kGame2DModule,
};

}  // namespace

const SubsystemModules& TorvexSubsystemModules() {
  static const SubsystemModules modules(kSubsystemModules);
  return modules;
}

}  // namespace torvex
