// The pieces of the NVL page image that do not draw text: the letterbox fit
// of the page into the client area, the key of the cached page lines, the
// page bitmaps and the repair of the alpha of the text band.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

struct MessageLayoutFit {
  float scale = 1.0f;
  int offsetX = 0, offsetY = 0;
};
/// scale = min(W/1280, H/720); centred horizontally; vertically centred
/// when the scale mode is 0, else at the bottom.
MessageLayoutFit FitMessageLayout(int width, int height, int scale_mode);

/// Everything that shapes the cached lines of a page.
struct NvlPageKey {
  int width = 0, height = 0, offsetX = 0, offsetY = 0;
  float scale = 1.0f;
  int textLeft = 0, textTop = 0, textWidth = 0;
  int spacing = 18;
  std::uint32_t pageColour = 0;  ///< 0x00BBGGRR
  std::uint8_t backgroundAlpha = 0;
  std::uint64_t style[2] = {};
  std::int32_t styleInts[4] = {};
  std::uint8_t styleFlags[4] = {};
  std::vector<std::u16string> lines;
  std::vector<std::uint32_t> colours;
  /// Every scalar field equal (texts and colours are compared by the canvas).
  bool SameLayout(const NvlPageKey& other) const;
};
/// The explicit spacing when 0 or more, else half a positive size, else 18.
int NvlSpacing(int spacing, int size);
/// min(1, max(0, window opacity)) x page alpha x 255 + 0.5, truncated.
std::uint8_t NvlBackgroundAlpha(float window_opacity, float page_alpha);

/// A BGRA bitmap (rows of width x 4 bytes), possibly empty.
struct BitmapCanvas {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  /// Keeps the bitmap when it already has the size, else a new transparent one.
  bool EnsureSize(int w, int h);
  /// Copies the top-left w x h pixels into `dst` (which must be at least that large).
  bool CopyPixels(BitmapCanvas* dst, int w, int h) const;
};

/// Inside the band around the text area (design pixels top..bottom, left
/// and width of the text area), pixels of the corner pixel's colour take the
/// corner's alpha and every other pixel becomes opaque: the glyphs drawn over
/// a see-through page keep no see-through edges.
void MakeTextBandOpaque(BitmapCanvas* bitmap, float scale, int offset_x, int offset_y, int top, int bottom,
                        int text_left, int text_width);
/// The same on BGRA rows `stride` bytes apart; nothing without pixels.
void MakeTextBandOpaque(std::uint8_t* pixels, int width, int height, int stride, float scale, int offset_x,
                        int offset_y, int top, int bottom, int text_left, int text_width);

}  // namespace torvex
