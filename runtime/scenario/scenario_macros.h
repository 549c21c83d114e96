// Macros of scenarios: macro files found in the `macro` folder of the script
// folder (disk first, then the packs), the process-wide macro table, and the
// textual expansion of macro calls with `%0`..`%9`. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

struct MacroDefinition {
  std::string name;
  std::vector<std::string> body;
  std::map<int, std::string> defaults;
};

/// Expanded line number -> source line number (entry 0 is 0).
using ExpandedLineMap = std::vector<std::uint64_t>;

/// Finds and reads the macro files once per process (again while none found).
void LoadMacros();
/// Reads the `.tsf` then the `.txt` files of a folder; answers how many.
int LoadMacroFolder(const std::string& folder);
/// A disk or `pack:///` script file as text, under the content policy.
bool LoadFileUtf8_Local(const std::string& path, std::string& text);
/// `.tsf` entries first, then by code units.
bool MacroFileOrder(const std::u16string& a, const std::u16string& b);

/// Registers the `[macro name="..."]` ... `[end_macro]` blocks of a file.
void ParseMacroDefinitions(std::string_view text);
/// Most lines that macro bodies may add to one text, and most bytes of an
/// expanded text; past either the expansion stops with an error.
inline constexpr std::size_t kMaxMacroExpandedLines = 200000;
inline constexpr std::size_t kMaxMacroExpandedBytes = 64u << 20;

/// Replaces each macro call line by the macro's body. When the expansion
/// outgrows the limits above, answers an empty text and, when `error` is
/// given, the reason naming the macro and the calling line.
std::string ExpandMacros(std::string_view text, ExpandedLineMap* map = nullptr, std::string* error = nullptr);
/// The source line of an expanded line; the line itself without a map entry.
std::size_t SourceLineOf(const ExpandedLineMap& map, std::size_t expanded_line);
/// Quoted (backslash pairs kept) or bare arguments; empty ones dropped.
std::vector<std::string> ParseMacroArguments(std::string_view text);

/// The lower-cased name is a registered macro.
bool IsMacroName(std::string_view lower_name);
/// The definition under the lower-cased name, or null.
const MacroDefinition* FindMacro(std::string_view lower_name);
std::size_t MacroCount();
/// Empties the table and the loaded flag (tests).
void ResetMacrosForTesting();

}  // namespace torvex
