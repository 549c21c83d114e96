// CPU time of one particle frame (motion step plus drawing into the
// 1280x720 canvas) with 500 snow particles, next to an idle slot's frame
// (clearing only), in the same run; and the frame of a definition of 500
// huge sakura petals (each value within its clamps) against the sample
// game's stardust, both read by the definition reader and painted within
// one frame's budget as the frame tick paints them.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/files.h"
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

constexpr const char* kHeavyDefinition =
    R"({"preset":"sakura","count":500,"size":[256,256],"scaleOverLife":[20,20],"alphaOverLife":[1,1]})";

std::string StardustDefinition() {
  std::vector<std::uint8_t> bytes;
  torvex::ReadWholeFile(TORVEX_SOURCE_ROOT "/examples/sample/particle/stardust.json", &bytes);
  return std::string(bytes.begin(), bytes.end());
}

void DefinitionFrame(benchmark::State& state, const std::string& text) {
  torvex::ParticleSettings settings;
  std::string error;
  if (!torvex::ParseParticleSettings(text, &settings, &error)) {
    state.SkipWithError(("definition refused: " + error).c_str());
    return;
  }
  torvex::ParticleEmitter emitter;
  torvex::ApplyParticleSettings(emitter, settings);
  torvex::StartParticleEmitter(emitter, settings.preset, settings.count, 12345);
  torvex::ParticleCanvas canvas;
  const int blend = settings.blend > 0 ? settings.blend : 0;
  int skipped = 0;
  for (auto _ : state) {
    torvex::StepParticleEmitter(emitter, 16.0f);
    torvex::PrepareParticleCanvas(canvas, blend, emitter.r, emitter.g, emitter.b);
    torvex::ParticlePaintBudget budget;
    torvex::PaintParticles(canvas, emitter, nullptr, &budget);
    skipped = budget.skipped;
    benchmark::DoNotOptimize(canvas.pixels.data());
  }
  state.counters["particles"] = static_cast<double>(emitter.particles.size());
  state.counters["undrawn"] = static_cast<double>(skipped);
}

void BM_HeavyDefinitionFrame(benchmark::State& state) { DefinitionFrame(state, kHeavyDefinition); }
void BM_StardustFrame(benchmark::State& state) { DefinitionFrame(state, StardustDefinition()); }
BENCHMARK(BM_HeavyDefinitionFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_StardustFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
