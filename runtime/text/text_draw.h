// Horizontal drawing of tagged runs: line breaking (width test or break
// table), a font per run, outline, shadow and face passes, ruby above its
// base, picture boxes and shaking or waving glyphs. Also measures without
// drawing. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text_canvas.h"
#include "runtime/text/tagged_text.h"

namespace torvex {

struct TextRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct TextPen {
  std::int32_t x = 0, y = 0, lineHeight = 0;
};

/// Arguments of DrawTextRunsHorizontal beside the canvas and the runs.
/// Colours are 0x00BBGGRR.
struct HorizontalTextStyle {
  const TextFontSpec* font = nullptr;      ///< the normal font; base of fonts made per run and of ruby
  const TextFontSpec* boldFont = nullptr;  ///< bold runs without their own size or italic
  std::uint32_t defaultColour = 0xFFFFFF;
  bool shadowOn = false;
  std::uint32_t shadowColour = 0;
  std::int32_t shadowDx = 2, shadowDy = 2;
  bool outlineOn = false;
  bool outlineThick = false;
  std::uint32_t outlineColour = 0;
  /// Colour of ruby text in runs without a colour tag; -1: the run colour.
  std::int64_t rubyColour = -1;
};

/// Lays the runs out from area's top-left and draws them. `breakRuns` (null:
/// `runs`) gives the break table when `useBreakTable`, so that a typed-out
/// prefix breaks where the whole text will.
void DrawTextRunsHorizontal(TextCanvas* dc, const std::vector<TextRun>& runs, const TextRect& area,
                            const HorizontalTextStyle& style, const std::vector<TextRun>* breakRuns,
                            bool useBreakTable, TextPen* penOut, bool measureOnly,
                            std::vector<InlineImagePlacement>* placements);

/// Offset of a glyph of a shaking or waving run at a tick (ms).
void TextEffectOffset(std::int32_t effect, std::uint32_t glyphIndex, std::uint64_t timeMs, std::int32_t* dx,
                      std::int32_t* dy);

/// 0x00BBGGRR -> opaque 0xFFRRGGBB.
std::uint32_t ColorRefToArgb(std::uint32_t colorRef);

}  // namespace torvex
