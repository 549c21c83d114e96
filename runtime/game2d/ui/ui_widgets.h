// The widgets the 2D modes' screens are built from: the frame's menu input,
// a cache of rasterised texts, a window that opens and closes, a menu list,
// a timed pop-up and the touch players' back button in the screen's corner.
// Everything draws through an IRpgDrawContext. Main thread only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/game2d/ui_input_state.h"

namespace torvex {

class IRpgDrawContext;
class IRpgUiModel;

/// The pointer went down this frame inside the corner button.
bool UiHitsCornerButton(const UiInputState& input, IRpgDrawContext* dc, std::int32_t text_size);

enum class UiTextAlign : std::int32_t { kLeft = 0, kCentre = 1, kRight = 2 };

/// One page of the text atlas: a canvas filled shelf by shelf.
struct UiTextAtlasPage {
  std::int32_t canvas = 0;
  std::int32_t width = 0, height = 0;
  std::int32_t shelfTop = 0, shelfHeight = 0, shelfX = 0;
  bool single = false;  ///< made for one text too large for a shared page
  std::uint64_t frame = 0, lastUse = 0;
};

/// Texts rasterised once and packed into atlas canvases of one draw
/// context, found by text and size. Pages are 1024 x 1024 (a text 1024
/// pixels or more in a direction gets a page of its own size) and live
/// within a byte budget: when a new page would exceed it, the least
/// recently used page not drawn in the current frame goes with its texts.
/// A change of the context's generation forgets everything (the context
/// dropped the canvases already).
class UiTextCache {
 public:
  static constexpr std::int32_t kPageSize = 1024;
  struct Entry {
    std::int32_t canvas = 0;  ///< the page's canvas; 0: nothing to draw
    float x = 0, y = 0;       ///< the text's corner inside the canvas
    std::int32_t width = 0, height = 0;
  };
  struct FrameStats {
    std::int32_t layouts = 0;
    double ms = 0;
  };
  /// The cached text; rasterised and packed on a miss; all zero for an
  /// empty text, a size of 0 or less or a failure (tried again next time).
  Entry GetEntry(IRpgDrawContext* dc, std::string_view text, std::int32_t size);
  float TextWidth(IRpgDrawContext* dc, std::string_view text, std::int32_t size);
  /// Draws the text unscaled with its top-left at (x less the alignment's
  /// share of its width, y); the width drawn, 0 when nothing was.
  float DrawText(IRpgDrawContext* dc, std::string_view text, std::int32_t size, float x, float y,
                 std::uint32_t colour, std::int32_t layer, UiTextAlign align);
  /// Forgets every text and page without releasing their canvases.
  void Clear();
  /// Releases the page canvases through `dc` when they belong to its
  /// current generation, then forgets every text and page.
  void ReleaseAll(IRpgDrawContext* dc);
  /// The rasterisations since the last call and their time; starts the
  /// next frame (pages used in the current frame are never evicted).
  FrameStats TakeFrameStats();

  std::size_t Size() const { return m_entries.size(); }
  const std::vector<UiTextAtlasPage>& Pages() const { return m_pages; }
  std::uint64_t LayoutsTotal() const { return m_layoutsTotal; }

 private:
  struct Stored {
    Entry entry;
    std::int32_t page = 0;
  };
  void Forget();
  /// A place for w x h pixels: the page index and the corner; false when no
  /// canvas could be made.
  bool AllocateRect(IRpgDrawContext* dc, std::int32_t w, std::int32_t h, std::size_t* page, std::int32_t* x,
                    std::int32_t* y);
  bool EvictPage(IRpgDrawContext* dc);
  std::unordered_map<std::string, Stored> m_entries;  ///< key: the size in decimal, 0x1F, the text
  std::vector<UiTextAtlasPage> m_pages;
  std::vector<std::uint8_t> m_scratch;
  /// The canvases' bytes at most before the least recently used page goes.
  static constexpr std::uint64_t kByteBudget = 16u * 1024u * 1024u;
  bool m_hasGeneration = false;
  std::int32_t m_generation = 0;
  std::uint64_t m_useTick = 0, m_frameNumber = 1, m_layoutsTotal = 0;
  std::int32_t m_layoutsThisFrame = 0;
  double m_msThisFrame = 0;
};

/// A panel that opens from its vertical centre over 0.1 s; drawn from a
/// nine-part skin, one stretched skin image or as a flat panel.
class UiWindow {
 public:
  float x = 0, y = 0, width = 0, height = 0;
  std::uint32_t colour = 0xC0301010u;  ///< the flat panel's colour

  void SetUiRect(float rx, float ry, float rwidth, float rheight);
  /// A changed name is looked up again at the next draw; a border of 0 or
  /// less is 8.
  void SetSkin(const std::string& name, std::int32_t border);
  void Open() { m_open = true; }
  void Close() { m_open = false; }
  /// Closed with no closing animation, for a window whose run ends now and
  /// draws no more frames to close it in.
  void CloseNow() {
    m_open = false;
    m_openness = 0;
  }
  /// Moves the openness towards the target by dt / 0.1; the openness.
  float Animate(float dt);
  bool IsSettled() const { return m_openness == (m_open ? 1.0f : 0.0f); }
  bool IsOpen() const { return m_open; }
  bool IsFullyOpen() const { return m_open && m_openness >= 1.0f; }
  float Openness() const { return m_openness; }
  void Draw(IRpgDrawContext* dc, std::int32_t layer);

 private:
  void ResolveSkin(IRpgDrawContext* dc);
  std::string m_skin;
  std::int32_t m_border = 8;
  bool m_open = false;
  float m_openness = 0;
  bool m_skinResolved = false;
  std::int32_t m_skinGeneration = 0;
  std::int32_t m_wholeSkin = 0;
  std::int32_t m_parts[9] = {};
};

struct UiMenuItem {
  std::string label;
  std::string value;  ///< drawn right-aligned in the row; empty: nothing
  std::string icon;   ///< image drawn before the label; empty: none
  bool enabled = true;
  std::string key;  ///< the owner's name of the item; never drawn
};

enum UiMenuResult : std::int32_t { kUiMenuNone = 0, kUiMenuMoved = 1, kUiMenuDecided = 2, kUiMenuCancelled = 3 };

/// The cursor bar: white, brighter with focus 1 than with 0.
void DrawMenuCursor(IRpgDrawContext* dc, float x, float y, float width, float height, std::int32_t layer,
                    float focus);

/// A list of items in rows (and columns) with a cursor, scrolled so that
/// the cursor shows. Keys move the cursor, decide and cancel; the wheel and
/// a drag scroll; a click decides the item under it; on touch the first tap
/// selects and a tap on the selected item decides, unless a single tap is
/// set to decide. Moves never wrap around.
class UiMenuList {
 public:
  bool focused = true;     ///< the list has the focus: a brighter cursor bar
  bool showCursor = true;  ///< the cursor bar is drawn

  void SetItems(std::vector<UiMenuItem> items);
  void SetCursor(std::int32_t index);
  void SetColumns(std::int32_t columns);
  void SetVisibleRows(std::int32_t rows);
  void SetTapDecides(bool on) { m_tapDecides = on; }
  /// The item area is the rectangle inset by 16 pixels; rows are 1.5 x the
  /// size (24 when below 1) high; with `fit_rows` the visible rows follow
  /// the area's height. The size used.
  std::int32_t Layout(float x, float y, float width, float height, std::int32_t text_size, bool fit_rows);
  UiMenuResult Update(const UiInputState& input, IRpgDrawContext* dc);
  /// The visible items and the scroll marks, while the window is fully open.
  void Draw(IRpgDrawContext* dc, UiTextCache* cache, const UiWindow& window, std::int32_t text_size,
            std::int32_t layer);
  /// The visible item under the point, -1 when none.
  std::int32_t HitTest(float px, float py) const;
  /// The cell of a visible item; false when it is not visible.
  bool ItemRect(std::int32_t index, float* x, float* y, float* width, float* height) const;
  /// The cursor's item; null when the list is empty.
  const UiMenuItem* SelectedItem() const;
  /// The largest first visible index: the rows beyond the visible ones
  /// times the columns.
  std::int32_t MaxFirstIndex() const;
  /// The least scroll that shows the cursor's row.
  void ScrollToCursor();
  /// Scrolls by rows (negative: up) and pulls the cursor into view, keeping
  /// its column. No sound.
  void ScrollRows(std::int32_t rows);
  /// Moves the cursor (clamped to the items) with the "cursor" sound; true
  /// when it moved.
  bool MoveCursor(std::int32_t index, IRpgDrawContext* dc);
  /// Decided with "decide" for an enabled item; None with "buzzer" for a
  /// disabled one, without a sound when the list is empty.
  UiMenuResult Decide(IRpgDrawContext* dc);

  std::int32_t Cursor() const { return m_cursor; }
  std::int32_t FirstIndex() const { return m_first; }
  std::int32_t Columns() const { return m_columns; }
  std::int32_t VisibleRows() const { return m_visibleRows; }
  float RowHeight() const { return m_rowHeight; }
  std::int32_t Count() const { return static_cast<std::int32_t>(m_items.size()); }
  const std::vector<UiMenuItem>& Items() const { return m_items; }

 private:
  void ClampCursor();

  std::vector<UiMenuItem> m_items;
  std::int32_t m_columns = 1, m_visibleRows = 8, m_cursor = 0, m_first = 0;
  bool m_tapDecides = false;
  float m_areaX = 0, m_areaY = 0, m_areaWidth = 0, m_areaHeight = 0, m_rowHeight = 36;
  bool m_pressed = false, m_dragging = false;
  std::int32_t m_pressIndex = -1, m_firstAtPress = 0;
  float m_pressY = 0, m_wheelAccum = 0;
  float m_lastPointerX = -1, m_lastPointerY = -1;
};

/// A window at the top of the screen with a few lines, for some seconds or
/// until the player dismisses it.
class UiPopupMessage {
 public:
  UiWindow window;
  /// Seconds of 0 or less wait for the player.
  void Show(const std::string& text, float seconds);
  /// Gone at once.
  void Hide();
  /// False once it has gone.
  bool Update(const UiInputState& input, float dt);
  void Draw(IRpgDrawContext* dc, UiTextCache* cache, std::int32_t text_size, std::int32_t layer);
  bool IsShown() const { return m_shown; }
  float Remaining() const { return m_remaining; }

 private:
  std::vector<std::string> m_lines;
  // The lines as drawn: a line wider than the window's room broken where it
  // no longer fits, made again when the room or the size changes.
  std::vector<std::string> m_rows;
  float m_rowsRoom = -1;
  std::int32_t m_rowsSize = 0;
  std::size_t m_rowsMax = 0;
  float m_remaining = 0;
  bool m_untilDismissed = false;
  bool m_shown = false;
};

/// The back button: 5 x 2 text sizes, 16 pixels from the bottom-right.
void CornerButtonRect(IRpgDrawContext* dc, std::int32_t text_size, float* x, float* y, float* width, float* height);
/// Draws it with the label centred; the label's width.
float DrawCornerButton(IRpgDrawContext* dc, UiTextCache* cache, std::string_view label, std::int32_t text_size,
                       std::int32_t layer);

/// Lines split at a line feed and at backslash-n; carriage returns dropped;
/// always at least one line.
std::vector<std::string> SplitUiLines(std::string_view text);
/// The keys and texts of the built-in UI terms, in table order.
struct UiTermRow {
  std::string_view key;
  std::string_view text;
};
std::span<const UiTermRow> DefaultUiTerms();
/// A built-in UI term; empty for a key without one.
std::string DefaultUiTerm(std::string_view key);
/// The model's text for the key, else the built-in one, else the key
/// itself. A null model has no texts.
std::string ResolveUiTerm(IRpgUiModel* model, std::string_view key);
/// A term template with {a}, {b}, {n} and {item} filled in once each place
/// they appear; any other brace text, and a "{" with no "}", stays as written.
std::string FormatTerm(std::string_view templ, std::string_view a, std::string_view b, std::int32_t n,
                       std::string_view item);

}  // namespace torvex
