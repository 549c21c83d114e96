// The RPG database fuzz inputs and corpora hold their tables one after the
// other, cut at the lines "%%".
#pragma once

#include <string>
#include <vector>

namespace torvex::testing {

/// The pieces of `text` between the lines "%%"; the whole text when it has
/// none.
inline std::vector<std::string> SplitAtTableMarks(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t cut = text.find("\n%%\n", start);
    pieces.push_back(text.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
    if (cut == std::string::npos) break;
    start = cut + 4;
  }
  return pieces;
}

}  // namespace torvex::testing
