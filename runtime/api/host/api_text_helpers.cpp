/*
 * Trims, splits and parses short strings without keeping state. TrimBy and SplitOn hold the shared
 * loops, and the trim functions, SplitOnPlus and SplitOnSlash pass in the characters or separator
 * they differ in. Results are owned strings, so they may outlive the text that was read.
 */
#include "runtime/api/host/api_text_helpers.h"

#include <charconv>

namespace torvex {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

template <typename Pred>
std::string TrimBy(std::string_view text, Pred pred) {
  // On all-blank text begin runs up to end, so the second loop does nothing and the result is
  // empty.
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && pred(text[begin])) ++begin;
  while (end > begin && pred(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

template <typename Trim>
std::vector<std::string> SplitOn(std::string_view text, char separator, Trim trim) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    std::string piece = trim(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (!piece.empty()) pieces.push_back(std::move(piece));
    if (at == std::string_view::npos) return pieces;
    start = at + 1;
  }
}

// Reads a base-10 number of at least one digit; false on overflow.
bool ReadPositive(std::string_view text, std::size_t* pos, int* out) {
  const char* begin = text.data() + *pos;
  const char* end = text.data() + text.size();
  // The digit test turns away a minus sign, which from_chars would accept for an int.
  if (begin == end || *begin < '0' || *begin > '9') return false;
  auto [ptr, ec] = std::from_chars(begin, end, *out);
  if (ec != std::errc()) return false;
  *pos += static_cast<std::size_t>(ptr - begin);
  return true;
}

}  // namespace

std::string TrimWhitespace(std::string_view text) { return TrimBy(text, IsSpace); }
std::string TrimAsciiBlanks(std::string_view text) { return TrimBy(text, IsBlank); }

std::vector<std::string> SplitOnPlus(std::string_view text) {
  return SplitOn(text, '+', [](std::string_view piece) { return TrimBy(piece, IsSpaceOrTab); });
}

std::vector<std::string> SplitOnSlash(std::string_view text) {
  return SplitOn(text, '/', [](std::string_view piece) { return TrimWhitespace(piece); });
}

std::string PartFolderName(std::string_view spec) {
  const std::string_view file = spec.substr(0, spec.find('+'));
  const std::size_t last = file.find_last_of("/\\");
  if (last == std::string_view::npos) return {};
  // A separator at index 0 has nothing before it, and last - 1 would wrap round and search the
  // whole name again. "/a.png" therefore gives an empty folder name.
  const std::size_t before = last == 0 ? std::string_view::npos : file.find_last_of("/\\", last - 1);
  const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
  return std::string(file.substr(start, last - start));
}

std::string StripExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

bool StartsWithOpeningBracket(std::string_view text) {
  std::size_t pos = 0;
  // Skips closed tags one after another, so "<b><i>(x" is judged by its "(". A tag that is never
  // closed ends the test with false.
  while (pos < text.size() && text[pos] == '<') {
    const std::size_t close = text.find('>', pos);
    if (close == std::string_view::npos) return false;
    pos = close + 1;
  }
  // The full-width brackets take several bytes each, so they are compared as prefixes and not as
  // single chars.
  static constexpr std::string_view kBrackets[] = {"「", "『", "（", "【", "〈", "《", "“", "(", "\""};
  const std::string_view rest = text.substr(pos);
  for (std::string_view bracket : kBrackets) {
    if (rest.starts_with(bracket)) return true;
  }
  return false;
}

bool ParseScreenSizeKey(std::string_view key, int* width, int* height) {
  *width = 0;
  *height = 0;
  constexpr std::string_view kPrefix = "screen.size.";
  if (!key.starts_with(kPrefix)) return false;
  std::size_t pos = kPrefix.size();
  int w = 0;
  int h = 0;
  // For "screen.size.1280x720" the width is read from index 12 and leaves pos at 16, on the "x".
  if (!ReadPositive(key, &pos, &w) || pos >= key.size() || key[pos] != 'x') return false;
  ++pos;
  // The height must end the key, so trailing characters fail. The outputs are written only after
  // this check and stay 0 on failure.
  if (!ReadPositive(key, &pos, &h) || pos != key.size() || w <= 0 || h <= 0) return false;
  *width = w;
  *height = h;
  return true;
}

std::vector<std::string> SplitPipeList(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // After a trailing bar start equals the size; that last pass finds an empty piece and ends.
  while (start <= text.size()) {
    const std::size_t bar = text.find('|', start);
    const std::size_t length = bar == std::string_view::npos ? std::string_view::npos : bar - start;
    const std::string_view piece = text.substr(start, length);
    if (!piece.empty()) out.emplace_back(piece);
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return out;
}

}  // namespace torvex
