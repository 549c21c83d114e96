/*
 * Tests the software painter behind the shape textures. Shapes or hand-made masks give a coverage
 * value per pixel, CoverageBlend lays a colour on the float canvas by that amount, and ToBgra32
 * turns the result into bytes. Shapes use a 100-unit square whatever the side in pixels, and the
 * pass number decides between the widened outline and the fill.
 */
#include "runtime/effects/emotes/emote_raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace torvex::emote {
namespace {

// Pass 1 is the fill and pass 0 the outline. The colours are black, green and blue so that a test
// can tell from one channel which of them was used. Reset comes first because it sizes the canvas
// that the pixel reads rely on.
EmoteShapeRaster FillRaster(int side) {
  EmoteShapeRaster r;
  r.Reset(side);
  r.pass = 1;
  r.mainColor = 0xFF000000u;
  r.edgeColor = 0xFF00FF00u;
  r.secondaryColor = 0xFF0000FFu;
  r.outlineWidth = 3.2f;
  return r;
}

// Puts a flat mask straight into the raster, which tests blending without a shape. The size and
// the rectangle have to agree, since the mask is read as rows of w values.
void SetMask(EmoteShapeRaster* r, float x, float y, int w, int h, float value) {
  r->coverage.assign(static_cast<std::size_t>(w) * h, value);
  r->coverageRect = FxShapeRect{x, y, w, h};
}

// The canvas holds four floats per pixel in the order red, green, blue, alpha, with the colour
// already multiplied by alpha. The bytes from ToBgra32 have blue first. The pointer lasts until
// the canvas is resized.
const float* Pixel(const EmoteShapeRaster& r, int x, int y) {
  return &r.canvas[(static_cast<std::size_t>(y) * r.sizePx + x) * 4];
}

TEST(EmoteRaster, HalfCoverageOfOpaqueBlackConvertsToAlpha128) {
  EmoteShapeRaster r = FillRaster(4);
  SetMask(&r, 1, 1, 1, 1, 0.5f);
  r.CoverageBlend(true, 0);
  EXPECT_FLOAT_EQ(Pixel(r, 1, 1)[3], 0.5f);
  std::vector<std::uint8_t> bytes;
  r.ToBgra32(&bytes);
  ASSERT_EQ(bytes.size(), 4u * 4 * 4);
  const std::size_t at = (1 * 4 + 1) * 4;
  EXPECT_EQ(bytes[at + 0], 0);
  EXPECT_EQ(bytes[at + 1], 0);
  EXPECT_EQ(bytes[at + 2], 0);
  // 0.5 times 255 is 127.5, which rounds up to 128.
  EXPECT_EQ(bytes[at + 3], 0x80);
}

TEST(EmoteRaster, CoverageIsCappedAtOneAndIgnoredAtZeroOrWhenRefused) {
  EmoteShapeRaster r = FillRaster(4);
  SetMask(&r, 0, 0, 1, 1, 3.0f);
  r.CoverageBlend(true, 0);
  EXPECT_FLOAT_EQ(Pixel(r, 0, 0)[3], 1.0f);
  SetMask(&r, 1, 0, 1, 1, -1.0f);
  r.CoverageBlend(true, 0);
  SetMask(&r, 2, 0, 1, 1, 0.0f);
  r.CoverageBlend(true, 0);
  // Coverage is full here, so just the refusal in the first argument can keep the pixel empty.
  SetMask(&r, 3, 0, 1, 1, 1.0f);
  r.CoverageBlend(false, 0);
  for (int x = 1; x < 4; ++x) EXPECT_EQ(Pixel(r, x, 0)[3], 0.0f) << x;
}

TEST(EmoteRaster, AMaskPartlyOutsideChangesOnlyTheInside) {
  EmoteShapeRaster r = FillRaster(4);
  // The mask covers columns -2 to 1 and rows 2 to 5, which leaves a 2 by 2 block on the canvas.
  // Rounding down to -3 instead would lose column 1.
  SetMask(&r, -2.7f, 2, 4, 4, 1.0f);  // origin truncates to (-2, 2)
  r.CoverageBlend(true, 0);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool inside = x < 2 && y >= 2;
      EXPECT_EQ(Pixel(r, x, y)[3], inside ? 1.0f : 0.0f) << x << "," << y;
    }
  }
}

TEST(EmoteRaster, RolesPickTheirColoursAndTheOutlinePassSkipsHighlights) {
  EmoteShapeRaster r = FillRaster(4);
  SetMask(&r, 0, 0, 1, 1, 1.0f);
  r.CoverageBlend(true, 2);  // highlight: white at 0xD8
  SetMask(&r, 1, 0, 1, 1, 1.0f);
  r.CoverageBlend(true, 1);  // secondary: blue
  std::vector<std::uint8_t> bytes;
  r.ToBgra32(&bytes);
  // The highlight's colour bytes are still 255 at alpha 0xD8, because the conversion divides the
  // alpha back out.
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[2], 0xFF);
  EXPECT_EQ(bytes[3], 0xD8);
  EXPECT_EQ(bytes[4], 0xFF);  // B of the secondary colour
  EXPECT_EQ(bytes[6], 0x00);

  EmoteShapeRaster outline = FillRaster(64);
  // The last argument is the role. Highlights get no outline, and with noEdge set the main role
  // gets none either, so the canvas has to stay empty through both groups.
  outline.pass = 0;
  outline.Disc(50, 50, 10, 0, 2);
  outline.Segment(10, 10, 90, 90, 5, 3);
  outline.Triangle(10, 10, 90, 10, 50, 90, 2);
  for (const float v : outline.canvas) ASSERT_EQ(v, 0.0f);
  outline.noEdge = true;
  outline.Disc(50, 50, 10, 0, 0);
  outline.Triangle(10, 10, 90, 10, 50, 90, 0);
  for (const float v : outline.canvas) ASSERT_EQ(v, 0.0f);
  outline.noEdge = false;
  outline.Disc(50, 50, 10, 0, 0);
  // The centre at 50 units lies on pixel 32 of 64.
  EXPECT_FLOAT_EQ(Pixel(outline, 32, 32)[1], 1.0f);  // drawn in the edge colour (green)
}

TEST(EmoteRaster, TinyAlphaConvertsToTransparentBlack) {
  EmoteShapeRaster r = FillRaster(2);
  float* p = &r.canvas[0];
  // Dividing by a tiny alpha is cut off somewhere between 0.0004 and 0.0006. The first pixel
  // becomes zeros, while the second gives 0.0006 / 0.0006 = 1, a full red byte, even though its
  // alpha is close to nothing.
  p[0] = 0.0004f;
  p[3] = 0.0004f;
  p = &r.canvas[4];
  p[0] = 0.0006f;
  p[3] = 0.0006f;
  std::vector<std::uint8_t> bytes;
  r.ToBgra32(&bytes);
  EXPECT_EQ(bytes[0] | bytes[1] | bytes[2] | bytes[3], 0);
  EXPECT_EQ(bytes[6], 0xFF);  // R of the second pixel, un-premultiplied
}

TEST(EmoteRaster, AStarOfRadiusTenSpansFortyToSixtyAndIsSymmetric) {
  // At a side of 100 one unit is one pixel.
  EmoteShapeRaster r = FillRaster(100);
  r.Star(50, 50, 10);
  int min_x = 100, max_x = -1, min_y = 100, max_y = -1;
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 100; ++x) {
      if (Pixel(r, x, y)[3] <= 0.0f) continue;
      min_x = std::min(min_x, x);
      max_x = std::max(max_x, x);
      min_y = std::min(min_y, y);
      max_y = std::max(max_y, y);
      // The centre at 50 is the border between pixels 49 and 50, so column x mirrors to 99 - x.
      EXPECT_NEAR(Pixel(r, 99 - x, y)[3], Pixel(r, x, y)[3], 0.02f) << x << "," << y;
    }
  }
  // The spikes end at 40 and 60; the soft edge of the FX triangle, about two
  // pixels wide, runs on faintly past such sharp tips.
  EXPECT_EQ(min_x, 38);
  EXPECT_EQ(max_x, 61);
  EXPECT_EQ(min_y, 38);
  EXPECT_EQ(max_y, 61);
  EXPECT_LT(Pixel(r, 38, 49)[3], 0.05f);
  EXPECT_GT(Pixel(r, 42, 49)[3], 0.5f);
  EXPECT_GT(Pixel(r, 50, 50)[3], 0.95f);
  EXPECT_EQ(Pixel(r, 44, 44)[3], 0.0f);  // between two spikes
}

TEST(EmoteRaster, TheOutlinePassWidensATriangleByTheOutlineWidth) {
  EmoteShapeRaster r = FillRaster(100);
  r.pass = 0;
  r.Triangle(30, 30, 70, 30, 50, 70);
  // 3.2 units of outline above the top edge, nothing well beyond it.
  EXPECT_GT(Pixel(r, 50, 28)[3], 0.99f);
  EXPECT_EQ(Pixel(r, 50, 25)[3], 0.0f);
}

}  // namespace
}  // namespace torvex::emote
