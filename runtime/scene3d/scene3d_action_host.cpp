#include "runtime/scene3d/scene3d_action_host.h"

namespace torvex {

Scene3DActionHost& GetScene3DActionHost() {
  static Scene3DActionHost host;
  return host;
}

void Scene3DActionHost::AddRawMotion(std::int32_t dx, std::int32_t dy) {
  if (!mouseLook) return;
  rawDeltaX += dx;
  rawDeltaY += dy;
}

}  // namespace torvex
