#include "runtime/text/text_draw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/clock.h"
#include "platform/text.h"
#include "runtime/text/line_break.h"

namespace torvex {
namespace {

struct Passes {
  TextCanvas* dc;
  const HorizontalTextStyle* style;

  void Draw(int x, int y, std::u16string_view text, std::uint32_t colour, const int* advances) const {
    DrawTextPasses(*style, colour, style->shadowDx, style->shadowDy, [&](int dx, int dy, std::uint32_t argb) {
      dc->DrawText(x + dx, y + dy, text, argb, advances);
    });
  }
};

// Pending glyphs of one contiguous same-colour stretch of a line.
class GlyphRunBuffer final {
 public:
  explicit GlyphRunBuffer(const Passes& passes) : m_passes(passes) {}
  bool Empty() const { return m_chars.empty(); }
  // One glyph: a unit, or a surrogate pair whose second unit advances by 0.
  void Append(int x, int y, std::uint32_t colour, std::u16string_view glyph, int advance) {
    if (!m_chars.empty() && (m_y != y || m_next_x != x || m_colour != colour)) Flush();
    if (m_chars.empty()) {
      m_x = x;
      m_y = y;
      m_next_x = x;
      m_colour = colour;
    }
    m_chars.append(glyph);
    m_advances.push_back(advance);
    if (glyph.size() > 1) m_advances.push_back(0);
    m_next_x += advance;
  }
  void Flush() {
    if (m_chars.empty()) return;
    m_passes.Draw(m_x, m_y, m_chars, m_colour, m_advances.data());
    m_chars.clear();
    m_advances.clear();
  }

 private:
  const Passes& m_passes;
  int m_x = 0, m_y = 0, m_next_x = 0;
  std::uint32_t m_colour = 0;
  std::u16string m_chars;
  std::vector<int> m_advances;
};

// Where a run's ruby text is drawn, relative to its line's top: its ruby
// baseline sits 88 % of the base em above the base baseline plus a gap of
// 12 % of the ruby em. Leaves the ruby font selected.
int RubyTopOffset(TextCanvas* dc, const TextRun& run, const TextFontSpec& base, const TextFontSpec& ruby_font) {
  const TextFontMetrics base_metrics = dc->Metrics();
  const int base_em = run.size > 0 ? run.size : base.pixelHeight;
  dc->SetFont(ruby_font);
  const TextFontMetrics ruby_metrics = dc->Metrics();
  return base_metrics.ascent - base_em * 88 / 100 - ruby_font.pixelHeight * 12 / 100 - ruby_metrics.ascent - 1;
}

}  // namespace

TextFontSpec RubyFontOf(const TextFontSpec& base) {
  const int half = base.pixelHeight / 2;
  TextFontSpec ruby = base;
  ruby.pixelHeight = half == 0 ? 8 : std::abs(half);
  ruby.weight = 400;
  return ruby;
}

std::uint32_t RubyColourOf(const TextRun& run, const HorizontalTextStyle& style, std::uint32_t colour) {
  if (!run.hasColour && style.rubyColour >= 0) return static_cast<std::uint32_t>(style.rubyColour);
  return colour;
}

std::uint32_t ColorRefToArgb(std::uint32_t c) {
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

std::u16string FitTextToWidth(TextCanvas* dc, std::u16string_view text, double width) {
  if (dc->MeasureText(text) <= width) return std::u16string(text);
  // Where a cut may fall: after each whole character.
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
    }
    ends.push_back(i + 1);
  }
  // The longest start that fits with the mark, found by halving (a longer
  // start is never narrower); `fits` starts counted from 0.
  const auto with_mark = [&](std::size_t chars) {
    std::u16string cut(text.substr(0, chars == 0 ? 0 : ends[chars - 1]));
    cut += u"…";
    return cut;
  };
  if (dc->MeasureText(with_mark(0)) > width) return std::u16string();
  std::size_t fits = 0, too_long = ends.size();
  while (too_long - fits > 1) {
    const std::size_t mid = fits + (too_long - fits) / 2;
    if (dc->MeasureText(with_mark(mid)) <= width) {
      fits = mid;
    } else {
      too_long = mid;
    }
  }
  return with_mark(fits);
}

void TextEffectOffset(std::int32_t effect, std::uint32_t g, std::uint64_t t, std::int32_t* dx, std::int32_t* dy) {
  *dx = 0;
  *dy = 0;
  if (effect == kTextEffectShake) {
    std::uint32_t s = (g * 0x9E37u + 0x9E37u) ^ (static_cast<std::uint32_t>(t / 50) * 0x9E3779B1u);
    s ^= s >> 13;
    s *= 0x5BD1E995u;
    const std::uint32_t k = s ^ (s >> 15);
    *dx = static_cast<std::int32_t>(k % 5) - 2;
    *dy = static_cast<std::int32_t>((k >> 8) % 5) - 2;
  } else if (effect == kTextEffectWave) {
    const double phase = (static_cast<double>(t % 1200000) / 1200.0) * 2.0 * 3.14159265358979323846 - g * 0.55;
    *dy = static_cast<std::int32_t>(std::lround(std::sin(phase) * 4.0));
  }
}

namespace {

// The layout and drawing of DrawTextRunsHorizontal. `rises` gives, per line,
// how far that line's ruby reaches above it: the line and every line after it
// move down by that much, while the stop test keeps counting plain lines, so
// the area shows as many lines as without ruby. `risesOut` receives them.
void LayOutRuns(TextCanvas* dc, const std::vector<TextRun>& runs, const TextRect& area,
                const HorizontalTextStyle& style, const std::vector<TextRun>* breakRuns, bool useBreakTable,
                TextPen* penOut, bool measureOnly, std::vector<InlineImagePlacement>* placements,
                const std::vector<int>& rises, std::vector<int>* risesOut) {
  const TextFontSpec entry_font = dc->Font();
  const TextFontSpec base = style.font ? *style.font : entry_font;
  if (style.font) dc->SetFont(*style.font);
  const TextFontMetrics entry_metrics = dc->Metrics();
  int line_height = entry_metrics.height + entry_metrics.externalLeading;
  if (line_height <= 0) line_height = 20;
  const std::uint64_t t = NowMs();
  std::vector<std::uint8_t> flags;
  if (useBreakTable) {
    flags = ComputeLineBreakFlags(dc, breakRuns ? *breakRuns : runs, base, style.font, style.boldFont,
                                  area.right - area.left);
  }
  int x = area.left, y = area.top;
  std::size_t line = 0;
  int shift = rises.empty() ? 0 : rises[0];
  std::size_t pos = 0;
  std::uint32_t g = 0;
  const Passes passes{dc, &style};
  GlyphRunBuffer buffer(passes);
  bool stopped = false;
  // Ruby wider than its base may reach past the base, but never over the
  // ruby before it on the line nor left of the area: the line whose ruby
  // was drawn last and where that ruby ends.
  std::size_t ruby_line = SIZE_MAX;
  int ruby_right = area.left;

  // Starts the next line; false when its top lies at or below the bottom.
  auto new_line = [&] {
    x = area.left;
    y += line_height;
    if (y >= area.bottom) {
      buffer.Flush();
      return false;
    }
    ++line;
    if (line < rises.size()) shift += rises[line];
    return true;
  };
  // Moves to the next line when the item does not fit; false when the call stops.
  auto wrap = [&](int w, bool never) {
    if (x <= area.left) return true;
    bool brk;
    if (!flags.empty() && pos < flags.size()) {
      brk = flags[pos] != 0;
    } else {
      brk = !never && x + w > area.right;
    }
    return !brk || new_line();
  };

  for (const TextRun& run : runs) {
    if (stopped) break;
    buffer.Flush();
    const TextFontSpec run_font = RunFont(run, base, style.font, style.boldFont);
    dc->SetFont(run_font);
    const std::uint32_t colour = run.hasColour ? run.colour : style.defaultColour;

    if (!run.image.empty()) {
      int box = run.size > 0 ? run.size : base.pixelHeight;
      if (box < 1) box = 20;
      if (!wrap(box, false)) {
        stopped = true;
        break;
      }
      if (!measureOnly && placements) placements->push_back({run.image, x, y + shift, box, box});
      ++pos;
      ++g;
      x += box;
      continue;
    }

    if (!run.ruby.empty()) {
      const int base_width = dc->MeasureText(run.text);
      if (!wrap(base_width, false)) {
        stopped = true;
        break;
      }
      ++pos;
      if (risesOut) {
        const int rise = -RubyTopOffset(dc, run, base, RubyFontOf(base));
        dc->SetFont(run_font);
        if (risesOut->size() <= line) risesOut->resize(line + 1, 0);
        (*risesOut)[line] = std::max((*risesOut)[line], rise);
      }
      if (measureOnly) {
        x += base_width;
        g += static_cast<std::uint32_t>(run.text.size());
        continue;
      }
      std::int32_t dx = 0, dy = 0;
      TextEffectOffset(run.effect, g, t, &dx, &dy);
      g += static_cast<std::uint32_t>(run.text.size());
      const int x0 = x;
      x += dx;
      const int top = y + shift + dy;
      const TextFontSpec ruby_font = RubyFontOf(base);
      const int ruby_top = top + RubyTopOffset(dc, run, base, ruby_font);
      const int ruby_width = dc->MeasureText(run.ruby);
      if (ruby_line != line) {
        ruby_line = line;
        ruby_right = area.left;
      }
      const int ruby_x = std::max(x + (base_width - ruby_width) / 2, ruby_right);
      ruby_right = ruby_x + ruby_width;
      dc->DrawText(ruby_x, ruby_top, run.ruby, ColorRefToArgb(RubyColourOf(run, style, colour)));
      dc->SetFont(run_font);
      passes.Draw(x, top, run.text, colour, nullptr);
      x = x0 + base_width;
      continue;
    }

    const std::u16string& text = run.text;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c == u'\r' || c == u'\n') {
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        if (!new_line()) {
          stopped = true;
          break;
        }
        ++pos;
        continue;
      }
      // A character outside the BMP is one glyph of two units.
      std::size_t units = 1;
      const char32_t cp = CodePointAt(text, i, &units);
      const std::u16string_view glyph(&text[i], units);
      i += units - 1;
      const int advance = GlyphWidthCache::Advance(dc, cp);
      if (!wrap(advance, flags.empty() && IsLineStartForbidden(cp))) {
        stopped = true;
        break;
      }
      ++pos;
      if (measureOnly) {
        x += advance;
        ++g;
        continue;
      }
      std::int32_t dx = 0, dy = 0;
      TextEffectOffset(run.effect, g, t, &dx, &dy);
      ++g;
      if (dx != 0 || dy != 0) {
        buffer.Flush();
        passes.Draw(x + dx, y + shift + dy, glyph, colour, nullptr);
      } else {
        buffer.Append(x, y + shift, colour, glyph, advance);
      }
      x += advance;
    }
  }
  buffer.Flush();
  if (penOut) *penOut = {x, y + shift, line_height, stopped};
  if (style.font) dc->SetFont(*style.font);
}

}  // namespace

void DrawTextRunsHorizontal(TextCanvas* dc, const std::vector<TextRun>& runs, const TextRect& area,
                            const HorizontalTextStyle& style, const std::vector<TextRun>* breakRuns,
                            bool useBreakTable, TextPen* penOut, bool measureOnly,
                            std::vector<InlineImagePlacement>* placements) {
  if (!dc) return;
  std::vector<int> rises;
  // A first pass finds the lines that carry ruby; the layout does not depend
  // on their rises. It lays out the whole text, so that a typed-out prefix
  // has its room for ruby before the ruby is shown.
  const std::vector<TextRun>& whole = breakRuns ? *breakRuns : runs;
  if (std::any_of(whole.begin(), whole.end(), [](const TextRun& r) { return !r.ruby.empty(); })) {
    const TextFontSpec entry = dc->Font();
    LayOutRuns(dc, whole, area, style, &whole, useBreakTable, nullptr, true, nullptr, {}, &rises);
    dc->SetFont(entry);
  }
  LayOutRuns(dc, runs, area, style, breakRuns, useBreakTable, penOut, measureOnly, placements, rises, nullptr);
}

}  // namespace torvex
