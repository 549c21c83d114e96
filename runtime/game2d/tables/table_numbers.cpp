/*
 * Turns cell texts into numbers and numbers back into text, with std::from_chars and
 * std::to_chars, which ignore the locale. ParseTableNumber checks its grammar by hand before
 * converting; ParseTableInteger falls back on it, and FormatNumber uses it to test its own output.
 * ParseStrtodNumber and ParseLeadingDecimal share a looser reader of their own. Each parser writes
 * its result only on success, so a caller's default survives a failure.
 */
#include "runtime/game2d/tables/table_numbers.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>

#include "platform/text.h"

namespace torvex {
namespace {

bool IsNumberBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimNumberBlanks(std::string_view text) {
  while (!text.empty() && IsNumberBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsNumberBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// number := [+-] (digits [. digits?] | . digits) [(e|E) [+-] digits]
bool ParseTableNumber(std::string_view text, double* out) {
  text = TrimNumberBlanks(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    // The sign comes off here because from_chars takes no leading '+'; a second sign then fails
    // for want of digits.
    text.remove_prefix(1);
  }
  std::size_t i = 0;
  std::size_t digits = 0;
  // Decimal position of the first non-zero digit, for telling an overflow
  // from an underflow.
  long long lead_exponent = 0;
  bool seen_nonzero = false;
  for (; i < text.size() && IsDecimalDigit(text[i]); ++i, ++digits) {
    if (!seen_nonzero && text[i] != '0') seen_nonzero = true;
    // "120" ends with 3, "0.5" with 0 and "0.05" with -1.
    if (seen_nonzero) ++lead_exponent;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && IsDecimalDigit(text[i]); ++i, ++digits) {
      if (!seen_nonzero) {
        if (text[i] != '0') {
          seen_nonzero = true;
        } else {
          --lead_exponent;
        }
      }
    }
  }
  // Refuses the empty text, "." and "e5", and also "inf" and "nan", which from_chars would accept.
  if (digits == 0) return false;
  long long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) exponent_negative = text[i++] == '-';
    std::size_t exponent_digits = 0;
    for (; i < text.size() && IsDecimalDigit(text[i]); ++i, ++exponent_digits) {
      // The value stops growing once it reaches 100000, so a long exponent cannot overflow, while
      // its digits are still consumed.
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (exponent_digits == 0) return false;
    if (exponent_negative) exponent = -exponent;
  }
  if (i != text.size()) return false;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // from_chars reports both extremes with the same error: "1e400" gives 1 + 400 > 0 and is
    // refused, "1e-400" gives 1 - 400 and becomes zero.
    if (seen_nonzero && lead_exponent + exponent > 0) return false;
    value = 0;
  } else if (ec != std::errc() || end != text.data() + text.size()) {
    return false;
  }
  if (!std::isfinite(value)) return false;
  *out = negative ? -value : value;
  return true;
}

bool ParseTableInt64(std::string_view text, std::int64_t* out) {
  const std::optional<std::int64_t> value = ParseInt64(text);
  if (!value) return false;
  *out = *value;
  return true;
}

bool ParseTableInteger(std::string_view text, std::int64_t* out) {
  // The integer reading goes first because a double would turn 9007199254740993 into
  // 9007199254740992.
  if (ParseTableInt64(text, out)) return true;
  double number = 0;
  if (!ParseTableNumber(text, &number)) return false;
  // The bounds lie just inside the 64-bit range, since casting a double outside it is undefined.
  // "2.9" gives 2, "-2.9" gives -2 and "1e19" is refused.
  if (!(number > -9.2233720368547e18 && number < 9.2233720368547e18)) return false;
  *out = static_cast<std::int64_t>(number);
  return true;
}

namespace {

// The number at the start of `text` in strtod's form (hexadecimal too when
// `hex`): the count of characters read, blanks and sign included; 0 when
// none is read.
std::size_t ReadStrtodForm(std::string_view text, bool hex, double* out) {
  const char* const begin = text.data();
  while (!text.empty() && (text[0] == ' ' || (text[0] >= '\t' && text[0] <= '\r'))) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  // from_chars takes a '-' itself, so without this test "+-5" would read as a number.
  if (text.empty() || text[0] == '+' || text[0] == '-') return 0;
  std::chars_format format = std::chars_format::general;
  // from_chars knows no "0x" prefix, so it is removed here; a bare "0x" stays decimal and reads
  // just its "0".
  if (hex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    format = std::chars_format::hex;
    if (text.empty() || text[0] == '+' || text[0] == '-') return 0;
  }
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, format);
  if (end == text.data()) return 0;
  if (ec == std::errc::result_out_of_range) {
    const std::string_view read(text.data(), static_cast<std::size_t>(end - text.data()));
    // In hexadecimal 'e' is a digit, so the exponent is marked by 'p'. "1e-400" becomes zero and
    // "1e400" infinity, where ParseTableNumber refuses the latter.
    const std::size_t mark = read.find_first_of(format == std::chars_format::hex ? "pP" : "eE");
    const bool tiny = mark != std::string_view::npos && mark + 1 < read.size() && read[mark + 1] == '-';
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (ec != std::errc()) {
    return 0;
  }
  *out = negative ? -value : value;
  return static_cast<std::size_t>(end - begin);
}

}  // namespace

bool ParseStrtodNumber(std::string_view text, double* out) {
  double value = 0;
  const std::size_t read = ReadStrtodForm(text, true, &value);
  // The whole text must be read: leading blanks pass, but "12 " reads two of three characters and
  // fails.
  if (read == 0 || read != text.size()) return false;
  *out = value;
  return true;
}

// Whatever follows the number is ignored: "12px" gives 12, and "0x10" gives 0.
bool ParseLeadingDecimal(std::string_view text, double* out) { return ReadStrtodForm(text, false, out) > 0; }

std::string FormatNumber(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buffer[64];
  std::string text;
  // Takes the fewest digits that read back to the same double: 0.1 passes at 15, 0.1 + 0.2 needs
  // 17, which is enough for any finite double.
  for (int precision = 15; precision <= 17; ++precision) {
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, precision);
    if (ec != std::errc()) continue;
    text.assign(buffer, end);
    double back = 0;
    if (ParseTableNumber(text, &back) && back == value) break;
  }
  return text;
}

}  // namespace torvex
