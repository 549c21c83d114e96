// Cost of the 2D frame profiler: runs of 600 frames of the same synthetic
// frame work (six timed phases, the accumulators, the frame counters), once
// with the profiler in CSV mode (the rows written when the run ends) and
// once with it off, alternating; "ratio" is the median profiled run time
// over the median plain one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "runtime/game2d/tools/frame_profiler.h"

namespace {

constexpr int kBenchFrames = 600;
std::string g_benchSwitch;

std::optional<std::string> BenchSwitch(std::string_view) { return g_benchSwitch; }
bool BenchAllow() { return true; }

// Some tens of microseconds of arithmetic, as a frame's own work.
double BenchWork(int frame) {
  double sum = 0;
  for (int i = 1; i < 4000; ++i) sum += std::sqrt(static_cast<double>(i + frame));
  return sum;
}

double BenchRun(torvex::FrameProfiler& profiler) {
  const auto start = std::chrono::steady_clock::now();
  double sink = 0;
  profiler.BeginFrame();
  for (int frame = 0; frame < kBenchFrames; ++frame) {
    for (std::int32_t phase = 0; phase < static_cast<std::int32_t>(torvex::kProfilePhases); ++phase) {
      const torvex::PhaseTimer timer(profiler, phase);
      sink += BenchWork(frame + phase) * 1e-9;
    }
    profiler.Add(torvex::kProfileUi, 0.01);
    torvex::FrameSample counters;
    counters.freeSprites = frame;
    profiler.EndFrame(counters);
    profiler.BeginFrame();
  }
  profiler.EndRun();
  benchmark::DoNotOptimize(sink);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ProfilerCsvAgainstOff(benchmark::State& state) {
  const std::filesystem::path csv = std::filesystem::temp_directory_path() / "torvex_profiler_bench.csv";
  std::vector<double> profiled, plain;
  for (auto _ : state) {
    std::filesystem::remove(csv);
    torvex::FrameProfiler on(&BenchSwitch), off(&BenchSwitch);
    on.SetGate(&BenchAllow);
    off.SetGate(&BenchAllow);
    g_benchSwitch = csv.string();
    on.Init();
    g_benchSwitch = "0";
    off.Init();
    if (!on.CsvMode() || off.Enabled()) {
      state.SkipWithError("the switch did not choose the modes");
      return;
    }
    profiled.push_back(BenchRun(on));
    plain.push_back(BenchRun(off));
  }
  std::filesystem::remove(csv);
  const double on_s = torvex_bench::Median(profiled), off_s = torvex_bench::Median(plain);
  state.counters["profiled_ms_per_frame"] = on_s * 1000.0 / kBenchFrames;
  state.counters["plain_ms_per_frame"] = off_s * 1000.0 / kBenchFrames;
  state.counters["ratio"] = off_s > 0 ? on_s / off_s : 0;
  state.counters["load"] = torvex_bench::OneMinuteLoad();
}
BENCHMARK(BM_ProfilerCsvAgainstOff)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
