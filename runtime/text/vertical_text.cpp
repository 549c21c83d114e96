/*
 * Lays tagged runs out in vertical columns and draws them. The drawer first turns the runs into
 * two lists that share one index, glyphs with what drawing needs and break items with what layout
 * needs, and the column layout returns a position for each item under that same index. From these
 * it derives the pen, and then draws up to the glyph limit. The whole text is laid out whatever
 * the limit is, so characters do not move as more of them are revealed.
 */
#include "runtime/text/vertical_text.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/clock.h"
#include "platform/text.h"
#include "runtime/text/line_break.h"

namespace torvex {
namespace {

// One laid-out unit of a run.
struct VerticalGlyph {
  // An index into the runs rather than a pointer; offset and units then select the text within
  // that run.
  std::size_t run = 0;
  std::size_t offset = 0;  ///< first UTF-16 unit in the run text
  std::size_t units = 1;
  std::int32_t kind = kVerticalUpright;
  int cx = 0;
  int cell = 0;  ///< Q: the run's size, else the em
  bool picture = false;
  bool lineFeed = false;
  std::int32_t group = -1;
};

// Small hiragana and katakana, including the phonetic extensions at 0x31F0 to 0x31FF.
bool IsSmallKana(std::uint32_t c) {
  switch (c) {
    case 0x3041: case 0x3043: case 0x3045: case 0x3047: case 0x3049: case 0x3063: case 0x3083: case 0x3085:
    case 0x3087: case 0x308E: case 0x3095: case 0x3096:
    case 0x30A1: case 0x30A3: case 0x30A5: case 0x30A7: case 0x30A9: case 0x30C3: case 0x30E3: case 0x30E5:
    case 0x30E7: case 0x30EE: case 0x30F5: case 0x30F6:
      return true;
    default:
      return c >= 0x31F0 && c <= 0x31FF;
  }
}

bool IsRotated(std::uint32_t c) {
  if ((c >= 0x3008 && c <= 0x3011) || (c >= 0x3014 && c <= 0x301C)) return true;
  // The space, 0x20, lies just below the first range, so it stays upright and takes a full cell.
  if ((c >= 0x21 && c <= 0x7E) || (c >= 0xA0 && c <= 0x24F) || (c >= 0x370 && c <= 0x4FF)) return true;
  switch (c) {
    case 0xFF08: case 0xFF09: case 0xFF0D: case 0xFF1A: case 0xFF1B: case 0xFF1C: case 0xFF1E: case 0xFF3B:
    case 0xFF3D: case 0xFF5B: case 0xFF5D: case 0xFF5E: case 0x2013: case 0x2014: case 0x2015: case 0x2025:
    case 0x2026: case 0x2190: case 0x2192: case 0x30FC:
      return true;
    default:
      return false;
  }
}

// Characters under ruby are exempt, because pulling one of them along would split its group.
bool IsForbiddenAtStart(const VerticalBreakItem& item) { return item.group < 0 && IsLineStartForbidden(item.ch); }

// A high surrogate takes the unit after it along, and one at the very end counts alone. The ruby
// loop in the drawer steps by the same rule, so this count matches the cells it fills.
int CountCodePoints(std::u16string_view text) {
  int n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) ++i;
    ++n;
  }
  return n;
}

}  // namespace

// The sets do not overlap, so the order of the tests does not matter.
std::int32_t VerticalGlyphKind(std::uint32_t c) {
  if (c == 0x3001 || c == 0x3002 || c == 0xFF0C || c == 0xFF0E) return kVerticalCorner;
  if (IsSmallKana(c)) return kVerticalSmallKana;
  if (IsRotated(c)) return kVerticalRotated;
  return kVerticalUpright;
}

std::vector<ColumnPosition> LayoutVerticalColumns(const std::vector<VerticalBreakItem>& items, float H,
                                                  std::int32_t* columnCount) {
  std::vector<ColumnPosition> pos(items.size());
  std::int32_t c = 0;
  float y = 0.0f;
  bool placed_text = false;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const VerticalBreakItem& item = items[i];
    // A line feed is placed at the end of the column it closes, and the next item starts at the
    // top of a new one.
    if (item.ch == 10 && item.group < 0) {
      pos[i] = {c, y};
      ++c;
      y = 0.0f;
      continue;
    }
    placed_text = true;
    const bool in_group = item.group >= 0;
    // Only the first item of a ruby group is tested for a break; the others follow it without a
    // test.
    const bool group_follower = in_group && i > 0 && items[i - 1].group == item.group;
    if (!group_follower) {
      float w = item.advance;
      if (in_group) {
        // Adds up the whole group, so that it either fits in this column or moves on as one.
        for (std::size_t k = i + 1; k < items.size() && items[k].group == item.group; ++k) w += items[k].advance;
      }
      // An exact fit stays: with H 100 and cells of 20, the fifth ends at 100 and the sixth moves
      // on. An item taller than the column is accepted at y 0, since a new column would not help.
      if (y > 0.0f && y + w > H) {
        if (!IsForbiddenAtStart(item)) {
          ++c;
          y = 0.0f;
        } else {
          // Take the forbidden marks before it and one more character along.
          std::size_t first = i;
          while (first > 0 && pos[first - 1].column == c && IsForbiddenAtStart(items[first - 1])) --first;
          // The character taken along must be ordinary text. After a ruby group a single mark
          // finds nothing to take, so it stays and runs past the bottom.
          if (first > 0 && pos[first - 1].column == c && items[first - 1].ch != 10 && items[first - 1].group < 0) {
            --first;
          }
          // For H 60 and cells of 20, a mark after three characters takes the third along: that
          // one goes to y 0 of the next column and the mark to y 20. If the stretch already starts
          // at the top of its column, moving it would gain nothing, so it stays.
          if (first < i && pos[first].y > 0.0f) {
            ++c;
            y = 0.0f;
            for (std::size_t k = first; k < i; ++k) {
              pos[k] = {c, y};
              y += items[k].advance;
            }
          }
        }
      }
    }
    pos[i] = {c, y};
    y += item.advance;
  }
  std::int32_t count = 0;
  // A final line feed has already opened an empty column, which is not counted; a text of line
  // feeds alone counts 0.
  if (placed_text) count = (!items.empty() && items.back().ch == 10 && items.back().group < 0) ? c : c + 1;
  if (columnCount) *columnCount = count;
  return pos;
}

void DrawTextRunsVertical(TextCanvas* dc, const std::vector<TextRun>& runs, const TextRect& area,
                          const HorizontalTextStyle& style, std::uint64_t glyphLimit, TextPen* penOut,
                          bool measureOnly, std::vector<InlineImagePlacement>* placements) {
  if (!dc) return;
  const TextFontSpec entry_font = dc->Font();
  const TextFontSpec base = style.font ? *style.font : entry_font;
  if (style.font) dc->SetFont(*style.font);
  // The style's font when it has one, else the font found on entry. It is set again after
  // measuring and after drawing, so the canvas keeps it on return.
  const TextFontSpec normal_font = dc->Font();
  const TextFontMetrics entry = dc->Metrics();

  // Metrics: em, column pitch, ruby strip and column advance.
  int em = base.pixelHeight;
  // Without a positive pixel height the em comes from the font metrics, and from 20 as a last
  // resort.
  if (em <= 0) em = entry.height - entry.internalLeading;
  if (em <= 0) em = 20;
  const int pitch = std::max(entry.height + entry.externalLeading, em);
  int strip = 0;
  for (const TextRun& run : runs) {
    if (run.ruby.empty() || !run.image.empty()) continue;
    const int size = run.size > 0 ? run.size : em;
    // The largest strip counts for every column, which keeps them evenly spaced: a ruby run of
    // size 20 needs 10 + 2 = 12, and one of size 12 needs 8 + 2 = 10.
    strip = std::max(strip, std::max(size / 2, 8) + 2);
  }
  const int advance_col = pitch + strip;

  // Glyph items, measured in each run's font.
  std::vector<VerticalGlyph> glyphs;
  std::vector<VerticalBreakItem> items;
  std::int32_t ruby_index = 0;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const TextRun& run = runs[r];
    const int cell = run.size > 0 ? run.size : em;
    if (!run.image.empty()) {
      VerticalGlyph g;
      g.run = r;
      g.cell = cell;
      g.picture = true;
      glyphs.push_back(g);
      items.push_back({0, static_cast<float>(cell), -1});
      continue;
    }
    // Each ruby run gets its own number, so two ruby runs side by side remain separate groups.
    const std::int32_t group = run.ruby.empty() ? -1 : ruby_index++;
    dc->SetFont(RunFont(run, base, style.font, style.boldFont));
    const std::u16string& text = run.text;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t u = text[i];
      // Dropping CR makes a CR LF pair a single break.
      if (u == u'\r') continue;
      VerticalGlyph g;
      g.run = r;
      g.offset = i;
      g.cell = cell;
      if (u == u'\n') {
        g.lineFeed = true;
        glyphs.push_back(g);
        items.push_back({10, 0.0f, -1});
        continue;
      }
      std::size_t units = 1;
      const std::uint32_t cp = CodePointAt(text, i, &units);
      g.units = static_cast<decltype(g.units)>(units);
      g.kind = VerticalGlyphKind(cp);
      g.cx = dc->MeasureText(std::u16string_view(text).substr(i, g.units));
      g.group = group;
      glyphs.push_back(g);
      // A turned character takes its measured width down the column, any other a full cell: in a
      // cell of 20, a Latin letter 11 wide advances by 11.
      items.push_back({cp, static_cast<float>(g.kind == kVerticalRotated ? g.cx : cell), group});
      i += g.units - 1;
    }
  }
  dc->SetFont(normal_font);

  const float column_height = static_cast<float>(area.bottom - area.top);
  std::int32_t count = 0;
  const std::vector<ColumnPosition> pos = LayoutVerticalColumns(items, column_height, &count);

  if (penOut) {
    std::int32_t k = 0;
    float end = 0.0f;
    // Searches back over trailing line feeds for the last item that takes up space; without one
    // the pen stays at the top.
    for (std::size_t i = items.size(); i-- > 0;) {
      if (glyphs[i].lineFeed) continue;
      k = pos[i].column;
      end = pos[i].y + items[i].advance;
      break;
    }
    const std::int32_t last_col = count == 0 ? k : std::max(k, count - 1);
    *penOut = {area.right - (last_col + 1) * advance_col, area.top + static_cast<std::int32_t>(end + 0.5f),
               advance_col};
  }
  if (measureOnly) return;

  // Read once, so that all glyphs of this call get their effect offset for the same moment.
  const std::uint64_t t = NowMs();
  const int h = entry.height;
  std::uint32_t g_count = 0;
  for (std::size_t i = 0; i < glyphs.size() && i < glyphLimit; ++i) {
    const VerticalGlyph& glyph = glyphs[i];
    if (glyph.lineFeed) continue;
    const TextRun& run = runs[glyph.run];
    // The centre line of the base characters, with the ruby strip to their right. For a right edge
    // of 500, a pitch of 24 and a strip of 12, column 0 has its centre at 476, its base from 464
    // to 488 and its ruby up to 500.
    const int X = area.right + pitch / 2 - (pos[i].column + 1) * advance_col;
    const int Y = area.top + static_cast<int>(pos[i].y + 0.5f);
    std::int32_t dx = 0, dy = 0;
    TextEffectOffset(run.effect, g_count++, t, &dx, &dy);
    const int q = glyph.cell;
    if (glyph.picture) {
      // Pictures are only reported, centred on the column, for the caller to draw; without a list
      // they are left out.
      if (placements) placements->push_back({run.image, X + dx - q / 2, Y + dy, q, q});
      continue;
    }
    const std::uint32_t colour = run.hasColour ? run.colour : style.defaultColour;
    dc->SetFont(RunFont(run, base, style.font, style.boldFont));
    const std::u16string_view unit = std::u16string_view(run.text).substr(glyph.offset, glyph.units);
    if (glyph.kind == kVerticalRotated) {
      // The origin is the middle of the character's advance, and lx and ly shift the text back by
      // half its size, so it turns about its own centre.
      const double ox = X + dx;
      const double oy = Y + items[i].advance * 0.5 + dy;
      const double lx = -glyph.cx / 2, ly = -h / 2;
      // A shadow of (+dx, +dy) on screen is (+dy, -dx) in the turned frame.
      DrawTextPasses(style, colour, style.shadowDy, -style.shadowDx, [&](int ex, int ey, std::uint32_t argb) {
        dc->DrawTextTurned(ox, oy, lx + ex, ly + ey, unit, argb);
      });
    } else {
      double sx = 0.0, sy = 0.0;
      if (glyph.kind == kVerticalCorner) {
        // Moves the mark by just over half a cell, 11 pixels right and up for a cell of 20; small
        // kana below move by 2.
        sx = 0.55 * q;
        sy = -0.55 * q;
      } else if (glyph.kind == kVerticalSmallKana) {
        sx = 0.1 * q;
        sy = -0.1 * q;
      }
      const int x = static_cast<int>(sx) - glyph.cx / 2 + dx + X;
      const int y = static_cast<int>(sy) + Y + (q - h) / 2 + dy;
      DrawTextPasses(style, colour, style.shadowDx, style.shadowDy, [&](int ex, int ey, std::uint32_t argb) {
        dc->DrawText(x + ex, y + ey, unit, argb);
      });
    }

    // The ruby goes up once the last character of its base is drawn.
    const bool last_of_group = glyph.group >= 0 && (i + 1 >= glyphs.size() || glyphs[i + 1].group != glyph.group);
    // The group's end is looked up in the full glyph list, not within the limit, so a base that is
    // only partly revealed shows no ruby yet.
    if (!last_of_group) continue;
    std::size_t first = i;
    while (first > 0 && glyphs[first - 1].group == glyph.group) --first;
    const TextFontSpec ruby_font = RubyFontOf(base);
    dc->SetFont(ruby_font);
    const int ruby_em = ruby_font.pixelHeight;
    const int ruby_h = dc->Metrics().height;
    const int group_top = area.top + static_cast<int>(pos[first].y + 0.5f);
    const int group_end = Y + static_cast<int>(items[i].advance + 0.5f);
    const int n = CountCodePoints(run.ruby);
    // Centres the ruby along its base: three cells of 10 beside a base of 40 start 5 down. Longer
    // ruby starts above its base, but never above the area.
    int current = std::max(area.top, group_top + (group_end - group_top - n * ruby_em) / 2);
    const std::uint32_t ruby_argb = ColorRefToArgb(RubyColourOf(run, style, colour));
    for (std::size_t k = 0; k < run.ruby.size(); ++k) {
      const std::size_t units = (run.ruby[k] >= 0xD800 && run.ruby[k] < 0xDC00 && k + 1 < run.ruby.size()) ? 2 : 1;
      const std::u16string_view cp = std::u16string_view(run.ruby).substr(k, units);
      const int w = dc->MeasureText(cp);
      dc->DrawText(X + q / 2 + strip / 2 + dx - w / 2 + 1, current + (ruby_em - ruby_h) / 2 + dy, cp, ruby_argb);
      current += ruby_em;
      k += units - 1;
    }
  }
  dc->SetFont(normal_font);
}

}  // namespace torvex
