/*
 * Holds the building blocks of the interface: a corner button, text helpers, a text cache, a
 * skinned window, a scrolling menu list and a pop-up message. Each frame's input comes in as one
 * UiInputState, and output goes to the draw context, with text one layer above its background. A
 * menu list needs Layout before pointer input or drawing, since that sets the area and row height
 * HitTest and Draw rely on. Windows open and close through Animate, and the list and the pop-up
 * show their contents only once the window is fully open.
 */
#include "runtime/game2d/ui/ui_widgets.h"

#include <algorithm>
#include <cmath>

#include "runtime/game2d/game2d_draw_context.h"

namespace torvex {
namespace {

// Time for a full opening or closing; a frame of 0.05 seconds changes the openness by 0.5.
constexpr float kUiWindowOpenSeconds = 0.1f;
constexpr std::uint32_t kUiWhite = 0xFFFFFFFFu;

// Sizes below 1 become 24, so row heights derived from the result are above zero.
std::int32_t UiTextSizeOr24(std::int32_t size) { return size < 1 ? 24 : size; }

}  // namespace

// ---- input and corner button ----

void CornerButtonRect(IRpgDrawContext* dc, std::int32_t text_size, float* x, float* y, float* width, float* height) {
  // The button scales with the text and keeps 16 pixels from the right and bottom edges. Size 24
  // gives 120 by 48, which on a 640 by 480 screen starts at 504, 416.
  const auto s = static_cast<float>(UiTextSizeOr24(text_size));
  *width = 5 * s;
  *height = 2 * s;
  *x = static_cast<float>(dc->Width()) - 16 - *width;
  *y = static_cast<float>(dc->Height()) - 16 - *height;
}

// True only in a frame with a new press. The left and top edges count as inside, the right and
// bottom edges do not.
bool UiHitsCornerButton(const UiInputState& input, IRpgDrawContext* dc, std::int32_t text_size) {
  if (input.pointerPressed == 0) return false;
  float x = 0, y = 0, w = 0, h = 0;
  // Uses the same rectangle as DrawCornerButton, so the area that reacts matches the one drawn.
  CornerButtonRect(dc, text_size, &x, &y, &w, &h);
  return x <= input.pointerX && input.pointerX < x + w && y <= input.pointerY && input.pointerY < y + h;
}

float DrawCornerButton(IRpgDrawContext* dc, UiTextCache* cache, std::string_view label, std::int32_t text_size,
                       std::int32_t layer) {
  const std::int32_t s = UiTextSizeOr24(text_size);
  float x = 0, y = 0, w = 0, h = 0;
  CornerButtonRect(dc, s, &x, &y, &w, &h);
  dc->FillRect(x, y, w, h, 0xBF382820u, layer);
  // A text line is taken as 1.3 times its size high. Size 24 in the 48 high button leaves (48 -
  // 31.2) / 2 = 8.4 above the text.
  return cache->DrawText(dc, label, s, x + w / 2, y + (h - 1.3f * static_cast<float>(s)) / 2, kUiWhite, layer + 1,
                         UiTextAlign::kCentre);
}

// Accepts real newlines and the written form, a backslash followed by n. A break at the end adds
// an empty last line, and empty text still gives one line.
std::vector<std::string> SplitUiLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') continue;
    if (c == '\n' || (c == '\\' && i + 1 < text.size() && text[i + 1] == 'n')) {
      // Steps onto the n; the loop's own increment then passes it, so neither character reaches a
      // line.
      if (c == '\\') ++i;
      lines.push_back(std::move(line));
      line.clear();
      continue;
    }
    line += c;
  }
  lines.push_back(std::move(line));
  return lines;
}

// Only "back" has a built-in text here; any other key gives an empty string.
std::string DefaultUiTerm(std::string_view key) {
  if (key == "back") return "もどる";
  return {};
}

// Replaces {a}, {b}, {n} and {item} in one pass. With a "Rin" and n 5, "{a}: {n}" becomes "Rin:
// 5"; values put in are not searched for placeholders.
std::string FormatTerm(std::string_view templ, std::string_view a, std::string_view b, std::int32_t n,
                       std::string_view item) {
  std::string out;
  out.reserve(templ.size() + a.size() + b.size() + item.size() + 12);
  std::size_t i = 0;
  while (i < templ.size()) {
    if (templ[i] == '{') {
      const std::size_t close = templ.find('}', i + 1);
      if (close != std::string_view::npos) {
        const std::string_view name = templ.substr(i + 1, close - i - 1);
        bool known = true;
        if (name == "a") {
          out += a;
        } else if (name == "b") {
          out += b;
        } else if (name == "n") {
          out += std::to_string(n);
        } else if (name == "item") {
          out += item;
        } else {
          known = false;
        }
        // Unknown names and a brace without its partner fall through to the plain copy below, one
        // character at a time, so they show as written.
        if (known) {
          i = close + 1;
          continue;
        }
      }
    }
    out += templ[i];
    ++i;
  }
  return out;
}

// ---- text cache ----

void UiTextCache::FollowGeneration(IRpgDrawContext* dc) {
  // Canvases of an earlier generation must not be drawn or released any more, so their entries are
  // simply dropped.
  const std::int32_t generation = dc->Generation();
  if (m_hasGeneration && generation != m_generation) m_entries.clear();
  m_hasGeneration = true;
  m_generation = generation;
}

// Gives each pair of size and text a canvas of its own, kept until Clear, ReleaseAll or a change
// of generation. Failures are not remembered and are tried again at the next call.
UiTextCache::Entry UiTextCache::GetEntry(IRpgDrawContext* dc, std::string_view text, std::int32_t size) {
  if (dc == nullptr || text.empty() || size <= 0) return {};
  FollowGeneration(dc);
  std::string key = std::to_string(size);
  // Keeps the size apart from a text that begins with digits.
  key += '\0';
  key += text;
  if (auto found = m_entries.find(key); found != m_entries.end()) return found->second;
  std::vector<std::uint8_t> pixels;
  std::int32_t width = 0, height = 0;
  // The buffer must hold four bytes for every pixel before WriteCanvas is handed its pointer.
  if (!dc->RasterizeText(text, size, &pixels, &width, &height) || width <= 0 || height <= 0 ||
      pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
    return {};
  }
  const std::int32_t canvas = dc->CreateCanvas(width, height);
  if (canvas == 0) return {};
  if (!dc->WriteCanvas(canvas, 0, 0, width, height, pixels.data())) {
    // No entry will hold this canvas, so it has to be given back here.
    dc->ReleaseCanvas(canvas);
    return {};
  }
  const Entry entry{canvas, static_cast<float>(width), static_cast<float>(height)};
  m_entries.emplace(std::move(key), entry);
  return entry;
}

float UiTextCache::TextWidth(IRpgDrawContext* dc, std::string_view text, std::int32_t size) {
  return GetEntry(dc, text, size).width;
}

// Depending on the alignment, x is the left edge, the middle or the right edge of the text.
// Returns the width drawn, or 0 when nothing was.
float UiTextCache::DrawText(IRpgDrawContext* dc, std::string_view text, std::int32_t size, float x, float y,
                            std::uint32_t colour, std::int32_t layer, UiTextAlign align) {
  const Entry entry = GetEntry(dc, text, size);
  if (entry.canvas == 0 || entry.width <= 0) return 0;
  if (align == UiTextAlign::kCentre) x -= entry.width / 2;
  if (align == UiTextAlign::kRight) x -= entry.width;
  dc->DrawImageRect(entry.canvas, 0, 0, entry.width, entry.height, x, y, entry.width, entry.height, colour, layer);
  return entry.width;
}

void UiTextCache::Clear() { m_entries.clear(); }

void UiTextCache::ReleaseAll(IRpgDrawContext* dc) {
  // The handles mean something only to a context of the same generation; otherwise the entries are
  // dropped without a release.
  if (dc != nullptr && m_hasGeneration && dc->Generation() == m_generation) {
    for (const auto& [key, entry] : m_entries) dc->ReleaseCanvas(entry.canvas);
  }
  m_entries.clear();
}

// ---- window ----

void UiWindow::SetUiRect(float rx, float ry, float rwidth, float rheight) {
  x = rx;
  y = ry;
  width = rwidth;
  height = rheight;
}

void UiWindow::SetSkin(const std::string& name, std::int32_t border) {
  // Only a new name forces the images to be looked up again; a new border simply applies at the
  // next Draw. A border not above 0 becomes 8.
  if (name != m_skin) m_skinResolved = false;
  m_skin = name;
  m_border = border > 0 ? border : 8;
}

float UiWindow::Animate(float dt) {
  // A negative, infinite or NaN time counts as no time, so the openness stays within 0 to 1.
  const float step = dt > 0 && std::isfinite(dt) ? dt / kUiWindowOpenSeconds : 0.0f;
  m_openness = m_open ? std::min(1.0f, m_openness + step) : std::max(0.0f, m_openness - step);
  return m_openness;
}

// Looks the skin up once per name and generation. A skin that was not found is remembered too, so
// it is not searched for in every frame.
void UiWindow::ResolveSkin(IRpgDrawContext* dc) {
  const std::int32_t generation = dc->Generation();
  if (m_skinResolved && m_skinGeneration == generation) return;
  m_skinResolved = true;
  m_skinGeneration = generation;
  m_wholeSkin = 0;
  std::fill(std::begin(m_parts), std::end(m_parts), 0);
  if (m_skin.empty()) return;
  // Row by row from the top left; Draw depends on this order when it takes part 3 * r + q.
  static constexpr const char* kSuffixes[9] = {"_tl", "_t", "_tr", "_l", "_c", "_r", "_bl", "_b", "_br"};
  bool all = true;
  for (int k = 0; k < 9; ++k) {
    m_parts[k] = dc->ResolveImage(m_skin + kSuffixes[k]);
    all = all && m_parts[k] != 0;
  }
  if (all) return;
  // One missing part discards the whole set. Clearing it also sets m_parts[0] to 0, which is how
  // Draw knows to use the single image or the plain fill.
  std::fill(std::begin(m_parts), std::end(m_parts), 0);
  m_wholeSkin = dc->ResolveImage(m_skin);
}

void UiWindow::Draw(IRpgDrawContext* dc, std::int32_t layer) {
  if (m_openness <= 0 || width <= 0 || height <= 0) return;
  ResolveSkin(dc);
  // The window unfolds from its middle: at openness 0.5 a height of 100 is drawn 50 high, starting
  // 25 below y.
  const float h = m_openness * height;
  const float top = y + (height - h) / 2;
  if (m_parts[0] == 0) {
    if (m_wholeSkin != 0) {
      dc->DrawImage(m_wholeSkin, x, top, width, h, kUiWhite, layer);
      return;
    }
    dc->FillRect(x, top, width, h, colour, layer);
    constexpr std::uint32_t kEdge = 0xE6F0E8E8u;
    dc->FillRect(x, top, width, 2, kEdge, layer);
    dc->FillRect(x, top + h - 2, width, 2, kEdge, layer);
    // The side edges leave out the 2 pixels at top and bottom, so no corner is painted twice by
    // the edges.
    dc->FillRect(x, top + 2, 2, h - 4, kEdge, layer);
    dc->FillRect(x + width - 2, top + 2, 2, h - 4, kEdge, layer);
    return;
  }
  // Corners keep the border's size unless the window is too small for two of them. At width 12 and
  // border 8 each becomes 6 wide, and the middle column, now 0 wide, is skipped below.
  float cx = static_cast<float>(m_border), cy = static_cast<float>(m_border);
  if (width < 2 * cx) cx = width / 2;
  if (h < 2 * cy) cy = h / 2;
  const float row_top[3] = {top, top + cy, top + h - cy}, row_h[3] = {cy, h - 2 * cy, cy};
  const float col_x[3] = {x, x + cx, x + width - cx}, col_w[3] = {cx, width - 2 * cx, cx};
  for (int r = 0; r < 3; ++r) {
    for (int q = 0; q < 3; ++q) {
      if (row_h[r] <= 0 || col_w[q] <= 0) continue;
      dc->DrawImage(m_parts[3 * r + q], col_x[q], row_top[r], col_w[q], row_h[r], kUiWhite, layer);
    }
  }
}

// ---- menu list ----

void UiMenuList::SetItems(std::vector<UiMenuItem> items) {
  m_items = std::move(items);
  // The cursor must be valid before the view is scrolled to it, so the order of these two calls
  // matters.
  ClampCursor();
  ScrollToCursor();
}

void UiMenuList::ClampCursor() {
  // An empty list is handled apart because std::clamp requires its upper bound not to be below the
  // lower one.
  m_cursor = m_items.empty() ? 0 : std::clamp(m_cursor, 0, Count() - 1);
}

void UiMenuList::SetCursor(std::int32_t index) {
  m_cursor = index;
  ClampCursor();
  ScrollToCursor();
}

void UiMenuList::SetVisibleRows(std::int32_t rows) {
  m_visibleRows = std::max(rows, 1);
  ClampCursor();
  ScrollToCursor();
}

std::int32_t UiMenuList::MaxFirstIndex() const {
  // A partly filled last row counts as a row. Ten items in 3 columns make 4 rows; with 3 visible,
  // the first index can go up to 3.
  const std::int32_t rows = (Count() + m_columns - 1) / m_columns;
  return rows > m_visibleRows ? (rows - m_visibleRows) * m_columns : 0;
}

// Moves the view no further than needed to show the cursor. With one column, 5 visible rows and
// the view at 0, cursor 7 gives first row 3.
void UiMenuList::ScrollToCursor() {
  const std::int32_t cursor_row = m_cursor / m_columns;
  std::int32_t first_row = std::min(m_first / m_columns, cursor_row);
  if (cursor_row >= first_row + m_visibleRows) first_row = cursor_row - m_visibleRows + 1;
  m_first = std::max(0, std::min(first_row * m_columns, MaxFirstIndex()));
}

// Here the view leads and the cursor follows into it, keeping its column. With 3 columns and
// cursor 1, scrolling down one row from the top puts the cursor at 4.
void UiMenuList::ScrollRows(std::int32_t rows) {
  if (rows == 0) return;
  m_first = std::max(0, std::min(m_first + rows * m_columns, MaxFirstIndex()));
  if (m_items.empty()) return;
  if (m_cursor < m_first) m_cursor = m_first + m_cursor % m_columns;
  const std::int32_t last_shown = m_first + m_columns * m_visibleRows - 1;
  if (m_cursor > last_shown) m_cursor = m_first + m_cursor % m_columns + m_columns * (m_visibleRows - 1);
  // The last row may be short, so the kept column can lie past the last item.
  m_cursor = std::max(0, std::min(m_cursor, Count() - 1));
}

// Sets the area inside a 16 pixel margin and returns the text size really used. With fit_rows,
// size 24 gives rows of 36, so a height of 200 shows floor(168 / 36) = 4 rows; at least one is
// kept.
std::int32_t UiMenuList::Layout(float x, float y, float width, float height, std::int32_t text_size, bool fit_rows) {
  const std::int32_t s = UiTextSizeOr24(text_size);
  m_rowHeight = 1.5f * static_cast<float>(s);
  m_areaX = x + 16;
  m_areaY = y + 16;
  m_areaWidth = width - 32;
  m_areaHeight = height - 32;
  if (fit_rows) {
    m_visibleRows = std::max(1, static_cast<std::int32_t>(std::floor((height - 32) / m_rowHeight)));
    ClampCursor();
    ScrollToCursor();
  }
  return s;
}

// Gives the item index under a point, or -1 outside the area, below the visible rows or on an
// empty cell. With 2 columns and first index 4, the second cell of the second row is item 7.
std::int32_t UiMenuList::HitTest(float px, float py) const {
  if (px < m_areaX || py < m_areaY || px >= m_areaX + m_areaWidth || m_areaWidth <= 0) return -1;
  const auto row = static_cast<std::int32_t>(std::floor((py - m_areaY) / m_rowHeight));
  if (row < 0 || row >= m_visibleRows) return -1;
  const auto col = static_cast<std::int32_t>(std::floor((px - m_areaX) / (m_areaWidth / m_columns)));
  if (col < 0 || col >= m_columns) return -1;
  const std::int32_t index = m_first + row * m_columns + col;
  return index < Count() ? index : -1;
}

// Stops at the ends instead of wrapping. False, without a sound, when the cursor would not change.
bool UiMenuList::MoveCursor(std::int32_t index, IRpgDrawContext* dc) {
  if (m_items.empty()) return false;
  index = std::clamp(index, 0, Count() - 1);
  if (index == m_cursor) return false;
  m_cursor = index;
  ScrollToCursor();
  dc->PlaySound("cursor");
  return true;
}

// A disabled item sounds the buzzer but returns the same as no action, so callers need not check
// for it.
UiMenuResult UiMenuList::Decide(IRpgDrawContext* dc) {
  if (m_cursor < 0 || m_cursor >= Count()) return kUiMenuNone;
  if (m_items[static_cast<std::size_t>(m_cursor)].enabled) {
    dc->PlaySound("decide");
    return kUiMenuDecided;
  }
  dc->PlaySound("buzzer");
  return kUiMenuNone;
}

// Handles cancel first, then keys, wheel, press, drag, release and hover. Cancel and a confirm on
// a nonempty list end the frame's handling at once, so at most one result comes back.
UiMenuResult UiMenuList::Update(const UiInputState& input, IRpgDrawContext* dc) {
  if ((input.triggers & kUiNavCancel) != 0) {
    dc->PlaySound("cancel");
    m_pressed = m_dragging = false;
    return kUiMenuCancelled;
  }
  UiMenuResult result = kUiMenuNone;
  if (!m_items.empty()) {
    // All directions add up before one move is made, so up and down in the same frame cancel out.
    std::int32_t delta = 0;
    if ((input.triggers & kUiNavUp) != 0) delta -= m_columns;
    if ((input.triggers & kUiNavDown) != 0) delta += m_columns;
    if (m_columns > 1 && (input.triggers & kUiNavLeft) != 0) delta -= 1;
    if (m_columns > 1 && (input.triggers & kUiNavRight) != 0) delta += 1;
    if ((input.triggers & kUiNavPageUp) != 0) delta -= m_columns * m_visibleRows;
    if ((input.triggers & kUiNavPageDown) != 0) delta += m_columns * m_visibleRows;
    if (delta != 0 && MoveCursor(m_cursor + delta, dc)) result = kUiMenuMoved;
    if ((input.triggers & kUiNavConfirm) != 0) return Decide(dc);
  }
  // An infinite value would never leave the loops below, so it is refused here.
  if (input.wheel != 0 && std::isfinite(input.wheel)) {
    // Fractions are kept between frames: three steps of 0.4 scroll one row towards the start and
    // leave about 0.2.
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
      // The drag is measured from the view and position at the press, so rounding does not build
      // up from frame to frame.
      m_firstAtPress = m_first;
      m_pressIndex = hit;
    }
  }
  // Pulling the list down brings earlier items into view.
  if (m_pressed && input.pointerReleased == 0 && input.pointerActive != 0) {
    const float dy = input.pointerY - m_pressY;
    // Less than half a row of movement still counts as a tap. Once set, the flag stays until
    // release even if the pointer returns, so a drag does not end in a decision.
    if (!m_dragging && std::fabs(dy) > m_rowHeight * 0.5f) m_dragging = true;
    if (m_dragging) {
      // With rows of 36, a pull of 80 gives 2 rows; in one column a view that began at 5 moves to
      // 3.
      const auto rows = static_cast<std::int32_t>(std::trunc(dy / m_rowHeight));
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
    // A tap needs the release on the same item as the press, with no drag between.
    if (!m_dragging && hit >= 0 && hit == m_pressIndex) {
      // A mouse click decides at once. A touch does so only when m_tapDecides is set; otherwise
      // the first tap selects the item and a tap on the selected one decides.
      if (input.touch == 0 || m_tapDecides) {
        if (hit != m_cursor) MoveCursor(hit, dc);
        return Decide(dc);
      }
      if (hit == m_cursor) return Decide(dc);
      if (MoveCursor(hit, dc)) result = kUiMenuMoved;
    }
    m_dragging = false;
  }
  // Hovering counts only when the pointer has moved, so a mouse at rest does not pull the cursor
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
  const std::int32_t s = UiTextSizeOr24(text_size);
  const float fs = static_cast<float>(s);
  const float cell_width = m_areaWidth / static_cast<float>(m_columns);
  const float line_top = (m_rowHeight - 1.3f * fs) / 2;
  // The last page may be short, so the loop also stops at the end of the items.
  for (std::int32_t i = m_first; i < m_first + m_visibleRows * m_columns && i < Count(); ++i) {
    const UiMenuItem& item = m_items[static_cast<std::size_t>(i)];
    const float cx = static_cast<float>((i - m_first) % m_columns) * cell_width + m_areaX;
    const float cy = static_cast<float>((i - m_first) / m_columns) * m_rowHeight + m_areaY;
    if (i == m_cursor) dc->FillRect(cx, cy, cell_width, m_rowHeight, 0x52FFFFFFu, layer);
    const std::uint32_t colour = item.enabled ? kUiWhite : 0x80B0B0B0u;
    float tx = cx + 8;
    if (!item.icon.empty()) {
      const std::int32_t icon = dc->ResolveImage(item.icon);
      if (icon != 0) dc->DrawImage(icon, tx, cy + (m_rowHeight - fs) / 2, fs, fs, colour, layer + 1);
      // The space is taken even when the image was not found, so labels of items that name an icon
      // stay aligned.
      tx += fs + 6;
    }
    if (!item.label.empty()) {
      cache->DrawText(dc, item.label, s, tx, cy + line_top, colour, layer + 1, UiTextAlign::kLeft);
    }
    if (!item.value.empty()) {
      cache->DrawText(dc, item.value, s, cx + cell_width - 8, cy + line_top, colour, layer + 1, UiTextAlign::kRight);
    }
  }
  // The scroll marks are two thirds of the text size, 16 for 24, and each shows only while items
  // lie beyond that end.
  const std::int32_t mark = (2 * s) / 3;
  const float mark_x = m_areaX + m_areaWidth / 2;
  if (m_first > 0) cache->DrawText(dc, "▲", mark, mark_x, window.y + 1, kUiWhite, layer + 1, UiTextAlign::kCentre);
  if (m_first + m_visibleRows * m_columns < Count()) {
    cache->DrawText(dc, "▼", mark, mark_x, window.y + window.height - 1.3f * static_cast<float>(mark) - 1, kUiWhite,
                    layer + 1, UiTextAlign::kCentre);
  }
}

// ---- pop-up ----

void UiPopupMessage::Show(const std::string& text, float seconds) {
  m_lines = SplitUiLines(text);
  m_remaining = seconds;
  // Written as a negation so that NaN, like 0 and negative times, means the message stays until it
  // is dismissed.
  m_untilDismissed = !(seconds > 0);
  m_shown = true;
  window.Open();
}

void UiPopupMessage::Hide() {
  m_shown = false;
  window.Close();
  // One step of the full closing time brings the openness to 0 within this call, so no closing
  // animation is seen.
  window.Animate(kUiWindowOpenSeconds);
}

// Returns whether the message is still shown. Input and the countdown take effect only once the
// window is fully open, so the opening time is not part of the seconds given.
bool UiPopupMessage::Update(const UiInputState& input, float dt) {
  if (!m_shown) return false;
  window.Animate(dt);
  if (!window.IsOpen()) {
    // After Close the message stays shown until the closing animation ends.
    if (window.Openness() <= 0) m_shown = false;
    return m_shown;
  }
  if (window.Openness() < 1) return true;
  if ((input.triggers & (kUiNavConfirm | kUiNavCancel)) != 0 || input.pointerPressed != 0) {
    window.Close();
  } else if (!m_untilDismissed) {
    m_remaining -= dt > 0 && std::isfinite(dt) ? dt : 0;
    if (m_remaining <= 0) window.Close();
  }
  return true;
}

void UiPopupMessage::Draw(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t text_size, std::int32_t layer) {
  if (!m_shown) return;
  const std::int32_t s = UiTextSizeOr24(text_size);
  const float row = 1.5f * static_cast<float>(s);
  float widest = 0;
  for (const std::string& line : m_lines) widest = std::max(widest, cache->TextWidth(dc, line, s));
  const auto screen_width = static_cast<float>(dc->Width());
  // The rectangle is set on a copy, so drawing leaves the stored window as it was.
  UiWindow shown = window;
  // At least 40 percent of the screen and at most the screen less 32. On a 640 wide screen, text
  // 300 wide gives 364, within the limits 256 and 608.
  const float w = std::min(screen_width - 32, std::max(0.4f * screen_width, widest + 64));
  shown.SetUiRect((screen_width - w) / 2, 32, w, static_cast<float>(m_lines.size()) * row + 32);
  shown.Draw(dc, layer);
  if (!shown.IsFullyOpen()) return;
  for (std::size_t i = 0; i < m_lines.size(); ++i) {
    // Empty lines draw nothing but keep their row, as the position comes from the index.
    if (m_lines[i].empty()) continue;
    cache->DrawText(dc, m_lines[i], s, shown.x + 32,
                    shown.y + 16 + static_cast<float>(i) * row + (row - 1.3f * static_cast<float>(s)) / 2, kUiWhite,
                    layer + 1, UiTextAlign::kLeft);
  }
}

}  // namespace torvex
