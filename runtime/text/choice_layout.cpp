/*
 * Turns the choice entries into positions, sizes and page slots, written back into the shared
 * entry list. LayoutSelect resets the shared paging record, then takes the grid path or the
 * single-column path. Both paths hand equal-height rows to AnchorFit, which picks a fitting
 * strategy and answers with a start, a spacing, an item height and perhaps a page size. The
 * scrolling functions rely on that result: they move firstRow and recompute y from each entry's
 * pageSlot, so a layout must have run first.
 */
#include "runtime/text/choice_layout.h"

#include <algorithm>
#include <string>

#include "platform/debug_output.h"
#include "runtime/text/choice_model.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/render/menu_bar.h"
#include "runtime/text/message_window.h"
#include "runtime/text/nvl_page.h"

namespace torvex {
namespace {

constexpr int kDefaultCellW = 760;
constexpr int kDefaultCellH = 54;

// The band the in-game menu bar takes at the top while it is shown (drawn in
// place, or slid in at least partly): its background picture scaled to the
// design width, rounded up.
int TopReserve() {
  // Rounded up so that a partly covered pixel row is reserved too: a 1920 x 73 picture gives 93440
  // / 1920 = 48.67, hence 49. The product is long long so that a tall picture cannot overflow int.
  const MenuBarLook& m = GetMenuBarLook();
  if (!m.active || !m.applied || m.background <= 0 || m.backgroundWidth <= 0 || m.backgroundHeight <= 0) return 0;
  if (m.displayMode == 0 && GetMenuBarState().slide <= 0.0f) return 0;
  const long long scaled = 1280LL * m.backgroundHeight;
  return static_cast<int>((scaled + m.backgroundWidth - 1) / m.backgroundWidth);
}

int WindowTop() {
  const int y = GetMessageWindowState().y;
  return y > 0 ? y : 524;
}

void CellSize(const std::vector<ChoiceEntry>& entries, int* w, int* h) {
  *w = kDefaultCellW;
  *h = kDefaultCellH;
  // The first entry with both sizes set decides the cell for the whole list; one with only a width
  // or only a height is passed over.
  for (const ChoiceEntry& e : entries) {
    if (e.w > 0 && e.h > 0) {
      *w = e.w;
      *h = e.h;
      return;
    }
  }
}

// Only the msgcenter case can return a perPage above 0, so the other anchors never lead to paging.
// `n` counts rows, which in a grid is fewer than the entries when several share a row.
ChoiceColumnFit AnchorFit(int n, int item_h, int spacing) {
  const ChoiceSettings& s = GetChoiceSettings();
  const ChoiceAnchor& a = s.EffectiveAnchor();
  const int reserve = TopReserve();
  const int top = WindowTop();
  const int total = n * item_h + spacing * (n - 1);
  switch (a.anchor) {
    case 1:  // bottom: above the window, else centred
    case 3: {  // top: below the reserve, else centred
      // Bottom anchor with 3 items of 54, spacing 10, margin 20 and the window at 524: 524 - 20 -
      // 162 - 20 = 322.
      const int y = a.anchor == 1 ? top - spacing * (n - 1) - n * item_h - a.margin : a.margin + reserve;
      const bool fits = a.anchor == 1 ? y >= (reserve < 0 ? 4 : reserve + 4) : top >= y + total;
      ChoiceColumnFit fit = fits ? ChoiceColumnFit{y, spacing, item_h, true, false, 0}
                                 : FitSelectColumnCenter(n, item_h, spacing, reserve, top);
      // Set even after the centred fallback, because LayoutSelect would otherwise discard an
      // unadjusted fit and stack from its own centred position.
      fit.adjusted = true;
      return fit;
    }
    case 2: {  // msgcenter
      // The message window limits the list only while it is visible outside NVL mode; otherwise
      // the column may reach down to the margin above the screen bottom.
      const bool window_bottom = GetMessageWindowState().visible != 0 && !IsNvlMode();
      const int limit = window_bottom ? top : 720 - a.margin;
      return FitSelectColumnMsgCenter(n, item_h, spacing, reserve, limit, 720, a.margin);
    }
    default:
      return FitSelectColumnCenter(n, item_h, spacing, reserve, top);
  }
}

void PlacePagedRows(std::vector<ChoiceEntry>* entries, int x) {
  const ChoicePaging& p = GetChoicePaging();
  for (std::size_t i = 0; i < entries->size(); ++i) {
    ChoiceEntry& e = (*entries)[i];
    e.pageSlot = static_cast<int>(i);
    if (e.x < 0) e.x = x;
    // Rows beyond the page also get a y, outside the page's band; IsSelectEntryOnPage is what
    // tells them apart.
    e.y = (e.pageSlot - p.firstRow) * p.rowPitch + p.pageTopY;
  }
}

void ShrinkItems(std::vector<ChoiceEntry>* entries, int old_h, int new_h) {
  if (new_h == old_h || old_h <= 0) return;
  const ChoiceSettings& s = GetChoiceSettings();
  for (ChoiceEntry& e : *entries) {
    if (e.h <= 0) continue;
    // The text offset shrinks in proportion, so a default offset has to be written into the entry
    // first. With offset 12 and height 54 becoming 41, it ends as 12 * 41 / 54 = 9.
    const int off_y = e.textOffsetY >= 0 ? e.textOffsetY : s.defaultTextOffsetY;
    e.textOffsetY = off_y * new_h / old_h;
    e.h = new_h;
  }
}

void Stack(std::vector<ChoiceEntry>* entries, int x, int y, int spacing, int cell_h) {
  for (ChoiceEntry& e : *entries) {
    if (e.x < 0) e.x = x;
    if (e.y < 0) e.y = y;
    // The cursor advances past entries that keep their own y as well, so a hand-placed entry still
    // uses up a slot in the column.
    y += spacing + (e.h > 0 ? e.h : cell_h);
  }
}

void RepositionPage() {
  const ChoicePaging& p = GetChoicePaging();
  for (ChoiceEntry& e : GetChoiceEntries()) {
    if (e.pageSlot >= 0) e.y = (e.pageSlot - p.firstRow) * p.rowPitch + p.pageTopY;
  }
}

int MeasureLabel(const ChoiceEntry& e) { return MeasureChoiceTextWidth(e.label); }

// Works in two passes: entries with neither coordinate flow through the grid, then those with
// exactly one get the other filled in. Entries with both stay where they are.
void LayoutGrid(int width, int cell_w, int cell_h) {
  std::vector<ChoiceEntry>& entries = GetChoiceEntries();
  const ChoiceSettings& s = GetChoiceSettings();
  const ChoiceArrangement& a = s.EffectiveArrangement();
  std::vector<std::size_t> flow;
  std::vector<int> widths;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    ChoiceEntry& e = entries[i];
    if (e.x >= 0 || e.y >= 0) continue;
    const int off_x = e.textOffsetX >= 0 ? e.textOffsetX : s.defaultTextOffsetX;
    int w = 0;
    if (a.fit == 1) {
      w = std::max(a.minFitWidth, 2 * off_x + MeasureLabel(e) + 32);
    } else if (a.itemWidth > 0) {
      w = a.itemWidth;
    } else {
      w = e.w > 0 ? e.w : cell_w;
    }
    // Caps the item at 16 pixels from each side when centred; the outer max keeps the width
    // positive on a very narrow surface.
    w = std::max(1, std::min(w, width - 32));
    if (w != e.w) {
      // The text box follows a changed width: 300 wide with offset 20 leaves 260 for the text.
      // Entries already at the right width keep their own text settings.
      e.w = w;
      e.textOffsetX = off_x;
      e.textWidth = std::max(1, w - 2 * off_x);
    }
    if (e.h <= 0) e.h = cell_h;
    flow.push_back(i);
    widths.push_back(w);
  }
  const ChoiceGridArrangement grid = ArrangeSelectGrid(widths, a.columns, a.columnGap, a.fit == 1, a.lastRowAlign == 1);
  const int anchor_spacing = s.EffectiveAnchor().spacing;
  const int row_gap = a.rowGap >= 0 ? a.rowGap : (anchor_spacing >= 0 ? anchor_spacing : s.layoutSpacing);
  int top = 0, gap = row_gap, item_h = cell_h;
  ChoicePaging& paging = GetChoicePaging();
  // A fixed top skips AnchorFit, so such a grid is neither squeezed nor paged; paging is still
  // inactive from the reset in LayoutSelect.
  if (a.overrideY >= 0) {
    top = a.overrideY;
  } else if (s.layoutY >= 0) {
    top = s.layoutY;
  } else if (grid.rows > 0) {
    const ChoiceColumnFit fit = AnchorFit(grid.rows, cell_h, row_gap);
    top = fit.y;
    gap = fit.spacing;
    item_h = fit.itemHeight;
    if (fit.perPage > 0) {
      // Counts and slots are in grid rows here, not entries, so scrolling by one moves a whole row
      // of cells.
      paging = ChoicePaging{false, grid.rows, fit.perPage, fit.y, gap + item_h, 0};
      paging.active = s.scrollWhenOverflow && fit.perPage < grid.rows;
    }
  }
  const int left = a.overrideX >= 0 ? a.overrideX : (s.layoutX >= 0 ? s.layoutX : (width - grid.gridWidth) / 2);
  for (std::size_t k = 0; k < flow.size(); ++k) {
    ChoiceEntry& e = entries[flow[k]];
    if (item_h != cell_h && e.h > 0) {
      const int off_y = e.textOffsetY >= 0 ? e.textOffsetY : s.defaultTextOffsetY;
      e.textOffsetY = off_y * item_h / cell_h;
      e.h = item_h;
    }
    const int row = grid.row[k];
    e.x = left + grid.x[k];
    e.pageSlot = paging.active ? row : -1;
    e.y = paging.active ? (row - paging.firstRow) * paging.rowPitch + paging.pageTopY : top + (gap + item_h) * row;
  }
  for (ChoiceEntry& e : entries) {
    if ((e.x >= 0) == (e.y >= 0)) continue;
    if (e.w <= 0) e.w = cell_w;
    if (e.h <= 0) e.h = cell_h;
    if (e.x < 0) e.x = (width - e.w) / 2;
    if (e.y < 0) e.y = top;
  }
}

bool IsGrid(const ChoiceArrangement& a) {
  // A single column still counts as a grid once it has an item width, fitted widths or an
  // overriding position, since only LayoutGrid honours those.
  return !(a.columns == 1 && a.itemWidth < 0 && a.fit == 0 && a.overrideX < 0 && a.overrideY < 0);
}

}  // namespace

bool IsSelectGridLayout() { return IsGrid(GetChoiceSettings().EffectiveArrangement()); }

ChoicePaging& GetChoicePaging() {
  static ChoicePaging paging;
  return paging;
}

// Gives way in a fixed order: plain centring, centring below the reserve, tighter spacing, then
// lower items. With h 54, s 10, t 49 and b 524, 8 items keep their height at spacing 5, while 9
// need spacing 2 and height 50. `n` must be at least 1, as it divides; callers skip empty lists.
ChoiceColumnFit FitSelectColumnCenter(int n, int h, int s, int t, int b) {
  ChoiceColumnFit fit{0, s, h, false, false, 0};
  const int g = n * h + s * (n - 1);
  // Centred over the whole height above b first, ignoring the reserve; leaving `adjusted` false
  // tells LayoutSelect that nothing had to give.
  fit.y = std::max(0, (b - g) / 2);
  if (fit.y >= t && b >= g + fit.y) return fit;
  fit.adjusted = true;
  t = std::max(t, 0);
  const int top = t + 4;
  const int room = b - top - 4;
  if (room <= 0) {
    fit.y = t;
    fit.doesNotFit = true;
    return fit;
  }
  if (room >= g) {
    fit.y = top + (room - g) / 2;
    return fit;
  }
  if (n > 1) {
    const int largest = (room - n * h) / (n - 1);
    if (largest > 1) {
      fit.spacing = std::min(s, largest);
      fit.y = top + (room - (n - 1) * fit.spacing - n * h) / 2;
      return fit;
    }
  }
  fit.spacing = n > 1 ? std::min(s, 2) : s;
  const int available = room - (n - 1) * fit.spacing;
  fit.itemHeight = available / n;
  // Items go no lower than three quarters of their height, rounded up: 41 for 54. Below that the
  // column starts at the top and is reported as not fitting.
  const int three_quarters = (h * 75 + 99) / 100;
  if (fit.itemHeight < three_quarters) {
    fit.itemHeight = three_quarters;
    fit.y = top;
    fit.doesNotFit = true;
  } else {
    fit.y = top + (available % n) / 2;
  }
  return fit;
}

// Item height is never reduced here; spacing shrinks first, then the list is split into pages.
// With 12 items, h 54, s 10, t 49, m 20 and e 524, top is 69 and 455 pixels remain, giving 8 per
// page at spacing 3.
ChoiceColumnFit FitSelectColumnMsgCenter(int n, int h, int s, int t, int e, int screen_h, int m) {
  ChoiceColumnFit fit{0, s, h, true, false, 0};
  if (screen_h <= 0) screen_h = 720;
  m = std::max(m, 0);
  if (e <= 0 || e > screen_h) e = screen_h - m;
  const int g = n * h + s * (n - 1);
  const int top = m + std::max(t, 0);
  fit.y = std::max((e - g) / 2, top);
  if (e >= g + fit.y) return fit;
  fit.y = top;
  if (n > 1) {
    const int largest = (e - top - n * h) / (n - 1);
    if (largest > 1) {
      fit.spacing = std::min(s, largest);
      return fit;
    }
  }
  fit.doesNotFit = true;
  // A page of k rows needs k * h + (k - 1) * 2 pixels at the minimum spacing of 2, hence the + 2
  // on both sides of the division.
  fit.perPage = std::min(n, std::max(1, (e - top + 2) / (h + 2)));
  if (fit.perPage < 2) {
    fit.spacing = std::min(s, 2);
  } else {
    fit.spacing = std::max(2, std::min(s, (e - top - h * fit.perPage) / (fit.perPage - 1)));
  }
  return fit;
}

ChoiceGridArrangement ArrangeSelectGrid(const std::vector<int>& widths, int columns, int gap, bool fit,
                                        bool centre) {
  ChoiceGridArrangement out;
  const int n = static_cast<int>(widths.size());
  if (n == 0) return out;
  // A count below 1, or more columns than items, means one single row; it also keeps the first row
  // full.
  if (columns < 1 || n < columns) columns = n;
  out.rows = (n + columns - 1) / columns;
  std::vector<int> column_w(static_cast<std::size_t>(columns), 0);
  for (int i = 0; i < n; ++i) {
    int& c = column_w[static_cast<std::size_t>(i % columns)];
    c = std::max(c, widths[static_cast<std::size_t>(i)]);
  }
  out.x.resize(static_cast<std::size_t>(n));
  out.row.resize(static_cast<std::size_t>(n));
  out.rowWidth.assign(static_cast<std::size_t>(out.rows), 0);
  for (int r = 0; r < out.rows; ++r) {
    int x = 0;
    for (int c = 0; c < columns && r * columns + c < n; ++c) {
      const int i = r * columns + c;
      // Fitted items pack by their own width, others line up in columns. Widths 100, 200, 150 in 2
      // columns with gap 10 give x 0, 160, 0 unfitted, but 0, 110, 0 fitted.
      const int w = fit ? widths[static_cast<std::size_t>(i)] : column_w[static_cast<std::size_t>(c)];
      out.x[static_cast<std::size_t>(i)] = x;
      out.row[static_cast<std::size_t>(i)] = r;
      out.rowWidth[static_cast<std::size_t>(r)] = x + w;
      x += w + gap;
    }
    out.gridWidth = std::max(out.gridWidth, out.rowWidth[static_cast<std::size_t>(r)]);
  }
  // Unfitted full rows already span the grid, so only a short last row moves; fitted rows can each
  // shift by a different amount.
  if (centre) {
    for (int i = 0; i < n; ++i) {
      out.x[static_cast<std::size_t>(i)] +=
          (out.gridWidth - out.rowWidth[static_cast<std::size_t>(out.row[static_cast<std::size_t>(i)])]) / 2;
    }
  }
  return out;
}

void LayoutSelect(int width, int /*height*/) {
  ChoicePaging& paging = GetChoicePaging();
  // Reset before any return, so that an old page cannot affect a list that is empty or placed
  // without paging.
  paging = ChoicePaging{};
  std::vector<ChoiceEntry>& entries = GetChoiceEntries();
  if (entries.empty()) return;
  const ChoiceSettings& s = GetChoiceSettings();
  int cell_w = 0, cell_h = 0;
  CellSize(entries, &cell_w, &cell_h);
  if (IsGrid(s.EffectiveArrangement())) {
    LayoutGrid(width, cell_w, cell_h);
    return;
  }
  const int n = static_cast<int>(entries.size());
  const int x = s.layoutX >= 0 ? s.layoutX : (width - cell_w) / 2;
  if (s.layoutY >= 0) {
    Stack(&entries, x, s.layoutY, s.layoutSpacing, cell_h);
    return;
  }
  const int top = WindowTop();
  const int centred = std::max(0, (top - s.layoutSpacing * (n - 1) - cell_h * n) / 2);
  const bool any_y = std::any_of(entries.begin(), entries.end(), [](const ChoiceEntry& e) { return e.y >= 0; });
  const bool odd_h =
      std::any_of(entries.begin(), entries.end(), [&](const ChoiceEntry& e) { return e.h > 0 && e.h != cell_h; });
  // The fits assume equal heights and no fixed rows, so a list breaking either rule is simply
  // stacked from the centred top.
  if (any_y || odd_h) {
    Stack(&entries, x, centred, s.layoutSpacing, cell_h);
    return;
  }
  const int anchor_spacing = s.EffectiveAnchor().spacing;
  const int spacing = anchor_spacing >= 0 ? anchor_spacing : s.layoutSpacing;
  const ChoiceColumnFit fit = AnchorFit(n, cell_h, spacing);
  if (!fit.adjusted && anchor_spacing < 0) {
    Stack(&entries, x, centred, s.layoutSpacing, cell_h);
    return;
  }
  if (fit.perPage > 0 && s.scrollWhenOverflow) {
    // If the whole list fits one page, rows still get slots but paging stays inactive, and
    // scrolling does nothing.
    paging = ChoicePaging{fit.perPage < n, n, fit.perPage, fit.y, cell_h + fit.spacing, 0};
    PlacePagedRows(&entries, x);
    DebugPrintf("[Select] 選択肢が %d 個あり、%d 個ずつ見せて送ります", n, fit.perPage);
    return;
  }
  if (fit.doesNotFit) {
    DebugPrintf("[Select] 選択肢が %d 個あり、上部メニューとメッセージウィンドウの間に入りきりません"
                "（シナリオでページを分けてください）",
                n);
  }
  // Must precede Stack, which advances by each entry's own height; entries without one take the
  // fitted height passed to it.
  ShrinkItems(&entries, cell_h, fit.itemHeight);
  Stack(&entries, x, fit.y, fit.spacing, fit.itemHeight);
}

bool ScrollSelectPage(int delta) {
  ChoicePaging& p = GetChoicePaging();
  if (!p.active) return false;
  // With 12 rows and 8 per page firstRow stays within 0..4, so the last page is always full. A
  // move stopped by the limit returns false.
  const int first = std::clamp(p.firstRow + delta, 0, std::max(0, p.count - p.perPage));
  if (first == p.firstRow) return false;
  p.firstRow = first;
  RepositionPage();
  return true;
}

bool EnsureSelectVisible(int index) {
  ChoicePaging& p = GetChoicePaging();
  const std::vector<ChoiceEntry>& entries = GetChoiceEntries();
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size() || !p.active) return false;
  const int slot = entries[static_cast<std::size_t>(index)].pageSlot;
  if (slot < 0) return false;
  const int last_first = std::max(0, p.count - p.perPage);
  int first = p.firstRow;
  if (slot < p.firstRow) first = std::clamp(slot, 0, last_first);
  // Scrolls just far enough to make the row the last one shown: slot 9 with 8 per page gives
  // firstRow 2.
  if (slot >= p.firstRow + p.perPage) first = std::clamp(slot - p.perPage + 1, 0, last_first);
  if (first == p.firstRow) return false;
  p.firstRow = first;
  RepositionPage();
  return true;
}

bool IsSelectEntryOnPage(int index) {
  const ChoicePaging& p = GetChoicePaging();
  const std::vector<ChoiceEntry>& entries = GetChoiceEntries();
  if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return false;
  if (!p.active) return true;
  const int slot = entries[static_cast<std::size_t>(index)].pageSlot;
  // Entries outside the paged flow have slot -1 and count as shown on every page.
  return slot < 0 || (slot >= p.firstRow && slot < p.firstRow + p.perPage);
}

}  // namespace torvex
