// The settings tool's Config.txt (the author's default settings) as the
// game ships it: inside the tool's pack, or in the tool's folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// The Config.txt entry of `folder`/kelvane.taf (any letter case), the pack
/// opened with each pass phrase in turn; else Config.txt of the tool's
/// folder (ToolFilesFolder: `folder`/Kelvane, or `folder`/Kelvane.d beside
/// the tool's program). nullopt when neither can be read.
std::optional<std::string> ReadToolSettingsConfig(std::string_view folder,
                                                  const std::vector<std::u16string>& pass_phrases);

}  // namespace torvex
