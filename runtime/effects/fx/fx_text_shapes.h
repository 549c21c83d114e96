// The built-in stroke font of the FX text shapes: digits, capital letters
// and a few signs as polylines, so that text needs no installed font and
// scales with the same soft edges as the geometric shapes.
#pragma once

#include <optional>
#include <string_view>

#include "runtime/effects/fx/fx_shapes.h"

namespace torvex {

/// The strokes of a glyph: points "x,y" separated by spaces, strokes by ";",
/// in a cell 4 units wide and 6 tall (baseline at 6). Lower-case letters use
/// their capital; every other character has none.
std::optional<std::string_view> GetStrokeGlyph(char c);
/// The strokes of a stroke-text line centred on (x, y), in the same
/// coordinates: one path of x, y pairs per glyph stroke (a single point is a
/// dot), in drawing order. False for an empty text or a height not above 0.
bool StrokeTextPaths(std::string_view text, float x, float y, float height, float slant, FxStrokePaths* paths);

}  // namespace torvex
