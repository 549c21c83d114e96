// A short part of a long text for a log line: author input (a formula, a
// name, a path) is quoted whole only while it is short.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace torvex {

inline constexpr std::size_t kShortQuoteBytes = 200;

/// The text while it has at most `max_bytes` bytes; else its first bytes up
/// to that many, cut where a UTF-8 character begins, then "…".
std::string ShortQuote(std::string_view text, std::size_t max_bytes = kShortQuoteBytes);

}  // namespace torvex
