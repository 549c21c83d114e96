// The drawing interface of the 2D host's debug overlay, as the genre debug
// hooks hand it to the genre plug-in.
#pragma once

#include <cstdint>

namespace torvex {

/// Shapes for one frame of the overlay; colours 0xRRGGBB, opacity 0..1.
class IGame2DDebugShapeSink {
 public:
  virtual ~IGame2DDebugShapeSink() = default;
  virtual void RectOutline(float x, float y, float width, float height, std::uint32_t colour, float opacity) = 0;
  virtual void FillRect(float x, float y, float width, float height, std::uint32_t colour, float opacity) = 0;
  virtual void Circle(float x, float y, float radius, std::uint32_t colour, float opacity) = 0;
  /// An empty text adds nothing.
  virtual void Text(float x, float y, const char* text, std::uint32_t colour) = 0;
  virtual void CrossMarker(float x, float y, float size, std::uint32_t colour) = 0;
};

}  // namespace torvex
