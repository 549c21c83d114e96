// The shoot-'em-up world's fixed step with 200 enemies and a full pool of
// 4096 bullets (most of them enemy shots, 256 of them the player's, kept
// full between steps) against the same step with no bullets. "ratio" is
// the first step time over the second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench_figures.h"
#include "shooter_bench_stage.h"
#include "runtime/core/pcg32.h"
#include "runtime/game2d/worlds/action_world.h"

namespace {

constexpr int kSteps = 120;
constexpr int kEnemies = 200;
constexpr int kBullets = 4096;
constexpr int kPlayerShots = 256;

// Tops the pool up to `bullets`: the player's shots first, the rest enemy
// shots, all slow and inside the playfield.
void ShooterBenchFill(torvex::ActionWorld2D& world, torvex::Pcg32& rng, int bullets) {
  while (world.bullets.AliveCount() < bullets) {
    torvex::BulletSpawn2D spawn;
    spawn.typeIndex = 0;
    spawn.x = rng.NextUniform() * 1280;
    spawn.y = rng.NextUniform() * 720;
    spawn.angle = rng.NextUniform() * 360 - 180;
    spawn.speed = 10 + rng.NextUniform() * 20;
    const bool player = world.bullets.AliveCount() < kPlayerShots;
    spawn.team = player ? 1 : 3;
    spawn.owner = player ? world.playerId : 0;
    if (world.bullets.Spawn(spawn) < 0) break;
  }
}

double ShooterBenchSteps(torvex::ActionWorld2D& world, int bullets) {
  torvex_bench::ShooterBenchStage(world, kEnemies);
  torvex::Pcg32 rng;
  torvex::Game2DInputFrame input;
  input.held = 1u << torvex::kGame2DButtonShot;
  double seconds = 0;
  for (int i = 0; i < kSteps; ++i) {
    ShooterBenchFill(world, rng, bullets);
    world.SetPlayerInvincible(10);
    const auto start = std::chrono::steady_clock::now();
    world.Step(input, 1.0f / 60.0f);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    torvex::ActionWorld2D::Event event;
    while (world.PollEvent(event)) {
    }
    torvex::ActionWorld2D::Cue cue;
    while (world.PollCue(cue)) {
    }
  }
  benchmark::DoNotOptimize(world.score);
  return seconds / kSteps;
}

void BM_StepWithFullPoolAgainstNoBullets(benchmark::State& state) {
  torvex::ActionWorld2D world;
  std::vector<double> full, empty;
  for (auto _ : state) {
    full.push_back(ShooterBenchSteps(world, kBullets));
    if (world.CountActors(torvex::kActionEnemy) != kEnemies) {
      state.SkipWithError("enemies were lost");
      return;
    }
    empty.push_back(ShooterBenchSteps(world, 0));
  }
  const double full_step = torvex_bench::Median(full), empty_step = torvex_bench::Median(empty);
  state.counters["full_us_per_step"] = full_step * 1e6;
  state.counters["empty_us_per_step"] = empty_step * 1e6;
  state.counters["ratio"] = empty_step > 0 ? full_step / empty_step : 0;
  state.counters["load"] = torvex_bench::OneMinuteLoad();
}
BENCHMARK(BM_StepWithFullPoolAgainstNoBullets)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
