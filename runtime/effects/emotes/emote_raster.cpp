/*
 * Draws the primitives of the built-in emote shapes on the float canvas. A primitive maps design
 * units to pixels, has an FX shape builder fill `coverage` and `coverageRect`, and passes the
 * builder's result to CoverageBlend, which composites the mask at once, so the next primitive can
 * reuse both buffers. Composite shapes such as Star, Drop and Exclaim are built from these
 * primitives. Reset must come first because it sizes the canvas; the caller then sets colours,
 * outline width and `pass`, draws the whole shape in pass 0 and again in the fill pass, and ends
 * with ToBgra32.
 */
#include "runtime/effects/emotes/emote_raster.h"

#include "runtime/effects/fx/fx_shapes.h"
#include "runtime/effects/fx/fx_text_shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace torvex::emote {

namespace {

// Edge softness of a stroke of W pixels: about one pixel of ramp.
float StrokeSoftness(float width_px) { return width_px > 0.5f ? 0.9f / width_px : 1.0f; }

std::uint8_t ToByte(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

float Radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180.0f; }

}  // namespace

// Leaves the colours, `noEdge`, `outlineWidth` and `pass` as they are; the caller sets them
// separately.
void EmoteShapeRaster::Reset(int side) {
  sizePx = side;
  // Pixels per design unit: a side of 200 gives 2, so a length of 17 becomes 34 pixels at scale 1.
  unitPx = static_cast<float>(side) / 100.0f;
  canvas.assign(static_cast<std::size_t>(side) * side * 4, 0.0f);
  coverage.clear();
  coverageRect = FxShapeRect{};
  centreX = 50;
  centreY = 50;
  scale = 1;
}

// The pass is tested before the role, so a secondary-coloured part still gets its outline in the
// edge colour. Role 3 falls through to the main colour.
std::uint32_t EmoteShapeRaster::RoleColor(int role) const {
  if (pass == 0) return edgeColor;
  if (role == 2) return kEmoteHighlightColor;
  if (role == 1) return secondaryColor;
  return mainColor;
}

// Source-over blending. The weight f is colour alpha times coverage, so a highlight of alpha 0xD8
// under full coverage replaces about 85% of what lies below. The canvas stays premultiplied
// because the colour is multiplied by f as it is added.
void EmoteShapeRaster::CoverageBlend(bool ok, int role) {
  if (!ok) return;
  const std::uint32_t color = RoleColor(role);
  const float a = static_cast<float>((color >> 24) & 0xFF) / 255.0f;
  const float r = static_cast<float>((color >> 16) & 0xFF) / 255.0f;
  const float g = static_cast<float>((color >> 8) & 0xFF) / 255.0f;
  const float b = static_cast<float>(color & 0xFF) / 255.0f;
  const int ox = static_cast<int>(coverageRect.x);
  const int oy = static_cast<int>(coverageRect.y);
  const int w = coverageRect.width;
  const int h = coverageRect.height;
  // Rejects an empty rectangle or a mask smaller than its rectangle before anything is indexed.
  if (w <= 0 || h <= 0 || coverage.size() < static_cast<std::size_t>(w) * h) return;
  for (int i = 0; i < h; ++i) {
    const int y = oy + i;
    // Shapes may reach past the canvas, for example with their outline; rows and columns outside
    // it are clipped here.
    if (y < 0 || y >= sizePx) continue;
    for (int k = 0; k < w; ++k) {
      const int x = ox + k;
      if (x < 0 || x >= sizePx) continue;
      const float c = coverage[static_cast<std::size_t>(i) * w + k];
      // Written as a negated test so that a NaN coverage is skipped too.
      if (!(c > 0)) continue;
      const float f = a * std::min(1.0f, c);
      float* p = &canvas[(static_cast<std::size_t>(y) * sizePx + x) * 4];
      p[0] = (1 - f) * p[0] + r * f;
      p[1] = (1 - f) * p[1] + g * f;
      p[2] = (1 - f) * p[2] + b * f;
      p[3] = (1 - f) * p[3] + f;
    }
  }
}

void EmoteShapeRaster::Triangle(float x1, float y1, float x2, float y2, float x3, float y3, int role) {
  if (SkipsOutline(role)) return;
  const float X1 = MapX(x1), Y1 = MapY(y1), X2 = MapX(x2), Y2 = MapY(y2), X3 = MapX(x3), Y3 = MapY(y3);
  CoverageBlend(BuildTriShape(X1, Y1, X2, Y2, X3, Y3, 0, 0.45f, &coverage, &coverageRect), role);
  if (pass != 0) return;
  // The outline is not multiplied by `scale`, so a shape shrunk by the transform keeps the same
  // outline thickness as a full-size one.
  const float o = outlineWidth * unitPx;
  if (!(o > 0)) return;
  // The stroke is centred on the triangle's edges, so half of it falls outside: an outline of 3.2
  // pixels needs a stroke of 6.4.
  const float stroke = 2 * o;
  // Round joins, so that even the sharp tips of stars and drops stay outlined.
  CoverageBlend(BuildRoundStrokeShape({{X1, Y1, X2, Y2, X3, Y3}}, true, stroke, StrokeSoftness(stroke), &coverage,
                                      &coverageRect),
                role);
}

void EmoteShapeRaster::Star(float cx, float cy, float r, int role) {
  // Half the width of a spike at its base. The bases run through the centre, so the four spikes
  // overlap there without a gap.
  const float h = 0.24f * r;
  Triangle(cx, cy - r, cx + h, cy, cx - h, cy, role);
  Triangle(cx, cy + r, cx + h, cy, cx - h, cy, role);
  Triangle(cx - r, cy, cx, cy - h, cx, cy + h, role);
  Triangle(cx + r, cy, cx, cy - h, cx, cy + h, role);
}

void EmoteShapeRaster::Text(std::string_view text, float x, float y, float size, float weight, float extra,
                            int role) {
  if (SkipsOutline(role)) return;
  const float stroke = MapLength(weight) + 2 * OutlinePx();
  // The glyph strokes of the FX stroke text, drawn round and at the full
  // width so that the outline pass closes around every end and corner.
  FxStrokePaths strokes;
  StrokeTextPaths(text, MapX(x), MapY(y), MapLength(size), extra, &strokes);
  CoverageBlend(BuildRoundStrokeShape(strokes, false, stroke, StrokeSoftness(stroke), &coverage, &coverageRect), role);
}

void EmoteShapeRaster::Disc(float cx, float cy, float r, float ring, int role) {
  if (SkipsOutline(role)) return;
  const float o = OutlinePx();
  const float radius = MapLength(r);
  if (ring <= 0) {
    // A filled disc takes its softness from half its radius: 17 pixels give 8.5 and a softness of
    // about 0.106.
    const float half = (radius + o) / 2;
    CoverageBlend(BuildCircleShape(MapX(cx), MapY(cy), radius + o, 0, half > 0.5f ? 0.9f / half : 1.0f, &coverage,
                                   &coverageRect),
                  role);
    return;
  }
  // A ring keeps its radius and grows by the outline on both its inner and outer side: width 3.6
  // with outline 3.2 becomes 10 pixels.
  const float width = MapLength(ring) + 2 * o;
  CoverageBlend(
      BuildCircleShape(MapX(cx), MapY(cy), radius, width, StrokeSoftness(width), &coverage, &coverageRect), role);
}

void EmoteShapeRaster::StrokeArc(float cx, float cy, float r, float a0, float a1, float width, float taper,
                                 int role) {
  const float sweep = a1 - a0;
  // About one segment per 4 degrees, but at least 8: a sweep of 56 degrees gives 14.
  const int n = std::max(8, static_cast<int>(std::fabs(sweep) / 4));
  for (int i = 0; i < n; ++i) {
    const float t0 = Radians(a0 + sweep * i / n);
    const float t1 = Radians(a0 + sweep * (i + 1) / n);
    // Position of the segment's middle along the arc, between 0 and 1. With width 11, taper 0.7
    // and 14 segments, the first is 3.85 wide and the middle ones 10.45.
    const float m = (2.0f * i + 1) / (2.0f * n);
    const float w = width * (1 - std::fabs(2 * m - 1) * taper);
    Segment(cx + r * std::cos(t0), cy + r * std::sin(t0), cx + r * std::cos(t1), cy + r * std::sin(t1), w, role);
  }
}

void EmoteShapeRaster::Segment(float x0, float y0, float x1, float y1, float width, int role) {
  if (SkipsOutline(role)) return;
  const float w = MapLength(width) + 2 * OutlinePx();
  CoverageBlend(BuildRoundStrokeShape({{MapX(x0), MapY(y0), MapX(x1), MapY(y1)}}, false, w, StrokeSoftness(w),
                                      &coverage, &coverageRect),
                role);
}

void EmoteShapeRaster::Bolt(float x0, float y0, float x1, float y1, float amplitude, int segments, unsigned seed,
                            float width, int role) {
  if (SkipsOutline(role)) return;
  const float w = MapLength(width) + 2 * OutlinePx();
  // The corners of the FX bolt, joined round so that the outline pass leaves
  // no notches at the bends.
  FxStrokePaths corners(1);
  // When no bolt points come back, nothing is drawn. The seed has to be the same in both passes,
  // or the fill would not follow its outline.
  if (!FxBoltPoints(MapX(x0), MapY(y0), MapX(x1), MapY(y1), MapLength(amplitude), segments,
                    static_cast<std::int32_t>(seed), &corners[0])) {
    return;
  }
  CoverageBlend(BuildRoundStrokeShape(corners, false, w, StrokeSoftness(w), &coverage, &coverageRect), role);
}

void EmoteShapeRaster::Drop(float cx, float cy, float r, int role) {
  Disc(cx, cy, r, 0, role);
  // The base corners lie almost on the circle (0.86² + 0.5² is about 0.99), so the sides run into
  // the disc without a step. For r = 17 and cy = 62 the tip is at y = 17.8.
  Triangle(cx, cy - 2.6f * r, cx - 0.86f * r, cy - 0.5f * r, cx + 0.86f * r, cy - 0.5f * r, role);
  Triangle(cx - 0.86f * r, cy - 0.5f * r, cx + 0.86f * r, cy - 0.5f * r, cx, cy, role);
}

void EmoteShapeRaster::Exclaim() {
  Disc(50, 16, 10);
  // Two triangles form a bar narrowing from 20 to 7 units; the disc of radius 10 above rounds its
  // upper end.
  Triangle(40, 16, 60, 16, 53.5f, 62);
  Triangle(40, 16, 53.5f, 62, 46.5f, 62);
  Disc(50, 80, 8.5f);
  // The highlight comes last so that it lies on top of the fill.
  Segment(46, 14, 45, 30, 3, 2);
}

void EmoteShapeRaster::QuestionMark() {
  // The end angle is 412 rather than 52 so that the arc sweeps 222 degrees over the top. It ends
  // near (60.5, 45.5), where the next segment starts.
  StrokeArc(50, 32, 17, 190, 412, 11, 0);
  Segment(60.5f, 45.5f, 50, 58, 11);
  Segment(50, 58, 50, 62, 11);
  Disc(50, 80, 7.5f);
  StrokeArc(50, 32, 17, 220, 260, 3, 0, 2);
}

void EmoteShapeRaster::Heart(float cx, float cy, float size, int role) {
  if (SkipsOutline(role)) return;
  CoverageBlend(BuildHeartShape(MapX(cx), MapY(cy), MapLength(size) + 0.9f * OutlinePx(), 0, 0.45f, &coverage,
                                &coverageRect),
                role);
}

// Divides the colour by alpha to undo the premultiplication and swaps red and blue: (0.5, 0, 0,
// 0.5) becomes the bytes 0, 0, 255, 128.
void EmoteShapeRaster::ToBgra32(std::vector<std::uint8_t>* out) const {
  const std::size_t pixels = static_cast<std::size_t>(sizePx) * sizePx;
  out->assign(pixels * 4, 0);
  for (std::size_t i = 0; i < pixels && i * 4 + 3 < canvas.size(); ++i) {
    const float* p = &canvas[i * 4];
    const float a = p[3];
    // Keeps the division below away from zero alpha; the bytes were already zeroed by assign.
    if (!(a > 0.0005f)) continue;
    std::uint8_t* q = &(*out)[i * 4];
    q[0] = ToByte(p[2] / a);
    q[1] = ToByte(p[1] / a);
    q[2] = ToByte(p[0] / a);
    q[3] = ToByte(a);
  }
}

}  // namespace torvex::emote
