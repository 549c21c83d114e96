// Persistent 2D variables: 1,000 GameState.addPersist calls, each saving the
// system save of a private game folder, against 1,000 GameState.set calls on
// the game-state store. Reports microseconds per call of each side, "ratio"
// (addPersist over set) as the median and range of the rounds, and the
// machine's one-minute load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/system/system_save.h"
#include "runtime/script/game2d_system_hooks.h"
#include "runtime/script/system_script_engine.h"

namespace {

// Each round makes this many calls on either side, so the five fixed rounds come to 5,000
// addPersist and 5,000 set calls.
constexpr int kCalls = 1000;

using BenchValue = torvex::Game2DScriptBinding::Value;

// The argument lists are built by the caller beforehand, so no string building falls inside the
// timed span. The total is divided by the number of calls, so the list must not be empty.
double MicrosecondsPerCall(const char* method, const std::vector<std::vector<BenchValue>>& calls) {
  BenchValue out;
  const auto start = std::chrono::steady_clock::now();
  for (const std::vector<BenchValue>& args : calls) torvex::Game2DScriptBinding::Call("GameState", method, args, out);
  const auto end = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(out);
  return std::chrono::duration<double, std::micro>(end - start).count() / static_cast<double>(calls.size());
}

void BM_AddPersistAgainstSet(benchmark::State& state) {
  // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char pattern[] = "/tmp/persist-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string dir = pattern;
  std::filesystem::create_directories(dir + "/home");
  setenv("HOME", (dir + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir + "/home/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir + "/home/.local/share").c_str(), 1);
  torvex::ResetSaveLocationForTests();
  torvex::SetProgramFolderForTests(dir);
  torvex::ResetSystemSaveStateForTests();
  {
    // The inner block ends the engine's life before the clean-up below, so it is gone when its
    // folder is deleted.
    torvex::SystemScriptEngine engine;
    engine.RestoreConfigVars();
    torvex::Game2DHost::Instance().SetConfigAccess(&torvex::Game2DSystemHooks::GetConfigAccess());

    std::vector<std::vector<BenchValue>> persist_calls, set_calls;
    for (int i = 0; i < kCalls; ++i) {
      // The names repeat every eight calls: i = 9 gives "run1" again, so each name comes up 125
      // times a round. The set calls cycle through eight keys likewise, but with a new number each
      // time.
      persist_calls.push_back({BenchValue::Text("run" + std::to_string(i % 8))});
      set_calls.push_back({BenchValue::Text("v" + std::to_string(i % 8)), BenchValue::Number(i)});
    }
    std::vector<double> persist_us, set_us, ratios;
    for (auto _ : state) {
      // Both sides run back to back within a round and their ratio is taken per round, so a slow
      // spell of the machine tends to weigh on both. With 50 us against 0.5 us the round adds 100.
      const double p = MicrosecondsPerCall("addPersist", persist_calls);
      const double s = MicrosecondsPerCall("set", set_calls);
      persist_us.push_back(p);
      set_us.push_back(s);
      ratios.push_back(p / s);
    }
    // The host gets its pointer taken back while the engine still exists.
    torvex::Game2DHost::Instance().SetConfigAccess(nullptr);
    state.counters["addPersist_us_median"] = torvex_bench::Median(persist_us);
    state.counters["set_us_median"] = torvex_bench::Median(set_us);
    state.counters["ratio_median"] = torvex_bench::Median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["load_1min"] = torvex_bench::OneMinuteLoad();
  }
  torvex::GameState::Instance().Clear();
  torvex::ResetSystemSaveStateForTests();
  torvex::SetProgramFolderForTests("");
  torvex::ResetSaveLocationForTests();
  // Deleted last, once the program folder and the save location no longer refer to it.
  std::filesystem::remove_all(dir);
}
// The count is fixed, so the samples are five whatever the speed. The time the library prints per
// iteration covers both sides together, 2,000 calls; the counters hold the separate figures.
BENCHMARK(BM_AddPersistAgainstSet)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
