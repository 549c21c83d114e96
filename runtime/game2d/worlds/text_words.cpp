/*
 * Splits text into words and reads numbers without consulting the locale for digits or the decimal
 * point. Both splitters share one loop and differ only in which characters separate words. The two
 * parsers trim the text, demand that all of it be consumed, and write the result only on success,
 * so a caller's default survives a failure.
 */
#include "runtime/game2d/worlds/text_words.h"

#include <cmath>

#include "platform/text.h"

namespace torvex {
namespace {

bool IsWordBreak(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ','; }
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }
bool IsBlankBreak(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Replaces the old contents of words. Runs of separators count as one, so with commas as breaks
// "a,,b" gives two words and never an empty one.
void SplitWordsAt(std::string_view text, std::vector<std::string>& words, bool (*is_break)(char)) {
  words.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_break(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_break(text[i])) ++i;
    if (i > start) words.emplace_back(text.substr(start, i - start));
  }
}

}  // namespace

void SplitBlankWords(std::string_view text, std::vector<std::string>& words) {
  SplitWordsAt(text, words, &IsBlankBreak);
}

void SplitWords(std::string_view text, std::vector<std::string>& words) { SplitWordsAt(text, words, &IsWordBreak); }

// Takes an optional sign, digits with an optional point, an exponent and a percent sign, in that
// order: "-1.5e1%" gives -0.15.
bool ParseNumberText(std::string_view text, float& value) {
  const std::string s = Trim(text);
  std::size_t i = 0;
  if (s.empty()) return false;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') {
    negative = s[i] == '-';
    ++i;
  }
  double number = 0.0;
  bool any_digit = false;
  while (i < s.size() && IsDigitChar(s[i])) {
    number = number * 10.0 + (s[i] - '0');
    any_digit = true;
    ++i;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    double scale = 0.1;
    while (i < s.size() && IsDigitChar(s[i])) {
      number += (s[i] - '0') * scale;
      scale *= 0.1;
      any_digit = true;
      ++i;
    }
  }
  // At least one digit is needed on either side of the point, so "5." and ".5" pass but "." does
  // not.
  if (!any_digit) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      exponent_negative = s[i] == '-';
      ++i;
    }
    int exponent = 0;
    bool exponent_digit = false;
    while (i < s.size() && IsDigitChar(s[i])) {
      // Capping at 400 prevents integer overflow while the remaining digits are still consumed.
      // "1e9999" becomes infinity and fails the range check at the end.
      if (exponent < 400) exponent = exponent * 10 + (s[i] - '0');
      if (exponent > 400) exponent = 400;
      exponent_digit = true;
      ++i;
    }
    if (!exponent_digit) return false;
    number *= std::pow(10.0, exponent_negative ? -exponent : exponent);
  }
  if (i < s.size() && s[i] == '%') {
    number *= 0.01;
    ++i;
  }
  if (i != s.size()) return false;
  if (negative) number = -number;
  // A zero with a huge exponent multiplies 0 by infinity, which is where NaN comes from. The
  // bounds lie inside float's range, so the cast cannot overflow.
  if (std::isnan(number) || number < -3e38 || number > 3e38) return false;
  value = static_cast<float>(number);
  return true;
}

bool ParseIntText(std::string_view text, std::int32_t& value) {
  const std::string s = Trim(text);
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  // Catches empty text and a lone sign.
  if (i == s.size()) return false;
  std::int64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    if (!IsDigitChar(s[i])) return false;
    magnitude = magnitude * 10 + (s[i] - '0');
    // Tested after each digit, so the 64-bit magnitude cannot overflow however long the text is.
    // The sign comes later, which makes the accepted range symmetric.
    if (magnitude > 2147483647) return false;
  }
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

}  // namespace torvex
