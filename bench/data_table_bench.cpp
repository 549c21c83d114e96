// Reading a 10,000-row typed table (a quoted text column with commas and
// doubled quotes, numbers, a comment line every 100 rows) through the whole
// table parser, against a plain pass that only splits the same text at
// line ends and commas. Reports the median and range of each
// (milliseconds), "ratio" (parser median over the plain pass's median) and
// the machine's one-minute load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_figures.h"
#include "runtime/core/pcg32.h"
#include "runtime/game2d/tables/data_table.h"

namespace {

constexpr int kRowCount = 10000;

std::string MakeTableText() {
  torvex::Pcg32 rng;
  std::string text = "id,name!,hp:int[1..999],rate:float[0..1],boss:bool,kind:enum(a|b|c),note\n";
  for (int i = 0; i < kRowCount; ++i) {
    if (i % 100 == 0) text += "# group " + std::to_string(i / 100) + "\n";
    text += "e" + std::to_string(i) + ", enemy " + std::to_string(i) + " ," + std::to_string(1 + rng.Next() % 999) +
            "," + std::to_string(rng.NextUniform()) + "," + (rng.Next() % 2 == 0 ? "yes" : "no") + "," +
            static_cast<char>('a' + rng.Next() % 3) + ",\"says \"\"hi\"\", then waits\"\n";
  }
  return text;
}

std::size_t PlainSplit(std::string_view text) {
  std::vector<std::string> cells;
  std::size_t count = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    cells.clear();
    std::size_t from = 0;
    for (;;) {
      const std::size_t comma = line.find(',', from);
      cells.emplace_back(line.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
    count += cells.size();
    start = end + 1;
  }
  return count;
}

void BM_ParseTableAgainstCommaSplit(benchmark::State& state) {
  const std::string text = MakeTableText();
  std::vector<double> parse_ms;
  std::vector<double> plain_ms;
  for (auto _ : state) {
    torvex::DataTable table;
    std::string error;
    auto start = std::chrono::steady_clock::now();
    const bool ok = table.Parse("bench", text, &error);
    auto middle = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(PlainSplit(text));
    auto end = std::chrono::steady_clock::now();
    if (!ok || table.RowCount() != kRowCount || table.GetText(0, 6) != "says \"hi\", then waits") {
      state.SkipWithError("the written table did not read cleanly");
      return;
    }
    parse_ms.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
    plain_ms.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
  }
  state.counters["text_KiB"] = static_cast<double>(text.size()) / 1024.0;
  state.counters["parse_median_ms"] = torvex_bench::Median(parse_ms);
  state.counters["parse_min_ms"] = *std::min_element(parse_ms.begin(), parse_ms.end());
  state.counters["parse_max_ms"] = *std::max_element(parse_ms.begin(), parse_ms.end());
  state.counters["plain_median_ms"] = torvex_bench::Median(plain_ms);
  state.counters["plain_min_ms"] = *std::min_element(plain_ms.begin(), plain_ms.end());
  state.counters["plain_max_ms"] = *std::max_element(plain_ms.begin(), plain_ms.end());
  state.counters["ratio"] = torvex_bench::Median(parse_ms) / torvex_bench::Median(plain_ms);
  state.counters["load_1min"] = torvex_bench::OneMinuteLoad();
}
BENCHMARK(BM_ParseTableAgainstCommaSplit)->Unit(benchmark::kMillisecond)->Iterations(15);

}  // namespace

BENCHMARK_MAIN();
