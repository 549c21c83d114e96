// One FX shape built with the cache missing (rasterised, stored, quantised)
// next to the same shape read back from the cache, in the same run: a ring
// of radius 150 like the one a 1920x1080 client gets from the design-space
// FX.circle(id, 640, 360, 100), a 24-ray burst, and a damage number in
// the stroke font at that client size.
#include <benchmark/benchmark.h>

#include "runtime/effects/fx/fx_shapes.h"
#include "runtime/effects/fx/fx_text_shapes.h"

namespace {

void BuildBenchShape(int kind, torvex::FxCoverage* buffer, torvex::FxShapeRect* rect) {
  if (kind == 0) {
    torvex::BuildCircleShape(960.25f, 540.5f, 150, 6, 0.5f, buffer, rect);
  } else if (kind == 1) {
    torvex::BuildRadialShape(960.25f, 540.5f, 60, 220, 24, 4.5f, 0.6f, buffer, rect);
  } else {
    torvex::BuildTextShape("1234", 960.25f, 540.5f, 84, 0, 0.25f, 0.12f, buffer, rect);
  }
}

void BM_FxShapeCacheMiss(benchmark::State& state) {
  torvex::FxCoverage buffer;
  torvex::FxShapeRect rect;
  for (auto _ : state) {
    torvex::GetFxShapeCache().Clear();
    BuildBenchShape(static_cast<int>(state.range(0)), &buffer, &rect);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["pixels"] = static_cast<double>(buffer.size());
}

void BM_FxShapeCacheHit(benchmark::State& state) {
  torvex::FxCoverage buffer;
  torvex::FxShapeRect rect;
  torvex::GetFxShapeCache().Clear();
  BuildBenchShape(static_cast<int>(state.range(0)), &buffer, &rect);
  for (auto _ : state) {
    BuildBenchShape(static_cast<int>(state.range(0)), &buffer, &rect);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["pixels"] = static_cast<double>(buffer.size());
}

// Arg 0: the ring; arg 1: the burst.
BENCHMARK(BM_FxShapeCacheMiss)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FxShapeCacheHit)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
