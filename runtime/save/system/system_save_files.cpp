#include "runtime/save/system/system_save_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/diag_log.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/system/data_id_separation.h"
#include "runtime/save/system/system_save.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;

struct SystemSaveCache {
  std::string path;
  SystemSaveData record;
  std::vector<std::uint8_t> payload;
  std::int64_t last_write_time = 0;
  std::int64_t size = 0;
  bool valid = false;
};

SystemSaveCache& Cache() {
  static SystemSaveCache cache;
  return cache;
}

// The write a worker does for a SystemSaveWriteBehind.
struct WriteBehind {
  std::mutex mutex;  // held while a write is handed over or waited for
  std::thread worker;
  std::string tag;
  bool ok = true;  // the worker's answer, read once it is joined
  // A write still on its worker at exit ends before the process does.
  ~WriteBehind() {
    if (worker.joinable()) worker.join();
  }
};

WriteBehind& Behind() {
  static WriteBehind behind;
  return behind;
}

thread_local int t_write_behind_depth = 0;

// Writes on the calling thread, the steps' times logged.
bool WriteNow(std::string_view path, const std::vector<std::uint8_t>& data) {
  const bool ok = WriteWholeFile(path, data.data(), data.size());
  LogAtomicWriteTimes(path, data.size());
  return ok;
}

// Hands the write to a worker; false when no thread can be started.
bool StartWriteBehind(std::string_view path, const std::vector<std::uint8_t>& data) {
  WriteBehind& behind = Behind();
  const std::lock_guard<std::mutex> lock(behind.mutex);
  behind.tag = GetSystemSaveOperationTag();
  behind.ok = false;
  try {
    behind.worker = std::thread([&behind, target = std::string(path), bytes = data] {
      behind.ok = WriteNow(target, bytes);
    });
  } catch (const std::system_error&) {
    behind.ok = true;
    return false;
  }
  return true;
}

fs::path FsPath(std::string_view path) { return fs::path(std::u8string(path.begin(), path.end())); }

std::string FromFsPath(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool IsExistingDirectoryPath(std::string_view path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(FsPath(path), ec);
}

}  // namespace

SystemSaveWriteBehind::SystemSaveWriteBehind() { ++t_write_behind_depth; }
SystemSaveWriteBehind::~SystemSaveWriteBehind() { --t_write_behind_depth; }

void FinishSystemSaveWrites() {
  WriteBehind& behind = Behind();
  const std::lock_guard<std::mutex> lock(behind.mutex);
  if (!behind.worker.joinable()) return;
  behind.worker.join();
  if (!behind.ok) DebugPrintf("[SystemSave] %s: write failed\n", behind.tag.c_str());
  behind.ok = true;
}

bool ReadSystemSaveFileBytes(std::string_view path, std::vector<std::uint8_t>* out) {
  FinishSystemSaveWrites();
  out->clear();
  if (path.empty() || !IsExistingFileW(path)) return false;
  const std::int64_t size = GetFileSizeOf(path);
  if (size < 0 || static_cast<std::uint64_t>(size) > kSystemSaveMaxFileBytes) return false;
  if (size == 0) return true;
  if (!ReadWholeFile(path, out)) {
    out->clear();
    return false;
  }
  // The file may have grown between the size check and the read.
  if (out->size() > kSystemSaveMaxFileBytes) {
    out->clear();
    return false;
  }
  return true;
}

bool WriteFileAtomically(std::string_view path, const std::vector<std::uint8_t>& data, bool here) {
  if (path.empty()) return false;
  FinishSystemSaveWrites();
  if (!here && t_write_behind_depth > 0 && StartWriteBehind(path, data)) return true;
  return WriteNow(path, data);
}

void LogAtomicWriteTimes(std::string_view path, std::size_t bytes) {
  if (!DiagLog::IsEnabled()) return;
  constexpr std::size_t kMaxNameBytes = 64;
  const std::string name = GetFileName(path).substr(0, kMaxNameBytes);
  const AtomicWriteTimes times = LastAtomicWriteTimes();
  DiagLog::Write("[計測] 書込 " + name + " " + std::to_string(bytes) + "B 書き " + FormatFixed(times.write_ms, 2) +
                 "ms fsync " + FormatFixed(times.flush_ms, 2) + "ms 改名 " + FormatFixed(times.rename_ms, 2) +
                 "ms フォルダ fsync " + FormatFixed(times.folder_sync_ms, 2) + "ms");
}

bool GetFileStamp(std::string_view path, std::int64_t* write_time, std::int64_t* size) {
  if (path.empty()) return false;
  FinishSystemSaveWrites();
  std::error_code ec;
  const fs::path p = FsPath(path);
  const fs::file_status status = fs::status(p, ec);
  if (ec || !fs::is_regular_file(status)) return false;
  const auto time = fs::last_write_time(p, ec);
  if (ec) return false;
  const auto bytes = fs::file_size(p, ec);
  if (ec) return false;
  *write_time = static_cast<std::int64_t>(time.time_since_epoch().count());
  *size = static_cast<std::int64_t>(bytes);
  return true;
}

bool IsSystemSaveCacheValid(std::string_view path) {
  const SystemSaveCache& cache = Cache();
  if (!cache.valid || cache.path != path) return false;
  std::int64_t time = 0;
  std::int64_t size = 0;
  if (!GetFileStamp(path, &time, &size)) return false;
  return time == cache.last_write_time && size == cache.size;
}

void UpdateSystemSaveCache(std::string_view path, const SystemSaveData& record,
                           const std::vector<std::uint8_t>* payload) {
  SystemSaveCache& cache = Cache();
  std::int64_t time = 0;
  std::int64_t size = 0;
  if (!GetFileStamp(path, &time, &size)) {
    cache.valid = false;
    return;
  }
  cache.path = std::string(path);
  cache.record = record;
  if (payload) {
    cache.payload = *payload;
  } else {
    cache.payload.clear();
  }
  cache.last_write_time = time;
  cache.size = size;
  cache.valid = true;
}

const SystemSaveData& CachedSystemSaveRecord() { return Cache().record; }
const std::vector<std::uint8_t>& CachedSystemSavePayload() { return Cache().payload; }

void InvalidateSystemSaveCache(bool drop_payload) {
  Cache().valid = false;
  if (drop_payload) Cache().payload.clear();
}

std::string SystemSaveTimeStamp() {
  const auto now = static_cast<std::time_t>(WallClockSeconds());
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::snprintf(text, sizeof(text), "%04u%02u%02u-%02u%02u%02u", static_cast<unsigned>(local.tm_year + 1900),
                static_cast<unsigned>(local.tm_mon + 1), static_cast<unsigned>(local.tm_mday),
                static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                static_cast<unsigned>(local.tm_sec));
  return text;
}

MoveAsideResult MoveFileAsideAsBad(std::string_view path, const char* reason, std::string* target) {
  MoveAsideResult result;
  FinishSystemSaveWrites();
  if (!IsExistingFileW(path)) return result;
  const std::string stamp = SystemSaveTimeStamp();
  const std::string why = (reason && *reason) ? reason : "unknown";
  const std::string base = GetDirectoryPart(path) + GetFileNamePart(path) + ".bad-" + why + "-" + stamp;
  for (int k = 0; k <= 9; ++k) {
    std::string name = k == 0 ? base : base + "-" + std::to_string(k);
    errno = 0;
    const bool moved = MoveFileUtf8(path, name);
    const int error = errno;  // before FileExists below can change it
    if (moved) {
      result.moved = true;
      if (target != nullptr) *target = std::move(name);
      return result;
    }
    if (FileExists(name)) continue;  // name taken: next suffix
    result.error = error;
    return result;
  }
  result.collisions = true;
  return result;
}

bool BackupBadSystemData(std::string_view path, const char* reason) {
  std::string target;
  const MoveAsideResult result = MoveFileAsideAsBad(path, reason, &target);
  if (result.moved) {
    DebugPrintf("[SystemSave] systemdata backup: \"%.*s\" -> \"%s\"\n", static_cast<int>(path.size()), path.data(),
                target.c_str());
  } else if (result.collisions) {
    DebugOut("[SystemSave] systemdata backup failed: too many name collisions\n");
  } else if (IsExistingFileW(path)) {
    DebugPrintf("[SystemSave] systemdata backup failed err=%lu path=\"%.*s\"\n",
                static_cast<unsigned long>(result.error), static_cast<int>(path.size()), path.data());
  }
  return result.moved;
}

bool RestoreFromBadBackups(std::string_view path, SystemSaveData* out) {
  const std::string folder = GetDirectoryPart(path);
  const std::string name = GetFileNamePart(path);
  if (folder.empty() || name.empty()) return false;
  struct Candidate {
    std::int64_t time;
    std::string path;
  };
  std::vector<Candidate> candidates;
  const std::string prefix = name + ".bad-";
  std::error_code ec;
  for (fs::directory_iterator it(FsPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry_name = FromFsPath(it->path().filename());
    if (entry_name.compare(0, prefix.size(), prefix) != 0) continue;
    std::error_code entry_ec;
    if (!it->is_regular_file(entry_ec)) continue;
    const std::string full = folder + entry_name;
    std::int64_t time = 0;
    std::int64_t size = 0;
    if (!GetFileStamp(full, &time, &size)) continue;
    candidates.push_back({time, full});
  }
  if (candidates.empty()) return false;
  std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.time != b.time) return a.time > b.time;
    return a.path > b.path;  // later suffixes of one second are newer
  });
  for (const Candidate& candidate : candidates) {
    SystemSaveData record;
    record.Reset();
    if (!LoadSystemDataFile(candidate.path, &record)) continue;
    if (record.presenceMask == 0 || IsOtherDataIdRecord(record)) continue;  // empty: nothing to restore
    *out = record;
    DebugPrintf("[SystemSave] restored from backup: \"%s\"\n", candidate.path.c_str());
    return true;
  }
  return false;
}

bool RestoreFromBak(std::string_view path, SystemSaveData* out) {
  const std::string bak = std::string(path) + ".bak";
  if (!IsExistingFileW(bak)) return false;
  SystemSaveData record;
  record.Reset();
  if (!LoadSystemDataFile(bak, &record) || record.presenceMask == 0) return false;
  if (IsOtherDataIdRecord(record)) {
    DebugOut("[SystemSave] .bak は別のデータ ID の物なので戻しません\n");
    return false;
  }
  *out = record;
  DebugPrintf("[SystemSave] restored from bak: \"%s\"\n", bak.c_str());
  return true;
}

bool DeleteFileIfExists(std::string_view path) {
  if (path.empty()) return false;
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(FsPath(path), ec);
  if (!fs::exists(status)) return true;
  if (fs::is_directory(status)) return false;
  return RemoveFile(path);
}

namespace {

// Removes the regular files of `folder` (ending with '/') that are temporary
// files of the atomic writers whose targets `own` names.
int RemoveWriteTempsIn(const std::string& folder, const std::function<bool(std::string_view)>& own) {
  std::vector<std::string> leftovers;
  std::error_code ec;
  for (fs::directory_iterator it(FsPath(folder), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = FromFsPath(it->path().filename());
    const std::string target = AtomicWriteTempTarget(entry);
    if (target.empty() || !own(target)) continue;
    std::error_code entry_ec;
    if (it->is_symlink(entry_ec) || !it->is_regular_file(entry_ec)) continue;
    leftovers.push_back(folder + entry);
  }
  int removed = 0;
  for (const std::string& leftover : leftovers) {
    if (!RemoveFile(leftover)) continue;
    ++removed;
    DebugPrintf("[SystemSave] removed leftover temporary file \"%s\"\n", leftover.c_str());
  }
  return removed;
}

}  // namespace

int RemoveLeftoverWriteTemps(std::string_view path) {
  const std::string folder = GetDirectoryPart(path);
  const std::string name = GetFileNamePart(path);
  if (folder.empty() || name.empty()) return 0;
  const std::string bak = name + ".bak";
  return RemoveWriteTempsIn(folder, [&](std::string_view target) { return target == name || target == bak; });
}

bool IsSystemDataBackupName(std::string_view name) {
  return name.size() > 15 && EqualsNoCase(name.substr(0, 11), "systemdata.") &&
         EqualsNoCase(name.substr(name.size() - 4), ".bak");
}

int RemoveSystemDataBackupLeftovers(std::string_view save_folder) {
  if (save_folder.empty()) return 0;
  return RemoveWriteTempsIn(EnsureTrailingSlash(save_folder) + "backup/", IsSystemDataBackupName);
}

bool RestoreBakForRewrite(std::string_view path, SystemSaveData* record) {
  SystemSaveData restored;
  restored.Reset();
  if (!RestoreFromBak(path, &restored)) return false;
  *record = std::move(restored);
  return true;
}

bool HasSystemSaveBak(std::string_view path) { return IsExistingFileW(std::string(path) + ".bak"); }

namespace {

constexpr const char kFolderCopyMark[] = ".torvex-folder-copy";

std::string WithSlash(std::string_view path) {
  std::string out(path);
  if (out.back() != '/') out += '/';
  return out;
}

// The files and sub-folders of `source` that are missing in `target`; existing
// targets are kept. Temporary files of interrupted writes and the copy mark
// are not copied.
bool CopyMissingEntries(const std::string& source, const std::string& target) {
  if (!CreateDirectoryTree(target)) return false;
  // Temporary files of a copy that was cut short go first.
  for (const std::string& path : ListFiles(target)) {
    const std::string of = AtomicWriteTempTarget(GetFileName(path));
    if (!of.empty() && (of == kFolderCopyMark || FileExists(source + of))) RemoveFile(path);
  }
  std::error_code ec;
  fs::directory_iterator it(FsPath(source), ec);
  if (ec) return false;
  bool result = true;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) {
      result = false;
      break;
    }
    const std::string name = FromFsPath(it->path().filename());
    std::error_code entry_ec;
    if (it->is_directory(entry_ec)) {
      if (!CopyMissingEntries(source + name + "/", target + name + "/")) result = false;
      continue;
    }
    if (name == kFolderCopyMark || !AtomicWriteTempTarget(name).empty()) continue;
    const std::string to_file = target + name;
    if (FileExists(to_file)) continue;  // never overwrite
    if (!CopyFileVerified(source + name, to_file)) {
      DebugPrintf("[SystemSave] CopyFileW failed e=%lu from=\"%s\" to=\"%s\"\n", static_cast<unsigned long>(errno),
                  (source + name).c_str(), to_file.c_str());
      result = false;
    }
  }
  InvalidatePathCache();
  return result;
}

}  // namespace

bool CopyFileVerified(std::string_view from, std::string_view to) {
  const std::int64_t size = GetFileSizeOf(from);
  if (size < 0) return false;
  // The copy is atomic, so the target is whole or absent; a source that
  // changed meanwhile shows as another size and is copied once more.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (CopyFileUtf8(from, to) && GetFileSizeOf(to) == GetFileSizeOf(from)) return true;
  }
  return false;
}

bool MarkFolderCopyPending(std::string_view from, std::string_view to) {
  if (from.empty() || to.empty() || !CreateDirectoryTree(to)) return false;
  return WriteWholeFile(WithSlash(to) + kFolderCopyMark, std::string(from) + "\n");
}

bool CopyFolderTree(std::string_view from, std::string_view to) {
  FinishSystemSaveWrites();
  if (from.empty() || to.empty() || !IsExistingDirectoryPath(from)) return false;
  if (!CreateDirectoryTree(to)) return false;
  const std::string target = WithSlash(to);
  // The mark says where an unfinished copy came from, so the next start can
  // finish it (ResumeFolderCopy); it goes only when every file is there.
  if (!MarkFolderCopyPending(from, to)) return false;
  const bool result = CopyMissingEntries(WithSlash(from), target);
  if (result) RemoveFile(target + kFolderCopyMark);
  return result;
}

bool ResumeFolderCopy(std::string_view folder) {
  if (folder.empty()) return false;
  const std::string mark = WithSlash(folder) + kFolderCopyMark;
  std::string source;
  if (!ReadWholeFileText(mark, &source)) return false;
  while (!source.empty() && (source.back() == '\n' || source.back() == '\r')) source.pop_back();
  if (source.empty() || !IsExistingDirectoryPath(source)) {
    DebugPrintf("[SystemSave] unfinished folder copy: source gone \"%s\"\n", source.c_str());
    RemoveFile(mark);
    return false;
  }
  DebugPrintf("[SystemSave] finishing folder copy from \"%s\"\n", source.c_str());
  return CopyFolderTree(source, folder);
}

bool IsExistingFileW(std::string_view path) {
  if (path.empty()) return false;
  std::error_code ec;
  return fs::is_regular_file(FsPath(path), ec);
}

std::string GetDirectoryPart(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string_view::npos) return {};
  return std::string(path.substr(0, slash + 1));
}

std::string GetFileNamePart(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string_view::npos) return std::string(path);
  return std::string(path.substr(slash + 1));
}

}  // namespace torvex
