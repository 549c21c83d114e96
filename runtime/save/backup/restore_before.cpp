// Pruning of pre-restore copies and leftover staging folders.
#include "runtime/save/backup/restore_before.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/text.h"
#include "runtime/save/backup/backup_state.h"
#include "runtime/save/backup/save_backup.h"

namespace torvex {
namespace {

// Finds the folders that earlier restores left behind and deletes those no longer wanted.
// KeepRestoreBeforeCopy lists the copies under the root, logs their number and size, lets
// SelectOldRestoreBeforeCopies pick the oldest surplus and deletes it, sparing the one passed as
// current. RemoveLeftoverRestoreStages clears staging folders instead. Folders whose names do not
// fit the expected pattern are left alone.
bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void RemoveFilesIn(const std::string& folder) {
  for (const std::string& path : ListFiles(folder, "*")) RemoveFile(path);
}

}  // namespace

bool IsRestoreBeforeCopyName(std::string_view name) {
  // 15 characters are the plain stamp; 17 to 20 add "_" and one to four digits. 16 would be an
  // underscore without a number.
  if (name.size() != 15 && (name.size() < 17 || name.size() > 20)) return false;
  if (!AllDigits(name.substr(0, 8)) || name[8] != '-' || !AllDigits(name.substr(9, 6))) return false;
  return name.size() == 15 || (name[15] == '_' && AllDigits(name.substr(16)));
}

std::string RestoreBeforeSortKey(std::string_view name) {
  std::string sequence = name.size() < 17 ? std::string("1") : std::string(name.substr(16));
  // Padding makes text order match number order: "_2" becomes "_0002" and sorts before "_0010".
  if (sequence.size() < 4) sequence.insert(0, 4 - sequence.size(), '0');
  return std::string(name.substr(0, 15)) + "_" + sequence;
}

std::vector<std::string> SelectOldRestoreBeforeCopies(std::vector<std::string> names, std::int32_t keep) {
  if (keep <= 0) return {};
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return RestoreBeforeSortKey(a) < RestoreBeforeSortKey(b);
  });
  if (names.size() <= static_cast<std::size_t>(keep)) return {};
  // The names are sorted oldest first, so cutting the tail leaves the ones to delete: of 5 names
  // with keep 3, the first 2 remain.
  names.resize(names.size() - static_cast<std::size_t>(keep));
  return names;
}

std::uint64_t MeasureRestoreBeforeCopy(const std::string& folder) {
  std::uint64_t total = 0;
  for (const std::string& sub : {folder, folder + "/system"}) {
    for (const std::string& path : ListFiles(sub, "*")) {
      const std::int64_t size = GetFileSizeOf(path);
      if (size > 0) total += static_cast<std::uint64_t>(size);
    }
  }
  return total;
}

bool DeleteRestoreBeforeCopy(const std::string& folder) {
  const std::string system = folder + "/system";
  // The subfolder goes first, because the folder itself can be removed only when empty.
  if (DirectoryExists(system)) {
    RemoveFilesIn(system);
    RemoveEmptyDirectory(system);
  }
  RemoveFilesIn(folder);
  return RemoveEmptyDirectory(folder);
}

bool IsSameBackupPath(std::string_view a, std::string_view b) {
  std::string x(a);
  std::string y(b);
  std::replace(x.begin(), x.end(), '\\', '/');
  std::replace(y.begin(), y.end(), '\\', '/');
  return AsciiToLower(x) == AsciiToLower(y);
}

void KeepRestoreBeforeCopy(const std::string& root, std::int32_t keep, const std::string& current) {
  if (root.empty()) return;
  std::vector<std::string> names;
  std::uint64_t bytes = 0;
  for (const std::string& path : ListSubdirectories(root)) {
    const std::string name = GetFileName(path);
    if (!IsRestoreBeforeCopyName(name)) continue;
    names.push_back(name);
    bytes += MeasureRestoreBeforeCopy(root + "/" + name);
  }
  SaveBackupDebugLog("[SaveBackup] restore_before: " + std::to_string(names.size()) + " 個・約 " +
                     FormatOneDecimal(static_cast<double>(bytes) / 1048576.0) + " MB（setKeepBefore=" +
                     std::to_string(keep) + "。0 は全部残す）\n");
  unsigned deleted = 0;
  for (const std::string& name : SelectOldRestoreBeforeCopies(names, keep)) {
    const std::string path = root + "/" + name;
    // A skipped copy is not made up for by another, so keep + 1 copies can remain, for instance
    // when the clock was set back and the newest copy sorts among the oldest.
    if (!current.empty() && IsSameBackupPath(path, current)) continue;
    if (DeleteRestoreBeforeCopy(path)) {
      ++deleted;
    } else {
      SaveBackupDebugLog("[SaveBackup] restore_before の古い控えを消せませんでした（残します）: " + path + "\n");
    }
  }
  if (deleted > 0) {
    SaveBackupDebugLog("[SaveBackup] restore_before の古い控えを " + std::to_string(deleted) + " 個消しました（新しい物から " +
                       std::to_string(keep) + " 個を残す）\n");
  }
}

void RemoveLeftoverRestoreStages(const std::string& work_folder) {
  for (const std::string& stage : ListSubdirectories(work_folder)) {
    if (GetFileName(stage).rfind("restore_stage_", 0) != 0) continue;
    for (const std::string& sub : ListSubdirectories(stage)) {
      const std::string name = GetFileName(sub);
      // Files are deleted only in these two subfolders; anything else in the stage keeps
      // RemoveEmptyDirectory from removing it.
      if (name != "save" && name != "system") continue;
      RemoveFilesIn(sub);
      RemoveEmptyDirectory(sub);
    }
    RemoveEmptyDirectory(stage);
  }
}

}  // namespace torvex
