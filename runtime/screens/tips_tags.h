// Tips tags in story text ("<tip=...>"). The tips dictionary is not built
// yet: the text comes back unchanged and the first tag is logged.
#pragma once

#include <string>
#include <string_view>

namespace torvex {

std::string ExpandTipsTags(std::string_view text);

}  // namespace torvex
