// Text and path helpers shared by the settings tool and the save-data
// manager. UTF-16 -> UTF-8 is the platform's WideToUtf8 and the path form
// for the file layer is MakeLongPath; this adds what those do not cover.
#pragma once

#include <string>
#include <string_view>

namespace torvex_tools {

/// UTF-8 -> UTF-16 that never refuses: every invalid byte becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
/// The text with a backslash appended unless it is empty or already ends
/// with a backslash or a slash.
std::string WithTrailingSeparator(std::string_view text);

}  // namespace torvex_tools
