// Update log and file helpers.
#include "tools/updater/update_log.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"

namespace torvex::update {
namespace {

// Keeps the log's path, appends stamped lines to it and supplies the file steps the updater
// shares. The path is process-wide and guarded by a mutex; WriteUpdateLog takes a copy and appends
// without the lock, so lines reach a file only after SetUpdateLogPath. Folder creation and
// deletion recurse, look at entries with lstat so that a link is seen as a link, and drop the
// platform's path cache after changing the tree.
std::mutex g_log_path_mutex;
std::string g_log_path;

// A write may take fewer bytes than offered, so the loop resumes at `done`: if 60 of 100 bytes
// went out, the next call offers the last 40. An interrupted call is repeated; another error ends
// the loop and leaves what was already written.
bool WriteAllBytes(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// Stops at one character so the root survives: "a/b//" becomes "a/b", while "/" stays "/".
std::string StripTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

}  // namespace

void SetUpdateLogPath(std::string_view path) {
  std::lock_guard<std::mutex> lock(g_log_path_mutex);
  g_log_path = path;
}

std::string GetUpdateLogPath() {
  std::lock_guard<std::mutex> lock(g_log_path_mutex);
  return g_log_path;
}

void AppendStampedUpdateLogLine(std::string_view path, std::string_view text) {
  if (path.empty()) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[64];
  // tm_year counts from 1900 and tm_mon from 0, so 125 and 0 print as 2025-01.
  std::snprintf(stamp, sizeof(stamp), "%04d-%02d-%02d %02d:%02d:%02d ", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string line = stamp;
  line.append(text);
  line += "\r\n";
  const std::string resolved = MakeLongPath(path);
  // O_APPEND puts the write at the current end even if another process has added lines since;
  // O_NOFOLLOW makes the open fail when the log's name is a link, and the line is then dropped.
  int fd = ::open(resolved.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return;
  struct stat st;
  // Only the size before this line counts, and only above the limit: a log of exactly 1,048,576
  // bytes still takes the line and moves at the next call.
  if (fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) > kUpdateLogRotateBytes) {
    ::close(fd);
    // If the move fails the line is given up; otherwise the open below creates a fresh log under
    // the old name.
    if (!ReplaceFileUtf8(resolved, resolved + ".old")) return;
    fd = ::open(resolved.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return;
  }
  // One write, so lines of the game and the updater never interleave.
  WriteAllBytes(fd, line);
  ::close(fd);
}

void WriteUpdateLog(std::string_view message) {
  DebugOut("[Brannock] " + std::string(message) + "\n");
  AppendStampedUpdateLogLine(GetUpdateLogPath(), message);
}

bool CreateFolderTree(std::string_view folder) {
  const std::string path = StripTrailingSlashes(folder);
  if (path.empty()) return false;
  const std::string resolved = MakeLongPath(path);
  struct stat st;
  // An existing path ends the recursion here, so parents are visited only as far up as something
  // is missing.
  if (lstat(resolved.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const std::size_t slash = path.rfind('/');
  // For "a/b/c" this asks for "a/b/", which asks for "a/". The test for slash > 0 keeps "/x" from
  // asking for the root.
  if (slash != std::string::npos && slash > 0 && !CreateFolderTree(path.substr(0, slash + 1))) return false;
  const std::string target = MakeLongPath(path);
  // Another process may create the folder after the first lstat, so EEXIST is accepted and the
  // second lstat decides whether a real folder is there.
  const bool made = ::mkdir(target.c_str(), 0755) == 0 || errno == EEXIST;
  InvalidatePathCache();
  return made && lstat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool EnsureParentFolder(std::string_view file_path) {
  const std::size_t slash = file_path.rfind('/');
  if (slash == std::string_view::npos) return true;
  if (slash == 0) return true;  // the root folder
  return CreateFolderTree(file_path.substr(0, slash + 1));
}

bool ReadWholeFile(std::string_view path, std::string* out, std::uint64_t maximum) {
  out->clear();
  const int fd = OpenRegularFileForRead(MakeLongPath(path));
  if (fd < 0) return false;
  struct stat st;
  // The size comes from the open descriptor and is checked before memory is reserved, so a file
  // above the limit costs no allocation.
  bool ok = fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) <= maximum;
  if (ok) {
    out->resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < out->size()) {
      const ssize_t got = ::read(fd, out->data() + done, out->size() - done);
      if (got < 0 && errno == EINTR) continue;
      // A file that shrank meanwhile gives 0 here, and the short count then makes the read fail;
      // bytes added after fstat are not read.
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    ok = done == out->size();
  }
  ::close(fd);
  if (!ok) out->clear();
  return ok;
}

void DeleteTree(std::string_view folder) {
  const std::string path = StripTrailingSlashes(MakeLongPath(folder));
  DIR* dir = ::opendir(path.c_str());
  if (dir != nullptr) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string child = path + "/" + std::string(name);
      struct stat st;
      if (lstat(child.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        // Children go first because rmdir removes only an empty folder.
        DeleteTree(child + "/");
      } else {
        ::unlink(child.c_str());  // files and links alike; a link's target stays
      }
    }
    ::closedir(dir);
  }
  ::rmdir(path.c_str());
  InvalidatePathCache();
}

void DeleteTreeInUpdateFolder(std::string_view game_folder, std::string_view folder) {
  std::string update = std::string(game_folder);
  if (update.empty() || update.back() != '/') update += '/';
  update += "_update/";
  // The folder must be longer than the prefix, so "_update/" itself is refused: for "/g/",
  // "/g/_update/stage/" passes and "/g/_update/" does not.
  if (folder.size() <= update.size() || !EqualsNoCase(folder.substr(0, update.size()), update)) return;
  DeleteTree(folder);
}

}  // namespace torvex::update
