// Turning a drawing canvas into BGRA pixels: only the commands the buffer
// does not show yet are drawn, a buffer that cannot be continued starts from
// the baked image, and long command lists are baked afterwards.
#include <algorithm>
#include <cstring>

#include "runtime/render/draw_canvas.h"

namespace torvex {
namespace {

// The limit has to be exceeded, not just reached: a list of exactly 4096 commands is left alone,
// one of 4097 is baked.
constexpr std::size_t kBakeCommandCount = 4096;
// Scaled by the canvas area, so a 100x50 canvas is baked once its cost passes 40000.
constexpr double kBakeCostPerPixel = 8.0;

}  // namespace

// Leaves the buffer untouched when a size is below 1 or the baked data is shorter than its
// dimensions need. The buffer grows to the output size but is not shrunk. The scaled path skips
// transparent samples, so the caller has to clear the buffer first.
void DrawCanvasBakedImage(const DrawCanvas& canvas, std::vector<std::uint8_t>* pixels, int width, int height) {
  const int bw = canvas.flattenedWidth, bh = canvas.flattenedHeight;
  if (bw < 1 || bh < 1 || width < 1 || height < 1) return;
  const std::vector<std::uint8_t>& src = canvas.flattened;
  if (src.size() < static_cast<std::size_t>(bw) * bh * 4) return;
  const std::size_t out_size = static_cast<std::size_t>(width) * height * 4;
  if (pixels->size() < out_size) pixels->resize(out_size, 0);
  if (width == bw && height == bh && pixels->size() == src.size()) {
    if (pixels != &src) std::memcpy(pixels->data(), src.data(), src.size());
    return;
  }
  // Bilinear, with each sample's colour weighted by its alpha, so that
  // transparent texels do not darken the edges of what is drawn.
  std::uint8_t* out = pixels->data();
  for (int i = 0; i < height; ++i) {
    // Maps pixel centres to pixel centres: with 2 baked and 4 output rows, row 1 gives 1.5 * 2 / 4
    // - 0.5 = 0.25, a quarter of the way from baked row 0 to row 1. The clamp holds the outermost
    // samples on the border rows.
    const double sy = std::clamp((i + 0.5) * bh / height - 0.5, 0.0, static_cast<double>(bh - 1));
    const int y0 = static_cast<int>(sy), y1 = y0 + 1 < bh ? y0 + 1 : y0;
    const double fy = sy - y0;
    for (int j = 0; j < width; ++j) {
      const double sx = std::clamp((j + 0.5) * bw / width - 0.5, 0.0, static_cast<double>(bw - 1));
      const int x0 = static_cast<int>(sx), x1 = x0 + 1 < bw ? x0 + 1 : x0;
      const double fx = sx - x0;
      const std::uint8_t* s[4] = {&src[(static_cast<std::size_t>(y0) * bw + x0) * 4],
                                  &src[(static_cast<std::size_t>(y0) * bw + x1) * 4],
                                  &src[(static_cast<std::size_t>(y1) * bw + x0) * 4],
                                  &src[(static_cast<std::size_t>(y1) * bw + x1) * 4]};
      const double w[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
      double a[4], total = 0;
      for (int k = 0; k < 4; ++k) total += a[k] = w[k] * s[k][3];
      // A zero sum would divide by zero below; the pixel keeps what it had.
      if (!(total > 0)) continue;
      std::uint8_t* p = out + (static_cast<std::size_t>(i) * width + j) * 4;
      for (int c = 0; c < 3; ++c) {
        double sum = 0;
        for (int k = 0; k < 4; ++k) sum += s[k][c] * a[k];
        p[c] = static_cast<std::uint8_t>(sum / total + 0.5);
      }
      p[3] = total > 255 ? 255 : static_cast<std::uint8_t>(total + 0.5);
    }
  }
}

// Answers how many commands this call drew. The drawn and baked totals count on one running scale,
// and canvas.shapes holds what follows the baked part: with 4096 baked, 10 in the list and 4100
// drawn, 4 are skipped and 6 drawn.
std::size_t RenderCanvasPixels(DrawCanvas& canvas, int width, int height, std::vector<std::uint8_t>* pixels,
                               CanvasReplayState* state) {
  const int w = std::max(1, width), h = std::max(1, height);
  const std::size_t size = static_cast<std::size_t>(w) * h * 4;
  const std::uint64_t baked = canvas.flattenedTotal;
  // A buffer behind the baked total lacks commands that the list no longer holds, so it has to be
  // rebuilt.
  const bool incremental = state->valid && state->width == w && state->height == h &&
                           state->clearCounter == canvas.clearRevision && pixels->size() == size &&
                           baked <= state->drawn && state->drawn <= baked + canvas.shapes.size();
  std::size_t first = 0;
  if (incremental) {
    first = static_cast<std::size_t>(state->drawn - baked);
  } else {
    pixels->assign(size, 0);
    if (!canvas.flattened.empty()) DrawCanvasBakedImage(canvas, pixels, w, h);
  }
  const std::size_t drawn = canvas.shapes.size() - std::min(first, canvas.shapes.size());
  RasteriseCanvasShapes(canvas, pixels->data(), w, h, first);
  if (canvas.shapes.size() > kBakeCommandCount ||
      canvas.cost > static_cast<double>(canvas.width) * canvas.height * kBakeCostPerPixel) {
    canvas.Flatten();
  }
  state->valid = true;
  state->width = w;
  state->height = h;
  state->clearCounter = canvas.clearRevision;
  // Read after the possible Flatten, so that the next call compares with the canvas as it now
  // stands.
  state->drawn = canvas.flattenedTotal + canvas.shapes.size();
  return drawn;
}

}  // namespace torvex
