/*
 * Runs the timed and hideable side of a choice and draws its text: it counts the time limit, hides
 * and restores the list with the message window, and renders labels or the whole list. The state
 * lives in the records behind GetChoiceEntries, GetChoiceSettings and GetChoiceTimeLimit, which
 * are read and changed in place. Both texture functions first fill a packed BGRA buffer through a
 * TextCanvas and then hand it to the RenderCore, so the pixel step works without one.
 */
#include "runtime/text/choice_model.h"

#include <algorithm>
#include <cmath>

#include "platform/clock.h"
#include "platform/text.h"
#include "platform/text_canvas.h"
#include "runtime/api/api_message_text.h"
#include "runtime/render/render_core.h"
#include "runtime/core/debug_log.h"
#include "runtime/text/font_settings.h"
#include "runtime/text/message_window.h"
#include "runtime/text/tagged_text.h"

namespace torvex {
namespace {

void ChoiceLog(const std::string& text) { DebugLog("[選択肢] " + text + "\n"); }

// Drawing labels and MeasureChoiceTextWidth share this font, so a measured width matches the drawn
// text while the font settings stay the same. The list picture uses a font of its own.
TextFontSpec ChoiceFont() {
  const ChoiceSettings& style = GetChoiceSettings();
  TextFontSpec font;
  font.family = ResolveFontFamily(style.fontFace);
  if (font.family.empty()) font.family = "Meiryo";
  font.pixelHeight = style.fontSize;
  font.weight = style.fontBold ? 700 : 400;
  font.quality = 4;
  return font;
}

// Single-line text placed in a box: vertically centred, aligned 0 left, 1
// centre, 2 right.
void DrawLineInBox(TextCanvas* canvas, const std::u16string& text, int left, int top, int right, int bottom,
                   int align, std::uint32_t argb) {
  const int w = canvas->MeasureText(text);
  const int h = canvas->Metrics().height;
  int x = left;
  // A text wider than the box makes the difference negative: centred it spills over both edges,
  // right-aligned over the left one. In a box from 16 to 684, a text 100 wide starts at 300 when
  // centred and at 584 when right-aligned.
  if (align == 1) x = left + (right - left - w) / 2;
  if (align == 2) x = right - w;
  canvas->DrawText(x, top + (bottom - top - h) / 2, text, argb);
}

}  // namespace

void ResetChoicesForTest() {
  GetChoiceEntries().clear();
  GetChoiceSettings() = ChoiceSettings{};
  GetChoiceTimeLimit() = ChoiceTimeLimit{};
}

// The entries take their textureIds with them and nothing is released here. ReleaseSelectTextures
// finds the ids through the entries, so it has to run first while textures exist.
void ClearSelect() {
  GetChoiceEntries().clear();
  GetChoiceSettings().lastValue.clear();
  GetChoiceSettings().lastIndex = -1;
}

int GetSelectedIndex() { return GetChoiceSettings().lastIndex; }

bool TickSelectTimeLimit() {
  ChoiceTimeLimit& t = GetChoiceTimeLimit();
  if (t.limitMs <= 0) return false;
  const std::uint64_t now = NowMs();
  // One call counts at most 100 ms, so a stall of 2500 ms between two passes costs the player only
  // 100 ms of the limit.
  t.elapsedMs += static_cast<std::int64_t>(std::min<std::uint64_t>(now - t.lastTick, 100));
  t.lastTick = now;
  if (t.elapsedMs < t.limitMs) return false;
  t.timedOut = true;
  const std::vector<ChoiceEntry>& entries = GetChoiceEntries();
  // The default index counts only when it is in range and its entry is enabled; otherwise the
  // first enabled entry is taken. With none enabled pick stays -1, the last pick is left as it
  // was, and the caller still gets true.
  int pick = -1;
  if (t.defaultIndex >= 0 && static_cast<std::size_t>(t.defaultIndex) < entries.size() &&
      entries[static_cast<std::size_t>(t.defaultIndex)].enabled) {
    pick = t.defaultIndex;
  } else {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].enabled) {
        pick = static_cast<int>(i);
        break;
      }
    }
  }
  if (pick >= 0) {
    GetChoiceSettings().lastIndex = pick;
    GetChoiceSettings().lastValue = entries[static_cast<std::size_t>(pick)].value;
  }
  return true;
}

void HideSelectByPlayer(const std::string& reason, bool windowHidden) {
  ChoiceSettings& s = GetChoiceSettings();
  if (!s.hideWithMessage) return;
  if (s.choiceShown && s.hiddenByPlayer) return;
  const bool hide_window = !windowHidden && GetMessageWindowState().visible != 0;
  if (hide_window) {
    SetMessageWindowVisible(false);
    InvalidateMessageWindow();
  }
  // Recorded only for a running choice, since UnhideSelect acts only on one. The window is marked
  // for restoring whether it was hidden here or by its own button, but not when it was already
  // invisible.
  if (s.choiceShown) {
    s.hiddenByPlayer = true;
    s.restoreMessageWindow = hide_window || windowHidden;
  }
  ChoiceLog(hide_window ? "隠す（" + reason + "・メッセージウィンドウも）" : "隠す（" + reason + "）");
}

void UnhideSelect(const std::string& reason) {
  ChoiceSettings& s = GetChoiceSettings();
  if (!s.choiceShown || !s.hiddenByPlayer) return;
  const bool restore = s.restoreMessageWindow;
  s.hiddenByPlayer = false;
  s.restoreMessageWindow = false;
  if (restore) {
    SetMessageWindowVisible(true);
    InvalidateMessageWindow();
  }
  ChoiceLog("戻す（" + reason + "）");
}

bool SelectWasTimedOut() { return GetChoiceTimeLimit().timedOut; }

bool RenderChoiceLabelPixels(const std::string& text, int width, int height, std::uint32_t colour,
                             std::vector<std::uint8_t>* bgra) {
  if (text.empty() || width <= 0 || height <= 0 || !bgra) return false;
  std::unique_ptr<TextCanvas> canvas = TextCanvas::Create(width, height);
  if (!canvas) return false;
  canvas->SetFont(ChoiceFont());
  const int align = GetChoiceSettings().textAlign;
  // The 16 pixel margins leave 668 of a 700 wide label for text. Automatic alignment, -1, is drawn
  // as left.
  DrawLineInBox(canvas.get(), Utf8ToWideLenient(text), 16, 0, width - 16, height, align == 1 || align == 2 ? align : 0,
                0xFFFFFFFF);
  const std::uint8_t* src = canvas->Pixels();
  const std::uint32_t a = colour >> 24;
  bgra->assign(static_cast<std::size_t>(width) * height * 4, 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = src + static_cast<std::size_t>(y) * canvas->Stride();
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = row + x * 4;
      // Straight-alpha white text: its coverage is the drawn alpha.
      const std::uint32_t level = std::max({p[0], p[1], p[2]}) * p[3] / 255u;
      std::uint8_t* o = bgra->data() + (static_cast<std::size_t>(y) * width + x) * 4;
      o[0] = static_cast<std::uint8_t>(colour);
      o[1] = static_cast<std::uint8_t>(colour >> 8);
      o[2] = static_cast<std::uint8_t>(colour >> 16);
      // Coverage and the colour's own alpha multiply: half-covered text (128) in a colour with
      // alpha 128 ends at 64.
      o[3] = static_cast<std::uint8_t>(level * a / 255u);
    }
  }
  return true;
}

int RenderChoiceLabelTexture(RenderCore* core, const std::string& text, int width, int height, std::uint32_t colour) {
  std::vector<std::uint8_t> pixels;
  if (!core || !RenderChoiceLabelPixels(text, width, height, colour, &pixels)) return 0;
  return core->CreateSystemUiTextureFromBgra32(pixels.data(), width, height, width * 4);
}

bool RenderChoiceListPixels(int width, int height, int highlighted, std::vector<std::uint8_t>* bgra) {
  if (!bgra || width <= 0 || height <= 0) return false;
  const ChoiceSettings& m = GetChoiceSettings();
  const std::vector<ChoiceEntry>& entries = GetChoiceEntries();
  std::vector<std::uint8_t>& out = *bgra;
  out.assign(static_cast<std::size_t>(width) * height * 4, 0);
  std::unique_ptr<TextCanvas> canvas = TextCanvas::Create(width, height);
  if (!canvas) return false;
  TextFontSpec font;
  font.family = "Yu Gothic UI";
  font.pixelHeight = 22;
  canvas->SetFont(font);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ChoiceEntry& e = entries[i];
    const bool lit = static_cast<int>(i) == highlighted && e.enabled;
    std::uint8_t fill[4] = {0, 0, 0, 160};
    if (lit) {
      fill[0] = 160, fill[1] = 80, fill[2] = 40, fill[3] = 200;
    } else if (!e.enabled) {
      fill[3] = 80;
    }
    const int top = m.textY + static_cast<int>(i) * m.textRowHeight;
    // Clipped to the picture, so a row partly or wholly outside writes nothing beyond the buffer.
    // With textY 200 and a row height of 50, entry 2 covers y 300 to 349.
    for (int y = std::max(0, top); y < std::min(height, top + m.textRowHeight); ++y) {
      for (int x = std::max(0, m.textX); x < std::min(width, m.textX + m.textWidth); ++x) {
        std::copy(fill, fill + 4, out.begin() + (static_cast<std::size_t>(y) * width + x) * 4);
      }
    }
    const std::uint32_t colour = !e.enabled ? 0xFF808080 : (lit ? 0xFFFFFF64 : 0xFFFFFFFF);
    DrawLineInBox(canvas.get(), Utf8ToWideLenient(e.label), m.textX + 16, top + 4, m.textX + m.textWidth - 16,
                  top + m.textRowHeight - 4, 0, colour);
  }
  const std::uint8_t* src = canvas->Pixels();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = src + static_cast<std::size_t>(y) * canvas->Stride() + x * 4;
      // Pixels without text keep the row fill; text pixels replace it and become opaque.
      if (p[3] == 0 || (p[0] == 0 && p[1] == 0 && p[2] == 0)) continue;
      std::uint8_t* o = out.data() + (static_cast<std::size_t>(y) * width + x) * 4;
      // As drawn onto black: colour scaled by coverage.
      for (int c = 0; c < 3; ++c) o[c] = static_cast<std::uint8_t>(p[c] * p[3] / 255);
      o[3] = 255;
    }
  }
  return true;
}

int RenderChoiceListTexture(RenderCore* core, int width, int height, int highlighted) {
  std::vector<std::uint8_t> pixels;
  if (!core || !RenderChoiceListPixels(width, height, highlighted, &pixels)) return 0;
  return core->CreateSystemUiTextureFromBgra32(pixels.data(), width, height, width * 4);
}

int MeasureChoiceTextWidth(const std::string& text) {
  if (text.empty()) return 0;
  // Measuring draws nothing, so the smallest canvas is enough.
  std::unique_ptr<TextCanvas> canvas = TextCanvas::Create(1, 1);
  if (!canvas) return 0;
  canvas->SetFont(ChoiceFont());
  return canvas->MeasureText(Utf8ToWideLenient(text));
}

}  // namespace torvex
