#include "runtime/core/log_file_rotation.h"

#include <cstdio>

namespace torvex {

std::string OldLogFilePath(std::string_view path) {
  constexpr std::string_view kExtension = ".log";
  if (path.size() >= kExtension.size() && path.substr(path.size() - kExtension.size()) == kExtension) {
    return std::string(path.substr(0, path.size() - kExtension.size())) + ".old.log";
  }
  return std::string(path) + ".old";
}

bool LogFileIsFull(std::uint64_t file_bytes, std::size_t entry_bytes, std::uint64_t max_bytes) {
  return file_bytes > 0 && file_bytes + entry_bytes > max_bytes;
}

bool SetAsideFullLogFile(std::string_view path) {
  const std::string from(path);
  return std::rename(from.c_str(), OldLogFilePath(path).c_str()) == 0;
}

}  // namespace torvex
