/*
 * Compares the parent folder of each running executable with the game's folder and collects the
 * matching file names. Both sides must have the same form, so the wanted folder is resolved once
 * before the loop.
 */
#include "tools/settings/running_programs.h"

#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>

#include "platform/process_list.h"
#include "platform/text.h"

namespace torvex_tools {
namespace {

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The folder as the kernel names it in /proc/<pid>/exe; the text itself when
// it cannot be resolved.
std::string ResolvedFolder(std::string_view folder) {
  std::string text(folder);
  std::replace(text.begin(), text.end(), '\\', '/');
  char resolved[PATH_MAX];
  // realpath leaves no trailing slash; the fallback trims its text to match, because the parent
  // paths below have none either.
  if (realpath(text.c_str(), resolved) != nullptr) return resolved;
  return WithoutTrailingSlashes(text);
}

}  // namespace

const std::vector<std::string_view>& ToolProgramPrefixes() {
  static const std::vector<std::string_view> prefixes = {"Kelvane", "Ostrel", "Brannock"};
  return prefixes;
}

bool IsToolProgramName(std::string_view file_name) {
  for (std::string_view prefix : ToolProgramPrefixes()) {
    // The size test makes sure a full prefix is compared: "kelvane_gui" matches, "Kelv" does not.
    if (file_name.size() >= prefix.size() && torvex::EqualsNoCase(file_name.substr(0, prefix.size()), prefix))
      return true;
  }
  return false;
}

std::vector<std::string> ListProgramsRunningIn(std::string_view folder) {
  std::vector<std::string> names;
  std::vector<std::string> programs;
  if (folder.empty() || !torvex::ListProcessPrograms(&programs)) return names;
  const std::string wanted = ResolvedFolder(folder);
  for (const std::string& program : programs) {
    const std::size_t slash = program.find_last_of('/');
    if (slash == std::string::npos) continue;
    const std::string name = program.substr(slash + 1);
    // "/play" has its slash at 0, and its parent must be "/" rather than an empty text.
    const std::string parent = slash == 0 ? std::string("/") : program.substr(0, slash);
    // The parent must equal the folder, so programs in subfolders are not counted.
    if (name.empty() || !torvex::EqualsNoCase(parent, wanted) || IsToolProgramName(name)) continue;
    names.push_back(name);
  }
  // unique drops only neighbouring duplicates, so the sort comes first; FinhovnningGame also
  // relies on it for its first name.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

bool FinhovnningGame(std::string_view folder, std::string* exe_name) {
  const std::vector<std::string> names = ListProgramsRunningIn(folder);
  *exe_name = names.empty() ? std::string() : names.front();
  return !names.empty();
}

}  // namespace torvex_tools
