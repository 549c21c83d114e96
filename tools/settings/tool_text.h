// Text and path helpers shared by the settings tool and the save-data
// manager. The conversions are the platform's WideToUtf8 and storage's
// Utf8ToWideLenient, the path form for the file layer is MakeLongPath; this
// adds what those do not cover.
#pragma once

#include <string>
#include <string_view>

namespace torvex_tools {

/// The text with a backslash appended unless it is empty or already ends
/// with a backslash or a slash.
std::string WithTrailingSeparator(std::string_view text);

}  // namespace torvex_tools
