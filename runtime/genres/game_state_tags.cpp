#include "runtime/genres/game_state_tags.h"

#include <algorithm>

#include "platform/text.h"
#include "runtime/game2d/state/game_state.h"

namespace torvex {

std::string ExpandGameStateTags(std::string_view text, bool expand) {
  if (!expand || text.size() < 4 || text.find("<gs=") == std::string_view::npos) return std::string(text);
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = text.find("<gs=", pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('>', open);
    if (close == std::string_view::npos) break;
    out.append(text.substr(pos, open - pos));
    const std::string name = Trim(text.substr(open + 4, close - open - 4));
    GameStateValue value;
    std::string shown;
    if (!name.empty() && GameStateGet(name, &value)) shown = value.ToString();
    std::replace_if(shown.begin(), shown.end(), [](char c) { return c == '<' || c == '>'; }, ' ');
    out += shown;
    pos = close + 1;
    if (pos >= text.size()) return out;
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace torvex
