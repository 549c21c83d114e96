// The version view: the report shown in its own resizable modal window,
// painted by the engine (top header, tabs, the active tab's header, a body
// of rows with scroll bars, an OK button), driven by keys, wheel, thumbs and
// clicks, with the active tab copied to the clipboard on Ctrl+C. The window
// works on its own copy of the report. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/image_codec.h"
#include "platform/painted_dialog.h"
#include "platform/text_canvas.h"
#include "runtime/dialogs/version/version_report.h"
#include "runtime/dialogs/version/version_view_layout.h"

namespace torvex {

/// The display lines of one tab and their rows, built when first needed.
struct TabTextCache {
  std::vector<std::u16string> lines;
  std::vector<std::uint64_t> labelLengths;  ///< key length in UTF-16 units for a Line item
  std::int32_t maxLineWidth = -1;           ///< -1: not measured
  std::int32_t wrapWidth = -1;              ///< -1: rows not built
  std::vector<TextRow> rows;
};

class VersionView final : public PaintedDialogClient {
 public:
  /// `ownerIcon` is the owner window's own icon, shown when the icon bytes
  /// give no picture.
  VersionView(const VersionDialogModel& model, std::string iconBytes, ImageBgra ownerIcon = {});

  /// Fonts and icon for the DPI; without it the view measures at 96.
  void OnCreate(int dpi);
  void Relayout();
  void OnKeyDown(int key, std::uint32_t modifiers);
  void OnLeftButtonDown(int x, int y);
  void OnLeftButtonUp(int x, int y);
  void OnMouseMove(int x, int y);
  void OnWheel(int delta, bool horizontal, bool shift);
  /// The active tab as text with CR LF line ends.
  std::u16string CopyText();
  void CopyToClipboard();

  const TabTextCache& PrepareRows(int wrapWidth);
  std::int32_t RowCount();
  std::int32_t MaxScrollX();
  void ClampScroll();
  void ScrollRowsBy(std::int32_t rows);
  void ScrollXBy(std::int32_t pixels);
  void Paint(TextCanvas* canvas) override;

  const VersionViewLayout& layout() const { return m_layout; }
  const VersionDialogModel& model() const { return m_model; }
  std::int32_t activeTab() const { return m_activeTab; }
  std::int32_t scrollRow() const { return m_scrollRow; }
  std::int32_t scrollX() const { return m_scrollX; }
  int dpi() const { return m_dpi; }
  bool hasIconImage() const { return m_iconImage.width > 0; }

  // PaintedDialogClient
  void Attach(PaintedDialogHost* host) override;
  void Resized(int width, int height) override;
  void KeyDown(int key, std::uint32_t modifiers) override { OnKeyDown(key, modifiers); }
  void MouseButton(int x, int y, int button, bool down, bool doubleClick) override;
  void MouseMove(int x, int y) override { OnMouseMove(x, y); }
  void Wheel(int delta, bool horizontal, std::uint32_t modifiers) override;
  void CaptureLost() override { m_dragMode = 0; }

 private:
  int MulDiv(int v) const;
  void Invalidate();
  void SwitchTab(int index);
  int WrapWidth() const;
  int MeasureWith(const TextFontSpec& font, std::u16string_view text);
  std::size_t FitWith(const TextFontSpec& font, std::u16string_view text, int width);
  void DrawHeaderBlock(TextCanvas* canvas, const ViewRect& rect, const ViewRect& icon, const std::string& title,
                       const std::string& subtitle);
  void DrawTextInRect(TextCanvas* canvas, const TextFontSpec& font, std::uint32_t colour, std::u16string_view text,
                      const ViewRect& rect, bool centred);

  VersionDialogModel m_model;
  std::string m_iconBytes;
  PaintedDialogHost* m_host = nullptr;
  int m_dpi = 96;
  TextFontSpec m_bodyFont, m_bodyBoldFont, m_uiFont, m_headFont;
  ImageBgra m_iconImage;
  ImageBgra m_ownerIcon;
  std::unique_ptr<TextCanvas> m_measure;
  VersionViewLayout m_layout;
  std::vector<TabTextCache> m_tabCaches;
  std::int32_t m_clientWidth = 0, m_clientHeight = 0;
  std::int32_t m_activeTab = 0;
  std::int32_t m_scrollRow = 0;
  std::int32_t m_scrollX = 0;
  std::int32_t m_dragMode = 0;
  std::int32_t m_dragStart = 0;
  std::int32_t m_dragStartScroll = 0;
  bool m_buttonHot = false;
  bool m_buttonPressed = false;
};

/// Shows the report modally over the main window; true when it was shown
/// and closed (OK, Enter, Escape, the close box or a right click).
bool ShowVersionDialog(const VersionDialogModel& model, const std::string& iconBytes);

}  // namespace torvex
