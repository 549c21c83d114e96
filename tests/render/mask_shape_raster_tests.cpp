#include "runtime/render/mask_shape_raster.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdlib>

namespace torvex {
namespace {

MaskSlot ShapeSlot(MaskShape shape, float w, float h, float radius = 0, float soft = 0) {
  MaskSlot s;
  s.kind = MaskKind::Shape;
  s.shape = shape;
  s.geometry = MaskGeometry{0, 0, w, h, 0, 1};
  s.radius = radius;
  s.soft = soft;
  return s;
}

int Alpha(const MaskShapeBitmap& b, int x, int y) {
  return b.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width) + static_cast<std::size_t>(x)) * 4 + 3];
}

TEST(MaskShapeRaster, SizesFollowTheScaleAndTheMinimum) {
  struct Case {
    MaskShape shape;
    float w, h;
    int width, height;
  };
  for (const Case& c : {Case{MaskShape::Rect, 1280, 720, 1028, 580}, Case{MaskShape::Ellipse, 100, 50, 204, 104},
                        Case{MaskShape::Circle, 2, 2, 12, 12}, Case{MaskShape::Rect, 5000, 10, 1028, 12}}) {
    MaskShapeBitmap b;
    ASSERT_TRUE(RasterizeMaskShape(ShapeSlot(c.shape, c.w, c.h), &b));
    EXPECT_EQ(b.width, c.width);
    EXPECT_EQ(b.height, c.height);
    EXPECT_EQ(b.pixels.size(), static_cast<std::size_t>(c.width * c.height * 4));
  }
}

TEST(MaskShapeRaster, RectangleHasATransparentBorderAndAnOpaqueInside) {
  MaskShapeBitmap b;
  ASSERT_TRUE(RasterizeMaskShape(ShapeSlot(MaskShape::Rect, 1280, 720), &b));
  for (int x = 0; x < b.width; ++x) {
    for (int y : {0, 1, b.height - 2, b.height - 1}) ASSERT_EQ(Alpha(b, x, y), 0) << x << "," << y;
  }
  for (int y = 0; y < b.height; ++y) {
    for (int x : {0, 1, b.width - 2, b.width - 1}) ASSERT_EQ(Alpha(b, x, y), 0) << x << "," << y;
  }
  EXPECT_EQ(Alpha(b, 2, 2), 255);  // the first inner pixel centre lies half a pixel inside
  EXPECT_EQ(Alpha(b, 514, 290), 255);
  EXPECT_EQ(b.pixels[0], 255);  // white colour everywhere
}

TEST(MaskShapeRaster, SoftEdgeFadesInsideTheOutline) {
  MaskShapeBitmap b;
  ASSERT_TRUE(RasterizeMaskShape(ShapeSlot(MaskShape::Circle, 200, 200, 0, 10), &b));
  // 200x200: scale 2, so one bitmap pixel is half a unit; centre row 201.
  const int cy = 2 + 200;
  EXPECT_EQ(Alpha(b, 2, cy), 0);             // on the outline
  EXPECT_EQ(Alpha(b, 2 + 21, cy), 255);      // more than 10 units inside
  const int mid = Alpha(b, 2 + 10, cy);      // about 5 units inside
  EXPECT_GT(mid, 100);
  EXPECT_LT(mid, 160);
}

TEST(MaskShapeRaster, RoundCornerRadiusIsLimitedToHalfTheSide) {
  MaskShapeBitmap stadium, capped;
  ASSERT_TRUE(RasterizeMaskShape(ShapeSlot(MaskShape::Round, 200, 100, 500), &stadium));
  ASSERT_TRUE(RasterizeMaskShape(ShapeSlot(MaskShape::Round, 200, 100, 50), &capped));
  EXPECT_EQ(stadium.pixels, capped.pixels);
  EXPECT_EQ(Alpha(stadium, 3, 3), 0);  // the corner is cut away
  EXPECT_EQ(Alpha(stadium, 202, 102), 255);
}

TEST(MaskShapeRaster, PolygonsNeedThreePointsAndHandleFlatOnes) {
  MaskSlot s = ShapeSlot(MaskShape::Polygon, 1, 1);
  s.points = {{0, 0}, {10, 10}};
  MaskShapeBitmap b;
  EXPECT_FALSE(RasterizeMaskShape(s, &b));
  EXPECT_EQ(b.width, 0);
  s.points = {{0, 5}, {100, 5}, {50, 5}};
  ASSERT_TRUE(RasterizeMaskShape(s, &b));
  EXPECT_EQ(b.width, 204);
  EXPECT_EQ(b.height, 12);
}

// A self-intersecting star filled by the even-odd rule: the same path drawn
// by QPainter without antialiasing agrees everywhere but at the edges.
TEST(MaskShapeRaster, SelfIntersectingPolygonFollowsTheEvenOddRule) {
  MaskSlot s = ShapeSlot(MaskShape::Polygon, 1, 1);
  s.points = {{100, 0}, {159, 181}, {5, 69}, {195, 69}, {41, 181}};
  MaskShapeBitmap b;
  ASSERT_TRUE(RasterizeMaskShape(s, &b));
  // Extent 190 x 181: scale 2, inner 380 x 362.
  ASSERT_EQ(b.width, 384);
  ASSERT_EQ(b.height, 366);
  QImage ref(b.width, b.height, QImage::Format_ARGB32);
  ref.fill(Qt::transparent);
  {
    QPainter p(&ref);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(2, 2);
    p.scale(380.0 / 190.0, 362.0 / 181.0);
    p.translate(-5, 0);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.moveTo(s.points[0].first, s.points[0].second);
    for (std::size_t i = 1; i < s.points.size(); ++i) path.lineTo(s.points[i].first, s.points[i].second);
    path.closeSubpath();
    p.fillPath(path, Qt::white);
  }
  int mismatched = 0, worst = 0;
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      const int ours = Alpha(b, x, y);
      const int theirs = qAlpha(ref.pixel(x, y));
      // Pixels on an edge are antialiased by two different filters.
      if (ours != 0 && ours != 255) continue;
      if (theirs != 0 && theirs != 255) continue;
      const int diff = std::abs(ours - theirs);
      worst = std::max(worst, diff);
      if (diff > 1) ++mismatched;
    }
  }
  EXPECT_EQ(mismatched, 0) << "worst " << worst;
  EXPECT_EQ(Alpha(b, 2 + 190, 2 + 200), 0);    // the centre pentagon is a hole
  EXPECT_EQ(Alpha(b, 2 + 190, 2 + 40), 255);   // the top tip is filled
}

}  // namespace
}  // namespace torvex
