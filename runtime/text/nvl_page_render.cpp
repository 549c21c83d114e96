// The NVL page drawn into a client-sized image: the panel, the paragraphs
// (horizontal pages keep their finished paragraphs in a cached picture), the
// click-wait icon and the message window's buttons, and the hand-over to the
// overlay.
#include <algorithm>
#include <functional>
#include <memory>

#include "runtime/api/host/message_text_cache.h"
#include "runtime/render/nvl_page_image.h"
#include "runtime/render/render_core.h"
#include "runtime/text/message_buttons.h"
#include "runtime/text/message_window.h"
#include "runtime/text/nvl_page.h"
#include "runtime/text/tagged_text.h"
#include "runtime/text/vertical_text.h"

namespace torvex {
namespace {

// Glyph items of the shown text: a picture run counts 1, other runs 1 per
// UTF-16 unit but carriage returns, a surrogate pair once.
std::uint64_t ShownGlyphCount(const std::u16string& shown, std::uint32_t colour) {
  // Counts after the tags are parsed, so tag characters add nothing. "A", a surrogate pair, a
  // carriage return and a line feed give 1 + 1 + 0 + 1 = 3.
  std::uint64_t n = 0;
  for (const TextRun& run : ParseTaggedText(shown, colour)) {
    if (!run.image.empty()) {
      ++n;
      continue;
    }
    for (std::size_t i = 0; i < run.text.size(); ++i) {
      const char16_t c = run.text[i];
      if (c == u'\r') continue;
      // Steps over the second half of the pair; a high surrogate at the very end of a run has no
      // partner and still counts once.
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < run.text.size()) ++i;
      ++n;
    }
  }
  return n;
}

std::uint32_t ParagraphColour(const MessageWindowState& s, const NvlParagraph& p) {
  return ResolveMessageTextColour(s.textColour, p.read ? 1 : 0);
}

// The work canvas has the client's size and serves vertical pages and the choices view; the
// measure canvas exists only to lay text out. Both are created on first use.
struct PageCache {
  std::unique_ptr<TextCanvas> work, measure;
};

PageCache& Cache() {
  static PageCache cache;
  return cache;
}

std::uint64_t FontHash(const TextFontSpec& f) {
  return std::hash<std::string>{}(f.family) ^ (static_cast<std::uint64_t>(f.pixelHeight) << 20) ^
         (static_cast<std::uint64_t>(f.weight) << 40) ^ (f.italic ? 1u : 0u) ^
         (static_cast<std::uint64_t>(f.quality) << 8);
}

// Gathers what the cached picture of the panel and the finished paragraphs depends on. A new
// setting that changes their look has to be added here, or the key will not reflect it. The typing
// paragraph is left out, so its progress does not change the key.
NvlPageKey MakeKey(const NvlPageState& page, const MessageWindowState& s, const MessageLayoutFit& fit, int W, int H,
                   std::uint8_t alpha, std::size_t finished) {
  NvlPageKey key;
  key.width = W;
  key.height = H;
  key.offsetX = fit.offsetX;
  key.offsetY = fit.offsetY;
  key.scale = fit.scale;
  key.textLeft = page.areaX;
  key.textTop = page.areaY;
  key.textWidth = page.areaW;
  key.spacing = page.Gap();
  key.pageColour = page.panelColour;
  key.backgroundAlpha = alpha;
  // The shift keeps two equal font hashes from cancelling to zero in the XOR.
  key.style[0] = FontHash(s.messageFont) ^ (FontHash(s.boldFont) << 1);
  // Shadow colour in the upper 32 bits, outline colour in the lower.
  key.style[1] = (static_cast<std::uint64_t>(s.shadowColour) << 32) | s.outlineColour;
  key.styleInts[0] = s.shadowOffsetX;
  key.styleInts[1] = s.shadowOffsetY;
  key.styleInts[2] = static_cast<std::int32_t>(s.textColour);
  key.styleInts[3] = GetRubyColourSetting().hasRubyColour ? static_cast<std::int32_t>(GetRubyColourSetting().rubyColour)
                                                          : -1;
  key.styleFlags[0] = s.shadowOn;
  key.styleFlags[1] = s.outlineOn;
  key.styleFlags[2] = s.outlineThick;
  key.styleFlags[3] = s.wordWrap;
  for (std::size_t i = 0; i < finished; ++i) {
    key.lines.push_back(page.paragraphs[i].wideText);
    // Stored for each paragraph because read and unread lines can resolve to different colours on
    // one page.
    key.colours.push_back(ParagraphColour(s, page.paragraphs[i]));
  }
  return key;
}

// Over the page: the click-wait icon beside the last glyph once the text is
// typed, then the message window's buttons at the window's place, as on an
// ADV line (the window's clicks find them there).
void DrawPageDecorations(TextCanvas* canvas, const MessageLayoutFit& fit, bool show_icon, bool glyphs_drawn,
                         const TextPen& last) {
  const NvlPageState& page = GetNvlPageState();
  const MessageWindowState& s = GetMessageWindowState();
  std::int32_t w = 0, h = 0;
  // The size query comes last and fills w and h, which the placement below relies on.
  if (show_icon && glyphs_drawn && s.textComplete && GetAdvanceIconSize(&w, &h)) {
    std::int32_t x = 0, y = 0;
    if (page.vertical) {
      // In a vertical page the pen's x is the last column's left edge and its line height the
      // column's width, so a 24 wide icon in a 32 wide column moves in by 4. It sits 4 below the
      // last glyph but stays 8 above the design bottom.
      x = last.x + (last.lineHeight - w) / 2;
      y = std::min(last.y + 4, kMessageDesignHeight - 8 - h);
    } else {
      y = last.y + (last.lineHeight - h) / 2;
      x = last.x + 6;
      // At the end of a full line the icon is pulled back to keep a margin of 8 at the right edge,
      // even if it then overlaps the text.
      if (x + w > kMessageDesignWidth - 8) x = kMessageDesignWidth - 8 - w;
    }
    canvas->SetTransform(fit.scale, fit.offsetX, fit.offsetY);
    DrawAdvanceIconAt(canvas, x, y);
  }
  const MessageWindowRect at = PlaceMessageWindow(s, kMessageDesignWidth, kMessageDesignHeight);
  // Buttons use window-local coordinates, so the window's place is scaled before it joins the
  // letterbox offset: scale 1.5, offset 10 and a window at x 100 give 160.
  canvas->SetTransform(fit.scale, fit.offsetX + at.x * static_cast<double>(fit.scale),
                       fit.offsetY + at.y * static_cast<double>(fit.scale));
  DrawMessageButtons(canvas, s.frameImage ? s.frameWidth : 0);
  canvas->SetTransform(1.0, 0.0, 0.0);
}

}  // namespace

// Runs the same layout routines as the drawing, with their measure-only flag set, so extents agree
// with what is later drawn. Without a canvas it returns 0 and leaves the stored line height alone.
std::int32_t MeasureMessageText(NvlPageState& page, const std::u16string& text) {
  const MessageWindowState& s = GetMessageWindowState();
  std::unique_ptr<TextCanvas>& canvas = Cache().measure;
  // One pixel is enough, since the canvas only supplies the font and its metrics and nothing is
  // painted.
  if (!canvas) canvas = TextCanvas::Create(1, 1);
  if (!canvas) return 0;
  // An identity transform keeps the result in design pixels, independent of the client's size.
  canvas->SetTransform(1.0, 0.0, 0.0);
  canvas->SetFont(s.messageFont);
  const TextFontMetrics m = canvas->Metrics();
  page.lineHeight = m.height + m.externalLeading;
  const std::vector<TextRun> runs = ParseTaggedText(text, s.textColour);
  const HorizontalTextStyle style = MessageTextStyle(s, s.textColour);
  TextPen pen;
  if (page.vertical) {
    const TextRect area{page.areaX, page.areaY, page.areaX + page.areaW, page.areaY + page.areaH};
    DrawTextRunsVertical(canvas.get(), runs, area, style, UINT64_MAX, &pen, true, nullptr);
    // Columns run from right to left, so the width is the distance from the right edge to the last
    // column: 1180 - 1100 = 80.
    return area.right - pen.x;
  }
  // Starting at 0 makes the last line's bottom equal the height, and the huge lower bound lets a
  // paragraph longer than the page be measured in full.
  const TextRect area{page.areaX, 0, page.areaX + page.areaW, 0x3FFFFFFF};
  DrawTextRunsHorizontal(canvas.get(), runs, area, style, nullptr, s.wordWrap != 0, &pen, true, nullptr);
  return pen.y + pen.lineHeight;
}

// Horizontal paragraphs are stacked downwards through the caller's cursor, which lets a call
// continue below paragraphs drawn earlier. The out parameters other than the cursor are written
// only when a paragraph is drawn, so the caller must initialise them.
void DrawMessageGlyphs(TextCanvas* canvas, float scale, std::int32_t offsetX, std::int32_t offsetY, std::size_t first,
                       std::size_t end, std::int32_t* cursor, TextPen* pen, bool* drawn, std::int32_t* bottom) {
  if (!canvas) return;
  const NvlPageState& page = GetNvlPageState();
  const MessageWindowState& s = GetMessageWindowState();
  canvas->SetTransform(scale, offsetX, offsetY);
  const TextFontSpec previous = canvas->Font();
  if (!s.messageFont.family.empty()) canvas->SetFont(s.messageFont);
  const std::int32_t gap = page.Gap();
  end = std::min(end, page.paragraphs.size());
  std::vector<InlineImagePlacement> placements;
  // Vertical paragraphs always start from the area's right edge, whatever the first index is, so a
  // vertical page has to be drawn from paragraph 0.
  std::int32_t right = page.areaX + page.areaW;
  for (std::size_t i = first; i < end; ++i) {
    const NvlParagraph& p = page.paragraphs[i];
    const std::uint32_t colour = ParagraphColour(s, p);
    const std::vector<TextRun> runs = ParseTaggedText(p.wideText, colour);
    const HorizontalTextStyle style = MessageTextStyle(s, colour);
    // An index of -1 matches no paragraph, so the whole page is then drawn as finished.
    const bool typing = static_cast<std::int32_t>(i) == page.typingIndex;
    TextPen out;
    if (page.vertical) {
      const TextRect area{page.areaX, page.areaY, right, page.areaY + page.areaH};
      // The full text is passed with a glyph limit instead of a shortened text, so the layout
      // works from the complete paragraph while it is being typed.
      const std::uint64_t limit = typing ? ShownGlyphCount(s.displayedText, colour) : UINT64_MAX;
      DrawTextRunsVertical(canvas, runs, area, style, limit, &out, false, &placements);
      *bottom = page.areaY + page.areaH;
      // The next paragraph begins one gap to the left: a last column at 1100 with gap 18 gives a
      // right edge of 1082.
      right = out.x - gap;
    } else {
      const TextRect area{page.areaX, *cursor, page.areaX + page.areaW, 720};
      // Typing takes two passes. The first only measures the complete paragraph, so the pen, the
      // bottom and the cursor are those of the finished text from the start; the second paints the
      // part shown so far and gets no pen, leaving that result intact.
      if (typing) {
        HorizontalTextStyle plain = style;
        plain.shadowOn = false;
        plain.outlineOn = false;
        DrawTextRunsHorizontal(canvas, runs, area, plain, &runs, s.wordWrap != 0, &out, true, nullptr);
        // With nothing typed yet the paragraph still takes its place on the page.
        if (!s.displayedText.empty()) {
          // Equal lengths mean that typing has reached the end, so the parsed runs are reused.
          const std::vector<TextRun> shown =
              s.displayedText.size() == p.wideText.size() ? runs : ParseTaggedText(s.displayedText, colour);
          DrawTextRunsHorizontal(canvas, shown, area, style, &runs, s.wordWrap != 0, nullptr, false, &placements);
        }
      } else {
        DrawTextRunsHorizontal(canvas, runs, area, style, &runs, s.wordWrap != 0, &out, false, &placements);
      }
      *bottom = out.y + out.lineHeight;
      *cursor = *bottom + gap;
    }
    *pen = out;
    *drawn = true;
  }
  // The canvas gets its former font back, because it belongs to the caller.
  canvas->SetFont(previous);
  // Pictures from all the paragraphs are drawn together, after the glyphs.
  if (!placements.empty()) DrawInlineImages(canvas, placements);
}

void MakeMessageTextBandOpaque(TextCanvas* canvas, float scale, std::int32_t offsetX, std::int32_t offsetY,
                               std::int32_t top, std::int32_t bottom) {
  if (!canvas) return;
  const NvlPageState& page = GetNvlPageState();
  std::uint8_t* pixels = canvas->MutablePixels();
  MakeTextBandOpaque(pixels, canvas->Width(), canvas->Height(), canvas->Stride(), scale, offsetX, offsetY, top, bottom,
                     page.areaX, page.areaW);
}

// The cache struct itself remains with empty pointers, so a later measurement or render simply
// creates the canvases again.
void ReleaseNvlPageImages() {
  PageCache& cache = Cache();
  cache.work.reset();
  cache.measure.reset();
  GetMessageTextCache().Release();
}

void ResetNvlPageForTest() {
  ReleaseNvlPageImages();
  // Assigns into the existing record, so references already held to it stay valid.
  GetNvlPageState() = NvlPageState{};
  SetNvlMeasureForTest({});
}

// Takes one of three routes: a horizontal page reuses the cached picture and adds what is still
// changing, the choices view shows buttons alone, and a vertical page is painted anew on each
// call.
void RenderNvlPage(int W, int H) {
  const NvlPageState& page = GetNvlPageState();
  MessageWindowState& s = GetMessageWindowState();
  const MessageLayoutFit fit = FitMessageLayout(W, H, GetMessageWindowRenderCore().GetScaleMode());
  // The window's clicks map the client through the fit of the last render.
  s.letterboxScale = fit.scale;
  s.letterboxOffsetX = fit.offsetX;
  s.letterboxOffsetY = fit.offsetY;
  const std::uint8_t alpha = NvlBackgroundAlpha(s.backgroundOpacity, page.panelOpacity);
  const std::size_t count = page.paragraphs.size();
  if (!page.vertical && !page.choicesShown) {
    // Finished paragraphs come from the cached text bitmap unless they move.
    std::size_t finished = page.typingIndex >= 0 ? std::min<std::size_t>(page.typingIndex, count) : count;
    for (std::size_t i = 0; i < finished; ++i) {
      // One moving paragraph takes all of them out of the cached part; setting the count to 0 also
      // ends the loop. The cached text then holds no paragraph, and every one is drawn below.
      if (HasShakeOrWaveTag(page.paragraphs[i].wideText)) finished = 0;
    }
    MessageTextCache& cache = GetMessageTextCache();
    if (!cache.Render(MakeKey(page, s, fit, W, H, alpha, finished))) return;
    TextCanvas* out = cache.OutputBitmap();
    // The glyphs go onto a copy, so the cached picture keeps only finished paragraphs and can
    // serve the next typing step.
    out->CopyFrom(*cache.TextBitmap());
    MessageGlyphCursor cursor = cache.Cursor();
    // Saved first, because the drawing moves the cursor on and the band must start where the new
    // glyphs do.
    const std::int32_t top = cursor.y;
    bool drawn = false;
    // With four paragraphs and typing index 3, paragraphs 0 to 2 come from the cache and only 3 is
    // drawn here. With index -1 the range is empty unless something moves.
    DrawMessageGlyphs(out, fit.scale, fit.offsetX, fit.offsetY, finished, count, &cursor.y, &cursor.pen, &drawn,
                      &cursor.bottom);
    if (drawn) MakeMessageTextBandOpaque(out, fit.scale, fit.offsetX, fit.offsetY, top, cursor.bottom);
    // When no glyphs were added, the pen copied from the cache still marks the end of the last
    // paragraph, so the icon finds its place.
    DrawPageDecorations(out, fit, true, drawn || cursor.drawn, cursor.pen);
    HandMessageImageToOverlay(*out);
    return;
  }
  PageCache& cache = Cache();
  // A canvas of the right size is reused, which is why it has to be cleared before drawing.
  if (!cache.work || cache.work->Width() != W || cache.work->Height() != H) cache.work = TextCanvas::Create(W, H);
  if (!cache.work) return;
  TextCanvas* work = cache.work.get();
  work->Clear();
  if (page.choicesShown) {
    // Only the buttons while the choices show.
    DrawPageDecorations(work, fit, false, false, TextPen{});
    HandMessageImageToOverlay(*work);
    return;
  }
  work->SetTransform(1.0, 0.0, 0.0);  // the panel covers the client
  // Alpha goes into the top byte above the converted colour: alpha 191 with panel colour
  // 0x0060C8E8 gives 0xBFE8C860.
  work->FillRect(0, 0, W, H, (static_cast<std::uint32_t>(alpha) << 24) | (ColorRefToArgb(page.panelColour) & 0xFFFFFF));
  MessageGlyphCursor cursor;
  cursor.y = page.areaY;
  DrawMessageGlyphs(work, fit.scale, fit.offsetX, fit.offsetY, 0, count, &cursor.y, &cursor.pen, &cursor.drawn,
                    &cursor.bottom);
  // For a vertical page the bottom reported is the area's own, so the band spans the full height
  // of the text area.
  if (cursor.drawn) MakeMessageTextBandOpaque(work, fit.scale, fit.offsetX, fit.offsetY, page.areaY, cursor.bottom);
  DrawPageDecorations(work, fit, true, cursor.drawn, cursor.pen);
  HandMessageImageToOverlay(*work);
}

}  // namespace torvex
