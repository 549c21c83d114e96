// The walkability grid the enemies route over: columns along x, rows along
// z, each cell a floor height found by a ray straight down and a clearance
// test with the agent's capsule. Paths are A* over the cells with octile
// steps, shortened by straight walks over the cells.
#pragma once

#include <vector>

#include "runtime/scene3d/collision/collision_scene.h"

namespace vk3d {

/// What a grid is built from.
struct NavGridParams3D {
  Vec3 min{-50, -10, -50};
  Vec3 max{50, 50, 50};
  float cellSize = 0.5f;  ///< raised to 0.1 when smaller
  float agentRadius = 0.35f;
  float agentHeight = 1.7f;
  float stepHeight = 0.35f;
  float maxSlopeDegrees = 50;
  int layerMask = 65;
};

struct NavCell3D {
  float height = 0;  ///< floor y
  bool walkable = false;
};

class NavGrid3D final {
 public:
  static constexpr long long kMaxCells = 4000000;

  /// True when at least one cell is walkable; an empty extent or more than
  /// kMaxCells cells leaves no cells.
  bool Build(const CollisionScene3D& world, const NavGridParams3D& params);
  /// Waypoints from the start (left out) to the goal; false when no path is
  /// found within `budget` expanded cells.
  bool FindPath(const Vec3& start, const Vec3& goal, std::vector<Vec3>* path, int budget) const;
  bool HasLineOfSight(const Vec3& from, const Vec3& to) const;
  /// Both cells walkable, heights close enough, and no cut corner.
  bool CanStep(int c1, int w1, int c2, int w2) const;
  /// The walkable cell within `radius` cells nearest to p (height counts
  /// twice); out gets its centre at floor height.
  bool NearestWalkable(const Vec3& p, Vec3* out, int radius) const;

  const NavGridParams3D& params() const { return m_params; }
  int columns() const { return m_columns; }
  int rows() const { return m_rows; }
  int walkableCount() const { return m_walkable_count; }
  const NavCell3D& Cell(int column, int row) const {
    return m_cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) +
                   static_cast<std::size_t>(column)];
  }

 private:
  bool Inside(int c, int w) const { return c >= 0 && w >= 0 && c < m_columns && w < m_rows; }
  bool Walkable(int c, int w) const { return Inside(c, w) && Cell(c, w).walkable; }
  int ColumnOf(float x) const;
  int RowOf(float z) const;
  Vec3 CellPoint(int c, int w) const;

  NavGridParams3D m_params;
  std::vector<NavCell3D> m_cells;
  int m_columns = 0;
  int m_rows = 0;
  int m_walkable_count = 0;
};

}  // namespace vk3d
