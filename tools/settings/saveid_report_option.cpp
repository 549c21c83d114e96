/*
 * Picks the report file name out of a tool's arguments and writes the finished text to it.
 */
#include "tools/settings/saveid_report_option.h"

#include <string_view>

#include "platform/files.h"
#include "platform/text.h"

namespace torvex_tools {

std::optional<std::string> FindSaveIdReportOption(const std::vector<std::string>& arguments) {
  constexpr std::string_view kSwitch = "--saveid-report=";
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A bare "--saveid-report=" passes this test and yields an empty string, not nullopt;
    // WriteSaveIdReportText then answers kReportNoFileName.
    if (argument.size() < kSwitch.size()) continue;
    if (torvex::EqualsNoCase(std::string_view(argument).substr(0, kSwitch.size()), kSwitch))
      return argument.substr(kSwitch.size());
  }
  return std::nullopt;
}

int WriteSaveIdReportText(std::string_view file_name, std::string_view utf8_text) {
  if (file_name.empty()) return kReportNoFileName;
  const std::string text = "\xEF\xBB\xBF" + std::string(utf8_text);
  return torvex::WriteWholeFile(file_name, text) ? kReportWritten : kReportNotWritten;
}

}  // namespace torvex_tools
