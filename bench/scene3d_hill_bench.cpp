// The frame of the sample's walk on the hill on the first Vulkan device: a
// 640x360 target with MSAA 4 and the sky, a noise terrain of 17 x 17
// samples over 64 m in 4 x 4 chunks with their levels of detail, three
// crates, two rocks and the wolf under one sun, seen from the walk's start.
// Five rounds each of the whole scene, the terrain alone and the sky alone;
// prints the median and range of the milliseconds a frame takes and the
// machine's load. Run by hand: bench/scene3d_hill_bench [frames].
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "bench_figures.h"
#include "renderer3d_bench_start.h"
#include "runtime/render/render_core.h"
#include "runtime/scene3d/action/terrain_heightfield.h"
#include "runtime/scene3d/gpu_renderer3d.h"
#include "runtime/scene3d/procedural_meshes.h"

namespace {

using vk3d::DrawItem3D;
using vk3d::Matrix4;

// Scales along the axes, then moves: the scale sits on the diagonal and the offset in column 3, so
// the offset itself is not scaled. There is no rotation, and the elements not set here keep what
// Matrix4 starts with.
Matrix4 HillPlaced(float x, float y, float z, float sx, float sy, float sz) {
  Matrix4 m;
  m.At(0, 0) = sx;
  m.At(1, 1) = sy;
  m.At(2, 2) = sz;
  m.At(0, 3) = x;
  m.At(1, 3) = y;
  m.At(2, 3) = z;
  return m;
}

// Times whole frames up to the point where the device has finished them, not just their
// submission. `frames` must be at least 1, since the total is divided by it; main clamps the
// argument for that.
double MillisecondsPerFrame(vk3d::Dx12Renderer3D& renderer, const vk3d::Camera3D& camera,
                            const vk3d::FrameSettings3D& settings, const std::vector<DrawItem3D>& items,
                            int frames) {
  const auto one = [&] {
    renderer.BeginFrame(camera, settings);
    for (const DrawItem3D& item : items) renderer.Draw(item);
    renderer.EndFrame();
  };
  one();  // targets and pipelines for the sample count
  // Drains the warm-up frame first, so that its one-off setup does not run on into the timed
  // stretch.
  renderer.WaitForGpuIdle();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) one();
  // Without this wait the clock would stop while submitted frames could still be in progress on
  // the device.
  renderer.WaitForGpuIdle();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, so such an argument runs 1 frame a round; no
  // argument runs 10.
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  torvex::RenderCore core;
  vk3d::Dx12Renderer3D renderer;
  if (!torvex_bench::StartRenderer3D(&core, &renderer, 640, 360)) return 1;
  // The hill: as the walk's script makes it.
  vk3d::TerrainDesc desc = vk3d::ScriptTerrainDesc(64, 64, 3, 4, 0.25f);
  desc.gridWidth = desc.gridDepth = vk3d::TerrainNoiseResolution(17);
  vk3d::TerrainHeightfield field;
  if (!field.BuildFromNoise(desc, 7, 0.5f, 5)) return 1;
  vk3d::Material3D grass_material;
  grass_material.baseColor[0] = 80 / 255.0f;
  grass_material.baseColor[1] = 120 / 255.0f;
  grass_material.baseColor[2] = 60 / 255.0f;
  grass_material.roughness = 0.9f;
  const int grass = renderer.CreateMaterial(grass_material);
  // The side of a chunk in metres: 17 samples over 64 m leave 16 cells of 4 m, and 4 chunks a side
  // make each 16 m. The levels of detail below then change at 40 m and 80 m.
  const float chunk = field.CellSizeX() * static_cast<float>(desc.chunkCells);
  std::vector<DrawItem3D> terrain;
  for (int z = 0; z < field.chunksZ(); ++z) {
    for (int x = 0; x < field.chunksX(); ++x) {
      DrawItem3D item;
      // No world matrix is set on these items, so a chunk's place on the hill has to come from its
      // mesh.
      item.mesh = renderer.CreateMesh(field.BuildChunkMesh(x, z, 0));
      item.lod1Mesh = renderer.CreateMesh(field.BuildChunkMesh(x, z, 1));
      item.lod2Mesh = renderer.CreateMesh(field.BuildChunkMesh(x, z, 2));
      item.lod1Distance = 2.5f * chunk;
      item.lod2Distance = 5 * chunk;
      item.material = grass;
      terrain.push_back(item);
    }
  }
  // Copied before the crates, rocks and wolf are added, so `terrain` stays bare for its own case.
  std::vector<DrawItem3D> scene = terrain;
  // One item reused for every prop: push_back stores a copy, so changing the mesh or the matrix
  // afterwards leaves those already in the scene alone.
  DrawItem3D part;
  part.mesh = renderer.CreateMesh(vk3d::MakeBoxMesh(0.9f));
  part.material = renderer.CreateMaterial(vk3d::Material3D{});
  for (int i = 0; i < 3; ++i) {
    // Crates at x = -2, 0 and 2. Each is raised by 0.45, half its 0.9 size, above the ground
    // height sampled at its own x.
    const float x = -2.0f + 2.0f * static_cast<float>(i);
    part.world = HillPlaced(x, field.HeightAt(x, 6) + 0.45f, 6, 1, 1, 1);
    scene.push_back(part);
  }
  // Dividing by 0.9 cancels the size of the shared box mesh, so the rock measures 2.3 x 1.6 x 2.1.
  // It is raised by 0.4, less than half its height of 1.6, which leaves it partly sunk in the
  // slope.
  part.world = HillPlaced(-6.3f, field.HeightAt(-6.3f, -2.2f) + 0.4f, -2.2f, 2.3f / 0.9f, 1.6f / 0.9f, 2.1f / 0.9f);
  scene.push_back(part);
  part.world = HillPlaced(8.4f, field.HeightAt(8.4f, 8.3f) + 0.4f, 8.3f, 3.1f / 0.9f, 1.6f / 0.9f, 1.7f / 0.9f);
  scene.push_back(part);
  // From here the item carries a cylinder in place of the box but keeps the same material.
  part.mesh = renderer.CreateMesh(vk3d::MakeCylinderMesh(0.4f, 2, 12));
  part.world = HillPlaced(6, field.HeightAt(6, -6) + 1, -6, 1, 1, 1);
  scene.push_back(part);

  vk3d::Light3D sun;
  sun.direction[0] = -0.5f;
  sun.direction[1] = -1;
  sun.direction[2] = -0.4f;
  sun.color[0] = 1;
  sun.color[1] = 225 / 255.0f;
  sun.color[2] = 195 / 255.0f;
  sun.intensity = 1.2f;
  renderer.SetLights(&sun, 1);
  // The camera's heights are relative to the ground at (0, 14), so the view follows the terrain if
  // its shape changes. The eye is 3 above that ground and the target 0.5, a drop of 2.5 over 17 m.
  const float start_y = field.HeightAt(0, 14);
  vk3d::Camera3D camera;
  camera.eye[0] = 0;
  camera.eye[1] = start_y + 3;
  camera.eye[2] = 21;
  camera.target[0] = 0;
  camera.target[1] = start_y + 0.5f;
  camera.target[2] = 4;
  camera.fovDegrees = 50;
  vk3d::FrameSettings3D settings;
  settings.sky = true;
  settings.sunSize = 0;
  settings.msaaSamples = 4;
  vk3d::FrameSettings3D plain = settings;
  plain.msaaSamples = 1;

  struct Case {
    const char* name;
    const vk3d::FrameSettings3D* settings;
    const std::vector<DrawItem3D>* items;
  };
  const std::vector<DrawItem3D> nothing;
  // The first and last cases differ only in the sample count, so the gap between them is what MSAA
  // costs. The sky case passes an empty list: frames still begin and end, with no draw between.
  const Case cases[] = {{"whole scene, MSAA 4", &settings, &scene},
                        {"terrain alone, MSAA 4", &settings, &terrain},
                        {"sky alone, MSAA 4", &settings, &nothing},
                        {"whole scene, no MSAA", &plain, &scene}};
  constexpr int kRounds = 5;
  std::printf("the walk on the hill at 640x360, %d frames a round, %d rounds\n", frames, kRounds);
  for (const Case& c : cases) {
    std::vector<double> ms;
    for (int round = 0; round < kRounds; ++round) {
      // The untimed first frame inside each call matters here, because the sample count changes
      // between cases.
      ms.push_back(MillisecondsPerFrame(renderer, camera, *c.settings, *c.items, frames));
    }
    std::printf("%-24s median %8.1f ms a frame (%.1f .. %.1f)\n", c.name, torvex_bench::Median(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()));
  }
  std::printf("load average: %.2f\n", torvex_bench::OneMinuteLoad());
  // The renderer was initialized on the core, so it is shut down first.
  renderer.Shutdown();
  core.Finalize();
  return 0;
}
