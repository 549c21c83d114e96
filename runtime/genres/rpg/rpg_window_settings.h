// The small readers the RPG host takes its window look and table numbers
// with: an integer or a float from the start of a text, and the menu's
// command list as the system table writes it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex::game2d {

/// The text trimmed, then the decimal number at its start (strtod's rules,
/// never the locale; "24px" reads 24): above 2147483647 gives 2147483647,
/// below -2147483647 gives -2147483647, NaN gives -2147483648, anything
/// else is truncated toward zero. `fallback` when nothing reads.
std::int32_t ParseIntOr(std::string_view text, std::int32_t fallback);
/// The same reading as a float; `fallback` when nothing reads.
float ParseFloatOr(std::string_view text, float fallback);
/// A fade length: 0..3 seconds, NaN counting as above 3.
float ClampFadeSeconds(float seconds);
/// The system table's "menu" value: items split at ";" (each trimmed of
/// spaces and tabs in front, spaces, tabs and CR behind; empty ones
/// dropped); a value without ";" is split at "," instead. Empty when
/// nothing is left.
std::vector<std::string> SplitMenuCommands(std::string_view value);

}  // namespace torvex::game2d
