// Automatic control of one enemy phase on a 32 x 32 board of plains, cost
// 2 and cost 3 cells and a few walls, with 40 units (20 a side, mixed
// behaviours, 5 move points). A round copies the board, opens the enemy
// phase and decides every enemy unit in turn, carrying out each move so
// that the distance maps are rebuilt as in play; the judge scores an attack
// by the target's missing hit points and finds no heal, so the time is the
// control's own (maps, reaches, candidate loops). The same enemy units'
// reaches also run as a plain breadth-first search over the passable
// cells. The clock never advances, so no decision is hurried. Reports
// microseconds per enemy phase and per plain pass over the same units,
// "ratio" (control over plain) of the first round, the median and range of
// 9 rounds, and the machine's one-minute load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "bench/tactics_bench_board.h"
#include "runtime/core/pcg32.h"
#include "runtime/game2d/worlds/tile_map.h"
#include "runtime/genres/tactics/tactics_ai.h"
#include "runtime/genres/tactics/tactics_board.h"
#include "runtime/genres/tactics/tactics_movement.h"

namespace {

constexpr int kAiSide = 32;
constexpr int kAiUnitsPerSide = 20;

struct TacAiBenchJudge final : torvex::tac::ITacticsJudge2D {
  bool EvaluateAttack(const torvex::tac::TacticsBoard2D& board, std::int32_t, std::int32_t target, std::int32_t,
                      std::int32_t, const std::string&, torvex::tac::TacticsJudgement2D* out) const override {
    const torvex::tac::BoardUnit& t = board.Units()[static_cast<std::size_t>(target)];
    *out = torvex::tac::TacticsJudgement2D{};
    out->ok = true;
    out->score = t.maxHp - t.hp;
    return true;
  }
  bool FindHealSkill(const torvex::tac::TacticsBoard2D&, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     std::string*) const override {
    return false;
  }
  std::vector<std::string> AttackSkills(const torvex::tac::TacticsBoard2D&, std::int32_t) const override {
    return {"attack"};
  }
};

struct TacAiBenchStill final : torvex::tac::ITacticsAiClock {
  double NowMs() override { return 0.0; }
};

void TacAiBenchBoard(torvex::tac::TacticsBoard2D* board) {
  using namespace torvex::tac;
  torvex::bench::FillTacBenchBoard(board, kAiSide, 32, {1, 13, 17});
  const char* const behaviours[] = {"charge", "charge", "wait", "hold", "guard"};
  for (int side = 0; side < 2; ++side) {
    int placed = 0;
    for (int i = 0; placed < kAiUnitsPerSide && i < kAiSide * kAiSide; ++i) {
      BoardUnit unit;
      unit.name = "u" + std::to_string(side) + "_" + std::to_string(i);
      unit.side = side;
      unit.x = side == 0 ? i / kAiSide : kAiSide - 1 - i / kAiSide;
      unit.y = (i * 3) % kAiSide;
      unit.move = 5;
      unit.moveType = 0;
      unit.maxHp = 30;
      unit.hp = 30 - placed;
      unit.behaviour = behaviours[placed % 5];
      if (board->AddUnit(unit) >= 0) ++placed;
    }
  }
}

// Breadth-first reach of up to `steps` cells over the passable ones; the
// number of cells reached.
int TacAiBenchPlainReach(const std::vector<std::uint8_t>& passable, int width, int start, int steps) {
  std::vector<int> depth(passable.size(), -1);
  std::deque<int> open{start};
  depth[static_cast<std::size_t>(start)] = 0;
  int reached = 0;
  while (!open.empty()) {
    const int cell = open.front();
    open.pop_front();
    ++reached;
    const int d = depth[static_cast<std::size_t>(cell)];
    if (d == steps) continue;
    const int neighbours[4] = {cell - width, cell % width > 0 ? cell - 1 : -1,
                               cell % width < width - 1 ? cell + 1 : -1, cell + width};
    for (const int n : neighbours) {
      if (n < 0 || static_cast<std::size_t>(n) >= passable.size() || passable[static_cast<std::size_t>(n)] == 0 ||
          depth[static_cast<std::size_t>(n)] >= 0) {
        continue;
      }
      depth[static_cast<std::size_t>(n)] = d + 1;
      open.push_back(n);
    }
  }
  return reached;
}

void BM_TacticsAiEnemyPhase(benchmark::State& state) {
  using namespace torvex::tac;
  TacticsBoard2D start;
  TacAiBenchBoard(&start);
  TacAiBenchJudge judge;
  TacAiBenchStill still;
  std::vector<double> ai_us, plain_us, ratios;
  std::size_t work = 0;
  for (auto _ : state) {
    TacticsBoard2D board = start;
    TacticsAi ai;
    ai.SetClock(&still);
    const auto t0 = std::chrono::steady_clock::now();
    ai.BeginSide(board, 1);
    for (std::size_t u = 0; u < board.Units().size(); ++u) {
      const auto index = static_cast<std::int32_t>(u);
      if (board.Units()[u].side != 1) continue;
      TacAiDecision decision;
      if (ai.DecideUnit(board, index, judge, &decision)) {
        board.MoveUnit(index, decision.x, decision.y);
        ai.InvalidateMaps();
      }
      work += decision.path.size();
    }
    const auto t1 = std::chrono::steady_clock::now();
    for (std::size_t u = 0; u < start.Units().size(); ++u) {
      const BoardUnit& unit = start.Units()[u];
      if (unit.side != 1) continue;
      MoveGrid grid;
      start.BuildMoveGrid(static_cast<std::int32_t>(u), &grid);
      const MoveRules rules = start.MoveRulesFor(static_cast<std::int32_t>(u));
      work += static_cast<std::size_t>(
          TacAiBenchPlainReach(grid.PassableCosts(rules.passMask), kAiSide, unit.x + unit.y * kAiSide, unit.move));
    }
    const auto t2 = std::chrono::steady_clock::now();
    ai_us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    plain_us.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    ratios.push_back(ai_us.back() / plain_us.back());
  }
  benchmark::DoNotOptimize(work);
  auto report = [&state](const char* name, const std::vector<double>& values) {
    state.counters[std::string(name) + "_median"] = torvex_bench::Median(values);
    state.counters[std::string(name) + "_min"] = *std::min_element(values.begin(), values.end());
    state.counters[std::string(name) + "_max"] = *std::max_element(values.begin(), values.end());
  };
  report("phase_us", ai_us);
  report("plain_us", plain_us);
  state.counters["ratio_first"] = ratios.front();
  report("ratio", ratios);
  state.counters["load_1min"] = torvex_bench::OneMinuteLoad();
}

}  // namespace

BENCHMARK(BM_TacticsAiEnemyPhase)->Unit(benchmark::kMillisecond)->Iterations(9);

BENCHMARK_MAIN();
