// The start-up prefetch: the files that one start reads are recorded and,
// on the next start, read ahead on a worker thread so they are in the page
// cache when start-up asks for them.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/prefetch_hooks.h"

namespace torvex {

/// Name of the list file in the prefetch folder.
inline constexpr const char* kPrefetchListName = "torvex_prefetch.lst";

/// Reads the list of the previous start (when there is one), starts reading
/// it ahead on a worker thread and installs the recording hooks.
void StartStartupPrefetch();
/// Ends the recording, writes the list for the next start and logs
/// "[先読み] <phase>（一覧の保存 <result>）". Nothing when not recording.
void EndStartupPrefetchRecording(std::string_view phase);
/// Records one UTF-8 path while recording ("pack:" paths and empty ones are
/// skipped); what every hook ends in.
void RecordStartupPrefetchPath(std::string_view utf8_path);
bool IsStartupPrefetchRecording();
/// Waits for the read-ahead worker.
void JoinStartupPrefetch();
/// Paths read from the previous start's list, and how many were read ahead.
std::vector<std::string> GetPrefetchListOfPreviousStart();
std::size_t GetPrefetchReadCount();
/// Folder of the list file (default: the executable's folder).
void SetStartupPrefetchDirectory(std::string_view folder);
/// Forgets everything (tests).
void ResetStartupPrefetchForTests();

}  // namespace torvex
