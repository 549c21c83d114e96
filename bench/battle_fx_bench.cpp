// Cost of expanding a full battle effect preset (128 lines with a condition
// and brace expressions each) next to a plain copy of the same lines, in the
// same run; and of working out the largest shatter (24 pieces: 72 shards and
// 24 cracks with their timelines) up to the hand-over to the shape items,
// and the screen form's shards at the same piece count.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "runtime/effects/battle/battle_fx_expand.h"
#include "runtime/effects/battle/battle_fx_runner.h"
#include "runtime/effects/battle/shatter_effect.h"
#include "runtime/render/battle_shatter.h"

namespace {

torvex::battle::BattleFxPreset FullPreset() {
  torvex::battle::BattleFxPreset preset{"bench", {{"power", "2"}}, {}};
  for (int i = 0; i < 128; ++i) {
    preset.lines.push_back("?crit fx_number dmg {x+" + std::to_string(i) + "} {y-(power*3)/2} {power*1.5} {id}_" +
                           std::to_string(i));
  }
  return preset;
}

void BM_ExpandPreset(benchmark::State& state) {
  const torvex::battle::BattleFxPreset preset = FullPreset();
  const std::vector<std::string> args = {"100", "200", "3", "crit=1", "id=hit1"};
  for (auto _ : state) {
    auto lines = torvex::battle::ExpandBattleFxPreset(preset, args, 1);
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(BM_ExpandPreset)->Unit(benchmark::kMicrosecond);

void BM_CopyPresetLines(benchmark::State& state) {
  const torvex::battle::BattleFxPreset preset = FullPreset();
  for (auto _ : state) {
    std::vector<torvex::battle::BattleFxRunLine> lines;
    lines.reserve(preset.lines.size());
    for (const std::string& line : preset.lines) lines.push_back({line, false});
    benchmark::DoNotOptimize(lines.data());
  }
}
BENCHMARK(BM_CopyPresetLines)->Unit(benchmark::kMicrosecond);

void BM_ShatterOverlay(benchmark::State& state) {
  std::size_t operations = 0;
  torvex::battle::BattleFxServices services;
  services.shape = [&](const std::string&, const std::string&, const std::vector<double>& values,
                       const std::string&) { operations += values.size(); };
  torvex::battle::SetBattleFxServicesForTesting(std::move(services));
  for (auto _ : state) {
    torvex::battle::ShatterOverlay("bench", 640, 360, 24, 7, 0xFFE8F4FFu, 1100);
    benchmark::DoNotOptimize(operations);
  }
  torvex::battle::SetBattleFxServicesForTesting({});
}
BENCHMARK(BM_ShatterOverlay)->Unit(benchmark::kMicrosecond);

void BM_BuildShatterShards(benchmark::State& state) {
  std::vector<torvex::ShatterShard> shards;
  for (auto _ : state) {
    torvex::BuildShatterShards(640, 360, 24, 7, &shards);
    benchmark::DoNotOptimize(shards.data());
  }
  state.counters["shards"] = static_cast<double>(shards.size());
}
BENCHMARK(BM_BuildShatterShards)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
