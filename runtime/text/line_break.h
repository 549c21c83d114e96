// Line breaking by the Japanese line-start rules over a table of break
// items, and the process-wide cache of per-character advances, one table per
// font state. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/text_canvas.h"
#include "runtime/text/tagged_text.h"

namespace torvex {

struct BreakItem {
  std::uint32_t ch = 0;  ///< 10 for a line feed
  float width = 0.0f;
};

/// One byte per item; 1 means that a new line starts before that item.
std::vector<std::uint8_t> FindLineBreaks(const std::vector<BreakItem>& items, float maxWidth);
/// The break table of the runs as the horizontal drawer measures them.
std::vector<std::uint8_t> ComputeLineBreakFlags(TextCanvas* dc, const std::vector<TextRun>& runs,
                                                const TextFontSpec& baseFont, const TextFontSpec* font,
                                                const TextFontSpec* boldFont, int maxWidth);
/// The short list of marks that may not begin a line.
bool IsLineStartForbidden(std::uint32_t ch);
bool IsWideScriptChar(std::uint32_t ch);

/// The font a run is drawn in: its own for italic or a size, else the bold
/// font for bold runs when given, else the normal font.
TextFontSpec RunFont(const TextRun& run, const TextFontSpec& baseFont, const TextFontSpec* font,
                     const TextFontSpec* boldFont);

/// Per-character advances, keyed by font state and transform scale. A
/// character outside the BMP is one entry (its surrogate pair measured as
/// one glyph).
class GlyphWidthCache final {
 public:
  using Table = std::unordered_map<char32_t, int>;
  /// The table for the canvas's current font state.
  static Table* ForDc(TextCanvas* dc);
  /// The cached advance of one code point, measured and stored on a miss.
  static int Advance(TextCanvas* dc, char32_t c);
  /// Number of tables held (tests).
  static std::size_t TableCount();
};

/// Process-wide counter bumped by embedded-font changes; the width cache
/// empties itself when it moves.
std::uint32_t GetFontGeneration();
void BumpFontGeneration();

}  // namespace torvex
