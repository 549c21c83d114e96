// The size bound of the debug log file: a file that reaches it is renamed
// to the old log (one kept) and the log goes on in a new file. Each source's
// lines are also bounded in rate (LogLineLimiter), with one line a second
// telling how many were left out.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/core/log_file_rotation.h"

namespace torvex {

inline constexpr std::uint64_t kDebugLogMaxBytes = kLogFileMaxBytes;

/// torvex_debug.old.log beside the log: the file that filled up last.
std::string OldDebugLogFilePath();
/// The size bound (0: the normal one), for tests.
void SetDebugLogMaxBytesForTesting(std::uint64_t max_bytes);

}  // namespace torvex
