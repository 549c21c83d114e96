#include "runtime/dialogs/skinned_dialog_renderer.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/text.h"
#include "platform/text_canvas.h"
#include "runtime/dialogs/dialog_image_skin.h"
#include "runtime/dialogs/markup_tags.h"

namespace torvex {
namespace {

constexpr int kCaptionWidth = 470;
constexpr int kCaptionLineHeight = 34;
constexpr int kCaptionPadding = 12;

bool CanvasToBitmap(const TextCanvas& canvas, DialogBitmap* out) {
  const int row = canvas.Width() * 4;
  out->width = canvas.Width();
  out->height = canvas.Height();
  out->pixels.resize(static_cast<std::size_t>(row) * canvas.Height());
  for (int y = 0; y < canvas.Height(); ++y) {
    std::memcpy(out->pixels.data() + static_cast<std::size_t>(y) * row,
                canvas.Pixels() + static_cast<std::size_t>(y) * canvas.Stride(), row);
  }
  return out->IsValid();
}

std::vector<std::u16string> SplitLines(const std::u16string& text) {
  std::vector<std::u16string> lines(1);
  for (char16_t unit : text) {
    if (unit == u'\n') {
      lines.emplace_back();
    } else if (unit != u'\r') {
      lines.back() += unit;
    }
  }
  return lines;
}

// Centred lines of text in the rectangle (no wrapping).
void DrawCentredLines(TextCanvas& canvas, const std::vector<std::u16string>& lines, double x, double y, double width,
                      double height, std::uint32_t argb) {
  const int line_height = std::max(1, canvas.Metrics().height);
  const double top = y + (height - static_cast<double>(line_height) * static_cast<double>(lines.size())) / 2.0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const double left = x + (width - canvas.MeasureText(lines[i])) / 2.0;
    canvas.DrawText(left, top + static_cast<double>(line_height * static_cast<int>(i)), lines[i], argb);
  }
}

}  // namespace

DialogBitmap MakeDefaultShield() {
  DialogBitmap shield;
  shield.width = kDialogScreenWidth;
  shield.height = kDialogScreenHeight;
  shield.pixels.assign(static_cast<std::size_t>(kDialogScreenWidth) * kDialogScreenHeight * 4, 0);
  for (std::size_t i = 3; i < shield.pixels.size(); i += 4) shield.pixels[i] = 140;
  return shield;
}

bool LoadSkinImage(const std::string& part, DialogBitmap* out) {
  *out = DialogBitmap{};
  const std::string path = DialogImageSkin::Instance().ResolveRelative(part);
  return !path.empty() && LoadDialogImagePixels(path, out);
}

DialogBitmap MakeBackdrop(const std::string& part) {
  DialogBitmap image;
  if (!LoadSkinImage(part, &image)) return MakeDefaultShield();
  if (image.width == kDialogScreenWidth && image.height == kDialogScreenHeight) return image;
  std::unique_ptr<TextCanvas> canvas = TextCanvas::Create(kDialogScreenWidth, kDialogScreenHeight);
  DialogBitmap scaled;
  if (canvas == nullptr) return MakeDefaultShield();
  canvas->DrawImage(image.pixels.data(), image.width, image.height, image.width * 4, 0, 0, image.width, image.height,
                    0, 0, kDialogScreenWidth, kDialogScreenHeight, 1.0);
  if (!CanvasToBitmap(*canvas, &scaled)) return MakeDefaultShield();
  return scaled;
}

bool RenderCaptionImage(const std::string& text, DialogBitmap* out) {
  *out = DialogBitmap{};
  const std::u16string wide = Utf8ToWide(text);
  if (wide.empty()) return false;
  const std::vector<std::u16string> lines = SplitLines(wide);
  const int height = kCaptionLineHeight * static_cast<int>(lines.size()) + kCaptionPadding;
  std::unique_ptr<TextCanvas> canvas = TextCanvas::Create(kCaptionWidth, height);
  if (canvas == nullptr) return false;
  TextFontSpec font;
  font.family = MapFontFamily("Meiryo");
  font.pixelHeight = 22;
  font.weight = 700;
  canvas->SetFont(font);
  DrawCentredLines(*canvas, lines, 2, 2, kCaptionWidth, height, 0xA0000000u);
  DrawCentredLines(*canvas, lines, 0, 0, kCaptionWidth, height, 0xFFFFFFFFu);
  return CanvasToBitmap(*canvas, out);
}

DialogSourceRect CoverCropSource(int image_width, int image_height, double area_width, double area_height) {
  DialogSourceRect source;
  if (image_width < 1 || image_height < 1) return source;
  const double scale = std::max(area_height / image_height, area_width / image_width);
  source.width = area_width / scale;
  source.height = area_height / scale;
  source.x = (image_width - source.width) / 2.0;
  source.y = (image_height - source.height) / 2.0;
  return source;
}

std::vector<std::string> WrapByCharacterCount(std::string_view text, int per_line, int max_lines) {
  std::vector<std::string> lines;
  if (max_lines <= 0) return lines;
  std::vector<std::string> characters = SplitUtf8Characters(text);
  for (std::string& character : characters) {
    if (character == "\n" || character == "\r") character = " ";
  }
  const std::size_t width = static_cast<std::size_t>(std::max(per_line, 0));
  std::size_t at = 0;
  while (at < characters.size() && static_cast<int>(lines.size()) < max_lines) {
    const bool last = static_cast<int>(lines.size()) == max_lines - 1;
    std::string line;
    if (last && characters.size() - at > width) {
      for (std::size_t i = 0; i + 1 < width; ++i) line += characters[at + i];
      lines.push_back(line + "…");
      break;
    }
    const std::size_t end = std::min(characters.size(), at + std::max<std::size_t>(width, 1));
    for (std::size_t i = at; i < end; ++i) line += characters[i];
    lines.push_back(std::move(line));
    at = end;
  }
  return lines;
}

}  // namespace torvex
