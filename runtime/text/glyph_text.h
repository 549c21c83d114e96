// Text drawn as a glyph path for the effect shapes: the message window's
// fonts, through the Windows font names the games use (mapped to installed
// families), as single-channel coverage. Main thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace torvex {

/// A UTF-8 text on one line at `em` pixels with an outline of `outline`
/// pixels, as width x height coverage values (0..1, row-major) with a margin
/// of outline + 2. The family is "Meiryo" when empty and "Yu Gothic UI" when
/// the named one is not installed. False when nothing was drawn or the
/// block is wider than 4096 or taller than 2048 pixels.
bool RasterizeGlyphText(std::string_view text, float em, float outline, std::string_view family,
                        std::vector<float>* coverage, std::int32_t* width, std::int32_t* height);

}  // namespace torvex
