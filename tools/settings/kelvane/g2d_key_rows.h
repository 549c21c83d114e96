// The action rows of the 2D controls page, as the work's author lists them
// in config.g2d.keyRows of the tool's Config.txt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torvex_tools::settings {

/// The row caption of a known action name (exact case); empty otherwise.
std::u16string ActionDisplayName(std::string_view action);
/// At most nine known, distinct action names, in the order of the text.
std::vector<std::string> ParseKeyRows(std::string_view author_config_text);

}  // namespace torvex_tools::settings
