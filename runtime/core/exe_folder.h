// The executable folder as script paths and the debug log see it, with a
// replacement for tests.
#pragma once

#include <string>
#include <string_view>

namespace torvex {

/// The executable folder as the script paths use it (no trailing separator).
std::string ScriptExeDirectory();
/// Replaces the executable folder for the script paths and the debug log
/// (tests); empty restores the real one.
void SetScriptExeDirectoryForTesting(std::string_view folder);

}  // namespace torvex
