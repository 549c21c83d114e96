// CPU time of one particle frame (motion step plus drawing into the
// 1280x720 canvas) with 500 snow particles, next to an idle slot's frame
// (clearing only), in the same run.
#include <benchmark/benchmark.h>

#include "runtime/effects/particles/particle_canvas.h"

namespace {

void BM_ParticleFrame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  torvex::ParticleEmitter emitter;
  torvex::ParticleCanvas canvas;
  if (count > 0) torvex::StartParticleEmitter(emitter, 0, count, 12345);
  for (auto _ : state) {
    if (count > 0) torvex::StepParticleEmitter(emitter, 16.0f);
    torvex::PrepareParticleCanvas(canvas, 0, emitter.r, emitter.g, emitter.b);
    torvex::PaintParticles(canvas, emitter, nullptr);
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
  state.counters["particles"] = static_cast<double>(emitter.particles.size());
}
BENCHMARK(BM_ParticleFrame)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
