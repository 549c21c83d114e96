// Rigid bodies: 500 boxes dropped in a 25 x 20 grid onto a floor of 20,000
// triangles (a 100 x 100 grid of quads), stepped 120 frames of 1/60 s from
// the drop, against the same scene with every body asleep. Five rounds,
// alternating; prints milliseconds per step (median and range) of both,
// the ratio of the first round and its median and range, and the
// machine's load. Run by hand: bench/physics_world_bench.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_figures.h"
#include "runtime/scene3d/physics/physics_world.h"

namespace {

constexpr int kRounds = 5;
constexpr int kFrames = 120;
constexpr int kQuads = 100;

using vk3d::Vec3;

void AddFloor(vk3d::CollisionScene3D* scene) {
  std::vector<Vec3> positions;
  std::vector<std::uint32_t> indices;
  for (int z = 0; z <= kQuads; ++z) {
    for (int x = 0; x <= kQuads; ++x) positions.push_back({static_cast<float>(x) - 50, 0, static_cast<float>(z) - 50});
  }
  for (int z = 0; z < kQuads; ++z) {
    for (int x = 0; x < kQuads; ++x) {
      const auto a = static_cast<std::uint32_t>(z * (kQuads + 1) + x);
      const auto b = a + 1;
      const auto c = a + kQuads + 1;
      const auto d = c + 1;
      indices.insert(indices.end(), {a, c, b, b, c, d});
    }
  }
  scene->AddMesh(positions, indices, 1, 0, 0, "floor");
}

// Milliseconds per frame step over kFrames frames.
double RunRound(bool asleep, int* contacts) {
  vk3d::CollisionScene3D scene;
  AddFloor(&scene);
  vk3d::PhysicsWorld3D world;
  world.collisionScene = &scene;
  for (int i = 0; i < 500; ++i) {
    vk3d::BodyDesc3D box;
    box.kind = vk3d::BodyShape3D::Box;
    box.position = {static_cast<float>(i % 25) * 1.5f - 18, 1 + static_cast<float>(i % 3) * 0.7f,
                    static_cast<float>(i / 25) * 1.5f - 15};
    box.halfExtents = {0.4f, 0.4f, 0.4f};
    box.mass = 5;
    world.AddBody(box);
  }
  if (asleep) {
    for (vk3d::RigidBody3D& body : world.bodies) body.awake = false;
  }
  *contacts = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int frame = 0; frame < kFrames; ++frame) {
    world.Step(1.0f / 60.0f);
    *contacts += static_cast<int>(world.contacts.size());
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / kFrames;
}

}  // namespace

int main() {
  std::vector<double> awake_ms;
  std::vector<double> asleep_ms;
  std::vector<double> ratio;
  int awake_contacts = 0;
  int asleep_contacts = 0;
  for (int round = 0; round < kRounds; ++round) {
    awake_ms.push_back(RunRound(false, &awake_contacts));
    asleep_ms.push_back(RunRound(true, &asleep_contacts));
    ratio.push_back(awake_ms.back() / asleep_ms.back());
  }
  const auto [a_lo, a_hi] = std::minmax_element(awake_ms.begin(), awake_ms.end());
  const auto [s_lo, s_hi] = std::minmax_element(asleep_ms.begin(), asleep_ms.end());
  const auto [r_lo, r_hi] = std::minmax_element(ratio.begin(), ratio.end());
  std::printf("500 boxes on 20000 floor triangles, %d frames of 1/60 s a round, %d rounds\n", kFrames, kRounds);
  std::printf("contacts over a round: %d falling, %d asleep\n", awake_contacts, asleep_contacts);
  std::printf("ratio (falling / asleep) of the first round: %.2f\n", ratio.front());
  std::printf("falling: median %.3f ms a step (%.3f .. %.3f)\n", torvex_bench::Median(awake_ms), *a_lo, *a_hi);
  std::printf("asleep:  median %.3f ms a step (%.3f .. %.3f)\n", torvex_bench::Median(asleep_ms), *s_lo, *s_hi);
  std::printf("ratio:   median %.2f (%.2f .. %.2f)\n", torvex_bench::Median(ratio), *r_lo, *r_hi);
  std::printf("load average: %.2f\n", torvex_bench::OneMinuteLoad());
  return 0;
}
