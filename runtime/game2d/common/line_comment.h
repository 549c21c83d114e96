// Comment cutting for the 2D host's line-oriented author texts.
#pragma once

#include <string>
#include <string_view>

namespace torvex {

/// The line cut before its first "//"; a line without one is copied whole.
std::string CutLineComment(std::string_view line);

}  // namespace torvex
