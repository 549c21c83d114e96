// Platformer body mover: 500 bodies walking and falling for 1800 steps on a
// map of hills made of full and half slopes, against the same bodies on
// flat ground. Reports mover steps per second on each map, "ratio" (flat
// over slopes) of the first round, the median and range of 5 rounds, and
// the machine's one-minute load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/bench_figures.h"
#include "runtime/game2d/worlds/platform_mover.h"
#include "runtime/game2d/worlds/tile_map.h"

namespace {

constexpr int kBodies = 500;
constexpr int kSteps = 1800;
constexpr int kMapWidth = 512;
constexpr int kMapHeight = 48;
constexpr int kGroundRow = 40;

// Hills of period 12 columns: four full slopes up, two half slopes up, two
// down, four full slopes down; every slope on solid fill.
torvex::TileMap2D MakeMap(bool slopes) {
  torvex::TileMap2D map;
  map.width = kMapWidth;
  map.height = kMapHeight;
  for (int x = 0; x < kMapWidth; ++x) {
    int top = kGroundRow;
    std::uint8_t code = torvex::kCollisionSolid;
    if (slopes) {
      const int phase = x % 12;
      static constexpr int kRise[12] = {1, 2, 3, 4, 5, 5, 5, 5, 4, 3, 2, 1};
      static constexpr std::uint8_t kCode[12] = {
          torvex::kCollisionSlopeUp,       torvex::kCollisionSlopeUp,        torvex::kCollisionSlopeUp,
          torvex::kCollisionSlopeUp,       torvex::kCollisionSlopeUpLow,     torvex::kCollisionSlopeUpHigh,
          torvex::kCollisionSlopeDownHigh, torvex::kCollisionSlopeDownLow,   torvex::kCollisionSlopeDown,
          torvex::kCollisionSlopeDown,     torvex::kCollisionSlopeDown,      torvex::kCollisionSlopeDown};
      top = kGroundRow - kRise[phase];
      code = kCode[phase];
    }
    map.SetCollision(x, top, code);
    for (int y = top + 1; y < kMapHeight; ++y) map.SetCollision(x, y, torvex::kCollisionSolid);
  }
  return map;
}

std::vector<torvex::PlatformBody> MakeBodies() {
  std::vector<torvex::PlatformBody> bodies(kBodies);
  for (int i = 0; i < kBodies; ++i) {
    torvex::PlatformBody& body = bodies[static_cast<std::size_t>(i)];
    body.width = 12.0f;
    body.height = 16.0f;
    body.x = 24.0f + static_cast<float>(i) * (static_cast<float>(kMapWidth - 4) * 16.0f / kBodies);
    body.y = 16.0f * (kGroundRow - 8);
    body.vx = i % 2 == 0 ? 150.0f : -150.0f;
  }
  return bodies;
}

// Seconds for kSteps steps of every body; `grounded` counts body steps that
// ended on the ground, so both maps can be seen to do the same work.
double RunRound(const torvex::PlatformMover& mover, long& grounded) {
  std::vector<torvex::PlatformBody> bodies = MakeBodies();
  const float dt = 1.0f / 60.0f;
  const auto start = std::chrono::steady_clock::now();
  for (int step = 0; step < kSteps; ++step) {
    for (torvex::PlatformBody& body : bodies) {
      body.vy = std::min(body.vy + 1400.0f * dt, 480.0f);
      const torvex::PlatformMoveResult result = mover.Move(body, dt, false);
      if (result.hitWall) body.vx = body.hitWallLeft ? 150.0f : -150.0f;
      if (body.onGround) ++grounded;
    }
  }
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(end - start).count();
}

void BM_MoverSlopesAgainstFlat(benchmark::State& state) {
  const torvex::TileMap2D slope_map = MakeMap(true);
  const torvex::TileMap2D flat_map = MakeMap(false);
  torvex::TileCollisionView slope_view;
  slope_view.Bind(&slope_map);
  torvex::TileCollisionView flat_view;
  flat_view.Bind(&flat_map);
  const double moves = static_cast<double>(kBodies) * kSteps;
  std::vector<double> slope_rate;
  std::vector<double> flat_rate;
  std::vector<double> ratios;
  long slope_grounded = 0;
  long flat_grounded = 0;
  for (auto _ : state) {
    slope_grounded = 0;
    flat_grounded = 0;
    const double slope_s = RunRound(torvex::PlatformMover{&slope_view, nullptr}, slope_grounded);
    const double flat_s = RunRound(torvex::PlatformMover{&flat_view, nullptr}, flat_grounded);
    slope_rate.push_back(moves / slope_s);
    flat_rate.push_back(moves / flat_s);
    ratios.push_back(slope_s / flat_s);
  }
  state.counters["slope_steps_per_s_median"] = torvex_bench::Median(slope_rate);
  state.counters["slope_steps_per_s_min"] = *std::min_element(slope_rate.begin(), slope_rate.end());
  state.counters["slope_steps_per_s_max"] = *std::max_element(slope_rate.begin(), slope_rate.end());
  state.counters["flat_steps_per_s_median"] = torvex_bench::Median(flat_rate);
  state.counters["flat_steps_per_s_min"] = *std::min_element(flat_rate.begin(), flat_rate.end());
  state.counters["flat_steps_per_s_max"] = *std::max_element(flat_rate.begin(), flat_rate.end());
  state.counters["ratio_first"] = ratios.front();
  state.counters["ratio_median"] = torvex_bench::Median(ratios);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["slope_grounded_share"] = static_cast<double>(slope_grounded) / moves;
  state.counters["flat_grounded_share"] = static_cast<double>(flat_grounded) / moves;
  state.counters["load_1min"] = torvex_bench::OneMinuteLoad();
}
BENCHMARK(BM_MoverSlopesAgainstFlat)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
