// Small readers shared by the 2D worlds' line-oriented texts: words and
// locale-free numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// Empties `words`, then appends each maximal run of bytes other than space,
/// tab, CR, LF and comma. No quoting.
void SplitWords(std::string_view text, std::vector<std::string>& words);

/// Empties `words`, then appends each maximal run of bytes other than
/// space, tab, LF, VT, FF and CR (commas belong to the words).
void SplitBlankWords(std::string_view text, std::vector<std::string>& words);

/// A trimmed decimal number: optional sign, digits with an optional point,
/// optional exponent, optional "%" (times 0.01). Values outside +-3e38 and
/// NaN are refused. `value` is untouched on failure.
bool ParseNumberText(std::string_view text, float& value);

/// A trimmed integer: optional sign, then ASCII digits only, magnitude at
/// most 2147483647. `value` is untouched on failure.
bool ParseIntText(std::string_view text, std::int32_t& value);

}  // namespace torvex
