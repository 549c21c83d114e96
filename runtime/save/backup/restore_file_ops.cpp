// The restore's file operations on the real file system, through the
// platform layer (atomic writes and copies, no-replace moves).
#include "runtime/save/backup/restore_file_ops.h"

#include <algorithm>

#include "platform/files.h"

namespace torvex::saveload {

// Passes the restore's operations on to the platform's file functions, so the restore code can run
// on one interface with real files or a substitute. Nothing is kept between calls, and success or
// failure comes back as the platform functions report it.
bool RestoreFileOpsReal::WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return WriteWholeFile(path, bytes.data(), bytes.size());
}

bool RestoreFileOpsReal::ReadFile(const std::string& path, std::vector<std::uint8_t>* bytes) {
  bytes->clear();
  return ReadWholeFile(path, bytes);
}

// The torvex:: prefix is needed: inside the class the plain name finds this member, which would
// call itself.
bool RestoreFileOpsReal::RemoveFile(const std::string& path) { return torvex::RemoveFile(path); }

bool RestoreFileOpsReal::MoveFile(const std::string& from, const std::string& to) { return MoveFileUtf8(from, to); }

bool RestoreFileOpsReal::CopyFile(const std::string& from, const std::string& to) { return CopyFileUtf8(from, to); }

bool RestoreFileOpsReal::CreateDirectory(const std::string& path) { return CreateDirectoryTree(path); }

bool RestoreFileOpsReal::RemoveDirectory(const std::string& path) { return RemoveEmptyDirectory(path); }

bool RestoreFileOpsReal::Exists(const std::string& path) { return FileExists(path); }

std::vector<std::string> RestoreFileOpsReal::ListFiles(const std::string& folder) {
  std::vector<std::string> names;
  if (folder.empty()) return names;
  for (const std::string& path : torvex::ListFiles(folder, "*")) names.push_back(GetFileName(path));
  // Sorting makes the order of a restore's steps independent of the order in which the file system
  // lists files.
  std::sort(names.begin(), names.end());
  return names;
}

std::int64_t RestoreFileOpsReal::GetFreeDiskSpace(const std::string& folder) {
  return torvex::GetFreeDiskSpace(folder);
}

}  // namespace torvex::saveload
