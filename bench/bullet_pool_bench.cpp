// The 2D worlds' bullet pool: 600 updates at 1/60 s of a full pool of 4096
// bullets against the same updates of a pool holding 64, both with a mix of
// straight, curving, homing and waving types. "ratio" is the cost per bullet
// of the full pool over the cost per bullet of the small one (1 = flat).
#include <benchmark/benchmark.h>

#include <chrono>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/worlds/bullet_pool.h"

namespace {

constexpr int kUpdates = 600;

void FillPool(torvex::BulletPool2D& pool, int bullets) {
  pool.ResetAll();
  torvex::BulletType2D straight;
  straight.name = "straight";
  straight.life = 0.0f;
  torvex::BulletType2D curve = straight;
  curve.name = "curve";
  curve.turn = 30.0f;
  curve.accel = 5.0f;
  curve.maxSpeed = 90.0f;
  torvex::BulletType2D homing = straight;
  homing.name = "homing";
  homing.motion = torvex::BulletMotion2D::Homing;
  homing.homingTurn = 45.0f;
  torvex::BulletType2D wave = straight;
  wave.name = "wave";
  wave.motion = torvex::BulletMotion2D::Wave;
  wave.waveAmplitude = 8.0f;
  wave.waveFrequency = 2.0f;
  for (const auto& type : {straight, curve, homing, wave}) pool.DefineType(type);
  torvex::Pcg32 rng;
  for (int i = 0; i < bullets; ++i) {
    torvex::BulletSpawn2D spawn;
    spawn.typeIndex = i % 4;
    spawn.x = rng.NextUniform() * 1920.0f;
    spawn.y = rng.NextUniform() * 1080.0f;
    spawn.angle = rng.NextUniform() * 360.0f - 180.0f;
    spawn.speed = 20.0f + rng.NextUniform() * 60.0f;
    spawn.team = 3;
    pool.Spawn(spawn);
  }
}

double RunUpdates(torvex::BulletPool2D& pool, int bullets) {
  FillPool(pool, bullets);
  const torvex::BulletRect2D bounds{-1e5f, -1e5f, 2e5f, 2e5f};
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kUpdates; ++i) pool.Update(1.0f / 60.0f, bounds, {960.0f, 540.0f});
  const auto end = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(pool.PositionOf(0));
  return std::chrono::duration<double>(end - start).count();
}

void BM_FullPoolAgainstSmallPool(benchmark::State& state) {
  torvex::BulletPool2D pool(4096);
  double full_seconds = 0.0;
  double small_seconds = 0.0;
  for (auto _ : state) {
    full_seconds += RunUpdates(pool, 4096);
    if (pool.AliveCount() != 4096) {
      state.SkipWithError("bullets of the full pool were lost");
      return;
    }
    small_seconds += RunUpdates(pool, 64);
  }
  const double full_per_bullet = full_seconds / 4096.0;
  const double small_per_bullet = small_seconds / 64.0;
  const double updates = static_cast<double>(state.iterations()) * kUpdates;
  state.counters["full_ns_per_bullet_update"] = full_per_bullet / updates * 1e9;
  state.counters["small_ns_per_bullet_update"] = small_per_bullet / updates * 1e9;
  state.counters["ratio"] = full_per_bullet / small_per_bullet;
}
BENCHMARK(BM_FullPoolAgainstSmallPool)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
