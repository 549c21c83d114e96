/*
 * Paints a version report into a host dialog and turns its mouse and keyboard input into
 * scrolling, tab changes, copying and closing. Attach supplies the host and its DPI, from which
 * fonts and caches are made; Resized then computes the layout that painting and hit testing both
 * read. Text is converted and split into rows lazily, tab by tab, and those rows feed the layout,
 * the scroll limits and the painting. Input handlers change the scroll position or active tab,
 * clamp it, and ask the host for a repaint instead of drawing themselves. The function at the end
 * builds the dialog's size and icon from the owner window and runs the view.
 */
#include "runtime/dialogs/version/version_view.h"

#include <algorithm>

#include "platform/clipboard.h"
#include "platform/info_windows.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/dialogs/dialog_image_loader.h"

namespace torvex {
namespace {

// Windows virtual-key codes, compared with the key that OnKeyDown receives.
constexpr int kVkTab = 0x09, kVkPageUp = 0x21, kVkPageDown = 0x22, kVkEnd = 0x23, kVkHome = 0x24;
constexpr int kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkC = 0x43;
constexpr int kMaxIconSide = 4096;
constexpr char16_t kEllipsis = u'\u2026';

// v * dpi / 96, halves away from zero, as MulDiv rounds.
int ScaleByDpi(int v, int dpi) {
  // The product is taken in 64 bits so large sizes cannot overflow. 5 at 144 dpi is 720, plus 48
  // is 768, over 96 gives 8; -5 gives -8.
  const std::int64_t product = static_cast<std::int64_t>(v) * dpi;
  return static_cast<int>(product >= 0 ? (product + 48) / 96 : (product - 48) / 96);
}

// Style colours carry no alpha, so the top byte is replaced with full opacity before drawing.
std::uint32_t Opaque(std::uint32_t rgb) { return 0xFF000000u | (rgb & 0xFFFFFFu); }

// Lightens or darkens each channel on its own. Clamping keeps a channel from spilling into its
// neighbour: 0x102030 with -24 becomes 0x000818.
std::uint32_t Shade(std::uint32_t rgb, int delta) {
  auto channel = [delta](std::uint32_t c) { return static_cast<std::uint32_t>(std::clamp(int(c) + delta, 0, 255)); };
  return channel((rgb >> 16) & 0xFF) << 16 | channel((rgb >> 8) & 0xFF) << 8 | channel(rgb & 0xFF);
}

void FillRectColor(TextCanvas* canvas, const ViewRect& r, std::uint32_t rgb) {
  if (r.width <= 0 || r.height <= 0) return;
  canvas->FillRect(r.x, r.y, r.width, r.height, Opaque(rgb));
}

// The four edges are one pixel thick at any DPI and lie inside the rectangle, so a frame drawn
// after a fill of the same rectangle covers its border pixels.
void FrameRectColor(TextCanvas* canvas, const ViewRect& r, std::uint32_t rgb) {
  if (r.width <= 0 || r.height <= 0) return;
  canvas->FillRect(r.x, r.y, r.width, 1, Opaque(rgb));
  canvas->FillRect(r.x, r.y + r.height - 1, r.width, 1, Opaque(rgb));
  canvas->FillRect(r.x, r.y, 1, r.height, Opaque(rgb));
  canvas->FillRect(r.x + r.width - 1, r.y, 1, r.height, Opaque(rgb));
}

}  // namespace

VersionView::VersionView(const VersionDialogModel& model, std::string iconBytes, ImageBgra ownerIcon)
    : m_model(model), m_iconBytes(std::move(iconBytes)), m_ownerIcon(std::move(ownerIcon)) {
  const int tabs = static_cast<int>(m_model.tabs.size());
  // An initial tab outside the report falls back to the first, since the index is later used on
  // the tab list unchecked.
  m_activeTab = m_model.style.initialTab < 0 || m_model.style.initialTab >= tabs ? 0 : m_model.style.initialTab;
  // A small canvas used only for measuring, so rows can be wrapped and the layout computed when no
  // paint is in progress.
  m_measure = TextCanvas::Create(8, 8);
}

int VersionView::MulDiv(int v) const { return ScaleByDpi(v, m_dpi); }

void VersionView::Attach(PaintedDialogHost* host) {
  m_host = host;
  OnCreate(host->Dpi());
}

// Everything here depends on the DPI, so it has to run before the first layout. A DPI of zero or
// less counts as 96.
void VersionView::OnCreate(int dpi) {
  m_dpi = dpi > 0 ? dpi : 96;
  const VersionDialogStyle& st = m_model.style;
  const std::string face = MapFontFamily(st.fontName.empty() ? std::string("Meiryo UI") : st.fontName);
  m_bodyFont = {face, MulDiv(st.fontSize), 400};
  m_bodyBoldFont = {face, MulDiv(st.fontSize), 700};
  m_uiFont = {face, MulDiv(st.uiFontSize), 400};
  m_headFont = {face, MulDiv(st.headSize), 700};
  m_iconImage = ImageBgra{};
  if (st.icon && !m_iconBytes.empty()) {
    ImageBgra image;
    // A picture that fails to decode or is over the limit on either side is dropped whole, which
    // leaves the width at 0 and lets the owner's icon step in below.
    if (DecodeDialogImageBytes(m_iconBytes, &image) && image.width <= kMaxIconSide && image.height <= kMaxIconSide)
      m_iconImage = std::move(image);
  }
  // Without a picture of its own the report shows the game window's icon.
  if (st.icon && m_iconImage.width <= 0 && m_ownerIcon.width > 0) m_iconImage = m_ownerIcon;
  // Starts each tab with an empty cache, because rows measured with other fonts would no longer
  // fit. PrepareRows fills a tab when it is first needed.
  m_tabCaches.assign(m_model.tabs.size(), TabTextCache{});
}

// Sets the font on the measuring canvas before every measurement, since callers mix fonts. Without
// a canvas every text counts as 0 wide.
int VersionView::MeasureWith(const TextFontSpec& font, std::u16string_view text) {
  if (text.empty() || !m_measure) return 0;
  m_measure->SetFont(font);
  return m_measure->MeasureText(text);
}

// The longest prefix that fits, found by halving: widths grow with the
// prefix, so the search needs log n measurements a row.
std::size_t VersionView::FitWith(const TextFontSpec& font, std::u16string_view text, int width) {
  std::size_t low = 0, high = text.size();
  while (low < high) {
    // Rounding up makes the search end: with low 3 and high 4, mid is 4, so either bound moves.
    // Rounding down would give 3 and could repeat forever. The result is 0 when not even the first
    // unit fits.
    const std::size_t mid = (low + high + 1) / 2;
    if (MeasureWith(font, text.substr(0, mid)) <= width) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low;
}

// Returns the active tab's lines and rows, doing only the work that is out of date. Text is
// converted once and rows are rebuilt when the wrap width changes, so frequent calls from
// scrolling and painting stay cheap. The reference points into m_tabCaches and must not be kept
// across OnCreate.
const TabTextCache& VersionView::PrepareRows(int wrapWidth) {
  static const TabTextCache empty;
  if (m_activeTab < 0 || static_cast<std::size_t>(m_activeTab) >= m_tabCaches.size()) return empty;
  TabTextCache& cache = m_tabCaches[static_cast<std::size_t>(m_activeTab)];
  const VersionDialogTab& tab = m_model.tabs[static_cast<std::size_t>(m_activeTab)];
  // Only a differing item count triggers a new conversion, so the tab's items must not be edited
  // in place while the view shows them.
  if (cache.lines.size() != tab.items.size()) {
    cache = TabTextCache{};
    for (const VersionDialogItem& item : tab.items) {
      if (item.kind == VersionDialogItemKind::Line) {
        const std::u16string key = Utf8ToWide(item.text);
        cache.lines.push_back(key + Utf8ToWide(m_model.style.separator) + Utf8ToWide(item.value));
        // Counted in UTF-16 units of the converted key, without the separator. Paint uses it to
        // split the colours, so the separator is drawn with the value.
        cache.labelLengths.push_back(key.size());
      } else {
        cache.lines.push_back(Utf8ToWide(item.text));
        cache.labelLengths.push_back(0);
      }
    }
  }
  auto font_of = [&](std::size_t line) -> const TextFontSpec& {
    return tab.items[line].kind == VersionDialogItemKind::Heading ? m_bodyBoldFont : m_bodyFont;
  };
  if (m_model.style.hscroll) {
    // Without wrapping, each line is one row whatever the width, so this runs once. A negative
    // maxLineWidth marks rows not yet measured, and the widest line sets the horizontal scroll
    // range.
    if (cache.maxLineWidth < 0) {
      cache.rows.clear();
      cache.maxLineWidth = 0;
      for (std::size_t i = 0; i < cache.lines.size(); ++i) {
        cache.rows.push_back({i, 0, cache.lines[i].size()});
        cache.maxLineWidth = std::max(cache.maxLineWidth, MeasureWith(font_of(i), cache.lines[i]));
      }
    }
  } else if (wrapWidth != cache.wrapWidth) {
    // Rows wrapped for another width are discarded first, because WrapLineRows is handed the list
    // to fill further for each line. The maximum width stays 0, as wrapped text does not scroll
    // sideways.
    cache.rows.clear();
    cache.wrapWidth = wrapWidth;
    cache.maxLineWidth = 0;
    for (std::size_t i = 0; i < cache.lines.size(); ++i) {
      const TextFontSpec& font = font_of(i);
      WrapLineRows(i, cache.lines[i], wrapWidth,
                   [this, &font](std::u16string_view text, int width) { return FitWith(font, text, width); },
                   &cache.rows);
    }
  }
  return cache;
}

// Rows start after the indent, so it is taken off the viewport. The floor of 1 keeps the width
// positive when the viewport is narrower than the indent.
int VersionView::WrapWidth() const { return std::max(1, m_layout.viewportWidth - MulDiv(m_model.style.indent)); }

std::int32_t VersionView::RowCount() { return static_cast<std::int32_t>(PrepareRows(WrapWidth()).rows.size()); }

std::int32_t VersionView::MaxScrollX() {
  if (!m_model.style.hscroll) return 0;
  const TabTextCache& cache = PrepareRows(WrapWidth());
  return std::max(0, MulDiv(m_model.style.indent) + cache.maxLineWidth - m_layout.viewportWidth);
}

// Keeps the last page full: 100 rows at 10 a page allow rows 0 to 90. When all rows fit, the only
// valid position is 0. Handlers may overshoot freely as long as they call this afterwards.
void VersionView::ClampScroll() {
  m_scrollRow = std::min(std::max(RowCount() - m_layout.linesPerPage, 0), std::max(m_scrollRow, 0));
  m_scrollX = std::min(MaxScrollX(), std::max(m_scrollX, 0));
}

void VersionView::ScrollRowsBy(std::int32_t rows) {
  const std::int32_t before = m_scrollRow;
  // Comparing after the clamp means that scrolling further at either end asks for no repaint.
  m_scrollRow += rows;
  ClampScroll();
  if (m_scrollRow != before) Invalidate();
}

void VersionView::ScrollXBy(std::int32_t pixels) {
  const std::int32_t before = m_scrollX;
  m_scrollX += pixels;
  ClampScroll();
  if (m_scrollX != before) Invalidate();
}

void VersionView::Invalidate() {
  if (m_host != nullptr) m_host->RequestPaint();
}

// The layout has to be renewed before the repaint, since Paint and the hit tests read m_layout
// only.
void VersionView::Resized(int width, int height) {
  m_clientWidth = width;
  m_clientHeight = height;
  Relayout();
  Invalidate();
}

void VersionView::Relayout() {
  if (m_model.tabs.empty()) return;
  const float scale = static_cast<float>(m_dpi) / 96.0f;
  const VersionDialogStyle& st = m_model.style;
  // The tab texts are measured in the UI font, which is already scaled, so the size passed to the
  // callback is ignored. The content callback wraps the active tab at whatever width the layout
  // asks for and reports the resulting size.
  ComputeVersionViewLayout(
      &m_layout, m_model, m_activeTab, m_clientWidth, m_clientHeight, scale,
      [this](std::string_view text, int) { return MeasureWith(m_uiFont, Utf8ToWide(text)); },
      [this, &st](int wrap, int* width, int* height) {
        const TabTextCache& cache = PrepareRows(wrap);
        *width = st.hscroll ? cache.maxLineWidth : 0;
        // The floor of 1 gives rows a height even if a negative line spacing cancels the font
        // size.
        const int pitch = MulDiv(st.lineSpacing) + MulDiv(st.fontSize);
        *height = static_cast<int>(cache.rows.size()) * (pitch > 0 ? pitch : 1);
      });
  // A larger window shows more rows, so the old position may now lie past the last full page.
  ClampScroll();
}

// The index must already be valid: callers pass a wrapped index or that of a tab rectangle.
// Scrolling restarts at the top because the old position belongs to other rows, and the layout is
// redone because tabs differ in header and content.
void VersionView::SwitchTab(int index) {
  if (index == m_activeTab) return;
  m_activeTab = index;
  m_scrollRow = 0;
  m_scrollX = 0;
  Relayout();
  Invalidate();
}

void VersionView::OnKeyDown(int key, std::uint32_t modifiers) {
  const int n = static_cast<int>(m_model.tabs.size());
  const bool ctrl = (modifiers & kModControl) != 0;
  // Ctrl combinations come first, so Ctrl+Page Down changes the tab instead of scrolling. Ctrl
  // with a key not handled here goes on to the plain scrolling keys.
  if (ctrl && n > 0) {
    // Adding n - 1 instead of subtracting 1 keeps the remainder from going negative: from tab 0 of
    // 3, going back gives 2 % 3, the last tab.
    if (key == kVkTab) return SwitchTab((modifiers & kModShift) ? (m_activeTab + n - 1) % n : (m_activeTab + 1) % n);
    if (key == kVkPageDown) return SwitchTab((m_activeTab + 1) % n);
    if (key == kVkPageUp) return SwitchTab((m_activeTab + n - 1) % n);
    if (key == kVkC) return CopyToClipboard();
  }
  const std::int32_t row = m_scrollRow, x = m_scrollX;
  switch (key) {
    case kVkHome:
      m_scrollRow = 0;
      m_scrollX = 0;
      return Invalidate();
    // Moves to the last full page and leaves the horizontal position alone, whereas Home resets
    // both. Both set a position within range, so they return without the clamp below.
    case kVkEnd: {
      const std::int32_t last = RowCount() - m_layout.linesPerPage;
      m_scrollRow = last < 1 ? 0 : last;
      return Invalidate();
    }
    case kVkPageDown: m_scrollRow += m_layout.linesPerPage; break;
    case kVkPageUp: m_scrollRow -= m_layout.linesPerPage; break;
    case kVkDown: ++m_scrollRow; break;
    case kVkUp: --m_scrollRow; break;
    case kVkLeft: m_scrollX -= 2 * m_layout.lineHeight; break;
    case kVkRight: m_scrollX += 2 * m_layout.lineHeight; break;
    default: return;
  }
  // The steps above may leave the range; clamping here handles all of them, and a key that moved
  // nothing causes no repaint.
  ClampScroll();
  if (m_scrollRow != row || m_scrollX != x) Invalidate();
}

// Hit areas are tried in turn: tabs, OK button, vertical bar, horizontal bar. The first one hit
// takes the click.
void VersionView::OnLeftButtonDown(int x, int y) {
  for (std::size_t i = 0; i < m_layout.tabs.size(); ++i) {
    if (!m_layout.tabs[i].Contains(x, y)) continue;
    SwitchTab(static_cast<int>(i));
    return;
  }
  const ViewRect& ok = m_layout.okButton;
  if (ok.width > 0 && ok.Contains(x, y)) {
    // Pressing only arms the button; the dialog closes in OnLeftButtonUp if the pointer is still
    // on it. Capturing the mouse lets the release arrive even outside the window.
    m_buttonPressed = true;
    if (m_host) m_host->SetMouseCapture(true);
    return Invalidate();
  }
  const ViewRect& vbar = m_layout.vscroll;
  if (vbar.width > 0 && vbar.Contains(x, y)) {
    const ViewRect thumb = ComputeScrollThumb(vbar, true, m_layout.linesPerPage, RowCount(), m_scrollRow);
    const std::int32_t before = m_scrollRow;
    // A click before the thumb goes back a page, one on it starts a drag, and one after it goes
    // forward a page.
    if (thumb.height > 0 && y < thumb.y) {
      m_scrollRow -= m_layout.linesPerPage;
    } else if (thumb.height > 0 && y < thumb.y + thumb.height) {
      // The drag keeps its starting point and starting row. OnMouseMove works from these each
      // time, so rounding errors do not add up during a long drag.
      m_dragMode = 1;
      m_dragStart = y;
      m_dragStartScroll = m_scrollRow;
      if (m_host) m_host->SetMouseCapture(true);
      return;
    } else {
      m_scrollRow += m_layout.linesPerPage;
    }
    ClampScroll();
    if (m_scrollRow != before) Invalidate();
    return;
  }
  const ViewRect& hbar = m_layout.hscroll;
  if (hbar.width > 0 && hbar.Contains(x, y)) {
    // The scrollable range plus one viewport is the full content width, which the thumb
    // calculation needs as its total.
    const std::int32_t max_x = MaxScrollX();
    const ViewRect thumb =
        ComputeScrollThumb(hbar, false, m_layout.viewportWidth, max_x + m_layout.viewportWidth, m_scrollX);
    if (thumb.width > 0 && x >= thumb.x && x < thumb.x + thumb.width) {
      m_dragMode = 2;
      m_dragStart = x;
      m_dragStartScroll = m_scrollX;
      if (m_host) m_host->SetMouseCapture(true);
      return;
    }
    const std::int32_t before = m_scrollX;
    // Outside the thumb the view moves by one viewport width, left if the click is before the
    // thumb and right otherwise. With no thumb the comparison is against 0.
    m_scrollX += x < (thumb.width > 0 ? thumb.x : 0) ? -m_layout.viewportWidth : m_layout.viewportWidth;
    ClampScroll();
    if (m_scrollX != before) Invalidate();
  }
}

void VersionView::OnLeftButtonUp(int x, int y) {
  // The click is decided before the pressed flag is cleared: press and release must both be on the
  // button, so dragging off it cancels.
  const bool click = m_buttonPressed && m_layout.okButton.Contains(x, y);
  m_buttonPressed = false;
  m_dragMode = 0;
  if (m_host && m_host->HasMouseCapture()) m_host->SetMouseCapture(false);
  Invalidate();
  // Closing comes last, after the drag state is cleared and the capture released.
  if (click && m_host) m_host->EndDialog(1);
}

void VersionView::OnMouseMove(int x, int y) {
  const bool hot = m_layout.okButton.width > 0 && m_layout.okButton.Contains(x, y);
  // Repaints only when the pointer enters or leaves the button, not on every move.
  if (hot != m_buttonHot) {
    m_buttonHot = hot;
    Invalidate();
  }
  if (m_dragMode == 1) {
    const std::int32_t rows = RowCount();
    const ViewRect thumb = ComputeScrollThumb(m_layout.vscroll, true, m_layout.linesPerPage, rows, m_scrollRow);
    // The free track length, which stands for the whole scroll range. Only the thumb's length
    // matters here, and a thumb that fills the track leaves nothing to drag.
    const std::int64_t travel = m_layout.vscroll.height - thumb.height;
    if (travel > 0) {
      // Scales pointer movement to rows: 100 rows at 10 a page leave 90 to scroll, so with a
      // travel of 180 pixels a 60-pixel drag adds 90 * 60 / 180 = 30 rows to the starting row. The
      // product is 64-bit, so long reports do not overflow it.
      m_scrollRow = static_cast<std::int32_t>(std::max(rows - m_layout.linesPerPage, 0) *
                                                  static_cast<std::int64_t>(y - m_dragStart) / travel +
                                              m_dragStartScroll);
      ClampScroll();
      Invalidate();
    }
  } else if (m_dragMode == 2) {
    const std::int32_t max_x = MaxScrollX();
    const ViewRect thumb =
        ComputeScrollThumb(m_layout.hscroll, false, m_layout.viewportWidth, max_x + m_layout.viewportWidth, m_scrollX);
    const std::int64_t travel = m_layout.hscroll.width - thumb.width;
    if (travel > 0) {
      // The same proportion as for rows, but in pixels of the horizontal range.
      m_scrollX = static_cast<std::int32_t>(max_x * static_cast<std::int64_t>(x - m_dragStart) / travel +
                                            m_dragStartScroll);
      ClampScroll();
      Invalidate();
    }
  }
}

// One wheel notch is 120 units and scrolls three rows, or three line heights sideways. Dividing by
// -120 turns a positive delta, wheel away from the user, into upward movement: 240 gives -2
// notches, so -6 rows. The horizontal wheel keeps its sign.
void VersionView::OnWheel(int delta, bool horizontal, bool shift) {
  if (horizontal) return ScrollXBy(delta / 120 * m_layout.lineHeight * 3);
  const int notches = delta / -120;
  if (shift) return ScrollXBy(notches * m_layout.lineHeight * 3);
  ScrollRowsBy(notches * 3);
}

void VersionView::Wheel(int delta, bool horizontal, std::uint32_t modifiers) {
  OnWheel(delta, horizontal, (modifiers & kModShift) != 0);
}

void VersionView::MouseButton(int x, int y, int button, bool down, bool) {
  // Button 1 is the left and 2 the right; other buttons do nothing.
  if (button == 1) return down ? OnLeftButtonDown(x, y) : OnLeftButtonUp(x, y);
  // A right click anywhere closes the view.
  if (button == 2 && !down && m_host) m_host->EndDialog(2);
}

// Copies what the active tab shows: the top header, the tab's own header, then its lines. It takes
// the unwrapped lines, so the pasted text does not depend on the window width. Lines end in CR LF,
// as Windows clipboard text expects.
std::u16string VersionView::CopyText() {
  std::u16string text;
  auto add_header = [&text](const std::string& title, const std::string& subtitle) {
    text += Utf8ToWide(title) + u"\r\n" + Utf8ToWide(subtitle) + u"\r\n\r\n";
  };
  if (m_model.hasTopHeader) add_header(m_model.topHeaderTitle, m_model.topHeaderSubtitle);
  if (m_activeTab >= 0 && static_cast<std::size_t>(m_activeTab) < m_model.tabs.size()) {
    const VersionDialogTab& tab = m_model.tabs[static_cast<std::size_t>(m_activeTab)];
    if (tab.hasHeader) add_header(tab.headerTitle, tab.headerSubtitle);
  }
  for (const std::u16string& line : PrepareRows(WrapWidth()).lines) text += line + u"\r\n";
  return text;
}

void VersionView::CopyToClipboard() { PutClipboardText(CopyText()); }

void VersionView::DrawTextInRect(TextCanvas* canvas, const TextFontSpec& font, std::uint32_t colour,
                                 std::u16string_view text, const ViewRect& rect, bool centred) {
  if (text.empty()) return;
  canvas->SetFont(font);
  std::u16string shown(text);
  int width = canvas->MeasureText(shown);
  // Centred text is never cut; tab names and the button label may reach past the rectangle.
  if (!centred && width > rect.width) {
    // Cut with an ellipsis so the end stays inside the rectangle.
    const std::size_t fit = FitWith(font, text, rect.width - canvas->MeasureText(std::u16string(1, kEllipsis)));
    // The fit left room for the ellipsis. If the rectangle is narrower than the ellipsis itself,
    // the fit is 0 and the ellipsis stands alone.
    shown = std::u16string(text.substr(0, fit)) + kEllipsis;
    canvas->SetFont(font);
    width = canvas->MeasureText(shown);
  }
  const int height = canvas->Metrics().height;
  const int x = centred ? rect.x + (rect.width - width) / 2 : rect.x;
  const int y = rect.y + (rect.height - height) / 2;
  canvas->DrawText(x, y, shown, Opaque(colour));
}

// Draws title and subtitle as one block centred vertically, shared by the top header and the tab
// headers. With a height of 60 and text rows of 26 and 16, the block starts (60 - 42) / 2 = 9
// below the top.
void VersionView::DrawHeaderBlock(TextCanvas* canvas, const ViewRect& r, const ViewRect& icon,
                                  const std::string& title, const std::string& subtitle) {
  const VersionDialogStyle& st = m_model.style;
  int text_x = r.x;
  if (icon.width > 0) {
    // The slot is decided by the layout, so the text is moved right even when there is no picture
    // to put in it.
    if (m_iconImage.width > 0) {
      canvas->DrawImage(m_iconImage.pixels.data(), m_iconImage.width, m_iconImage.height, m_iconImage.stride, 0, 0,
                        m_iconImage.width, m_iconImage.height, icon.x, icon.y, icon.width, icon.height, 1.0);
    }
    text_x = icon.x + icon.width + MulDiv(12);
  }
  const int th = MulDiv(st.headSize) + MulDiv(6);
  const int sh = MulDiv(4) + MulDiv(st.uiFontSize);
  const int top = r.y + (r.height - sh - th) / 2;
  const int text_width = r.x + r.width - text_x;
  DrawTextInRect(canvas, m_headFont, st.head1Color, Utf8ToWide(title), {text_x, top, text_width, th}, false);
  DrawTextInRect(canvas, m_uiFont, st.head2Color, Utf8ToWide(subtitle), {text_x, top + th, text_width, sh}, false);
}

// Paints back to front: window, content frame, tabs, headers, body, rows, scroll bars, button.
// Later parts cover earlier ones, so the order matters. Positions come from the last Relayout;
// nothing is laid out here.
void VersionView::Paint(TextCanvas* canvas) {
  if (canvas == nullptr || m_clientWidth <= 0 || m_clientHeight <= 0 || m_model.tabs.empty()) return;
  const VersionDialogStyle& st = m_model.style;
  const VersionViewLayout& l = m_layout;
  FillRectColor(canvas, {0, 0, m_clientWidth, m_clientHeight}, st.windowColor);
  FrameRectColor(canvas, l.content, st.borderColor);

  for (std::size_t i = 0; i < l.tabs.size(); ++i) {
    const bool active = static_cast<int>(i) == m_activeTab;
    ViewRect r = l.tabs[i];
    if (!active) {
      // Inactive tabs start two scaled units lower with the same bottom edge, so the active one
      // stands out.
      r.y += MulDiv(2);
      r.height -= MulDiv(2);
    }
    if (r.width > 0 && r.height > 0) {
      FillRectColor(canvas, r, active ? st.tabActiveColor : st.tabColor);
      FrameRectColor(canvas, r, st.borderColor);
    }
    // The active tab opens into the frame below it.
    if (active && r.width - 2 > 0) FillRectColor(canvas, {r.x + 1, r.y + r.height - 1, r.width - 2, 2}, st.tabActiveColor);
    DrawTextInRect(canvas, m_uiFont, active ? st.tabActiveTextColor : st.tabTextColor,
                   Utf8ToWide(m_model.tabs[i].name), r, true);
  }
  if (m_model.hasTopHeader && l.topHeader.width > 0)
    DrawHeaderBlock(canvas, l.topHeader, l.topHeaderIcon, m_model.topHeaderTitle, m_model.topHeaderSubtitle);
  const VersionDialogTab& tab = m_model.tabs[static_cast<std::size_t>(m_activeTab)];
  if (tab.hasHeader) DrawHeaderBlock(canvas, l.header, l.headerIcon, tab.headerTitle, tab.headerSubtitle);
  FillRectColor(canvas, l.body, st.panelColor);
  FrameRectColor(canvas, l.body, st.borderColor);

  const TabTextCache& cache = PrepareRows(WrapWidth());
  // Keeps a partly visible last row and text scrolled sideways from painting over the frame and
  // bars.
  canvas->SetClipRect(l.textOriginX, l.textOriginY, l.viewportWidth, l.viewportHeight);
  const int x0 = l.textOriginX + MulDiv(st.indent) - m_scrollX;
  // Runs one row past the full page to show the row that is cut off at the bottom; the break ends
  // it where the rows run out.
  for (int d = 0; d <= l.linesPerPage; ++d) {
    const std::int64_t index = static_cast<std::int64_t>(m_scrollRow) + d;
    if (index < 0 || index >= static_cast<std::int64_t>(cache.rows.size())) break;
    const TextRow& row = cache.rows[static_cast<std::size_t>(index)];
    // An empty row draws nothing but keeps its height, since y comes from d.
    if (row.count == 0) continue;
    const int y = l.textOriginY + d * l.lineHeight;
    const VersionDialogItemKind kind = tab.items[row.line].kind;
    canvas->SetFont(kind == VersionDialogItemKind::Heading ? m_bodyBoldFont : m_bodyFont);
    const std::u16string_view text = std::u16string_view(cache.lines[row.line]).substr(row.first, row.count);
    const std::uint64_t label = cache.labelLengths[row.line];
    if (kind == VersionDialogItemKind::Line && row.first < label) {
      // Counts the units of this row that belong to the key. A key of 30 units and a row covering
      // 20 to 35 give min(35, 30) - 20 = 10 in the key colour and 5 in the text colour. Rows that
      // start past the key take the other branch.
      const std::size_t key_units = static_cast<std::size_t>(std::min<std::uint64_t>(row.first + row.count, label) - row.first);
      canvas->DrawText(x0, y, text.substr(0, key_units), Opaque(st.keyColor));
      if (key_units < row.count) {
        const int key_width = canvas->MeasureText(text.substr(0, key_units));
        canvas->DrawText(x0 + key_width, y, text.substr(key_units), Opaque(st.textColor));
      }
    } else {
      canvas->DrawText(x0, y, text, Opaque(kind == VersionDialogItemKind::Heading ? st.headingColor : st.textColor));
    }
  }
  // The bars and button that follow lie outside the text area, so the row clip must not apply to
  // them.
  canvas->SetClipRect(0, 0, 0, 0);

  if (l.vscroll.width > 0) {
    FillRectColor(canvas, l.vscroll, st.scrollTrackColor);
    const ViewRect thumb = ComputeScrollThumb(l.vscroll, true, l.linesPerPage, RowCount(), m_scrollRow);
    FillRectColor(canvas, thumb, m_dragMode == 1 ? Shade(st.scrollColor, 30) : st.scrollColor);
  }
  if (l.hscroll.width > 0) {
    FillRectColor(canvas, l.hscroll, st.scrollTrackColor);
    const std::int32_t max_x = MaxScrollX();
    const ViewRect thumb = ComputeScrollThumb(l.hscroll, false, l.viewportWidth, max_x + l.viewportWidth, m_scrollX);
    FillRectColor(canvas, thumb, m_dragMode == 2 ? Shade(st.scrollColor, 30) : st.scrollColor);
  }
  if (l.vscroll.width > 0 && l.hscroll.width > 0 && l.hscroll.height > 0)
    FillRectColor(canvas, {l.vscroll.x, l.hscroll.y, l.vscroll.width, l.hscroll.height}, st.scrollTrackColor);

  if (l.okButton.width > 0) {
    // Pressed wins over hovered, so the button stays dark while held even if the pointer leaves
    // it.
    const std::uint32_t face = m_buttonPressed ? Shade(st.buttonColor, -24)
                               : m_buttonHot   ? Shade(st.buttonColor, 14)
                                               : st.buttonColor;
    FillRectColor(canvas, l.okButton, face);
    const bool focused = m_host != nullptr && m_host->HasKeyboardFocus();
    FrameRectColor(canvas, l.okButton, focused ? Shade(st.borderColor, -60) : st.borderColor);
    DrawTextInRect(canvas, m_uiFont, st.buttonTextColor, Utf8ToWide(st.okLabel), l.okButton, true);
  }
}

// Opens the report over the host window and answers false for a report without tabs. The style's
// sizes are for 96 dpi, so each is scaled to the owner's DPI here, as the view does for its fonts
// and spacing.
bool ShowVersionDialog(const VersionDialogModel& model, const std::string& iconBytes) {
  if (model.tabs.empty()) return false;
  const WindowHandle owner = HostWindow::Get();
  const int dpi = GetWindowDpi(owner);
  const VersionDialogStyle& st = model.style;
  PaintedDialogSpec spec;
  spec.caption = st.title;
  spec.clientWidth = ScaleByDpi(st.width, dpi);
  spec.clientHeight = ScaleByDpi(st.height, dpi);
  spec.minClientWidth = ScaleByDpi(st.minWidth, dpi);
  spec.minClientHeight = ScaleByDpi(st.minHeight, dpi);
  spec.resizable = st.resizable;
  ImageBgra owner_icon;
  MainWindow* main = GetMainWindow();
  // The game window's icon is fetched only when that window is really the owner, and it serves as
  // the fallback picture in OnCreate.
  if (st.icon && main != nullptr && main->handle() == owner && main->platform() != nullptr) {
    std::vector<std::uint8_t> bgra;
    if (main->platform()->GetLargestIconImage(&bgra, &owner_icon.width, &owner_icon.height)) {
      // BGRA pixels take four bytes each, with no padding between rows.
      owner_icon.stride = owner_icon.width * 4;
      owner_icon.pixels = std::move(bgra);
    } else {
      // The call may have written a size before failing; a reset image has width 0, which OnCreate
      // takes as no icon.
      owner_icon = ImageBgra{};
    }
  }
  // The view lives on this stack frame, so the host must not use it once ShowPaintedDialog has
  // returned.
  VersionView view(model, iconBytes, std::move(owner_icon));
  return ShowPaintedDialog(owner, spec, &view) != 0;
}

}  // namespace torvex
