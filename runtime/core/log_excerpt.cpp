#include "runtime/core/log_excerpt.h"

namespace torvex {

std::string LogExcerpt(std::string_view text, std::size_t max_chars) {
  std::size_t at = 0;
  for (std::size_t chars = 0; at < text.size(); ++chars) {
    if (chars == max_chars) return std::string(text.substr(0, at)) + "…";
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return std::string(text);
}

}  // namespace torvex
