/*
 * Draws a generated mask shape into a bitmap whose alpha is the coverage. RasterizeMaskShape
 * settles the extent and the texel scale, then hands bands of rows to ShadeRows, which turns each
 * texel's signed distance from the outline, negative inside, into alpha. Bands write only their
 * own rows, so they share the buffer without a lock. Position, rotation, opacity and inversion are
 * not applied here.
 */
#include "runtime/render/mask_shape_raster.h"

#include <algorithm>
#include <cmath>

#include "platform/side_by_side.h"

namespace torvex {
namespace {

// Only polygons set the minimum corner; other shapes are measured from their own centre.
struct ShapeExtent {
  double minX = 0, minY = 0, w = 1, h = 1;
};

// Keeps the smallest squared distance to any edge and takes the sign from an even-odd count of
// edges to the right. In a square from (0,0) to (10,10), the point (5,4) crosses one edge and
// gives -4. Overlapping parts of a self-crossing outline can count as outside.
double PolygonDistance(const std::vector<std::pair<float, float>>& pts, double px, double py) {
  double best = 1e30;
  bool inside = false;
  const std::size_t n = pts.size();
  for (std::size_t j = 0; j < n; ++j) {
    const auto& a = pts[j];
    const auto& b = pts[j == 0 ? n - 1 : j - 1];
    const double ax = a.first, ay = a.second;
    const double ex = b.first - ax, ey = b.second - ay;
    const double len2 = ex * ex + ey * ey;
    // Two equal neighbouring points make an edge without length, which is measured as a point.
    double t = len2 > 0 ? ((px - ax) * ex + (py - ay) * ey) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double dx = px - (ax + t * ex), dy = py - (ay + t * ey);
    best = std::min(best, dx * dx + dy * dy);
    // The same strict test at both ends counts a vertex level with the point once, not twice.
    if ((ay > py) != (ay + ey > py)) {
      const double div = ey == 0 ? 1e-6 : ey;
      if ((py - ay) * ex / div + ax > px) inside = !inside;
    }
  }
  return std::sqrt(best) * (inside ? -1.0 : 1.0);
}

constexpr std::size_t kMaxBands = 8;  ///< a large mask's bands, shared out over the cores

// Shades rows [first, end) of the mask's alpha.
void ShadeRows(const MaskSlot& slot, const ShapeExtent& e, int first, int end, double pw, double ph, double r,
               double soft, double pixel, MaskShapeBitmap* out) {
  const double hw = e.w / 2, hh = e.h / 2;
  for (int i = first; i < end; ++i) {
    // Texel centres in shape units; border texels fall outside the extent.
    const double ly = (i - MaskShapeBitmap::kBorder + 0.5) * ph;
    const double y = ly - hh;
    for (int k = 0; k < out->width; ++k) {
      const double lx = (k - MaskShapeBitmap::kBorder + 0.5) * pw;
      const double x = lx - hw;
      double d = 0;
      switch (slot.shape) {
        case MaskShape::Rect:
          d = std::max(std::abs(x) - hw, std::abs(y) - hh);
          break;
        case MaskShape::Round: {
          // Distance to the rectangle shrunk by r, less r. With half sides 50 and r = 10, the
          // point (45,45) gives 7.07 - 10 = -2.93, just inside the corner.
          const double dx = std::abs(x) - (hw - r), dy = std::abs(y) - (hh - r);
          const double ox = std::max(dx, 0.0), oy = std::max(dy, 0.0);
          d = std::sqrt(ox * ox + oy * oy) + std::min(0.0, std::max(dx, dy)) - r;
          break;
        }
        case MaskShape::Circle:
          d = std::sqrt(x * x + y * y) - std::min(hw, hh);
          break;
        case MaskShape::Ellipse: {
          // An approximation, exact along the shorter axis only. With half axes 100 and 50, a soft
          // edge of 10 spreads over 20 units along the long axis.
          const double nx = x / std::max(0.5, hw), ny = y / std::max(0.5, hh);
          d = (std::sqrt(nx * nx + ny * ny) - 1.0) * std::min(hw, hh);
          break;
        }
        case MaskShape::Polygon:
          d = PolygonDistance(slot.points, lx + e.minX, ly + e.minY);
          break;
      }
      double c;
      if (soft > 0) {
        // A soft edge fades inward from 0 at the outline: with soft = 20, 5 units inside gives q =
        // 0.25 and alpha 40.
        const double q = std::clamp(-d / soft, 0.0, 1.0);
        c = (3.0 - 2.0 * q) * q * q;
      } else {
        // A hard edge is a ramp one texel wide, half covered on the outline.
        c = std::clamp(0.5 - d / pixel, 0.0, 1.0);
      }
      out->pixels[(static_cast<std::size_t>(i) * static_cast<std::size_t>(out->width) + k) * 4 + 3] =
          static_cast<std::uint8_t>(static_cast<int>(c * 255.0 + 0.5));
    }
  }
}

}  // namespace

bool RasterizeMaskShape(const MaskSlot& slot, MaskShapeBitmap* out) {
  const bool polygon = slot.shape == MaskShape::Polygon;
  if (polygon && slot.points.size() < 3) return false;
  ShapeExtent e;
  if (polygon) {
    double max_x = slot.points[0].first, max_y = slot.points[0].second;
    e.minX = max_x;
    e.minY = max_y;
    for (const auto& [x, y] : slot.points) {
      e.minX = std::min(e.minX, static_cast<double>(x));
      e.minY = std::min(e.minY, static_cast<double>(y));
      max_x = std::max(max_x, static_cast<double>(x));
      max_y = std::max(max_y, static_cast<double>(y));
    }
    e.w = std::max(max_x - e.minX, 1.0);
    e.h = std::max(max_y - e.minY, 1.0);
  } else {
    e.w = slot.geometry.w;
    e.h = slot.geometry.h;
  }
  // Non-finite sizes never reach the integer conversions below.
  if (!(e.w >= 1)) e.w = 1;
  if (!(e.h >= 1)) e.h = 1;
  const double cap = polygon ? 512.0 : 1024.0;
  const double m = std::max(e.w, e.h);
  // Two texels per unit until the longer side would pass the cap: 1280x720 gets s = 0.8 and
  // 1024x576 texels.
  const double s = 2.0 * m > cap ? cap / m : 2.0;
  const int iw = std::max(8, static_cast<int>(std::ceil(e.w * s)));
  const int ih = std::max(8, static_cast<int>(std::ceil(e.h * s)));
  out->width = iw + 2 * MaskShapeBitmap::kBorder;
  out->height = ih + 2 * MaskShapeBitmap::kBorder;
  out->pixels.assign(static_cast<std::size_t>(out->width) * static_cast<std::size_t>(out->height) * 4, 255);

  // Divides by the rounded-up counts, so the texels inside the border span the shape exactly.
  const double pw = e.w / iw, ph = e.h / ih;
  const double radius = std::isfinite(slot.radius) ? slot.radius : 0.0;
  const double soft = std::isfinite(slot.soft) ? slot.soft : 0.0;
  // A corner radius beyond half the shorter side is cut back: 100x40 with radius 30 uses 20.
  const double r = std::min({e.w / 2, e.h / 2, radius});
  const double pixel = std::max(pw, ph);
  // Rows are independent: a large mask (a 400x400 circle is 804x804 texels)
  // is shaded in bands side by side.
  const int rows = out->height;
  const std::size_t bands = rows >= 256 ? kMaxBands : 1;
  RunSideBySide(bands, [&](std::size_t band) {
    // Each band ends where the next begins, so no row is missed or shaded twice: 804 rows split at
    // 100, 201, 301 and so on.
    const int first = static_cast<int>(static_cast<std::size_t>(rows) * band / bands);
    const int end = static_cast<int>(static_cast<std::size_t>(rows) * (band + 1) / bands);
    ShadeRows(slot, e, first, end, pw, ph, r, soft, pixel, out);
  });
  return true;
}

}  // namespace torvex
