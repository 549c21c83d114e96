// The 3D renderer's frame at 1280x720 on the first Vulkan device: 1000
// instanced boxes standing on an 80x60 floor under one directional light,
// camera still, in three cases (a 2048 shadow map with MSAA 4; neither;
// neither without the floor), five rounds alternating. Each case is also
// drawn as the same geometry unlit in one pass, and printed as the ratio to
// that. Prints median and range of each and the machine's load, then each
// case's passes as the device measured one frame of them (time, triangles,
// fragments shaded, samples that passed the depth test). Runs offscreen
// without a display. Run by hand: bench/scene3d_frame_bench [frames].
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
#include "runtime/scene3d/gpu_renderer3d.h"

namespace {

using vk3d::Matrix4;
using vk3d::Vertex3D;

// A unit box: 24 vertices with face normals, 36 indices.
vk3d::MeshData3D Box() {
  vk3d::MeshData3D mesh;
  const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const auto& n : faces) {
    // Two axes across the face.
    const float a[3] = {n[1] != 0 ? 1.0f : 0.0f, n[1] != 0 ? 0.0f : 1.0f, 0};
    const float b[3] = {n[1] * a[2] - n[2] * a[1], n[2] * a[0] - n[0] * a[2], n[0] * a[1] - n[1] * a[0]};
    const std::uint32_t first = static_cast<std::uint32_t>(mesh.vertices.size());
    for (const auto& [u, v] : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}}) {
      Vertex3D vertex;
      for (int i = 0; i < 3; ++i) {
        vertex.position[i] = 0.5f * (n[i] + u * a[i] + v * b[i]);
        vertex.normal[i] = n[i];
      }
      mesh.vertices.push_back(vertex);
    }
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh.indices.push_back(first + i);
  }
  return mesh;
}

// One scene drawn the way a case asks: its items in order, under its frame
// settings.
struct Scene {
  std::vector<const vk3d::DrawItem3D*> items;
  vk3d::FrameSettings3D settings;
};

double FramesPerSecond(vk3d::Dx12Renderer3D& renderer, const vk3d::Camera3D& camera, const Scene& scene, int frames) {
  const auto one = [&] {
    renderer.BeginFrame(camera, scene.settings);
    for (const vk3d::DrawItem3D* item : scene.items) renderer.Draw(*item);
    renderer.EndFrame();
  };
  for (int i = 0; i < 3; ++i) one();  // targets and pipelines for the sample count
  // A lost device draws nothing more: no figure then, rather than the rate
  // of frames never drawn (a slow one is waited for).
  if (!renderer.WaitForGpuIdle()) return -1;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) one();
  if (!renderer.WaitForGpuIdle()) return -1;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return seconds > 0 ? frames / seconds : 0;
}

// A flat floor of width x depth on the ground plane, facing up.
vk3d::MeshData3D Floor(float width, float depth) {
  vk3d::MeshData3D mesh;
  for (const auto& [u, v] : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}}) {
    Vertex3D vertex;
    vertex.position[0] = 0.5f * width * static_cast<float>(u);
    vertex.position[2] = 0.5f * depth * static_cast<float>(v);
    vertex.normal[1] = 1;
    mesh.vertices.push_back(vertex);
  }
  mesh.indices = {0, 2, 1, 0, 3, 2};
  return mesh;
}

// The device's work in each pass of one frame of the scene, measured with
// the pass timing after a few frames (each slot's results are read when it
// comes round again).
void PrintPassTable(vk3d::Dx12Renderer3D& renderer, const vk3d::Camera3D& camera, const Scene& scene,
                    const char* name) {
  if (!renderer.SetPassTiming(true)) {
    std::printf("%s: the device has no timestamp, statistics or occlusion queries\n", name);
    return;
  }
  FramesPerSecond(renderer, camera, scene, 6);
  vk3d::PassTimes3D passes;
  const bool read = renderer.LastPassTimes(&passes);
  renderer.SetPassTiming(false);
  if (!read) return;
  std::printf("%s: pass, device ms, triangles past the clipper, fragments shaded, samples passing depth\n", name);
  for (int p = 0; p < vk3d::kPassCount3D; ++p) {
    std::printf("  %-12s %8.2f %12llu %12llu %12llu\n", vk3d::PassName3D(p), passes.ms[p],
                static_cast<unsigned long long>(passes.primitives[p]),
                static_cast<unsigned long long>(passes.fragments[p]), static_cast<unsigned long long>(passes.samples[p]));
  }
}

std::pair<double, double> Range(const std::vector<double>& v) {
  return {*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())};
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
  torvex::RenderCore core;
  vk3d::Dx12Renderer3D renderer;
  if (!torvex_bench::StartRenderer3D(&core, &renderer, 1280, 720)) return 1;
  const int box_mesh = renderer.CreateMesh(Box());
  const int floor_mesh = renderer.CreateMesh(Floor(80, 60));
  vk3d::Material3D box_look;
  box_look.baseColor[0] = 0.8f;
  box_look.baseColor[1] = 0.6f;
  box_look.baseColor[2] = 0.4f;
  vk3d::Material3D floor_look;
  floor_look.baseColor[0] = 0.35f;
  floor_look.baseColor[1] = 0.5f;
  floor_look.baseColor[2] = 0.3f;
  floor_look.roughness = 0.9f;
  std::vector<Matrix4> placed;
  for (int z = 0; z < 25; ++z) {
    for (int x = 0; x < 40; ++x) {
      Matrix4 m;
      m.At(0, 3) = (static_cast<float>(x) - 19.5f) * 1.5f;
      m.At(1, 3) = 0.5f;  // standing on the floor
      m.At(2, 3) = -static_cast<float>(z) * 1.5f;
      placed.push_back(m);
    }
  }
  Matrix4 floor_place;
  floor_place.At(2, 3) = -18;
  // Each drawable lit and unlit: the unlit ones are the reference, the same
  // geometry drawn in one pass without lights.
  const auto item = [&](int mesh, vk3d::Material3D look, bool unlit, const Matrix4* instances, int count) {
    look.unlit = unlit;
    vk3d::DrawItem3D drawn;
    drawn.mesh = mesh;
    drawn.material = renderer.CreateMaterial(look);
    drawn.instances = instances;
    drawn.instanceCount = count;
    return drawn;
  };
  const int box_count = static_cast<int>(placed.size());
  const vk3d::DrawItem3D boxes = item(box_mesh, box_look, false, placed.data(), box_count);
  const vk3d::DrawItem3D boxes_unlit = item(box_mesh, box_look, true, placed.data(), box_count);
  const vk3d::DrawItem3D floor = item(floor_mesh, floor_look, false, &floor_place, 1);
  const vk3d::DrawItem3D floor_unlit = item(floor_mesh, floor_look, true, &floor_place, 1);
  vk3d::Light3D sun;
  sun.direction[0] = 0.4f;
  sun.direction[1] = -1;
  sun.direction[2] = -0.3f;
  sun.castsShadow = true;
  renderer.SetLights(&sun, 1);
  vk3d::Camera3D camera;
  camera.eye[1] = 12;
  camera.eye[2] = 14;
  camera.target[2] = -15;
  vk3d::FrameSettings3D full;
  full.shadows = true;
  full.msaaSamples = 4;
  vk3d::FrameSettings3D plain = full;
  plain.shadows = false;
  plain.msaaSamples = 1;

  struct Case {
    const char* name;
    Scene lit, unlit;
    std::vector<double> fps, reference, ratio;
  };
  std::vector<Case> cases = {
      {"shadow (one 2048 map) + MSAA 4", {{&floor, &boxes}, full}, {{&floor_unlit, &boxes_unlit}, plain}, {}, {}, {}},
      {"neither", {{&floor, &boxes}, plain}, {{&floor_unlit, &boxes_unlit}, plain}, {}, {}, {}},
      {"neither, no floor", {{&boxes}, plain}, {{&boxes_unlit}, plain}, {}, {}, {}},
  };
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    for (Case& c : cases) {
      c.fps.push_back(FramesPerSecond(renderer, camera, c.lit, frames));
      c.reference.push_back(FramesPerSecond(renderer, camera, c.unlit, frames));
      if (c.fps.back() < 0 || c.reference.back() < 0) {
        std::fprintf(stderr, "%s: the device stopped answering (a wait of 5 s ran out); no figures\n", c.name);
        renderer.Shutdown();
        core.Finalize();
        return 1;
      }
      c.ratio.push_back(c.reference.back() > 0 ? c.fps.back() / c.reference.back() : 0.0);
    }
  }
  std::printf("1000 instanced boxes on an 80x60 lit floor, one directional light, 1280x720, camera still\n");
  std::printf("%d frames a case, %d rounds alternating; reference: the same geometry unlit in one pass\n", frames,
              kRounds);
  for (const Case& c : cases) {
    const auto [lo, hi] = Range(c.fps);
    const auto [ref_lo, ref_hi] = Range(c.reference);
    const auto [ratio_lo, ratio_hi] = Range(c.ratio);
    std::printf("%-31s median %6.2f frames/s [%.2f .. %.2f]; unlit %6.2f [%.2f .. %.2f]; ratio %.2f [%.2f .. %.2f]\n",
                c.name, torvex_bench::Median(c.fps), lo, hi, torvex_bench::Median(c.reference), ref_lo, ref_hi,
                torvex_bench::Median(c.ratio), ratio_lo, ratio_hi);
  }
  for (const Case& c : cases) PrintPassTable(renderer, camera, c.lit, c.name);
  std::printf("load average: %.2f\n", torvex_bench::OneMinuteLoad());
  renderer.Shutdown();
  core.Finalize();
  return 0;
}
