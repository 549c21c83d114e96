// Conversions of a call argument's text, without the locale.
#include "runtime/bind/simple_script_call.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <limits>

#include "platform/text.h"
#include "runtime/script/script_value.h"

namespace torvex {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// strtol-like: blanks, sign, digits up to the first other byte.
bool ReadLeadingInt(const std::string& text, int* out) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Blanks or a sign alone are no number, while "12px" gives 12.
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  std::int64_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
    // 2147483648 itself passes, since with a minus sign it is the smallest int; without one, the
    // range check below refuses it.
    if (value > 2147483648LL) return false;
    ++i;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return false;
  *out = static_cast<int>(value);
  return true;
}

}  // namespace

int ScriptArg::ToInt(int d) const {
  if (text.empty()) return d;
  int value = 0;
  return ReadLeadingInt(text, &value) ? value : d;
}

double ScriptArg::ToDouble(double d) const {
  if (text.empty()) return d;
  double value = 0;
  bool range = false;
  // A number too large or too small for a double gives the default, just as text without a number
  // does.
  if (!ParseNumberPrefix(text, &value, &range) || range) return d;
  return value;
}

bool ScriptArg::ToBool(bool d) const {
  if (text.empty()) return d;
  const std::string lower = AsciiToLower(text);
  if (lower == "true" || lower == "on" || lower == "yes") return true;
  if (lower == "false" || lower == "off" || lower == "no") return false;
  int value = 0;
  // Other texts count by their leading integer: "2" is true, "0" is false, and "maybe" gives the
  // default.
  return ReadLeadingInt(text, &value) ? value != 0 : d;
}

std::string ScriptArg::ToText() const {
  // Text marked as quoted is returned as it stands, with its outer blanks and backslashes kept.
  if (quoted) return text;
  std::string t = Trim(text.empty() ? raw : text);
  if (t.size() < 2 || (t.front() != '"' && t.front() != '\'') || t.back() != t.front()) return t;
  std::string out;
  const std::size_t end = t.size() - 1;
  for (std::size_t i = 1; i < end; ++i) {
    const char c = t[i];
    // A backslash just before the closing quote has nothing left to escape and is kept as a plain
    // character.
    if (c != '\\' || i + 1 == end) {
      out.push_back(c);
      continue;
    }
    const char n = t[++i];
    // An escape other than n, r or t gives the escaped character itself, so a backslash and a
    // quote become the quote.
    out.push_back(n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t' : n);
  }
  return out;
}

std::uint32_t ScriptArg::ToColor(std::uint32_t d) const {
  std::string_view hex = text;
  if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
  // The length is counted without the '#', and blanks are not trimmed, so a stray space gives the
  // default.
  if (hex.size() != 6 && hex.size() != 8) return d;
  std::uint32_t value = 0;
  for (char c : hex) {
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return d;
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  // Six digits get FF as the top byte, so "#102030" becomes 0xFF102030; eight digits supply their
  // own.
  return hex.size() == 6 ? 0xFF000000u | value : value;
}

}  // namespace torvex
