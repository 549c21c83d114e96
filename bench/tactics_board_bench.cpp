// Tactics board searches on the largest board: 128 x 128 cells of four
// terrains (walls, plains, cost 2 and cost 3) with 256 units spread over
// it. A round builds the move grid of 32 units, computes each one's reach
// with 60 move points (most of the board), finds a path from each to the
// far corner and builds one distance map towards every enemy; the same
// reaches also run through a textbook Dijkstra (std::priority_queue of
// pairs, no zones of control) over the grid's passable costs. Reports
// microseconds per reach of both, per path and per distance map, "ratio"
// (textbook over ours) of the first round, the median and range of 5
// rounds, and the machine's one-minute load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

#include "bench/bench_figures.h"
#include "bench/tactics_bench_board.h"
#include "runtime/core/pcg32.h"
#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/genres/tactics/tactics_board.h"
#include "runtime/genres/tactics/tactics_movement.h"

namespace {

constexpr int kSide = 128;
constexpr int kMovers = 32;

void TacBenchBoard(torvex::tac::TacticsBoard2D* board) {
  using namespace torvex::tac;
  torvex::bench::FillTacBenchBoard(board, kSide, 128, {2, 12, 16});
  for (int i = 0; board->Units().size() < kBoardMaxUnits && i < kSide * kSide; i += 61) {
    BoardUnit unit;
    unit.name = "u" + std::to_string(i);
    unit.side = static_cast<std::int32_t>(board->Units().size() % 3);
    unit.x = i % kSide;
    unit.y = i / kSide;
    unit.move = 60;
    unit.moveType = 0;
    board->AddUnit(unit);
  }
}

// Textbook Dijkstra bounded by the points; the number of cells reached.
int TacBenchTextbookReach(const torvex::tac::MoveGrid& grid, int start, const std::vector<std::uint8_t>& passable,
                          int points) {
  const int w = grid.Width();
  std::vector<int> dist(passable.size(), -1);
  using Item = std::pair<int, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  dist[static_cast<std::size_t>(start)] = 0;
  open.push({0, start});
  int reached = 0;
  while (!open.empty()) {
    const auto [d, cell] = open.top();
    open.pop();
    if (d != dist[static_cast<std::size_t>(cell)]) continue;
    ++reached;
    const int neighbours[4] = {cell - w, cell % w > 0 ? cell - 1 : -1, cell % w < w - 1 ? cell + 1 : -1, cell + w};
    for (const int n : neighbours) {
      if (n < 0 || static_cast<std::size_t>(n) >= passable.size() || passable[static_cast<std::size_t>(n)] == 0) continue;
      const int nd = d + passable[static_cast<std::size_t>(n)];
      if (nd <= points && (dist[static_cast<std::size_t>(n)] < 0 || nd < dist[static_cast<std::size_t>(n)])) {
        dist[static_cast<std::size_t>(n)] = nd;
        open.push({nd, n});
      }
    }
  }
  return reached;
}

void BM_TacticsBoardSearches(benchmark::State& state) {
  using namespace torvex::tac;
  TacticsBoard2D board;
  TacBenchBoard(&board);
  std::vector<std::int32_t> enemies;
  for (const BoardUnit& unit : board.Units()) {
    if (unit.side == 1) enemies.push_back(unit.x + unit.y * kSide);
  }
  std::vector<double> reach_us, textbook_us, path_us, map_us, ratios;
  std::size_t stops = 0;
  for (auto _ : state) {
    double reachTime = 0, textbookTime = 0, pathTime = 0, mapTime = 0;
    for (int m = 0; m < kMovers; ++m) {
      const auto index = static_cast<std::int32_t>(m * 7);
      const BoardUnit& unit = board.Units()[static_cast<std::size_t>(index)];
      MoveGrid grid;
      board.BuildMoveGrid(index, &grid);
      MoveRules rules = board.MoveRulesFor(index);
      rules.ignoreZoc = 1;  // as the textbook side
      ReachResult reach;
      const auto t0 = std::chrono::steady_clock::now();
      ComputeReach(grid, unit.x, unit.y, rules, &reach);
      const auto t1 = std::chrono::steady_clock::now();
      const int reached =
          TacBenchTextbookReach(grid, unit.x + unit.y * kSide, grid.PassableCosts(rules.passMask), rules.movePoints);
      const auto t2 = std::chrono::steady_clock::now();
      std::vector<std::int32_t> path;
      FindPath(grid, unit.x, unit.y, kSide - 1, kSide - 1, rules, &path);
      const auto t3 = std::chrono::steady_clock::now();
      std::vector<std::int32_t> distances;
      BuildDistanceMap(grid, enemies, rules, &distances);
      const auto t4 = std::chrono::steady_clock::now();
      const auto ours = static_cast<int>(std::count_if(reach.cost.begin(), reach.cost.end(), [](int c) { return c >= 0; }));
      if (ours != reached) state.SkipWithError("the two reaches disagree");
      stops += reach.stops.size();
      reachTime += std::chrono::duration<double, std::micro>(t1 - t0).count();
      textbookTime += std::chrono::duration<double, std::micro>(t2 - t1).count();
      pathTime += std::chrono::duration<double, std::micro>(t3 - t2).count();
      mapTime += std::chrono::duration<double, std::micro>(t4 - t3).count();
    }
    reach_us.push_back(reachTime / kMovers);
    textbook_us.push_back(textbookTime / kMovers);
    path_us.push_back(pathTime / kMovers);
    map_us.push_back(mapTime / kMovers);
    ratios.push_back(textbookTime / reachTime);
  }
  benchmark::DoNotOptimize(stops);
  auto report = [&state](const char* name, const std::vector<double>& values) {
    state.counters[std::string(name) + "_median"] = torvex_bench::Median(values);
    state.counters[std::string(name) + "_min"] = *std::min_element(values.begin(), values.end());
    state.counters[std::string(name) + "_max"] = *std::max_element(values.begin(), values.end());
  };
  report("reach_us", reach_us);
  report("textbook_us", textbook_us);
  report("path_us", path_us);
  report("map_us", map_us);
  state.counters["ratio_first"] = ratios.front();
  report("ratio", ratios);
  state.counters["load_1min"] = torvex_bench::OneMinuteLoad();
}

}  // namespace

BENCHMARK(BM_TacticsBoardSearches)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
