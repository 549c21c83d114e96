// The terrain of the 3D scene: the heightfield shown chunk by chunk on the
// view, with a collider per chunk in the action world, and the script's
// ways of making one from noise or from a picture.
#include <memory>
#include <string>
#include <utility>

#include "platform/text.h"
#include "runtime/core/diag_log.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/scene3d/action/scene3d_action_host.h"
#include "runtime/scene3d/view/scene3d_view.h"

namespace torvex {

namespace {

// The previous terrain goes before a new one is shown: its items are
// hidden, its colliders removed (left behind they would be invisible
// walls) and its meshes released. Ids taken by a clear of the view's items
// or a reset of the world since they were made are only forgotten: the
// view's end and a new device clear the items too, and their mesh ids may
// name other meshes by then.
void DropTerrainPieces(Scene3DActionHost* host, Scene3DView* view) {
  if (host->terrainItemClears == view->itemClears) {
    for (const int item : host->terrainItems) view->RemoveItem(item);
    for (const int mesh : host->terrainMeshes) view->renderer->DestroyMesh(mesh);
  }
  if (host->terrainWorldResets == host->world.resets) {
    for (const int collider : host->terrainColliders) host->world.colliders.Remove(collider);
  }
  host->terrainItems.clear();
  host->terrainColliders.clear();
  host->terrainMeshes.clear();
}

}  // namespace

int Scene3DActionHost::SetTerrain(std::unique_ptr<vk3d::TerrainHeightfield> heightfield, int material) {
  Scene3DView& view = GetScene3DView();
  if (!view.IsRendererReady() || heightfield == nullptr || heightfield->Empty()) return 0;
  DropTerrainPieces(this, &view);
  terrain = std::move(heightfield);
  terrainItemClears = view.itemClears;
  terrainWorldResets = world.resets;

  const vk3d::TerrainHeightfield& field = *terrain;
  const float chunk_size = field.CellSizeX() * static_cast<float>(field.desc().chunkCells);
  const int levels = std::min(3, field.desc().lodCount);
  int made = 0;
  for (int z = 0; z < field.chunksZ(); ++z) {
    for (int x = 0; x < field.chunksX(); ++x) {
      int meshes[3] = {0, 0, 0};
      for (int level = 0; level < levels; ++level) {
        meshes[level] = view.renderer->CreateMesh(field.BuildChunkMesh(x, z, level));
        if (meshes[level] > 0) terrainMeshes.push_back(meshes[level]);
      }
      if (meshes[0] <= 0) continue;
      Scene3DItem item;
      item.mesh = meshes[0];
      item.lod1Mesh = meshes[1];
      item.lod2Mesh = meshes[2];
      item.lod1Distance = 2.5f * chunk_size;
      item.lod2Distance = 5 * chunk_size;
      item.material = material;
      terrainItems.push_back(view.AddItem(item));
      const int collider = field.AddChunkCollider(&world.colliders, x, z);
      if (collider > 0) terrainColliders.push_back(collider);
      ++made;
    }
  }
  // Numbers are written without the locale, so the decimal point stays a point.
  DiagLog::Write("[3D action] 地形: " + std::to_string(field.chunksX()) + "x" + std::to_string(field.chunksZ()) +
                 " 区画（1 区画 " + FormatFixed(chunk_size, 1) + "m）高さ " + FormatFixed(field.lowest(), 1) + "〜" +
                 FormatFixed(field.highest(), 1) + "\n");
  return made;
}

int Scene3DActionHost::CreateTerrainNoise(int resolution, float size_x, float size_z, float height, int chunk_cells,
                                          int material, float uv_scale, int seed, float persistence) {
  vk3d::TerrainDesc desc = vk3d::ScriptTerrainDesc(size_x, size_z, height, chunk_cells, uv_scale);
  desc.gridWidth = desc.gridDepth = vk3d::TerrainNoiseResolution(resolution);
  auto field = std::make_unique<vk3d::TerrainHeightfield>();
  if (!field->BuildFromNoise(desc, seed, persistence > 0 ? persistence : 0.5f, 5)) return 0;
  return SetTerrain(std::move(field), material);
}

int Scene3DActionHost::CreateTerrainFromImage(const std::string& path, float size_x, float size_z, float height,
                                              int chunk_cells, int material, float uv_scale) {
  std::string resolved;
  std::unique_ptr<ImageBgra> image;
  unsigned width = 0;
  unsigned height_px = 0;
  if (!LoadImage(path, &resolved, &image, &width, &height_px) || image == nullptr || width < 2 || height_px < 2) {
    return 0;
  }
  // The size is the picture's, so it is bounded before the samples are made.
  if (static_cast<std::uint64_t>(width) * height_px > static_cast<std::uint64_t>(vk3d::kMaxTerrainSamples)) {
    DiagLog::Write("[3D] 地形の絵が大きすぎる（2048x2048 相当まで）\n");
    return 0;
  }
  std::vector<std::uint8_t> grey(static_cast<std::size_t>(width) * height_px);
  for (unsigned y = 0; y < height_px; ++y) {
    const std::uint8_t* row =
        image->pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image->stride);
    for (unsigned x = 0; x < width; ++x) {
      const std::uint8_t* p = row + 4 * static_cast<std::size_t>(x);
      grey[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3);
    }
  }
  image.reset();
  const vk3d::TerrainDesc desc = vk3d::ScriptTerrainDesc(size_x, size_z, height, chunk_cells, uv_scale);
  auto field = std::make_unique<vk3d::TerrainHeightfield>();
  if (!field->BuildFromGray8(desc, grey.data(), static_cast<int>(width), static_cast<int>(height_px),
                             static_cast<int>(width))) {
    return 0;
  }
  return SetTerrain(std::move(field), material);
}

float Scene3DActionHost::TerrainHeightAt(float x, float z) const {
  return terrain != nullptr ? terrain->HeightAt(x, z) : 0.0f;
}

float Scene3DActionHost::TerrainSlopeAt(float x, float z) const {
  return terrain != nullptr ? 1 - terrain->NormalAt(x, z).y : 0.0f;
}

}  // namespace torvex
