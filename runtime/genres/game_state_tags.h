// Game-state tags in story text: "<gs=NAME>" shows the value of the game
// variable NAME (the stored variables only, not the names the genre hosts
// compute). Tags are not nested and the values are not searched again.
#pragma once

#include <string>
#include <string_view>

namespace torvex {

/// With `expand` on, every closed "<gs=" tag replaced by the variable's
/// value (empty when unknown, its '<' and '>' turned into blanks); an
/// unclosed tag and what follows stay as written.
std::string ExpandGameStateTags(std::string_view text, bool expand);

}  // namespace torvex
