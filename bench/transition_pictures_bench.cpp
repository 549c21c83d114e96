// Built-in rule pictures and speed-line frames, computed pixel by pixel on
// the main thread when a transition's layers are made.
#include <benchmark/benchmark.h>

#include "runtime/effects/transition_pictures_service.h"

namespace {

void BM_RulePicture(benchmark::State& state, const char* name) {
  torvex::BgraPicture picture;
  for (auto _ : state) {
    benchmark::DoNotOptimize(torvex::GenerateBuiltinRuleImage(name, 1, picture));
  }
}
BENCHMARK_CAPTURE(BM_RulePicture, iris, "@iris")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RulePicture, clock, "@clock")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RulePicture, shatter_64, "@shatter_64")->Unit(benchmark::kMillisecond);

void BM_SpeedLines(benchmark::State& state) {
  std::int32_t frame = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(torvex::GenerateSpeedLinesImage(0xFFFFFF, 1, frame++ % 6).pixels.data());
  }
}
BENCHMARK(BM_SpeedLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
