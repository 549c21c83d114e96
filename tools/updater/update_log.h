// The update log "_update/update_log.txt" and the file helpers staging,
// install and roll-back share: folder creation that refuses linked folders,
// bounded whole-file reads, and tree deletion that never enters a link.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torvex::update {

inline constexpr std::uint64_t kUpdateLogRotateBytes = 1048576;

/// Where WriteUpdateLog appends; empty (the start) sends lines only to the
/// debug output.
void SetUpdateLogPath(std::string_view path);
std::string GetUpdateLogPath();
/// One line "YYYY-MM-DD hh:mm:ss message" (local time, CR LF) in the log, and
/// "[Brannock] message" on the debug output. A log above 1 MiB moves to the
/// same name + ".old" first. Never fails visibly.
void WriteUpdateLog(std::string_view message);
/// Appends "YYYY-MM-DD hh:mm:ss " + text + CR LF (local time) to the log at
/// `path` in one write, moving a log above 1 MiB to `path` + ".old" first.
/// Failures are silent; an empty path does nothing.
void AppendStampedUpdateLogLine(std::string_view path, std::string_view text);

/// The folder exists as a real folder afterwards. An existing path that is a
/// link or not a folder is refused; missing parents are made the same way.
bool CreateFolderTree(std::string_view folder);
/// CreateFolderTree on the part up to the last `/`; true when there is none.
bool EnsureParentFolder(std::string_view file_path);
/// The whole file when it is at most `maximum` bytes; false otherwise.
bool ReadWholeFile(std::string_view path, std::string* out, std::uint64_t maximum);
/// Removes the folder and everything in it, best effort. Links are removed
/// themselves; their targets are never entered.
void DeleteTree(std::string_view folder);
/// DeleteTree only when `folder` lies inside `game_folder` + "_update/".
void DeleteTreeInUpdateFolder(std::string_view game_folder, std::string_view folder);

}  // namespace torvex::update
