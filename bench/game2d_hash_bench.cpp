// Broad phase of the 2D worlds: queries per second of the spatial hash for
// 4,000 circles (each circle's box asked against all others, then the exact
// circle test), next to a brute-force scan of every pair in the same run;
// "ratio" is hash queries per second over brute-force queries per second.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/worlds/spatial_hash.h"

namespace {

constexpr int kCircleCount = 4000;

std::vector<torvex::Circle2D> MakeCircles() {
  torvex::Pcg32 rng;
  std::vector<torvex::Circle2D> circles;
  for (int i = 0; i < kCircleCount; ++i) {
    circles.push_back({rng.NextUniform() * 1920.0f, rng.NextUniform() * 1080.0f,
                       2.0f + rng.NextUniform() * 14.0f});
  }
  return circles;
}

torvex::Box2D BoxOf(const torvex::Circle2D& c) {
  return {c.x - c.radius, c.y - c.radius, c.x + c.radius, c.y + c.radius};
}

void BM_HashAgainstBruteForce(benchmark::State& state) {
  const std::vector<torvex::Circle2D> circles = MakeCircles();
  torvex::SpatialHash2D hash(32.0f);
  std::vector<torvex::SpatialEntry2D> found;
  double hash_seconds = 0.0;
  double brute_seconds = 0.0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    hash.Clear();
    for (int i = 0; i < kCircleCount; ++i) hash.Insert(i, BoxOf(circles[i]), 1);
    std::int64_t hash_pairs = 0;
    for (int i = 0; i < kCircleCount; ++i) {
      found.clear();
      hash.Query(BoxOf(circles[i]), 1, found);
      for (const auto& e : found) hash_pairs += e.id != i && torvex::CirclesOverlap(circles[i], circles[e.id]);
    }
    auto middle = std::chrono::steady_clock::now();
    std::int64_t brute_pairs = 0;
    for (int i = 0; i < kCircleCount; ++i) {
      for (int j = 0; j < kCircleCount; ++j) brute_pairs += j != i && torvex::CirclesOverlap(circles[i], circles[j]);
    }
    auto end = std::chrono::steady_clock::now();
    if (hash_pairs != brute_pairs) {
      state.SkipWithError("the hash and the scan found different pairs");
      return;
    }
    benchmark::DoNotOptimize(hash_pairs);
    hash_seconds += std::chrono::duration<double>(middle - start).count();
    brute_seconds += std::chrono::duration<double>(end - middle).count();
    ++rounds;
  }
  const double queries = static_cast<double>(rounds) * kCircleCount;
  state.counters["hash_queries_per_s"] = queries / hash_seconds;
  state.counters["brute_queries_per_s"] = queries / brute_seconds;
  state.counters["ratio"] = brute_seconds / hash_seconds;
}
BENCHMARK(BM_HashAgainstBruteForce)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
