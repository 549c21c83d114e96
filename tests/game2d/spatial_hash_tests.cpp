// The 2D broad phase: cells, the oversized list, once-per-query reports, the
// layer table and the circle tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "runtime/game2d/worlds/spatial_hash.h"

namespace torvex {
namespace {

// Boxes are put into a grid of cells and found again by box queries filtered by layer bits, next
// to checks of the layer pair table and of the circle tests. Query appends to the caller's vector
// and returns how many entries it added, so the tests clear the vector between queries that find
// something. The ids are sorted before comparing, which leaves the order of results open.
std::vector<int> Ids(const std::vector<SpatialEntry2D>& found) {
  std::vector<int> ids;
  for (const auto& e : found) ids.push_back(e.id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

TEST(SpatialHash, CellsOversizedAndSingleReports) {
  // Sizes of 0 and 1 are both replaced by 64.
  EXPECT_EQ(SpatialHash2D(0.0f).CellSize(), 64.0f);
  EXPECT_EQ(SpatialHash2D(1.0f).CellSize(), 64.0f);
  SpatialHash2D hash(10.0f);
  hash.Insert(1, {0, 0, 89, 79}, 1);  // 9 x 8 cells
  EXPECT_EQ(hash.OversizedCount(), 1u);
  EXPECT_EQ(hash.CellListCount(), 0u);
  hash.Insert(2, {0, 0, 79, 79}, 1);  // 8 x 8 cells
  EXPECT_EQ(hash.OversizedCount(), 1u);
  EXPECT_EQ(hash.CellListCount(), 64u);
  hash.Insert(3, {80, 0, 85, 5}, 2);  // shares the edge x = 80 with nothing; touches 1 at x 80..89
  hash.Insert(4, {200, 200, 210, 210}, 1);

  std::vector<SpatialEntry2D> found;
  EXPECT_EQ(hash.Query({0, 0, 79, 79}, 1, found), 2u) << "entry 2 spans 64 cells, reported once";
  EXPECT_EQ(Ids(found), (std::vector<int>{1, 2}));
  found.clear();
  // Entry 2 ends at x = 79 and entry 3 starts at x = 80, and both count as touched. Mask 3 admits
  // layers 1 and 2 together.
  EXPECT_EQ(hash.Query({79, 0, 80, 1}, 3, found), 3u) << "shared edges touch";
  EXPECT_EQ(Ids(found), (std::vector<int>{1, 2, 3}));
  found.clear();
  EXPECT_EQ(hash.Query({0, 0, 1000, 1000}, 4, found), 0u) << "no entry has layer bit 2";
  // Entry 3 lies inside as well but has layer 2, so mask 1 leaves entries 1, 2 and 4.
  EXPECT_EQ(hash.Query({-1e9f, -1e9f, 1e9f, 1e9f}, 1, found), 3u) << "huge query tests all";
  found.clear();

  hash.Clear();
  EXPECT_EQ(hash.Query({0, 0, 100, 100}, 1, found), 0u);
  // 64 lists from entry 2, one from entry 3 and four from entry 4, whose box covers columns and
  // rows 20 to 21. The oversized entry 1 has none.
  EXPECT_EQ(hash.CellListCount(), 69u) << "cell lists are kept for the next step";
  hash.Insert(5, {1, 1, 2, 2}, 1);
  EXPECT_EQ(hash.Query({0, 0, 3, 3}, 1, found), 1u);
  EXPECT_EQ(found[0].id, 5);
}

TEST(SpatialHash, CellRangeClampsAndSwaps) {
  SpatialHash2D hash(64.0f);
  // The x limits arrive reversed and far out of range, so they are swapped and held at 1048576
  // either way. In y, NaN counts as cell 0 and -65 / 64 rounds down to -2.
  const CellRange2D range = hash.CellRange({1e30f, 0.0f / 0.0f, -1e30f, -65.0f});
  EXPECT_EQ(range.firstColumn, -1048576);
  EXPECT_EQ(range.lastColumn, 1048576);
  EXPECT_EQ(range.firstRow, -2);
  EXPECT_EQ(range.lastRow, 0);
  hash.Insert(1, {1e30f, 1e30f, -1e30f, -1e30f}, 1);  // 64-bit cell count: oversized, not wrapped
  EXPECT_EQ(hash.OversizedCount(), 1u);
}

TEST(CollisionMatrix, PairsAreSymmetricAndBounded) {
  CollisionMatrix32 matrix;
  matrix.SetPair(3, 40, true);
  matrix.SetPair(-1, 2, true);
  // A pair with one number outside 0 to 31 is dropped whole, so rows 3 and 2 must not keep half of
  // it.
  for (int a = 0; a < 32; ++a) EXPECT_EQ(matrix.RowMask(a), 0u);
  EXPECT_EQ(matrix.RowMask(32), 0u);
  matrix.SetPair(1, 2, true);
  EXPECT_EQ(matrix.RowMask(2), 1u << 1);
  matrix.SetPair(31, 31, true);
  EXPECT_EQ(matrix.RowMask(31), 1u << 31);
  // Clearing with the numbers the other way round removes the pair set as (1, 2).
  matrix.SetPair(2, 1, false);
  EXPECT_EQ(matrix.RowMask(1), 0u);
  matrix.SetShooterDefaults();
  EXPECT_EQ(matrix.RowMask(0), 0b1111100u);
  EXPECT_EQ(matrix.RowMask(1), 0b100u);
  EXPECT_EQ(matrix.RowMask(2), 0b11u);
  EXPECT_EQ(matrix.RowMask(7), 0u);
  EXPECT_EQ(matrix.RowMask(31), 0u);
}

// The third circle value is the radius, and contact needs a distance strictly below it: 4 against
// 5 overlaps, 5 against 5 does not. This differs from the box queries, where shared edges touch.
TEST(CircleOverlap, EdgesAndCorners) {
  const Box2D box{10, 10, 20, 20};
  EXPECT_TRUE(CircleOverlapsBox({6, 15, 5}, box));
  EXPECT_FALSE(CircleOverlapsBox({10, 10, 0}, box));
  EXPECT_TRUE(CircleOverlapsBox({15, 15, 0}, box)) << "centre strictly inside";
  EXPECT_FALSE(CircleOverlapsBox({5, 15, 5}, box)) << "distance equal to the radius";
  EXPECT_TRUE(CirclesOverlap({0, 0, 3}, {5, 0, 2.5f}));
  EXPECT_FALSE(CirclesOverlap({0, 0, 3}, {5, 0, 2}));
}

}  // namespace
}  // namespace torvex
