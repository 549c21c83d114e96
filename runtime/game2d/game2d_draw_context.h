// The drawing services a screen over a 2D game gets for one frame: text
// rasterised into pixels, canvases the client writes itself, named images
// and queued draw commands on the 2D layers, and the UI sounds. The UI parts
// layer, the genre mode widgets and the genre plug-in screens (through the
// plug-in's draw callback record) all draw through it.
//
// Pixels are 4 bytes red, green, blue, alpha (straight alpha), rows from the
// top, each row exactly width x 4 bytes. Colours are 0xAABBGGRR: red in the
// low byte, alpha in the high byte. A layer is any int32; the batch clamps it
// to 0..15 when the frame is submitted.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace torvex {

class IRpgDrawContext {
 public:
  virtual ~IRpgDrawContext() = default;
  /// The logical screen size in pixels.
  virtual std::int32_t Width() = 0;
  virtual std::int32_t Height() = 0;
  /// Changes whenever canvases and textures handed out before are no longer
  /// valid; clients that keep canvas ids make them again then.
  virtual std::int32_t Generation() = 0;
  /// The text (UTF-8) at `size` pixels as RGBA rows; the outputs are emptied
  /// first; false when there is no rasteriser or nothing to draw.
  virtual bool RasterizeText(std::string_view text, std::int32_t size, std::vector<std::uint8_t>* pixels,
                             std::int32_t* width, std::int32_t* height) = 0;
  /// A canvas id (never handed out twice); 0 unless both sizes are 1..4096.
  virtual std::int32_t CreateCanvas(std::int32_t width, std::int32_t height) = 0;
  /// Copies `height` rows of `width` RGBA pixels to (x, y); false (canvas
  /// untouched) for an unknown id, null pixels, sizes of 0 or less, negative
  /// x or y, or a block reaching past the canvas.
  virtual bool WriteCanvas(std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                           const std::uint8_t* pixels) = 0;
  /// Unknown ids do nothing.
  virtual void ReleaseCanvas(std::int32_t id) = 0;
  /// A sprite frame or animation by name; 0 when unknown.
  virtual std::int32_t ResolveImage(std::string_view name) = 0;
  /// Queued draws. An image id comes from ResolveImage, a canvas id from
  /// CreateCanvas; id 0 draws nothing.
  virtual void DrawImage(std::int32_t image, float x, float y, float width, float height, std::uint32_t colour,
                         std::int32_t layer) = 0;
  /// The source rectangle is in canvas pixels, the destination in screen
  /// pixels.
  virtual void DrawImageRect(std::int32_t canvas, float source_x, float source_y, float source_width,
                             float source_height, float x, float y, float width, float height, std::uint32_t colour,
                             std::int32_t layer) = 0;
  virtual void FillRect(float x, float y, float width, float height, std::uint32_t colour, std::int32_t layer) = 0;
  /// A named UI sound; an empty name plays nothing.
  virtual void PlaySound(std::string_view name) = 0;
};

/// 0xRRGGBB with an alpha 0..1 (clamped) as 0xAABBGGRR.
std::uint32_t PackRgbAlpha(std::uint32_t rgb, float alpha);
/// The packed colour with its alpha times the factor (clamped to 0..1),
/// rounded to the nearest integer.
std::uint32_t ScaleAlpha(std::uint32_t colour, float factor);

}  // namespace torvex
