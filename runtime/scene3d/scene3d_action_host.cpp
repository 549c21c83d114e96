/*
 * Keeps the single action host, built on first use, and offers free functions that set its HUD
 * switches, look up actors in its world and create instances through the 3D view.
 */
#include "runtime/scene3d/scene3d_action_host.h"

#include "runtime/scene3d/view/scene3d_view.h"

namespace torvex {

Scene3DActionHost& GetScene3DActionHost() {
  static Scene3DActionHost host;
  return host;
}

int CreateSceneInstances(int mesh, int material, std::int32_t count) {
  // Called only so that the host exists before the view is asked.
  GetScene3DActionHost();
  return GetScene3DView().CreateInstances(mesh, material, count);
}

void SetScene3DHud(bool crosshair, bool stats) {
  Scene3DActionHost& host = GetScene3DActionHost();
  host.hudFirst = crosshair;
  host.hudSecond = stats;
}

std::int32_t FindScene3DActor(const std::string& name) {
  const vk3d::ActionActor3D* actor = GetScene3DActionHost().world.FindActorByName(name);
  return actor != nullptr ? static_cast<std::int32_t>(actor->id) : 0;
}

void Scene3DActionHost::AddRawMotion(std::int32_t dx, std::int32_t dy) {
  // Motion that arrives with mouse look off is dropped, not saved for later.
  if (!mouseLook) return;
  rawDeltaX += dx;
  rawDeltaY += dy;
}

}  // namespace torvex
