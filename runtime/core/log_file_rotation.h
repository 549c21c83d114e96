// The size bound of the engine's own log files: an entry that would take a
// file past it sets the file aside as the one old log ("name.old.log"
// beside "name.log", the one before is dropped) and the log goes on in a
// fresh file with its header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace torvex {

inline constexpr std::uint64_t kLogFileMaxBytes = 8ull << 20;

/// "name.old.log" beside "name.log" (".old" is appended to another name).
std::string OldLogFilePath(std::string_view path);
/// True when `entry_bytes` more take a file of `file_bytes` past
/// `max_bytes`; an empty file takes any entry.
bool LogFileIsFull(std::uint64_t file_bytes, std::size_t entry_bytes, std::uint64_t max_bytes);
/// Renames the full file to its old log, replacing the one before; false
/// when it could not.
bool SetAsideFullLogFile(std::string_view path);

}  // namespace torvex
