/*
 * Draws text on an off-screen canvas and hands the pixels to the render core as a system-UI
 * texture. The plain path fits one line into its box, stamps the outline and then the fill. The
 * tagged path parses the text into runs, places them as pieces with a pen x and a line number,
 * works out the line tops once it is known which lines carry ruby, and only then draws. Both paths
 * refuse an empty text or size before they create a canvas, and end by packing the canvas rows for
 * the upload.
 */
#include "runtime/text/text_textures.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/text_canvas.h"
#include "platform/text.h"
#include "runtime/render/render_core.h"
#include "runtime/text/backlog_view.h"
#include "runtime/text/font_settings.h"
#include "runtime/text/line_break.h"
#include "runtime/text/tagged_text.h"
#include "runtime/text/text_draw.h"

namespace torvex {
namespace {

// The outline redraws the whole text at each offset of a square, so this also caps the cost: 4
// pixels means 9 x 9 - 1 = 80 extra draws.
constexpr int kMaxOutline = 4;

std::string BacklogFontFamily() { return GetBacklogLayout().fontFamily; }

// The canvas pixels as tightly packed rows.
void CopyRows(TextCanvas* canvas, int width, int height, std::vector<std::uint8_t>* bgra) {
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  bgra->resize(row * static_cast<std::size_t>(height));
  // Copied row by row because the canvas stride may differ from width x 4, while the callers
  // upload with exactly that stride.
  for (int yy = 0; yy < height; ++yy) {
    std::copy_n(canvas->Pixels() + static_cast<std::size_t>(yy) * canvas->Stride(), row,
                bgra->data() + static_cast<std::size_t>(yy) * row);
  }
}

TextFontSpec SpecFont(const TextTextureSpec& spec) {
  TextFontSpec font;
  font.family = ChooseTextTextureFamily(spec.family);
  // Rounds to the nearest pixel, so 15.5 gives 16 and 15.4 gives 15; a size of 0 or less still
  // gives a height of 1.
  font.pixelHeight = std::max(1, static_cast<int>(spec.emSize + 0.5f));
  font.weight = (spec.style & 1) != 0 ? 700 : 400;
  font.italic = (spec.style & 2) != 0;
  return font;
}

}  // namespace

std::string ChooseTextTextureFamily(const std::string& family) {
  if (!family.empty()) {
    std::string resolved = ResolveFontFamily(family);
    // A name that resolves to nothing falls through to the backlog family, just as an empty name
    // does.
    if (!resolved.empty()) return resolved;
  }
  std::string resolved = ResolveFontFamily(BacklogFontFamily());
  return resolved.empty() ? "Meiryo" : resolved;
}

bool RenderTextPixels(const TextTextureSpec& spec, std::vector<std::uint8_t>* bgra) {
  if (spec.text.empty() || spec.width <= 0 || spec.height <= 0 || bgra == nullptr) return false;
  std::unique_ptr<TextCanvas> canvas = TextCanvas::Create(spec.width, spec.height);
  if (!canvas) return false;
  // The font has to be set before the fitting and measuring below, which work on the canvas.
  canvas->SetFont(SpecFont(spec));
  // Layout box: x 4, y 0 (centred) or 2, width - 8.
  const int box_x = 4, box_y = spec.centreVertically ? 0 : 2, box_w = spec.width - 8;
  const int align = spec.align >= 0 && spec.align <= 2 ? spec.align : (spec.centreVertically ? 1 : 0);
  // A text wider than the box is cut after a whole character, with "…".
  const std::u16string shown = FitTextToWidth(canvas.get(), spec.text, box_w);
  const int text_w = canvas->MeasureText(shown);
  double x = box_x;
  // With a width of 208 the box is 200 wide, so a text of 50 starts at 4 + 75 = 79 when centred
  // and at 4 + 150 = 154 when aligned far.
  if (align == 1) x = box_x + (box_w - text_w) / 2.0;
  if (align == 2) x = box_x + box_w - text_w;
  double y = box_y;
  if (spec.centreVertically) y = box_y + (spec.height - canvas->Metrics().height) / 2.0;
  // The comparison is true exactly when the top byte, the alpha, is not 0.
  if (spec.outlineWidth > 0 && spec.outlineColour >= 0x01000000u) {
    const int r = std::min(spec.outlineWidth, kMaxOutline);
    for (int dy = -r; dy <= r; ++dy) {
      for (int dx = -r; dx <= r; ++dx) {
        // The centre offset is left out because the fill is drawn there afterwards, on top of the
        // outline.
        if (dx != 0 || dy != 0) canvas->DrawText(x + dx, y + dy, shown, spec.outlineColour);
      }
    }
  }
  const std::uint32_t c = spec.colour;
  // Swaps red and blue and forces full alpha: 0x00FF8040 becomes 0xFF4080FF.
  const std::uint32_t argb = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  canvas->DrawText(x, y, shown, argb);
  CopyRows(canvas.get(), spec.width, spec.height, bgra);
  return true;
}

int RenderTextToTexture(RenderCore* core, const TextTextureSpec& spec) {
  std::vector<std::uint8_t> pixels;
  if (core == nullptr || !RenderTextPixels(spec, &pixels)) return 0;
  return core->CreateSystemUiTextureFromBgra32(pixels.data(), spec.width, spec.height, spec.width * 4);
}

namespace {

// One stretch of a tagged text placed on a line of the texture: a run's text
// (or a picture's box), its pen x, its line and its width.
struct TaggedPiece {
  // Points into the caller's run list, which must outlive the pieces and must not be resized
  // meanwhile.
  const TextRun* run = nullptr;
  std::u16string text;
  std::vector<int> advances;  ///< one per UTF-16 unit, 0 for a pair's second
  int x = 0;
  std::size_t line = 0;
  int width = 0;
};

// The em size of a run: its own when at least 1, else the text's.
float RunEm(const TextRun& run, float em) { return run.size >= 1 ? static_cast<float>(run.size) : em; }

// Bold and italic are only ever added, so a run without them keeps those the style bits gave the
// base font.
TextFontSpec TaggedRunFont(const TextFontSpec& base, const TextRun& run, float size) {
  TextFontSpec font = base;
  font.pixelHeight = std::max(1, static_cast<int>(std::lround(size)));
  if (run.bold) font.weight = 700;
  if (run.italic) font.italic = true;
  return font;
}

// Lays the runs out from a pen at x 4 on every line, wrapping before a piece
// or a character that would pass the usable width (the width less 4);
// `ruby_lines` tells which lines carry ruby.
std::vector<TaggedPiece> LayOutTaggedRuns(TextCanvas* canvas, const std::vector<TextRun>& runs,
                                          const TextFontSpec& base, float em, int usable,
                                          std::vector<bool>* ruby_lines) {
  constexpr int kPenLeft = 4;
  std::vector<TaggedPiece> pieces;
  int x = kPenLeft;
  std::size_t line = 0;
  ruby_lines->assign(1, false);
  const auto new_line = [&] {
    x = kPenLeft;
    ++line;
    ruby_lines->push_back(false);
  };
  for (const TextRun& run : runs) {
    if (run.text.empty()) continue;
    const float size = RunEm(run, em);
    if (!run.image.empty()) {
      const int box = std::max(1, static_cast<int>(std::lround(size)));
      // The test on the pen keeps a box wider than the line at the line start, where wrapping
      // would only leave an empty line behind.
      if (x > kPenLeft && x + box > usable) new_line();
      pieces.push_back({&run, {}, {}, x, line, box});
      x += box;
      continue;
    }
    canvas->SetFont(TaggedRunFont(base, run, size));
    if (!run.ruby.empty()) {
      // A base with ruby is measured and placed as one piece, so it never splits across lines; one
      // that is too wide runs over the edge.
      const int w = canvas->MeasureText(run.text);
      if (x > kPenLeft && x + w > usable) new_line();
      pieces.push_back({&run, run.text, {}, x, line, w});
      (*ruby_lines)[line] = true;
      x += w;
      continue;
    }
    TaggedPiece piece{&run, {}, {}, x, line, 0};
    // Stores the stretch gathered so far, if it has any text, and opens the next one at the
    // current pen. Since it runs before new_line, the callers must then set x and line again.
    const auto close = [&] {
      if (!piece.text.empty()) pieces.push_back(piece);
      piece = TaggedPiece{&run, {}, {}, x, line, 0};
    };
    const std::u16string& text = run.text;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'\r' || text[i] == u'\n') {
        // A CR LF pair counts as one break, and a lone CR or LF as one each.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        close();
        new_line();
        piece.x = x;
        piece.line = line;
        continue;
      }
      std::size_t units = 1;
      const char32_t cp = CodePointAt(text, i, &units);
      const int w = GlyphWidthCache::Advance(canvas, cp);
      // A character that may not start a line stays on this one, even past the usable width; the
      // next permitted character wraps instead.
      if (x > kPenLeft && x + w > usable && !IsLineStartForbidden(cp)) {
        close();
        new_line();
        piece.x = x;
        piece.line = line;
      }
      piece.text.append(text, i, units);
      piece.advances.push_back(w);
      // Keeps the advances in step with the UTF-16 units of the text when a character takes two.
      if (units > 1) piece.advances.push_back(0);
      piece.width += w;
      x += w;
      i += units - 1;
    }
    close();
  }
  return pieces;
}

}  // namespace

bool RenderTaggedTextPixels(const TextTextureSpec& spec, std::vector<std::uint8_t>* bgra) {
  if (spec.text.empty() || spec.width <= 0 || spec.height <= 0 || bgra == nullptr) return false;
  const float em = spec.emSize > 0 ? spec.emSize : 16.0f;
  const std::vector<TextRun> runs = ParseTaggedText(spec.text, spec.colour);
  if (runs.empty()) return false;
  std::unique_ptr<TextCanvas> canvas = TextCanvas::Create(spec.width, spec.height);
  if (!canvas) return false;
  // The pixel height in this base is not used: the run fonts and the ruby font below each set
  // their own, so a size of 0 still draws at 16.
  TextFontSpec base = SpecFont(spec);
  std::vector<bool> ruby_lines;
  const std::vector<TaggedPiece> pieces = LayOutTaggedRuns(canvas.get(), runs, base, em, spec.width - 4, &ruby_lines);
  // Line tops: from 2, a pitch of the em size plus 8, a line with ruby
  // lowered by half the em size plus 1 to make room above it.
  std::vector<double> tops;
  // With an em of 16 and ruby on the second of three lines, the tops are 2, 26 + 9 = 35 and 59.
  double y = 2;
  for (const bool ruby : ruby_lines) {
    if (ruby) y += em * 0.5 + 1;
    tops.push_back(y);
    y += em + 8;
  }
  std::vector<InlineImagePlacement> pictures;
  for (const TaggedPiece& piece : pieces) {
    const TextRun& run = *piece.run;
    const float size = RunEm(run, em);
    const double top = tops[piece.line];
    // Tested per piece with the run's own size: at top 50 in a height of 64, a run of 16 is
    // dropped while one of 12 on the same line is still drawn.
    if (top + size > spec.height) continue;  // past the bottom
    if (!run.image.empty()) {
      pictures.push_back({run.image, piece.x, static_cast<std::int32_t>(std::lround(top)), piece.width, piece.width});
      continue;
    }
    const std::uint32_t argb = ColorRefToArgb(run.hasColour ? run.colour : spec.colour);
    canvas->SetFont(TaggedRunFont(base, run, size));
    // Passing the advances from the layout makes the glyphs land where wrapping assumed; ruby
    // bases have none and use the canvas's own spacing.
    canvas->DrawText(piece.x, top, piece.text, argb, piece.advances.empty() ? nullptr : piece.advances.data());
    if (!run.ruby.empty()) {
      TextFontSpec ruby = base;
      ruby.pixelHeight = std::max(1, static_cast<int>(std::lround(size * 0.5f)));
      ruby.weight = 400;
      ruby.italic = false;
      canvas->SetFont(ruby);
      const int ruby_w = canvas->MeasureText(run.ruby);
      const int ruby_h = canvas->Metrics().height;
      // Centred over the base: 24 wide over 40 starts 8 in, and ruby wider than its base hangs
      // over equally on both sides.
      canvas->DrawText(piece.x + (piece.width - ruby_w) / 2.0, top - ruby_h, run.ruby, argb);
    }
  }
  // Pictures are drawn after all the text, so they cover any text they overlap.
  DrawInlineImages(canvas.get(), pictures);
  CopyRows(canvas.get(), spec.width, spec.height, bgra);
  return true;
}

int RenderTaggedTextToTexture(RenderCore* core, const TextTextureSpec& spec) {
  std::vector<std::uint8_t> pixels;
  if (core == nullptr || !RenderTaggedTextPixels(spec, &pixels)) return 0;
  return core->CreateSystemUiTextureFromBgra32(pixels.data(), spec.width, spec.height, spec.width * 4);
}

}  // namespace torvex
