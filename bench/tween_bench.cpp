// The step of the free mode's running tweens: a store with 4096 objects and
// one out_cubic "x" tween each (long enough not to end) against one with
// 64, stepped in alternate rounds of the same run. Figures per round in
// microseconds: the median and range of each, the machine's load and
// "ratio", the 4096-tween median over the 64-tween one (64 times the work:
// near 64 when the step grows with the tweens alone).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "runtime/game2d/free_object_store.h"
#include "runtime/game2d/sprites/sprite_commands.h"

namespace {

constexpr float kTweenBenchStep = 1.0f / 60.0f;

bool FillTweenBenchStore(torvex::Game2DObjectStore& store, int count) {
  std::string error;
  const std::vector<torvex::SpriteCommand> command = {{0, 1000.0f, false}};
  for (int i = 0; i < count; ++i) {
    const std::string name = "o" + std::to_string(i);
    if (!store.AddRect(name, static_cast<float>(i % 64), static_cast<float>(i / 64), 4, 4, 0xFFFFFF, 1, i % 100,
                       &error)) {
      return false;
    }
    store.StartTweens(name, command, 1.0e6f, 5, "");
  }
  return store.TweenCount() == static_cast<std::size_t>(count);
}

double TweenBenchStepUs(torvex::Game2DObjectStore& store) {
  const auto start = std::chrono::steady_clock::now();
  store.Step(kTweenBenchStep);
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void BM_TweenStep4096Against64(benchmark::State& state) {
  torvex::Game2DObjectStore many, few;
  if (!FillTweenBenchStore(many, 4096) || !FillTweenBenchStore(few, 64)) {
    state.SkipWithError("the store did not take every tween");
    return;
  }
  std::vector<double> many_us, few_us;
  for (auto _ : state) {
    many_us.push_back(TweenBenchStepUs(many));
    few_us.push_back(TweenBenchStepUs(few));
  }
  const double many_median = torvex_bench::Median(many_us), few_median = torvex_bench::Median(few_us);
  state.counters["us_4096_median"] = many_median;
  state.counters["us_4096_min"] = *std::min_element(many_us.begin(), many_us.end());
  state.counters["us_4096_max"] = *std::max_element(many_us.begin(), many_us.end());
  state.counters["us_64_median"] = few_median;
  state.counters["us_64_min"] = *std::min_element(few_us.begin(), few_us.end());
  state.counters["us_64_max"] = *std::max_element(few_us.begin(), few_us.end());
  state.counters["ratio"] = few_median > 0 ? many_median / few_median : 0;
  state.counters["load"] = torvex_bench::OneMinuteLoad();
}
BENCHMARK(BM_TweenStep4096Against64)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
