#include "tools/settings/running_programs.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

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
  if (realpath(text.c_str(), resolved) != nullptr) return resolved;
  return WithoutTrailingSlashes(text);
}

bool IsProcessId(const char* name) {
  if (*name == '\0') return false;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
  }
  return true;
}

}  // namespace

const std::vector<std::string_view>& ToolProgramPrefixes() {
  static const std::vector<std::string_view> prefixes = {"Kelvane", "Ostrel", "Brannock"};
  return prefixes;
}

bool IsToolProgramName(std::string_view file_name) {
  for (std::string_view prefix : ToolProgramPrefixes()) {
    if (file_name.size() >= prefix.size() && torvex::EqualsNoCase(file_name.substr(0, prefix.size()), prefix))
      return true;
  }
  return false;
}

std::vector<std::string> ListProgramsRunningIn(std::string_view folder) {
  std::vector<std::string> names;
  if (folder.empty()) return names;
  const std::string wanted = ResolvedFolder(folder);
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return names;
  const std::string self = std::to_string(getpid());
  while (const dirent* entry = readdir(proc)) {
    if (!IsProcessId(entry->d_name) || self == entry->d_name) continue;
    const std::string link = std::string("/proc/") + entry->d_name + "/exe";
    char target[PATH_MAX];
    const ssize_t length = readlink(link.c_str(), target, sizeof(target) - 1);
    if (length <= 0) continue;
    std::string path(target, static_cast<std::size_t>(length));
    // A replaced or deleted executable still runs; the kernel marks it.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.size() > kDeleted.size() && path.compare(path.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
      path.resize(path.size() - kDeleted.size());
    }
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) continue;
    const std::string name = path.substr(slash + 1);
    const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    if (name.empty() || !torvex::EqualsNoCase(parent, wanted) || IsToolProgramName(name)) continue;
    names.push_back(name);
  }
  closedir(proc);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace torvex_tools
