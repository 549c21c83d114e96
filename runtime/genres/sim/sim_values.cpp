/*
 * Turns the text of single sim values into numbers, ranges, colours and lists. ParseSimInt is the
 * base for the range, month/week and effect readers, and SplitTrimmed cuts comma lists into pieces
 * before a piece is read. Spot reactions go through the effect reader and are then converted to
 * signed ranges. The parsers report failure by returning false; the number, range and colour
 * readers write their output only on success, while the month/week and effect readers clear their
 * list first and can leave it partly filled.
 */
#include "runtime/genres/sim/sim_values.h"

#include <algorithm>
#include <charconv>

#include "platform/text.h"

namespace torvex {

namespace {

// Fits in 32 bits with either sign, so negating a parsed number or a range end cannot overflow.
constexpr std::int64_t kSimIntLimit = 1000000000;

bool SimIsDigit(char c) { return c >= '0' && c <= '9'; }

int SimHexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string LowerAsciiMove(std::string text) { return AsciiToLower(text); }

std::vector<std::string> SplitTrimmed(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  // The test is <= so that an empty last piece also ends the loop cleanly: for "a," the second
  // pass starts at 2, finds nothing, drops the empty piece and moves start to 3.
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    std::string piece = TrimBlanksWide(text.substr(start, end - start));
    if (!piece.empty()) pieces.push_back(std::move(piece));
    start = end + 1;
  }
  return pieces;
}

bool ParseSimInt(std::string_view text, std::int32_t& value) {
  const std::string trimmed = TrimBlanksWide(text);
  std::string_view digits = trimmed;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // Only one sign is taken off, so "+-5" and "- 5" fail here. Because just digits remain,
  // from_chars below needs no result check.
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), SimIsDigit)) return false;
  // Leading zeros are allowed; anything longer than the limit's digits after
  // them cannot fit.
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  // Bounds the text before conversion: ten digits always fit in 64 bits, and the limit test then
  // rejects values such as 1000000001.
  if (digits.size() > 10) return false;
  std::int64_t magnitude = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (magnitude > kSimIntLimit) return false;
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

bool ParseSimRange(std::string_view text, SimRange& range) {
  const std::string trimmed = TrimBlanksWide(text);
  const std::size_t tilde = trimmed.find('~');
  std::int32_t a = 0;
  std::int32_t b = 0;
  // A lone number becomes a range with equal ends. Otherwise the first '~' splits the text, so
  // "5~2" gives 2 to 5, while "3~" and "1~2~3" fail in ParseSimInt.
  if (tilde == std::string::npos) {
    if (!ParseSimInt(trimmed, a)) return false;
    range = SimRange{a, a};
    return true;
  }
  if (!ParseSimInt(std::string_view(trimmed).substr(0, tilde), a) ||
      !ParseSimInt(std::string_view(trimmed).substr(tilde + 1), b)) {
    return false;
  }
  range = SimRange{std::min(a, b), std::max(a, b)};
  return true;
}

bool ParseSimColor(std::string_view text, std::uint32_t& argb) {
  const std::string trimmed = TrimBlanksWide(text);
  std::string_view digits = trimmed;
  if (!digits.empty() && digits.front() == '#') digits.remove_prefix(1);
  if (digits.size() != 6 && digits.size() != 8) return false;
  std::uint32_t value = 0;
  for (char c : digits) {
    const int nibble = SimHexValue(c);
    if (nibble < 0) return false;
    // Earlier digits move up four bits each time, so eight digits fill the value exactly and the
    // first two end up as alpha.
    value = (value << 4) | static_cast<std::uint32_t>(nibble);
  }
  // Six digits leave the top byte zero; "ff8000" becomes 0xffff8000.
  if (digits.size() == 6) value |= 0xff000000u;
  argb = value;
  return true;
}

bool ParseMonthWeekList(std::string_view text, std::vector<SimMonthWeek>& list) {
  list.clear();
  for (const std::string& piece : SplitTrimmed(text, ',')) {
    const std::size_t slash = piece.find('/');
    // A piece without a slash fails the whole list, though pieces read before it stay in the list.
    // Month and week may be any number ParseSimInt takes; no calendar is consulted here.
    if (slash == std::string::npos) return false;
    SimMonthWeek date;
    if (!ParseSimInt(std::string_view(piece).substr(0, slash), date.month) ||
        !ParseSimInt(std::string_view(piece).substr(slash + 1), date.week)) {
      return false;
    }
    list.push_back(date);
  }
  return !list.empty();
}

bool ParseSimEffects(std::string_view text, std::vector<SimEffect>& list, std::string& error) {
  list.clear();
  for (const std::string& piece : SplitTrimmed(text, ',')) {
    // The first operator splits the piece, so a target cannot contain '+', '-' or '=', but the
    // amount may carry its own sign: "money=-3~4" gives target money, op '=' and the range -3 to
    // 4.
    const std::size_t op_at = piece.find_first_of("+-=");
    if (op_at == std::string::npos || op_at == 0) {
      error = "増減の書き方が正しくありません: " + piece;
      return false;
    }
    SimEffect effect;
    effect.target = TrimBlanksWide(std::string_view(piece).substr(0, op_at));
    effect.op = piece[op_at];
    const std::string amount = TrimBlanksWide(std::string_view(piece).substr(op_at + 1));
    const std::size_t tilde = amount.find('~');
    if (tilde != std::string::npos) {
      std::int32_t a = 0;
      std::int32_t b = 0;
      if (!ParseSimInt(std::string_view(amount).substr(0, tilde), a) ||
          !ParseSimInt(std::string_view(amount).substr(tilde + 1), b)) {
        error = "数の書き方が正しくありません: " + piece;
        return false;
      }
      effect.lo = std::min(a, b);
      effect.hi = std::max(a, b);
    } else {
      std::int32_t a = 0;
      if (!ParseSimInt(amount, a)) {
        error = "数の書き方が正しくありません: " + piece;
        return false;
      }
      effect.lo = a;
      effect.hi = a;
    }
    if (effect.target.empty()) {
      error = "増減の対象がありません: " + piece;
      return false;
    }
    list.push_back(std::move(effect));
  }
  // Text without any pieces succeeds with an empty list, unlike ParseMonthWeekList.
  return true;
}

bool ParseSpotReactions(std::string_view text, std::vector<SimSpotReaction>& list,
                        std::string& error) {
  // Parsing into a local list is what leaves the caller's list alone when a piece is bad.
  std::vector<SimEffect> effects;
  if (!ParseSimEffects(text, effects, error)) return false;
  list.clear();
  for (SimEffect& effect : effects) {
    if (effect.op == '-') {
      // Negating swaps the ends to keep the lower one first: "cafe-2~5" becomes -5 to -2. The
      // other operators, '+' and '=', keep the range as read.
      list.push_back(SimSpotReaction{std::move(effect.target), -effect.hi, -effect.lo});
    } else {
      list.push_back(SimSpotReaction{std::move(effect.target), effect.lo, effect.hi});
    }
  }
  return true;
}

}  // namespace torvex
