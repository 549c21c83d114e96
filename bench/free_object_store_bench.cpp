// One fixed step of the free mode's object store with 4096 objects and 4096
// running tweens (one "x" tween each, easing out_cubic, long enough not to
// end), next to a plain loop that eases the same 4096 values over a flat
// array in the same run; "ratio" is the store's step time over the loop's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "runtime/game2d/free_object_store.h"
#include "runtime/game2d/sprites/sprite_commands.h"
#include "runtime/game2d/sprites/tweens.h"

namespace {

constexpr int kFreeBenchObjects = 4096;
constexpr float kFreeBenchStep = 1.0f / 60.0f;
constexpr float kFreeBenchSeconds = 1.0e6f;

struct PlainTween {
  float from, to, elapsed, duration, value;
};

void BM_FreeStoreStepAgainstPlainLoop(benchmark::State& state) {
  torvex::Game2DObjectStore store;
  std::string error;
  const std::vector<torvex::SpriteCommand> request = {{0, 1000.0f, false}};
  std::vector<PlainTween> plain;
  for (int i = 0; i < kFreeBenchObjects; ++i) {
    const std::string name = "o" + std::to_string(i);
    store.AddRect(name, static_cast<float>(i % 64), static_cast<float>(i / 64), 4, 4, 0xFFFFFF, 1, i % 100, &error);
    store.StartTweens(name, request, kFreeBenchSeconds, 5, "");
    plain.push_back({static_cast<float>(i % 64), 1000.0f, 0, kFreeBenchSeconds, 0});
  }
  if (store.TweenCount() != static_cast<std::size_t>(kFreeBenchObjects)) {
    state.SkipWithError("the store did not take every tween");
    return;
  }
  std::vector<double> store_ms, plain_ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    store.Step(kFreeBenchStep);
    const auto middle = std::chrono::steady_clock::now();
    for (PlainTween& t : plain) {
      t.elapsed += kFreeBenchStep;
      t.value = static_cast<float>(t.from + (t.to - t.from) * torvex::game2d::Ease(5, t.elapsed / t.duration));
    }
    const auto end = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(plain.data());
    store_ms.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
    plain_ms.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
  }
  const double store_median = torvex_bench::Median(store_ms), plain_median = torvex_bench::Median(plain_ms);
  state.counters["store_step_ms"] = store_median;
  state.counters["plain_loop_ms"] = plain_median;
  state.counters["ratio"] = plain_median > 0 ? store_median / plain_median : 0;
  state.counters["load"] = torvex_bench::OneMinuteLoad();
}
BENCHMARK(BM_FreeStoreStepAgainstPlainLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
