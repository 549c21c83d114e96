// Process programs from /proc.
#include "platform/process_list.h"

#include <dirent.h>
#include <limits.h>
#include <unistd.h>

#include <string_view>

namespace torvex {
namespace {

bool IsProcessId(const char* name) {
  if (*name == '\0') return false;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
  }
  return true;
}

}  // namespace

std::string ProcessProgramPath(int pid) {
  char target[PATH_MAX];
  const std::string link = "/proc/" + std::to_string(pid) + "/exe";
  // readlink writes no terminating zero, so the string is built from the returned length. A
  // failure, such as a process that has ended, gives an empty path.
  const ssize_t length = ::readlink(link.c_str(), target, sizeof(target) - 1);
  if (length <= 0) return {};
  std::string path(target, static_cast<std::size_t>(length));
  // A replaced or deleted executable still runs; the kernel marks it.
  constexpr std::string_view kDeleted = " (deleted)";
  // The mark is cut by its text alone, so a file whose real name ends that way loses it too.
  if (path.size() > kDeleted.size() && path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  return path;
}

bool ListProcessPrograms(std::vector<std::string>* out) {
  out->clear();
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return false;
  const int self = static_cast<int>(::getpid());
  while (const dirent* entry = ::readdir(proc)) {
    // Process folders are named by digits alone; this skips entries such as "self".
    if (!IsProcessId(entry->d_name)) continue;
    const int pid = std::atoi(entry->d_name);
    if (pid == self) continue;
    std::string program = ProcessProgramPath(pid);
    // A process may end between the listing and the read; it is left out and the listing goes on.
    if (!program.empty()) out->push_back(std::move(program));
  }
  ::closedir(proc);
  return true;
}

}  // namespace torvex
