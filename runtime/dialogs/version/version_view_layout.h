// Geometry of the version view: where the top header, tabs, header, body,
// scroll bars and OK button go for a client size and DPI scale, how a line
// is cut into rows for a wrap width, and where a scroll thumb sits. Pure
// functions over measuring callbacks, so they run without a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

class VersionDialogModel;

/// x, y, width, height in client pixels; an absent part is all zero.
struct ViewRect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  bool Contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
  bool operator==(const ViewRect&) const = default;
};

struct VersionViewLayout {
  std::vector<ViewRect> tabs;  ///< empty with fewer than two tabs
  ViewRect topHeader, topHeaderIcon;
  ViewRect tabBar;
  ViewRect content;
  ViewRect header, headerIcon;
  ViewRect body;
  std::int32_t textOriginX = 0, textOriginY = 0;
  std::int32_t viewportWidth = 0, viewportHeight = 0;
  ViewRect vscroll, hscroll;
  ViewRect okButton;
  ViewRect sizeGrip;
  std::int32_t lineHeight = 17;
  std::int32_t linesPerPage = 1;
};

/// Width of a text set in one line at the pixel size.
using VersionMeasureText = std::function<int(std::string_view text, int pixelSize)>;
/// The active tab's content size when laid out to the wrap width.
using VersionMeasureContent = std::function<void(int wrapWidth, int* contentWidth, int* contentHeight)>;

/// Overwrites every field of the layout.
void ComputeVersionViewLayout(VersionViewLayout* layout, const VersionDialogModel& model, int activeTab, int width,
                              int height, float scale, const VersionMeasureText& measureText,
                              const VersionMeasureContent& measureContent);

/// The thumb inside a scroll track for page rows (or pixels) out of total
/// at the position; all zero when everything fits.
ViewRect ComputeScrollThumb(const ViewRect& track, bool vertical, std::int64_t page, std::int64_t total,
                            std::int64_t position);

struct TextRow {
  std::size_t line = 0;
  std::size_t first = 0;  ///< UTF-16 units into the line
  std::size_t count = 0;
};

/// How many units of the text, from its start, fit into the width.
using VersionFitText = std::function<std::size_t(std::u16string_view text, int width)>;

/// Appends the rows of one line wrapped to the width: a row ends where the
/// width ends (anywhere, so text without spaces such as Japanese breaks
/// mid-run), moved back to just after a space within 23 units before the
/// break, and never between the halves of a surrogate pair.
void WrapLineRows(std::size_t lineIndex, std::u16string_view line, int wrapWidth, const VersionFitText& fit,
                  std::vector<TextRow>* rows);

/// v x scale rounded as the layout rounds (halves up).
std::int32_t ScaleViewPixels(std::int32_t v, float scale);

}  // namespace torvex
