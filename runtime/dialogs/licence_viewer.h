// The licence viewer: two pages of text (the work's terms, the notices of
// the libraries it ships) in a tabbed read-only window owned by the main
// window, given directly or read from files (packs first, then beside the
// executable). Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "platform/window.h"

namespace torvex {

/// The two pages given as texts; an empty title becomes "ライセンス".
/// True once the window was shown and closed.
bool ShowLicenseEmbedded(const std::string& title, const std::string& name1, const std::string& text1,
                         const std::string& name2, const std::string& text2);
/// The two pages read from files; an empty second path gives the system
/// page, an empty second name "system". A file that cannot be read gives a
/// warning naming its disk path and false, before any window opens.
bool ShowLicenseFromFile(const std::string& title, const std::string& name1, const std::string& path1,
                         const std::string& name2, const std::string& path2);
/// The window itself (each text's breaks made CR LF); false when it could
/// not be shown.
bool ShowTabbedTextDialog(WindowHandle owner, const std::string& title, const std::string& name1,
                          const std::string& text1, const std::string& name2, const std::string& text2);

/// Every CR LF, lone CR and lone LF becomes CR LF.
std::string NormalizeLineBreaks(std::string_view text);
/// A relative path taken beside the executable (`\` read as `/`); an
/// absolute one unchanged.
std::string ResolveBesideExe(std::string_view path);
/// The text through the packs and the storage resolver with the path as
/// given, else from the disk path; a UTF-8 byte-order mark dropped.
bool ReadTextAsset(std::string_view path, std::string_view disk_path, std::string* text);
/// "TORVEX", the configured version when set, an empty line, the system's
/// name and its release when known; each line ended by CR LF.
std::string BuildLicenceSystemPage();

}  // namespace torvex
