/*
 * Works on UTF-8 text byte by byte: it removes tags, cuts text into characters, shortens it and
 * reads colour text. Nothing is kept between calls, so each result depends on its arguments alone.
 * Shortening goes through the splitter, so both count characters in the same way.
 */
#include "runtime/dialogs/markup_tags.h"

namespace torvex {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int MarkupHexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string StripMarkupTags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '<' && i + 1 < text.size()) {
      std::size_t name = i + 1;
      if (text[name] == '/') ++name;
      std::size_t end = name;
      while (end < text.size() && IsAsciiLetter(text[end])) ++end;
      // A name that runs to the end of the text is no tag, so "a<b" keeps its '<'.
      if (end > name && end < text.size()) {
        if (text[end] == '>') {
          i = end + 1;
          continue;
        }
        if (text[end] == '=') {
          const std::size_t close = text.find('>', end);
          // The '>' may stand at most 256 bytes after the '<'. When the test fails, only the '<'
          // is copied and the scan goes on at the next byte, so "<<b>x" gives "<x".
          if (close != std::string_view::npos && close - i <= 256) {
            i = close + 1;
            continue;
          }
        }
      }
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

std::vector<std::string> SplitUtf8Characters(std::string_view text) {
  std::vector<std::string> chars;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // Falling back to one byte keeps the step inside the text and above zero, so the loop ends on
    // broken input too.
    if (length > text.size() - i) length = 1;
    chars.emplace_back(text.substr(i, length));
    i += length;
  }
  return chars;
}

std::string TruncateWithEllipsis(std::string_view text, std::size_t count) {
  const std::vector<std::string> chars = SplitUtf8Characters(text);
  if (count == 0 || chars.size() <= count) return std::string(text);
  std::string out;
  // The ellipsis takes one of the places: "abcd" with count 3 gives "ab…", and count 1 gives the
  // ellipsis alone.
  for (std::size_t i = 0; i + 1 < count; ++i) out += chars[i];
  out += "\xE2\x80\xA6";
  return out;
}

std::uint32_t ParseArgbColorText(std::string_view text, std::uint32_t fallback) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return fallback;
  std::uint32_t value = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const int digit = MarkupHexDigitValue(text[i]);
    if (digit < 0) return fallback;
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  // Seven bytes mean that no alpha was given: "#FF8000" is read as 0x00FF8000 and returned as
  // 0xFFFF8000.
  return text.size() == 7 ? (0xFF000000u | value) : value;
}

}  // namespace torvex
