/*
 * Turns shape parameters into a pixel mask and the box it covers. Discs, rings, lines, bolts and
 * triangles are given as a signed distance function that SampleDistance evaluates at pixel
 * centres; hearts and text are built as path operations, rasterised by the platform and handed
 * over by FromPath. Both routes round values to steps of 1/255 and report a box in whole pixels.
 * On failure the builders leave the mask and the rect empty.
 */
#include "runtime/effects/fx_coverage.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "platform/path_coverage.h"
#include "platform/text.h"

namespace torvex {
namespace {

constexpr std::size_t kMaxCoverageText = 256;
constexpr int kMaxMaskSide = 8192;

struct Vec2 {
  float x, y;
};

// Projects p onto the line through a and b and clamps the position to the segment, which gives the
// rounded ends. When a and b coincide t stays 0 and the result is the distance to a. For a (0,0),
// b (10,0) and p (13,4), t is 1.3, clamped to 1, and the distance is 5.
float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const float len2 = dx * dx + dy * dy;
  float t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Samples a signed distance (negative inside) at pixel centres over a box,
// ramping coverage across `edge` pixels centred on the boundary.
template <typename Distance>
bool SampleDistance(float min_x, float min_y, float max_x, float max_y, float edge, Distance distance,
                    std::vector<float>* mask, FxCoverageRect* rect) {
  mask->clear();
  *rect = FxCoverageRect{};
  // Converting a NaN or infinite float to int is undefined, so such bounds end here.
  if (!(std::isfinite(min_x) && std::isfinite(min_y) && std::isfinite(max_x) && std::isfinite(max_y))) return false;
  edge = std::max(edge, 1e-3f);
  // Coverage reaches 0 at half an edge outside the boundary, so this margin leaves room for the
  // whole ramp.
  const float pad = edge + 1.0f;
  const int x0 = static_cast<int>(std::floor(min_x - pad));
  const int y0 = static_cast<int>(std::floor(min_y - pad));
  const int w = static_cast<int>(std::ceil(max_x + pad)) - x0;
  const int h = static_cast<int>(std::ceil(max_y + pad)) - y0;
  if (w <= 0 || h <= 0 || w > kMaxMaskSide || h > kMaxMaskSide) return false;
  mask->assign(static_cast<std::size_t>(w) * h, 0.0f);
  bool any = false;
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < w; ++col) {
      const Vec2 p{static_cast<float>(x0 + col) + 0.5f, static_cast<float>(y0 + row) + 0.5f};
      // With an edge of 2, distances of -1, 0 and 1 give 1, 0.5 and 0.
      const float c = std::clamp(0.5f - distance(p) / edge, 0.0f, 1.0f);
      const float q = std::round(c * 255.0f) / 255.0f;
      (*mask)[static_cast<std::size_t>(row) * w + col] = q;
      any = any || q > 0;
    }
  }
  // A shape so thin that it slips between the pixel centres ends up here with an all-zero mask.
  if (!any) {
    mask->clear();
    return false;
  }
  *rect = FxCoverageRect{static_cast<float>(x0), static_cast<float>(y0), w, h};
  return true;
}

// Rounds to the same 1/255 steps as SampleDistance and moves the values out, so path must not be
// read afterwards.
bool FromPath(PathCoverage&& path, std::vector<float>* mask, FxCoverageRect* rect) {
  for (float& v : path.values) v = std::round(v * 255.0f) / 255.0f;
  *mask = std::move(path.values);
  *rect = FxCoverageRect{static_cast<float>(path.x), static_cast<float>(path.y), path.width, path.height};
  return true;
}

}  // namespace

bool FxCircleCoverage(float cx, float cy, float radius, float ring, float softness, std::vector<float>* mask,
                      FxCoverageRect* rect) {
  const Vec2 c{cx, cy};
  // The distance to the circle line minus half the ring width is negative inside the band: with
  // radius 10 and ring 4, a point 11 from the centre gives -1 and one 5 from it gives 3.
  if (ring > 0) {
    const float half = ring / 2;
    return SampleDistance(
        cx - radius - half, cy - radius - half, cx + radius + half, cy + radius + half, softness * ring,
        [&](Vec2 p) { return std::fabs(std::hypot(p.x - c.x, p.y - c.y) - radius) - half; }, mask, rect);
  }
  return SampleDistance(
      cx - radius, cy - radius, cx + radius, cy + radius, softness * radius / 2,
      [&](Vec2 p) { return std::hypot(p.x - c.x, p.y - c.y) - radius; }, mask, rect);
}

bool FxLineCoverage(float x0, float y0, float x1, float y1, float width, float softness, std::vector<float>* mask,
                    FxCoverageRect* rect) {
  const float half = width / 2;
  const Vec2 a{x0, y0}, b{x1, y1};
  return SampleDistance(
      std::min(x0, x1) - half, std::min(y0, y1) - half, std::max(x0, x1) + half, std::max(y0, y1) + half,
      softness * width, [&](Vec2 p) { return SegmentDistance(p, a, b) - half; }, mask, rect);
}

bool FxBoltCoverage(float x0, float y0, float x1, float y1, float amplitude, int segments, unsigned seed,
                    float width, float softness, std::vector<float>* mask, FxCoverageRect* rect) {
  mask->clear();
  *rect = FxCoverageRect{};
  const float dx = x1 - x0, dy = y1 - y0;
  const float length = std::hypot(dx, dy);
  // The negated test also stops a NaN length; a zero length would divide by zero in the normal
  // below.
  if (!(length > 0)) return false;
  segments = std::clamp(segments, 2, 128);
  const float nx = -dy / length, ny = dx / length;
  std::vector<Vec2> points;
  points.reserve(segments + 1);
  // A linear congruential generator with unsigned wrap-around: the same seed gives the same
  // offsets on each call.
  std::uint32_t state = seed;
  float min_x = x0, min_y = y0, max_x = x0, max_y = y0;
  for (int i = 0; i <= segments; ++i) {
    const float t = static_cast<float>(i) / segments;
    float offset = 0;
    if (i > 0 && i < segments) {
      state = state * 1664525u + 1013904223u;
      // The top 24 bits fit a float exactly, and r lies from -1 up to but not including 1. The
      // sine tapers the offset towards both ends: with amplitude 10, r 0.5 and t 0.25 the point
      // moves 3.54 pixels.
      const float r = static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
      offset = r * amplitude * std::sin(std::numbers::pi_v<float> * t);
    }
    const Vec2 p{x0 + dx * t + nx * offset, y0 + dy * t + ny * offset};
    min_x = std::min(min_x, p.x);
    min_y = std::min(min_y, p.y);
    max_x = std::max(max_x, p.x);
    max_y = std::max(max_y, p.y);
    points.push_back(p);
  }
  const float half = width / 2;
  return SampleDistance(
      min_x - half, min_y - half, max_x + half, max_y + half, softness * width,
      [&](Vec2 p) {
        // The nearest piece decides, so overlapping pieces merge without a seam. At least two
        // pieces exist, since segments was clamped to 2 or more.
        float best = SegmentDistance(p, points[0], points[1]);
        for (std::size_t i = 1; i + 1 < points.size(); ++i) best = std::min(best, SegmentDistance(p, points[i], points[i + 1]));
        return best - half;
      },
      mask, rect);
}

bool FxTriangleCoverage(float x1, float y1, float x2, float y2, float x3, float y3, float stroke, float softness,
                        std::vector<float>* mask, FxCoverageRect* rect) {
  const Vec2 a{x1, y1}, b{x2, y2}, c{x3, y3};
  // Twice the signed area; its sign tells the winding, so that inside() accepts corners given in
  // either order.
  const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  auto edge_distance = [&](Vec2 p) {
    return std::min({SegmentDistance(p, a, b), SegmentDistance(p, b, c), SegmentDistance(p, c, a)});
  };
  auto inside = [&](Vec2 p) {
    const float e0 = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    const float e1 = (c.x - b.x) * (p.y - b.y) - (c.y - b.y) * (p.x - b.x);
    const float e2 = (a.x - c.x) * (p.y - c.y) - (a.y - c.y) * (p.x - c.x);
    return area >= 0 ? (e0 >= 0 && e1 >= 0 && e2 >= 0) : (e0 <= 0 && e1 <= 0 && e2 <= 0);
  };
  const float half = stroke > 0 ? stroke / 2 : 0.0f;
  const float min_x = std::min({x1, x2, x3}) - half, max_x = std::max({x1, x2, x3}) + half;
  const float min_y = std::min({y1, y2, y3}) - half, max_y = std::max({y1, y2, y3}) + half;
  if (stroke > 0) {
    return SampleDistance(
        min_x, min_y, max_x, max_y, softness * stroke, [&](Vec2 p) { return edge_distance(p) - half; }, mask, rect);
  }
  // Three corners on one line enclose nothing to fill, though the outline branch above still draws
  // them.
  if (area == 0) {
    mask->clear();
    *rect = FxCoverageRect{};
    return false;
  }
  return SampleDistance(
      min_x, min_y, max_x, max_y, 2 * softness,
      [&](Vec2 p) {
        const float d = edge_distance(p);
        return inside(p) ? -d : d;
      },
      mask, rect);
}

bool FxHeartCoverage(float cx, float cy, float size, float ring, float /*softness*/, std::vector<float>* mask,
                     FxCoverageRect* rect) {
  mask->clear();
  *rect = FxCoverageRect{};
  if (!(size > 0)) return false;
  // Two lobes meeting in a dip at the top and a point at the bottom, drawn
  // in a box from -1 to 1 across and -0.8 to 1 down, scaled by size.
  auto at = [&](float x, float y) { return Vec2{cx + x * size, cy + y * size}; };
  std::vector<PathOp> ops;
  auto move = [&](Vec2 p) { ops.push_back({PathOpKind::MoveTo, p.x, p.y}); };
  auto cubic = [&](Vec2 c1, Vec2 c2, Vec2 end) {
    ops.push_back({PathOpKind::CubicTo, c1.x, c1.y, c2.x, c2.y, end.x, end.y});
  };
  move(at(0, 1.0f));
  cubic(at(-0.5f, 0.62f), at(-1.0f, 0.2f), at(-1.0f, -0.3f));
  cubic(at(-1.0f, -0.62f), at(-0.76f, -0.82f), at(-0.5f, -0.82f));
  cubic(at(-0.24f, -0.82f), at(-0.06f, -0.66f), at(0, -0.5f));
  cubic(at(0.06f, -0.66f), at(0.24f, -0.82f), at(0.5f, -0.82f));
  cubic(at(0.76f, -0.82f), at(1.0f, -0.62f), at(1.0f, -0.3f));
  cubic(at(1.0f, 0.2f), at(0.5f, 0.62f), at(0, 1.0f));
  ops.push_back({PathOpKind::Close});
  PathCoverage path;
  // Fill and outline exclude each other here: a positive ring turns the fill off and becomes the
  // stroke width.
  if (!RasterizePathCoverage(ops, ring <= 0, ring > 0 ? ring : 0.0f, &path)) return false;
  return FromPath(std::move(path), mask, rect);
}

bool FxTextCoverage(std::string_view text, float x, float y, float glyphSize, float stroke, float /*softness*/,
                    float /*extra*/, std::vector<float>* mask, FxCoverageRect* rect) {
  mask->clear();
  *rect = FxCoverageRect{};
  if (text.size() > kMaxCoverageText) text = text.substr(0, kMaxCoverageText);
  const std::u16string wide = Utf8ToWide(text);
  std::vector<PathOp> ops;
  if (wide.empty() || !TextOutlinePath(wide, glyphSize, x, y, &ops)) return false;
  PathCoverage path;
  // Unlike the heart, text is filled in both cases, and a positive stroke widens it.
  if (!RasterizePathCoverage(ops, true, stroke > 0 ? stroke : 0.0f, &path)) return false;
  return FromPath(std::move(path), mask, rect);
}

}  // namespace torvex
