// The number texts of the 2D data: table cells and game variables read
// and print numbers the same way, whatever the process locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvex {

/// Blanks (space, tab, CR, LF) trimmed at both ends, then an optional sign,
/// digits with an optional '.' fraction (at least one digit in all) and an
/// optional exponent; nothing else. An overflow fails; an underflow reads
/// as zero. `*out` is only written on success.
bool ParseTableNumber(std::string_view text, double* out);
/// Trimmed, an optional sign and decimal digits that fit in 64 bits.
bool ParseTableInt64(std::string_view text, std::int64_t* out);
/// ParseTableInt64, else a ParseTableNumber value strictly inside
/// +-9.2233720368547e18 truncated toward zero.
bool ParseTableInteger(std::string_view text, std::int64_t* out);
/// A whole argument as C's strtod reads it, without the locale: leading
/// blanks and a sign, decimal or hexadecimal digits, "inf" and "nan";
/// nothing after the number. An overflow reads as an infinity and an
/// underflow as zero.
bool ParseStrtodNumber(std::string_view text, double* out);
/// The decimal number at the start of `text` as C's strtod reads it,
/// without the locale: leading blanks, a sign, digits with a fraction and
/// exponent, "inf" and "nan"; whatever follows is ignored. False (`*out`
/// untouched) when no character is read; overflow and underflow as above.
bool ParseLeadingDecimal(std::string_view text, double* out);
/// "nan", "inf", "-inf"; else the shortest of the %g forms with 15, 16 and
/// 17 digits that reads back as the same value (17 when none does).
std::string FormatNumber(double value);

}  // namespace torvex
