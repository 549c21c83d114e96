// Japanese vertical writing of tagged runs: characters top to bottom in
// columns, columns right to left, ruby upright in a strip right of its base.
// Latin and bracket-like characters are turned a quarter clockwise, 、。，．
// sit in the upper right of their cell and small kana slightly up and right.
// Shares the style, the per-run fonts, outline and shadow passes and the
// text effects with the horizontal drawer. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/text/text_draw.h"

namespace torvex {

enum VerticalGlyphKindValue : std::int32_t {
  kVerticalUpright = 0,
  kVerticalRotated = 1,
  kVerticalCorner = 2,
  kVerticalSmallKana = 3,
};

/// How a code point stands in a column.
std::int32_t VerticalGlyphKind(std::uint32_t codePoint);

/// A layout item: its code point (10 for a line feed), its advance down the
/// column and its ruby group (-1 outside ruby).
struct VerticalBreakItem {
  std::uint32_t ch = 0;
  float advance = 0.0f;
  std::int32_t group = -1;
};

/// Where an item stands: column 0 is the rightmost; y from the top.
struct ColumnPosition {
  std::int32_t column = 0;
  float y = 0.0f;
};

/// Places the items into columns of `columnHeight`; a ruby group never
/// splits, and a mark that may not start a column takes the character
/// before it along into the next column.
std::vector<ColumnPosition> LayoutVerticalColumns(const std::vector<VerticalBreakItem>& items, float columnHeight,
                                                  std::int32_t* columnCount);

/// Lays the runs out in columns from area's right edge and draws the glyph
/// items with an index below `glyphLimit` (UINT64_MAX: all). `penOut`
/// receives the left edge of the last column, the end of its text and the
/// column advance.
void DrawTextRunsVertical(TextCanvas* dc, const std::vector<TextRun>& runs, const TextRect& area,
                          const HorizontalTextStyle& style, std::uint64_t glyphLimit, TextPen* penOut,
                          bool measureOnly, std::vector<InlineImagePlacement>* placements);

}  // namespace torvex
