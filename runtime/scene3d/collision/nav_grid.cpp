/*
 * Turns collision geometry into a grid of walkable floor heights and finds routes over it. Build
 * must run first: it probes the world for each cell and stores the result, and the other methods
 * read that grid alone, so later changes to the world show only after another Build. FindPath
 * snaps both ends to walkable cells, with NearestWalkable as the fallback, searches with CanStep
 * as the rule for each move, then drops waypoints wherever HasLineOfSight, which obeys the same
 * rule, finds a straight walk.
 */
#include "runtime/scene3d/collision/nav_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <queue>

namespace vk3d {

namespace {

constexpr float kNavDegreesToRadians = 3.14159265358979f / 180.0f;

struct NavOpenEntry {
  float priority;
  int cell;
  // Reversed comparison for std::greater, which makes the priority queue hand out the lowest
  // priority first.
  bool operator>(const NavOpenEntry& o) const { return priority > o.priority; }
};

}  // namespace

// Floor, not truncation, so a point just outside the minimum edge gets -1 rather than 0 and fails
// Inside. With min.x -50 and cells of 0.5, x = -49.6 gives 0 and x = -50.2 gives -1.
int NavGrid3D::ColumnOf(float x) const {
  return static_cast<int>(std::floor((x - m_params.min.x) / m_params.cellSize));
}

int NavGrid3D::RowOf(float z) const { return static_cast<int>(std::floor((z - m_params.min.z) / m_params.cellSize)); }

// Reads the cell without a range check, so the column and row must lie inside the grid.
Vec3 NavGrid3D::CellPoint(int c, int w) const {
  return {(static_cast<float>(c) + 0.5f) * m_params.cellSize + m_params.min.x, Cell(c, w).height,
          (static_cast<float>(w) + 0.5f) * m_params.cellSize + m_params.min.z};
}

bool NavGrid3D::Build(const CollisionScene3D& world, const NavGridParams3D& params) {
  m_params = params;
  m_params.cellSize = std::max(m_params.cellSize, 0.1f);
  // The old grid goes before the checks, so a refused Build leaves an empty one and not stale
  // cells.
  m_cells.clear();
  m_columns = 0;
  m_rows = 0;
  m_walkable_count = 0;
  const float cell = m_params.cellSize;
  const double extent_x = static_cast<double>(m_params.max.x) - m_params.min.x;
  const double extent_z = static_cast<double>(m_params.max.z) - m_params.min.z;
  // Written as a negation so that NaN extents are refused too.
  if (!(extent_x > 0) || !(extent_z > 0)) return false;
  const double columns = std::ceil(extent_x / cell);
  const double rows = std::ceil(extent_z / cell);
  // The count is compared as a double, before the casts to int could overflow.
  if (columns * rows > static_cast<double>(kMaxCells)) return false;
  m_columns = static_cast<int>(columns);
  m_rows = static_cast<int>(rows);
  m_cells.assign(static_cast<std::size_t>(m_columns) * static_cast<std::size_t>(m_rows), NavCell3D{});

  // The y of a unit normal is the cosine of its slope, so a floor at 50 degrees or less has y of
  // at least about 0.643.
  const float s = std::cos(m_params.maxSlopeDegrees * kNavDegreesToRadians);
  const float r = m_params.agentRadius;
  // A capsule cannot be shorter than its two end spheres.
  const float span = std::max(2.0f * r, m_params.agentHeight);
  const float drop = m_params.max.y - m_params.min.y;
  std::vector<OverlapContact3D> contacts;
  for (int w = 0; w < m_rows; ++w) {
    for (int c = 0; c < m_columns; ++c) {
      const float x = (static_cast<float>(c) + 0.5f) * cell + m_params.min.x;
      const float z = (static_cast<float>(w) + 0.5f) * cell + m_params.min.z;
      RayHit3D hit;
      // The ray stops at the first surface from above, so a cell records one level: under a roof,
      // the roof and not the floor.
      if (!world.RayCast(Ray3D{{x, m_params.max.y, z}, {0, -1, 0}}, drop, m_params.layerMask, &hit)) continue;
      if (hit.normal.y < s) continue;
      const float g = hit.point.y;
      contacts.clear();
      // The capsule is lifted by 0.05 to clear the floor it stands on. Radius 0.35 and height 1.7
      // put its end centres 0.40 and 1.40 above the floor.
      world.OverlapCapsule(Capsule3D{{x, g + r + 0.05f, z}, {x, g + span - r + 0.05f, z}, r}, m_params.layerMask,
                           &contacts);
      const bool blocked = std::any_of(contacts.begin(), contacts.end(), [&](const OverlapContact3D& contact) {
        // A contact is tolerated only if its face is flat enough to walk on and it lies within
        // step height; a low wall fails by its slope, a ledge by its height.
        return !(contact.surfaceNormal.y >= s && contact.point.y <= g + m_params.stepHeight);
      });
      if (blocked) continue;
      NavCell3D& target = m_cells[static_cast<std::size_t>(w) * static_cast<std::size_t>(m_columns) +
                                  static_cast<std::size_t>(c)];
      target.height = g;
      target.walkable = true;
      ++m_walkable_count;
    }
  }
  return m_walkable_count > 0;
}

bool NavGrid3D::CanStep(int c1, int w1, int c2, int w2) const {
  if (!Walkable(c1, w1) || !Walkable(c2, w2)) return false;
  // The allowance grows with the cell size because a slope climbs between cell centres: cells of
  // 0.5 and a step of 0.35 allow 0.95.
  if (std::fabs(Cell(c1, w1).height - Cell(c2, w2).height) > 1.2f * m_params.cellSize + m_params.stepHeight) {
    return false;
  }
  // A diagonal needs both cells beside it walkable, or the agent would clip the corner between
  // them.
  if (c1 != c2 && w1 != w2 && (!Walkable(c1, w2) || !Walkable(c2, w1))) return false;
  return true;
}

// Walks a Bresenham line from cell to cell and asks CanStep about each move. Three columns and one
// row across visits (0,0), (1,0), (2,1), (3,1).
bool NavGrid3D::HasLineOfSight(const Vec3& from, const Vec3& to) const {
  int c = ColumnOf(from.x);
  int w = RowOf(from.z);
  const int c_end = ColumnOf(to.x);
  const int w_end = RowOf(to.z);
  if (!Inside(c, w) || !Inside(c_end, w_end)) return false;
  const int dc = std::abs(c_end - c);
  const int dw = -std::abs(w_end - w);
  const int sc = c < c_end ? 1 : -1;
  const int sw = w < w_end ? 1 : -1;
  int error = dc + dw;
  // dw is negative, so this is the sum of both distances plus 2. Each pass moves at least one
  // cell, which makes it a sufficient bound.
  const int steps = dc - dw + 2;
  for (int i = 0; i <= steps; ++i) {
    if (c == c_end && w == w_end) return true;
    int nc = c;
    int nw = w;
    const int twice = 2 * error;
    if (twice >= dw) {
      error += dw;
      nc += sc;
    }
    if (twice <= dc) {
      error += dc;
      nw += sw;
    }
    if (!CanStep(c, w, nc, nw)) return false;
    c = nc;
    w = nw;
  }
  return false;
}

bool NavGrid3D::NearestWalkable(const Vec3& p, Vec3* out, int radius) const {
  // Without cells the upper clamp limit would be -1, below the lower one.
  if (m_cells.empty()) return false;
  const int pc = std::clamp(ColumnOf(p.x), 0, m_columns - 1);
  const int pw = std::clamp(RowOf(p.z), 0, m_rows - 1);
  const float cell_sq = m_params.cellSize * m_params.cellSize;
  bool found = false;
  float best = 0;
  for (int w = pw - radius; w <= pw + radius; ++w) {
    for (int c = pc - radius; c <= pc + radius; ++c) {
      if (!Walkable(c, w)) continue;
      const float dc = static_cast<float>(c - pc);
      const float dw = static_cast<float>(w - pw);
      const float dh = Cell(c, w).height - p.y;
      // Squared distance with the height difference doubled. With cells of 0.5, a level cell two
      // columns away costs 1 and beats one directly overhead by 0.6, which costs 1.44. On a tie
      // the first scanned stays.
      const float cost = (dc * dc + dw * dw) * cell_sq + 4.0f * dh * dh;
      if (!found || cost < best) {
        found = true;
        best = cost;
        *out = CellPoint(c, w);
      }
    }
  }
  return found;
}

bool NavGrid3D::FindPath(const Vec3& start, const Vec3& goal_in, std::vector<Vec3>* path, int budget) const {
  path->clear();
  if (m_cells.empty()) return false;
  Vec3 goal = goal_in;
  const auto place = [this](const Vec3& p, int* c, int* w, Vec3* moved) {
    *c = ColumnOf(p.x);
    *w = RowOf(p.z);
    // A walkable cell is used as it is; otherwise the nearest one within 6 cells stands in.
    if (Walkable(*c, *w)) return true;
    if (!NearestWalkable(p, moved, 6)) return false;
    *c = ColumnOf(moved->x);
    *w = RowOf(moved->z);
    return true;
  };
  int sc = 0;
  int sw = 0;
  int gc = 0;
  int gw = 0;
  Vec3 moved_start;
  if (!place(start, &sc, &sw, &moved_start)) return false;
  Vec3 moved_goal;
  if (!place(goal, &gc, &gw, &moved_goal)) return false;
  // A goal in a walkable cell keeps its exact x and z; a moved one becomes the centre of its new
  // cell.
  if (!Walkable(ColumnOf(goal.x), RowOf(goal.z))) goal = moved_goal;
  if (sc == gc && sw == gw) {
    path->push_back({goal.x, Cell(gc, gw).height, goal.z});
    return true;
  }

  static constexpr int kStepC[8] = {1, -1, 0, 0, 1, 1, -1, -1};
  static constexpr int kStepW[8] = {0, 0, 1, -1, 1, -1, 1, -1};
  const std::size_t count = m_cells.size();
  std::vector<float> cost(count, 1e30f);
  std::vector<int> parent(count, -1);
  std::vector<char> closed(count, 0);
  const auto index = [this](int c, int w) { return w * m_columns + c; };
  const auto estimate = [gc, gw](int c, int w) {
    const int dc = std::abs(c - gc);
    const int dw = std::abs(w - gw);
    // Octile distance: 3 columns and 1 row give 3.41421, two straight steps and a diagonal. It
    // must not exceed the true step cost, or the first arrival at the goal might not be the
    // cheapest.
    return static_cast<float>(dc + dw) - 0.58579004f * static_cast<float>(std::min(dc, dw));
  };
  std::priority_queue<NavOpenEntry, std::vector<NavOpenEntry>, std::greater<NavOpenEntry>> open;
  const int start_index = index(sc, sw);
  const int goal_index = index(gc, gw);
  cost[static_cast<std::size_t>(start_index)] = 0;
  open.push({estimate(sc, sw), start_index});
  int iterations = 0;
  bool reached = false;
  while (!open.empty()) {
    const int current = open.top().cell;
    open.pop();
    // A cell is pushed again whenever its cost drops, so outdated entries surface later and are
    // skipped here.
    if (closed[static_cast<std::size_t>(current)]) continue;
    closed[static_cast<std::size_t>(current)] = 1;
    if (current == goal_index) {
      reached = true;
      break;
    }
    // Counted after the goal test, so reaching the goal uses none of the budget.
    if (++iterations > budget) return false;
    const int c = current % m_columns;
    const int w = current / m_columns;
    for (int k = 0; k < 8; ++k) {
      const int nc = c + kStepC[k];
      const int nw = w + kStepW[k];
      if (!CanStep(c, w, nc, nw)) continue;
      const int next = index(nc, nw);
      if (closed[static_cast<std::size_t>(next)]) continue;
      const float next_cost = cost[static_cast<std::size_t>(current)] + (k < 4 ? 1.0f : 1.41421f);
      if (next_cost < cost[static_cast<std::size_t>(next)]) {
        cost[static_cast<std::size_t>(next)] = next_cost;
        parent[static_cast<std::size_t>(next)] = current;
        open.push({next_cost + estimate(nc, nw), next});
      }
    }
  }
  if (!reached) return false;

  std::vector<Vec3> cells;
  // Follows parents back to the start, whose parent of -1 ends the loop.
  for (int at = goal_index; at >= 0; at = parent[static_cast<std::size_t>(at)]) {
    cells.push_back(CellPoint(at % m_columns, at / m_columns));
  }
  std::reverse(cells.begin(), cells.end());
  cells.back().x = goal.x;
  cells.back().z = goal.z;

  const std::size_t n = cells.size();
  std::size_t i = 0;
  while (i + 1 < n) {
    std::size_t j = i + 1;
    // Tries the farthest cell first and falls back to the next one, which the search has already
    // proved reachable. k stops at i + 2, so the unsigned counter cannot wrap.
    for (std::size_t k = n - 1; k >= i + 2; --k) {
      if (HasLineOfSight(cells[i], cells[k])) {
        j = k;
        break;
      }
    }
    path->push_back(cells[j]);
    i = j;
  }
  if (path->empty()) path->push_back(cells.back());
  return true;
}

}  // namespace vk3d
