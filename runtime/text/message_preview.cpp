/*
 * Draws the preview in layers kept in one static PreviewRender: the scene stretched over black,
 * the background with the window's pictures on it, and the canvas that takes the text.
 * RenderMessagePreview compares the current state with what the last render used, composes the
 * background again where they differ, copies it, draws the characters due now and hands the pixels
 * to a texture. The line breaks are kept as well, so a typing preview measures its text once.
 * Window positions become preview positions by the factor preview width / frame width.
 */
#include "runtime/text/message_preview.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/image_codec.h"
#include "platform/text_canvas.h"
#include "runtime/render/image/image_preload.h"
#include "runtime/render/image/named_images.h"
#include "runtime/render/frame_composition.h"
#include "runtime/text/message_window.h"
#include "runtime/text/text_draw.h"

namespace torvex {
namespace {

struct PreviewRender {
  std::int32_t textureId = 0;
  // The device generation the texture was made under. When the target reports another one, the id
  // is dropped without a release.
  std::uint32_t deviceGeneration = 0;
  std::int32_t shownAtRender = -1;
  std::uint64_t styleKey = 0;
  std::int32_t composedWidth = 0, composedHeight = 0;
  std::string composedScene, sceneOfLayer;
  std::u16string renderedText;
  std::unique_ptr<TextCanvas> composedBackground;
  // Black with the scene picture stretched over it, at the preview's size:
  // the decoded picture itself is not kept.
  std::unique_ptr<TextCanvas> sceneLayer;
  // The canvas each typed character is drawn on, kept: a fresh one cost a
  // typing preview most of its time in allocating and clearing.
  std::unique_ptr<TextCanvas> canvas;
  // The text's lines, broken once for its font and width.
  struct Breaks {
    std::u16string text;
    std::uint64_t styleKey = 0;
    double width = -1;
    int pixelHeight = 0;
    std::vector<PreviewLine> lines;
  } breaks;
};

PreviewRender& Render() {
  static PreviewRender render;
  return render;
}

// Xor, then multiply with wrap-around at 64 bits, so that the order in which values are mixed
// counts as well as the values.
void Mix(std::uint64_t* key, std::uint64_t value) {
  *key ^= value;
  *key *= 1099511628211ull;
}

void MixFont(std::uint64_t* key, const TextFontSpec& font) {
  for (char c : font.family) Mix(key, static_cast<unsigned char>(c));
  Mix(key, static_cast<std::uint64_t>(font.pixelHeight));
  Mix(key, static_cast<std::uint64_t>(font.weight));
  Mix(key, font.italic ? 1 : 0);
}

// A style setting counts as changed for the preview only through this key, so what is mixed in
// here decides which settings cause a redraw.
std::uint64_t StyleKey(const MessageWindowState& s, std::int32_t line_spacing) {
  std::uint64_t key = 1469598103934665603ull;
  // Opacity counts in thousandths: 0.5 is mixed as 500, and a change too small to move that whole
  // number does not redraw.
  Mix(&key, static_cast<std::uint64_t>(static_cast<std::int64_t>(s.backgroundOpacity * 1000)));
  MixFont(&key, s.boldFont);
  MixFont(&key, s.messageFont);
  for (std::uint64_t v : {std::uint64_t{s.textColour}, std::uint64_t{s.shadowOn}, std::uint64_t{s.shadowColour},
                          static_cast<std::uint64_t>(s.shadowOffsetX), static_cast<std::uint64_t>(s.shadowOffsetY),
                          std::uint64_t{s.outlineOn}, std::uint64_t{s.outlineThick}, std::uint64_t{s.outlineColour},
                          static_cast<std::uint64_t>(line_spacing)}) {
    Mix(&key, v);
  }
  return key;
}

void DrawPicture(TextCanvas& canvas, const ImageBgra& image, double x, double y, double w, double h,
                 double opacity) {
  canvas.DrawImage(image.pixels.data(), image.width, image.height, image.stride, 0, 0, image.width, image.height, x,
                   y, w, h, opacity);
}

// The scene picture: from the preload cache when it was queued there
// (QueueMessagePreviewScene), waiting for a decode under way, else decoded
// here.
bool LoadPreviewScene(const std::string& name, ImageBgra* image) {
  std::string resolved;
  if (name.empty() || !ResolveScriptImageName(name, &resolved)) return false;
  return LoadImageCachedBgra32(resolved, &image->pixels, &image->width, &image->height, &image->stride) &&
         image->width > 0 && image->height > 0;
}

// Black, the scene picture stretched over it, and the window's pictures at
// the bottom of the preview.
void ComposeBackground(PreviewRender& r, const MessagePreview& p, const MessageWindowState& s) {
  // A change of style alone keeps this layer; only another scene name or another preview size has
  // the picture loaded and stretched again.
  if (!r.sceneLayer || p.previewScene != r.sceneOfLayer || r.sceneLayer->Width() != p.previewW ||
      r.sceneLayer->Height() != p.previewH) {
    r.sceneOfLayer = p.previewScene;
    r.sceneLayer = TextCanvas::Create(p.previewW, p.previewH);
    if (!r.sceneLayer) return;
    r.sceneLayer->FillRect(0, 0, p.previewW, p.previewH, 0xFF000000);
    ImageBgra picture;
    // When the picture cannot be loaded the layer stays black and is still kept for this name, so
    // the load is not tried again at every composing.
    if (LoadPreviewScene(p.previewScene, &picture)) DrawPicture(*r.sceneLayer, picture, 0, 0, p.previewW, p.previewH, 1.0);
  }
  r.composedBackground = TextCanvas::Create(p.previewW, p.previewH);
  if (!r.composedBackground) return;
  TextCanvas& c = *r.composedBackground;
  c.CopyFrom(*r.sceneLayer);
  // A frame size below 1 counts as 1280 by 196. With that size and a preview of 640 by 360, F is
  // 0.5, dh is 98 and top is 262, which puts the window on the lower edge.
  const double W = s.frameWidth < 1 ? 1280 : s.frameWidth;
  const double D = s.frameHeight < 1 ? 196 : s.frameHeight;
  const double F = p.previewW / W;
  const int dh = static_cast<int>(D * F + 0.5);
  const double top = dh < p.previewH ? p.previewH - dh : 0;
  if (s.backgroundImage && s.backgroundImage->width > 0) {
    const ImageBgra& bg = *s.backgroundImage;
    // Centred across and standing on the bottom of the window: a picture 1200 wide in a window of
    // 1280 gets bx 40. One larger than the window starts at 0.
    const double bx = W - bg.width > 0 ? (W - bg.width) / 2 : 0;
    const double by = D - bg.height > 0 ? D - bg.height : 0;
    DrawPicture(c, bg, bx * F, top + by * F, static_cast<int>(bg.width * F + 0.5),
                static_cast<int>(bg.height * F + 0.5), std::clamp(s.backgroundOpacity, 0.0f, 1.0f));
  }
  if (s.frameImage && s.frameImage->width > 0) DrawPicture(c, *s.frameImage, 0, top, p.previewW, dh, 1.0);
}

// Draws the first m UTF-16 units of the sample. The lines are broken for the whole text, not for
// the part shown, so no character moves to another line while the text types itself.
void DrawPreviewText(PreviewRender& r, TextCanvas& out, const MessagePreview& p, const MessageWindowState& s,
                     std::uint64_t style_key, int m) {
  const TextFontSpec& chosen = !s.boldFont.family.empty() ? s.boldFont : s.messageFont;
  TextFontSpec font = chosen;
  // Line height of the font at full size, measured before the font is shrunk. It stays 0 for the
  // fallback font, and M then comes from the pixel height times 1.5.
  double t = 0;
  if (!chosen.family.empty()) {
    out.SetFont(chosen);
    const TextFontMetrics metrics = out.Metrics();
    t = metrics.height + metrics.externalLeading;
  } else {
    font = TextFontSpec{};
    font.family = MapFontFamily("Meiryo");
    font.pixelHeight = 21;  // 16 points
  }
  const double W = s.frameWidth < 1 ? 1280 : s.frameWidth;
  const double D = s.frameHeight < 1 ? 196 : s.frameHeight;
  const double F = p.previewW / W;
  const int dh = static_cast<int>(D * F + 0.5);
  double G = p.previewW - 16, I = 8, H = 8;
  // The window's text area is used only when both its sides exceed one preview pixel; otherwise
  // the text keeps a margin of 8 pixels.
  if ((s.textRight - s.textLeft) * F > 1 && (s.textBottom - s.textTop) * F > 1) {
    G = (s.textRight - s.textLeft) * F;
    I = s.textLeft * F;
    H = s.textTop * F + (p.previewH - dh > 0 ? p.previewH - dh : 0);
  }
  double k = 1;
  // Only a shrunk preview shrinks the font: 28 pixels at F 0.5 become 14, never less than 1. From
  // F 0.999 upwards the font keeps its size.
  if (F > 0.05 && F < 0.999) {
    font.pixelHeight = std::max(1, static_cast<int>(std::lround(font.pixelHeight * F)));
    k = F;
  }
  // Must come before the line breaking, which measures with the font set on the canvas.
  out.SetFont(font);
  const double M = (t >= 1 && t * k > 1) ? t * k : (font.pixelHeight > 0 ? font.pixelHeight * 1.5 : 16);
  const double N = std::clamp(p.previewLineSpacing, 50, 300) * M / 100.0;
  PreviewRender::Breaks& b = r.breaks;
  if (b.text != p.previewText || b.styleKey != style_key || b.width != G || b.pixelHeight != font.pixelHeight) {
    b = PreviewRender::Breaks{p.previewText, style_key, G, font.pixelHeight, BreakPreviewLines(out, p.previewText, G)};
  }
  const std::vector<PreviewLine>& lines = b.lines;
  const auto pass = [&](double dx, double dy, std::uint32_t argb) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Line starts only grow, so the first one at or past m ends the pass. The test also keeps
      // the subtraction below from wrapping: start 10, length 8 and m 13 give 3 units.
      if (static_cast<int>(lines[i].start) >= m) break;
      const std::size_t count = std::min(lines[i].length, static_cast<std::size_t>(m) - lines[i].start);
      out.DrawText(I + dx, H + dy + static_cast<double>(i) * N, std::u16string_view(p.previewText).substr(lines[i].start, count),
                   argb);
    }
  };
  // Shadow, outline and text are drawn in this order, each over the one before. The OR makes every
  // pass opaque.
  if (s.shadowOn) pass(s.shadowOffsetX * F, s.shadowOffsetY * F, ColorRefToArgb(s.shadowColour) | 0xFF000000u);
  if (s.outlineOn) {
    const double P = s.outlineThick ? 2 : 1;
    // The outline is the text drawn eight times around its place, 1 or 2 preview pixels away;
    // unlike the shadow offset, that distance is not scaled by F.
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx != 0 || dy != 0) pass(dx * P, dy * P, ColorRefToArgb(s.outlineColour) | 0xFF000000u);
      }
    }
  }
  pass(0, 0, ColorRefToArgb(s.textColour) | 0xFF000000u);
}

}  // namespace

// "ab", LF, "cd" gives the lines {0, 2} and {3, 2}. Two LFs in a row give a line of length 0,
// which keeps its row; an LF at the very end adds no further line.
std::vector<PreviewLine> BreakPreviewLines(TextCanvas& canvas, const std::u16string& text, double max_width) {
  std::vector<PreviewLine> lines;
  PreviewLine line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\n') {
      lines.push_back(line);
      line = PreviewLine{i + 1, 0};
      continue;
    }
    if (c == u'\r') {
      if (line.length == 0) line.start = i + 1;
      continue;
    }
    // A width of 1 or less turns this breaking off. The length test lets a character wider than
    // the whole line stand alone instead of producing empty lines.
    if (max_width > 1 && line.length > 0 &&
        canvas.MeasureText(std::u16string_view(text).substr(line.start, i + 1 - line.start)) > max_width) {
      lines.push_back(line);
      line = PreviewLine{i, 0};
    }
    line.length = i + 1 - line.start;
  }
  if (line.length > 0) lines.push_back(line);
  return lines;
}

// Compares the character count only; a change of style, scene or text is noticed by
// RenderMessagePreview itself.
bool MessagePreviewNeedsRedraw() {
  const MessagePreview& p = GetMessagePreview();
  const PreviewRender& r = Render();
  return p.previewActive != 0 && p.previewW >= 1 && p.previewH >= 1 && r.textureId != 0 &&
         GetPreviewShownChars() != r.shownAtRender;
}

std::int32_t RenderMessagePreview() {
  PreviewRender& r = Render();
  const MessagePreview& p = GetMessagePreview();
  // An inactive preview, or one without a size, is not drawn; the caller gets the id of the
  // texture made earlier, or 0.
  if (!p.previewActive || p.previewW < 1 || p.previewH < 1) return r.textureId;
  ComposedFrameTarget& target = GetComposedFrameTarget();
  if (r.textureId != 0 && r.deviceGeneration != target.GetDeviceGeneration()) r.textureId = 0;  // died with it
  const MessageWindowState& s = GetMessageWindowState();
  const std::uint64_t key = StyleKey(s, p.previewLineSpacing);
  // Read from the clock once, so that the comparison, the drawing and the recorded count all speak
  // of the same moment.
  const std::int32_t c = GetPreviewShownChars();
  if (r.textureId != 0 && key == r.styleKey && c == r.shownAtRender && p.previewW == r.composedWidth &&
      p.previewH == r.composedHeight && p.previewScene == r.composedScene && p.previewText == r.renderedText) {
    return r.textureId;
  }
  if (!r.composedBackground || key != r.styleKey || p.previewW != r.composedWidth || p.previewH != r.composedHeight ||
      p.previewScene != r.composedScene) {
    ComposeBackground(r, p, s);
    r.styleKey = key;
    r.composedWidth = p.previewW;
    r.composedHeight = p.previewH;
    r.composedScene = p.previewScene;
  }
  if (!r.canvas || r.canvas->Width() != p.previewW || r.canvas->Height() != p.previewH) {
    r.canvas = TextCanvas::Create(p.previewW, p.previewH);
    if (!r.canvas) return 0;  // no drawing back end
  }
  TextCanvas* out = r.canvas.get();
  // The copy wipes the characters of the last render; without a background the canvas is cleared
  // for the same reason.
  if (!r.composedBackground || !out->CopyFrom(*r.composedBackground)) out->Clear();
  const int m = std::min(static_cast<int>(p.previewText.size()), c);
  if (m >= 1) DrawPreviewText(r, *out, p, s, key, m);
  const std::uint8_t* pixels = out->Pixels();
  // The texture is updated in place when possible. The old one is released only after a new one
  // exists, so a failed creation keeps the old id.
  if (r.textureId == 0 ||
      !target.UpdateTexturePixels(r.textureId, pixels, p.previewW, p.previewH, out->Stride())) {
    const int id = target.CreateSystemUiTextureFromBgra32(pixels, p.previewW, p.previewH, out->Stride());
    if (id != 0) {
      if (r.textureId != 0) target.ReleaseTexture(r.textureId);
      r.textureId = id;
      r.deviceGeneration = target.GetDeviceGeneration();
    }
  }
  if (r.textureId != 0) {
    r.shownAtRender = c;
    r.renderedText = p.previewText;
  }
  return r.textureId;
}

std::int32_t GetMessagePreviewShownAtRender() { return Render().shownAtRender; }

void QueueMessagePreviewScene(const std::string& scene) {
  if (scene.empty() || (Render().sceneLayer && Render().sceneOfLayer == scene)) return;
  Preload::Images({scene});
}

void ResetMessagePreviewRender() {
  PreviewRender& r = Render();
  if (r.textureId != 0 && r.deviceGeneration == GetComposedFrameTarget().GetDeviceGeneration()) {
    GetComposedFrameTarget().ReleaseTexture(r.textureId);
  }
  r = PreviewRender{};
}

}  // namespace torvex
