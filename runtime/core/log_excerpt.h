// A short part of game or script input, for quoting in a log line: the line
// stays short enough to keep its reason and its line feed whatever the input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace torvex {

/// How many characters a log line quotes of one input text.
inline constexpr std::size_t kLogExcerptChars = 200;

/// The first `max_chars` characters of the UTF-8 text, followed by "…" when
/// the text is longer; never cuts inside a character.
std::string LogExcerpt(std::string_view text, std::size_t max_chars = kLogExcerptChars);

}  // namespace torvex
