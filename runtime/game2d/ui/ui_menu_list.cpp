/*
 * Keeps the cursor and scroll position of a menu in rows and columns, turns keys, wheel and
 * pointer input into one result per update, and draws the visible cells. m_cursor and m_first are
 * item indices; the setters clamp the cursor first and then scroll until its row is shown. Layout
 * stores the area and row height that hit testing, dragging and drawing share, so it has to run
 * before them and again when the window moves. Sounds come from MoveCursor, Decide and the cancel
 * branch of Update; the setters are silent.
 */
#include <algorithm>
#include <cmath>

#include "runtime/game2d/game2d_draw_context.h"
#include "runtime/game2d/ui/ui_widgets.h"

namespace torvex {
namespace {

constexpr std::uint32_t kUiMenuWhite = 0xFFFFFFFFu;

std::int32_t UiMenuTextSize(std::int32_t size) { return size < 1 ? 24 : size; }

}  // namespace

// The opacity grows with focus from 0.18 to 0.32: focus 0 gives 45.9 + 0.5, cut to 46, and focus 1
// gives 82. A list without focus thus keeps a fainter cursor.
void DrawMenuCursor(IRpgDrawContext* dc, float x, float y, float width, float height, std::int32_t layer,
                    float focus) {
  const float share = std::clamp(0.18f + 0.14f * std::clamp(focus, 0.0f, 1.0f), 0.0f, 1.0f);
  const auto alpha = static_cast<std::uint32_t>(std::trunc(255.0f * share + 0.5f));
  dc->FillRect(x, y, width, height, (alpha << 24) | 0xFFFFFFu, layer);
}

// The cursor index is kept where it still fits, so a refreshed list holds the player's place; a
// shorter list pulls it back to the last item.
void UiMenuList::SetItems(std::vector<UiMenuItem> items) {
  m_items = std::move(items);
  ClampCursor();
  ScrollToCursor();
}

// An empty list is handled apart because std::clamp needs an upper bound not below the lower one,
// and Count() - 1 would be -1.
void UiMenuList::ClampCursor() {
  m_cursor = m_items.empty() ? 0 : std::clamp(m_cursor, 0, Count() - 1);
}

void UiMenuList::SetCursor(std::int32_t index) {
  m_cursor = index;
  ClampCursor();
  ScrollToCursor();
}

// Another column count moves the row starts to other indices; ScrollToCursor brings m_first back
// to the start of a row.
void UiMenuList::SetColumns(std::int32_t columns) {
  m_columns = std::max(columns, 1);
  ClampCursor();
  ScrollToCursor();
}

void UiMenuList::SetVisibleRows(std::int32_t rows) {
  m_visibleRows = std::max(rows, 1);
  ClampCursor();
  ScrollToCursor();
}

// Rounds up so that a partly filled last row counts. With 7 items, 2 columns and 3 visible rows
// there are 4 rows, so the furthest start is item 2. A list that fits gives 0.
std::int32_t UiMenuList::MaxFirstIndex() const {
  const std::int32_t rows = (Count() + m_columns - 1) / m_columns;
  return rows > m_visibleRows ? (rows - m_visibleRows) * m_columns : 0;
}

// Moves the view by the fewest rows that show the cursor. With one column, 3 visible rows, m_first
// 0 and the cursor on 5, first_row becomes 5 - 3 + 1 = 3. The cap at MaxFirstIndex closes the gap
// left when the list gets shorter.
void UiMenuList::ScrollToCursor() {
  const std::int32_t cursor_row = m_cursor / m_columns;
  std::int32_t first_row = std::min(m_first / m_columns, cursor_row);
  if (cursor_row >= first_row + m_visibleRows) first_row = cursor_row - m_visibleRows + 1;
  m_first = std::max(0, std::min(first_row * m_columns, MaxFirstIndex()));
}

// Here the cursor follows the view, the reverse of ScrollToCursor. A cursor left outside goes to
// the first or last visible row and keeps its column.
void UiMenuList::ScrollRows(std::int32_t rows) {
  if (rows == 0) return;
  m_first = std::max(0, std::min(m_first + rows * m_columns, MaxFirstIndex()));
  if (m_items.empty()) return;
  if (m_cursor < m_first) m_cursor = m_first + m_cursor % m_columns;
  const std::int32_t last_shown = m_first + m_columns * m_visibleRows - 1;
  if (m_cursor > last_shown) m_cursor = m_first + m_cursor % m_columns + m_columns * (m_visibleRows - 1);
  // The last row may lack that column, in which case the cursor falls back to the last item.
  m_cursor = std::max(0, std::min(m_cursor, Count() - 1));
}

// Takes 16 pixels off each side and makes a row 1.5 times the text size. With fit_rows, a window
// 200 pixels high at size 24 leaves 168 / 36, so 4 whole rows. Returns the size really used.
std::int32_t UiMenuList::Layout(float x, float y, float width, float height, std::int32_t text_size, bool fit_rows) {
  const std::int32_t s = UiMenuTextSize(text_size);
  m_rowHeight = 1.5f * static_cast<float>(s);
  m_areaX = x + 16;
  m_areaY = y + 16;
  m_areaWidth = width - 32;
  m_areaHeight = height - 32;
  if (fit_rows) {
    m_visibleRows = std::max(1, static_cast<std::int32_t>(std::floor(m_areaHeight / m_rowHeight)));
    ClampCursor();
    ScrollToCursor();
  }
  return s;
}

// Gives -1 for the border, the strip below the last visible row and the empty cells after the last
// item. The width test also keeps the column division below from dividing by zero.
std::int32_t UiMenuList::HitTest(float px, float py) const {
  if (px < m_areaX || py < m_areaY || px >= m_areaX + m_areaWidth || m_areaWidth <= 0) return -1;
  const auto row = static_cast<std::int32_t>(std::floor((py - m_areaY) / m_rowHeight));
  if (row < 0 || row >= m_visibleRows) return -1;
  const auto col = static_cast<std::int32_t>(std::floor((px - m_areaX) / (m_areaWidth / m_columns)));
  if (col < 0 || col >= m_columns) return -1;
  const std::int32_t index = m_first + row * m_columns + col;
  return index < Count() ? index : -1;
}

// The outputs stay untouched when the item is scrolled out of view or does not exist.
bool UiMenuList::ItemRect(std::int32_t index, float* x, float* y, float* width, float* height) const {
  if (index < m_first || index >= Count() || (index - m_first) / m_columns >= m_visibleRows) return false;
  *width = m_areaWidth / static_cast<float>(m_columns);
  *height = m_rowHeight;
  *x = static_cast<float>((index - m_first) % m_columns) * *width + m_areaX;
  *y = static_cast<float>((index - m_first) / m_columns) * m_rowHeight + m_areaY;
  return true;
}

// The pointer leads into m_items, so it must not be kept across SetItems.
const UiMenuItem* UiMenuList::SelectedItem() const {
  if (m_cursor < 0 || m_cursor >= Count()) return nullptr;
  return &m_items[static_cast<std::size_t>(m_cursor)];
}

// True, with the sound, only on a real change, so pushing against either end is silent. Overshoot
// is clamped: with 5 items in 2 columns, down from 3 asks for 5 and lands on 4.
bool UiMenuList::MoveCursor(std::int32_t index, IRpgDrawContext* dc) {
  if (m_items.empty()) return false;
  index = std::clamp(index, 0, Count() - 1);
  if (index == m_cursor) return false;
  m_cursor = index;
  ScrollToCursor();
  dc->PlaySound("cursor");
  return true;
}

UiMenuResult UiMenuList::Decide(IRpgDrawContext* dc) {
  if (m_cursor < 0 || m_cursor >= Count()) return kUiMenuNone;
  if (m_items[static_cast<std::size_t>(m_cursor)].enabled) {
    dc->PlaySound("decide");
    return kUiMenuDecided;
  }
  dc->PlaySound("buzzer");
  return kUiMenuNone;
}

UiMenuResult UiMenuList::Update(const UiInputState& input, IRpgDrawContext* dc) {
  // Cancel comes before everything else and drops a running press, so the later release is not
  // taken for a tap.
  if ((input.triggers & kUiNavCancel) != 0) {
    dc->PlaySound("cancel");
    m_pressed = m_dragging = false;
    return kUiMenuCancelled;
  }
  UiMenuResult result = kUiMenuNone;
  if (!m_items.empty()) {
    std::int32_t delta = 0;
    if ((input.triggers & kUiNavUp) != 0) delta -= m_columns;
    if ((input.triggers & kUiNavDown) != 0) delta += m_columns;
    if (m_columns > 1 && (input.triggers & kUiNavLeft) != 0) delta -= 1;
    if (m_columns > 1 && (input.triggers & kUiNavRight) != 0) delta += 1;
    if ((input.triggers & kUiNavPageUp) != 0) delta -= m_columns * m_visibleRows;
    if ((input.triggers & kUiNavPageDown) != 0) delta += m_columns * m_visibleRows;
    if (delta != 0 && MoveCursor(m_cursor + delta, dc)) result = kUiMenuMoved;
    // Confirm is read after the move, so a direction and confirm in the same update decide the new
    // item.
    if ((input.triggers & kUiNavConfirm) != 0) return Decide(dc);
  }
  // Fractions add up to whole rows: two turns of 0.75 scroll up one row and leave 0.5. An infinite
  // value would keep the loops below from ending.
  if (input.wheel != 0 && std::isfinite(input.wheel)) {
    m_wheelAccum += input.wheel;
    std::int32_t rows = 0;
    for (; m_wheelAccum >= 1; m_wheelAccum -= 1) --rows;
    for (; m_wheelAccum <= -1; m_wheelAccum += 1) ++rows;
    const std::int32_t cursor = m_cursor, first = m_first;
    ScrollRows(rows);
    if (m_cursor != cursor || m_first != first) result = kUiMenuMoved;
  }
  if (input.pointerPressed != 0) {
    const std::int32_t hit = HitTest(input.pointerX, input.pointerY);
    if (hit >= 0) {
      m_pressed = true;
      m_dragging = false;
      m_pressY = input.pointerY;
      m_firstAtPress = m_first;
      m_pressIndex = hit;
    }
  }
  // Pulling the list down brings earlier items into view.
  if (m_pressed && input.pointerReleased == 0 && input.pointerActive != 0) {
    const float dy = input.pointerY - m_pressY;
    // Half a row of travel makes the press a drag, which no longer counts as a tap, although the
    // list itself moves only after a full row.
    if (!m_dragging && std::fabs(dy) > m_rowHeight * 0.5f) m_dragging = true;
    if (m_dragging) {
      const auto rows = static_cast<std::int32_t>(std::trunc(dy / m_rowHeight));
      // Counted from the position at the press, so nothing is lost between updates: with rows of
      // 36 pixels, a pull of 80 goes back 2 rows.
      const std::int32_t target = std::max(0, std::min(m_firstAtPress - m_columns * rows, MaxFirstIndex()));
      if (target != m_first) {
        ScrollRows((target - m_first) / m_columns);
        result = kUiMenuMoved;
      }
    }
  }
  if (input.pointerReleased != 0 && m_pressed) {
    m_pressed = false;
    const std::int32_t hit = HitTest(input.pointerX, input.pointerY);
    if (!m_dragging && hit >= 0 && hit == m_pressIndex) {
      // A mouse click or one-tap mode decides at once. Otherwise the first tap selects an item and
      // a tap on the selected item decides it.
      if (input.touch == 0 || m_tapDecides) {
        if (hit != m_cursor) MoveCursor(hit, dc);
        return Decide(dc);
      }
      if (hit == m_cursor) return Decide(dc);
      if (MoveCursor(hit, dc)) result = kUiMenuMoved;
    }
    m_dragging = false;
  }
  // Hover counts only when the mouse has moved; a resting pointer would otherwise pull the cursor
  // back after a key press.
  if (input.touch == 0 && input.pointerActive != 0 && !m_pressed &&
      (input.pointerX != m_lastPointerX || input.pointerY != m_lastPointerY)) {
    m_lastPointerX = input.pointerX;
    m_lastPointerY = input.pointerY;
    const std::int32_t hit = HitTest(input.pointerX, input.pointerY);
    if (hit >= 0 && hit != m_cursor && MoveCursor(hit, dc)) result = kUiMenuMoved;
  }
  return result;
}

void UiMenuList::Draw(IRpgDrawContext* dc, UiTextCache* cache, const UiWindow& window, std::int32_t text_size,
                      std::int32_t layer) {
  if (!window.IsFullyOpen()) return;
  const std::int32_t s = UiMenuTextSize(text_size);
  const float fs = static_cast<float>(s);
  const float cell_width = m_areaWidth / static_cast<float>(m_columns);
  const float line_top = (m_rowHeight - 1.3f * fs) / 2;
  for (std::int32_t i = m_first; i < m_first + m_visibleRows * m_columns && i < Count(); ++i) {
    const UiMenuItem& item = m_items[static_cast<std::size_t>(i)];
    const float cx = static_cast<float>((i - m_first) % m_columns) * cell_width + m_areaX;
    const float cy = static_cast<float>((i - m_first) / m_columns) * m_rowHeight + m_areaY;
    if (i == m_cursor && showCursor) DrawMenuCursor(dc, cx, cy, cell_width, m_rowHeight, layer, focused ? 1.0f : 0.0f);
    const std::uint32_t colour = item.enabled ? kUiMenuWhite : 0x80B0B0B0u;
    float tx = cx + 8;
    if (!item.icon.empty()) {
      const std::int32_t icon = dc->ResolveImage(item.icon);
      if (icon != 0) dc->DrawImage(icon, tx, cy + (m_rowHeight - fs) / 2, fs, fs, colour, layer + 1);
      // The room is taken even when the image does not resolve, so the label does not shift.
      tx += fs + 6;
    }
    if (!item.label.empty()) {
      cache->DrawText(dc, item.label, s, tx, cy + line_top, colour, layer + 1, UiTextAlign::kLeft);
    }
    if (!item.value.empty()) {
      cache->DrawText(dc, item.value, s, cx + cell_width - 8, cy + line_top, colour, layer + 1, UiTextAlign::kRight);
    }
  }
  const std::int32_t mark = (2 * s) / 3;
  const float mark_x = m_areaX + m_areaWidth / 2;
  if (m_first > 0) cache->DrawText(dc, "▲", mark, mark_x, window.y + 1, kUiMenuWhite, layer + 1, UiTextAlign::kCentre);
  if (m_first + m_visibleRows * m_columns < Count()) {
    cache->DrawText(dc, "▼", mark, mark_x, window.y + window.height - 1.3f * static_cast<float>(mark) - 1, kUiMenuWhite,
                    layer + 1, UiTextAlign::kCentre);
  }
}

}  // namespace torvex
