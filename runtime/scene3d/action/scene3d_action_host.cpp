/*
 * Holds the one host of the 3D action mode, its reset, and free functions that pass calls on to
 * that host or to the 3D view. The host's tables keep ids of scene items the view owns, so it
 * remembers the view's clear counter and compares it later to notice that those ids went stale.
 * Reset puts tables, world and HUD back to their starting state and takes the counter anew.
 */
#include "runtime/scene3d/action/scene3d_action_host.h"

#include <algorithm>

#include "runtime/scene3d/scene3d_model.h"
#include "runtime/scene3d/view/scene3d_view.h"
#include "runtime/storage/asset_bytes.h"

namespace torvex {

Scene3DActionHost& GetScene3DActionHost() {
  static Scene3DActionHost host;
  return host;
}

bool ReadResolvedModelBytes(const std::string& path, std::vector<std::uint8_t>* bytes) {
  bytes->clear();
  if (path.empty()) return false;
  // A failed read may leave part of the data behind, so the buffer is emptied again before false
  // is returned.
  if (!ReadResolvedAsset(path, bytes)) {
    bytes->clear();
    return false;
  }
  return !bytes->empty();
}

Scene3DActionHost::Scene3DActionHost() { bindingItemClears = GetScene3DView().itemClears; }

Scene3DActionHost::~Scene3DActionHost() { StopLoader(); }

void Scene3DActionHost::Reset() {
  // Must come before the list is cleared: queued requests and results refer to streamed models by
  // index.
  StopLoader();
  streamedModels.clear();
  streamedModelCap = vk3d::TableCap3D{};
  groups.clear();
  staticItemColliders.clear();
  // The chunk items stay in the scene; their colliders go with the world.
  terrain.reset();
  terrainItems.clear();
  terrainColliders.clear();
  terrainMeshes.clear();
  bodyVisuals.clear();
  // Their bodies and joints go with the world.
  ragdolls.clear();
  world.Reset();
  actorVisualCache.clear();
  playerModel = 0;
  playerModelYawOffset = 0;
  playerWalkShown = -1;
  crosshairEnabled = statsEnabled = true;
  ReleaseHudTextures();
  eventLog.clear();
  running = false;
  bindingItemClears = GetScene3DView().itemClears;
}

void Scene3DActionHost::ForgetClearedItems() {
  const std::uint32_t clears = GetScene3DView().itemClears;
  // Only a difference matters: a counter gone from 3 to 5 is handled once, like a single clear.
  if (clears == bindingItemClears) return;
  bindingItemClears = clears;
  // The colliders of static items stay in the world; only their items went.
  staticItemColliders.clear();
  // Model ids and scales stay; 0 means no item.
  for (auto& [body, visual] : bodyVisuals) visual.item = 0;
  for (auto& [id, group] : groups) group.items.clear();
  for (vk3d::ActionActor3D& actor : world.actors) actor.visualItem = 0;
}

int CreateSceneInstances(int mesh, int material, std::int32_t count) {
  // Constructs the host first if need be, so its clear counter is taken before the item exists.
  GetScene3DActionHost();
  return GetScene3DView().CreateInstances(mesh, material, count);
}

void SetScene3DHud(bool crosshair, bool stats) {
  Scene3DActionHost& host = GetScene3DActionHost();
  host.crosshairEnabled = crosshair;
  host.statsEnabled = stats;
}

void SetScene3DHudText(const std::string& key, const std::string& text, int x, int y, float size, int red,
                       int green, int blue, float seconds) {
  auto channel = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
  // Red 300, green -5, blue 128 clamp to 255, 0, 128 and give 0xFFFF0080.
  const std::uint32_t colour = 0xFF000000u | channel(red) << 16 | channel(green) << 8 | channel(blue);
  GetScene3DActionHost().SetHudText(key, text, x, y, size, colour, seconds);
}

std::int32_t FindScene3DActor(const std::string& name) {
  const vk3d::ActionActor3D* actor = GetScene3DActionHost().world.FindActorByName(name);
  return actor != nullptr ? static_cast<std::int32_t>(actor->id) : 0;
}

void Scene3DActionHost::AddRawMotion(std::int32_t dx, std::int32_t dy) {
  // Motion outside mouse look is dropped, so it can't turn the view later.
  if (!mouseLook) return;
  rawDeltaX += dx;
  rawDeltaY += dy;
}

}  // namespace torvex
