// The 3D renderer's frame at 1280x720 on the first Vulkan device: 1000
// instanced boxes under a shadow-casting sun with MSAA 4, against the same
// scene without the shadow and multisampling, five rounds alternating. Prints
// the first round's ratio, the median and range of both frame rates and of
// the ratio, and the machine's load. Run by hand:
// bench/scene3d_frame_bench [frames].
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
#include "runtime/scene3d/dx12_renderer3d.h"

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

double FramesPerSecond(vk3d::Dx12Renderer3D& renderer, const vk3d::Camera3D& camera,
                       const vk3d::FrameSettings3D& settings, const vk3d::DrawItem3D& item, int frames) {
  for (int i = 0; i < 3; ++i) {  // targets and pipelines for the sample count
    renderer.BeginFrame(camera, settings);
    renderer.Draw(item);
    renderer.EndFrame();
  }
  renderer.WaitForGpuIdle();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    renderer.BeginFrame(camera, settings);
    renderer.Draw(item);
    renderer.EndFrame();
  }
  renderer.WaitForGpuIdle();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return seconds > 0 ? frames / seconds : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
  torvex::RenderCore core;
  vk3d::Dx12Renderer3D renderer;
  if (!torvex_bench::StartRenderer3D(&core, &renderer, 1280, 720)) return 1;
  vk3d::DrawItem3D boxes;
  boxes.mesh = renderer.CreateMesh(Box());
  boxes.material = renderer.CreateMaterial(vk3d::Material3D{});
  std::vector<Matrix4> placed;
  for (int z = 0; z < 25; ++z) {
    for (int x = 0; x < 40; ++x) {
      Matrix4 m;
      m.At(0, 3) = (static_cast<float>(x) - 19.5f) * 1.5f;
      m.At(2, 3) = -static_cast<float>(z) * 1.5f;
      placed.push_back(m);
    }
  }
  boxes.instances = placed.data();
  boxes.instanceCount = static_cast<int>(placed.size());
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
  constexpr int kRounds = 5;
  std::vector<double> with, without, ratio;
  for (int round = 0; round < kRounds; ++round) {
    with.push_back(FramesPerSecond(renderer, camera, full, boxes, frames));
    without.push_back(FramesPerSecond(renderer, camera, plain, boxes, frames));
    ratio.push_back(without.back() > 0 ? with.back() / without.back() : 0.0);
  }
  const auto range = [](const std::vector<double>& v) {
    return std::make_pair(*std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
  };
  const auto [with_lo, with_hi] = range(with);
  const auto [without_lo, without_hi] = range(without);
  const auto [ratio_lo, ratio_hi] = range(ratio);
  std::printf("1000 instanced boxes at 1280x720, %d frames a round, %d rounds\n", frames, kRounds);
  std::printf("ratio (shadow and MSAA 4 / neither) of the first round: %.2f\n", ratio.front());
  std::printf("with shadow and MSAA 4: median %.1f frames/s (%.1f .. %.1f)\n", torvex_bench::Median(with), with_lo,
              with_hi);
  std::printf("without:                median %.1f frames/s (%.1f .. %.1f)\n", torvex_bench::Median(without),
              without_lo, without_hi);
  std::printf("ratio:                  median %.2f (%.2f .. %.2f)\n", torvex_bench::Median(ratio), ratio_lo, ratio_hi);
  std::printf("load average: %.2f\n", torvex_bench::OneMinuteLoad());
  renderer.Shutdown();
  core.Finalize();
  return 0;
}
