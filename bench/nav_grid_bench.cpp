// Path search on the walk grid: a 512 x 512 open grid at cell size 1 with
// about 3000 scattered wall blocks, 40 start and goal pairs a round, A*
// (NavGrid3D::FindPath with its smoothing) against a plain breadth-first
// search over the same cells and the same allowed steps. Five rounds,
// alternating; prints the first round's ratio (A* time over breadth-first
// time), the median and range of both and of the ratio, and the machine's
// load. Run by hand: bench/nav_grid_bench.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <vector>

#include "bench_figures.h"
#include "runtime/core/pcg32.h"
#include "runtime/scene3d/collision/nav_grid.h"

namespace {

constexpr int kSize = 512;
constexpr int kRounds = 5;
constexpr int kPairs = 40;

using vk3d::Vec3;

// Flat floor plus blocks 1 to 3 cells wide, two high, all in one mesh; the
// blocks' tops are cells too, too high to step onto from the floor.
void BuildWorld(vk3d::CollisionScene3D* world) {
  const float s = static_cast<float>(kSize);
  world->AddMesh({{0, 0, 0}, {s, 0, 0}, {s, 0, s}, {0, 0, s}}, {0, 2, 1, 0, 3, 2}, 1, 0, 0, "floor");
  torvex::Pcg32 random;
  random.Seed(7, 1);
  std::vector<Vec3> positions;
  std::vector<std::uint32_t> indices;
  static constexpr std::uint32_t kFaces[36] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                               2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
  for (int i = 0; i < 3000; ++i) {
    const float x = static_cast<float>(random.Next() % (kSize - 4)) + 2;
    const float z = static_cast<float>(random.Next() % (kSize - 4)) + 2;
    const float w = static_cast<float>(1 + random.Next() % 3);
    const float d = static_cast<float>(1 + random.Next() % 3);
    const auto base = static_cast<std::uint32_t>(positions.size());
    for (int k = 0; k < 8; ++k) {
      positions.push_back({(k & 1) ? x + w : x, (k & 2) ? 2.0f : 0.0f, (k & 4) ? z + d : z});
    }
    for (const std::uint32_t f : kFaces) indices.push_back(base + f);
  }
  world->AddMesh(positions, indices, 1, 0, 0, "walls");
}

// Breadth-first over the same cells and steps; answers the path length in
// cells, or -1.
int BreadthFirst(const vk3d::NavGrid3D& grid, int sc, int sw, int gc, int gw, std::vector<int>* seen) {
  static constexpr int kStepC[8] = {1, -1, 0, 0, 1, 1, -1, -1};
  static constexpr int kStepW[8] = {0, 0, 1, -1, 1, -1, 1, -1};
  const int columns = grid.columns();
  seen->assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(grid.rows()), -1);
  std::deque<int> open;
  (*seen)[static_cast<std::size_t>(sw * columns + sc)] = 0;
  open.push_back(sw * columns + sc);
  while (!open.empty()) {
    const int cell = open.front();
    open.pop_front();
    const int c = cell % columns;
    const int w = cell / columns;
    if (c == gc && w == gw) return (*seen)[static_cast<std::size_t>(cell)];
    for (int k = 0; k < 8; ++k) {
      const int nc = c + kStepC[k];
      const int nw = w + kStepW[k];
      if (!grid.CanStep(c, w, nc, nw)) continue;
      const int next = nw * columns + nc;
      if ((*seen)[static_cast<std::size_t>(next)] >= 0) continue;
      (*seen)[static_cast<std::size_t>(next)] = (*seen)[static_cast<std::size_t>(cell)] + 1;
      open.push_back(next);
    }
  }
  return -1;
}

struct Pair {
  int sc, sw, gc, gw;
};

}  // namespace

int main() {
  vk3d::CollisionScene3D world;
  BuildWorld(&world);
  vk3d::NavGridParams3D params;
  params.min = {0, -1, 0};
  params.max = {kSize, 5, kSize};
  params.cellSize = 1;
  params.agentRadius = 0.3f;
  params.layerMask = 1;
  vk3d::NavGrid3D grid;
  const auto build_start = std::chrono::steady_clock::now();
  if (!grid.Build(world, params)) {
    std::fprintf(stderr, "the grid has no walkable cell\n");
    return 1;
  }
  const double build_ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - build_start).count();

  // Pairs of walkable cells far apart that breadth-first search connects.
  torvex::Pcg32 random;
  random.Seed(11, 3);
  std::vector<Pair> pairs;
  std::vector<int> seen;
  while (static_cast<int>(pairs.size()) < kPairs) {
    const Pair p{static_cast<int>(random.Next() % kSize), static_cast<int>(random.Next() % kSize),
                 static_cast<int>(random.Next() % kSize), static_cast<int>(random.Next() % kSize)};
    if (!grid.Cell(p.sc, p.sw).walkable || !grid.Cell(p.gc, p.gw).walkable) continue;
    if (std::abs(p.sc - p.gc) + std::abs(p.sw - p.gw) < kSize / 2) continue;
    if (BreadthFirst(grid, p.sc, p.sw, p.gc, p.gw, &seen) < 0) continue;
    pairs.push_back(p);
  }

  const auto centre = [](int c, int w) { return Vec3{c + 0.5f, 0, w + 0.5f}; };
  std::vector<double> astar_ms;
  std::vector<double> bfs_ms;
  std::vector<double> ratio;
  int found = 0;
  std::vector<Vec3> path;
  for (int round = 0; round < kRounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    for (const Pair& p : pairs) found += grid.FindPath(centre(p.sc, p.sw), centre(p.gc, p.gw), &path, 1 << 30) ? 1 : 0;
    const double a = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    start = std::chrono::steady_clock::now();
    long long total = 0;
    for (const Pair& p : pairs) total += BreadthFirst(grid, p.sc, p.sw, p.gc, p.gw, &seen);
    const double b = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (total <= 0) return 1;
    astar_ms.push_back(a / kPairs);
    bfs_ms.push_back(b / kPairs);
    ratio.push_back(a / b);
  }
  const auto [a_lo, a_hi] = std::minmax_element(astar_ms.begin(), astar_ms.end());
  const auto [b_lo, b_hi] = std::minmax_element(bfs_ms.begin(), bfs_ms.end());
  const auto [r_lo, r_hi] = std::minmax_element(ratio.begin(), ratio.end());
  std::printf("%d x %d grid, %d walkable cells, built in %.0f ms; %d pairs a round, %d rounds, %d of %d paths found\n",
              grid.columns(), grid.rows(), grid.walkableCount(), build_ms, kPairs, kRounds, found, kPairs * kRounds);
  std::printf("ratio (A* / breadth-first) of the first round: %.3f\n", ratio.front());
  std::printf("A* with smoothing: median %.3f ms a path (%.3f .. %.3f)\n", torvex_bench::Median(astar_ms), *a_lo,
              *a_hi);
  std::printf("breadth-first:     median %.3f ms a path (%.3f .. %.3f)\n", torvex_bench::Median(bfs_ms), *b_lo, *b_hi);
  std::printf("ratio:             median %.3f (%.3f .. %.3f)\n", torvex_bench::Median(ratio), *r_lo, *r_hi);
  std::printf("load average: %.2f\n", torvex_bench::OneMinuteLoad());
  return 0;
}
