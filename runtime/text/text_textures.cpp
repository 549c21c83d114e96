#include "runtime/text/text_textures.h"

#include <algorithm>
#include <memory>

#include "platform/text_canvas.h"
#include "runtime/render/render_core.h"
#include "runtime/text/backlog_view.h"
#include "runtime/text/font_settings.h"
#include "runtime/text/tagged_text.h"
#include "runtime/text/text_draw.h"

namespace torvex {
namespace {

constexpr int kMaxOutline = 4;

std::string BacklogFontFamily() { return GetBacklogLayout().fontFamily; }

// The canvas pixels as tightly packed rows.
void CopyRows(TextCanvas* canvas, int width, int height, std::vector<std::uint8_t>* bgra) {
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  bgra->resize(row * static_cast<std::size_t>(height));
  for (int yy = 0; yy < height; ++yy) {
    std::copy_n(canvas->Pixels() + static_cast<std::size_t>(yy) * canvas->Stride(), row,
                bgra->data() + static_cast<std::size_t>(yy) * row);
  }
}

TextFontSpec SpecFont(const TextTextureSpec& spec) {
  TextFontSpec font;
  font.family = ChooseTextTextureFamily(spec.family);
  font.pixelHeight = std::max(1, static_cast<int>(spec.emSize + 0.5f));
  font.weight = (spec.style & 1) != 0 ? 700 : 400;
  font.italic = (spec.style & 2) != 0;
  return font;
}

}  // namespace

std::string ChooseTextTextureFamily(const std::string& family) {
  if (!family.empty()) {
    std::string resolved = ResolveFontFamily(family);
    if (!resolved.empty()) return resolved;
  }
  std::string resolved = ResolveFontFamily(BacklogFontFamily());
  return resolved.empty() ? "Meiryo" : resolved;
}

bool RenderTextPixels(const TextTextureSpec& spec, std::vector<std::uint8_t>* bgra) {
  if (spec.text.empty() || spec.width <= 0 || spec.height <= 0 || bgra == nullptr) return false;
  std::unique_ptr<TextCanvas> canvas = TextCanvas::Create(spec.width, spec.height);
  if (!canvas) return false;
  canvas->SetFont(SpecFont(spec));
  // Layout box: x 4, y 0 (centred) or 2, width - 8.
  const int box_x = 4, box_y = spec.centreVertically ? 0 : 2, box_w = spec.width - 8;
  const int align = spec.align >= 0 && spec.align <= 2 ? spec.align : (spec.centreVertically ? 1 : 0);
  // A text wider than the box is cut after a whole character, with "…".
  const std::u16string shown = FitTextToWidth(canvas.get(), spec.text, box_w);
  const int text_w = canvas->MeasureText(shown);
  double x = box_x;
  if (align == 1) x = box_x + (box_w - text_w) / 2.0;
  if (align == 2) x = box_x + box_w - text_w;
  double y = box_y;
  if (spec.centreVertically) y = box_y + (spec.height - canvas->Metrics().height) / 2.0;
  if (spec.outlineWidth > 0 && spec.outlineColour >= 0x01000000u) {
    const int r = std::min(spec.outlineWidth, kMaxOutline);
    for (int dy = -r; dy <= r; ++dy) {
      for (int dx = -r; dx <= r; ++dx) {
        if (dx != 0 || dy != 0) canvas->DrawText(x + dx, y + dy, shown, spec.outlineColour);
      }
    }
  }
  const std::uint32_t c = spec.colour;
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

int RenderTaggedTextToTexture(RenderCore* core, const TextTextureSpec& spec) {
  if (core == nullptr || spec.text.empty() || spec.width <= 0 || spec.height <= 0) return 0;
  std::unique_ptr<TextCanvas> canvas = TextCanvas::Create(spec.width, spec.height);
  if (!canvas) return 0;
  const TextFontSpec font = SpecFont(spec);
  TextFontSpec bold = font;
  bold.weight = 700;
  canvas->SetFont(font);
  HorizontalTextStyle style;
  style.font = &font;
  style.boldFont = &bold;
  style.defaultColour = spec.colour;
  const std::vector<TextRun> runs = ParseTaggedText(spec.text, spec.colour);
  std::vector<InlineImagePlacement> placements;
  DrawTextRunsHorizontal(canvas.get(), runs, TextRect{0, 0, spec.width, spec.height}, style, nullptr, true, nullptr,
                         false, &placements);
  DrawInlineImages(canvas.get(), placements);
  std::vector<std::uint8_t> pixels;
  CopyRows(canvas.get(), spec.width, spec.height, &pixels);
  return core->CreateSystemUiTextureFromBgra32(pixels.data(), spec.width, spec.height, spec.width * 4);
}

}  // namespace torvex
