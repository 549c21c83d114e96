/*
 * Holds the arithmetic and pixel work behind a cached message page. FitMessageLayout maps the
 * 1280x720 design area to the client, and its scale and offsets have the form that both the page
 * key and the text band repair take. BitmapCanvas owns tightly packed BGRA rows, which the band
 * repair edits in place.
 */
#include "runtime/render/nvl_page_image.h"

#include <algorithm>
#include <cstring>

namespace torvex {

MessageLayoutFit FitMessageLayout(int width, int height, int scale_mode) {
  MessageLayoutFit fit;
  // At 1920x1200 the scale is min(1.5, 1.67) = 1.5, so the design area takes 1920x1080 and 120
  // rows remain: offsetY is 60 in mode 0 and 120 otherwise.
  fit.scale = std::min(static_cast<float>(width) / 1280.0f, static_cast<float>(height) / 720.0f);
  fit.offsetX = (width - static_cast<int>(1280.0f * fit.scale + 0.5f)) / 2;
  const int rest = height - static_cast<int>(720.0f * fit.scale + 0.5f);
  fit.offsetY = scale_mode != 0 ? std::max(rest, 0) : rest / 2;
  return fit;
}

// Floats are compared exactly, so the smallest change of scale counts as a new layout. A field
// added to the key must be added here too, or stale lines would pass as current.
bool NvlPageKey::SameLayout(const NvlPageKey& o) const {
  return width == o.width && height == o.height && offsetX == o.offsetX && offsetY == o.offsetY &&
         scale == o.scale && textLeft == o.textLeft && textTop == o.textTop && textWidth == o.textWidth &&
         spacing == o.spacing && pageColour == o.pageColour && backgroundAlpha == o.backgroundAlpha &&
         std::equal(std::begin(style), std::end(style), std::begin(o.style)) &&
         std::equal(std::begin(styleInts), std::end(styleInts), std::begin(o.styleInts)) &&
         std::equal(std::begin(styleFlags), std::end(styleFlags), std::begin(o.styleFlags));
}

int NvlSpacing(int spacing, int size) {
  if (spacing >= 0) return spacing;
  return size > 0 ? size / 2 : 18;
}

// Clamping the product before the cast keeps it within a byte even when the page alpha is above 1
// or negative. Opacity 0.5 with page alpha 1 gives 128.
std::uint8_t NvlBackgroundAlpha(float window_opacity, float page_alpha) {
  const float opacity = std::clamp(window_opacity, 0.0f, 1.0f);
  return static_cast<std::uint8_t>(std::clamp(opacity * page_alpha * 255.0f + 0.5f, 0.0f, 255.0f));
}

bool BitmapCanvas::EnsureSize(int w, int h) {
  // A canvas of the right size keeps its old pixels; the caller must clear them if it needs an
  // empty one. A refused size leaves the canvas empty at 0x0.
  if (w == width && h == height && !pixels.empty()) return true;
  pixels.clear();
  width = height = 0;
  if (w <= 0 || h <= 0) return false;
  pixels.assign(static_cast<std::size_t>(w) * h * 4, 0);
  width = w;
  height = h;
  return true;
}

bool BitmapCanvas::CopyPixels(BitmapCanvas* dst, int w, int h) const {
  if (w <= 0 || h <= 0 || w > width || h > height || w > dst->width || h > dst->height) return false;
  for (int y = 0; y < h; ++y) {
    // Copied row by row because the two canvases may differ in width and so in row length.
    std::memcpy(&dst->pixels[static_cast<std::size_t>(y) * dst->width * 4],
                &pixels[static_cast<std::size_t>(y) * width * 4], static_cast<std::size_t>(w) * 4);
  }
  return true;
}

void MakeTextBandOpaque(BitmapCanvas* b, float scale, int ox, int oy, int top, int bottom, int left, int width) {
  if (b->pixels.empty()) return;
  MakeTextBandOpaque(b->pixels.data(), b->width, b->height, b->width * 4, scale, ox, oy, top, bottom, left, width);
}

void MakeTextBandOpaque(std::uint8_t* pixels, int w, int h, int stride, float scale, int ox, int oy, int top,
                        int bottom, int left, int width) {
  if (pixels == nullptr || w <= 0 || h <= 0) return;
  // The band is the text area widened by 16 design pixels at the sides, 4 above and 8 below, then
  // clipped to the bitmap. The + 1 makes the exclusive end include the last, partly covered pixel.
  const int x0 = std::max(0, ox + static_cast<int>((left - 16) * scale));
  const int x1 = std::min(w, ox + static_cast<int>((width + left + 16) * scale) + 1);
  const int y0 = std::max(0, oy + static_cast<int>((top - 4) * scale));
  const int y1 = std::min(h, oy + static_cast<int>((bottom + 8) * scale) + 1);
  if (x0 >= x1 || y0 >= y1) return;
  // The reference is the bitmap's own top-left pixel, not the band's, so it must still show the
  // bare page colour. A glyph pixel of exactly that colour also takes the page alpha.
  const std::uint8_t cb = pixels[0], cg = pixels[1], cr = pixels[2], ca = pixels[3];
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* p = pixels + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x0) * 4;
    for (int x = x0; x < x1; ++x, p += 4) p[3] = (p[0] == cb && p[1] == cg && p[2] == cr) ? ca : 255;
  }
}

}  // namespace torvex
