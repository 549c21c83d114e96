// The hint plate over the hovered (else the focused) title button: its
// style, the plate texture rendered once per text and its placement.
#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "platform/text_canvas.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/render/image/texture_sink.h"
#include "runtime/render/render_core.h"
#include "runtime/text/text_textures.h"

namespace torvex {
namespace {

constexpr float kDefaultFontSize = 13.0f;
constexpr std::uint32_t kDefaultTextColor = 0xFFFFFFFFu;
constexpr std::uint32_t kDefaultPlateColor = 0xCC000000u;
constexpr std::uint32_t kPlateOutlineColor = 0x8C5A4628u;
// The text sits this far in from the plate's left and top edges; the plate
// is twice that wider and taller than the text.
constexpr int kPlateMarginX = 8, kPlateMarginY = 2;

int HintRound(float v) { return static_cast<int>(std::floor(v + 0.5f)); }

// Renders the plate for the text with the current style (design pixels): the
// measured text on a filled plate with a 1-pixel outline along its edges.
bool RenderHintPlate(const std::string& text, TitleHintPlate* plate) {
  const TitleHintStyle& style = GetTitleState().hintStyle;
  TextFontSpec font;
  font.family = ChooseTextTextureFamily("");
  font.pixelHeight = std::max(1, HintRound(style.fontSize > 0 ? style.fontSize : kDefaultFontSize));
  const std::u16string wide = Utf8ToWide(text);
  auto measure = TextCanvas::Create(1, 1);
  if (measure == nullptr) return false;
  measure->SetFont(font);
  const int width = measure->MeasureText(wide) + 2 * kPlateMarginX;
  const int height = measure->Metrics().height + 2 * kPlateMarginY;
  if (width <= 0 || height <= 0) return false;
  auto canvas = TextCanvas::Create(width, height);
  if (canvas == nullptr) return false;
  canvas->SetFont(font);
  canvas->FillRect(0, 0, width, height, style.plateColor != 0 ? style.plateColor : kDefaultPlateColor);
  canvas->StrokeRect(0, 0, width - 1, height - 1, kPlateOutlineColor);
  canvas->DrawText(kPlateMarginX, kPlateMarginY, wide, style.textColor != 0 ? style.textColor : kDefaultTextColor);
  const int texture = CreateHostTexture(canvas->Pixels(), width, height, canvas->Stride());
  if (texture == 0) return false;
  plate->text = text;
  plate->texture = texture;
  plate->width = width;
  plate->height = height;
  return true;
}

}  // namespace

bool EnsureTitleHintTexture(const std::string& text) {
  if (text.empty()) return false;
  TitleHintPlate& plate = GetTitleState().hintPlate;
  if (plate.texture != 0 && plate.text == text) return true;
  // Without the renderer (it is being torn down) the old plate is kept.
  if (GetImageTextureSink() == nullptr) return false;
  // A fade-out still shows the old plate: keep it until the fade ends.
  if (plate.texture != 0 && GetRenderCore().IsSystemUiFadeActive()) return false;
  DropTitleHintPlate(true);
  return RenderHintPlate(text, &plate);
}

void SetTitleHintStyle(float font_size, std::uint32_t text_color, std::uint32_t plate_color, int offset_y) {
  TitleHintStyle& style = GetTitleState().hintStyle;
  if (font_size > 0) style.fontSize = font_size;
  if (text_color != 0) style.textColor = text_color;
  if (plate_color != 0) style.plateColor = plate_color;
  style.offsetY = offset_y;
  DropTitleHintPlate(true);
}

void DropTitleHintPlate(bool release) {
  TitleHintPlate& plate = GetTitleState().hintPlate;
  if (release) ReleaseHostTexture(&plate.texture);
  plate = TitleHintPlate{};
}

void AppendTitleHint(int client_width, int client_height, std::vector<SystemUiSprite>* out) {
  const TitleState& t = GetTitleState();
  if (t.drag.dragging || t.hints.empty()) return;
  const int index = t.hoverIndex >= 0 ? t.hoverIndex : t.focusIndex;
  if (index < 0 || index >= static_cast<int>(t.buttons.size()) || index >= static_cast<int>(t.hitRects.size())) return;
  const TitleRect& rect = t.hitRects[static_cast<std::size_t>(index)];
  const auto hint = t.hints.find(t.buttons[static_cast<std::size_t>(index)].actionId);
  if (rect.Empty() || hint == t.hints.end() || !EnsureTitleHintTexture(hint->second)) return;
  const TitleHintPlate& plate = t.hintPlate;
  const int w = static_cast<int>(static_cast<float>(plate.width) * t.scale + 0.5f);
  const int h = static_cast<int>(static_cast<float>(plate.height) * t.scale + 0.5f);
  int x = std::max(rect.left + (rect.right - rect.left - w) / 2, 0);
  if (x + w > client_width) x = client_width - w;
  const int y = std::clamp(rect.bottom + static_cast<int>(static_cast<float>(t.hintStyle.offsetY) * t.scale + 0.5f) - h,
                           0, std::max(client_height - h, 0));
  out->push_back(MakeSystemUiSprite(plate.texture, x, y, w, h, 1.0f, -1));
}

}  // namespace torvex
