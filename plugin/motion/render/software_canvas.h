// The CPU drawing surface of one instance: straight-alpha RGBA pixels at the
// model's canvas size, an 8-bit mask for clipping, and a triangle rasteriser
// with a soft edge band, bilinear sampling, tint, opacity and three blend
// modes. Drawing allocates nothing; the mask is reused while its size fits.
#pragma once

#include <cstdint>
#include <vector>

#include "plugin/motion/model/model_data.h"

namespace velmotion {

class SoftwareCanvas final {
 public:
  static constexpr std::int32_t kMaxSide = 4096;

  /// Sizes the canvas (sides clamped to 4096); a new size clears everything.
  void Resize(std::int32_t width, std::int32_t height);
  void Clear();
  void BeginMask();
  void DrawMaskMesh(const EvaluatedMesh& positions, const std::vector<DrawableVertex>& vertices,
                    const std::vector<Triangle>& triangles, const std::uint8_t* pixels, std::int32_t tex_width,
                    std::int32_t tex_height, std::int32_t tex_stride);
  void UseMask(bool inverted);
  void EndMask();
  /// `colour` holds R in its low byte; blend 0 normal, 1 multiply, 2 add.
  void DrawMesh(const EvaluatedMesh& positions, const std::vector<DrawableVertex>& vertices,
                const std::vector<Triangle>& triangles, const std::uint8_t* pixels, std::int32_t tex_width,
                std::int32_t tex_height, std::int32_t tex_stride, float opacity, std::uint32_t colour,
                std::int32_t blend);

  std::int32_t Width() const { return m_width; }
  std::int32_t Height() const { return m_height; }
  const std::uint8_t* Pixels() const;
  std::int32_t Stride() const { return m_width * 4; }
  const std::vector<std::uint32_t>& Colour() const { return m_colour; }
  const std::vector<std::uint8_t>& Mask() const { return m_mask; }

 private:
  struct Texture {
    const std::uint8_t* pixels;
    std::int32_t width;
    std::int32_t height;
    std::int32_t stride;
  };
  void DrawTriangles(const EvaluatedMesh& positions, const std::vector<DrawableVertex>& vertices,
                     const std::vector<Triangle>& triangles, const Texture& texture, float opacity,
                     std::uint32_t colour, std::int32_t blend);
  void DrawTriangle(const Vec2 p[3], const Vec2 t[3], const Texture& texture, float opacity, std::uint32_t colour,
                    std::int32_t blend);
  void PlotPixel(std::int32_t x, std::int32_t y, int r, int g, int b, int a, std::int32_t blend);

  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  std::vector<std::uint32_t> m_colour;
  std::vector<std::uint8_t> m_mask;
  bool m_use_mask = false;
  bool m_mask_inverted = false;
  bool m_mask_mode = false;
};

/// Bilinear sample of straight-alpha RGBA at (u, v), clamped to the edges.
void SampleBilinear(const std::uint8_t* pixels, std::int32_t width, std::int32_t height, std::int32_t stride,
                    float u, float v, int out[4]);

}  // namespace velmotion
