/*
 * Turns the parameters of a geometric shape into a grid of coverage values and the rect that grid
 * belongs to. A Build function anchors an FxShapeBuild at the shape's first point or centre, makes
 * a key from the parameters and hands Run a lambda that calls the matching Rasterize function. The
 * rasterizers share one order: refuse parameters that give no shape, fit the rect with room for
 * stroke and softness, call ResetFxCoverage, then write. Thin strokes are stamped segment by
 * segment, while fills, rings and round strokes are computed at every pixel centre. A rasterizer
 * that returns false does so before it touches the buffer.
 */
#include "runtime/effects/fx/fx_shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace torvex {
namespace {

constexpr double kFxPi = std::numbers::pi;

struct FxPoint {
  float x, y;
};

// The stroke width every stroked shape starts from.
float StrokeWidth(float thickness) { return std::max(0.5f, thickness); }
// A softness factor of 0 or less always means hard edges.
float Softness(float measure, float factor) { return factor > 0 ? measure * factor : 0.0f; }
// An angle formed in double precision, rounded to float before use.
float Radians(double degrees) { return static_cast<float>(degrees * kFxPi / 180.0); }

bool FitPoints(const FxPoint* points, std::size_t count, float margin, FxShapeRect* rect) {
  // The box starts from the first point, so count must be at least 1; RasterizeRoundStroke tests
  // for an empty list before it calls.
  float x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
  for (std::size_t i = 1; i < count; ++i) {
    x0 = std::min(x0, points[i].x);
    y0 = std::min(y0, points[i].y);
    x1 = std::max(x1, points[i].x);
    y1 = std::max(y1, points[i].y);
  }
  // The margin goes on after the extremes are known: a line from (10, 10) to (30, 10) with margin
  // 5 asks for the box from (5, 5) to (35, 15).
  return FitFxShapeBounds(x0 - margin, y0 - margin, x1 + margin, y1 + margin, rect);
}

bool FitSquare(float cx, float cy, float half_side, float margin, FxShapeRect* rect) {
  // Half side and margin add up on each side, so 20 and 3 ask for a box 46 wide.
  const float r = half_side + margin;
  return FitFxShapeBounds(cx - r, cy - r, cx + r, cy + r, rect);
}

void StampOn(FxCoverage* buffer, const FxShapeRect& rect, FxPoint a, FxPoint b, float half, float soft) {
  // The ends a and b are in the same coordinates as rect.x and rect.y. The origin is passed along
  // with them, so callers do not subtract it first.
  StampSoftSegment(*buffer, rect.width, rect.height, rect.x, rect.y, a.x, a.y, b.x, b.y, half, soft);
}

// Calls coverage(px, py) at every pixel centre of the rect.
template <typename Coverage>
void FillPerPixel(FxCoverage* buffer, const FxShapeRect& rect, Coverage&& coverage) {
  // The grid is row-major and must already hold width x height values, so the rect has to be final
  // and the buffer reset before this runs. Adding 0.5 samples the middle of a pixel: with rect.x
  // at 10, column 0 is tested at 10.5. Values are assigned, not added, so a fill replaces what the
  // pixel held.
  for (std::int32_t row = 0; row < rect.height; ++row) {
    const float py = rect.y + static_cast<float>(row) + 0.5f;
    for (std::int32_t col = 0; col < rect.width; ++col) {
      (*buffer)[static_cast<std::size_t>(row) * static_cast<std::size_t>(rect.width) + static_cast<std::size_t>(col)] =
          coverage(rect.x + static_cast<float>(col) + 0.5f, py);
    }
  }
}

// Twice the signed area of the triangle a, b, p. With a (0, 0), b (1, 0) and p (0, 1) it is +1;
// swapping a and b flips the sign, which is how the fills tell one side of an edge from the other.
float Cross(FxPoint a, FxPoint b, FxPoint p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Distance from p to the line a-b, positive on the side that `sign` names.
float SignedLineDistance(FxPoint a, FxPoint b, FxPoint p, float sign) {
  // Divides by the length of a-b, so the two points must differ; the callers check that first. For
  // a (0, 0), b (4, 0), p (1, 3) and sign 1 the result is 12 / 4 = 3.
  return sign * Cross(a, b, p) / std::hypot(b.x - a.x, b.y - a.y);
}

bool RasterizeLine(FxPoint a, FxPoint b, float thickness, float softness, FxCoverage* buffer, FxShapeRect* rect) {
  // Thickness 4 with softness 0.5 gives w 4, h 2 and s 2, so the box below gets a margin of 5.
  // Softness scales with the clamped width, not with the thickness passed in.
  const float w = StrokeWidth(thickness), h = w / 2, s = Softness(w, softness);
  const FxPoint pts[] = {a, b};
  if (!FitPoints(pts, 2, s + h + 1, rect)) return false;
  ResetFxCoverage(buffer, *rect);
  StampOn(buffer, *rect, a, b, h, s);
  return true;
}

// Per pixel rather than by stamps, so that ends and joins are round.
bool RasterizeRoundStroke(const std::vector<std::vector<FxPoint>>& paths, bool closed, float thickness,
                          float softness, FxCoverage* buffer, FxShapeRect* rect) {
  // The stroke is the set of points whose distance to the nearest segment is at most h, which
  // rounds ends and joins without any extra geometry.
  const float w = StrokeWidth(thickness), h = w / 2, s = Softness(w, softness);
  std::vector<FxPoint> all;
  for (const auto& path : paths) all.insert(all.end(), path.begin(), path.end());
  if (all.empty() || !FitPoints(all.data(), all.size(), s + h + 1, rect)) return false;
  ResetFxCoverage(buffer, *rect);
  FillPerPixel(buffer, *rect, [&](float px, float py) {
    // One minimum runs over all the paths, so where strokes cross or touch they merge into one
    // shape and their coverage does not add up.
    float d = INFINITY;
    for (const auto& path : paths) {
      const std::size_t n = path.size();
      if (n == 0) continue;
      // A single point is kept as one edge from itself to itself, which draws a dot. A closed path
      // of two points still has one edge, because the way back would be the same segment. A closed
      // path of 5 points has 5 edges, an open one 4.
      const std::size_t edges = n == 1 ? 1 : (closed && n > 2 ? n : n - 1);
      for (std::size_t i = 0; i < edges; ++i) {
        // The modulo takes the last edge of a closed path back to point 0, and gives a single
        // point itself as its partner.
        const FxPoint a = path[i], b = path[(i + 1) % n];
        d = std::min(d, DistanceToSegment(px, py, a.x, a.y, b.x, b.y));
      }
    }
    return FxSoftEdge(h - d, s);
  });
  return true;
}

bool RasterizeCircle(FxPoint c, float r, float thickness, float softness, FxCoverage* buffer, FxShapeRect* rect) {
  // The negated test refuses a NaN radius along with zero and negative ones.
  if (!(r > 0)) return false;
  const bool ring = thickness > 0;
  const float hr = ring ? thickness / 2 : 0.0f;
  // A ring softens in proportion to its thickness, a disc in proportion to half its radius.
  const float s = Softness(ring ? thickness : r / 2, softness);
  if (!FitSquare(c.x, c.y, r, s + hr + 1, rect)) return false;
  ResetFxCoverage(buffer, *rect);
  FillPerPixel(buffer, *rect, [&](float px, float py) {
    const float d = std::hypot(px - c.x, py - c.y);
    if (!ring) return FxSoftEdge(r - d, s);
    // Distance from the ring's centre line, the same on the inner and the outer side.
    const float e = std::fabs(d - r);
    // The ramp is centred on the ring's edge. With hr 2 and s 1 the coverage is 1 up to e = 1, 0.5
    // at e = 2 and 0 from e = 3. The hard case is split off because the ramp divides by s.
    return s <= 0 ? (e <= hr ? 1.0f : 0.0f) : std::clamp((hr + s - e) / (2 * s), 0.0f, 1.0f);
  });
  return true;
}

bool RasterizeRect(FxPoint o, float width, float height, float softness, FxCoverage* buffer, FxShapeRect* rect) {
  if (!(width > 0) || !(height > 0)) return false;
  // Halving keeps the ramp inside the shorter side: a 40 x 20 rect with softness 0.5 gets s = 5.
  const float s = Softness(std::min(width, height), softness) / 2;
  const float m = s + 1;
  if (!FitFxShapeBounds(o.x - m, o.y - m, o.x + width + m, o.y + height + m, rect)) return false;
  ResetFxCoverage(buffer, *rect);
  FillPerPixel(buffer, *rect, [&](float px, float py) {
    // Distance to the nearest of the four edges, negative as soon as the pixel is outside any one
    // of them. With s = 5, a pixel 2 inside the edge gets 0.4 and one on the edge gets 0.
    const float d = std::min({px - o.x, o.x + width - px, py - o.y, o.y + height - py});
    if (s <= 0) return d >= 0 ? 1.0f : 0.0f;
    return std::clamp(d / s, 0.0f, 1.0f);
  });
  return true;
}

bool RasterizeArc(FxPoint c, float r, float start, float end, float thickness, float softness, float taper,
                  FxCoverage* buffer, FxShapeRect* rect) {
  // A sweep under 0.01 degrees has no arc to draw. The negated form also refuses NaN angles.
  if (!(r > 0) || !(std::fabs(end - start) >= 0.01f)) return false;
  const int n = FxArcSegmentCount(r, start, end);
  const float a = Radians(start), b = Radians(end);
  std::vector<FxPoint> pts(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) {
    // An end angle below the start makes b - a negative, so the arc then simply runs the other
    // way.
    const float t = a + (b - a) * (static_cast<float>(i) / static_cast<float>(n));
    pts[static_cast<std::size_t>(i)] = {c.x + r * std::cos(t), c.y + r * std::sin(t)};
  }
  const float w = StrokeWidth(thickness);
  // At 0 every segment keeps the full width; at 1 the width follows the sine alone.
  const float j = std::clamp(taper, 0.0f, 1.0f);
  // Fitted for the full width w. No segment is wider than that, so the tapered ones fit as well.
  if (!FitPoints(pts.data(), pts.size(), Softness(w, softness) + w / 2 + 1, rect)) return false;
  ResetFxCoverage(buffer, *rect);
  for (int i = 0; i < n; ++i) {
    // The sine is taken at the middle of each segment, so the ends get thin but not zero width.
    // With n = 8, taper 1 and w = 10, the first segment is about 1.95 wide and the fourth about
    // 9.8.
    const float wi =
        (std::sin((static_cast<float>(i) + 0.5f) / static_cast<float>(n) * std::numbers::pi_v<float>) * j + (1 - j)) *
        w;
    // Segments that taper below 0.4 pixels are left out, so a strongly tapered arc can stop short
    // of its ends.
    if (wi < 0.4f) continue;
    // Softness is taken from the segment's own width, so the soft edge narrows together with the
    // stroke.
    StampOn(buffer, *rect, pts[static_cast<std::size_t>(i)], pts[static_cast<std::size_t>(i) + 1], wi / 2,
            Softness(wi, softness));
  }
  return true;
}

bool RasterizeRadial(FxPoint c, float inner, float outer, std::int32_t count, float thickness, float softness,
                     FxCoverage* buffer, FxShapeRect* rect) {
  if (count <= 0 || !(outer > inner)) return false;
  // The cap comes before the angles are worked out, so 1000 requested rays become 512 spread
  // evenly round the whole circle, not the first half of them.
  const int n = std::min(count, 512);
  const float w = StrokeWidth(thickness), h = w / 2, s = Softness(w, softness);
  if (!FitSquare(c.x, c.y, outer, s + h + 1, rect)) return false;
  ResetFxCoverage(buffer, *rect);
  for (int i = 0; i < n; ++i) {
    // Formed in double and rounded once. With n = 4 the rays lie at 0, 90, 180 and 270 degrees.
    const auto t = static_cast<float>(i * 2.0 * kFxPi / n);
    const float ct = std::cos(t), st = std::sin(t);
    StampOn(buffer, *rect, {c.x + inner * ct, c.y + inner * st}, {c.x + outer * ct, c.y + outer * st}, h, s);
  }
  return true;
}

// The bolt's corners: inner points pushed sideways by the seeded generator,
// at most amplitude x sin(pi t).
bool MakeBoltPoints(FxPoint p1, FxPoint p2, float amplitude, std::int32_t segments, std::uint32_t seed,
                    std::vector<FxPoint>* pts) {
  // At least 2 segments, so there is always an inner corner to push.
  const int n = std::clamp(segments, 2, 128);
  const float amp = std::max(0.0f, amplitude);
  const float len = std::hypot(p2.x - p1.x, p2.y - p1.y);
  // Guards the division by len below; NaN coordinates fail this test too.
  if (!(len >= 0.0001f)) return false;
  const float ux = (p2.x - p1.x) / len, uy = (p2.y - p1.y) / len;
  // The unit direction turned by 90 degrees, along which the corners are pushed.
  const float vx = -uy, vy = ux;
  // Unsigned arithmetic wraps by definition, so the sequence is the same on every platform.
  // Changing the constants, the bits taken or the order of draws changes the bolt that every seed
  // gives.
  std::uint32_t state = seed * 1664525u + 1013904223u;
  pts->assign(static_cast<std::size_t>(n) + 1, FxPoint{});
  for (int i = 0; i <= n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n);
    float o = 0;
    // The two ends keep offset 0 and use no random number, so the bolt meets p1 and p2 and the
    // first draw belongs to corner 1.
    if (i != 0 && i != n) {
      state = state * 1664525u + 1013904223u;
      const auto bits = static_cast<std::uint16_t>((state >> 8) & 0xFFFFu);
      // Maps 0..65535 onto -1..1, then scales by a sine that is largest halfway along. With
      // amplitude 10 and n = 4, corner 1 lies at t = 0.25 and can move by at most 7.07 either way.
      o = (static_cast<float>(bits) / 32767.5f - 1) * amp * std::sin(static_cast<float>(t * kFxPi));
    }
    (*pts)[static_cast<std::size_t>(i)] = {p1.x + t * len * ux + o * vx, p1.y + t * len * uy + o * vy};
  }
  return true;
}

bool RasterizeBolt(FxPoint p1, FxPoint p2, float amplitude, std::int32_t segments, std::uint32_t seed,
                   float thickness, float softness, FxCoverage* buffer, FxShapeRect* rect) {
  const float w = StrokeWidth(thickness), h = w / 2, s = Softness(w, softness);
  // The same clamp as in MakeBoltPoints: a negative amplitude gives a straight bolt and must not
  // shrink the margin.
  const float amp = std::max(0.0f, amplitude);
  std::vector<FxPoint> pts;
  if (!MakeBoltPoints(p1, p2, amplitude, segments, seed, &pts)) return false;
  if (!FitPoints(pts.data(), pts.size(), s + h + amp + 1, rect)) return false;
  ResetFxCoverage(buffer, *rect);
  for (std::size_t i = 0; i + 1 < pts.size(); ++i) StampOn(buffer, *rect, pts[i], pts[i + 1], h, s);
  return true;
}

bool RasterizeZigzag(FxPoint c, float r, float amplitude, std::int32_t teeth, float rotation, float thickness,
                     float softness, FxCoverage* buffer, FxShapeRect* rect) {
  if (!(r > 0)) return false;
  // Each tooth has an outer and an inner point, so the list has 6 to 512 points and its length is
  // always even. That lets outer and inner points keep alternating across the closing edge.
  const int count = 2 * std::clamp(teeth, 3, 256);
  // The amplitude is the full distance between inner and outer points: radius 50 with amplitude 10
  // alternates between 55 and 45.
  const float a = std::max(0.0f, amplitude) / 2;
  const float w = StrokeWidth(thickness), h = w / 2, s = Softness(w, softness);
  if (!FitSquare(c.x, c.y, r + a, s + h + 1, rect)) return false;
  ResetFxCoverage(buffer, *rect);
  std::vector<FxPoint> pts(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const float t = static_cast<float>(i * 2.0 * kFxPi / count) + Radians(rotation);
    const float ri = i % 2 == 0 ? r + a : r - a;
    pts[static_cast<std::size_t>(i)] = {c.x + ri * std::cos(t), c.y + ri * std::sin(t)};
  }
  for (int i = 0; i < count; ++i) {
    // The modulo joins the last point to the first and closes the ring.
    StampOn(buffer, *rect, pts[static_cast<std::size_t>(i)], pts[static_cast<std::size_t>((i + 1) % count)], h, s);
  }
  return true;
}

bool RasterizePolygon(FxPoint c, float r, std::int32_t sides, std::int32_t skip, float rotation, float thickness,
                      float softness, FxCoverage* buffer, FxShapeRect* rect) {
  if (!(r > 0)) return false;
  const int n = std::clamp(sides, 3, 64);
  // Skips above n / 2 would only give the edges of a smaller skip run backwards, so the range
  // stops there. A triangle always ends up with skip 1.
  const int m = std::clamp(skip, 1, n / 2);
  const bool stroke = thickness > 0;
  const float w = StrokeWidth(thickness), h = w / 2;
  // A fill has no stroke width to scale by, so its softness is measured against a fixed 2 pixels.
  const float s = Softness(stroke ? w : 2.0f, softness);
  if (!FitSquare(c.x, c.y, r, s + (stroke ? h : 0.0f) + 1, rect)) return false;
  ResetFxCoverage(buffer, *rect);
  std::vector<FxPoint> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i * 2.0 * kFxPi / n) + Radians(rotation);
    v[static_cast<std::size_t>(i)] = {c.x + r * std::cos(t), c.y + r * std::sin(t)};
  }
  // With n = 5 and m = 2 the edges are 0-2, 1-3, 2-4, 3-0 and 4-1. The loops run over all n
  // starts, so a figure made of several closed loops, such as 6 sides with skip 2, is complete as
  // well.
  const auto edge_end = [&](int i) { return v[static_cast<std::size_t>((i + m) % n)]; };
  if (stroke) {
    for (int i = 0; i < n; ++i) StampOn(buffer, *rect, v[static_cast<std::size_t>(i)], edge_end(i), h, s);
    return true;
  }
  FillPerPixel(buffer, *rect, [&](float px, float py) {
    // Counts the edges that cross this pixel's row on one side of it, +1 or -1 by direction. The
    // nonzero total keeps the middle of a five-pointed star filled, where an odd-even count would
    // leave a hole.
    int winding = 0;
    float d = INFINITY;
    for (int i = 0; i < n; ++i) {
      const FxPoint a = v[static_cast<std::size_t>(i)], b = edge_end(i);
      const float side = Cross(a, b, {px, py});
      // The half-open range counts a vertex lying exactly on the row for one of its two edges
      // only, and leaves horizontal edges out. When n is even and m is n / 2, edges pair up in
      // opposite directions and cancel, so nothing is inside.
      if (a.y <= py && py < b.y && side > 0) ++winding;
      if (b.y <= py && py < a.y && side < 0) --winding;
      d = std::min(d, DistanceToSegment(px, py, a.x, a.y, b.x, b.y));
    }
    const bool inside = winding != 0;
    if (s <= 0) return inside ? 1.0f : 0.0f;
    // Distance d has no sign of its own, so winding supplies it. The ramp is centred on the edge:
    // 0.5 on it, 1 from s inside, 0 from s outside.
    return std::clamp((s + (inside ? d : -d)) / (2 * s), 0.0f, 1.0f);
  });
  return true;
}

bool RasterizeTri(FxPoint v1, FxPoint v2, FxPoint v3, float thickness, float softness, FxCoverage* buffer,
                  FxShapeRect* rect) {
  const bool stroke = thickness > 0;
  const float w = StrokeWidth(thickness), h = w / 2;
  const float s = Softness(stroke ? w : 2.0f, softness);
  const FxPoint pts[] = {v1, v2, v3};
  if (!FitPoints(pts, 3, s + (stroke ? h : 0.0f) + 1, rect)) return false;
  ResetFxCoverage(buffer, *rect);
  if (stroke) {
    StampOn(buffer, *rect, v1, v2, h, s);
    StampOn(buffer, *rect, v2, v3, h, s);
    StampOn(buffer, *rect, v3, v1, h, s);
    return true;
  }
  // Twice the signed area. The test below also keeps zero side lengths away from
  // SignedLineDistance, which divides by them.
  const float cross = Cross(v1, v2, v3);
  const auto length = [](FxPoint a, FxPoint b) { return std::hypot(b.x - a.x, b.y - a.y); };
  // A degenerate triangle is a shape with nothing in it, not a failure.
  if (std::fabs(cross) < 0.0001f || length(v1, v2) < 0.000001f || length(v2, v3) < 0.000001f ||
      length(v3, v1) < 0.000001f) {
    return true;
  }
  // Makes the inside positive for either order of the vertices.
  const float sign = cross > 0 ? 1.0f : -1.0f;
  // Only a negative thickness asks for a rim, so -4 gives a rim of 4; the width stops at 256.
  const float rim = thickness < 0 ? std::min(256.0f, -thickness) : 0.0f;
  FillPerPixel(buffer, *rect, [&](float px, float py) {
    const FxPoint p{px, py};
    const float d = std::min({SignedLineDistance(v1, v2, p, sign), SignedLineDistance(v2, v3, p, sign),
                              SignedLineDistance(v3, v1, p, sign)});
    float cov = FxSoftEdge(d, s);
    if (rim > 0 && cov > 0) {
      // The blend from rim to interior is at least 1 pixel wide in all. With rim 4 and s = 0,
      // coverage is full up to d = 3.5 and then falls, but the maximum with 0.28 keeps the
      // interior at 28 percent instead of empty.
      const float m2 = std::max(s, 0.5f);
      cov *= std::max(std::clamp((rim - d + m2) / (2 * m2), 0.0f, 1.0f), 0.28f);
    }
    return cov;
  });
  return true;
}

bool RasterizeHeart(FxPoint c, float size, float thickness, float softness, FxCoverage* buffer, FxShapeRect* rect) {
  if (!(size > 0)) return false;
  // Every other measure is a multiple of k, so the heart scales as a whole. For size 10, k is
  // about 8.46 and the shape runs from about 8.46 above c.y to 11.54 below it.
  const float k = size * 0.84566593f;
  const float q = 0.55f * k;
  const FxPoint c1{c.x - 0.5f * k, c.y - 0.45f * k}, c2{c.x + 0.5f * k, c.y - 0.45f * k};
  const FxPoint tc{c.x, c.y + 0.155f * k};
  const float tr = 1.21f * k;
  std::array<FxPoint, 3> tri{};
  for (int i = 0; i < 3; ++i) {
    // Starting at a quarter turn puts the first corner at +y, the heart's tip. The other two lie
    // level with the disc centres.
    const auto t = static_cast<float>(i * 2.0 * kFxPi / 3.0 + kFxPi / 2.0);
    tri[static_cast<std::size_t>(i)] = {tc.x + tr * std::cos(t), tc.y + tr * std::sin(t)};
  }
  const bool outline = thickness > 0;
  const float ho = outline ? thickness / 2 : 0.0f;
  const float s = Softness(outline ? thickness : 2.0f, softness);
  const float m = s + ho + 1;
  // The box covers both discs first, then grows to take in the triangle's corners.
  float x0 = std::min(c1.x - q, c2.x - q), y0 = std::min(c1.y - q, c2.y - q);
  float x1 = std::max(c1.x + q, c2.x + q), y1 = std::max(c1.y + q, c2.y + q);
  for (const FxPoint& p : tri) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  if (!FitFxShapeBounds(x0 - m, y0 - m, x1 + m, y1 + m, rect)) return false;
  ResetFxCoverage(buffer, *rect);
  // Found from the corners rather than assumed, so the inside stays positive if their order
  // changes.
  const float sign = Cross(tri[0], tri[1], tri[2]) > 0 ? 1.0f : -1.0f;
  FillPerPixel(buffer, *rect, [&](float px, float py) {
    const FxPoint p{px, py};
    // The smallest of the three side distances is positive only inside the triangle. A side too
    // short to divide by is passed over.
    float t = INFINITY;
    for (int i = 0; i < 3; ++i) {
      const FxPoint a = tri[static_cast<std::size_t>(i)], b = tri[static_cast<std::size_t>((i + 1) % 3)];
      if (std::hypot(b.x - a.x, b.y - a.y) < 0.000001f) continue;
      t = std::min(t, SignedLineDistance(a, b, p, sign));
    }
    // The largest of the three signed distances is the union of two discs and a triangle. Inner
    // borders, where the parts overlap, stay positive, so an outline follows only the outer
    // contour.
    const float z = std::max({q - std::hypot(px - c1.x, py - c1.y), q - std::hypot(px - c2.x, py - c2.y), t});
    if (!outline) return FxSoftEdge(z, s);
    const float e = std::fabs(z);
    return s <= 0 ? (e <= ho ? 1.0f : 0.0f) : std::clamp((ho + s - e) / (2 * s), 0.0f, 1.0f);
  });
  return true;
}

}  // namespace

int FxArcSegmentCount(float radius, float start_deg, float end_deg) {
  // The absolute value makes the direction of the sweep irrelevant. Radius 60 over a full turn
  // gives 62 segments; radius 10 over 90 degrees gives 2.6, raised to 8.
  const double sweep = std::fabs((static_cast<double>(end_deg) - start_deg) * kFxPi / 180.0);
  const double n = sweep * radius / 6.0;
  // The upper limit is tested while n is still a double, so a huge radius does not reach the
  // conversion to int.
  return n >= 512 ? 512 : std::max(8, static_cast<int>(n));
}

bool BuildLineShape(float x1, float y1, float x2, float y2, float thickness, float softness, FxCoverage* buffer,
                    FxShapeRect* rect) {
  FxShapeBuild b(x1, y1);
  // The key and the rasterizer use these same converted points. A parameter that affects the
  // pixels has to go into both, or two different shapes would share a key.
  const FxPoint p1{b.fx(), b.fy()}, p2{b.RelX(x2), b.RelY(y2)};
  const std::string key = MakeFxShapeKey("line", {p1.x, p1.y, p2.x, p2.y, thickness, softness});
  return b.Run(key, buffer, rect, [&](FxCoverage* out, FxShapeRect* r) {
    return RasterizeLine(p1, p2, thickness, softness, out, r);
  });
}

bool BuildRoundStrokeShape(const FxStrokePaths& paths, bool closed, float thickness, float softness,
                           FxCoverage* buffer, FxShapeRect* rect) {
  // The first path with a whole point supplies the anchor, and all paths are converted relative to
  // it. Empty paths before it are allowed.
  const auto first = std::find_if(paths.begin(), paths.end(), [](const auto& p) { return p.size() >= 2; });
  if (first == paths.end()) return false;
  FxShapeBuild b((*first)[0], (*first)[1]);
  std::vector<std::vector<FxPoint>> rel;
  // Each path's point count goes into the key before its points, so that
  // the same points split differently give a different key.
  std::vector<double> values{closed ? 1.0 : 0.0, thickness, softness};
  for (const auto& path : paths) {
    auto& out = rel.emplace_back();
    // A trailing x without its y is dropped. A path with no points still adds its count of 0 to
    // the key.
    for (std::size_t i = 0; i + 1 < path.size(); i += 2) out.push_back({b.RelX(path[i]), b.RelY(path[i + 1])});
    values.push_back(static_cast<double>(out.size()));
    for (const FxPoint& p : out) {
      values.push_back(p.x);
      values.push_back(p.y);
    }
  }
  const std::string key = MakeFxShapeKey("stroke", values);
  // The lambda holds rel and the other locals by reference, so it must not be kept beyond this
  // call.
  return b.Run(key, buffer, rect, [&](FxCoverage* out, FxShapeRect* r) {
    return RasterizeRoundStroke(rel, closed, thickness, softness, out, r);
  });
}

bool FxBoltPoints(float x1, float y1, float x2, float y2, float amplitude, std::int32_t segments, std::int32_t seed,
                  std::vector<float>* points) {
  std::vector<FxPoint> pts;
  // Cleared first, so a false result leaves an empty list.
  points->clear();
  // Uses the same corner routine and the same seed conversion as the drawn bolt. With 4 segments
  // the list gets 5 points, that is 10 floats.
  if (!MakeBoltPoints({x1, y1}, {x2, y2}, amplitude, segments, static_cast<std::uint32_t>(seed), &pts)) return false;
  for (const FxPoint& p : pts) {
    points->push_back(p.x);
    points->push_back(p.y);
  }
  return true;
}

bool BuildCircleShape(float cx, float cy, float radius, float thickness, float softness, FxCoverage* buffer,
                      FxShapeRect* rect) {
  FxShapeBuild b(cx, cy);
  // The radius and thickness go in as passed; the choice between disc and ring is made later, in
  // RasterizeCircle.
  const std::string key = MakeFxShapeKey("circle", {b.fx(), b.fy(), radius, thickness, softness});
  return b.Run(key, buffer, rect, [&](FxCoverage* out, FxShapeRect* r) {
    return RasterizeCircle({b.fx(), b.fy()}, radius, thickness, softness, out, r);
  });
}

bool BuildRectShape(float x, float y, float width, float height, float softness, FxCoverage* buffer,
                    FxShapeRect* rect) {
  FxShapeBuild b(x, y);
  const std::string key = MakeFxShapeKey("rect", {b.fx(), b.fy(), width, height, softness});
  return b.Run(key, buffer, rect, [&](FxCoverage* out, FxShapeRect* r) {
    return RasterizeRect({b.fx(), b.fy()}, width, height, softness, out, r);
  });
}

bool BuildArcShape(float cx, float cy, float radius, float start_deg, float end_deg, float thickness, float softness,
                   float taper, FxCoverage* buffer, FxShapeRect* rect) {
  FxShapeBuild b(cx, cy);
  // Both angles are keyed as given, so 0..90 and 360..450 are separate entries although they trace
  // the same arc.
  const std::string key =
      MakeFxShapeKey("arc", {b.fx(), b.fy(), radius, start_deg, end_deg, thickness, softness, taper});
  return b.Run(key, buffer, rect, [&](FxCoverage* out, FxShapeRect* r) {
    return RasterizeArc({b.fx(), b.fy()}, radius, start_deg, end_deg, thickness, softness, taper, out, r);
  });
}

bool BuildRadialShape(float cx, float cy, float inner, float outer, std::int32_t count, float thickness,
                      float softness, FxCoverage* buffer, FxShapeRect* rect) {
  FxShapeBuild b(cx, cy);
  const std::string key =
      MakeFxShapeKey("radial", {b.fx(), b.fy(), inner, outer, static_cast<double>(count), thickness, softness});
  return b.Run(key, buffer, rect, [&](FxCoverage* out, FxShapeRect* r) {
    return RasterizeRadial({b.fx(), b.fy()}, inner, outer, count, thickness, softness, out, r);
  });
}

bool BuildBoltShape(float x1, float y1, float x2, float y2, float amplitude, std::int32_t segments, std::int32_t seed,
                    float thickness, float softness, FxCoverage* buffer, FxShapeRect* rect) {
  FxShapeBuild b(x1, y1);
  const FxPoint p1{b.fx(), b.fy()}, p2{b.RelX(x2), b.RelY(y2)};
  // Converted once for both uses, so -1 is 4294967295 in the key and in the generator. A double
  // holds every 32-bit value exactly.
  const auto useed = static_cast<std::uint32_t>(seed);
  const std::string key = MakeFxShapeKey("bolt", {p1.x, p1.y, p2.x, p2.y, amplitude, static_cast<double>(segments),
                                                  static_cast<double>(useed), thickness, softness});
  return b.Run(key, buffer, rect, [&](FxCoverage* out, FxShapeRect* r) {
    return RasterizeBolt(p1, p2, amplitude, segments, useed, thickness, softness, out, r);
  });
}

bool BuildZigzagShape(float cx, float cy, float radius, float amplitude, std::int32_t teeth, float rotation_deg,
                      float thickness, float softness, FxCoverage* buffer, FxShapeRect* rect) {
  FxShapeBuild b(cx, cy);
  const std::string key = MakeFxShapeKey(
      "zigzag", {b.fx(), b.fy(), radius, amplitude, static_cast<double>(teeth), rotation_deg, thickness, softness});
  return b.Run(key, buffer, rect, [&](FxCoverage* out, FxShapeRect* r) {
    return RasterizeZigzag({b.fx(), b.fy()}, radius, amplitude, teeth, rotation_deg, thickness, softness, out, r);
  });
}

bool BuildPolygonShape(float cx, float cy, float radius, std::int32_t sides, std::int32_t skip, float rotation_deg,
                       float thickness, float softness, FxCoverage* buffer, FxShapeRect* rect) {
  FxShapeBuild b(cx, cy);
  // Sides and skip are keyed before clamping: 2 sides and 3 sides draw the same triangle under
  // different keys.
  const std::string key = MakeFxShapeKey("polygon", {b.fx(), b.fy(), radius, static_cast<double>(sides),
                                                     static_cast<double>(skip), rotation_deg, thickness, softness});
  return b.Run(key, buffer, rect, [&](FxCoverage* out, FxShapeRect* r) {
    return RasterizePolygon({b.fx(), b.fy()}, radius, sides, skip, rotation_deg, thickness, softness, out, r);
  });
}

bool BuildTriShape(float x1, float y1, float x2, float y2, float x3, float y3, float thickness, float softness,
                   FxCoverage* buffer, FxShapeRect* rect) {
  FxShapeBuild b(x1, y1);
  // All three corners are converted against the first one, which keeps their positions to each
  // other.
  const FxPoint v1{b.fx(), b.fy()}, v2{b.RelX(x2), b.RelY(y2)}, v3{b.RelX(x3), b.RelY(y3)};
  const std::string key = MakeFxShapeKey("tri", {v1.x, v1.y, v2.x, v2.y, v3.x, v3.y, thickness, softness});
  return b.Run(key, buffer, rect, [&](FxCoverage* out, FxShapeRect* r) {
    return RasterizeTri(v1, v2, v3, thickness, softness, out, r);
  });
}

bool BuildHeartShape(float cx, float cy, float size, float thickness, float softness, FxCoverage* buffer,
                     FxShapeRect* rect) {
  FxShapeBuild b(cx, cy);
  // A changed size, thickness or softness changes the key; the fixed proportions inside
  // RasterizeHeart do not appear in it.
  const std::string key = MakeFxShapeKey("heart", {b.fx(), b.fy(), size, thickness, softness});
  return b.Run(key, buffer, rect, [&](FxCoverage* out, FxShapeRect* r) {
    return RasterizeHeart({b.fx(), b.fy()}, size, thickness, softness, out, r);
  });
}

}  // namespace torvex
