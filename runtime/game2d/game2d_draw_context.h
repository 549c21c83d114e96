// The drawing services a 2D mode's screen gets for one frame: text
// rasterised into BGRA pixels, canvases the mode writes itself, named images
// and queued draw commands on the 2D UI layers, and the UI sounds. The genre
// plug-in reaches it through the genre host's draw callback record.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace torvex {

class Game2DRpgDrawContext {
 public:
  virtual ~Game2DRpgDrawContext() = default;
  /// The design size and the resource generation (changes when textures
  /// must be rebuilt).
  virtual std::int32_t Width() = 0;
  virtual std::int32_t Height() = 0;
  virtual std::int32_t Generation() = 0;
  /// The text at that size as BGRA pixels, rows from the top.
  virtual bool RasterizeText(std::string_view text, std::uint32_t size, std::vector<std::uint8_t>* bgra,
                             std::int32_t* width, std::int32_t* height) = 0;
  /// A canvas id; 0 unless both sizes are 1..4096.
  virtual std::int32_t CreateCanvas(std::int32_t width, std::int32_t height) = 0;
  /// Copies row_count rows of row_width BGRA pixels to (x, y); false for an
  /// id that names no canvas, null pixels, non-positive sizes, negative x or
  /// y, or a block outside the canvas.
  virtual bool WriteCanvas(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t row_width,
                           std::int32_t row_count, const std::uint8_t* bgra) = 0;
  virtual void ReleaseCanvas(std::int32_t id) = 0;
  /// 0 when no image has that name.
  virtual std::int32_t ResolveImage(std::string_view name) = 0;
  // Queued draw commands; colours 0xRRGGBB; image id 0 draws nothing.
  virtual void DrawImage(std::int32_t id, float x, float y, float width, float height, std::uint32_t colour,
                         std::int32_t layer) = 0;
  virtual void DrawImageRect(std::int32_t id, float x, float y, float width, float height, float source_x,
                             float source_y, float source_width, float source_height, std::uint32_t colour,
                             std::int32_t layer) = 0;
  virtual void FillRect(float x, float y, float width, float height, std::uint32_t colour, std::int32_t layer) = 0;
  virtual void PlaySound(std::string_view name) = 0;
};

}  // namespace torvex
