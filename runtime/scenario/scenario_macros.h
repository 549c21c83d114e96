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
/// Replaces each macro call line by the macro's body.
std::string ExpandMacros(std::string_view text, ExpandedLineMap* map = nullptr);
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
