/*
 * Splits definition lines into tokens and checks the two small grammars used in them, built-in
 * rule names and hide lists. The functions keep no state, so they can be called in any order. Each
 * reports malformed input through a false result.
 */
#include "runtime/effects/definition_tokens.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace torvex {
namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// "blinds_12" style names: the prefix, then a whole number 2..64 written
// with at most 10 characters, a sign allowed ("blinds_+012" too).
bool IsCountedRule(std::string_view name, std::string_view prefix) {
  // At least one character must follow the prefix, because digits.front() below needs it.
  if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) return false;
  std::string_view digits = name.substr(prefix.size());
  // Ten digits stay far inside 64 bits but could overflow 32, hence the int64 sum.
  if (digits.size() > 10) return false;
  const bool negative = digits.front() == '-';
  if (negative || digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return false;
  std::int64_t n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  if (negative) n = -n;
  return n >= 2 && n <= 64;
}

}  // namespace

bool TokenizeDefinitionLine(std::string_view line, std::vector<std::string>& tokens, std::size_t max_tokens) {
  tokens.clear();
  std::size_t i = 0;
  while (tokens.size() < max_tokens) {
    while (i < line.size() && IsSeparator(line[i])) ++i;
    // Reaching the token limit also returns true, and the rest of the line is then not looked at,
    // not even for an unclosed quote.
    if (i >= line.size()) return true;
    const char c = line[i];
    // Tested only where a token starts, so a#b stays one token.
    if (c == '#' || c == ';' || line.substr(i, 2) == "//") return true;
    if (c == '"') {
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) return false;
      tokens.emplace_back(line.substr(i + 1, close - i - 1));
      // No separator is needed after the closing quote: "a"b gives the tokens a and b, and ""
      // gives an empty token.
      i = close + 1;
      continue;
    }
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '\n') ++i;
    tokens.emplace_back(line.substr(start, i - start));
  }
  return true;
}

bool IsKnownBuiltinRule(std::string_view rule) {
  // A name without @ is accepted as it stands; nothing here looks for the picture.
  if (rule.empty() || rule.front() != '@') return true;
  static const char* const kNames[] = {"wipe_left", "wipe_right", "wipe_up",    "wipe_down", "speed_left",
                                       "speed_right", "iris",     "iris_r",     "shutter",   "shutter_r",
                                       "hshutter",  "hshutter_r", "cross",      "cross_r",   "diamond",
                                       "diamond_r", "clock",      "clock_r"};
  const std::string_view name = rule.substr(1);
  if (std::any_of(std::begin(kNames), std::end(kNames), [&](const char* n) { return name == n; })) return true;
  return IsCountedRule(name, "blinds_") || IsCountedRule(name, "vblinds_") || IsCountedRule(name, "shatter_");
}

bool ParseHideList(HideFlags& flags, std::string_view text) {
  HideFlags read;
  std::size_t start = 0;
  // With <= an empty text still takes one pass, and the empty word after a trailing comma is
  // skipped. The loop ends once start is one past the size.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view word = text.substr(start, comma - start);
    while (!word.empty() && (word.front() == ' ' || word.front() == '\t')) word.remove_prefix(1);
    while (!word.empty() && (word.back() == ' ' || word.back() == '\t')) word.remove_suffix(1);
    // Three words share one flag, so "face" alone hides the message part too.
    if (word == "message" || word == "face" || word == "buttons") {
      read.message = true;
    } else if (word == "menubar") {
      read.menubar = true;
    } else if (!word.empty() && word != "none") {
      return false;
    }
    start = comma + 1;
  }
  flags = read;
  return true;
}

}  // namespace torvex
