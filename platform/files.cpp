// Files and paths on Linux. Game data written on Windows names files with
// backslashes and any letter case; MakeLongPath maps such a path onto the
// real spelling on disk, and every function here goes through it.
#include "platform/files.h"
#include "platform/file_read_observer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <unordered_map>

#include "platform/debug_output.h"
#include "platform/text.h"

namespace torvex {
namespace {

constexpr std::size_t kMaxCachedPaths = 16384;
constexpr std::size_t kMaxCachedListings = 1024;
constexpr std::size_t kCopyChunk = 1 << 16;

std::atomic<FileFaultHook> g_fault_hook{nullptr};
std::atomic<FileReadObserver> g_read_observer{nullptr};

bool StepAllowed(FileStep step, std::string_view path) {
  const FileFaultHook hook = g_fault_hook.load(std::memory_order_acquire);
  return hook == nullptr || hook(step, path);
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// ---------------------------------------------------------------------------
// Path resolution

// Names of one folder in byte order, valid while the folder's identity and
// modification time are unchanged (adding, removing or renaming an entry
// changes the folder's mtime).
struct DirListing {
  dev_t dev = 0;
  ino_t ino = 0;
  timespec mtime{};
  std::vector<std::string> names;
};

struct PathCache {
  std::mutex mutex;
  // Absolute normalised path -> resolved path; only paths whose every
  // component exists are kept, so files created behind our back are found.
  std::unordered_map<std::string, std::string> resolved;
  std::unordered_map<std::string, DirListing> listings;
};

PathCache& GetPathCache() {
  static PathCache* cache = new PathCache();
  return *cache;
}

std::string CurrentDirectory() {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(std::char_traits<char>::length(buffer.c_str()));
      return buffer;
    }
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

// `\` -> `/`, absolute against the current folder, "." and ".." folded, no
// doubled separators. Returns the components.
std::vector<std::string> NormaliseComponents(std::string_view path) {
  std::string text(path);
  std::replace(text.begin(), text.end(), '\\', '/');
  if (text.empty() || text[0] != '/') text = CurrentDirectory() + "/" + text;
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t next = text.find('/', pos);
    if (next == std::string::npos) next = text.size();
    std::string_view part(text.data() + pos, next - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.emplace_back(part);
    }
    pos = next + 1;
  }
  return parts;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Caller holds the cache mutex. Null when the folder cannot be read.
const DirListing* GetListing(PathCache& cache, const std::string& folder) {
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  auto found = cache.listings.find(folder);
  if (found != cache.listings.end() && found->second.dev == st.st_dev && found->second.ino == st.st_ino &&
      SameTime(found->second.mtime, st.st_mtim)) {
    return &found->second;
  }
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return nullptr;
  DirListing listing;
  listing.dev = st.st_dev;
  listing.ino = st.st_ino;
  listing.mtime = st.st_mtim;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    listing.names.emplace_back(name);
  }
  closedir(dir);
  std::sort(listing.names.begin(), listing.names.end());
  if (cache.listings.size() >= kMaxCachedListings) cache.listings.clear();
  auto& slot = cache.listings[folder];
  slot = std::move(listing);
  return &slot;
}

// Matches each component against the disk. `complete` tells whether every
// component exists.
std::string ResolveComponents(PathCache& cache, const std::vector<std::string>& parts, bool* complete) {
  std::string current;
  *complete = true;
  std::size_t i = 0;
  for (; i < parts.size(); ++i) {
    std::string exact = current + "/" + parts[i];
    struct stat st;
    if (lstat(exact.c_str(), &st) == 0) {
      current = std::move(exact);
      continue;
    }
    if (errno != ENOENT) break;
    const DirListing* listing = GetListing(cache, current.empty() ? std::string("/") : current);
    if (listing == nullptr) break;
    const std::string* match = nullptr;
    for (const std::string& name : listing->names) {
      if (EqualsNoCase(name, parts[i])) {
        match = &name;  // names are in byte order: the first one wins
        break;
      }
    }
    if (match == nullptr) break;
    current += "/";
    current += *match;
  }
  if (i < parts.size()) {
    *complete = false;
    for (; i < parts.size(); ++i) current += "/" + parts[i];
  }
  return current.empty() ? std::string("/") : current;
}

// ---------------------------------------------------------------------------
// Small POSIX helpers

class UniqueFd final {
 public:
  explicit UniqueFd(int fd = -1) : m_fd(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  int get() const { return m_fd; }
  bool valid() const { return m_fd >= 0; }
  void Reset(int fd = -1) {
    if (m_fd >= 0) close(m_fd);
    m_fd = fd;
  }
  // Closes and reports whether the close succeeded.
  bool Close() {
    const int fd = m_fd;
    m_fd = -1;
    return fd < 0 || close(fd) == 0;
  }

 private:
  int m_fd;
};

int OpenRead(const std::string& path) { return OpenRegularFileForRead(path); }

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t done = write(fd, bytes, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

// Reads up to `size` bytes; answers the count read (short only at end of file
// or on an error).
std::size_t ReadAll(int fd, void* data, std::size_t size) {
  auto* bytes = static_cast<std::uint8_t*>(data);
  std::size_t total = 0;
  while (total < size) {
    const ssize_t done = read(fd, bytes + total, size - total);
    if (done < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (done == 0) break;
    total += static_cast<std::size_t>(done);
  }
  return total;
}

std::string ParentOfAbsolute(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

bool SyncFolder(const std::string& folder) {
  UniqueFd fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return false;
  return fsync(fd.get()) == 0;
}

constexpr std::size_t kTempSuffixLength = 8;

std::string TempSuffix() {
  static std::atomic<std::uint64_t> counter{0};
  const std::uint64_t ticks =
      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::uint64_t mix = ticks ^ (static_cast<std::uint64_t>(getpid()) << 32) ^
                      (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  static constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  for (std::size_t i = 0; i < kTempSuffixLength; ++i) {
    out.push_back(kAlphabet[mix % 36]);
    mix /= 36;
  }
  return out;
}

thread_local AtomicWriteTimes t_last_write_times;

double MsSince(std::chrono::steady_clock::time_point* since) {
  const auto now = std::chrono::steady_clock::now();
  const double ms = std::chrono::duration<double, std::milli>(now - *since).count();
  *since = now;
  return ms;
}

// The atomic replace behind every writer: temporary file beside the target,
// fill, fsync, rename over the target, fsync of the folder. When the target
// exists the rename swaps the two names, so a failed folder sync can swap
// them back and leave the old file in place. Without `flush` both fsyncs
// are left out: the rename alone still shows the old bytes or the new ones
// whole to anyone who reads, a killed program included; only after a crash
// of the system may the file be missing or cut short.
bool AtomicReplace(std::string_view path, const std::function<bool(int fd)>& fill,
                   const struct stat* mode_source, bool flush = true) {
  std::string target = MakeLongPath(path);
  if (target.empty()) return false;
  struct stat st;
  if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // Write through a link to the file it names, as other writers do.
    if (char* real = realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  const bool existed = stat(target.c_str(), &st) == 0;
  if (existed && !S_ISREG(st.st_mode)) return false;
  const std::string folder = ParentOfAbsolute(target);
  const std::string base = GetFileName(target);
  AtomicWriteTimes& times = t_last_write_times;
  times = AtomicWriteTimes{};
  auto step_start = std::chrono::steady_clock::now();

  if (!StepAllowed(FileStep::kCreateTemp, target)) return false;
  std::string temp;
  UniqueFd fd;
  for (int attempt = 0; attempt < 100 && !fd.valid(); ++attempt) {
    temp = folder + "/." + base + ".tmp-" + TempSuffix();
    fd.Reset(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd.valid() && errno != EEXIST) return false;
  }
  if (!fd.valid()) return false;
  auto fail = [&]() {
    fd.Reset();
    unlink(temp.c_str());
    return false;
  };
  const struct stat* keep = existed ? &st : mode_source;
  if (keep != nullptr) {
    fchmod(fd.get(), keep->st_mode & 07777);
    if (existed && (keep->st_uid != geteuid() || keep->st_gid != getegid())) {
      [[maybe_unused]] int ignored = fchown(fd.get(), keep->st_uid, keep->st_gid);
    }
  }

  if (!StepAllowed(FileStep::kWrite, target) || !fill(fd.get())) return fail();
  times.write_ms = MsSince(&step_start);
  if (flush && (!StepAllowed(FileStep::kFlush, target) || fsync(fd.get()) != 0)) return fail();
  if (!fd.Close()) return fail();
  times.flush_ms = MsSince(&step_start);

  if (!StepAllowed(FileStep::kRename, target)) return fail();
  bool exchanged = false;
  bool created = false;
  if (existed) {
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
      exchanged = true;
    } else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
      if (rename(temp.c_str(), target.c_str()) != 0) return fail();
    } else {
      return fail();
    }
  } else {
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      created = true;
    } else if (errno == EEXIST) {
      // Created meanwhile by someone else: replace it like any old file.
      if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        exchanged = true;
      } else if (rename(temp.c_str(), target.c_str()) != 0) {
        return fail();
      }
    } else if (rename(temp.c_str(), target.c_str()) == 0) {
      created = true;
    } else {
      return fail();
    }
  }
  InvalidatePathCache();
  times.rename_ms = MsSince(&step_start);

  const bool folder_synced = !flush || (StepAllowed(FileStep::kSyncFolder, target) && SyncFolder(folder));
  times.folder_sync_ms = MsSince(&step_start);
  if (!folder_synced) {
    if (exchanged) {
      // Put the old file back; the temporary name now holds the new bytes.
      if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        unlink(temp.c_str());
      }
    } else if (created) {
      unlink(target.c_str());
    }
    return false;
  }
  if (exchanged) unlink(temp.c_str());  // the old bytes
  return true;
}

// `*` and `?` without regard to ASCII case.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = std::string_view::npos;
  std::size_t star_n = 0;
  auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_n = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || fold(pattern[p]) == fold(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

enum class EntryKind { kFiles, kFolders };

std::vector<std::string> ListEntries(std::string_view folder, std::string_view pattern, EntryKind kind) {
  std::vector<std::string> out;
  std::string joined_folder(folder);
  // A pattern may carry folders of its own ("sub\*.txt").
  std::size_t last_sep = std::string_view::npos;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (IsSeparator(pattern[i])) last_sep = i;
  }
  if (last_sep != std::string_view::npos) {
    joined_folder = JoinPath(joined_folder, pattern.substr(0, last_sep));
    pattern = pattern.substr(last_sep + 1);
  }
  const bool match_all = pattern.empty() || pattern == "*" || pattern == "*.*";
  const std::string resolved = MakeLongPath(joined_folder.empty() ? std::string_view(".") : joined_folder);
  DIR* dir = opendir(resolved.c_str());
  if (dir == nullptr) return out;
  const int dir_fd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    bool is_folder;
    if (entry->d_type == DT_DIR) {
      is_folder = true;
    } else if (entry->d_type == DT_REG) {
      is_folder = false;
    } else {
      struct stat st;
      if (fstatat(dir_fd, entry->d_name, &st, 0) != 0) continue;
      is_folder = S_ISDIR(st.st_mode);
    }
    if (is_folder != (kind == EntryKind::kFolders)) continue;
    if (!match_all && !WildcardMatch(pattern, name)) continue;
    out.push_back(JoinPath(joined_folder, name));
  }
  closedir(dir);
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return PathLessNoCase(a, b); });
  return out;
}

}  // namespace

std::string GetExePath() {
  std::string buffer(4096, '\0');
  const ssize_t size = readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (size <= 0 || static_cast<std::size_t>(size) >= buffer.size()) return {};
  buffer.resize(static_cast<std::size_t>(size));
  return buffer;
}

std::string GetExeDirectory() { return GetParentPath(GetExePath()); }

std::string MakeAbsolutePathLexical(std::string_view path) {
  std::string joined;
  for (const std::string& part : NormaliseComponents(path)) {
    joined += '/';
    joined += part;
  }
  return joined.empty() ? std::string("/") : joined;
}

std::string MakeLongPath(std::string_view path) {
  if (path.empty() || path.find("://") != std::string_view::npos) return std::string(path);
  const bool trailing = IsSeparator(path.back());
  const std::vector<std::string> parts = NormaliseComponents(path);
  std::string key;
  for (const std::string& part : parts) {
    key += "/";
    key += part;
  }
  if (key.empty()) return "/";

  PathCache& cache = GetPathCache();
  std::string result;
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    auto found = cache.resolved.find(key);
    if (found != cache.resolved.end()) {
      result = found->second;
    } else {
      bool complete = false;
      result = ResolveComponents(cache, parts, &complete);
      if (complete) {
        if (cache.resolved.size() >= kMaxCachedPaths) cache.resolved.clear();
        cache.resolved.emplace(key, result);
      }
    }
  }
  if (trailing && result != "/") result += "/";
  return result;
}

void InvalidatePathCache() {
  PathCache& cache = GetPathCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.resolved.clear();
  cache.listings.clear();
}

int OpenRegularFileForRead(std::string_view resolved_path) {
  if (resolved_path.empty()) return -1;
  const std::string path(resolved_path);
  if (const FileReadObserver observer = g_read_observer.load(std::memory_order_acquire)) observer(path);
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    DebugOut("[Files] 通常のファイルではないので読みません: " + path + "\n");
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool FileExists(std::string_view path) {
  struct stat st;
  return !path.empty() && stat(MakeLongPath(path).c_str(), &st) == 0;
}

bool DirectoryExists(std::string_view path) {
  struct stat st;
  return !path.empty() && stat(MakeLongPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t GetFileSizeOf(std::string_view path) {
  if (path.empty()) return -1;
  UniqueFd fd(OpenRead(MakeLongPath(path)));
  struct stat st;
  if (!fd.valid() || fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

std::uint64_t GetFileWriteStamp(std::string_view path) {
  struct stat st;
  if (path.empty() || stat(MakeLongPath(path).c_str(), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000u + static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
}

namespace {

// Reads a whole regular file into a byte container; leaves it empty on failure.
template <typename Container>
bool ReadWholeFileInto(std::string_view path, Container* out) {
  if (out == nullptr) return false;
  out->clear();
  if (path.empty()) return false;
  UniqueFd fd(OpenRead(MakeLongPath(path)));
  struct stat st;
  if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const auto size = static_cast<std::size_t>(st.st_size);
  out->resize(size);
  if (ReadAll(fd.get(), out->data(), size) != size) {
    out->clear();
    out->shrink_to_fit();
    return false;
  }
  return true;
}

}  // namespace

bool ReadWholeFile(std::string_view path, std::vector<std::uint8_t>* out) { return ReadWholeFileInto(path, out); }

bool ReadWholeFileText(std::string_view path, std::string* out) { return ReadWholeFileInto(path, out); }

AtomicWriteTimes LastAtomicWriteTimes() { return t_last_write_times; }

bool WriteWholeFile(std::string_view path, const void* data, std::size_t size, bool flush) {
  if (path.empty() || (data == nullptr && size > 0)) return false;
  return AtomicReplace(path, [&](int fd) { return WriteAll(fd, data, size); }, nullptr, flush);
}

bool RemoveFile(std::string_view path) {
  if (path.empty()) return false;
  const bool ok = unlink(MakeLongPath(path).c_str()) == 0;
  InvalidatePathCache();
  return ok;
}

bool RemoveFileSynced(std::string_view path) {
  if (path.empty()) return false;
  const std::string resolved = MakeLongPath(path);
  const bool ok = unlink(resolved.c_str()) == 0;
  InvalidatePathCache();
  return ok && SyncFolder(ParentOfAbsolute(resolved));
}

bool CopyFileUtf8(std::string_view from, std::string_view to) {
  if (from.empty() || to.empty()) return false;
  UniqueFd source(OpenRead(MakeLongPath(from)));
  struct stat st;
  if (!source.valid() || fstat(source.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const std::string source_path = MakeLongPath(from);
  if (source_path == MakeLongPath(to)) return false;  // would truncate itself
  std::vector<std::uint8_t> buffer(kCopyChunk);
  return AtomicReplace(
      to,
      [&](int fd) {
        for (;;) {
          const std::size_t got = ReadAll(source.get(), buffer.data(), buffer.size());
          if (got > 0 && !WriteAll(fd, buffer.data(), got)) return false;
          if (got < buffer.size()) {
            // Short read: end of file, unless the read failed.
            struct stat now;
            return fstat(source.get(), &now) == 0 && lseek(source.get(), 0, SEEK_CUR) >= now.st_size;
          }
        }
      },
      &st);
}

namespace {

// Resolves both ends of a rename. A target that only differs from the source
// in letter case (same file once resolved) is spelled as the caller wrote it,
// so that a rename can change the case of a name.
bool ResolveRename(std::string_view from, std::string_view to, std::string* source, std::string* target) {
  if (from.empty() || to.empty()) return false;
  *source = MakeLongPath(from);
  *target = MakeLongPath(to);
  if (*source == *target) {
    const std::string wanted = ParentOfAbsolute(*target) + "/" + GetFileName(to);
    *target = wanted;
  }
  return true;
}

}  // namespace

bool MoveFileUtf8(std::string_view from, std::string_view to) {
  std::string source;
  std::string target;
  if (!ResolveRename(from, to, &source, &target)) return false;
  struct stat st;
  if (lstat(source.c_str(), &st) != 0) return false;
  if (source == target) return true;
  if (!StepAllowed(FileStep::kRename, target)) return false;
  bool ok = renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
  if (!ok && (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)) {
    // File systems without RENAME_NOREPLACE: a hard link cannot replace.
    if (!S_ISDIR(st.st_mode)) {
      ok = link(source.c_str(), target.c_str()) == 0 && unlink(source.c_str()) == 0;
    } else {
      struct stat existing;
      ok = lstat(target.c_str(), &existing) != 0 && rename(source.c_str(), target.c_str()) == 0;
    }
  }
  const int rename_error = errno;
  InvalidatePathCache();
  if (ok) {
    SyncFolder(ParentOfAbsolute(target));
    if (ParentOfAbsolute(source) != ParentOfAbsolute(target)) SyncFolder(ParentOfAbsolute(source));
  } else {
    errno = rename_error;  // callers report why the rename failed
  }
  return ok;
}

std::string AtomicWriteTempTarget(std::string_view file_name) {
  constexpr std::string_view kMark = ".tmp-";
  if (file_name.size() < 2 + kMark.size() + kTempSuffixLength || file_name.front() != '.') return {};
  const std::size_t mark = file_name.size() - kTempSuffixLength - kMark.size();
  if (file_name.substr(mark, kMark.size()) != kMark) return {};
  for (const char c : file_name.substr(mark + kMark.size())) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return {};
  }
  return std::string(file_name.substr(1, mark - 1));
}

bool IsAtomicWriteTempName(std::string_view file_name, std::string_view target_name) {
  return !target_name.empty() && AtomicWriteTempTarget(file_name) == target_name;
}

bool ReplaceFileUtf8(std::string_view from, std::string_view to) {
  std::string source;
  std::string target;
  if (!ResolveRename(from, to, &source, &target)) return false;
  struct stat st;
  if (lstat(source.c_str(), &st) != 0) return false;
  if (source == target) return true;
  if (!StepAllowed(FileStep::kRename, target)) return false;
  const bool ok = rename(source.c_str(), target.c_str()) == 0;
  InvalidatePathCache();
  if (ok) {
    SyncFolder(ParentOfAbsolute(target));
    if (ParentOfAbsolute(source) != ParentOfAbsolute(target)) SyncFolder(ParentOfAbsolute(source));
  }
  return ok;
}

bool ExchangeFilesUtf8(std::string_view a, std::string_view b) {
  std::string first;
  std::string second;
  if (!ResolveRename(a, b, &first, &second) || first == second) return false;
  struct stat st;
  if (lstat(first.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (lstat(second.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (!StepAllowed(FileStep::kRename, first) || !StepAllowed(FileStep::kRename, second)) return false;
  const bool ok = renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0;
  const int rename_error = errno;
  InvalidatePathCache();
  if (!ok) {
    errno = rename_error;
    return false;
  }
  SyncFolder(ParentOfAbsolute(second));
  if (ParentOfAbsolute(first) != ParentOfAbsolute(second)) SyncFolder(ParentOfAbsolute(first));
  return true;
}

bool CreateDirectoryTree(std::string_view path, unsigned mode) {
  if (path.empty()) return false;
  std::string resolved = MakeLongPath(path);
  while (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
  for (std::size_t pos = resolved.find('/', 1); pos != std::string::npos; pos = resolved.find('/', pos + 1)) {
    mkdir(resolved.substr(0, pos).c_str(), static_cast<mode_t>(mode));
  }
  mkdir(resolved.c_str(), static_cast<mode_t>(mode));
  InvalidatePathCache();
  struct stat st;
  return stat(resolved.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveEmptyDirectory(std::string_view path) {
  if (path.empty()) return false;
  const bool ok = rmdir(MakeLongPath(path).c_str()) == 0;
  InvalidatePathCache();
  return ok;
}

std::int64_t GetFreeDiskSpace(std::string_view folder) {
  if (folder.empty()) return -1;
  struct statvfs info {};
  if (statvfs(MakeLongPath(folder).c_str(), &info) != 0) return -1;
  constexpr std::uint64_t kMax = INT64_MAX;
  const std::uint64_t unit = info.f_frsize != 0 ? info.f_frsize : 1;
  if (info.f_bavail >= kMax / unit) return INT64_MAX;
  return static_cast<std::int64_t>(info.f_bavail * unit);
}

std::vector<std::string> ListFiles(std::string_view folder, std::string_view pattern) {
  return ListEntries(folder, pattern, EntryKind::kFiles);
}

std::vector<std::string> ListSubdirectories(std::string_view folder) {
  return ListEntries(folder, "*", EntryKind::kFolders);
}

std::string GetFileName(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1])) return std::string(path.substr(i));
  }
  return std::string(path);
}

std::string GetParentPath(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1])) return std::string(path.substr(0, i - 1));
  }
  return {};
}

std::string JoinPath(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (b.empty()) return std::string(a);
  while (a.size() > 1 && IsSeparator(a.back())) a.remove_suffix(1);
  while (!b.empty() && IsSeparator(b.front())) b.remove_prefix(1);
  std::string out(a);
  if (!IsSeparator(out.back())) out.push_back('/');
  out.append(b);
  return out;
}

std::string GetTempFolder() {
  const char* env = std::getenv("TMPDIR");
  std::string folder = (env != nullptr && env[0] != '\0') ? env : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string MakePrivateTempFolder(std::string_view prefix) {
  std::string name(prefix);
  for (char& c : name) {
    if (IsSeparator(c)) c = '_';
  }
  std::string pattern = JoinPath(GetTempFolder(), name + "XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) return {};  // mode 0700
  InvalidatePathCache();
  return pattern;
}

bool IsOwnPrivateFolder(std::string_view path) {
  const std::string text(path);
  struct stat info {};
  return lstat(text.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
         (info.st_mode & 0077) == 0;
}

std::string UserCacheFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return JoinPath(cache, "torvex");
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return JoinPath(JoinPath(home, ".cache"), "torvex");
  return {};
}

namespace {
// `folder` made private when missing (only when `make`); empty when it is a
// folder of IsOwnPrivateFolder, else why it cannot be used.
std::string PrivateFolderRefusal(const std::string& folder, bool make) {
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0) {
    if (errno != ENOENT) return std::string("cannot be read: ") + std::strerror(errno);
    if (!make) return "missing";
    if (!CreateDirectoryTree(folder, 0700) || lstat(folder.c_str(), &info) != 0) {
      return std::string("cannot be made: ") + std::strerror(errno);
    }
  }
  if (S_ISLNK(info.st_mode)) return "a link";
  if (!S_ISDIR(info.st_mode)) return "not a folder";
  if (info.st_uid != getuid()) return "owned by another user";
  if ((info.st_mode & 0077) != 0) return "others may enter it";
  return {};
}

const std::string& StartedRuntimeDirVariable() {
  static const std::string value = [] {
    const char* env = std::getenv("XDG_RUNTIME_DIR");
    return std::string(env != nullptr ? env : "");
  }();
  return value;
}
// Taken before main, whichever static initialiser asks first.
[[maybe_unused]] const std::string& g_started_runtime_dir = StartedRuntimeDirVariable();

// The first usable folder of the steps from `first` on.
std::string FirstUsableRuntimeFolder(int first) {
  for (int i = first; i < kRuntimeFolderSteps; ++i) {
    RuntimeFolderStep step = RuntimeFolderStepAt(i);
    if (!step.path.empty() && step.refusal.empty()) return step.path;
  }
  return {};
}
}  // namespace

RuntimeFolderStep RuntimeFolderStepAt(int index, bool make) {
  RuntimeFolderStep step;
  const std::string user = std::to_string(getuid());
  if (index == 0) {
    step.path = StartedRuntimeDirVariable();
    // A relative path would move with the current folder.
    if (!step.path.empty() && !step.path.starts_with('/')) step.refusal = "not an absolute path";
  } else if (index == 1) {
    std::string base = GetTempFolder();
    if (!base.starts_with('/')) base = "/tmp";  // never a folder that moves with the current one
    step.path = JoinPath(base, "torvex-runtime-" + user);
  } else if (index == 2) {
    // The user id keeps a home shared with another account (sudo keeps
    // HOME) from handing one account's folder to the other.
    const std::string cache = UserCacheFolder();
    if (!cache.empty()) step.path = JoinPath(cache, "runtime-" + user);
  }
  if (!step.path.empty() && step.refusal.empty()) step.refusal = PrivateFolderRefusal(step.path, make);
  return step;
}

std::string OwnRuntimeFolder() { return FirstUsableRuntimeFolder(1); }

std::string StartupRuntimeFolder() { return FirstUsableRuntimeFolder(0); }

int RemovePrivateFolder(std::string_view path) {
  const std::string text(path);
  const int fd = open(text.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 0077) != 0) {
    close(fd);
    return -1;
  }
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    close(fd);
    return -1;
  }
  int removed = 0;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) continue;
    if (unlinkat(fd, entry->d_name, 0) == 0) ++removed;
  }
  closedir(dir);
  rmdir(text.c_str());
  InvalidatePathCache();
  return removed;
}

std::string WritePrivateTempFile(std::string_view prefix, std::string_view suffix, const void* data,
                                 std::size_t size) {
  const std::string dir = MakePrivateTempFolder("torvex-");
  if (dir.empty()) return {};
  std::string name(prefix);
  std::string ext(suffix);
  for (char& c : name) {
    if (IsSeparator(c)) c = '_';
  }
  for (char& c : ext) {
    if (IsSeparator(c)) c = '_';
  }
  std::string path = JoinPath(dir, name + "XXXXXX" + ext);
  const int fd = mkstemps(path.data(), static_cast<int>(ext.size()));
  if (fd < 0) {
    rmdir(dir.c_str());
    return {};
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool ok = close(fd) == 0 && done == size;
  if (!ok) {
    unlink(path.c_str());
    rmdir(dir.c_str());
    return {};
  }
  InvalidatePathCache();
  return path;
}

void RemovePrivateTempFile(std::string_view path) {
  if (path.empty()) return;
  const std::string file(path);
  unlink(file.c_str());
  rmdir(GetParentPath(file).c_str());
  InvalidatePathCache();
}

void SetFileFaultHook(FileFaultHook hook) { g_fault_hook.store(hook, std::memory_order_release); }
void SetFileReadObserver(FileReadObserver observer) { g_read_observer.store(observer, std::memory_order_release); }

}  // namespace torvex
