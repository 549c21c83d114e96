// The software rasteriser: coverage, windings, blending, masks and sampling.
#include <gtest/gtest.h>

#include <limits>

#include "plugin/motion/render/software_canvas.h"

namespace velmotion {
namespace {

// A 4 x 4 square at (2, 2) with a flat texture; two triangles sharing a diagonal.
struct Quad {
  // Both lists use the same corner order, so one set of triangle indices serves positions and
  // texture coordinates alike. The shared diagonal runs from (2, 2) to (6, 6), through the pixels
  // where x equals y.
  EvaluatedMesh positions{{2, 2}, {6, 2}, {6, 6}, {2, 6}};
  std::vector<DrawableVertex> vertices{{2, 2, 0, 0}, {6, 2, 1, 0}, {6, 6, 1, 1}, {2, 6, 0, 1}};
  std::vector<Triangle> triangles{{{0, 1, 2}}, {{0, 2, 3}}};
};

// Red sits in the lowest byte and alpha in the highest, so Rgba(128, 0, 0, 255) is 0xFF000080 and
// a shift right by 24 leaves the alpha.
std::uint32_t Rgba(int r, int g, int b, int a) {
  return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) | (static_cast<std::uint32_t>(b) << 16) |
         (static_cast<std::uint32_t>(a) << 24);
}

class Canvas : public ::testing::Test {
 protected:
  // At and ExpectSquare have this width of 8 written into them, so the three must change together.
  void SetUp() override { m_canvas.Resize(8, 8); }
  // The texture is a single texel, so every texture coordinate samples the same colour and the
  // result depends only on coverage, tint, opacity and blend mode. Blend 0 is normal, 1 multiplies
  // and 2 adds.
  void Draw(const std::vector<Triangle>& triangles, const std::uint8_t texel[4], float opacity = 1.0f,
            std::uint32_t colour = 0xFFFFFFFFu, int blend = 0) {
    m_canvas.DrawMesh(m_quad.positions, m_quad.vertices, triangles, texel, 1, 1, 4, opacity, colour, blend);
  }
  std::uint32_t At(int x, int y) const { return m_canvas.Colour()[static_cast<std::size_t>(y * 8 + x)]; }
  // Every pixel of the square holds `inside`, every other pixel 0.
  void ExpectSquare(std::uint32_t inside) const {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        // The square spans 2 to 6, so pixel 5 is the last one covered; checking the rest for 0
        // catches spill over any edge.
        const bool in = x >= 2 && x <= 5 && y >= 2 && y <= 5;
        EXPECT_EQ(At(x, y), in ? inside : 0u) << x << "," << y;
      }
    }
  }
  SoftwareCanvas m_canvas;
  Quad m_quad;
};

const std::uint8_t kRed[4] = {255, 0, 0, 255};
const std::uint8_t kHalfWhite[4] = {255, 255, 255, 128};

TEST_F(Canvas, FlatQuadInBothWindingsCoversTheSamePixels) {
  Draw(m_quad.triangles, kRed);
  ExpectSquare(Rgba(255, 0, 0, 255));
  m_canvas.Clear();
  // The tint halves only green, which is 0 in the red texel, so the expected square is the same as
  // before.
  Draw({{{2, 1, 0}}, {{3, 2, 0}}}, kRed, 1.0f, Rgba(255, 128, 255, 255));  // clockwise, tinted
  ExpectSquare(Rgba(255, 0, 0, 255));
  m_canvas.Clear();
  // Here the tint reaches a channel the texel has: 255 x 128/255 gives 128.
  Draw(m_quad.triangles, kRed, 1.0f, Rgba(128, 255, 255, 255));
  ExpectSquare(Rgba(128, 0, 0, 255));
}

TEST_F(Canvas, DegenerateOutsideAndInvalidInputsDrawNothing) {
  // All three corners used lie on the line x = y, so the triangle has no area; the fourth is not
  // referenced.
  m_quad.positions = {{2, 2}, {4, 4}, {6, 6}, {20, 20}};
  Draw({{{0, 1, 2}}}, kRed);  // collinear
  m_quad.positions = {{-10, -10}, {-5, -10}, {-5, -5}, {-10, -5}};
  Draw(Quad().triangles, kRed);
  // The untouched quad comes back first, so that zero opacity is the only reason the next draw
  // leaves nothing.
  m_quad = Quad();
  Draw(m_quad.triangles, kRed, 0.0f);
  Draw({{{0, 1, 4}}}, kRed);  // index equal to the vertex count
  // One check serves the four draws above, since nothing clears the canvas between them.
  ExpectSquare(0u);
  Draw({{{0, 1, 4}}, {{0, 1, 2}}, {{0, 2, 3}}}, kRed);  // the bad triangle alone is skipped
  ExpectSquare(Rgba(255, 0, 0, 255));
}

TEST_F(Canvas, BlendModes) {
  Draw(m_quad.triangles, kHalfWhite, 1.0f, 0xFFFFFFFFu, 1);  // multiply and add skip transparent pixels
  Draw(m_quad.triangles, kHalfWhite, 1.0f, 0xFFFFFFFFu, 2);
  ExpectSquare(0u);
  const std::uint8_t grey[4] = {100, 100, 100, 200};
  // The steps from here on build on each other without a clear, so their order is part of the
  // expected values.
  Draw(m_quad.triangles, grey);
  EXPECT_EQ(At(4, 3), Rgba(100, 100, 100, 200));
  // The second triangle blends over the first: 200 + 200 x (1 - 200/255) is about 243.1. Pixel (4,
  // 3) lies off the diagonal and keeps a plain 200.
  EXPECT_EQ(At(3, 3) >> 24, 243u);  // on the shared diagonal: drawn by both triangles
  Draw(m_quad.triangles, kRed);  // opaque normal replaces
  EXPECT_EQ(At(4, 3), Rgba(255, 0, 0, 255));
  const std::uint8_t green[4] = {0, 200, 0, 255};
  // Adding onto the opaque red leaves red at 255 and raises green from 0 to 200.
  Draw(m_quad.triangles, green, 1.0f, 0xFFFFFFFFu, 2);
  EXPECT_EQ(At(4, 3), Rgba(255, 200, 0, 255));
  const std::uint8_t half[4] = {128, 128, 128, 255};
  // Multiplying scales what the add left: 255 x 128/255 is 128, and 200 x 128/255 is about 100.4,
  // stored as 100.
  Draw(m_quad.triangles, half, 1.0f, 0xFFFFFFFFu, 1);
  EXPECT_EQ(At(4, 3), Rgba(128, 100, 0, 255));
}

TEST_F(Canvas, MaskValuesScaleAlphaAndKeepTheLargerCoverage) {
  const std::uint8_t white[4] = {255, 255, 255, 255};
  struct Case {
    bool inverted;
    std::uint32_t alpha;
  };
  for (const Case& c : {Case{false, 128}, Case{true, 127}}) {
    m_canvas.Clear();
    m_canvas.BeginMask();
    m_canvas.DrawMaskMesh(m_quad.positions, m_quad.vertices, m_quad.triangles, kHalfWhite, 1, 1, 4);
    // The same mask drawn a second time has to leave 128, the larger of two equal values; a sum
    // would reach 255.
    m_canvas.DrawMaskMesh(m_quad.positions, m_quad.vertices, m_quad.triangles, kHalfWhite, 1, 1, 4);
    EXPECT_EQ(m_canvas.Mask()[3 * 8 + 4], 128);
    m_canvas.UseMask(c.inverted);
    Draw(m_quad.triangles, white);
    m_canvas.EndMask();
    // 255 x (1 - 128/255) comes out just below 127 in float and truncates.
    EXPECT_NEAR(static_cast<double>(At(4, 3) >> 24), c.alpha, c.inverted ? 1.0 : 0.0);
  }
  // Mask meshes that draw nothing hide the mesh; inverted, it shows in full.
  for (bool inverted : {false, true}) {
    m_canvas.Clear();
    m_canvas.BeginMask();
    // A null texture makes the mask mesh draw nothing, but the mask stays in force with 0
    // everywhere: 255 x 0 hides the mesh, 255 x (1 - 0) shows it.
    m_canvas.DrawMaskMesh(m_quad.positions, m_quad.vertices, m_quad.triangles, nullptr, 1, 1, 4);
    m_canvas.UseMask(inverted);
    Draw(m_quad.triangles, white);
    m_canvas.EndMask();
    ExpectSquare(inverted ? Rgba(255, 255, 255, 255) : 0u);
  }
}

TEST(SoftwareCanvasSize, ResizeAndSampling) {
  SoftwareCanvas canvas;
  // One zero dimension is enough to leave the canvas without a pixel buffer.
  canvas.Resize(0, 100);
  EXPECT_EQ(canvas.Pixels(), nullptr);
  // Each dimension is limited on its own: 5000 is cut to 4096 while 300 passes unchanged.
  canvas.Resize(5000, 300);
  EXPECT_EQ(canvas.Width(), 4096);
  EXPECT_EQ(canvas.Height(), 300);
  canvas.Resize(2, 2);
  const std::uint8_t texel[4] = {1, 2, 3, 4};
  const Quad quad;
  canvas.DrawMesh({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, quad.vertices, quad.triangles, texel, 1, 1, 4, 1.0f,
                  0xFFFFFFFFu, 0);
  const std::uint32_t before = canvas.Colour()[0];
  EXPECT_NE(before, 0u);
  // Resizing to the current size must keep the picture; the check above that the pixel is not 0
  // stops a cleared buffer from passing.
  canvas.Resize(2, 2);
  EXPECT_EQ(canvas.Colour()[0], before);
  // Two rows of 8 bytes: the first and last texels hold values and the other two are zero, so a
  // blend with a neighbour shows in the result.
  const std::uint8_t texture[16] = {10, 20, 30, 40, 0, 0, 0, 0, 0, 0, 0, 0, 50, 60, 70, 80};
  int out[4];
  SampleBilinear(texture, 2, 2, 8, 0.0f, 0.0f, out);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[3], 40);
  SampleBilinear(texture, 2, 2, 8, 1.0f, 1.0f, out);
  EXPECT_EQ(out[1], 60);
  SampleBilinear(texture, 2, 2, 8, 0.5f, 0.5f, out);
  EXPECT_EQ(out[0], 15);  // (10 + 0 + 0 + 50) / 4
  // Texture coordinates and positions that are not numbers never index outside the buffers.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  SampleBilinear(texture, 2, 2, 8, nan, -nan, out);
  EXPECT_EQ(out[0], 10);
  std::vector<DrawableVertex> odd = quad.vertices;
  odd[0].u = nan;
  // No expectation follows these last draws; they only have to return without touching memory
  // outside the texture and the canvas.
  canvas.DrawMesh({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, odd, quad.triangles, texel, 1, 1, 4, 1.0f, 0xFFFFFFFFu, 0);
  const float inf = std::numeric_limits<float>::infinity();
  canvas.DrawMesh({{0, 0}, {inf, 0}, {2, nan}, {0, 2}}, quad.vertices, quad.triangles, texel, 1, 1, 4, 1.0f,
                  0xFFFFFFFFu, 0);
}

}  // namespace
}  // namespace velmotion
