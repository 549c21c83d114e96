// The shape rasteriser core and the ten shapes, checked on the float
// coverage buffers themselves (no GPU).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/effects/fx/fx_shape_core.h"
#include "runtime/effects/fx/fx_shapes.h"
#include "runtime/effects/fx/fx_text_shapes.h"

namespace torvex::testing {
namespace {

class FxShapeTest : public ::testing::Test {
 protected:
  void SetUp() override { GetFxShapeCache().Clear(); }
  void TearDown() override { GetFxShapeCache().Clear(); }
};

// The value at an absolute client pixel, 0 outside the buffer.
float CoverageAt(const FxCoverage& buffer, const FxShapeRect& rect, int x, int y) {
  const int col = x - static_cast<int>(rect.x), row = y - static_cast<int>(rect.y);
  if (col < 0 || row < 0 || col >= rect.width || row >= rect.height) return 0;
  return buffer[static_cast<std::size_t>(row) * static_cast<std::size_t>(rect.width) + static_cast<std::size_t>(col)];
}

// Every pixel centre where `expect_covered` differs from coverage > 0, as text.
std::string CoverageMismatches(const FxCoverage& buffer, const FxShapeRect& rect,
                               const std::function<bool(float, float)>& expect_covered) {
  std::ostringstream out;
  for (int y = static_cast<int>(rect.y) - 2; y < static_cast<int>(rect.y) + rect.height + 2; ++y) {
    for (int x = static_cast<int>(rect.x) - 2; x < static_cast<int>(rect.x) + rect.width + 2; ++x) {
      const bool covered = CoverageAt(buffer, rect, x, y) > 0;
      if (covered != expect_covered(x + 0.5f, y + 0.5f)) out << "(" << x << "," << y << ") ";
    }
  }
  return out.str();
}

TEST_F(FxShapeTest, ShapesOneWholePixelApartShareOneCacheEntry) {
  EXPECT_EQ(MakeFxShapeKey("circle", {0.25, 0.5, 40, 4, 0.5}), "circle|0.250|0.500|40.000|4.000|0.500");
  EXPECT_EQ(MakeFxShapeKey("text", {2}, "AB"), "text|2.000|t:AB");
  FxCoverage a, b;
  FxShapeRect ra, rb;
  ASSERT_TRUE(BuildCircleShape(100.25f, 200.5f, 40, 4, 0.5f, &a, &ra));
  ASSERT_TRUE(BuildCircleShape(300.25f, 50.5f, 40, 4, 0.5f, &b, &rb));
  const FxShapeCache& cache = GetFxShapeCache();
  EXPECT_EQ(cache.EntryCount(), 1u);
  EXPECT_EQ(cache.Misses(), 1u);
  EXPECT_EQ(cache.Hits(), 1u);
  EXPECT_EQ(a, b);  // the fresh shape and the cached one, to the last bit
  EXPECT_EQ(rb.x - ra.x, 200.0f);
  EXPECT_EQ(rb.y - ra.y, -150.0f);
  EXPECT_EQ(ra.width, rb.width);
  // Fractions that print alike to three decimals share the pixels too.
  ASSERT_TRUE(BuildCircleShape(100.2504f, 10.5f, 40, 4, 0.5f, &a, &ra));
  ASSERT_TRUE(BuildCircleShape(100.2496f, 10.5f, 40, 4, 0.5f, &b, &rb));
  EXPECT_EQ(cache.EntryCount(), 1u);
  EXPECT_EQ(a, b);
}

TEST_F(FxShapeTest, BoundsAreCutOrRefusedAndEveryValueIsAStepOf255) {
  FxShapeRect r;
  ASSERT_TRUE(FitFxShapeBounds(0.5f, 0, 5000.5f, 10, &r));
  EXPECT_EQ(r.x, 0.0f);
  EXPECT_EQ(r.width, 4096);
  EXPECT_EQ(r.height, 10);
  EXPECT_FALSE(FitFxShapeBounds(-1.5f, 2.5f, 2998.5f, 3002.5f, &r));
  EXPECT_EQ(r.x, -2.0f);  // written even when refused
  EXPECT_EQ(r.y, 2.0f);
  EXPECT_FALSE(FitFxShapeBounds(0, 0, NAN, 10, &r));
  EXPECT_FALSE(FitFxShapeBounds(0, 0, 0, 10, &r));

  FxCoverage buffer;
  EXPECT_FALSE(BuildCircleShape(NAN, 10, 5, 0, 0.5f, &buffer, &r));
  EXPECT_FALSE(BuildLineShape(INFINITY, 0, 10, 10, 2, 0.5f, &buffer, &r));
  EXPECT_FALSE(BuildRectShape(0, 0, 3000, 3000, 0, &buffer, &r));
  EXPECT_EQ(GetFxShapeCache().EntryCount(), 0u);  // a failed shape is not cached

  ASSERT_TRUE(BuildArcShape(50.3f, 40.7f, 30, 15, 250, 9, 0.6f, 1, &buffer, &r));
  ASSERT_EQ(buffer.size(), static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
  for (float v : buffer) {
    const float n = std::round(v * 255.0f);
    ASSERT_EQ(v, n * 0.003921569f) << v;
  }
}

TEST_F(FxShapeTest, StoringPastTheBudgetEvictsTheLeastRecentlyUsed) {
  FxShapeCache cache;
  const FxCoverage mib(1048576, 0.5f);
  for (int i = 0; i < 96; ++i) cache.Store("k" + std::to_string(i), mib, {0, 0, 1024, 1024});
  ASSERT_EQ(cache.TotalBytes(), 100663296u);
  FxCoverage out;
  FxShapeRect r;
  ASSERT_TRUE(cache.Lookup("k0", &out, &r));  // now the most recent
  cache.Store("new", mib, {0, 0, 1024, 1024});
  EXPECT_LE(cache.TotalBytes(), 100663296u);
  EXPECT_EQ(cache.EntryCount(), 96u);
  EXPECT_FALSE(cache.Lookup("k1", &out, &r));
  EXPECT_TRUE(cache.Lookup("k0", &out, &r));
  EXPECT_TRUE(cache.Lookup("new", &out, &r));
  EXPECT_EQ(out[0], 128 * 0.003921569f);
  cache.Store("empty", {}, {});
  cache.Store("too large", FxCoverage(16777217, 1.0f), {});
  EXPECT_FALSE(cache.Lookup("empty", &out, &r));
  EXPECT_FALSE(cache.Lookup("too large", &out, &r));
}

TEST_F(FxShapeTest, SoftSegmentStampsCoverExactlyTheirHardShape) {
  const FxShapeRect r{0, 0, 24, 20};
  FxCoverage dot(480, 0.0f);
  StampSoftSegment(dot, 24, 20, 0, 0, 10, 10, 10, 10, 3, 0);
  EXPECT_EQ(CoverageMismatches(dot, r, [](float x, float y) { return std::hypot(x - 10, y - 10) <= 3; }), "");
  FxCoverage line(480, 0.0f);
  StampSoftSegment(line, 24, 20, 0, 0, 3, 8, 12, 8, 3, 0);
  EXPECT_EQ(CoverageMismatches(line, r,
                               [](float x, float y) { return x > 3 && x < 13 && y > 5 && y < 11; }),
            "");
  // Soft: a pixel centre on the outline gets one half.
  FxCoverage soft(480, 0.0f);
  StampSoftSegment(soft, 24, 20, 0, 0, 2, 10.5f, 20, 10.5f, 2, 1);
  EXPECT_FLOAT_EQ(CoverageAt(soft, r, 8, 12), 0.5f);
  EXPECT_FLOAT_EQ(CoverageAt(soft, r, 8, 11), 1.0f);
}

struct ShapeCase {
  const char* name;
  std::function<bool(FxCoverage*, FxShapeRect*)> build;
  std::function<bool(float, float)> covered;  ///< null: only built
};

TEST_F(FxShapeTest, HardShapesCoverTheirGeometry) {
  const ShapeCase cases[] = {
      {"disc", [](FxCoverage* b, FxShapeRect* r) { return BuildCircleShape(20, 20, 10, 0, 0, b, r); },
       [](float x, float y) { return std::hypot(x - 20, y - 20) <= 10; }},
      {"ring", [](FxCoverage* b, FxShapeRect* r) { return BuildCircleShape(20, 20, 10, 4, 0, b, r); },
       [](float x, float y) { return std::fabs(std::hypot(x - 20, y - 20) - 10) <= 2; }},
      {"rect", [](FxCoverage* b, FxShapeRect* r) { return BuildRectShape(5, 6, 10, 4, 0, b, r); },
       [](float x, float y) { return x >= 5 && x <= 15 && y >= 6 && y <= 10; }},
      {"filled square", [](FxCoverage* b, FxShapeRect* r) { return BuildPolygonShape(30, 30, 20, 4, 1, 45, 0, 0, b, r); },
       [](float x, float y) { return std::fabs(x - 30) < 14.142f && std::fabs(y - 30) < 14.142f; }},
      {"filled triangle", [](FxCoverage* b, FxShapeRect* r) { return BuildTriShape(0, 0, 20.3f, 0, 0, 20.3f, 0, 0, b, r); },
       [](float x, float y) { return x >= 0 && y >= 0 && x + y <= 20.3f; }},
      // Round ends past both end points, unlike the stamped line.
      {"round segment",
       [](FxCoverage* b, FxShapeRect* r) { return BuildRoundStrokeShape({{5, 10, 25.2f, 10}}, false, 6, 0, b, r); },
       [](float x, float y) { return DistanceToSegment(x, y, 5, 10, 25.2f, 10) <= 3; }},
      // A closed outline, round at its sharp corners, and a dot in the same mask.
      {"round outline and dot",
       [](FxCoverage* b, FxShapeRect* r) {
         return BuildRoundStrokeShape({{10, 10, 40, 10, 10, 24}, {50.5f, 30}}, true, 4, 0, b, r);
       },
       [](float x, float y) {
         const float d = std::min({DistanceToSegment(x, y, 10, 10, 40, 10), DistanceToSegment(x, y, 40, 10, 10, 24),
                                   DistanceToSegment(x, y, 10, 24, 10, 10)});
         return d <= 2 || std::hypot(x - 50.5f, y - 30) <= 2;
       }},
  };
  for (const ShapeCase& c : cases) {
    FxCoverage buffer;
    FxShapeRect rect;
    ASSERT_TRUE(c.build(&buffer, &rect)) << c.name;
    EXPECT_EQ(CoverageMismatches(buffer, rect, c.covered), "") << c.name;
  }
}

// Pairs of shapes that must come out identical, and pairs that must not.
TEST_F(FxShapeTest, ShapesThatAreTheSameDrawTheSame) {
  using Build = std::function<bool(FxCoverage*, FxShapeRect*)>;
  struct Pair {
    const char* name;
    Build a, b;
    bool same;
  };
  const Pair pairs[] = {
      {"radial count 1000 is 512 rays",
       [](FxCoverage* o, FxShapeRect* r) { return BuildRadialShape(100, 100, 20, 90, 1000, 1, 0.6f, o, r); },
       [](FxCoverage* o, FxShapeRect* r) { return BuildRadialShape(100, 100, 20, 90, 512, 1, 0.6f, o, r); }, true},
      {"skip 9 of 5 sides is the pentagram",
       [](FxCoverage* o, FxShapeRect* r) { return BuildPolygonShape(50, 50, 40, 5, 9, -90, 3, 0.5f, o, r); },
       [](FxCoverage* o, FxShapeRect* r) { return BuildPolygonShape(50, 50, 40, 5, 2, -90, 3, 0.5f, o, r); }, true},
      {"pentagram is not the pentagon",
       [](FxCoverage* o, FxShapeRect* r) { return BuildPolygonShape(50, 50, 40, 5, 2, -90, 3, 0.5f, o, r); },
       [](FxCoverage* o, FxShapeRect* r) { return BuildPolygonShape(50, 50, 40, 5, 1, -90, 3, 0.5f, o, r); }, false},
      {"two sides is a triangle",
       [](FxCoverage* o, FxShapeRect* r) { return BuildPolygonShape(50, 50, 40, 2, 1, 0, 0, 0.5f, o, r); },
       [](FxCoverage* o, FxShapeRect* r) { return BuildPolygonShape(50, 50, 40, 3, 1, 0, 0, 0.5f, o, r); }, true},
      {"one seed, one bolt",
       [](FxCoverage* o, FxShapeRect* r) { return BuildBoltShape(10, 10, 200, 60, 40, 12, 7, 4, 0.6f, o, r); },
       [](FxCoverage* o, FxShapeRect* r) { return BuildBoltShape(10, 10, 200, 60, 40, 12, 7, 4, 0.6f, o, r); }, true},
      {"seeds 0 and 1 differ",
       [](FxCoverage* o, FxShapeRect* r) { return BuildBoltShape(10, 10, 200, 60, 40, 12, 0, 4, 0.6f, o, r); },
       [](FxCoverage* o, FxShapeRect* r) { return BuildBoltShape(10, 10, 200, 60, 40, 12, 1, 4, 0.6f, o, r); }, false},
  };
  for (const Pair& p : pairs) {
    FxCoverage a, b;
    FxShapeRect ra, rb;
    ASSERT_TRUE(p.a(&a, &ra)) << p.name;
    ASSERT_TRUE(p.b(&b, &rb)) << p.name;
    const bool same = a == b && ra.x == rb.x && ra.y == rb.y && ra.width == rb.width;
    EXPECT_EQ(same, p.same) << p.name;
  }
}

// Sum of coverage: how much a shape paints.
double Ink(const FxCoverage& b) {
  double sum = 0;
  for (float v : b) sum += v;
  return sum;
}

TEST_F(FxShapeTest, ShapeLimitsAndDegenerateCases) {
  FxCoverage b;
  FxShapeRect r;
  EXPECT_EQ(FxArcSegmentCount(60, 0, 360), 62);
  EXPECT_EQ(FxArcSegmentCount(5, 0, 30), 8);
  EXPECT_EQ(FxArcSegmentCount(5000, 0, 360), 512);
  EXPECT_FALSE(BuildArcShape(100, 100, 60, 10, 10.005f, 8, 0.6f, 1, &b, &r));
  EXPECT_FALSE(BuildRadialShape(100, 100, 50, 50, 24, 3, 0.6f, &b, &r));
  EXPECT_FALSE(BuildRadialShape(100, 100, 10, 50, 0, 3, 0.6f, &b, &r));
  EXPECT_FALSE(BuildBoltShape(5, 5, 5, 5, 40, 12, 0, 4, 0.6f, &b, &r));
  EXPECT_FALSE(BuildCircleShape(5, 5, 0, 0, 0.5f, &b, &r));
  EXPECT_FALSE(BuildHeartShape(5, 5, -1, 0, 0.5f, &b, &r));
  EXPECT_FALSE(BuildZigzagShape(5, 5, 0, 4, 12, 0, 3, 0.5f, &b, &r));

  // Collinear points: filled is a transparent shape, stroked draws the line.
  ASSERT_TRUE(BuildTriShape(0, 0, 10, 10, 20, 20, 0, 0.3f, &b, &r));
  EXPECT_EQ(Ink(b), 0.0);
  ASSERT_TRUE(BuildTriShape(0, 0, 10, 10, 20, 20, 2, 0.3f, &b, &r));
  EXPECT_GT(CoverageAt(b, r, 10, 10), 0.9f);
  // Square with skip 2 (its diagonals): nothing when filled, winding 0.
  ASSERT_TRUE(BuildPolygonShape(50, 50, 40, 4, 2, 0, 0, 0, &b, &r));
  EXPECT_EQ(Ink(b), 0.0);
  ASSERT_TRUE(BuildPolygonShape(50, 50, 40, 4, 2, 0, 2, 0, &b, &r));
  EXPECT_GT(CoverageAt(b, r, 50, 50), 0.9f);

  // The rim of a triangle filled with thickness -10: full near the edges,
  // 0.28 deep inside.
  ASSERT_TRUE(BuildTriShape(0, 0, 200, 0, 0, 200, -10, 0, &b, &r));
  EXPECT_FLOAT_EQ(CoverageAt(b, r, 5, 60), 1.0f);
  EXPECT_NEAR(CoverageAt(b, r, 50, 50), 0.28f, 0.003f);

  // A disc with softness 0.5 and radius 10 ramps over 2.5 pixels either side.
  ASSERT_TRUE(BuildCircleShape(20.5f, 20.5f, 10, 0, 0.5f, &b, &r));
  EXPECT_NEAR(CoverageAt(b, r, 30, 20), 0.5f, 0.003f);
  EXPECT_EQ(CoverageAt(b, r, 33, 20), 0.0f);  // 12.5 away... its centre 13
  // A soft rectangle's ramp lies inside: 0 at the edge, full 5 pixels in.
  ASSERT_TRUE(BuildRectShape(0, 0, 100, 50, 0.2f, &b, &r));
  EXPECT_NEAR(CoverageAt(b, r, 0, 25), 0.1f, 0.003f);
  EXPECT_FLOAT_EQ(CoverageAt(b, r, 5, 25), 1.0f);
  EXPECT_LT(CoverageAt(b, r, 4, 25), 1.0f);

  // A heart of size 40 is about 71 pixels wide.
  ASSERT_TRUE(BuildHeartShape(100, 100, 40, 0, 0, &b, &r));
  int left = 1000, right = -1000;
  for (int y = static_cast<int>(r.y); y < r.y + r.height; ++y) {
    for (int x = static_cast<int>(r.x); x < r.x + r.width; ++x) {
      if (CoverageAt(b, r, x, y) > 0) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  EXPECT_NEAR(right - left + 1, 71, 1);

  // With taper 1 the ends thin out: the middle is wide, the ends are not.
  FxCoverage tapered, even;
  FxShapeRect rt, re;
  ASSERT_TRUE(BuildArcShape(100, 100, 60, 0, 180, 8, 0, 1, &tapered, &rt));
  ASSERT_TRUE(BuildArcShape(100, 100, 60, 0, 180, 8, 0, 0, &even, &re));
  EXPECT_GT(CoverageAt(tapered, rt, 100, 163), 0.9f);  // the middle, at 90 degrees
  EXPECT_EQ(CoverageAt(tapered, rt, 163, 101), 0.0f);
  EXPECT_GT(CoverageAt(even, re, 163, 101), 0.9f);
}

// Small shapes of every kind against hashes of their bytes kept in the test
// data; TORVEX_WRITE_FX_SHAPE_HASHES=1 writes the file afresh.
std::uint64_t HashCoverage(const FxCoverage& b, const FxShapeRect& r) {
  std::uint64_t h = 1469598103934665603ull;
  const auto mix = [&h](std::uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
  };
  mix(static_cast<std::uint64_t>(static_cast<std::int64_t>(r.x)));
  mix(static_cast<std::uint64_t>(static_cast<std::int64_t>(r.y)));
  mix(static_cast<std::uint64_t>(r.width));
  mix(static_cast<std::uint64_t>(r.height));
  for (float v : b) mix(static_cast<std::uint64_t>(std::lround(v * 255.0f)));
  return h;
}

TEST_F(FxShapeTest, SmallShapesMatchTheirKeptHashes) {
  const std::map<std::string, std::function<bool(FxCoverage*, FxShapeRect*)>> shapes = {
      {"arc", [](FxCoverage* b, FxShapeRect* r) { return BuildArcShape(30.5f, 30.25f, 20, -30, 200, 6, 0.6f, 1, b, r); }},
      {"bolt", [](FxCoverage* b, FxShapeRect* r) { return BuildBoltShape(2.5f, 3, 50, 40, 8, 6, 3, 3, 0.6f, b, r); }},
      {"circle", [](FxCoverage* b, FxShapeRect* r) { return BuildCircleShape(16.3f, 16.7f, 12, 3, 0.5f, b, r); }},
      {"disc", [](FxCoverage* b, FxShapeRect* r) { return BuildCircleShape(16.3f, 16.7f, 12, 0, 0.5f, b, r); }},
      {"heart", [](FxCoverage* b, FxShapeRect* r) { return BuildHeartShape(30, 30.5f, 20, 0, 0.5f, b, r); }},
      {"heart outline", [](FxCoverage* b, FxShapeRect* r) { return BuildHeartShape(30, 30.5f, 20, 3, 0.5f, b, r); }},
      {"line", [](FxCoverage* b, FxShapeRect* r) { return BuildLineShape(1.5f, 2.25f, 40, 20, 4, 0.5f, b, r); }},
      {"polygon", [](FxCoverage* b, FxShapeRect* r) { return BuildPolygonShape(25, 25, 20, 5, 2, -90, 0, 0.5f, b, r); }},
      {"radial", [](FxCoverage* b, FxShapeRect* r) { return BuildRadialShape(30, 30, 8, 26, 12, 3, 0.6f, b, r); }},
      {"rect", [](FxCoverage* b, FxShapeRect* r) { return BuildRectShape(2.5f, 3.5f, 30, 20, 0.2f, b, r); }},
      {"tri", [](FxCoverage* b, FxShapeRect* r) { return BuildTriShape(2, 2, 40, 8, 12, 36, 0, 0.3f, b, r); }},
      {"tri rim", [](FxCoverage* b, FxShapeRect* r) { return BuildTriShape(2, 2, 40, 8, 12, 36, -4, 0.3f, b, r); }},
      {"zigzag", [](FxCoverage* b, FxShapeRect* r) { return BuildZigzagShape(30, 30, 20, 6, 8, 10, 2, 0.5f, b, r); }},
      {"text", [](FxCoverage* b, FxShapeRect* r) { return BuildTextShape("A1!", 40.5f, 20.25f, 24, 0, 0.5f, 0, b, r); }},
      {"text slanted", [](FxCoverage* b, FxShapeRect* r) { return BuildTextShape("Q,", 30, 20, 30, 4, 0.3f, 0.4f, b, r); }},
  };
  const std::string path = std::string(TORVEX_TEST_DATA_DIR) + "/fx_shapes/coverage_hashes.txt";
  std::map<std::string, std::string> kept;
  {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
      const auto eq = line.rfind('=');
      if (eq != std::string::npos) kept[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  std::ostringstream written;
  for (const auto& [name, build] : shapes) {
    FxCoverage b;
    FxShapeRect r;
    ASSERT_TRUE(build(&b, &r)) << name;
    const std::string hash = std::to_string(HashCoverage(b, r));
    written << name << "=" << hash << "\n";
    EXPECT_EQ(kept[name], hash) << name;
    if (kept[name] != hash) {  // the actual shape, to look at
      std::ofstream pgm("fx_shape_" + name + ".pgm", std::ios::binary);
      pgm << "P5 " << r.width << " " << r.height << " 255\n";
      for (float v : b) pgm.put(static_cast<char>(std::lround(v * 255.0f)));
    }
  }
  if (const char* w = std::getenv("TORVEX_WRITE_FX_SHAPE_HASHES"); w != nullptr && std::string(w) == "1") {
    std::ofstream(path) << written.str();
  }
}

TEST_F(FxShapeTest, BoltCornersAreThoseOfTheBoltShape) {
  std::vector<float> corners, again;
  ASSERT_TRUE(FxBoltPoints(10.5f, 10, 200, 60, 40, 12, 7, &corners));
  ASSERT_EQ(corners.size(), 26u);
  EXPECT_FLOAT_EQ(corners[0], 10.5f);
  EXPECT_FLOAT_EQ(corners[24], 200);
  EXPECT_FLOAT_EQ(corners[25], 60);
  ASSERT_TRUE(FxBoltPoints(10.5f, 10, 200, 60, 40, 12, 7, &again));
  EXPECT_EQ(corners, again);
  // Every corner lies on the stroke BuildBoltShape draws from the same values.
  FxCoverage bolt;
  FxShapeRect r;
  ASSERT_TRUE(BuildBoltShape(10.5f, 10, 200, 60, 40, 12, 7, 4, 0, &bolt, &r));
  for (std::size_t i = 2; i + 2 < corners.size(); i += 2) {
    EXPECT_EQ(CoverageAt(bolt, r, static_cast<int>(corners[i]), static_cast<int>(corners[i + 1])), 1.0f) << i / 2;
  }
  EXPECT_FALSE(FxBoltPoints(5, 5, 5, 5, 40, 12, 0, &corners));
  EXPECT_TRUE(corners.empty());
}

TEST(FxStrokeText, GlyphsAreLaidOutInCellsOfTheLineHeight) {
  EXPECT_EQ(GetStrokeGlyph('z'), GetStrokeGlyph('Z'));
  EXPECT_FALSE(GetStrokeGlyph(' ').has_value());
  FxStrokePaths paths;
  // Height 60: one unit is 10 pixels; "Z" alone is 40 wide, centred on 100.
  ASSERT_TRUE(StrokeTextPaths("Z", 100, 50, 60, 0, &paths));
  EXPECT_EQ(paths, (FxStrokePaths{{80, 20, 120, 20, 80, 80, 120, 80}}));
  // A blank keeps its advance of 5.6 units: the "!" starts 112 to the right
  // of the "." (two advances), and its dot is a path of one point.
  ASSERT_TRUE(StrokeTextPaths(". !", 100, 50, 60, 0, &paths));
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_FLOAT_EQ(paths[1][0] - paths[0][0], 112);
  EXPECT_EQ(paths[2].size(), 2u);
  // Slant leans the top by the height, pivoting on the baseline (y 80).
  ASSERT_TRUE(StrokeTextPaths("Z", 100, 50, 60, 0.5f, &paths));
  EXPECT_FLOAT_EQ(paths[0][0], 80 + 30);
  EXPECT_FLOAT_EQ(paths[0][4], 80);
  EXPECT_FALSE(StrokeTextPaths("", 100, 50, 60, 0, &paths));
  EXPECT_FALSE(StrokeTextPaths("Z", 100, 50, 0, 0, &paths));
}

// The text hook of the tests: a block of gw x gh full coverage for every
// text, remembered with what it was asked.
struct FakeGlyphHook {
  struct Ask {
    std::string text, family;
    float em = 0, outline = 0;
  };
  std::vector<Ask> asks;
  bool fails = false;
  std::int32_t gw = 6, gh = 4;
};

class FxTextShapeTest : public FxShapeTest {
 protected:
  void SetUp() override {
    FxShapeTest::SetUp();
    SetFxTextRasterizer([this](std::string_view text, float em, float outline, std::string_view family,
                               std::vector<float>* coverage, std::int32_t* w, std::int32_t* h) {
      m_hook.asks.push_back({std::string(text), std::string(family), em, outline});
      if (m_hook.fails) return false;
      *w = m_hook.gw;
      *h = m_hook.gh;
      coverage->assign(static_cast<std::size_t>(m_hook.gw * m_hook.gh), 1.0f);
      return true;
    });
  }
  void TearDown() override {
    SetFxTextRasterizer({});
    FxShapeTest::TearDown();
  }
  FakeGlyphHook m_hook;
};

TEST_F(FxShapeTest, StrokeTextDrawsTheGlyphsItHas) {
  const auto same = [](std::string_view a, std::string_view b, float height_a = 48, float height_b = 48) {
    FxCoverage ca, cb;
    FxShapeRect ra, rb;
    EXPECT_TRUE(BuildTextShape(a, 200.5f, 100, height_a, 0, 0.3f, 0, &ca, &ra));
    EXPECT_TRUE(BuildTextShape(b, 200.5f, 100, height_b, 0, 0.3f, 0, &cb, &rb));
    return ca == cb && ra.x == rb.x && ra.y == rb.y && ra.width == rb.width && ra.height == rb.height;
  };
  EXPECT_TRUE(same("abc", "ABC"));
  EXPECT_TRUE(same("A B", "A#B"));  // no glyph: an empty cell
  EXPECT_FALSE(same("A B", "AHB"));
  // Only 64 characters are drawn, though the whole text keys the shape.
  GetFxShapeCache().Clear();
  EXPECT_TRUE(same(std::string(64, 'E') + "B", std::string(64, 'E') + "C"));
  EXPECT_EQ(GetFxShapeCache().EntryCount(), 2u);
  EXPECT_TRUE(same("W", "W", 2000, 1024));  // drawn at most 1024 high
  // Softness is part of the stroke-text key.
  FxCoverage c;
  FxShapeRect r;
  GetFxShapeCache().Clear();
  ASSERT_TRUE(BuildTextShape("S", 50, 50, 48, 0, 0.3f, 0, &c, &r));
  ASSERT_TRUE(BuildTextShape("S", 50, 50, 48, 0, 0.6f, 0, &c, &r));
  EXPECT_EQ(GetFxShapeCache().EntryCount(), 2u);
  EXPECT_FALSE(BuildTextShape("", 50, 50, 48, 0, 0.3f, 0, &c, &r));
  EXPECT_FALSE(BuildTextShape("S", 50, 50, 0, 0, 0.3f, 0, &c, &r));
  // Without a text hook other bytes have no glyph either.
  ASSERT_TRUE(BuildTextShape("\xE3\x81\x82", 50, 50, 48, 0, 0.3f, 0, &c, &r));
  EXPECT_TRUE(std::all_of(c.begin(), c.end(), [](float v) { return v == 0; }));
  // Height 48, thickness 0: strokes 5.76 wide (half 2.88), a dot's radius
  // 3.312. The dot of "." sits on y = t + 5.9 units = 100 - 24 + 47.2.
  ASSERT_TRUE(BuildTextShape(".", 100.5f, 100.5f, 48, 0, 0, 0, &c, &r));
  const float dot_y = 100.5f - 24 + 5.9f * 8;
  EXPECT_EQ(CoverageMismatches(c, r,
                               [&](float px, float py) {
                                 return std::hypot(px - (100.5f - 16 + 16), py - dot_y) <= 3.312f;
                               }),
            "");
}

TEST_F(FxTextShapeTest, FontTextGoesThroughTheHook) {
  FxCoverage c;
  FxShapeRect r;
  // One Japanese character and no family: font text with the default family.
  ASSERT_TRUE(BuildTextShape("\xE3\x81\x82", 100, 50, 48, 0, 0.3f, 0, &c, &r));
  ASSERT_EQ(m_hook.asks.size(), 1u);
  EXPECT_EQ(m_hook.asks[0].family, "");
  EXPECT_FLOAT_EQ(m_hook.asks[0].em, 48);
  // The block is centred on the anchor, one pixel of room right and below.
  EXPECT_EQ(r.x, 97.0f);
  EXPECT_EQ(r.y, 48.0f);
  EXPECT_EQ(r.width, 7);
  EXPECT_EQ(r.height, 5);
  // Plain ASCII stays stroke text.
  ASSERT_TRUE(BuildTextShape("ABC", 100, 50, 48, 0, 0.3f, 0, &c, &r));
  EXPECT_EQ(m_hook.asks.size(), 1u);
  // Height 2000 is drawn at 512 em; the outline is what the thickness has
  // beyond 0.12 em, at most half the em.
  ASSERT_TRUE(BuildFontTextShape("X", 100, 50, 2000, 100, 0.3f, 0, "IPAGothic", &c, &r));
  EXPECT_FLOAT_EQ(m_hook.asks.back().em, 512);
  EXPECT_FLOAT_EQ(m_hook.asks.back().outline, 100 - 0.12f * 512);
  EXPECT_EQ(m_hook.asks.back().family, "IPAGothic");
  ASSERT_TRUE(BuildFontTextShape("X", 100, 50, 100, 100, 0.3f, 0, "", &c, &r));
  EXPECT_FLOAT_EQ(m_hook.asks.back().outline, 50);
  // Softness is not in the font-text key: one entry, one call of the hook.
  GetFxShapeCache().Clear();
  const std::size_t asks = m_hook.asks.size();
  ASSERT_TRUE(BuildFontTextShape("Y", 10, 10, 30, 0, 0.1f, 0, "f", &c, &r));
  ASSERT_TRUE(BuildFontTextShape("Y", 10, 10, 30, 0, 0.9f, 0, "f", &c, &r));
  EXPECT_EQ(GetFxShapeCache().EntryCount(), 1u);
  EXPECT_EQ(m_hook.asks.size(), asks + 1);
  m_hook.fails = true;
  EXPECT_FALSE(BuildFontTextShape("Z", 10, 10, 30, 0, 0.1f, 0, "f", &c, &r));
  SetFxTextRasterizer({});
  EXPECT_FALSE(BuildFontTextShape("Z", 10, 10, 30, 0, 0.1f, 0, "f", &c, &r));
}

TEST_F(FxTextShapeTest, SlantShiftsEachRowOfTheBlock) {
  m_hook.gw = 3;
  m_hook.gh = 5;
  const auto first_column = [](const FxCoverage& c, const FxShapeRect& r, int row) {
    for (int k = 0; k < r.width; ++k) {
      if (c[static_cast<std::size_t>(row * r.width + k)] > 0) return k;
    }
    return -1;
  };
  FxCoverage c;
  FxShapeRect r;
  // Slant 2 is drawn as 1: the top row starts gh - 1 pixels right of the bottom one.
  ASSERT_TRUE(BuildFontTextShape("T", 50, 50, 30, 0, 0, 2, "", &c, &r));
  EXPECT_EQ(r.width, 3 + 5 + 1);
  EXPECT_EQ(first_column(c, r, 0) - first_column(c, r, 4), 4);
  ASSERT_TRUE(BuildFontTextShape("T", 50, 50, 30, 0, 0, -1, "", &c, &r));
  EXPECT_EQ(first_column(c, r, 4) - first_column(c, r, 0), 4);
  // Half a pixel of slant splits each value between two pixels.
  ASSERT_TRUE(BuildFontTextShape("T", 50, 50, 30, 0, 0, 0.5f, "", &c, &r));
  float row_sum = 0;
  for (int k = 0; k < r.width; ++k) row_sum += c[static_cast<std::size_t>(k)];
  EXPECT_NEAR(row_sum, 3.0f, 0.01f);
  EXPECT_GT(std::count_if(c.begin(), c.begin() + r.width, [](float v) { return v > 0 && v < 1; }), 0);
}

}  // namespace
}  // namespace torvex::testing
