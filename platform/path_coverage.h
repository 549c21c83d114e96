// Antialiased coverage of vector paths (fills and round-joined strokes) and
// the outlines of glyph runs, for the engine's own CPU-drawn shapes. Coverage
// values are 0..1, row by row, over the pixel rectangle the path touches.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace torvex {

enum class PathOpKind : std::uint8_t { MoveTo, LineTo, CubicTo, Close };

/// One path step; LineTo and MoveTo use (x1, y1), CubicTo all three points.
struct PathOp {
  PathOpKind kind = PathOpKind::MoveTo;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0;
};

struct PathCoverage {
  std::vector<float> values;  ///< width x height, 0..1
  int x = 0, y = 0;           ///< canvas pixel of the first value
  int width = 0, height = 0;
};

/// Fills the path (non-zero winding) when `fill` is set and strokes it with
/// round joins and caps when `strokeWidth` > 0; false when nothing is covered.
bool RasterizePathCoverage(std::span<const PathOp> path, bool fill, float strokeWidth, PathCoverage* out);
/// The outline of a bold glyph run of the UI font at `pixelSize`, its ink box
/// centred on (cx, cy). False for an empty text, when no glyph has an outline,
/// or before the GUI application exists (fonts are not available then).
bool TextOutlinePath(std::u16string_view text, float pixelSize, float cx, float cy, std::vector<PathOp>* out);

}  // namespace torvex
