/*
 * Moves the font settings between their stored form and the dialog's fields, and shows a font's
 * licence text. ShowFontSettingsDialog fills the fields from the current settings, hands the
 * window callbacks for families and licences, and writes back only after confirmation. The colour
 * is text in the settings and a number in the dialog, so it passes through ParseColorText on the
 * way in and FormatColorText on the way out.
 */
#include "runtime/script/font_dialog.h"

#include <cstdio>

#include "platform/font_settings_dialog.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/dialogs/missing_resource_notice.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/scenario/transitions/definition_values.h"
#include "runtime/storage/asset_bytes.h"
#include "runtime/text/font_families.h"
#include "runtime/text/font_settings.h"

namespace torvex {
namespace {

constexpr std::size_t kTitleUnits = 64;

std::vector<std::string> FamilyList() {
  std::vector<std::string> families;
  const int count = GetFontFamilyCount();
  for (int i = 0; i < count; ++i) families.push_back(GetFontFamilyAt(i));
  return families;
}

}  // namespace

std::uint32_t ParseColorText(std::string_view text) {
  if (!text.empty() && text.front() == '#') text.remove_prefix(1);
  if (text.size() != 6) return 0;
  std::uint32_t value = 0;
  // Each digit shifts the earlier ones up four bits, so "#FF8000" ends as 0xFF8000, with red in
  // the highest byte.
  for (char c : text) {
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) break;
    value = (value << 4) | static_cast<std::uint32_t>(d);
  }
  return value;
}

std::string FormatColorText(std::uint32_t rgb) {
  // Exactly '#', six digits and the terminator; the masks hold each channel to two digits, so
  // 0xFF8000 gives "#FF8000".
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
  return buffer;
}

std::string FontLicenceTitle(const std::string& family) {
  std::u16string wide = Utf8ToWide(family);
  // The dots come on top of the limit, so a cut name has 67 units.
  if (wide.size() > kTitleUnits) wide = wide.substr(0, kTitleUnits) + u"...";
  return "「" + WideToUtf8(wide) + "」のライセンス";
}

std::string ReadFontLicenceText(const std::string& display_name) {
  const std::string name = GetFontLicence(display_name);
  if (name.empty()) return {};
  std::string text;
  if (!ReadAssetBytes(name, text)) {
    ShowMissingResourceNotice(name);
    const std::string folder = DataFolderOf("font", "font");
    if (folder.empty()) return {};
    const std::string joined = folder + "/" + name;
    if (!ReadAssetBytes(joined, text)) {
      ShowMissingResourceNotice(joined);
      return {};
    }
  }
  // A file holding nothing but the mark becomes empty here, which ShowFontLicence treats like a
  // missing licence.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return text;
}

void ShowFontLicence(WindowHandle owner, const std::string& family) {
  const std::string text = ReadFontLicenceText(family);
  if (text.empty()) {
    ShowMessageBox(owner, "ライセンス", "ライセンス情報が見つかりません。", MessageBoxIcon::kInformation);
    return;
  }
  ShowFontLicenceWindow(owner, FontLicenceTitle(family), family + "の詳細情報", text);
}

bool ShowFontSettingsDialog(WindowHandle owner) {
  const FontSettings& current = GetFontSettings();
  FontDialogFields fields;
  fields.family = current.FontFamily;
  fields.quality = current.Quality;
  fields.bold = current.Bold;
  fields.drop_shadow = current.DropShadow;
  fields.outline = current.Outline;
  fields.outline_emphasis = current.OutlineEmphasis;
  fields.colour = ParseColorText(current.StyleColor);

  FontDialogSources sources;
  sources.families = FamilyList();
  sources.has_licence = [](const std::string& family) { return !GetFontLicence(family).empty(); };
  // The owner is captured by value, so the licence window opens over the same window as this
  // dialog.
  sources.show_licence = [owner](const std::string& family) { ShowFontLicence(owner, family); };
  sources.resolve_family = [](const std::string& family) { return ResolveFontFamily(family); };
  if (!ShowFontSettingsWindow(owner, &fields, sources)) return false;

  // Starts from the full current settings, so members that the dialog has no field for keep their
  // values.
  FontSettings chosen = GetFontSettings();
  chosen.FontFamily = fields.family;
  chosen.Quality = fields.quality;
  chosen.Bold = fields.bold;
  chosen.DropShadow = fields.drop_shadow;
  chosen.Outline = fields.outline;
  chosen.OutlineEmphasis = fields.outline_emphasis;
  chosen.StyleColor = FormatColorText(fields.colour);
  // Must come before the save, which reads the settings back through GetFontSettings.
  SetFontSettings(chosen);
  ApplyFontSettings();
  SaveFontSettings(GetFontSettings());
  return true;
}

}  // namespace torvex
