/*
 * Collects the facts about the engine, the work, the executable and the machine that the version
 * report shows, all as text. GetVersionInfoValue picks a fact by key and calls the other functions
 * for it; the two list functions also feed the report's "list" command entry by entry. The
 * executable's digest is kept in a function static after its first request. A title, size, digest
 * or screen text that cannot be obtained comes back empty, while the work version falls back to
 * "1.0.0".
 */
#include "runtime/dialogs/version/version_info_sources.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/module.h"
#include "platform/os_version.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/core/localization.h"
#include "runtime/core/shell/engine_app.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/dialogs/app_version_export.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/render/render_core.h"
#include "runtime/save/location/save_location.h"
#include "runtime/storage/pack_archive.h"

namespace torvex {
namespace {

constexpr std::string_view kDebugSuffix = " [Debug Mode |";
// The executable is hashed in pieces of this size, so memory use does not grow with the file.
constexpr std::size_t kHashChunk = 65536;

// Accepts both kinds of slash. A path without one is returned whole, and one that ends in a slash
// gives an empty name.
std::string FileNameOf(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string WorkVersion() {
  const char16_t* configured = GetConfiguredAppVersionW();
  return configured != nullptr && *configured != u'\0' ? WideToUtf8(configured) : std::string("1.0.0");
}

// Raised once the file has opened, before any byte is read. The static in GetExeSha256Hex runs the
// computation once, so this stays at 0 or 1.
int g_exe_hash_reads = 0;

std::string ComputeExeSha256() {
  const std::string path = GetExePath();
  if (path.empty()) return {};
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  ++g_exe_hash_reads;
  Sha256Stream hasher;
  std::vector<std::uint8_t> chunk(kHashChunk);
  std::uint64_t total = 0;
  while (file) {
    file.read(reinterpret_cast<char*>(chunk.data()), static_cast<std::streamsize>(chunk.size()));
    std::streamsize got = file.gcount();
    // The last, short read sets the stream's fail state yet still delivers bytes, so the count
    // decides, not the stream. A file of 100000 bytes comes as 65536 and then 34464, after which
    // the loop ends.
    if (got <= 0) break;
    if (!hasher.Update(ByteSpan(chunk.data(), static_cast<std::size_t>(got)))) return {};
    total += static_cast<std::uint64_t>(got);
  }
  std::uint8_t digest[32];
  // Without the test for zero bytes, a file that opens but yields nothing would show the
  // valid-looking digest of empty input.
  if (total == 0 || !hasher.Finish(digest)) return {};
  return BytesToHex(digest, sizeof digest);
}

}  // namespace

std::string Sha256Hex(std::string_view bytes) {
  std::uint8_t digest[32];
  if (!Sha256(ByteSpan(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), digest)) return {};
  return BytesToHex(digest, sizeof digest);
}

std::string GetExeSha256Hex() {
  // Initialised by the first call, with other threads waiting until it is done. A failure is kept
  // as well: an empty digest is not tried again in this process.
  static const std::string digest = ComputeExeSha256();
  return digest;
}

int ExeSha256ReadCount() { return g_exe_hash_reads; }

std::string GetExeSizeText() {
  const std::int64_t size = GetFileSizeOf(GetExePath());
  return size > 0 ? std::to_string(size) : std::string();
}

// Reads by fixed position: the month at 0, the day at 4, the year from 7. "Jan  5 2025" with
// "09:07:33" gives "2025-01-05 09:07", as "%.5s" drops the seconds. An unknown month is written as
// 00.
std::string FormatBuildDate(std::string_view date, std::string_view time) {
  static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int month = 0;
  for (int i = 0; i < 12; ++i)
    if (date.substr(0, 3) == kMonths[i]) month = i + 1;
  // "Mmm dd yyyy": the day may be written with a leading space.
  int day = 0, year = 0;
  // std::min keeps substr from throwing when the date is shorter than its usual form; the missing
  // numbers then stay 0.
  for (char c : date.substr(std::min<std::size_t>(4, date.size()), 2))
    if (c >= '0' && c <= '9') day = day * 10 + (c - '0');
  for (char c : date.substr(std::min<std::size_t>(7, date.size())))
    if (c >= '0' && c <= '9') year = year * 10 + (c - '0');
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %.5s", year, month, day, std::string(time).c_str());
  return text;
}

// No link time stamp on Linux: the compile date of this file stands for it.
std::string GetBuildDateText() { return FormatBuildDate(__DATE__, __TIME__); }

std::string GetOsVersionText() {
  const std::string name = GetOsName();
  const std::string release = GetOsRelease();
  if (name.empty()) return release;
  return release.empty() ? name : name + " " + release;
}

std::string GetWorkTitle() {
  if (HostWindow::Get() == nullptr) return {};
  MainWindow* window = EngineApp::Instance().main_window();
  if (window == nullptr || window->platform() == nullptr) return {};
  std::string title = window->platform()->Title();
  std::u16string wide = Utf8ToWide(title);
  // The limit counts UTF-16 units, hence the conversion; cutting at 511 bytes of UTF-8 would leave
  // only about 170 Japanese characters.
  if (wide.size() > 511) title = WideToUtf8(std::u16string_view(wide).substr(0, 511));
  std::size_t marker = title.find(kDebugSuffix);
  // Everything from the marker on is dropped, so "Demo [Debug Mode | x]" becomes "Demo".
  if (wide.size() > 13 && marker != std::string::npos) title.resize(marker);
  return title;
}

std::string GetScreenInfoText() {
  WindowHandle window = HostWindow::Get();
  if (window == nullptr) return {};
  DesktopRect client, monitor;
  if (!GetClientAndMonitorRects(window, &client, &monitor)) return {};
  std::string text = std::to_string(client.width) + " x " + std::to_string(client.height);
  // An empty monitor rectangle leaves out only the bracketed part; the client size is still
  // reported.
  if (!monitor.Empty())
    text += " (monitor " + std::to_string(monitor.width) + " x " + std::to_string(monitor.height) + ")";
  return text;
}

// "packs.count" is the size of this list, so packs that failed to load are counted too.
std::vector<VersionListEntry> ListPacksForReport() {
  std::vector<VersionListEntry> entries;
  for (const std::string& path : PackArchive::Instance().GetMountedPackPaths())
    entries.emplace_back(FileNameOf(path), "loaded");
  for (const PackLoadFailure& failure : PackArchive::Instance().GetPackLoadFailures())
    entries.emplace_back(FileNameOf(failure.path), "not loaded");
  return entries;
}

std::vector<VersionListEntry> ListModulesForReport() {
  std::vector<VersionListEntry> entries;
  std::string folder = GetExeDirectory();
  if (!folder.empty()) {
    // The closing slash keeps a sibling folder from matching: "/opt/game/" is no prefix of
    // "/opt/game2/lib.so".
    folder += '/';
    const std::string folder_lower = AsciiToLower(folder);
    for (const std::string& path : ListLoadedModulePaths()) {
      if (AsciiToLower(path).compare(0, folder_lower.size(), folder_lower) != 0) continue;
      // Lowering ASCII letters keeps the length, so the folder's size also cuts the path in its
      // original case.
      entries.emplace_back(path.substr(folder.size()), std::string());
    }
  }
  for (const std::string& name : GetLoadedPluginNames()) {
    // A plug-in may be recorded by its file name or by a name that MapLibraryFileName turns into
    // one. Both are compared without case, so a library already found above is not listed twice.
    const bool listed = std::any_of(entries.begin(), entries.end(), [&name](const VersionListEntry& entry) {
      return EqualsNoCase(FileNameOf(entry.first), name) || EqualsNoCase(FileNameOf(entry.first), MapLibraryFileName(name));
    });
    if (!listed) entries.emplace_back(name, std::string());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Keys are case-sensitive. An unknown key and a fact that cannot be read both give an empty text,
// so the caller cannot tell them apart. The first "exe.sha256" request reads the whole executable,
// and the two counts build their full lists each time.
std::string GetVersionInfoValue(std::string_view key) {
  if (key == "engine.name") return "TORVEX Engine";
  if (key == "engine.version") return "1.1.0.0";
  if (key == "engine.copyright") return "Copyright (C) TORVEX Project. All rights reserved.";
  if (key == "engine.company") return "TORVEX Project";
  if (key == "work.version") return WorkVersion();
  if (key == "work.id") return WideToUtf8(GetSaveDataId());
  if (key == "work.title") return GetWorkTitle();
  if (key == "language") return CurrentLanguageCode();
  if (key == "platform") return "Linux";
  if (key == "exe.name") return FileNameOf(GetExePath());
  if (key == "exe.sha256") return GetExeSha256Hex();
  if (key == "exe.size") return GetExeSizeText();
  if (key == "build.date") return GetBuildDateText();
  if (key == "os") return GetOsVersionText();
  if (key == "screen") return GetScreenInfoText();
  if (key == "renderer") return "Vulkan";
  if (key == "gpu") return GetRenderCore().GetAdapterDescription();
  if (key == "packs.count") return std::to_string(ListPacksForReport().size());
  if (key == "plugins.count") return std::to_string(ListModulesForReport().size());
  return {};
}

// The colon test looks only at the second character, so "C:work" counts as absolute even without a
// slash.
bool IsAbsoluteReportPath(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':') return true;
  return !path.empty() && (path[0] == '\\' || path[0] == '/');
}

}  // namespace torvex
