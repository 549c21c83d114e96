// Pattern rewriting for the regular expressions of the script language: the
// patterns follow the standard library's ECMAScript grammar, the matching is
// done by Boost.Regex.
#pragma once

#include <string>
#include <string_view>

namespace torvex {

/// Rewrites `pattern` (the standard library's ECMAScript grammar, matching
/// bytes) into a Boost.Regex pattern that matches the same: only LF and CR end
/// lines, `[^]` is any byte, `\xHH` and `\uHHHH` one byte, other unknown
/// escapes the character itself, quantifiers may follow each other. False
/// when that grammar refuses the pattern (Boost accepts many such forms:
/// lookbehind, `(?i)`, named groups, bare braces).
bool TranslateEcmaPattern(std::string_view pattern, bool multiline, bool icase, std::string* out);

}  // namespace torvex
