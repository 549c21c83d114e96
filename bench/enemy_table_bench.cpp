// An enemy table of 10,000 to 1,000,000 rows read into shoot-'em-up types
// by Game2D.defineEnemiesFromTable (Game2DHost::DefineEnemiesFromTable),
// each row a new name: the table read from its text, then every row made a
// type. Each size runs 5 rounds; it reports the median and range
// (milliseconds), the median per 1,000 rows, "ratio_to_10k" (that per-row
// median over the 10,000-row run's, taken first in the same sitting: about
// 1 when the time grows with the rows alone) and the one-minute load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "game2d/game2d_test_sources.h"
#include "game2d/picture_platform_stub.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/worlds/mode_worlds.h"

namespace {

constexpr int kRounds = 5;
double g_per_1k_rows_at_10k = 0.0;

std::string MakeEnemyTable(int rows) {
  std::string text = "id,hp,speed,score,kind\n";
  text.reserve(static_cast<std::size_t>(rows) * 32);
  for (int i = 0; i < rows; ++i) {
    text += "foe" + std::to_string(i) + "," + std::to_string(1 + i % 9) + "," + std::to_string(40 + i % 80) + "," +
            std::to_string(i % 500) + ",\n";
  }
  return text;
}

void BM_EnemyTableRows(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  torvex::testing::PicturePlatformStub platform;
  torvex::testing::MapTextSource texts;
  // A name of its own for each size: the host keeps the tables it read.
  const std::string table = "foes" + std::to_string(rows) + ".csv";
  texts.texts["table/" + table] = MakeEnemyTable(rows);
  torvex::Game2DHost& host = torvex::Game2DHost::Instance();
  torvex::SetGame2DLogSink([](const char*) {});
  host.SetPlatform(&platform);
  host.SetTextSource(&texts);
  std::vector<double> ms;
  for (auto _ : state) {
    host.End();
    if (!host.BeginMode(320, 180, 60, torvex::kGame2DShmup)) {
      state.SkipWithError("the shoot-'em-up mode did not begin");
      break;
    }
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    const std::int32_t defined = host.DefineEnemiesFromTable(table, &error);
    const auto end = std::chrono::steady_clock::now();
    if (defined != rows) {
      state.SkipWithError(("defined " + std::to_string(defined) + " types: " + error).c_str());
      break;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  host.End();
  host.SetTextSource(nullptr);
  host.SetPlatform(nullptr);
  if (ms.empty()) return;
  const double median = torvex_bench::Median(ms);
  const double per_1k = median / (rows / 1000.0);
  if (rows == 10000) g_per_1k_rows_at_10k = per_1k;
  state.counters["median_ms"] = median;
  state.counters["min_ms"] = *std::min_element(ms.begin(), ms.end());
  state.counters["max_ms"] = *std::max_element(ms.begin(), ms.end());
  state.counters["per_1k_rows_ms"] = per_1k;
  if (g_per_1k_rows_at_10k > 0) state.counters["ratio_to_10k"] = per_1k / g_per_1k_rows_at_10k;
  state.counters["load_1min"] = torvex_bench::OneMinuteLoad();
}
BENCHMARK(BM_EnemyTableRows)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Arg(300000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRounds);

}  // namespace

BENCHMARK_MAIN();
