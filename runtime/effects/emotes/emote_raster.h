// The CPU drawing surface of the built-in emote shapes: a premultiplied float
// RGBA canvas, the colours of the drawing roles, the two-pass outline scheme
// (an outline pass in the edge colour, widened, then the fill pass) and the
// transform from the 100 x 100 design box to pixels. Converted once, at the
// end, into straight BGRA bytes.
//
// Roles: 0 main colour, 1 secondary colour, 2 highlight (white, alpha 0xD8),
// 3 main colour never outlined. The outline pass draws every role in the
// edge colour and skips roles 2 and 3, and everything when noEdge is set.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "runtime/effects/fx/fx_shape_core.h"

namespace torvex::emote {

inline constexpr std::uint32_t kEmoteHighlightColor = 0xD8FFFFFFu;

struct EmoteShapeRaster {
  std::int32_t sizePx = 0;
  float unitPx = 0;  ///< sizePx / 100
  std::uint32_t mainColor = 0;
  std::uint32_t edgeColor = 0;
  std::uint32_t secondaryColor = 0;
  bool noEdge = false;
  std::vector<float> canvas;    ///< sizePx x sizePx x (R, G, B, A), premultiplied
  std::vector<float> coverage;  ///< the last coverage mask
  FxShapeRect coverageRect;
  std::int32_t pass = 0;  ///< 0 outline pass, otherwise fill pass
  float outlineWidth = 0;  ///< design units
  float centreX = 50, centreY = 50, scale = 1;

  /// A transparent canvas of `side` pixels, transform reset.
  void Reset(int side);

  /// Blends the current coverage mask in the role's colour; nothing unless ok.
  void CoverageBlend(bool ok, int role);
  void Triangle(float x1, float y1, float x2, float y2, float x3, float y3, int role = 0);
  /// Four spikes of length r around (cx, cy).
  void Star(float cx, float cy, float r, int role = 0);
  /// A glyph run centred on (x, y); size and weight in design units.
  void Text(std::string_view text, float x, float y, float size, float weight, float extra, int role = 0);
  /// A filled disc (ring <= 0) or a ring of that width.
  void Disc(float cx, float cy, float r, float ring = 0, int role = 0);
  /// An arc of angles a0..a1 (degrees, 90 points down) stroked in segments,
  /// narrowing by `taper` towards both ends.
  void StrokeArc(float cx, float cy, float r, float a0, float a1, float width, float taper, int role = 0);
  void Segment(float x0, float y0, float x1, float y1, float width, int role = 0);
  void Bolt(float x0, float y0, float x1, float y1, float amplitude, int segments, unsigned seed, float width,
            int role = 0);
  /// A drop with its point upwards.
  void Drop(float cx, float cy, float r, int role = 0);
  void Exclaim();
  void QuestionMark();
  /// The filled heart of the FX shape set at a design point.
  void Heart(float cx, float cy, float size, int role = 0);

  /// Straight BGRA bytes, row by row; pixels of alpha <= 0.0005 are all zero.
  void ToBgra32(std::vector<std::uint8_t>* out) const;

  // Design box -> canvas pixels.
  float MapX(float px) const { return ((px - 50) * scale + centreX) * unitPx; }
  float MapY(float py) const { return ((py - 50) * scale + centreY) * unitPx; }
  float MapLength(float length) const { return length * scale * unitPx; }

 private:
  bool SkipsOutline(int role) const { return pass == 0 && (noEdge || role >= 2); }
  /// o: the outline widening in pixels, 0 in the fill pass.
  float OutlinePx() const { return pass == 0 ? outlineWidth * unitPx : 0.0f; }
  std::uint32_t RoleColor(int role) const;
};

}  // namespace torvex::emote
