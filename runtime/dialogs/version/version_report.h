// The version report that scripts build through the object VersionDialog:
// one process-wide document of tabs, headers and rows, bounded in size, that
// `show` hands to the version view. Main thread only; no lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dialogs/version/version_dialog_style.h"

namespace torvex {

enum class VersionDialogItemKind : std::int32_t { Text = 0, Heading = 1, Line = 2, Blank = 3 };

struct VersionDialogItem {
  VersionDialogItemKind kind = VersionDialogItemKind::Text;
  std::string text;   ///< the line, or the key of a Line
  std::string value;  ///< the value of a Line
};

struct VersionDialogTab {
  std::string name;
  bool hasHeader = false;
  std::string headerTitle;
  std::string headerSubtitle;
  std::vector<VersionDialogItem> items;
};

inline constexpr std::size_t kVersionDialogMaxTabs = 16;
inline constexpr std::size_t kVersionDialogMaxItems = 50000;
inline constexpr std::uint64_t kVersionDialogMaxBytes = 8388608;

class VersionDialogModel final {
 public:
  /// The document the script object builds.
  static VersionDialogModel& Instance();

  void Reset();
  /// False when 16 tabs exist; the name keeps at most 64 bytes.
  bool AddTab(std::string_view name);
  /// The last tab, after adding "version" when there is none.
  VersionDialogTab& CurrentTab();
  /// False when the current tab holds 50000 items or the item would take
  /// the report past 8 MiB (text + value + 8 bytes an item).
  bool AddItem(VersionDialogItem item);
  void AddLine(std::string_view key, std::string_view value);
  /// One item per line of the text (LF or CR LF); empty lines are Blank.
  void AddTextLines(std::string_view text, VersionDialogItemKind kind);
  void SetTabHeader(std::string_view title, std::string_view subtitle);
  void SetTopHeader(std::string_view title, std::string_view subtitle);
  /// At least one tab; minimum sizes no larger than the size; the first
  /// tab when `initialTab` names none.
  void Normalize();

  VersionDialogStyle style;
  std::vector<VersionDialogTab> tabs;
  bool hasTopHeader = false;
  std::string topHeaderTitle;
  std::string topHeaderSubtitle;
  std::uint64_t usedBytes = 0;

 private:
  bool ItemFits(const VersionDialogItem& item);
};

/// Tabs become four spaces, CR and other control bytes are dropped, and the
/// result keeps at most 8192 bytes on a character boundary.
std::string SanitizeReportText(std::string_view text);

/// What the script object answers: false when the method is not one of
/// the object's (names compared exactly).
bool RunVersionDialogCommand(const std::string& method, const std::vector<std::string>& args, std::string* answer);
/// The entry of both script dispatchers.
bool VersionDialogCommand(const std::string& method, const std::vector<std::string>& args, std::string* answer);

/// The icon bytes `show` looks up for `iconImage`: the name, then its stem
/// with ".vkc", then with ".png"; empty for an unsafe name or none found.
std::string LoadVersionDialogIconBytes(std::string_view iconImage);

}  // namespace torvex
