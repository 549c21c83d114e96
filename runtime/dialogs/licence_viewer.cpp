/*
 * Shows two texts as tabs of one window, taken either straight from the caller or from files. The
 * file route resolves each path against the program's folder, tries the asset bytes before the
 * disk, and stops with a warning box at the first text it cannot read. Both routes end in
 * ShowTabbedTextDialog, which evens out the line breaks and places the window, so callers may pass
 * any mix of CR, LF and CRLF.
 */
#include "runtime/dialogs/licence_viewer.h"

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "platform/info_windows.h"
#include "platform/os_version.h"
#include "platform/text.h"
#include "runtime/core/exe_folder.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/dialogs/app_version_export.h"
#include "runtime/storage/asset_bytes.h"

namespace torvex {
namespace {

constexpr int kLicenceWindowWidth = 760;
constexpr int kLicenceWindowHeight = 540;

std::string LicenceTitle(const std::string& title) { return title.empty() ? std::string("ライセンス") : title; }

// Centred in the work area of the owner's screen, its top-left corner kept
// inside the area (not scaled for DPI).
DesktopRect LicenceWindowPlacement(WindowHandle owner) {
  // Preset to a window-sized area at the origin: if the call leaves it untouched, the window lands
  // at (0,0).
  DesktopRect work{0, 0, kLicenceWindowWidth, kLicenceWindowHeight};
  GetWorkArea(owner, &work);
  // A 1920x1040 area at the origin gives (580,250). In an area 700 wide the centred x would be
  // -30, so max holds it at the left edge.
  return {std::max(work.x, work.x + (work.width - kLicenceWindowWidth) / 2),
          std::max(work.y, work.y + (work.height - kLicenceWindowHeight) / 2), kLicenceWindowWidth,
          kLicenceWindowHeight};
}

bool WarnUnreadableLicence(const std::string& title, const std::string& disk_path) {
  BlockingSection blocking;
  NestedPump nested;
  ShowMessageBox(HostWindow::Get(), title, "ライセンスファイルを開けませんでした。\n\n" + disk_path,
                 MessageBoxIcon::kWarning);
  return false;
}

}  // namespace

std::string NormalizeLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      // Steps over the LF of a CRLF pair, which would otherwise come out as a second break.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

std::string ResolveBesideExe(std::string_view path) {
  std::string normal(path);
  std::replace(normal.begin(), normal.end(), '\\', '/');
  // Tested after the backslashes are turned, so a path starting with a backslash also skips the
  // join.
  if (!normal.empty() && normal.front() == '/') return normal;
  return JoinPath(ScriptExeDirectory(), normal);
}

bool ReadTextAsset(std::string_view path, std::string_view disk_path, std::string* text) {
  std::string bytes;
  const bool read = (!path.empty() && ReadAssetBytes(path, bytes)) ||
                    (!disk_path.empty() && ReadWholeFileText(MakeLongPath(disk_path), &bytes));
  if (!read) return false;
  // Drops a UTF-8 byte order mark so that it does not become part of the shown text; `text` is
  // written only on success.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  *text = std::move(bytes);
  return true;
}

std::string BuildLicenceSystemPage() {
  std::string page = "TORVEX\r\n";
  if (const char16_t* version = GetConfiguredAppVersionW(); version != nullptr && *version != u'\0') {
    page += WideToUtf8(version) + "\r\n";
  }
  page += "\r\n";
  page += GetOsName() + "\r\n";
  if (const std::string release = GetOsRelease(); !release.empty()) page += release + "\r\n";
  return page;
}

bool ShowTabbedTextDialog(WindowHandle owner, const std::string& title, const std::string& name1,
                          const std::string& text1, const std::string& name2, const std::string& text2) {
  const std::vector<TabbedTextPage> pages = {{name1, NormalizeLineBreaks(text1)}, {name2, NormalizeLineBreaks(text2)}};
  BlockingSection blocking;
  NestedPump nested;
  return ShowTabbedTextWindow(owner, title, pages, LicenceWindowPlacement(owner));
}

bool ShowLicenseEmbedded(const std::string& title, const std::string& name1, const std::string& text1,
                         const std::string& name2, const std::string& text2) {
  return ShowTabbedTextDialog(HostWindow::Get(), LicenceTitle(title), name1, text1, name2, text2);
}

bool ShowLicenseFromFile(const std::string& title, const std::string& name1, const std::string& path1,
                         const std::string& name2, const std::string& path2) {
  const std::string caption = LicenceTitle(title);
  const std::string disk1 = ResolveBesideExe(path1);
  std::string text1;
  if (!ReadTextAsset(path1, disk1, &text1)) return WarnUnreadableLicence(caption, disk1);
  std::string text2;
  // Without a second path the tab holds the generated system page, so only a named file can fail
  // here.
  if (path2.empty()) {
    text2 = BuildLicenceSystemPage();
  } else if (const std::string disk2 = ResolveBesideExe(path2); !ReadTextAsset(path2, disk2, &text2)) {
    return WarnUnreadableLicence(caption, disk2);
  }
  return ShowTabbedTextDialog(HostWindow::Get(), caption, name1, text1, name2.empty() ? "system" : name2, text2);
}

}  // namespace torvex
