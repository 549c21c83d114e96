// Game-state tags in story text: "<gs=NAME>" shows the value of NAME, first
// as a name of the RPG game (when one is under way), else as a stored game
// variable. Tags are not nested and the values are not searched again.
#pragma once

#include <string>
#include <string_view>

namespace torvex {

/// With `expand` on, every closed "<gs=" tag replaced by the value (empty
/// when unknown, its '<' and '>' turned into blanks); an unclosed tag and
/// what follows stay as written. RPG numbers print as "%.0f" when whole and
/// below 10^15 in size, else as "%.6g", in the C locale.
std::string ExpandGameStateTags(std::string_view text, bool expand);

}  // namespace torvex
