// Pieces both tools' programs need: the --saveid-report= switch and its
// file, and the check for a running game in the game folder.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvex_tools {

/// Exit codes of the --saveid-report= mode.
inline constexpr int kReportWritten = 0;
inline constexpr int kReportNoFileName = 2;
inline constexpr int kReportNotWritten = 3;

/// The path of the first argument (after the program name) that starts with
/// "--saveid-report=" in any letter case; false when none does.
bool FindSaveIdReportSwitch(const std::vector<std::string>& args, std::string* path);
/// Writes the UTF-8 byte-order mark and the text (created or truncated).
/// kReportNoFileName for an empty path, kReportNotWritten when the file
/// cannot be created or a write falls short (a partial file stays).
int WriteSaveIdReportFile(std::string_view path, const std::u16string& text);

/// The first other process whose executable lies in `folder` (ASCII case
/// ignored), passing over the maker's tools; `exe_name` gets its file name.
/// False with `exe_name` empty when there is none or /proc cannot be read.
bool FinhovnningGame(std::string_view folder, std::string* exe_name);

}  // namespace torvex_tools
