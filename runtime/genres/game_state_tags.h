// Game-state tags in story text ("<gs=...>"). The game-state store is not
// built yet: the text comes back unchanged and the first tag is logged.
#pragma once

#include <string>
#include <string_view>

namespace torvex {

/// With `expand` on, the "<gs=" tags replaced by game-state values.
std::string ExpandGameStateTags(std::string_view text, bool expand);

}  // namespace torvex
