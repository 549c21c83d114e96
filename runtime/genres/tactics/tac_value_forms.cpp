/*
 * Turns short authored texts into numbers and back, and map coordinates into board cells. The
 * parsers lean on three private helpers: one squeezes and lowers a word, one reads digits up to a
 * limit, one checks and converts a real. Each parser gathers its result in locals and writes it
 * out just before returning true. Nothing is remembered between calls.
 */
#include "runtime/genres/tactics/tac_value_forms.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <climits>

namespace torvex::tac {
namespace {

bool TacFormIsBlank(char c) { return c == ' ' || c == '\t'; }

// Spaces and tabs dropped everywhere, A-Z lowered.
std::string TacFormWord(std::string_view text) {
  std::string word;
  for (const char c : text) {
    // Blanks inside a word vanish as well, so "Pl ayer" compares equal to "player".
    if (TacFormIsBlank(c)) continue;
    word.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return word;
}

bool TacFormIsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits from `pos`, at least one, refused once the value passes `limit`.
bool TacFormDigits(std::string_view text, std::size_t* pos, std::int32_t limit, std::int32_t* value) {
  const std::size_t start = *pos;
  std::int64_t v = 0;
  while (*pos < text.size() && TacFormIsDigit(text[*pos])) {
    v = v * 10 + (text[*pos] - '0');
    // Checking after each digit keeps v small enough that 64 bits cannot overflow, however long
    // the digit run is. With a limit of 1000, "1001" is refused at its fourth digit.
    if (v > limit) return false;
    ++*pos;
  }
  if (*pos == start) return false;
  *value = static_cast<std::int32_t>(v);
  return true;
}

// A C-locale decimal real with leading blanks, then only blanks.
bool TacFormReal(std::string_view part, double* value) {
  std::size_t i = 0;
  // Line breaks are skipped only here. The closing loop takes just spaces and tabs, so a newline
  // before the number is accepted and one after it is refused.
  while (i < part.size() && (TacFormIsBlank(part[i]) || part[i] == '\n' || part[i] == '\r' || part[i] == '\v' ||
                             part[i] == '\f')) {
    ++i;
  }
  std::size_t j = i;
  if (j < part.size() && (part[j] == '+' || part[j] == '-')) ++j;
  const std::size_t mantissa = j;
  bool digits = false;
  while (j < part.size() && TacFormIsDigit(part[j])) ++j, digits = true;
  if (j < part.size() && part[j] == '.') {
    ++j;
    while (j < part.size() && TacFormIsDigit(part[j])) ++j, digits = true;
  }
  // Digits may stand on either side of the point: "5." and ".5" pass, while "." or a lone sign
  // fails.
  if (!digits || j == mantissa) return false;
  if (j < part.size() && (part[j] == 'e' || part[j] == 'E')) {
    // The exponent is scanned with k, and j follows only once a digit is found. For "2e" j stays
    // on the 'e', which the trailing-blank loop then refuses.
    std::size_t k = j + 1;
    if (k < part.size() && (part[k] == '+' || part[k] == '-')) ++k;
    if (k < part.size() && TacFormIsDigit(part[k])) {
      while (k < part.size() && TacFormIsDigit(part[k])) ++k;
      j = k;
    }
  }
  for (std::size_t k = j; k < part.size(); ++k) {
    if (!TacFormIsBlank(part[k])) return false;
  }
  // The scan settled the form; from_chars reads it the C locale's way.
  std::size_t from = i;
  // from_chars accepts a leading minus but not a plus, so the plus is stepped over.
  if (part[from] == '+') ++from;
  double v = 0.0;
  const auto [ptr, ec] = std::from_chars(part.data() + from, part.data() + j, v);
  // A well-formed text can still be out of range: "1e999" ends here.
  if (ec != std::errc() || ptr != part.data() + j || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

}  // namespace

bool AreFriends(std::int32_t a, std::int32_t b) {
  // Side 1 is a friend only of itself, and so is any value outside 0 to 2.
  const auto friendly = [](std::int32_t s) { return s == 0 || s == 2; };
  return a == b || (friendly(a) && friendly(b));
}

std::string SideWord(std::int32_t side) {
  switch (side) {
    case 0: return "player";
    case 1: return "enemy";
    case 2: return "ally";
    default: return "";
  }
}

bool ParseSide(std::string_view text, std::int32_t* side) {
  // The index of the matching word is the side's number, so the order must agree with SideWord and
  // TacSide.
  static const std::array<const char*, 3> kWords = {"player", "enemy", "ally"};
  const std::string word = TacFormWord(text);
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    if (word == kWords[i]) {
      *side = static_cast<std::int32_t>(i);
      return true;
    }
  }
  return false;
}

std::string BehaviourWord(std::int32_t behaviour) {
  switch (behaviour) {
    case 1: return "wait";
    case 2: return "hold";
    case 3: return "guard";
    default: return "charge";
  }
}

bool ParseBehaviour(std::string_view text, std::int32_t* behaviour) {
  // The order must agree with BehaviourWord and TacBehaviour, because the index is the result.
  static const std::array<const char*, 4> kWords = {"charge", "wait", "hold", "guard"};
  const std::string word = TacFormWord(text);
  if (word.empty()) {
    *behaviour = 0;
    return true;
  }
  for (std::size_t i = 0; i < kWords.size(); ++i) {
    if (word == kWords[i]) {
      *behaviour = static_cast<std::int32_t>(i);
      return true;
    }
  }
  return false;
}

bool ParseRange(std::string_view text, std::int32_t* min, std::int32_t* max) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && TacFormIsBlank(text[begin])) ++begin;
  while (end > begin && TacFormIsBlank(text[end - 1])) --end;
  const std::string_view body = text.substr(begin, end - begin);
  if (body.empty()) {
    *min = 1;
    *max = 1;
    return true;
  }
  std::size_t pos = 0;
  std::int32_t first = 0;
  if (!TacFormDigits(body, &pos, 1000, &first)) return false;
  // A single number serves as both ends: "3" gives 3 to 3.
  std::int32_t second = first;
  if (pos < body.size()) {
    // Only the outer blanks were trimmed, so "1 - 3" stops at the inner blank and is refused.
    if (body[pos] != '-') return false;
    ++pos;
    if (!TacFormDigits(body, &pos, 1000, &second) || pos != body.size() || second < first) return false;
  }
  // Since second is never below first, this one test bounds both ends: "21" and "1-30" are both
  // refused.
  if (second > 20) return false;
  *min = first;
  *max = second;
  return true;
}

bool ParseCell(std::string_view text, std::int32_t* x, std::int32_t* y) {
  std::int64_t values[2] = {0, 0};
  bool seen[2] = {false, false};
  int part = 0;
  for (const char c : text) {
    // Blanks are skipped even between digits, so "1 2,3" reads as 12 and 3.
    if (TacFormIsBlank(c)) continue;
    if (c == ',') {
      // Refuses a second comma, and a comma before any digit.
      if (part == 1 || !seen[0]) return false;
      part = 1;
      continue;
    }
    if (!TacFormIsDigit(c)) return false;
    values[part] = values[part] * 10 + (c - '0');
    if (values[part] > 100000) return false;
    seen[part] = true;
  }
  if (part != 1 || !seen[1]) return false;
  *x = static_cast<std::int32_t>(values[0]);
  *y = static_cast<std::int32_t>(values[1]);
  return true;
}

bool ParseRepeatPair(std::string_view text, float* delay, float* interval) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  double d = 0.0;
  double i = 0.0;
  // The split is at the first comma; a further one lands in the second part, where TacFormReal
  // refuses it.
  if (!TacFormReal(text.substr(0, comma), &d) || !TacFormReal(text.substr(comma + 1), &i)) return false;
  if (!(d >= 0.0 && d <= 5.0) || !(i > 0.0 && i <= 5.0)) return false;
  *delay = static_cast<float>(d);
  *interval = static_cast<float>(i);
  return true;
}

bool ParseTacReal(std::string_view text, double* value) { return TacFormReal(text, value); }

// Adding 28 maps codes 20 to 29 onto the ASCII digits: 20 becomes 48, which is '0', and 29 becomes
// 57, which is '9'.
bool TileCodeToTerrainChar(std::uint8_t code, char* terrain) {
  if (code == 0) {
    *terrain = '.';
  } else if (code == 5) {
    *terrain = '^';
  } else if (code >= 20 && code <= 29) {
    *terrain = static_cast<char>(code + 28);
  } else {
    return false;
  }
  return true;
}

bool IsMapTerrainChar(char c) { return c == '.' || c == '^' || TacFormIsDigit(c); }

// One pixel is taken off y because it is a lower edge: with 16-pixel tiles, y 32 gives 31 / 16,
// row 1, whereas x 32 gives column 2.
void MapPointToCell(float x, float y, std::int32_t tileWidth, std::int32_t tileHeight, std::int32_t* cellX,
                    std::int32_t* cellY) {
  const std::int64_t w = tileWidth < 1 ? 16 : tileWidth;
  const std::int64_t h = tileHeight < 1 ? 16 : tileHeight;
  const auto whole = [](float v) -> std::int64_t {
    if (!std::isfinite(v)) return 0;
    const double t = std::trunc(static_cast<double>(v));
    // Converting a double beyond the 64-bit range is undefined, so large values are capped first;
    // the cap also leaves room for the subtraction from y.
    if (t > 4.0e18) return static_cast<std::int64_t>(4.0e18);
    if (t < -4.0e18) return static_cast<std::int64_t>(-4.0e18);
    return static_cast<std::int64_t>(t);
  };
  const auto floorDiv = [](std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    // Integer division rounds towards zero, so negative points need a step down: -1 / 16 is 0 with
    // a remainder, and becomes cell -1 instead of 0.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
  };
  const auto clamp32 = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::max<std::int64_t>(INT32_MIN, std::min<std::int64_t>(INT32_MAX, v)));
  };
  *cellX = clamp32(floorDiv(whole(x), w));
  *cellY = clamp32(floorDiv(whole(y) - 1, h));
}

}  // namespace torvex::tac
