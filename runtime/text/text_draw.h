// Horizontal drawing of tagged runs: line breaking (width test or break
// table), a font per run, outline, shadow and face passes, ruby above its
// base, picture boxes and shaking or waving glyphs. Also measures without
// drawing, and cuts one line to a width. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_canvas.h"
#include "runtime/text/tagged_text.h"

namespace torvex {

struct TextRect {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct TextPen {
  std::int32_t x = 0, y = 0, lineHeight = 0;
  bool cut = false;  ///< the text reached the bottom before its end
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

/// The ruby font of a base font: half its height (8 when that is 0), regular weight.
TextFontSpec RubyFontOf(const TextFontSpec& base);
/// The ruby colour of a run drawn in `colour`: the run's own colour, else
/// the style's ruby colour when set, else `colour`.
std::uint32_t RubyColourOf(const TextRun& run, const HorizontalTextStyle& style, std::uint32_t colour);

/// 0x00BBGGRR -> opaque 0xFFRRGGBB.
std::uint32_t ColorRefToArgb(std::uint32_t colorRef);

/// One line as it fits `width` in the canvas's font: the whole text when it
/// fits, else its longest start that fits with "…" after it, cut between
/// whole characters (a surrogate pair stays whole); empty when not even
/// "…" fits.
std::u16string FitTextToWidth(TextCanvas* dc, std::u16string_view text, double width);

/// The outline (every offset of a square of radius 1, or 2 when thick, but
/// its centre), the shadow at (shadowDx, shadowDy) and the face of one piece
/// of text; `draw(dx, dy, argb)` puts it at an offset from its place.
template <typename DrawAt>
void DrawTextPasses(const HorizontalTextStyle& style, std::uint32_t colour, std::int32_t shadowDx,
                    std::int32_t shadowDy, DrawAt&& draw) {
  if (style.outlineOn) {
    const int r = style.outlineThick ? 2 : 1;
    const std::uint32_t outline = ColorRefToArgb(style.outlineColour);
    for (int i = -r; i <= r; ++i) {
      for (int j = -r; j <= r; ++j) {
        if (i != 0 || j != 0) draw(i, j, outline);
      }
    }
  }
  if (style.shadowOn) draw(shadowDx, shadowDy, ColorRefToArgb(style.shadowColour));
  draw(0, 0, ColorRefToArgb(colour));
}

}  // namespace torvex
