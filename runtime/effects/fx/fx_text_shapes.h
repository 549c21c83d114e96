// Text as FX shapes. Plain ASCII is drawn in the built-in stroke font
// (digits, capital letters and a few signs as polylines), so it needs no
// installed font and scales with the same soft edges as the geometric
// shapes; any other text goes through the process-wide text hook, which
// draws it in an installed font. Both share the shape cache and placement
// of fx_shape_core.h. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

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

/// Draws a UTF-8 text on one line as coverage of width x height values with
/// a margin around the glyphs: em size and outline in pixels, an empty family
/// for the default one. False when nothing was drawn.
using FxTextRasterizer = std::function<bool(std::string_view text, float em, float outline, std::string_view family,
                                            std::vector<float>* coverage, std::int32_t* width,
                                            std::int32_t* height)>;
/// Fills the one hook slot (at start-up); an empty function empties it.
void SetFxTextRasterizer(FxTextRasterizer hook);

/// Stroke text centred on (x, y) in client pixels, or font text with the
/// default family as soon as the text holds a byte of 0x80 or above and the
/// hook is set. At most 64 characters are drawn; the first 256 bytes key it.
bool BuildTextShape(std::string_view text, float x, float y, float height, float thickness, float softness,
                    float slant, FxCoverage* buffer, FxShapeRect* rect);
/// Font text through the hook, centred on (x, y); softness is not used (and
/// not in the key). False without a hook or when it fails.
bool BuildFontTextShape(std::string_view text, float x, float y, float height, float thickness, float softness,
                        float slant, std::string_view family, FxCoverage* buffer, FxShapeRect* rect);
/// The two rasterisers, with (x, y) relative to the whole-pixel anchor.
bool RasterizeStrokeText(std::string_view text, float x, float y, float height, float thickness, float softness,
                         float slant, FxCoverage* buffer, FxShapeRect* rect);
bool RasterizeFontText(std::string_view text, float x, float y, float height, float thickness, float slant,
                       std::string_view family, FxCoverage* buffer, FxShapeRect* rect);

}  // namespace torvex
