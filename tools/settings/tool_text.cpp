#include "tools/settings/tool_text.h"

#include <cstdint>

namespace torvex_tools {

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if (b0 < 0x80) {
      length = 1;
      cp = b0;
    } else if (b0 >= 0xC2 && b0 < 0xE0) {
      length = 2;
      cp = b0 & 0x1F;
      minimum = 0x80;
    } else if (b0 >= 0xE0 && b0 < 0xF0) {
      length = 3;
      cp = b0 & 0x0F;
      minimum = 0x800;
    } else if (b0 >= 0xF0 && b0 < 0xF5) {
      length = 4;
      cp = b0 & 0x07;
      minimum = 0x10000;
    }
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto b = static_cast<unsigned char>(text[i + k]);
      if ((b & 0xC0) != 0x80) {
        valid = false;
      } else {
        cp = (cp << 6) | (b & 0x3F);
      }
    }
    if (valid && (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
    if (!valid) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += length;
  }
  return out;
}

std::string WithTrailingSeparator(std::string_view text) {
  std::string out(text);
  if (!out.empty() && out.back() != '\\' && out.back() != '/') out.push_back('\\');
  return out;
}

}  // namespace torvex_tools
