// The tools' report switch: "--saveid-report=<file>" anywhere after the
// program name, the switch text compared without regard to ASCII case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvex_tools {

/// The file name of the first report switch among the arguments after the
/// first (possibly empty); nullopt when there is none.
std::optional<std::string> FindSaveIdReportOption(const std::vector<std::string>& arguments);

/// Writes the report (UTF-8 with a byte-order mark first), replacing the
/// file atomically: kReportWritten, kReportNoFileName for an empty name,
/// kReportNotWritten when it cannot be written.
int WriteSaveIdReportText(std::string_view file_name, std::string_view utf8_text);

/// Exit codes of the report mode.
inline constexpr int kReportWritten = 0;
inline constexpr int kReportNoFileName = 2;
inline constexpr int kReportNotWritten = 3;

}  // namespace torvex_tools
