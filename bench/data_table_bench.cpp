// Reading a 10,000-row typed table (a quoted text column with commas and
// doubled quotes, numbers, a comment line every 100 rows) through the whole
// table parser, against a plain pass that only splits the same text at
// line ends and commas. Reports the median and range of each
// (milliseconds), "ratio" (parser median over the plain pass's median) and
// the machine's one-minute load.
//
// Then whole table files as a 2D game's table load reads them, 5 rounds
// each: 16 MiB of one-character rows (8.4 million rows of a few keys), the
// typed rows above with distinct keys up to 16 MiB, and up to 1 MiB. Each
// reports the parse's median and range (milliseconds), the memory the table
// holds and the growth of the resident memory's peak over the first round's
// parse (MiB), for a ratio to another build's run of the same benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_figures.h"
#include "runtime/core/pcg32.h"
#include "runtime/game2d/tables/data_table.h"

namespace {

constexpr int kRowCount = 10000;

// The typed table's rows, each with a key of its own, while the text stays
// within `max_bytes` and under `max_rows` rows.
std::string MakeTableText(std::size_t max_bytes = std::string::npos, int max_rows = kRowCount) {
  torvex::Pcg32 rng;
  std::string text = "id,name!,hp:int[1..999],rate:float[0..1],boss:bool,kind:enum(a|b|c),note\n";
  std::string row;
  for (int i = 0; i < max_rows; ++i) {
    row.clear();
    if (i % 100 == 0) row += "# group " + std::to_string(i / 100) + "\n";
    row += "e" + std::to_string(i) + ", enemy " + std::to_string(i) + " ," + std::to_string(1 + rng.Next() % 999) +
           "," + std::to_string(rng.NextUniform()) + "," + (rng.Next() % 2 == 0 ? "yes" : "no") + "," +
           static_cast<char>('a' + rng.Next() % 3) + ",\"says \"\"hi\"\", then waits\"\n";
    if (text.size() + row.size() > max_bytes) break;
    text += row;
  }
  return text;
}

// A table file of the most bytes a table may hold, each row one character of
// four: millions of rows share each key.
std::string MakeDenseText() {
  std::string text = "k\n";
  text.reserve(torvex::kMaxTableFileBytes);
  for (std::size_t i = 0; text.size() + 2 <= torvex::kMaxTableFileBytes; ++i) {
    text += static_cast<char>('a' + i % 4);
    text += '\n';
  }
  return text;
}

// A line of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); -1 when unread.
double StatusKiB(const char* name) {
  double kib = -1.0;
  if (std::FILE* file = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, file) != nullptr) {
      if (std::strncmp(line, name, std::strlen(name)) == 0) {
        kib = std::atof(line + std::strlen(name));
        break;
      }
    }
    std::fclose(file);
  }
  return kib;
}

// Sets the resident memory's peak back to what is resident now.
void ResetPeakResident() {
  if (std::FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", file);
    std::fclose(file);
  }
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

void ParseTableFile(benchmark::State& state, const std::string& text, const char* first_key) {
  std::vector<double> parse_ms;
  double held_mib = 0;
  double peak_mib = -1;
  for (auto _ : state) {
    auto table = std::make_unique<torvex::DataTable>();
    std::string error;
    const bool first_round = parse_ms.empty();
    if (first_round) ResetPeakResident();
    const double resident_kib = StatusKiB("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    const bool ok = table->Parse("bench", text, &error);
    const auto end = std::chrono::steady_clock::now();
    if (first_round && resident_kib >= 0) peak_mib = (StatusKiB("VmHWM:") - resident_kib) / 1024.0;
    if (!ok || table->RowIndex(first_key) != 0) {
      state.SkipWithError("the written table did not read cleanly");
      return;
    }
    parse_ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    held_mib = static_cast<double>(table->HeldBytes()) / (1024.0 * 1024.0);
    state.counters["rows"] = table->RowCount();
  }
  state.counters["text_MiB"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
  state.counters["parse_median_ms"] = torvex_bench::Median(parse_ms);
  state.counters["parse_min_ms"] = *std::min_element(parse_ms.begin(), parse_ms.end());
  state.counters["parse_max_ms"] = *std::max_element(parse_ms.begin(), parse_ms.end());
  state.counters["held_MiB"] = held_mib;
  state.counters["peak_growth_MiB"] = peak_mib;
  state.counters["load_1min"] = torvex_bench::OneMinuteLoad();
}

void BM_DenseOneCharacterRows16MiB(benchmark::State& state) {
  static const std::string text = MakeDenseText();
  ParseTableFile(state, text, "a");
}
BENCHMARK(BM_DenseOneCharacterRows16MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TypedDistinctKeys16MiB(benchmark::State& state) {
  static const std::string text = MakeTableText(torvex::kMaxTableFileBytes, 1 << 30);
  ParseTableFile(state, text, "e0");
}
BENCHMARK(BM_TypedDistinctKeys16MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TypedDistinctKeys1MiB(benchmark::State& state) {
  static const std::string text = MakeTableText(std::size_t{1} << 20, 1 << 30);
  ParseTableFile(state, text, "e0");
}
BENCHMARK(BM_TypedDistinctKeys1MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
