/*
 * Computes and paints the corner back button, the opening window and the timed pop-up through the
 * draw context. The button's hit test and its drawing take their rectangle from the same function,
 * so they agree as long as both get the same text size. A window holds one openness value: Animate
 * moves it, and Draw scales the panel by it. The pop-up owns such a window and reads its openness
 * to decide when input counts, when the countdown runs and when the message is gone. Its Update
 * therefore has to run each frame, while Draw leaves that timing alone.
 */
#include <algorithm>
#include <cmath>

#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/game2d/ui/ui_widgets.h"

namespace torvex {
namespace {

constexpr float kUiWindowOpenSeconds = 0.1f;
constexpr std::uint32_t kUiWindowWhite = 0xFFFFFFFFu;

// A size below 1 means 24 throughout, so layout, hit test and text never work with a zero height.
std::int32_t UiWindowTextSize(std::int32_t size) { return size < 1 ? 24 : size; }

}  // namespace

// ---- corner button ----

void CornerButtonRect(IRpgDrawContext* dc, std::int32_t text_size, float* x, float* y, float* width, float* height) {
  // With size 24 on a 1280 x 720 screen the button is 120 x 48 with its corner at (1144, 656).
  const auto s = static_cast<float>(UiWindowTextSize(text_size));
  *width = 5 * s;
  *height = 2 * s;
  *x = static_cast<float>(dc->Width()) - 16 - *width;
  *y = static_cast<float>(dc->Height()) - 16 - *height;
}

bool UiHitsCornerButton(const UiInputState& input, IRpgDrawContext* dc, std::int32_t text_size) {
  // Only the frame of the press counts, so a pointer held down or dragged onto the button does
  // nothing.
  if (input.pointerPressed == 0) return false;
  float x = 0, y = 0, w = 0, h = 0;
  CornerButtonRect(dc, text_size, &x, &y, &w, &h);
  // The right and bottom edges lie outside the button.
  return x <= input.pointerX && input.pointerX < x + w && y <= input.pointerY && input.pointerY < y + h;
}

float DrawCornerButton(IRpgDrawContext* dc, UiTextCache* cache, std::string_view label, std::int32_t text_size,
                       std::int32_t layer) {
  const std::int32_t s = UiWindowTextSize(text_size);
  float x = 0, y = 0, w = 0, h = 0;
  CornerButtonRect(dc, s, &x, &y, &w, &h);
  dc->FillRect(x, y, w, h, 0xBF382820u, layer);
  // The text is taken to be 1.3 sizes high: with size 24 it starts (48 - 31.2) / 2 = 8.4 pixels
  // below the button's top.
  return cache->DrawText(dc, label, s, x + w / 2, y + (h - 1.3f * static_cast<float>(s)) / 2, kUiWindowWhite, layer + 1,
                         UiTextAlign::kCentre);
}

// ---- window ----

void UiWindow::SetUiRect(float rx, float ry, float rwidth, float rheight) {
  x = rx;
  y = ry;
  width = rwidth;
  height = rheight;
}

void UiWindow::SetSkin(const std::string& name, std::int32_t border) {
  // Only a new name forces a lookup; the border is read afresh by Draw, so changing it alone costs
  // none.
  if (name != m_skin) m_skinResolved = false;
  m_skin = name;
  m_border = border > 0 ? border : 8;
}

float UiWindow::Animate(float dt) {
  // A negative, zero or non-finite dt leaves the openness where it is. A dt of 0.05 moves it by
  // 0.5, so two such frames open the window; the clamps below make it land on exactly 0 or 1,
  // which IsSettled compares for.
  const float step = dt > 0 && std::isfinite(dt) ? dt / kUiWindowOpenSeconds : 0.0f;
  m_openness = m_open ? std::min(1.0f, m_openness + step) : std::max(0.0f, m_openness - step);
  return m_openness;
}

void UiWindow::ResolveSkin(IRpgDrawContext* dc) {
  const std::int32_t generation = dc->Generation();
  if (m_skinResolved && m_skinGeneration == generation) return;
  // Marked before the lookups, so a skin that is not found is not searched for again until the
  // name or the generation changes.
  m_skinResolved = true;
  m_skinGeneration = generation;
  m_wholeSkin = 0;
  std::fill(std::begin(m_parts), std::end(m_parts), 0);
  if (m_skin.empty()) return;
  // Row by row from the top left; Draw relies on this order when it picks part 3 * r + q.
  static constexpr const char* kSuffixes[9] = {"_tl", "_t", "_tr", "_l", "_c", "_r", "_bl", "_b", "_br"};
  bool all = true;
  for (int k = 0; k < 9; ++k) {
    m_parts[k] = dc->ResolveImage(m_skin + kSuffixes[k]);
    all = all && m_parts[k] != 0;
  }
  if (all) return;
  // One missing part discards all nine, which lets Draw test m_parts[0] alone to know whether the
  // set is complete.
  std::fill(std::begin(m_parts), std::end(m_parts), 0);
  m_wholeSkin = dc->ResolveImage(m_skin);
}

void UiWindow::Draw(IRpgDrawContext* dc, std::int32_t layer) {
  if (m_openness <= 0 || width <= 0 || height <= 0) return;
  ResolveSkin(dc);
  const float h = m_openness * height;
  // Keeps the centre fixed while opening: a height of 200 at openness 0.5 draws 100 pixels
  // starting 50 below y.
  const float top = y + (height - h) / 2;
  if (m_parts[0] == 0) {
    if (m_wholeSkin != 0) {
      dc->DrawImage(m_wholeSkin, x, top, width, h, kUiWindowWhite, layer);
      return;
    }
    dc->FillRect(x, top, width, h, colour, layer);
    constexpr std::uint32_t kEdge = 0xE6F0E8E8u;
    dc->FillRect(x, top, width, 2, kEdge, layer);
    dc->FillRect(x, top + h - 2, width, 2, kEdge, layer);
    // The side strips start below the top strip and stop above the bottom one, so the corners of a
    // panel at least 4 pixels high are painted once.
    dc->FillRect(x, top + 2, 2, h - 4, kEdge, layer);
    dc->FillRect(x + width - 2, top + 2, 2, h - 4, kEdge, layer);
    return;
  }
  float cx = static_cast<float>(m_border), cy = static_cast<float>(m_border);
  // Borders shrink when the panel is smaller than two of them, as in the first opening frames:
  // with a border of 8 and h = 10, cy becomes 5 and the empty middle row is skipped below.
  if (width < 2 * cx) cx = width / 2;
  if (h < 2 * cy) cy = h / 2;
  const float row_top[3] = {top, top + cy, top + h - cy}, row_h[3] = {cy, h - 2 * cy, cy};
  const float col_x[3] = {x, x + cx, x + width - cx}, col_w[3] = {cx, width - 2 * cx, cx};
  for (int r = 0; r < 3; ++r) {
    for (int q = 0; q < 3; ++q) {
      if (row_h[r] <= 0 || col_w[q] <= 0) continue;
      dc->DrawImage(m_parts[3 * r + q], col_x[q], row_top[r], col_w[q], row_h[r], kUiWindowWhite, layer);
    }
  }
}

// ---- pop-up ----

void UiPopupMessage::Show(const std::string& text, float seconds) {
  m_lines = SplitUiLines(text);
  m_rows.clear();
  // No room is ever negative, so the next Draw must break the new text into rows.
  m_rowsRoom = -1;
  m_remaining = seconds;
  // Written as a negation so that NaN also waits for the player.
  m_untilDismissed = !(seconds > 0);
  m_shown = true;
  window.Open();
}

void UiPopupMessage::Hide() {
  m_shown = false;
  window.Close();
  // A full opening time as dt takes the openness to 0 in one step, so no closing frames remain.
  window.Animate(kUiWindowOpenSeconds);
}

bool UiPopupMessage::Update(const UiInputState& input, float dt) {
  if (!m_shown) return false;
  window.Animate(dt);
  // While closing, the message still counts as shown until the openness reaches 0; that frame
  // returns false.
  if (!window.IsOpen()) {
    if (window.Openness() <= 0) m_shown = false;
    return m_shown;
  }
  // Until the window is fully open, presses are ignored and the countdown stands still.
  if (window.Openness() < 1) return true;
  if ((input.triggers & (kUiNavConfirm | kUiNavCancel)) != 0 || input.pointerPressed != 0) {
    window.Close();
  } else if (!m_untilDismissed) {
    m_remaining -= dt > 0 && std::isfinite(dt) ? dt : 0;
    if (m_remaining <= 0) window.Close();
  }
  return true;
}

namespace {

// The longest head of `line` (whole UTF-8 characters, at least one) whose
// width fits `room`: a binary search, so a long line measures a few heads.
std::size_t FittingHead(IRpgDrawContext* dc, UiTextCache* cache, std::string_view line, std::int32_t size,
                        float room) {
  // Byte offsets where characters end; bytes of the form 10xxxxxx continue a character. For the
  // bytes 61 C3 A9 the ends are 1 and 3. The line must not be empty, or the size less 1 below
  // would wrap around.
  std::vector<std::size_t> ends;
  for (std::size_t i = 1; i <= line.size(); ++i) {
    if (i == line.size() || (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ends.push_back(i);
  }
  // The first character is accepted unmeasured, so even one wider than the room is consumed and
  // the caller's loop ends.
  std::size_t low = 0, high = ends.size() - 1;  // ends[low] always taken
  while (low < high) {
    // Rounding up makes `low = mid` advance when only two candidates are left; rounding down would
    // loop forever.
    const std::size_t mid = (low + high + 1) / 2;
    if (cache->TextWidth(dc, line.substr(0, ends[mid]), size) <= room) low = mid;
    else high = mid - 1;
  }
  return ends[low];
}

}  // namespace

void UiPopupMessage::Draw(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t text_size, std::int32_t layer) {
  if (!m_shown) return;
  const std::int32_t s = UiWindowTextSize(text_size);
  const float row = 1.5f * static_cast<float>(s);
  // Only the lines that the screen has room for are measured and drawn, so
  // a text of many lines makes no pictures nobody can see.
  const float room = (static_cast<float>(dc->Height()) - 64) / row;
  // The 64 taken off the height are the 32 above the window and its 32 of padding. A height of 720
  // with size 24 gives 656 / 36, so 18 rows; a tiny screen still gets one.
  const std::size_t max_rows = static_cast<std::size_t>(std::max(1.0f, room));
  const std::size_t lines = std::min(m_lines.size(), max_rows);
  float widest = 0;
  for (std::size_t i = 0; i < lines; ++i) widest = std::max(widest, cache->TextWidth(dc, m_lines[i], s));
  const auto screen_width = static_cast<float>(dc->Width());
  // The screen's limit is applied last and wins: on a width of 1280, a widest line of 300 gives
  // 512, and one of 2000 gives 1248.
  const float w = std::min(screen_width - 32, std::max(0.4f * screen_width, widest + 64));
  // A line the widest window cannot hold (a long item name in a gain
  // message) goes on in the next row instead of past the window's edge.
  const float inner = std::max(1.0f, w - 64);
  // The rows depend on these three values and the text, and Show covers a new text by resetting
  // the room.
  if (m_rowsRoom != inner || m_rowsSize != s || m_rowsMax != max_rows) {
    m_rows.clear();
    for (std::size_t i = 0; i < lines && m_rows.size() < max_rows; ++i) {
      std::string_view rest = m_lines[i];
      // An empty line keeps its blank row, and when the widest line fits, no line needs breaking.
      if (rest.empty() || widest <= inner || cache->TextWidth(dc, rest, s) <= inner) {
        m_rows.emplace_back(rest);
        continue;
      }
      while (!rest.empty() && m_rows.size() < max_rows) {
        const std::size_t head = FittingHead(dc, cache, rest, s, inner);
        m_rows.emplace_back(rest.substr(0, head));
        rest.remove_prefix(head);
      }
    }
    m_rowsRoom = inner;
    m_rowsSize = s;
    m_rowsMax = max_rows;
  }
  const std::size_t rows = m_rows.size();
  // The rectangle is set on a copy, so the member window keeps the geometry its owner gave it.
  UiWindow shown = window;
  shown.SetUiRect((screen_width - w) / 2, 32, w, static_cast<float>(rows) * row + 32);
  shown.Draw(dc, layer);
  // The text shows only at full size and vanishes as soon as closing begins.
  if (!shown.IsFullyOpen()) return;
  for (std::size_t i = 0; i < rows; ++i) {
    if (m_rows[i].empty()) continue;
    cache->DrawText(dc, m_rows[i], s, shown.x + 32,
                    shown.y + 16 + static_cast<float>(i) * row + (row - 1.3f * static_cast<float>(s)) / 2, kUiWindowWhite,
                    layer + 1, UiTextAlign::kLeft);
  }
}

}  // namespace torvex
