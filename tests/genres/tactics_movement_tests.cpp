// Movement over the tactics board: reach with zones of control and friends'
// cells, paths, distance maps and attack distances, on small ASCII boards
// and against a plain Dijkstra on generated grids.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/core/pcg32.h"
#include "tests/genres/tactics_test_boards.h"

namespace torvex {
namespace {

using tac::MoveGrid;
using tac::MoveRules;
using tac::ReachResult;
using tac::TacticsBoard2D;
using testing::TacticsAsciiBoard;
using testing::TacticsReachRows;

// Returns the index of the first unit whose name begins with P, the mover's letter in the ASCII
// rows, or -1 if there is none.
std::int32_t TacMoveFirstPlayer(const TacticsBoard2D& board) {
  for (std::size_t i = 0; i < board.Units().size(); ++i) {
    if (board.Units()[i].name[0] == 'P') return static_cast<std::int32_t>(i);
  }
  return -1;
}

TEST(TacticsReachTest, ReachTable) {
  // In the reach rows, * is a cell to stop on, o one that is crossed but not stopped on, - one
  // that is not reached and # a wall.
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    std::int32_t move, moveType;
    bool zoc;
    std::vector<std::string> reach;
  };
  // The enemy at (2,1) has its zone on (2,0), (1,1), (3,1) and (2,2). A walker may enter (2,0) but
  // not go on, so (3,0) stays unreached despite 5 points. Without zones (4,0) costs exactly 5,
  // while (4,1) needs a detour of 6.
  const std::vector<std::string> open = {".....", "P.E..", "....."};
  // In the terrain row ^ costs 3, so the cell below it costs 3 + 1 = 4, just within the points,
  // and the cell marked 2 lies beyond them. In the row with the unit beside an enemy, the mover
  // starts inside a zone; only zones entered later hold it.
  const std::vector<Case> cases = {
      {"entering a zone of control ends the walk", open, 5, 0, true, {"***--", "**---", "***--"}},
      {"a flier ignores it", open, 5, 1, true, {"*****", "**-*-", "*****"}},
      {"so does a move type with zoc 0", open, 5, 2, true, {"*****", "**-*-", "*****"}},
      {"and a walker when the board's default is off", open, 5, 0, false, {"*****", "**-*-", "*****"}},
      {"an ally is crossed but not stopped on", {"#####", "PA..E", "#####"}, 3, 0, true,
       {"#####", "*o**-", "#####"}},
      {"a unit next to an enemy can still leave", {"PE...", "....."}, 2, 0, true, {"*----", "**---"}},
      {"no move points: the own cell only", {"P.."}, 0, 0, true, {"*--"}},
      {"terrain costs count against the points", {"P^2.", "#.##"}, 4, 0, true, {"**--", "#*##"}},
      {"a flier pays 1 on every terrain but walls", {"P^2#."}, 3, 1, true, {"***#-"}},
  };
  for (const Case& c : cases) {
    TacticsBoard2D board;
    TacticsAsciiBoard(c.rows, &board, c.move, c.moveType);
    // The default is set before the move grid and the rules are taken from the board, so both see
    // it.
    board.SetZocDefault(c.zoc);
    const std::int32_t mover = TacMoveFirstPlayer(board);
    MoveGrid grid;
    board.BuildMoveGrid(mover, &grid);
    ReachResult reach;
    const tac::BoardUnit& unit = board.Units()[static_cast<std::size_t>(mover)];
    ASSERT_TRUE(tac::ComputeReach(grid, unit.x, unit.y, board.MoveRulesFor(mover), &reach));
    EXPECT_EQ(TacticsReachRows(grid, reach), c.reach) << c.what;
    // Stops are flat cell indexes, y * width + x. Each one listed must also pass CanStop, so the
    // two views of the result agree.
    for (const std::int32_t stop : reach.stops) {
      EXPECT_TRUE(reach.CanStop(stop % reach.width, stop / reach.width)) << c.what;
    }
  }
}

TEST(TacticsReachTest, EqualRoutesKeepTheFirstExpandedAndPathsFollowThem) {
  TacticsBoard2D board;
  TacticsAsciiBoard({"P..", "...", "..."}, &board, 4);
  MoveGrid grid;
  board.BuildMoveGrid(0, &grid);
  ReachResult reach;
  ASSERT_TRUE(tac::ComputeReach(grid, 0, 0, board.MoveRulesFor(0), &reach));
  // (1,1) costs 2 over (1,0) and over (0,1): the lower cell index is
  // expanded first and a later route of the same cost does not replace it.
  EXPECT_EQ(reach.from[4], 1);
  // Predecessors are followed back from cell 8. Cell 5 costs 3 over both 2 and 4, and 2 was
  // expanded first, so it is kept; cell 8 then comes from 5 rather than 7 in the same way. The
  // cost of 4 uses up all the points.
  EXPECT_EQ(reach.PathTo(2, 2), (std::vector<std::int32_t>{0, 1, 2, 5, 8}));
  EXPECT_EQ(reach.PathTo(0, 0), (std::vector<std::int32_t>{0}));
  // x = 3 is outside a row of three. Without a range check it would turn into flat index 3, which
  // is cell (0,1).
  EXPECT_TRUE(reach.PathTo(3, 0).empty());
  EXPECT_FALSE(reach.CanStop(-1, 0));

  ReachResult outside;
  // The start is preset so that the refusal has to clear an old result and not merely leave it
  // alone.
  outside.start = 7;
  EXPECT_FALSE(tac::ComputeReach(grid, 3, 0, board.MoveRulesFor(0), &outside));
  EXPECT_EQ(outside.start, -1);
  EXPECT_TRUE(outside.cost.empty());
  EXPECT_TRUE(outside.PathTo(0, 0).empty());
}

TEST(TacticsPathTest, PathsIgnoreMovePointsAndEndOnFriendsButNotFoes) {
  TacticsBoard2D board;
  TacticsAsciiBoard({"P.#..", "..#.E", "....A"}, &board, 1);
  MoveGrid grid;
  board.BuildMoveGrid(0, &grid);
  const MoveRules rules = board.MoveRulesFor(0);
  // A leftover entry shows that a failed search empties the path.
  std::vector<std::int32_t> path = {99};
  EXPECT_FALSE(tac::FindPath(grid, 0, 0, 4, 1, rules, &path));  // the enemy's cell
  EXPECT_TRUE(path.empty());
  ASSERT_TRUE(tac::FindPath(grid, 0, 0, 4, 2, rules, &path));  // the ally's cell, far beyond 1 point
  EXPECT_EQ(path.front(), 0);
  EXPECT_EQ(path.back(), 14);
  // The ally is six steps away, 4 across and 2 down, so the path holds seven cells with the start.
  // Cell 14 is 4 + 2 * 5. The ally's cell is in the enemy's zone, which is no hindrance at the end
  // of a path.
  EXPECT_EQ(path.size(), 7u);
  EXPECT_FALSE(tac::FindPath(grid, 0, 0, 2, 0, rules, &path));  // a wall
  EXPECT_FALSE(tac::FindPath(grid, 0, 0, 5, 0, rules, &path));  // outside
  // The start is given by its coordinates and need not hold the mover. A path to its own cell is
  // that one cell.
  ASSERT_TRUE(tac::FindPath(grid, 3, 0, 3, 0, rules, &path));
  EXPECT_EQ(path, (std::vector<std::int32_t>{3}));
  // Zones of control stop a path as they stop a walk: (3,1) touches the
  // enemy and is the only way on to (3,0) and (4,0).
  EXPECT_FALSE(tac::FindPath(grid, 0, 0, 4, 0, rules, &path));
  // Only the zone flag differs from the refused search above, so the route through (3,1) opens for
  // that reason alone.
  MoveRules free = rules;
  free.ignoreZoc = 1;
  EXPECT_TRUE(tac::FindPath(grid, 0, 0, 4, 0, free, &path));
}

TEST(TacticsPathTest, DistanceMapCountsEntryCostsAndOneOntoTheTarget) {
  TacticsBoard2D board;
  TacticsAsciiBoard({".^.#.", "..E#."}, &board);
  MoveGrid grid;
  board.BuildMoveGrid(-1, &grid);  // no unit: a walker of the player side
  const MoveRules rules = board.MoveRulesFor(-1);
  // Bit n of passMask lets the mover through cells held by side n. With only bit 0 set, side 0 can
  // be crossed and the enemy blocks.
  EXPECT_EQ(rules.passMask, 1u);
  std::vector<std::int32_t> out;
  // The repeated 0 changes nothing, and -4 and 99 are outside the ten cells and skipped. One
  // usable target is enough for success.
  ASSERT_TRUE(tac::BuildDistanceMap(grid, {0, 0, -4, 99}, rules, &out));
  // Values count the way to the target, not from it. Cell 1 is one step from the target and gets
  // 1, although entering cell 1 itself costs 3. Cell 2 has to pass through cell 1, so it gets 3 +
  // 1 = 4. The enemy's cell and all behind the wall stay -1.
  EXPECT_EQ(out, (std::vector<std::int32_t>{0, 1, 4, -1, -1,  //
                                            1, 2, -1, -1, -1}));
  // With no usable target the call fails but still leaves a map of one entry per cell.
  EXPECT_FALSE(tac::BuildDistanceMap(grid, {-1, 10}, rules, &out));
  EXPECT_EQ(out.size(), 10u);
  EXPECT_FALSE(tac::BuildDistanceMap(MoveGrid{}, {0}, rules, &out));
}

TEST(TacticsPathTest, CellsInRangeTable) {
  MoveGrid grid;
  ASSERT_TRUE(grid.Resize(50, 50));
  const std::int32_t centre = 25 + 25 * 50;
  struct Case {
    std::vector<std::int32_t> cells;
    std::int32_t min, max;
    std::size_t count;
    std::int32_t farthest;
  };
  // A full ring at distance d has 4d cells, so 2..3 gives 8 + 12 = 20. A minimum of -3 acts as 0.
  // The maximum is capped at 20: 1 + 2 * 20 * 21 = 841 cells for 0..25. A corner sees only part of
  // each ring, 2 + 3 = 5 for 1..2. For {0, 0, 1} sources 0 and 1 are each in range of the other,
  // so both count along with three outer cells.
  for (const Case& c : std::vector<Case>{{{centre}, 2, 1, 0, -1},
                                         {{centre}, 0, 0, 1, 0},
                                         {{centre}, -3, 1, 5, 1},
                                         {{centre}, 1, 1, 4, 1},
                                         {{centre}, 2, 3, 20, 3},
                                         {{centre}, 0, 25, 841, 20},
                                         {{0}, 1, 2, 5, 2},
                                         {{2499}, 1, 2, 5, 2},
                                         {{49, 2450}, 0, 1, 6, 1},
                                         {{0, 0, 1}, 1, 1, 5, 1},
                                         {{-1, 2500}, 0, 3, 0, -1},
                                         {{}, 0, 3, 0, -1}}) {
    // The 77 must vanish, since the result replaces what the vector held.
    std::vector<std::int32_t> out = {77};
    tac::CellsInRange(grid, c.cells, c.min, c.max, &out);
    EXPECT_EQ(out.size(), c.count) << c.min << ".." << c.max;
    EXPECT_TRUE(std::is_sorted(out.begin(), out.end()));
    // Each cell is measured to its nearest source and the largest of these is kept. It stays -1
    // when no cell was found.
    std::int32_t farthest = -1;
    for (const std::int32_t cell : out) {
      std::int32_t nearest = 1000;
      for (const std::int32_t from : c.cells) {
        nearest = std::min(nearest, tac::ManhattanDistance(cell % 50, cell / 50, from % 50, from / 50));
      }
      farthest = std::max(farthest, nearest);
    }
    EXPECT_EQ(farthest, c.farthest) << c.min << ".." << c.max;
  }
}

TEST(TacticsPathTest, GridResizeRefusesBadSizesAndSettersClamp) {
  MoveGrid grid;
  ASSERT_TRUE(grid.Resize(3, 2));
  // Costs are held to 0..99, so 250 becomes 99 and -4 becomes 0, a wall. Occupant -1 leaves the
  // cell empty, and the write at (9,9) falls outside and is dropped.
  grid.SetCost(0, 0, 250);
  grid.SetCost(1, 0, -4);
  grid.SetOccupant(2, 0, -1);
  grid.SetOccupant(0, 1, 1);
  grid.SetCost(9, 9, 5);
  // A side of 0 or 129 is refused in either direction, and the refused call leaves the 3 x 2 grid
  // and its costs as they were.
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 5}, {129, 5}, {5, 0}, {5, 129}}) {
    EXPECT_FALSE(grid.Resize(w, h));
  }
  EXPECT_EQ(grid.Width(), 3);
  EXPECT_EQ(grid.Costs(), (std::vector<std::uint8_t>{99, 0, 1, 1, 1, 1}));
  // Cell 3 is held by side 1. Mask 1 has only side 0's bit, so the cell reads 0 like a wall; mask
  // 2 has side 1's bit and shows its cost again.
  EXPECT_EQ(grid.PassableCosts(1u), (std::vector<std::uint8_t>{99, 0, 1, 0, 1, 1}));
  EXPECT_EQ(grid.PassableCosts(2u), (std::vector<std::uint8_t>{99, 0, 1, 1, 1, 1}));
  // A side past a byte still holds its cell, for every mask.
  grid.SetOccupant(2, 1, 300);
  // 255 marks an empty cell, so a large side stops at 254 to remain an occupant. A 32-bit mask has
  // no bit for it, which is why even the full mask keeps the cell closed.
  EXPECT_EQ(grid.Occupants()[5], 254);
  EXPECT_EQ(grid.PassableCosts(0xFFFFFFFFu)[5], 0);
}

// A plain Dijkstra over the same grid: cost of each cell from the start,
// cells in a zone of control (other than the start) not left unless the
// rules ignore zones; no points limit. -1 for unreachable.
std::vector<std::int32_t> TacMovePlainDijkstra(const MoveGrid& grid, std::int32_t start, const MoveRules& rules) {
  const std::int32_t w = grid.Width();
  const std::size_t n = grid.Costs().size();
  std::vector<std::int32_t> dist(n, -1);
  std::vector<bool> done(n, false);
  dist[static_cast<std::size_t>(start)] = 0;
  for (;;) {
    // A plain scan picks the nearest open cell, and the strict comparison keeps the lowest index
    // among equals. That is slow but needs no queue, which keeps it independent of the code under
    // test.
    std::int32_t best = -1;
    for (std::size_t i = 0; i < n; ++i) {
      if (!done[i] && dist[i] >= 0 && (best < 0 || dist[i] < dist[static_cast<std::size_t>(best)])) {
        best = static_cast<std::int32_t>(i);
      }
    }
    // No reached cell is left open, so the remaining -1 entries cannot be reached.
    if (best < 0) return dist;
    done[static_cast<std::size_t>(best)] = true;
    // The zone cell keeps its own cost; only its neighbours are not offered a route through it.
    if (best != start && rules.ignoreZoc == 0 && grid.Zoc()[static_cast<std::size_t>(best)] != 0) continue;
    // Left and right become -1 at the row's ends, as flat indexes would otherwise wrap into the
    // next row. Up and down need no such test: they leave the range 0..n-1 and are dropped in the
    // loop.
    const std::int32_t neighbours[4] = {best - w, best % w > 0 ? best - 1 : -1, best % w < w - 1 ? best + 1 : -1,
                                        best + w};
    for (const std::int32_t m : neighbours) {
      if (m < 0 || static_cast<std::size_t>(m) >= n) continue;
      const std::uint8_t occupant = grid.Occupants()[static_cast<std::size_t>(m)];
      const std::uint8_t cost = grid.Costs()[static_cast<std::size_t>(m)];
      // The empty marker has to be tested before the shift, since shifting a 32-bit mask by 255 is
      // undefined.
      if (cost == 0 || (occupant != tac::kMoveCellEmpty && (rules.passMask >> occupant & 1u) == 0)) continue;
      const std::int32_t d = dist[static_cast<std::size_t>(best)] + cost;
      if (dist[static_cast<std::size_t>(m)] < 0 || d < dist[static_cast<std::size_t>(m)]) {
        dist[static_cast<std::size_t>(m)] = d;
      }
    }
  }
}

// The path is made of edge steps from `start` to `goal` over cells the
// mover may enter, costs the given total and stops at no zone before the end.
void TacMoveExpectPath(const MoveGrid& grid, const std::vector<std::int32_t>& path, std::int32_t start,
                       std::int32_t goal, std::int32_t total, const MoveRules& rules, const std::string& where) {
  // A fatal failure returns from this helper before front() and back() touch an empty vector; the
  // calling test goes on.
  ASSERT_FALSE(path.empty()) << where;
  EXPECT_EQ(path.front(), start) << where;
  EXPECT_EQ(path.back(), goal) << where;
  const std::int32_t w = grid.Width();
  std::int32_t sum = 0;
  // Counting from the second cell leaves out the start, whose entry cost is not paid.
  for (std::size_t i = 1; i < path.size(); ++i) {
    const std::int32_t a = path[i - 1], b = path[i];
    EXPECT_EQ(tac::ManhattanDistance(a % w, a / w, b % w, b / w), 1) << where;
    sum += grid.PassableCosts(rules.passMask)[static_cast<std::size_t>(b)];
    // At i = 1 the cell being left is the start, which may lie in a zone. The goal is never left,
    // so it may lie in one too.
    if (i > 1 && rules.ignoreZoc == 0) {
      EXPECT_EQ(grid.Zoc()[static_cast<std::size_t>(a)], 0) << where;
    }
  }
  EXPECT_EQ(sum, total) << where;
}

TEST(TacticsPathTest, ReachAndPathsMatchAPlainDijkstraOnGeneratedGrids) {
  Pcg32 random;
  // A fixed seed gives the same grids on every run, so a failing round can be repeated.
  random.Seed(20261228);
  for (int round = 0; round < 150; ++round) {
    const auto w = static_cast<std::int32_t>(1 + Pcg32NextBelow(random, 14));
    const auto h = static_cast<std::int32_t>(1 + Pcg32NextBelow(random, 14));
    MoveGrid grid;
    ASSERT_TRUE(grid.Resize(w, h));
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x) {
        const std::uint32_t roll = Pcg32NextBelow(random, 20);
        // Rolls 0 to 2 of 20 make walls; the others cost 1 to 4, for example roll 7 gives 1 + 7 %
        // 4 = 4.
        grid.SetCost(x, y, roll < 3 ? 0 : static_cast<std::int32_t>(1 + roll % 4));
        const std::uint32_t who = Pcg32NextBelow(random, 12);
        if (who < 3) grid.SetOccupant(x, y, static_cast<std::int32_t>(who));
        if (who == 1) {  // an enemy: its neighbours are in its zone
          // For an enemy at the rim some of these cells lie outside the grid, so SetZoc has to
          // ignore them.
          grid.SetZoc(x, y - 1, 1);
          grid.SetZoc(x - 1, y, 1);
          grid.SetZoc(x + 1, y, 1);
          grid.SetZoc(x, y + 1, 1);
        }
      }
    }
    const std::int32_t sx = static_cast<std::int32_t>(Pcg32NextBelow(random, static_cast<std::uint32_t>(w)));
    const std::int32_t sy = static_cast<std::int32_t>(Pcg32NextBelow(random, static_cast<std::uint32_t>(h)));
    const std::int32_t start = sx + sy * w;
    // The mover's side takes over the start after the fill, whatever was placed there. Zones cast
    // by an enemy it replaces remain.
    grid.SetOccupant(sx, sy, 0);
    MoveRules rules;
    rules.side = 0;
    // 5 is binary 101: sides 0 and 2 can be crossed and side 1 blocks.
    rules.passMask = 5;
    rules.movePoints = static_cast<std::int32_t>(Pcg32NextBelow(random, 12));
    // The two remainders run independently, so any six rounds in a row cover all four pairings of
    // ignoring zones and being allowed to stay.
    rules.ignoreZoc = static_cast<std::uint8_t>(round % 2);
    rules.stayAllowed = static_cast<std::uint8_t>(round % 3 != 0);
    const std::string where = "round " + std::to_string(round);

    // Computed without a points limit, so one run serves both checks: reach is compared after
    // cutting off costs above movePoints, FindPath with the full costs.
    const std::vector<std::int32_t> plain = TacMovePlainDijkstra(grid, start, rules);
    ReachResult reach;
    ASSERT_TRUE(tac::ComputeReach(grid, sx, sy, rules, &reach));
    for (std::int32_t cell = 0; cell < w * h; ++cell) {
      const std::int32_t d = plain[static_cast<std::size_t>(cell)];
      const std::int32_t expected = d >= 0 && d <= rules.movePoints ? d : -1;
      ASSERT_EQ(reach.cost[static_cast<std::size_t>(cell)], expected) << where << " cell " << cell;
      // The start is occupied by the mover itself, so stayAllowed alone decides there. Any other
      // cell must be within the points and empty, 255 being the empty marker.
      const bool stop = cell == start ? rules.stayAllowed != 0
                                      : expected >= 0 && grid.Occupants()[static_cast<std::size_t>(cell)] == 255;
      EXPECT_EQ(reach.CanStop(cell % w, cell / w), stop) << where << " cell " << cell;
      if (expected >= 0) {
        TacMoveExpectPath(grid, reach.PathTo(cell % w, cell / w), start, cell, expected, rules, where);
      }
      std::vector<std::int32_t> path;
      const bool found = tac::FindPath(grid, sx, sy, cell % w, cell / w, rules, &path);
      EXPECT_EQ(found, d >= 0) << where << " cell " << cell;
      // Only the total cost and the legality of the steps are compared, so a different route of
      // equal cost is accepted.
      if (found) TacMoveExpectPath(grid, path, start, cell, d, rules, where);
    }
  }
}

TEST(TacticsPathTest, DistanceMapsMatchRelaxationOnGeneratedGrids) {
  Pcg32 random;
  random.Seed(7);
  for (int round = 0; round < 60; ++round) {
    const auto w = static_cast<std::int32_t>(1 + Pcg32NextBelow(random, 12));
    const auto h = static_cast<std::int32_t>(1 + Pcg32NextBelow(random, 12));
    MoveGrid grid;
    ASSERT_TRUE(grid.Resize(w, h));
    const std::int32_t n = w * h;
    std::vector<std::int32_t> targets;
    for (std::int32_t cell = 0; cell < n; ++cell) {
      const std::uint32_t roll = Pcg32NextBelow(random, 20);
      grid.SetCost(cell % w, cell / w, roll < 3 ? 0 : static_cast<std::int32_t>(1 + roll % 5));
      if (Pcg32NextBelow(random, 8) == 0) grid.SetOccupant(cell % w, cell / w, 1);
      // Targets are drawn regardless of walls and enemies, so some lie on cells that cannot be
      // entered.
      if (Pcg32NextBelow(random, 15) == 0) targets.push_back(cell);
    }
    // One more target ensures that the list is never empty, which BuildDistanceMap would refuse.
    // It may repeat one already drawn.
    targets.push_back(static_cast<std::int32_t>(Pcg32NextBelow(random, static_cast<std::uint32_t>(n))));
    MoveRules rules;
    rules.passMask = 5;
    std::vector<std::int32_t> out;
    ASSERT_TRUE(tac::BuildDistanceMap(grid, targets, rules, &out));

    // Relaxation to a fixed point: a cell that can be walked through costs
    // the best neighbour's entry plus that neighbour's entry cost (1 for a
    // target).
    const std::vector<std::uint8_t> passable = grid.PassableCosts(rules.passMask);
    std::vector<std::int32_t> expected(static_cast<std::size_t>(n), -1);
    std::vector<bool> isTarget(static_cast<std::size_t>(n), false);
    for (const std::int32_t t : targets) {
      expected[static_cast<std::size_t>(t)] = 0;
      isTarget[static_cast<std::size_t>(t)] = true;
    }
    // Entries are only filled in or lowered and step costs are positive, so the passes come to an
    // end. The last pass changes nothing.
    for (bool changed = true; changed;) {
      changed = false;
      for (std::int32_t cell = 0; cell < n; ++cell) {
        // Targets keep their 0 even on a wall or an enemy, and other closed cells keep -1, so no
        // route leads through them.
        if (isTarget[static_cast<std::size_t>(cell)] || passable[static_cast<std::size_t>(cell)] == 0) continue;
        for (const std::int32_t m : {cell - w, cell % w > 0 ? cell - 1 : -1, cell % w < w - 1 ? cell + 1 : -1,
                                     cell + w}) {
          if (m < 0 || m >= n || expected[static_cast<std::size_t>(m)] < 0) continue;
          // A neighbour that has a value and is no target was passable, so its raw cost is also
          // its cost under the mask.
          const std::int32_t step = isTarget[static_cast<std::size_t>(m)] ? 1 : grid.Costs()[static_cast<std::size_t>(m)];
          const std::int32_t d = expected[static_cast<std::size_t>(m)] + step;
          if (expected[static_cast<std::size_t>(cell)] < 0 || d < expected[static_cast<std::size_t>(cell)]) {
            expected[static_cast<std::size_t>(cell)] = d;
            changed = true;
          }
        }
      }
    }
    EXPECT_EQ(out, expected) << "round " << round;
  }
}

}  // namespace
}  // namespace torvex
