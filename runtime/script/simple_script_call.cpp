// Conversions of a call argument's text, without the locale.
#include "runtime/script/simple_script_call.h"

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
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
  std::int64_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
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
  if (!ParseNumberPrefix(text, &value, &range) || range) return d;
  return value;
}

bool ScriptArg::ToBool(bool d) const {
  if (text.empty()) return d;
  const std::string lower = AsciiToLower(text);
  if (lower == "true" || lower == "on" || lower == "yes") return true;
  if (lower == "false" || lower == "off" || lower == "no") return false;
  int value = 0;
  return ReadLeadingInt(text, &value) ? value != 0 : d;
}

}  // namespace torvex
