/*
 * Searches a grid of entry costs, occupants and zone flags for where a unit can go. ComputeReach
 * floods outwards within a budget of points and leaves links that PathTo follows back, FindPath
 * looks for one cheapest route without a budget, and BuildDistanceMap works backwards from many
 * targets at once. All three share one queue and one rule for which occupants let a unit through.
 * Cells are numbered x + y * width, so results stay valid only for a grid of the same width.
 * CellsInRange measures plain distance and ignores costs and occupants.
 */
#include "runtime/genres/tactics/tactics_movement.h"

#include <algorithm>
#include <cstdlib>

namespace torvex::tac {
namespace {

// At most 128 * 128 = 16384 cells, so with costs up to 99 a path total stays far inside 32 bits.
constexpr std::int32_t kMoveGridMaxSize = 128;
constexpr std::int32_t kMoveMaxCost = 99;
constexpr std::int32_t kMoveRangeCap = 20;
// The two arrays are read in pairs: entry n of both together is one step, so they must be
// reordered together.
constexpr std::int32_t kMoveStepX[4] = {0, -1, 1, 0};  // up, left, right, down
constexpr std::int32_t kMoveStepY[4] = {-1, 0, 0, 1};

// The open list of every search: a binary min-heap ordered by priority,
// then tie value, then cell; the cost rides along uncompared.
class MoveSearchQueue final {
 public:
  // Entries are never updated in place. When a cheaper way to a cell turns up a second entry is
  // pushed, and the searches drop the older one because its cost no longer matches the best known.
  struct Entry {
    std::int32_t priority = 0, tie = 0, cell = 0, cost = 0;
  };

  // The capacity is only a first reservation; the heap grows past it when needed.
  explicit MoveSearchQueue(std::size_t capacity) { m_heap.reserve(capacity); }
  bool Empty() const { return m_heap.empty(); }
  void Push(std::int32_t priority, std::int32_t tie, std::int32_t cell, std::int32_t cost) {
    m_heap.push_back({priority, tie, cell, cost});
    std::push_heap(m_heap.begin(), m_heap.end(), Later);
  }
  Entry Pop() {
    std::pop_heap(m_heap.begin(), m_heap.end(), Later);
    const Entry top = m_heap.back();
    m_heap.pop_back();
    return top;
  }

 private:
  // Priority, then tie, then cell: the order of the pops never depends on
  // the heap's layout.
  static bool Later(const Entry& a, const Entry& b) {
    // The standard heap keeps its greatest element on top, so the comparison is reversed to bring
    // the smallest out first.
    if (a.priority != b.priority) return a.priority > b.priority;
    if (a.tie != b.tie) return a.tie > b.tie;
    return a.cell > b.cell;
  }
  std::vector<Entry> m_heap;
};

// Calls `visit` with the index of each neighbour of `cell` inside the grid,
// up, left, right, down.
template <class Visit>
void MoveForNeighbours(const MoveGrid& grid, std::int32_t cell, Visit&& visit) {
  const std::int32_t w = grid.Width();
  const std::int32_t cx = cell % w;
  const std::int32_t cy = cell / w;
  for (std::int32_t n = 0; n < 4; ++n) {
    const std::int32_t nx = cx + kMoveStepX[n];
    const std::int32_t ny = cy + kMoveStepY[n];
    // Testing x and y instead of the index stops a step left from column 0 from landing at the end
    // of the previous row.
    if (grid.Inside(nx, ny)) visit(static_cast<std::size_t>(nx + ny * w));
  }
}

bool MoveOccupantPasses(std::uint8_t occupant, std::uint32_t passMask) {
  // Bit n of the mask lets the unit through side n: mask 4 passes side 2 only. Sides from 32 up
  // never pass, and testing that first also avoids a shift by more than the mask's width.
  return occupant == kMoveCellEmpty || (occupant < 32 && (passMask >> occupant & 1u) != 0);
}

}  // namespace

// A refused size leaves the grid as it was. An accepted one resets each cell to cost 1 with no
// occupant and no zone, so it has to come before the setters.
bool MoveGrid::Resize(std::int32_t width, std::int32_t height) {
  if (width < 1 || width > kMoveGridMaxSize || height < 1 || height > kMoveGridMaxSize) return false;
  m_width = width;
  m_height = height;
  const auto cells = static_cast<std::size_t>(width * height);
  m_cost.assign(cells, 1);
  m_occupant.assign(cells, kMoveCellEmpty);
  m_zoc.assign(cells, 0);
  return true;
}

void MoveGrid::SetCost(std::int32_t x, std::int32_t y, std::int32_t cost) {
  // Cost 0 marks a cell that cannot be entered, and negative input ends up there too; 150 is
  // stored as 99. The cap also keeps the value within a byte.
  if (Inside(x, y)) m_cost[static_cast<std::size_t>(x + y * m_width)] = static_cast<std::uint8_t>(std::clamp(cost, 0, kMoveMaxCost));
}

void MoveGrid::SetOccupant(std::int32_t x, std::int32_t y, std::int32_t side) {
  if (!Inside(x, y)) return;
  m_occupant[static_cast<std::size_t>(x + y * m_width)] =
      side < 0 ? kMoveCellEmpty : static_cast<std::uint8_t>(std::min(side, 254));  // a side word past 254 still holds its cell
}

void MoveGrid::SetZoc(std::int32_t x, std::int32_t y, std::int32_t value) {
  if (Inside(x, y)) m_zoc[static_cast<std::size_t>(x + y * m_width)] = static_cast<std::uint8_t>(value);
}

// Merges both obstacles into one number: 0 means the cell cannot be entered, whether because of
// its terrain or its occupant.
std::vector<std::uint8_t> MoveGrid::PassableCosts(std::uint32_t passMask) const {
  std::vector<std::uint8_t> costs(m_cost.size(), 0);
  for (std::size_t i = 0; i < m_cost.size(); ++i) {
    if (m_cost[i] != 0 && MoveOccupantPasses(m_occupant[i], passMask)) costs[i] = m_cost[i];
  }
  return costs;
}

// Follows the links from the goal back to the start, then reverses them, so the path holds both
// end cells. It is empty for a cell outside the grid or one the search did not reach.
std::vector<std::int32_t> ReachResult::PathTo(std::int32_t x, std::int32_t y) const {
  std::vector<std::int32_t> path;
  if (x < 0 || y < 0 || x >= width || y >= height || start < 0) return path;
  std::int32_t cell = x + y * width;
  if (cost[static_cast<std::size_t>(cell)] < 0) return path;
  // No valid path has more cells than the grid, so this limit ends the walk even if the links
  // formed a loop.
  const std::int64_t limit = static_cast<std::int64_t>(width) * height + 1;
  while (cell >= 0 && static_cast<std::int64_t>(path.size()) < limit) {
    path.push_back(cell);
    if (cell == start) break;
    cell = from[static_cast<std::size_t>(cell)];
  }
  if (path.empty() || path.back() != start) return {};
  std::reverse(path.begin(), path.end());
  return path;
}

bool ReachResult::CanStop(std::int32_t x, std::int32_t y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  return stop[static_cast<std::size_t>(x + y * width)] != 0;
}

std::int32_t ManhattanDistance(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  return std::abs(x1 - x2) + std::abs(y1 - y2);
}

// A cheapest-first flood. With 3 points and cells costing 1, 2 and 1 in a row, the first is
// reached at 1, the second at 3, and the third would need 4 and stays at -1. The start's own
// terrain and occupant are not tested, since the unit already stands there. Only a start outside
// the grid gives false, with an empty result.
bool ComputeReach(const MoveGrid& grid, std::int32_t x, std::int32_t y, const MoveRules& rules, ReachResult* result) {
  *result = ReachResult{};
  if (!grid.Inside(x, y)) return false;
  const std::int32_t w = grid.Width();
  const std::int32_t h = grid.Height();
  const auto cells = static_cast<std::size_t>(w * h);
  result->width = w;
  result->height = h;
  result->cost.assign(cells, -1);
  result->from.assign(cells, -1);
  result->stop.assign(cells, 0);
  const std::int32_t start = x + y * w;
  result->start = start;
  result->cost[static_cast<std::size_t>(start)] = 0;
  // A negative budget counts as 0, which still reaches the start.
  const std::int32_t points = std::max(rules.movePoints, 0);
  const auto& costs = grid.Costs();
  const auto& occupants = grid.Occupants();
  const auto& zoc = grid.Zoc();
  std::vector<std::uint8_t> closed(cells, 0);
  MoveSearchQueue queue(64);
  queue.Push(0, 0, start, 0);
  while (!queue.Empty()) {
    const MoveSearchQueue::Entry top = queue.Pop();
    const auto cell = static_cast<std::size_t>(top.cell);
    // Skips outdated entries. The first valid pop of a cell carries its lowest cost, so the cell
    // can be closed for good.
    if (closed[cell] != 0 || top.cost != result->cost[cell]) continue;
    closed[cell] = 1;
    const bool isStart = top.cell == start;
    // A unit may walk through an occupant the mask allows but not end there. The start holds the
    // unit itself, so stayAllowed decides for it instead.
    result->stop[cell] = isStart ? rules.stayAllowed : (occupants[cell] == kMoveCellEmpty ? 1 : 0);
    // A zone cell can be entered and stopped on, but the walk ends there. The start is exempt,
    // otherwise a unit already inside a zone could not leave it.
    if (!isStart && rules.ignoreZoc == 0 && zoc[cell] != 0) continue;
    MoveForNeighbours(grid, top.cell, [&](std::size_t next) {
      if (costs[next] == 0 || !MoveOccupantPasses(occupants[next], rules.passMask) || closed[next] != 0) return;
      const std::int32_t total = top.cost + costs[next];
      if (total > points) return;
      if (result->cost[next] == -1 || result->cost[next] > total) {
        result->cost[next] = total;
        result->from[next] = top.cell;
        queue.Push(total, 0, static_cast<std::int32_t>(next), total);
      }
    });
  }
  // Scanning by index gives the stops in ascending order, whatever order the search closed them
  // in.
  for (std::size_t i = 0; i < cells; ++i) {
    if (result->stop[i] == 1) result->stops.push_back(static_cast<std::int32_t>(i));
  }
  return true;
}

// Ignores movePoints, so the route may take more than one turn. The goal only has to be enterable;
// whether the unit may stop on it is not checked. The same start and goal give a path of one cell,
// and a failure leaves the path empty.
bool FindPath(const MoveGrid& grid, std::int32_t fromX, std::int32_t fromY, std::int32_t toX, std::int32_t toY,
              const MoveRules& rules, std::vector<std::int32_t>* path) {
  path->clear();
  if (!grid.Inside(fromX, fromY) || !grid.Inside(toX, toY)) return false;
  const std::int32_t w = grid.Width();
  const std::int32_t start = fromX + fromY * w;
  const std::int32_t goal = toX + toY * w;
  if (start == goal) {
    path->push_back(start);
    return true;
  }
  const auto& costs = grid.Costs();
  // Refusing a closed goal here saves searching each reachable cell in vain.
  if (costs[static_cast<std::size_t>(goal)] == 0 ||
      !MoveOccupantPasses(grid.Occupants()[static_cast<std::size_t>(goal)], rules.passMask)) {
    return false;
  }
  // No step costs less than the cheapest enterable cell, so the distance times that cost never
  // exceeds the true remainder. That is what makes the first arrival at the goal the cheapest.
  // With a lowest cost of 2, a goal three cells away is estimated at 6.
  std::int32_t cheapest = 0;
  for (const std::uint8_t c : costs) {
    if (c != 0 && (cheapest == 0 || c < cheapest)) cheapest = c;
  }
  if (cheapest == 0) cheapest = 1;
  auto estimate = [&](std::int32_t cell) { return ManhattanDistance(cell % w, cell / w, toX, toY) * cheapest; };

  // The start may read 0 here because the unit occupies it; that does no harm, as it is pushed
  // directly and never entered.
  const std::vector<std::uint8_t> passable = grid.PassableCosts(rules.passMask);
  const auto cells = passable.size();
  const auto& zoc = grid.Zoc();
  std::vector<std::int32_t> best(cells, -1);
  std::vector<std::int32_t> from(cells, -1);
  std::vector<std::uint8_t> closed(cells, 0);
  best[static_cast<std::size_t>(start)] = 0;
  MoveSearchQueue queue(512);
  queue.Push(estimate(start), estimate(start), start, 0);
  while (!queue.Empty()) {
    const MoveSearchQueue::Entry top = queue.Pop();
    const auto cell = static_cast<std::size_t>(top.cell);
    if (closed[cell] != 0 || top.cost != best[cell]) continue;
    closed[cell] = 1;
    // Tested before the zone rule below, so a goal lying inside a zone can still be reached.
    if (top.cell == goal) {
      for (std::int32_t c = goal; c >= 0 && path->size() < cells; c = from[static_cast<std::size_t>(c)]) {
        path->push_back(c);
      }
      std::reverse(path->begin(), path->end());
      if (path->front() == start) return true;
      path->clear();
      return false;
    }
    if (top.cell != start && rules.ignoreZoc == 0 && zoc[cell] != 0) continue;
    MoveForNeighbours(grid, top.cell, [&](std::size_t next) {
      if (closed[next] != 0 || passable[next] == 0) return;
      const std::int32_t g = top.cost + passable[next];
      if (best[next] == -1 || best[next] > g) {
        best[next] = g;
        from[next] = top.cell;
        const std::int32_t hNext = estimate(static_cast<std::int32_t>(next));
        // The priority is cost so far plus estimate, and the estimate alone breaks ties: 4 + 6 and
        // 7 + 3 both rank 10, and the second goes first as it is nearer the goal.
        queue.Push(g + hNext, hNext, static_cast<std::int32_t>(next), g);
      }
    });
  }
  return false;
}

// Gives for each cell the cost of walking from it to the nearest target, -1 where there is no way.
// Zones and movePoints play no part. A target need not be enterable itself, so cells held by foes
// can serve as targets.
bool BuildDistanceMap(const MoveGrid& grid, const std::vector<std::int32_t>& targets, const MoveRules& rules,
                      std::vector<std::int32_t>* out) {
  const std::int32_t w = grid.Width();
  const auto cells = static_cast<std::size_t>(w) * static_cast<std::size_t>(grid.Height());
  out->assign(cells, -1);
  if (cells == 0) return false;
  const std::vector<std::uint8_t> passable = grid.PassableCosts(rules.passMask);
  const auto& costs = grid.Costs();
  std::vector<std::uint8_t> isTarget(cells, 0);
  std::vector<std::uint8_t> closed(cells, 0);
  MoveSearchQueue queue(256);
  bool any = false;
  for (const std::int32_t target : targets) {
    // Targets outside the grid and repeated ones are skipped; when none is left the answer is
    // false and the map stays at -1.
    if (target < 0 || static_cast<std::size_t>(target) >= cells || isTarget[static_cast<std::size_t>(target)] != 0) {
      continue;
    }
    isTarget[static_cast<std::size_t>(target)] = 1;
    (*out)[static_cast<std::size_t>(target)] = 0;
    queue.Push(0, 0, target, 0);
    any = true;
  }
  if (!any) return false;
  while (!queue.Empty()) {
    const MoveSearchQueue::Entry top = queue.Pop();
    const auto cell = static_cast<std::size_t>(top.cell);
    if (closed[cell] != 0 || top.cost != (*out)[cell]) continue;
    closed[cell] = 1;
    // Walking from a neighbour into this cell costs this cell's entry
    // cost; the last step onto a target costs 1.
    const std::int32_t step = isTarget[cell] != 0 ? 1 : costs[cell];
    MoveForNeighbours(grid, top.cell, [&](std::size_t next) {
      // Targets keep their 0 and are not relaxed from one another.
      if (closed[next] != 0 || isTarget[next] != 0 || passable[next] == 0) return;
      const std::int32_t d = top.cost + step;
      if ((*out)[next] == -1 || (*out)[next] > d) {
        (*out)[next] = d;
        queue.Push(d, 0, static_cast<std::int32_t>(next), d);
      }
    });
  }
  return true;
}

// Marks the union of the distance bands around the given cells, so a cell covered twice is listed
// once. The output is cleared first and therefore must not be the same vector as the input cells.
void CellsInRange(const MoveGrid& grid, const std::vector<std::int32_t>& cells, std::int32_t min, std::int32_t max,
                  std::vector<std::int32_t>* out) {
  out->clear();
  const std::int32_t w = grid.Width();
  const std::int32_t h = grid.Height();
  if (w <= 0 || h <= 0 || cells.empty()) return;
  // A range of 50 is treated as 20, which bounds the work for each source cell. A minimum above
  // the capped maximum gives no cells.
  max = std::min(max, kMoveRangeCap);
  min = std::max(min, 0);
  if (max < min) return;
  const auto count = static_cast<std::size_t>(w * h);
  std::vector<std::uint8_t> marked(count, 0);
  for (const std::int32_t cell : cells) {
    if (cell < 0 || static_cast<std::size_t>(cell) >= count) continue;
    const std::int32_t cx = cell % w;
    const std::int32_t cy = cell / w;
    // Only the part of the diamond that lies on the board is walked.
    for (std::int32_t dy = std::max(-max, -cy); dy <= std::min(max, h - 1 - cy); ++dy) {
      const std::int32_t y = cy + dy;
      const std::int32_t room = max - std::abs(dy);
      // The row's share of the distance is already spent: with max 2 and dy -1 the room is 1, so
      // dx runs from -1 to 1, or from 0 when the source is in column 0.
      for (std::int32_t dx = std::max(-room, -cx); dx <= std::min(room, w - 1 - cx); ++dx) {
        // Cuts out the middle: min 2 drops the source and its four neighbours, while min 0 keeps
        // the source itself.
        if (std::abs(dx) + std::abs(dy) < min) continue;
        marked[static_cast<std::size_t>(cx + dx + y * w)] = 1;
      }
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (marked[i] != 0) out->push_back(static_cast<std::int32_t>(i));
  }
}

}  // namespace torvex::tac
