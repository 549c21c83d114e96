// The message-font settings dialog and the font licence viewer; std types
// only. Main thread only; both are modal and pump messages themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace torvex {

using WindowHandle = void*;

/// What the dialog edits.
struct FontDialogFields {
  std::string family;
  int quality = 5;  ///< 3, 4, 5 or 6 (any other opens as 6)
  bool bold = false;
  bool drop_shadow = false;
  bool outline = false;
  bool outline_emphasis = false;
  std::uint32_t colour = 0;  ///< style colour 0x00RRGGBB
};

struct FontDialogSources {
  std::vector<std::string> families;
  /// Whether the family has a licence text (enables the licence button).
  std::function<bool(const std::string& family)> has_licence;
  /// The licence button: shows the licence of the family.
  std::function<void(const std::string& family)> show_licence;
  /// The face that draws a family name in the preview.
  std::function<std::string(const std::string& family)> resolve_family;
};

/// Runs the settings dialog ("フォント設定") over `owner`. True with the fields
/// read back from the controls when the player confirmed; false and the
/// fields unchanged otherwise (also without a GUI). An empty family list
/// keeps the family.
bool ShowFontSettingsWindow(WindowHandle owner, FontDialogFields* fields, const FontDialogSources& sources);

/// The read-only licence viewer: `title` as caption, `footer` under the text.
void ShowFontLicenceWindow(WindowHandle owner, const std::string& title, const std::string& footer,
                           const std::string& text);

/// The smoothing choices in their order: "AAなし", "2サンプリング", ...
int FontQualityIndex(int quality);
int FontQualityOfIndex(int index);

}  // namespace torvex
