/*
 * Decides where wrapped text starts a new line and keeps the glyph widths this needs.
 * ComputeLineBreakFlags flattens styled runs into break items, taking single-character widths from
 * GlyphWidthCache, and FindLineBreaks walks those items and flags the ones that open a line. The
 * cached widths sit in process-wide tables, one per font and scale, and the first lookup after
 * BumpFontGeneration drops them all, so a changed font cannot leave stale widths behind.
 */
#include "runtime/text/line_break.h"

#include <atomic>
#include <memory>

#include "platform/text.h"

namespace torvex {
namespace {

constexpr std::size_t kMaxWidthTables = 64;

std::atomic<std::uint32_t> g_font_generation{0};

struct WidthTableKey {
  TextFontSpec font;
  double scale = 1.0;
  bool operator==(const WidthTableKey&) const = default;
};

struct WidthTables {
  std::uint32_t generation = 0;
  std::vector<std::pair<WidthTableKey, std::unique_ptr<GlyphWidthCache::Table>>> tables;
};

WidthTables& Tables() {
  static WidthTables tables;
  return tables;
}

bool IsBlank(std::uint32_t c) { return c == 0x20 || c == 0x09 || c == 0xA0 || c == 0x3000; }

// The marks that may not begin a line in the break table.
bool IsBreakTableForbidden(std::uint32_t c) {
  // Blanks count as forbidden so that spaces stay at the end of the old line and the next visible
  // character opens the new one.
  if (IsBlank(c)) return true;
  switch (c) {
    case '!': case ')': case ',': case '.': case ':': case ';': case '?': case ']':
    case 0x3001: case 0x3002: case 0x3009: case 0x300B: case 0x300D: case 0x300F: case 0x3011: case 0x301C:
    case 0x3041: case 0x3043: case 0x3045: case 0x3047: case 0x3049: case 0x3063: case 0x3083: case 0x3085:
    case 0x3087:
    case 0x30A1: case 0x30A3: case 0x30A5: case 0x30A7: case 0x30A9: case 0x30C3: case 0x30E3: case 0x30E5:
    case 0x30E7:
    case 0x30FC:
    case 0xFF01: case 0xFF09: case 0xFF0C: case 0xFF0E: case 0xFF1F:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::uint32_t GetFontGeneration() { return g_font_generation.load(); }
void BumpFontGeneration() { g_font_generation.fetch_add(1); }

bool IsLineStartForbidden(std::uint32_t c) {
  switch (c) {
    case '!': case ')': case ',': case '.': case '?': case ']':
    case 0x3001: case 0x3002: case 0x3009: case 0x300B: case 0x300D: case 0x300F: case 0x3011:
    case 0xFF01: case 0xFF09: case 0xFF0C: case 0xFF0E: case 0xFF1F:
      return true;
    default:
      return false;
  }
}

bool IsWideScriptChar(std::uint32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

std::vector<std::uint8_t> FindLineBreaks(const std::vector<BreakItem>& items, float maxWidth) {
  std::vector<std::uint8_t> flags(items.size(), 0);
  if (maxWidth <= 0.0f) return flags;
  std::size_t line_start = 0;
  float sum = 0.0f;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const BreakItem& item = items[i];
    if (item.ch == 10) {
      line_start = i + 1;
      sum = 0.0f;
      continue;
    }
    // A blank adds its width but cannot cause a break itself, so trailing spaces may hang past the
    // edge. The next visible item then sees the full sum and wraps.
    if (IsBlank(item.ch)) {
      sum += item.width;
      continue;
    }
    // An item at the line's start stays there even when it alone is wider than maxWidth; breaking
    // before it would only leave an empty line.
    if (sum + item.width > maxWidth && i > line_start) {
      std::size_t found = 0;
      // Searches backwards for the latest allowed break. With maxWidth 50 and widths of 10, "ab
      // cde" overflows at 'e' (index 5); 5 and 4 fail, and 3 succeeds because a blank precedes
      // 'c'. The sum restarts at 20 for "cd". As k is at least 1, found == 0 can mean that there
      // is no such place.
      for (std::size_t k = i; k >= line_start + 1; --k) {
        if (IsBreakTableForbidden(items[k].ch)) continue;
        const std::uint32_t prev = items[k - 1].ch;
        if (IsBlank(prev) || IsWideScriptChar(items[k].ch) || IsWideScriptChar(prev) || prev == '-') {
          found = k;
          break;
        }
      }
      if (found > 0) {
        flags[found] = 1;
        line_start = found;
        sum = 0.0f;
        for (std::size_t k = found; k < i; ++k) sum += items[k].width;
        // The carried tail can still be too long: with maxWidth 30 and widths 5, 10, 10, 25, a
        // break at index 1 carries 20, and 20 + 25 overflows again, so the line also breaks at the
        // current item, whatever its character.
        if (sum + item.width > maxWidth && i > found) {
          flags[i] = 1;
          line_start = i;
          sum = 0.0f;
        }
      } else {
        flags[i] = 1;
        line_start = i;
        sum = 0.0f;
      }
    }
    sum += item.width;
  }
  return flags;
}

// A run with its own size or italic starts from baseFont, so font and boldFont play no part in it:
// a bold run of size 40 gets baseFont at height 40 and weight 700.
TextFontSpec RunFont(const TextRun& run, const TextFontSpec& baseFont, const TextFontSpec* font,
                     const TextFontSpec* boldFont) {
  if (run.italic || run.size > 0) {
    TextFontSpec own = baseFont;
    if (run.size > 0) own.pixelHeight = run.size;
    if (run.bold) own.weight = 700;
    if (run.italic) own.italic = true;
    return own;
  }
  if (run.bold && boldFont) return *boldFont;
  return font ? *font : baseFont;
}

std::vector<std::uint8_t> ComputeLineBreakFlags(TextCanvas* dc, const std::vector<TextRun>& runs,
                                                const TextFontSpec& baseFont, const TextFontSpec* font,
                                                const TextFontSpec* boldFont, int maxWidth) {
  std::vector<BreakItem> items;
  if (!dc) return {};
  const TextFontSpec entry = dc->Font();
  for (const TextRun& run : runs) {
    dc->SetFont(RunFont(run, baseFont, font, boldFont));
    // A ruby run is a single item, so its base text cannot be split across lines; only its first
    // UTF-16 unit is checked against the break rules.
    if (!run.ruby.empty()) {
      items.push_back({run.text.empty() ? 0u : static_cast<std::uint32_t>(run.text[0]),
                       static_cast<float>(dc->MeasureText(run.text))});
      continue;
    }
    const std::u16string& t = run.text;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i] == u'\r') {
        if (i + 1 < t.size() && t[i + 1] == u'\n') ++i;
        items.push_back({10, 0.0f});
      } else if (t[i] == u'\n') {
        items.push_back({10, 0.0f});
      } else {
        std::size_t units = 1;
        const char32_t c = CodePointAt(t, i, &units);
        items.push_back({c, static_cast<float>(GlyphWidthCache::Advance(dc, c))});
        i += units - 1;
      }
    }
  }
  // The loop leaves the last run's font selected, so the canvas goes back to the normal font, or
  // to the one it came with when font is null.
  dc->SetFont(font ? *font : entry);
  return FindLineBreaks(items, static_cast<float>(maxWidth));
}

// The pointer survives later insertions, since each table is held by its own unique_ptr, but not a
// clear, which a generation change or a full list can cause in a later call.
GlyphWidthCache::Table* GlyphWidthCache::ForDc(TextCanvas* dc) {
  if (!dc) return nullptr;
  WidthTables& all = Tables();
  const std::uint32_t generation = GetFontGeneration();
  if (generation != all.generation) {
    all.tables.clear();
    all.generation = generation;
  }
  WidthTableKey key{dc->Font(), dc->TransformScale()};
  for (auto& entry : all.tables) {
    if (entry.first == key) return entry.second.get();
  }
  if (all.tables.size() >= kMaxWidthTables) all.tables.clear();
  auto table = std::make_unique<Table>(8);
  table->max_load_factor(1.0f);
  all.tables.emplace_back(key, std::move(table));
  return all.tables.back().second.get();
}

int GlyphWidthCache::Advance(TextCanvas* dc, char32_t c) {
  Table* table = ForDc(dc);
  if (table) {
    auto it = table->find(c);
    if (it != table->end()) return it->second;
  }
  char16_t units[2] = {static_cast<char16_t>(c), 0};
  std::size_t n = 1;
  if (c >= 0x10000) {
    // Builds the surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives 0xD83D and 0xDE00.
    units[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    units[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    n = 2;
  }
  const int advance = dc->MeasureText(std::u16string_view(units, n));
  if (table) (*table)[c] = advance;
  return advance;
}

std::size_t GlyphWidthCache::TableCount() { return Tables().tables.size(); }

}  // namespace torvex
