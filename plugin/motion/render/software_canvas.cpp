/*
 * Draws textured triangles on the CPU into a canvas of 32-bit pixels with straight alpha, red in
 * the lowest byte and alpha in the highest. Meshes and mask shapes take the same path:
 * DrawTriangles picks the corners, DrawTriangle finds the covered pixels and PlotPixel writes to
 * the mask or blends into the canvas. For clipping, the order is BeginMask, DrawMaskMesh, UseMask,
 * DrawMesh, EndMask. The mode flags those calls set decide where pixels go and whether the mask
 * applies.
 */
#include "plugin/motion/render/software_canvas.h"

#include <algorithm>
#include <cmath>

namespace velmotion {
namespace {

// Clamping comes before the conversion, which drops the fraction: 254.9 becomes 254.
int ClampByte(float v) { return static_cast<int>(std::clamp(v, 0.0f, 255.0f)); }

}  // namespace

// Texel centres lie at half steps: with a width of 4, u = 0.5 gives 0.5 * 4 - 0.5 = 1.5, an equal
// mix of texels 1 and 2. Coordinates outside the texture take the edge texel. Width and height
// have to be positive, which the drawing methods check beforehand.
void SampleBilinear(const std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
                    float u, float v, int out[4]) {
  // A coordinate that is not a number (from a model file) samples the first texel.
  const auto place = [](float c, std::int32_t size) {
    const float f = c * static_cast<float>(size) - 0.5f;
    return std::isnan(f) ? 0.0f : std::clamp(f, 0.0f, static_cast<float>(size - 1));
  };
  const float fx = place(u, width);
  const float fy = place(v, height);
  const auto x0 = static_cast<std::int32_t>(fx);
  const auto y0 = static_cast<std::int32_t>(fy);
  // At the last column or row the neighbour is the texel itself, so nothing past the edge is read.
  const std::int32_t x1 = std::min(x0 + 1, width - 1);
  const std::int32_t y1 = std::min(y0 + 1, height - 1);
  const float tx = fx - static_cast<float>(x0);
  const float ty = fy - static_cast<float>(y0);
  const auto texel = [&](std::int32_t x, std::int32_t y, int c) {
    return static_cast<float>(pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) +
                                     static_cast<std::size_t>(x) * 4 + static_cast<std::size_t>(c)]);
  };
  for (int c = 0; c < 4; ++c) {
    const float top = texel(x0, y0, c) + (texel(x1, y0, c) - texel(x0, y0, c)) * tx;
    const float bottom = texel(x0, y1, c) + (texel(x1, y1, c) - texel(x0, y1, c)) * tx;
    out[c] = ClampByte(top + (bottom - top) * ty);
  }
}

// A size of zero or less changes nothing, and larger sides are cut to kMaxSide. An unchanged size
// returns early with the picture kept, so a new frame still needs Clear; a new size drops the
// picture, the mask and the mask flags.
void SoftwareCanvas::Resize(std::int32_t width, std::int32_t height) {
  if (width <= 0 || height <= 0) return;
  width = std::min(width, kMaxSide);
  height = std::min(height, kMaxSide);
  if (width == m_width && height == m_height) return;
  m_width = width;
  m_height = height;
  m_colour.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
  m_mask.clear();
  m_use_mask = m_mask_inverted = m_mask_mode = false;
}

void SoftwareCanvas::Clear() { std::fill(m_colour.begin(), m_colour.end(), 0u); }

void SoftwareCanvas::BeginMask() {
  if (m_width <= 0 || m_height <= 0) return;
  const std::size_t size = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
  if (m_mask.size() != size) {
    m_mask.assign(size, 0);
  } else {
    std::fill(m_mask.begin(), m_mask.end(), 0);
  }
  // An earlier mask must not stay in use while the new one is drawn.
  m_use_mask = false;
  m_mask_inverted = false;
  m_mask_mode = true;
}

void SoftwareCanvas::DrawMaskMesh(const EvaluatedMesh& positions, const std::vector<DrawableVertex>& vertices,
                                  const std::vector<Triangle>& triangles, const std::uint8_t* pixels,
                                  std::int32_t tex_width, std::int32_t tex_height, std::int32_t tex_stride) {
  if (!m_mask_mode || m_mask.empty() || m_width <= 0 || m_height <= 0 || pixels == nullptr || tex_width <= 0 ||
      tex_height <= 0 || tex_stride <= 0) {
    return;
  }
  // Only alpha reaches the mask, so the tint is opaque white at full opacity and the blend value
  // has no effect.
  DrawTriangles(positions, vertices, triangles, {pixels, tex_width, tex_height, tex_stride}, 1.0f, 0xFFFFFFFFu, 0);
}

// Ends the mask pass and clips later meshes. When no mask has been made since the last change of
// size, drawing goes on unclipped.
void SoftwareCanvas::UseMask(bool inverted) {
  m_mask_mode = false;
  if (!m_mask.empty()) {
    m_use_mask = true;
    m_mask_inverted = inverted;
  }
}

void SoftwareCanvas::EndMask() { m_use_mask = m_mask_inverted = m_mask_mode = false; }

void SoftwareCanvas::DrawMesh(const EvaluatedMesh& positions, const std::vector<DrawableVertex>& vertices,
                              const std::vector<Triangle>& triangles, const std::uint8_t* pixels,
                              std::int32_t tex_width, std::int32_t tex_height, std::int32_t tex_stride, float opacity,
                              std::uint32_t colour, std::int32_t blend) {
  // The negated comparison also rejects an opacity that is not a number.
  if (m_width <= 0 || m_height <= 0 || pixels == nullptr || tex_width <= 0 || tex_height <= 0 || tex_stride <= 0 ||
      !(opacity > 0.0f)) {
    return;
  }
  DrawTriangles(positions, vertices, triangles, {pixels, tex_width, tex_height, tex_stride}, opacity, colour, blend);
}

const std::uint8_t* SoftwareCanvas::Pixels() const {
  // On a little-endian machine the bytes read R, G, B, A. A Resize to another size makes the
  // pointer invalid.
  return m_colour.empty() ? nullptr : reinterpret_cast<const std::uint8_t*>(m_colour.data());
}

void SoftwareCanvas::DrawTriangles(const EvaluatedMesh& positions, const std::vector<DrawableVertex>& vertices,
                                   const std::vector<Triangle>& triangles, const Texture& texture, float opacity,
                                   std::uint32_t colour, std::int32_t blend) {
  // Each corner takes its position from one list and its u and v from the other, so an index has
  // to fit both: with 10 positions and 8 vertices, a triangle using index 8 is skipped.
  const std::size_t limit = std::min(positions.size(), vertices.size());
  for (const Triangle& tri : triangles) {
    if (tri.index[0] >= limit || tri.index[1] >= limit || tri.index[2] >= limit) continue;
    Vec2 p[3];
    Vec2 t[3];
    for (int k = 0; k < 3; ++k) {
      p[k] = positions[tri.index[k]];
      t[k] = {vertices[tri.index[k]].u, vertices[tri.index[k]].v};
    }
    DrawTriangle(p, t, texture, opacity, colour, blend);
  }
}

void SoftwareCanvas::DrawTriangle(const Vec2 p[3], const Vec2 t[3], const Texture& texture, float opacity,
                                  std::uint32_t colour, std::int32_t blend) {
  const float x0 = p[0].x, y0 = p[0].y, x1 = p[1].x, y1 = p[1].y, x2 = p[2].x, y2 = p[2].y;
  // The box around the triangle is cut to the canvas, which keeps the loops below inside the pixel
  // and mask arrays.
  const float min_x = std::max(0.0f, std::floor(std::min({x0, x1, x2})));
  const float max_x = std::min(static_cast<float>(m_width - 1), std::ceil(std::max({x0, x1, x2})));
  const float min_y = std::max(0.0f, std::floor(std::min({y0, y1, y2})));
  const float max_y = std::min(static_cast<float>(m_height - 1), std::ceil(std::max({y0, y1, y2})));
  // True for a triangle wholly off the canvas.
  if (!(max_x >= min_x) || !(max_y >= min_y)) return;
  // Twice the signed area: (0,0), (10,0), (0,10) gives 100. The sign cancels out in the weights,
  // so both windings are drawn; nearly flat triangles are left out before the division.
  const float d = (y1 - y2) * (x0 - x2) + (y0 - y2) * (x2 - x1);
  if (!(std::fabs(d) >= 0.0001f)) return;
  const float inv = 1.0f / d;
  // Pixels just outside an edge fade out over this band of weights. With d = 100 it is 0.007, so a
  // smallest weight of -0.0035 gives a coverage of one half.
  const float band = 0.7f * std::fabs(inv);
  const float soft = 0.7f * std::max(0.0001f, std::fabs(inv));
  const float cr = static_cast<float>(colour & 0xFF) / 255.0f;
  const float cg = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
  const float cb = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
  const float ca = static_cast<float>((colour >> 24) & 0xFF) / 255.0f;
  const auto first_x = static_cast<std::int32_t>(min_x), last_x = static_cast<std::int32_t>(max_x);
  const auto first_y = static_cast<std::int32_t>(min_y), last_y = static_cast<std::int32_t>(max_y);
  for (std::int32_t j = first_y; j <= last_y; ++j) {
    const float py = static_cast<float>(j) + 0.5f;
    for (std::int32_t i = first_x; i <= last_x; ++i) {
      const float px = static_cast<float>(i) + 0.5f;
      // Weights of the corners at the pixel centre. They add up to 1, and a negative one means the
      // centre lies beyond the opposite edge.
      float w0 = ((y1 - y2) * (px - x2) + (x2 - x1) * (py - y2)) * inv;
      float w1 = ((y2 - y0) * (px - x2) + (x0 - x2) * (py - y2)) * inv;
      float w2 = 1.0f - w0 - w1;
      const float k = std::min({w0, w1, w2});
      if (k < -band) continue;
      // In the fade band a weight may be negative; clamping and rescaling keep the texture
      // position within the triangle.
      w0 = std::max(w0, 0.0f);
      w1 = std::max(w1, 0.0f);
      w2 = std::max(w2, 0.0f);
      const float sum = w0 + w1 + w2;
      if (!(sum >= 0.0001f)) continue;  // also drops weights that are not numbers
      w0 /= sum;
      w1 /= sum;
      w2 /= sum;
      const float u = w0 * t[0].x + w1 * t[1].x + w2 * t[2].x;
      const float v = w0 * t[0].y + w1 * t[1].y + w2 * t[2].y;
      const float coverage = k >= 0.0f ? 1.0f : std::max(0.0f, 1.0f + k / soft);
      int texel[4];
      SampleBilinear(texture.pixels, texture.width, texture.height, texture.stride, u, v, texel);
      float a = static_cast<float>(texel[3]) * ca * opacity * coverage;
      // Skipped in a mask pass, so that a mask is never clipped by itself. Inverted, a mask value
      // of 255 hides the pixel and 0 shows it in full.
      if (m_use_mask && !m_mask_mode && !m_mask.empty()) {
        const float m = static_cast<float>(m_mask[static_cast<std::size_t>(j) * static_cast<std::size_t>(m_width) +
                                                  static_cast<std::size_t>(i)]) /
                        255.0f;
        a *= m_mask_inverted ? 1.0f - m : m;
      }
      if (a < 0.0f) continue;
      const int q = static_cast<int>(std::min(255.0f, a));
      if (q == 0) continue;
      PlotPixel(i, j, static_cast<int>(static_cast<float>(texel[0]) * cr),
                static_cast<int>(static_cast<float>(texel[1]) * cg), static_cast<int>(static_cast<float>(texel[2]) * cb),
                q, blend);
    }
  }
}

void SoftwareCanvas::PlotPixel(std::int32_t x, std::int32_t y, int r, int g, int b, int a, std::int32_t blend) {
  const std::size_t n = static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) + static_cast<std::size_t>(x);
  if (m_mask_mode) {
    // The larger alpha stays, so overlapping shapes don't add up: 100 followed by 80 remains 100.
    if (n < m_mask.size()) m_mask[n] = static_cast<std::uint8_t>(std::max<int>(m_mask[n], a));
    return;
  }
  if (n >= m_colour.size()) return;
  const std::uint32_t dst = m_colour[n];
  const float d[3] = {static_cast<float>(dst & 0xFF), static_cast<float>((dst >> 8) & 0xFF),
                      static_cast<float>((dst >> 16) & 0xFF)};
  const std::uint32_t da = dst >> 24;
  const float s[3] = {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
  const float sa = static_cast<float>(a) / 255.0f;
  const float d_alpha = static_cast<float>(da) / 255.0f;
  int out[3];
  std::uint32_t alpha = da;
  if (blend == 1 || blend == 2) {
    // Multiply and add change only pixels that already have some alpha, and they leave that alpha
    // as it was.
    if (da == 0 || a == 0) return;
    const float k = d_alpha * sa;
    for (int c = 0; c < 3; ++c) {
      // With d = 200, s = 102 and k = 0.5, multiply gives 80 * 0.5 + 200 * 0.5 = 140 and add gives
      // 51 + 200 = 251. Sums above 255 are clamped.
      out[c] = ClampByte(blend == 1 ? (d[c] * s[c] / 255.0f) * k + d[c] * (1.0f - k) : s[c] * k + d[c]);
    }
  } else {
    const float oa = sa + d_alpha * (1.0f - sa);
    if (oa < 0.001f) {
      m_colour[n] = 0;
      return;
    }
    // Dividing by the combined alpha keeps the colour straight: a half-opaque source on an empty
    // pixel stores its own colour unchanged, with alpha 127.
    for (int c = 0; c < 3; ++c) out[c] = ClampByte((d[c] * d_alpha * (1.0f - sa) + s[c] * sa) / oa);
    alpha = static_cast<std::uint32_t>(ClampByte(oa * 255.0f));
  }
  m_colour[n] = static_cast<std::uint32_t>(out[0]) | (static_cast<std::uint32_t>(out[1]) << 8) |
                (static_cast<std::uint32_t>(out[2]) << 16) | (alpha << 24);
}

}  // namespace velmotion
