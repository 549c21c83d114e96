// The shards of the screen shatter: counts, tiling of the design area,
// the seeded generator and the impact limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "runtime/render/battle_shatter.h"

namespace torvex {
namespace {

double ShardArea(const ShatterShard& s) {
  return std::fabs((static_cast<double>(s.x1) - s.x0) * (static_cast<double>(s.y2) - s.y0) -
                   (static_cast<double>(s.x2) - s.x0) * (static_cast<double>(s.y1) - s.y0)) /
         2.0;
}

bool SameShards(const std::vector<ShatterShard>& a, const std::vector<ShatterShard>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(ShatterShard)) == 0;
}

TEST(ShatterShards, CountsRaysAndCornersAndTileTheScreen) {
  // `tiles`: the inner points stay on the screen, so the shards cover it
  // exactly once (near an edge inner pieces reach past it and overlap).
  struct Case {
    float x, y;
    int pieces, rays;
    bool tiles;
  } cases[] = {{640, 360, 2, 4, true},    {640, 360, 100, 24, true}, {640, 360, 10, 10, true},
               {300, 200, 7, 7, true},    {100, 650, 7, 7, false},   {1279, 1, 24, 24, false}};
  for (const Case& c : cases) {
    std::vector<ShatterShard> shards;
    const int n = BuildShatterShards(c.x, c.y, c.pieces, 5, &shards);
    // Three pieces a wedge, and one fan triangle for each of the four corners.
    EXPECT_EQ(n, 3 * c.rays + 4) << c.x << "," << c.y << " " << c.pieces;
    ASSERT_EQ(static_cast<std::size_t>(n), shards.size());
    double area = 0;
    for (const ShatterShard& s : shards) area += ShardArea(s);
    if (c.tiles) EXPECT_NEAR(area, 1280.0 * 720.0, 1280.0 * 720.0 * 1e-4) << c.x << "," << c.y;
    // Each wedge opens with its inner piece at the impact point.
    int inner = 0;
    for (const ShatterShard& s : shards) inner += s.x0 == c.x && s.y0 == c.y ? 1 : 0;
    EXPECT_EQ(inner, c.rays);
    EXPECT_FLOAT_EQ(shards[0].x0, c.x);
  }
}

TEST(ShatterShards, ImpactOutsideTheScreenAndNotANumber) {
  std::vector<ShatterShard> outside, nan_x, clamped;
  BuildShatterShards(-200, 360, 12, 9, &outside);
  EXPECT_EQ(outside.size(), 3u * 12u + 4u);
  // Rays that point away from the screen end at the impact point itself.
  std::size_t collapsed = 0;
  for (const ShatterShard& s : outside) collapsed += s.x1 == -200.0f && s.y1 == 360.0f ? 1 : 0;
  EXPECT_GT(collapsed, 0u);
  BuildShatterShards(std::nanf(""), 360, 12, 9, &nan_x);
  EXPECT_TRUE(SameShards(outside, nan_x));
  BuildShatterShards(-5000, 360, 12, 9, &clamped);
  EXPECT_TRUE(SameShards(outside, clamped));
  BuildShatterShards(700, 99999, 12, 9, &clamped);
  EXPECT_FLOAT_EQ(clamped[0].y0, 920.0f);
}

TEST(ShatterShards, TheSeedDecidesEverything) {
  EXPECT_EQ(ShatterRandom(0).State(), 1u);
  EXPECT_EQ(ShatterRandom(0xF174D0AFu).State(), 625341585u);  // 1 - seed x 1640531535 wraps to 0
  std::vector<ShatterShard> a, b, c;
  BuildShatterShards(500, 300, 9, 42, &a);
  BuildShatterShards(500, 300, 9, 42, &b);
  BuildShatterShards(500, 300, 9, 43, &c);
  EXPECT_TRUE(SameShards(a, b));
  EXPECT_FALSE(SameShards(a, c));
  // The list is emptied first.
  EXPECT_EQ(BuildShatterShards(500, 300, 9, 42, &a), static_cast<int>(b.size()));
  // Inner pieces (every wedge's first) start earlier and fly more gently.
  for (std::size_t k = 0; k < a.size(); ++k) {
    const bool inner = a[k].x0 == 500.0f && a[k].y0 == 300.0f;
    EXPECT_GE(a[k].delayMs, 120);
    EXPECT_LE(a[k].delayMs, inner ? 230 : 340);
    EXPECT_GE(a[k].spin, -70.0f);
    EXPECT_LT(a[k].spin, 70.0f);
    EXPECT_GE(a[k].vy, 260.0f - 70.0f * 0.4f);
  }
}

}  // namespace
}  // namespace torvex
