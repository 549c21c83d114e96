// Reading a large tile map: a written 1024 x 1024 map with 8 tile layers, a
// collision layer and 2048 objects through the whole reader, against a plain
// pass that only splits the same text into lines and counts the commas.
// Reports the median and range of each (milliseconds), "ratio" (reader
// median over the plain pass's median) and the machine's one-minute load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_figures.h"
#include "runtime/core/pcg32.h"
#include "runtime/game2d/worlds/tile_map_reader.h"
#include "tools/tile_map_writer.h"

namespace {

// Builds the map in memory and has the writer turn it into text, so the reader is fed the writer's
// own format. The generator is drawn from in a fixed order: layers, then collision, then objects;
// moving a step changes all the content after it.
std::string MakeLargeMapText() {
  torvex::TileMap2D map;
  map.width = 1024;
  map.height = 1024;
  map.tilesets.resize(1);
  map.tilesets[0].name = "tiles";
  map.tilesets[0].image = "tiles.png";
  torvex::Pcg32 rng;
  for (int i = 0; i < 8; ++i) {
    map.AddLayer("layer" + std::to_string(i), "tiles");
    for (std::uint32_t& cell : map.layers.back().cells) {
      const std::uint32_t draw = rng.Next();
      // One draw decides everything: a multiple of 4 leaves the cell empty, otherwise the tile is
      // 1 to 200 and bit 8 flips it. A draw of 457 gives tile 58, flipped. As 200 is itself a
      // multiple of 4, tiles 1, 5, 9 and so on up to 197 never occur.
      cell = (draw % 4 == 0) ? 0u : (1u + draw % 200u) | ((draw & 0x100u) != 0 ? torvex::kTileFlipH : 0u);
    }
  }
  map.collision.assign(1024u * 1024u, 0);
  map.hasCollision = true;
  for (std::uint8_t& code : map.collision) code = static_cast<std::uint8_t>(rng.Next() % 3);
  for (int i = 0; i < 2048; ++i) {
    torvex::MapObject2D object;
    object.kind = i % 2 == 0 ? "enemy" : "item";
    object.name = "o" + std::to_string(i);
    object.named = true;
    object.x = rng.NextUniform() * 16384.0f;
    object.y = rng.NextUniform() * 16384.0f;
    // Object 9, for example, is an item named "o9" with hp "2".
    object.properties = {{"hp", std::to_string(i % 7)}};
    map.objects.push_back(object);
  }
  return torvex::testing::WriteTileMapText(map);
}

// Scans in place without copying: "1,2\n3" gives the lines "1,2" and "3" and returns 1. Empty text
// returns 0.
std::size_t PlainPass(std::string_view text) {
  std::size_t commas = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    commas += static_cast<std::size_t>(std::count(line.begin(), line.end(), ','));
    // Steps past the newline, which would otherwise be found again forever; after an unterminated
    // last line it lands beyond the size and ends the loop.
    start = end + 1;
  }
  return commas;
}

// The text is made once, outside the timed rounds, while each round reads into a fresh map and
// problem list.
void BM_ReadLargeMapAgainstLineSplit(benchmark::State& state) {
  const std::string text = MakeLargeMapText();
  std::vector<double> reader_ms;
  std::vector<double> plain_ms;
  for (auto _ : state) {
    torvex::TileMap2D map;
    std::vector<torvex::TileMapProblem> problems;
    auto start = std::chrono::steady_clock::now();
    const bool ok = torvex::ReadTileMap(text, map, problems);
    auto middle = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(PlainPass(text));
    auto end = std::chrono::steady_clock::now();
    // Checked after the last clock reading, so it costs neither side time. The early return also
    // keeps the minimum and maximum below from dereferencing an empty vector.
    if (!ok || !problems.empty() || map.objects.size() != 2048) {
      state.SkipWithError("the written map did not read cleanly");
      return;
    }
    reader_ms.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
    plain_ms.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
  }
  state.counters["text_MiB"] = static_cast<double>(text.size()) / (1024.0 * 1024.0);
  state.counters["reader_median_ms"] = torvex_bench::Median(reader_ms);
  state.counters["reader_min_ms"] = *std::min_element(reader_ms.begin(), reader_ms.end());
  state.counters["reader_max_ms"] = *std::max_element(reader_ms.begin(), reader_ms.end());
  state.counters["plain_median_ms"] = torvex_bench::Median(plain_ms);
  state.counters["plain_min_ms"] = *std::min_element(plain_ms.begin(), plain_ms.end());
  state.counters["plain_max_ms"] = *std::max_element(plain_ms.begin(), plain_ms.end());
  state.counters["ratio"] = torvex_bench::Median(reader_ms) / torvex_bench::Median(plain_ms);
  state.counters["load_1min"] = torvex_bench::OneMinuteLoad();
}
// The fixed count gives seven samples a side, however long a round takes.
BENCHMARK(BM_ReadLargeMapAgainstLineSplit)->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

BENCHMARK_MAIN();
