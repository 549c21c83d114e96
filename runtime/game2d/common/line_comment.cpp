#include "runtime/game2d/common/line_comment.h"

namespace torvex {

std::string CutLineComment(std::string_view line) {
  const std::size_t at = line.find("//");
  return std::string(at == std::string_view::npos ? line : line.substr(0, at));
}

}  // namespace torvex
