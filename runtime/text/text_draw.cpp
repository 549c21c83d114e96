#include "runtime/text/text_draw.h"

#include <cmath>
#include <cstdlib>

#include "platform/clock.h"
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
  void Append(int x, int y, std::uint32_t colour, char16_t c, int advance) {
    if (!m_chars.empty() && (m_y != y || m_next_x != x || m_colour != colour)) Flush();
    if (m_chars.empty()) {
      m_x = x;
      m_y = y;
      m_next_x = x;
      m_colour = colour;
    }
    m_chars.push_back(c);
    m_advances.push_back(advance);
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

void DrawTextRunsHorizontal(TextCanvas* dc, const std::vector<TextRun>& runs, const TextRect& area,
                            const HorizontalTextStyle& style, const std::vector<TextRun>* breakRuns,
                            bool useBreakTable, TextPen* penOut, bool measureOnly,
                            std::vector<InlineImagePlacement>* placements) {
  if (!dc) return;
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
  std::size_t pos = 0;
  std::uint32_t g = 0;
  const Passes passes{dc, &style};
  GlyphRunBuffer buffer(passes);
  bool stopped = false;

  // Moves to the next line when the item does not fit; false when the call stops.
  auto wrap = [&](int w, bool never) {
    if (x <= area.left) return true;
    bool brk;
    if (!flags.empty() && pos < flags.size()) {
      brk = flags[pos] != 0;
    } else {
      brk = !never && x + w > area.right;
    }
    if (!brk) return true;
    x = area.left;
    y += line_height;
    if (y >= area.bottom) {
      buffer.Flush();
      return false;
    }
    return true;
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
      if (!measureOnly && placements) placements->push_back({run.image, x, y, box, box});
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
      y += dy;
      const TextFontSpec ruby_font = RubyFontOf(base);
      const int h = -ruby_font.pixelHeight;
      const TextFontMetrics base_metrics = dc->Metrics();
      const int base_em = run.size > 0 ? run.size : base.pixelHeight;
      dc->SetFont(ruby_font);
      const int ruby_width = dc->MeasureText(run.ruby);
      const TextFontMetrics ruby_metrics = dc->Metrics();
      const int ruby_top = y + base_metrics.ascent - base_em * 88 / 100 - std::abs(h) * 12 / 100 - ruby_metrics.ascent;
      dc->DrawText(x + (base_width - ruby_width) / 2, ruby_top - 1, run.ruby,
                   ColorRefToArgb(RubyColourOf(run, style, colour)));
      dc->SetFont(run_font);
      passes.Draw(x, y, run.text, colour, nullptr);
      x = x0 + base_width;
      y -= dy;
      continue;
    }

    const std::u16string& text = run.text;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char16_t c = text[i];
      if (c == u'\r' || c == u'\n') {
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        x = area.left;
        y += line_height;
        if (y >= area.bottom) {
          buffer.Flush();
          stopped = true;
          break;
        }
        ++pos;
        continue;
      }
      const int advance = GlyphWidthCache::Advance(dc, c);
      if (!wrap(advance, flags.empty() && IsLineStartForbidden(c))) {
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
        passes.Draw(x + dx, y + dy, std::u16string_view(&text[i], 1), colour, nullptr);
      } else {
        buffer.Append(x, y, colour, c, advance);
      }
      x += advance;
    }
  }
  buffer.Flush();
  if (penOut) *penOut = {x, y, line_height};
  if (style.font) dc->SetFont(*style.font);
}

}  // namespace torvex
