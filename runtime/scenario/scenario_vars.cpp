/*
 * Turns script text into clamped 32-bit numbers and evaluates three-word conditions over the
 * variable map. EvaluateCondition splits the text, reads the left word as a variable and the right
 * as a number or else a variable, then hands both to CompareWithOperator.
 */
#include "runtime/scenario/scenario_vars.h"

#include <limits>
#include <vector>

#include "runtime/scenario/novel_text.h"
#include "runtime/screens/rating_settings.h"

namespace torvex {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

// Reads a whole 32-bit number at the start of the word; false when there is
// none or it does not fit.
bool ReadExactInt(std::string_view text, std::int32_t* value) {
  bool overflow = false;
  // The fallback 0 looks the same as a parsed 0, so the scan below checks that a digit really
  // follows the blanks and sign. Text after the digits is ignored: "12abc" reads as 12.
  std::int32_t v = ParseIntClamped(text, 0, &overflow);
  std::size_t i = 0;
  while (i < text.size() && IsScenarioSpace(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i >= text.size() || text[i] < '0' || text[i] > '9' || overflow) return false;
  *value = v;
  return true;
}

}  // namespace

std::int32_t ParseIntClamped(std::string_view text, std::int32_t fallback, bool* overflow) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n' ||
                             text[i] == '\f' || text[i] == '\v')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  bool any = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    any = true;
    // Digits stop counting once the value passes 2^32, which keeps the 64-bit value from
    // overflowing however long the text is. "99999999999" stops at 9999999999 and clamps to
    // 2147483647.
    if (value <= 4294967296LL) value = value * 10 + (text[i] - '0');
  }
  if (!any) return fallback;
  if (negative) value = -value;
  if (value > kMax || value < kMin) {
    if (overflow != nullptr) *overflow = true;
    return static_cast<std::int32_t>(value > kMax ? kMax : kMin);
  }
  return static_cast<std::int32_t>(value);
}

std::int32_t AddClamped(std::int32_t a, std::int32_t b, bool* overflow) {
  // Widened first, so 2147483647 + 1 gives 2147483648 and clamps instead of wrapping.
  const std::int64_t sum = static_cast<std::int64_t>(a) + b;
  if (sum > kMax || sum < kMin) {
    if (overflow != nullptr) *overflow = true;
    return static_cast<std::int32_t>(sum > kMax ? kMax : kMin);
  }
  return static_cast<std::int32_t>(sum);
}

std::int32_t ReadConditionVariable(const ScenarioVarMap& vars, const std::string& name) {
  // Tested before the map, so a stored variable of this name is not read here.
  if (name == "sys_rating") return GetRatingSettings().GetEffectiveLevel();
  auto it = vars.find(name);
  return it == vars.end() ? 0 : it->second;
}

bool CompareWithOperator(std::string_view op, std::int32_t left, std::int32_t right, bool* result) {
  if (op == "==") {
    *result = left == right;
  } else if (op == "!=") {
    *result = left != right;
  } else if (op == "<") {
    *result = left < right;
  } else if (op == ">") {
    *result = left > right;
  } else if (op == "<=") {
    *result = left <= right;
  } else if (op == ">=") {
    *result = left >= right;
  } else {
    return false;
  }
  return true;
}

bool EvaluateCondition(const ScenarioVarMap& vars, std::string_view condition, ConditionResult* out) {
  std::vector<std::string> words;
  std::size_t i = 0;
  // Words split only at white space: "a==1" is one word and fails, while anything after the third
  // word is ignored.
  while (i < condition.size() && words.size() < 3) {
    while (i < condition.size() && IsScenarioSpace(condition[i])) ++i;
    std::size_t start = i;
    while (i < condition.size() && !IsScenarioSpace(condition[i])) ++i;
    if (i > start) words.emplace_back(condition.substr(start, i - start));
  }
  if (words.size() < 3) {
    out->error = "invalid condition: " + std::string(condition);
    return false;
  }
  out->left = ReadConditionVariable(vars, words[0]);
  std::int32_t right = 0;
  // A word that is no number, or does not fit 32 bits, is looked up as a variable name.
  if (!ReadExactInt(words[2], &right)) {
    auto it = vars.find(words[2]);
    right = it == vars.end() ? 0 : it->second;
  }
  out->right = right;
  // Both operands are already in `out` when the operator proves unknown.
  if (!CompareWithOperator(words[1], out->left, out->right, &out->value)) {
    out->error = "unknown op: " + words[1];
    return false;
  }
  return true;
}

}  // namespace torvex
