// The fixed step of each action world filled to its actor cap by spawns far
// past it (the shoot-'em-up world's 2048 enemies, the platform world's 1024
// walkers on a floor, all awake), against the same step with 200 actors.
// Five rounds of 120 steps each; "ratio" is the median step at the cap
// over the median step with 200, with the range of the rounds' own ratios
// and of the step at the cap.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench_figures.h"
#include "shooter_bench_stage.h"
#include "runtime/core/pcg32.h"
#include "runtime/game2d/worlds/action_world.h"
#include "runtime/game2d/worlds/platform_world.h"

namespace {

constexpr int kSteps = 120;
constexpr int kRounds = 5;
constexpr int kBase = 200;
constexpr int kAsked = 100000;

template <typename Step>
double CapBenchSeconds(Step step) {
  double seconds = 0;
  for (int i = 0; i < kSteps; ++i) {
    const auto start = std::chrono::steady_clock::now();
    step();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  return seconds / kSteps;
}

// The step of a shoot-'em-up world asked for `asked` enemies: its seconds.
double ShooterCapStep(torvex::ActionWorld2D& world, int asked, std::size_t* held) {
  torvex_bench::ShooterBenchStage(world, asked);
  *held = world.actors.size();
  const torvex::Game2DInputFrame input;
  return CapBenchSeconds([&] {
    world.Step(input, 1.0f / 60.0f);
    torvex::ActionWorld2D::Event event;
    while (world.PollEvent(event)) {
    }
    torvex::ActionWorld2D::Cue cue;
    while (world.PollCue(cue)) {
    }
  });
}

// A floor 400 cells wide: walkers spread over it, every one awake.
torvex::TileMap2D CapBenchFloor() {
  torvex::TileMap2D map;
  map.name = "floor";
  map.width = 400;
  map.height = 8;
  map.hasCollision = true;
  map.collision.assign(static_cast<std::size_t>(map.width * map.height), 0);
  for (int x = 0; x < map.width; ++x) map.collision[static_cast<std::size_t>(7 * map.width + x)] = 1;
  return map;
}

double PlatformCapStep(torvex::PlatformWorld2D& world, int asked, std::size_t* held) {
  world.Reset();
  std::string message;
  world.EnterMap(CapBenchFloor(), "", message);
  world.SetPlayer(0, 12, 24);
  world.SetLives(1000000);
  world.SetActiveMargin(-1);
  torvex::PlatformObjectDef walker;
  walker.name = "walker";
  walker.behavior = torvex::kEnemyWalk;
  world.DefineObjectType(walker);
  torvex::Pcg32 rng;
  for (int i = 0; i < asked; ++i) world.Spawn("walker", 200 + rng.NextUniform() * 6000, 112, 1);
  *held = world.actors.size();
  const torvex::Game2DInputFrame input;
  return CapBenchSeconds([&] {
    world.Step(input, 1.0f / 60.0f);
    torvex::PlatformEvent event;
    while (world.PollEvent(event)) {
    }
    torvex::PlatformCue cue;
    while (world.PollCue(cue)) {
    }
  });
}

template <typename World, typename Run>
void CapBench(benchmark::State& state, std::size_t cap, Run run) {
  World world;
  std::vector<double> at_cap, base, ratios;
  for (auto _ : state) {
    std::size_t held = 0;
    at_cap.push_back(run(world, kAsked, &held));
    if (held != cap) {
      state.SkipWithError("the world did not hold its cap");
      return;
    }
    base.push_back(run(world, kBase, &held));
    ratios.push_back(base.back() > 0 ? at_cap.back() / base.back() : 0);
  }
  const double cap_step = torvex_bench::Median(at_cap), base_step = torvex_bench::Median(base);
  state.counters["cap_us_per_step"] = cap_step * 1e6;
  state.counters["cap_us_min"] = *std::min_element(at_cap.begin(), at_cap.end()) * 1e6;
  state.counters["cap_us_max"] = *std::max_element(at_cap.begin(), at_cap.end()) * 1e6;
  state.counters["base_us_per_step"] = base_step * 1e6;
  state.counters["ratio"] = base_step > 0 ? cap_step / base_step : 0;
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["load"] = torvex_bench::OneMinuteLoad();
}

void BM_ShooterStepAtTheActorCap(benchmark::State& state) {
  CapBench<torvex::ActionWorld2D>(state, torvex::ActionWorld2D::kMaxActors, ShooterCapStep);
}
BENCHMARK(BM_ShooterStepAtTheActorCap)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

void BM_PlatformStepAtTheActorCap(benchmark::State& state) {
  CapBench<torvex::PlatformWorld2D>(state, torvex::PlatformWorld2D::kMaxActors, PlatformCapStep);
}
BENCHMARK(BM_PlatformStepAtTheActorCap)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

}  // namespace

BENCHMARK_MAIN();
