// The facts a version report can show: fixed engine texts, the work, the
// executable, the system, the screen, the packs and the loaded modules.
// Each is read from the live state when asked, except the executable's
// digest, which is computed once per process.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvex {

using VersionListEntry = std::pair<std::string, std::string>;  ///< name, value

/// The value of an `info` key; empty for a key that has none.
std::string GetVersionInfoValue(std::string_view key);

/// Mounted packs ("loaded"), then packs that failed to mount ("not loaded").
std::vector<VersionListEntry> ListPacksForReport();
/// Libraries loaded from inside the executable's folder (path relative to
/// it, version empty: Linux libraries carry no version record), plus plug-in
/// names the loader recorded that none of them matches; sorted by bytes.
std::vector<VersionListEntry> ListModulesForReport();

/// The main window's caption without the debug-mode suffix; empty without one.
std::string GetWorkTitle();
/// "1280 x 720 (monitor 1920 x 1080)"; empty without a main window.
std::string GetScreenInfoText();
/// The compile date and time, "YYYY-MM-DD HH:MM".
std::string GetBuildDateText();
/// Compile date and time texts as __DATE__ and __TIME__ write them.
std::string FormatBuildDate(std::string_view date, std::string_view time);
/// The kernel name and release ("Linux 6.1.0-18-amd64"); empty when unknown.
std::string GetOsVersionText();
/// 64 lower-case hex digits of the executable's SHA-256, read once.
std::string GetExeSha256Hex();
/// How many times the executable has been read for its digest (tests).
int ExeSha256ReadCount();
/// The executable's size in bytes as decimal text; empty when unreadable.
std::string GetExeSizeText();
/// Lower-case hex SHA-256 of the bytes; empty when hashing fails.
std::string Sha256Hex(std::string_view bytes);

/// Starts with '/' or '\', or has a colon as its second character.
bool IsAbsoluteReportPath(std::string_view path);

}  // namespace torvex
