// A text drawing context over a 32-bit ARGB bitmap (B G R A bytes, straight
// alpha, rows from the top): fonts by family and pixel height, metrics,
// extents, glyph drawing with explicit advances, fills and scaled pictures,
// all through one world transform (scale, then offset). Stands in for the
// GDI and GDI+ text paths; std types only. Main thread only; Create answers
// null until the GUI application object exists (InitPump).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// A font as the text code asks for it. `pixelHeight` is the em height in
/// pixels (a negative GDI lfHeight, made positive).
struct TextFontSpec {
  std::string family;
  int pixelHeight = 20;
  int weight = 400;  ///< 700 and above draw bold
  bool italic = false;
  int quality = 5;  ///< 3 draws without antialiasing, other values with grayscale antialiasing
  bool operator==(const TextFontSpec&) const = default;
};

/// Metrics of the selected font in logical pixels.
struct TextFontMetrics {
  int height = 0;  ///< ascent + descent
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;  ///< height less the em height, at least 0
  int externalLeading = 0;
};

class TextCanvas {
 public:
  virtual ~TextCanvas() = default;
  /// A zero-filled (transparent) bitmap; null when it cannot be made.
  static std::unique_ptr<TextCanvas> Create(int width, int height);

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  /// Device = logical x scale + offset.
  virtual void SetTransform(double scale, double offsetX, double offsetY) = 0;
  virtual double TransformScale() const = 0;
  virtual void SetFont(const TextFontSpec& font) = 0;
  virtual const TextFontSpec& Font() const = 0;
  virtual TextFontMetrics Metrics() = 0;
  /// Advance width of the text in the selected font, logical pixels, rounded.
  virtual int MeasureText(std::u16string_view text) = 0;
  /// Draws the text with its cell's top-left at (x, y) in 0xAARRGGBB; with
  /// `advances` (one per UTF-16 unit) each unit is placed at its own pen.
  virtual void DrawText(double x, double y, std::u16string_view text, std::uint32_t argb,
                        const int* advances = nullptr) = 0;
  /// Draws like DrawText in a frame turned 90 degrees clockwise about the
  /// logical point (originX, originY): local (x, y) lands at
  /// (originX - y, originY + x), so the text reads top to bottom.
  virtual void DrawTextTurned(double originX, double originY, double x, double y, std::u16string_view text,
                              std::uint32_t argb) = 0;
  /// Fills a rectangle, replacing what was there.
  virtual void FillRect(int x, int y, int width, int height, std::uint32_t argb) = 0;
  /// Fills a rounded rectangle and outlines it with a pen `penWidth` wide
  /// (0: no outline), antialiased, blended over the canvas. The default fills
  /// the plain rectangle.
  virtual void DrawRoundedRect(double x, double y, double width, double height, double radius,
                               std::uint32_t fillArgb, std::uint32_t penArgb, double penWidth) {
    (void)radius;
    (void)penArgb;
    (void)penWidth;
    FillRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height), fillArgb);
  }
  /// Outlines the rectangle from (x, y) to (x + width, y + height), both
  /// corners included, with a 1-pixel pen that is not antialiased, blended
  /// over the canvas.
  virtual void StrokeRect(int x, int y, int width, int height, std::uint32_t argb) {
    (void)x, (void)y, (void)width, (void)height, (void)argb;
  }
  /// Draws an antialiased line `penWidth` wide, blended over the canvas.
  virtual void DrawLine(double x1, double y1, double x2, double y2, std::uint32_t argb, double penWidth) {
    (void)x1, (void)y1, (void)x2, (void)y2, (void)argb, (void)penWidth;
  }
  /// Draws a BGRA picture (or its source rectangle) scaled into the target
  /// rectangle, blended over the canvas with the extra opacity.
  virtual void DrawImage(const std::uint8_t* bgra, int width, int height, int stride, double srcX, double srcY,
                         double srcW, double srcH, double dstX, double dstY, double dstW, double dstH,
                         double opacity) = 0;
  /// Limits later drawing to the rectangle (logical pixels); a width or
  /// height of 0 or less lifts the limit.
  virtual void SetClipRect(int x, int y, int width, int height) { (void)x, (void)y, (void)width, (void)height; }
  /// Clears to transparent.
  virtual void Clear() = 0;
  /// Copies the pixels of a canvas of the same size.
  virtual bool CopyFrom(const TextCanvas& other) = 0;
  /// The pixels (stride = 4 x width); valid until the next draw.
  virtual const std::uint8_t* Pixels() const = 0;
  /// The same pixels to change in place; null for a canvas that keeps none.
  virtual std::uint8_t* MutablePixels() { return nullptr; }
  virtual int Stride() const = 0;
};

/// A text on one line as a glyph path of `em` pixels in the family (mapped
/// by MapFontFamily), rasterised antialiased: stroked with a round-joined pen
/// 2 x outline wide when outline is above 0, then filled. The coverage is
/// each pixel's alpha / 255, row-major, with a margin of outline + 2 pixels;
/// the path keeps its line cell (ascent + descent, 1.25 em without metrics)
/// so texts share their baseline. False for an empty path, a width outside
/// 1..4096 or a height outside 1..2048, or without a GUI.
bool RasterizeTextPath(std::u16string_view text, std::string_view family, float em, float outline,
                       std::vector<float>* coverage, std::int32_t* width, std::int32_t* height);

/// Sizes of an outlined text of `size` pixels: the outline half-width u =
/// max(size / 12, 1), v = u rounded up, and the margin pad = v + 1.
struct OutlinedTextMeasures {
  float u = 1;
  int v = 1;
  int pad = 2;
};
OutlinedTextMeasures MeasureOutlinedText(int size);

/// A text on one line drawn white with a black outline 2u wide (round
/// joins) into a transparent bitmap just large enough for it: the glyph
/// path of `size` pixels in the family (mapped by MapFontFamily) starts at
/// (pad, pad); width = int(max(0.3 size + pad, right of the path) + u +
/// 0.999) + 1 + v and height = int(max(pad + line spacing, bottom of the
/// path) + 0.999) + 1 + v, each at most 4096. Straight R G B A rows, width
/// x 4 bytes each. False (outputs empty and 0) for an empty text, a size
/// of 0 or less, or without a GUI.
bool RasterizeOutlinedText(std::u16string_view text, std::string_view family, int size,
                           std::vector<std::uint8_t>* rgba, std::int32_t* width, std::int32_t* height);

/// The installed family that stands for a Windows family name (MS Gothic,
/// MS UI Gothic, Meiryo, Meiryo UI, Yu Gothic UI, Segoe UI, ...); other names
/// are answered unchanged. Case-sensitive, as the Windows names are written.
std::string MapFontFamily(std::string_view family);

}  // namespace torvex
