// The walk grid built from small maps written as rows of text ('#' a wall,
// '.' floor; cell size 1), its paths, the nearest-cell search and the
// limits of a build.
#include <gtest/gtest.h>

#include <cmath>

#include "collision_fixture.h"
#include "runtime/scene3d/collision/nav_grid.h"

namespace vk3d {
namespace {

struct MapGrid {
  CollisionScene3D world;
  NavGrid3D grid;
};

// A grid over the whole map with a thin agent, so only wall cells block.
void BuildMap(MapGrid* map, const std::vector<std::string>& rows) {
  collision_test::AddMap(&map->world, rows);
  NavGridParams3D params;
  params.min = {0, -1, 0};
  params.max = {static_cast<float>(rows[0].size()), collision_test::kMapCeiling - 0.1f,
                static_cast<float>(rows.size())};
  params.cellSize = 1;
  params.agentRadius = 0.2f;
  params.layerMask = 1;
  ASSERT_TRUE(map->grid.Build(map->world, params));
}

Vec3 CellCentre(int c, int w) { return {static_cast<float>(c) + 0.5f, 0, static_cast<float>(w) + 0.5f}; }

// Floor heights come from rays and carry rounding.
::testing::AssertionResult Near(const Vec3& actual, const Vec3& expected) {
  if (Length(actual - expected) <= 1e-5f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
                                       << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

TEST(NavGridTest, CellsFollowTheMap) {
  const std::vector<std::string> rows = {
      "....#",
      ".##.#",
      ".....",
  };
  MapGrid map;
  BuildMap(&map, rows);
  ASSERT_EQ(map.grid.columns(), 5);
  ASSERT_EQ(map.grid.rows(), 3);
  EXPECT_EQ(map.grid.walkableCount(), 11);
  for (int w = 0; w < 3; ++w) {
    for (int c = 0; c < 5; ++c) {
      EXPECT_EQ(map.grid.Cell(c, w).walkable, rows[static_cast<std::size_t>(w)][static_cast<std::size_t>(c)] == '.')
          << c << "," << w;
      if (map.grid.Cell(c, w).walkable) {
        EXPECT_NEAR(map.grid.Cell(c, w).height, 0, 1e-5f);
      }
    }
  }
  // A wall too close for the agent's radius blocks the cell beside it.
  NavGridParams3D fat = map.grid.params();
  fat.agentRadius = 0.6f;
  NavGrid3D wide;
  ASSERT_TRUE(wide.Build(map.world, fat));
  EXPECT_TRUE(wide.Cell(0, 0).walkable);
  EXPECT_FALSE(wide.Cell(3, 0).walkable);
}

TEST(NavGridTest, BuildLimits) {
  CollisionScene3D world;
  collision_test::AddFloor(&world, 4, 4, 2, 0, 2);
  NavGrid3D grid;
  NavGridParams3D params;
  params.min = {-1000, -10, -1000};
  params.max = {1000, 10, 1000};
  params.cellSize = 0.5f;  // 16,000,000 cells
  EXPECT_FALSE(grid.Build(world, params));
  EXPECT_EQ(grid.columns(), 0);
  EXPECT_EQ(grid.rows(), 0);
  std::vector<Vec3> path;
  EXPECT_FALSE(grid.FindPath({0, 0, 0}, {1, 0, 1}, &path, 100));

  params.min = {0, -1, 0};
  params.max = {0, 1, 4};  // no extent along x
  EXPECT_FALSE(grid.Build(world, params));

  params.max = {1, 1, 1.05f};
  params.cellSize = 0.05f;
  params.agentRadius = 0.02f;
  ASSERT_TRUE(grid.Build(world, params));
  EXPECT_FLOAT_EQ(grid.params().cellSize, 0.1f);
  EXPECT_EQ(grid.columns(), 10);
  EXPECT_EQ(grid.rows(), 11);
}

TEST(NavGridTest, PathsInOneCellAndToGoalsInsideWalls) {
  MapGrid map;
  BuildMap(&map, {
                     ".........",
                     ".#######.",
                     ".#######.",
                     ".#######.",
                     ".........",
                 });
  std::vector<Vec3> path;
  ASSERT_TRUE(map.grid.FindPath({0.2f, 0, 0.3f}, {0.7f, 5, 0.9f}, &path, 10));
  ASSERT_EQ(path.size(), 1u);
  EXPECT_TRUE(Near(path[0], Vec3{0.7f, 0, 0.9f}));

  // A goal in the wall moves to the nearest walkable cell: (4, 2) lies two
  // cells from the rows above and below, four from the sides.
  ASSERT_TRUE(map.grid.FindPath(CellCentre(0, 0), {4.5f, 0, 1.4f}, &path, 1000));
  EXPECT_TRUE(Near(path.back(), Vec3{4.5f, 0, 0.5f}));
  Vec3 nearest;
  ASSERT_TRUE(map.grid.NearestWalkable({4.5f, 0, 2.5f}, &nearest, 6));
  EXPECT_TRUE(Near(nearest, Vec3{4.5f, 0, 0.5f}));  // first in row order of the tie
  EXPECT_FALSE(map.grid.NearestWalkable({4.5f, 0, 2.5f}, &nearest, 1));
  // A point outside the grid starts from its clamped cell.
  ASSERT_TRUE(map.grid.NearestWalkable({-40, 0, 2.5f}, &nearest, 0));
  EXPECT_TRUE(Near(nearest, Vec3{0.5f, 0, 2.5f}));

  // Nothing walkable within six cells: no path.
  MapGrid solid;
  std::vector<std::string> rows(15, std::string(15, '#'));
  rows[0][0] = '.';
  BuildMap(&solid, rows);
  EXPECT_FALSE(solid.grid.FindPath(CellCentre(0, 0), CellCentre(7, 7), &path, 1000));
  EXPECT_TRUE(path.empty());
  EXPECT_TRUE(solid.grid.FindPath(CellCentre(0, 0), CellCentre(5, 5), &path, 1000));
}

TEST(NavGridTest, PathsGoAroundWallsWithoutCuttingCorners) {
  // The diagonal from S past the corner of the wall is not taken.
  MapGrid corner;
  BuildMap(&corner, {
                        ".#",
                        "..",
                    });
  std::vector<Vec3> path;
  ASSERT_TRUE(corner.grid.FindPath(CellCentre(0, 0), {1.5f, 0, 1.6f}, &path, 100));
  ASSERT_EQ(path.size(), 2u);
  EXPECT_TRUE(Near(path[0], Vec3{0.5f, 0, 1.5f}));
  EXPECT_TRUE(Near(path[1], Vec3{1.5f, 0, 1.6f}));

  MapGrid map;
  BuildMap(&map, {
                     "..........",
                     "..........",
                     "....#.....",
                     "....#.....",
                     "....#.....",
                     "....#.....",
                     "..........",
                 });
  ASSERT_TRUE(map.grid.FindPath(CellCentre(1, 4), CellCentre(8, 4), &path, 20000));
  ASSERT_GE(path.size(), 2u);
  EXPECT_TRUE(Near(path.back(), CellCentre(8, 4)));
  // Each leg is a straight walk over open cells, and together they pass
  // above or below the wall.
  Vec3 from = CellCentre(1, 4);
  bool passed_wall_row_end = false;
  for (const Vec3& to : path) {
    EXPECT_TRUE(map.grid.HasLineOfSight(from, to));
    for (int i = 0; i <= 100; ++i) {
      const Vec3 p = from + (to - from) * (static_cast<float>(i) / 100);
      EXPECT_FALSE(p.x > 4 && p.x < 5 && p.z > 2 && p.z < 6) << p.x << "," << p.z;
    }
    if (to.z <= 2 || to.z >= 6) passed_wall_row_end = true;
    from = to;
  }
  EXPECT_TRUE(passed_wall_row_end);
  EXPECT_FALSE(map.grid.HasLineOfSight(CellCentre(1, 4), CellCentre(8, 4)));
  EXPECT_TRUE(map.grid.HasLineOfSight(CellCentre(1, 0), CellCentre(8, 1)));
}

TEST(NavGridTest, TheBudgetLimitsExpandedCells) {
  MapGrid map;
  BuildMap(&map, {"......", "......"});
  std::vector<Vec3> path;
  // One expansion reaches a neighbour; more are needed further away.
  EXPECT_TRUE(map.grid.FindPath(CellCentre(0, 0), CellCentre(1, 0), &path, 1));
  EXPECT_FALSE(map.grid.FindPath(CellCentre(0, 0), CellCentre(5, 1), &path, 1));
  EXPECT_TRUE(path.empty());
  ASSERT_TRUE(map.grid.FindPath(CellCentre(0, 0), CellCentre(5, 1), &path, 100));
  // The open straight line leaves one waypoint, the goal.
  ASSERT_EQ(path.size(), 1u);
  EXPECT_TRUE(Near(path[0], CellCentre(5, 1)));
}

}  // namespace
}  // namespace vk3d
