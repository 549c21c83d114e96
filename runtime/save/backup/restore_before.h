// Keeping the pre-restore copies (restore_before/<stamp>[_n]) to the number
// the script chose, and clearing staging folders an interrupted restore left.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// "YYYYMMDD-hhmmss", optionally "_" and 1 to 4 digits.
bool IsRestoreBeforeCopyName(std::string_view name);
/// Sorts copies oldest first, the plain stamp as sequence 1.
std::string RestoreBeforeSortKey(std::string_view name);
/// The oldest copies beyond `keep`; nothing for keep <= 0.
std::vector<std::string> SelectOldRestoreBeforeCopies(std::vector<std::string> names, std::int32_t keep);
/// Bytes of the files in the folder and in its "system" subfolder.
std::uint64_t MeasureRestoreBeforeCopy(const std::string& folder);
/// Deletes the copy's files and folders; false when the folder stays.
bool DeleteRestoreBeforeCopy(const std::string& folder);
/// Equal after "\" -> "/" and ASCII lower-casing.
bool IsSameBackupPath(std::string_view a, std::string_view b);
/// Logs the copies and deletes the oldest beyond `keep`, never `current`.
void KeepRestoreBeforeCopy(const std::string& root, std::int32_t keep, const std::string& current);
/// Removes the restore_stage_* folders under the work folder (save and
/// system subfolders with their files).
void RemoveLeftoverRestoreStages(const std::string& work_folder);

}  // namespace torvex
