// RPG done names: "done." lookups through RpgState::Resolve over a state
// with 65536 marked names, against a linear scan of the same ordered list.
// Each round looks up 4096 names, half marked (spread over the list) and
// half not. Reports nanoseconds per lookup of each side, "ratio" (scan over
// Resolve) of the first round, the median and range of 5 rounds, and the
// machine's one-minute load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "runtime/genres/rpg/rpg_state.h"

namespace {

constexpr int kNames = 65536;
constexpr int kLookups = 4096;

void BM_DoneLookupAgainstScan(benchmark::State& state) {
  torvex::rpg::RpgState rpg;
  for (int i = 0; i < kNames; ++i) rpg.MarkDone("quest_" + std::to_string(i) + "_done");
  std::vector<std::string> keys;
  std::vector<std::string> bare;
  for (int i = 0; i < kLookups; ++i) {
    const int n = (i % 2 == 0) ? (i * 16) % kNames : kNames + i;
    bare.push_back("quest_" + std::to_string(n) + "_done");
    keys.push_back("done." + bare.back());
  }
  std::vector<double> resolve_ns;
  std::vector<double> scan_ns;
  std::vector<double> ratios;
  for (auto _ : state) {
    double found_resolve = 0;
    double found_scan = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& key : keys) {
      double out = 0;
      rpg.Resolve(key, &out);
      found_resolve += out;
    }
    const auto middle = std::chrono::steady_clock::now();
    for (const std::string& name : bare) {
      found_scan += std::find(rpg.doneOrder.begin(), rpg.doneOrder.end(), name) != rpg.doneOrder.end() ? 1 : 0;
    }
    const auto end = std::chrono::steady_clock::now();
    if (found_resolve != found_scan) state.SkipWithError("the two sides disagree");
    benchmark::DoNotOptimize(found_resolve);
    const double r = std::chrono::duration<double, std::nano>(middle - start).count() / kLookups;
    const double s = std::chrono::duration<double, std::nano>(end - middle).count() / kLookups;
    resolve_ns.push_back(r);
    scan_ns.push_back(s);
    ratios.push_back(s / r);
  }
  state.counters["resolve_ns_median"] = torvex_bench::Median(resolve_ns);
  state.counters["resolve_ns_min"] = *std::min_element(resolve_ns.begin(), resolve_ns.end());
  state.counters["resolve_ns_max"] = *std::max_element(resolve_ns.begin(), resolve_ns.end());
  state.counters["scan_ns_median"] = torvex_bench::Median(scan_ns);
  state.counters["scan_ns_min"] = *std::min_element(scan_ns.begin(), scan_ns.end());
  state.counters["scan_ns_max"] = *std::max_element(scan_ns.begin(), scan_ns.end());
  state.counters["ratio_first"] = ratios.front();
  state.counters["ratio_median"] = torvex_bench::Median(ratios);
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["load_1min"] = torvex_bench::OneMinuteLoad();
}

}  // namespace

BENCHMARK(BM_DoneLookupAgainstScan)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
