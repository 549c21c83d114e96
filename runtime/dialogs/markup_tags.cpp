#include "runtime/dialogs/markup_tags.h"

namespace torvex {
namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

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
      if (end > name && end < text.size()) {
        if (text[end] == '>') {
          i = end + 1;
          continue;
        }
        if (text[end] == '=') {
          const std::size_t close = text.find('>', end);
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

}  // namespace torvex
