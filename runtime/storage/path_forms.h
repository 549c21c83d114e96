// Relative-path rules for names that plug-ins and scripts hand to loaders.
#pragma once

#include <string_view>

namespace torvex {

/// False for a leading `/` or `\`, for a `..` component and for a `:`
/// (mode 1 accepts a drive form "X:\" at the start, mode 2 ignores colons,
/// any other mode refuses every colon); else true.
bool IsRelativePathForm(std::string_view path, int mode);
/// 1..1024 bytes, no control byte or 0x7F, a strict relative form, and no
/// component made only of dots and blanks (2+ characters) or a single blank.
bool IsSafeRelativePath(std::string_view path);
/// Parts joined by '|' or '+', at most `maxParts` of them, each optionally
/// opened by "@stand/" and then a relative form of `mode`.
bool IsRelativePathParts(std::string_view text, int mode, int maxParts);
/// A list of at most 17 relative forms (colons refused) as above.
bool IsRelativePathList(std::string_view text);

}  // namespace torvex
