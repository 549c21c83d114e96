// File and path helpers. Paths are UTF-8; game paths written on Windows
// (backslashes, any letter case) are resolved by MakeLongPath.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvex {

/// Folder of the running executable, without a trailing separator.
std::string GetExeDirectory();
/// Absolute path of the running executable.
std::string GetExePath();

/// The game-path resolver: turns `\` into `/`, makes relative paths absolute
/// against the current folder and matches each existing component without
/// regard to ASCII case (exact match wins, else the first in byte order).
/// Components that do not exist are kept as written. Paths containing "://"
/// are returned unchanged. Results are cached; the cache is dropped by
/// InvalidatePathCache() and by every file operation of this layer that
/// creates, moves or removes something.
std::string MakeLongPath(std::string_view path);
void InvalidatePathCache();
/// The absolute form of a path without looking at the disk: `\` turned into
/// `/`, made absolute against the current folder, "." and ".." folded, empty
/// components dropped; "/" for the root. No trailing separator.
std::string MakeAbsolutePathLexical(std::string_view path);

/// Opens an already resolved path (MakeLongPath form) for reading when it is
/// a regular file: never waits on a FIFO or device, and logs one line when
/// the path names something other than a regular file or folder. The file
/// descriptor, or -1.
int OpenRegularFileForRead(std::string_view resolved_path);

bool FileExists(std::string_view path);       ///< a file or a folder
bool DirectoryExists(std::string_view path);  ///< a folder
/// Size in bytes, -1 when the file cannot be opened.
std::int64_t GetFileSizeOf(std::string_view path);
/// The file's last modification time in nanoseconds; 0 when unknown.
std::uint64_t GetFileWriteStamp(std::string_view path);

/// Whole file into `out`. On failure `out` is left empty.
bool ReadWholeFile(std::string_view path, std::vector<std::uint8_t>* out);
bool ReadWholeFileText(std::string_view path, std::string* out);
/// Atomic replace: temporary file beside the target, write, fsync, rename,
/// fsync of the folder. The old file stays byte-identical on any failure.
/// Without `flush` the two fsyncs are left out: a reader, or the next start
/// after the program was killed, still finds the old file or the new one
/// whole; only after a crash of the system may it be missing or cut short.
bool WriteWholeFile(std::string_view path, const void* data, std::size_t size, bool flush = true);
inline bool WriteWholeFile(std::string_view path, std::string_view data) {
  return WriteWholeFile(path, data.data(), data.size());
}
/// What the calling thread's last atomic replace (WriteWholeFile,
/// CopyFileUtf8) spent in each step, in milliseconds: making and filling the
/// temporary file, its fsync, the rename and the folder's fsync. Steps not
/// reached stay 0.
struct AtomicWriteTimes {
  double write_ms = 0;
  double flush_ms = 0;
  double rename_ms = 0;
  double folder_sync_ms = 0;
};
AtomicWriteTimes LastAtomicWriteTimes();

bool RemoveFile(std::string_view path);  ///< a missing file is a failure
/// RemoveFile, then the folder is synced so the removal survives a crash.
bool RemoveFileSynced(std::string_view path);
/// Copies and replaces an existing target (atomically).
bool CopyFileUtf8(std::string_view from, std::string_view to);
/// Renames without replacing: fails when the target exists.
bool MoveFileUtf8(std::string_view from, std::string_view to);
/// True when `file_name` is a temporary name that the atomic writers of this
/// layer make beside a target named `target_name` (left behind by a crash).
bool IsAtomicWriteTempName(std::string_view file_name, std::string_view target_name);
/// The target name whose temporary file `file_name` is (see above); empty
/// when it is no such name.
std::string AtomicWriteTempTarget(std::string_view file_name);
/// Renames and replaces an existing target.
bool ReplaceFileUtf8(std::string_view from, std::string_view to);
/// Exchanges two existing regular files in one step, so that each content
/// is under one of the two names at every moment, and syncs the folder.
/// False (errno set) when either is missing or the file system cannot
/// exchange names; nothing changes then.
bool ExchangeFilesUtf8(std::string_view a, std::string_view b);
/// Creates every missing folder of the path; true when it exists afterwards.
/// Makes the folder and the missing folders above it; `mode` (before the
/// umask) is the mode of every folder it makes. True when the folder exists.
bool CreateDirectoryTree(std::string_view path, unsigned mode = 0777);
bool RemoveEmptyDirectory(std::string_view path);
/// Bytes the calling user may still write on the volume of the folder; -1
/// when it cannot be learned.
std::int64_t GetFreeDiskSpace(std::string_view folder);
/// Files (not folders) in `folder` whose names match `pattern` (`*`, `?`,
/// case-insensitive), joined with the folder, sorted by PathLessNoCase.
std::vector<std::string> ListFiles(std::string_view folder, std::string_view pattern = "*");
std::vector<std::string> ListSubdirectories(std::string_view folder);
/// Part after the last `/` or `\` (the whole text when there is none).
std::string GetFileName(std::string_view path);
/// Part before the last `/` or `\` (empty when there is none).
std::string GetParentPath(std::string_view path);
/// Joins with one `/`.
std::string JoinPath(std::string_view a, std::string_view b);
/// The temporary folder (TMPDIR when set, else /tmp), no trailing separator.
std::string GetTempFolder();
/// New folder in the temporary folder that only the calling user may enter
/// (mode 0700), named `prefix` + a unique part; empty on failure.
std::string MakePrivateTempFolder(std::string_view prefix);
/// True when `path` itself (not a link to it) is a folder owned by the
/// calling user that nobody else may enter.
bool IsOwnPrivateFolder(std::string_view path);
/// This user's torvex folder for cached files: "$XDG_CACHE_HOME/torvex", else
/// "$HOME/.cache/torvex" (each only when absolute); empty without either.
std::string UserCacheFolder();
/// One step of the chain of runtime folders (locks, sockets): the folder it
/// names (empty when it names none) and, when that cannot be used, why
/// (empty when it is a folder of IsOwnPrivateFolder).
struct RuntimeFolderStep {
  std::string path;
  std::string refusal;
};
/// The chain, in order: 0, the XDG_RUNTIME_DIR this process started with
/// (refused unless an absolute path); 1, "torvex-runtime-<uid>" in the
/// temporary folder (/tmp when TMPDIR is not an absolute path); 2,
/// "runtime-<uid>" in UserCacheFolder. A missing folder is made with mode
/// 0700 when `make` (else refused as missing); a folder others may enter, one
/// of another user, a file or a link is refused. The variable is read before
/// main, so that a toolkit that sets XDG_RUNTIME_DIR later moves nothing: the
/// game, the updater and the tools walk one chain.
inline constexpr int kRuntimeFolderSteps = 3;
RuntimeFolderStep RuntimeFolderStepAt(int index, bool make = true);
/// This user's own folder for runtime files where the environment names none
/// that may be used: the first usable folder of steps 1 and 2 of the chain;
/// empty when neither is.
std::string OwnRuntimeFolder();
/// The runtime folder of the environment this process started with: the
/// first usable folder of the chain.
std::string StartupRuntimeFolder();
/// Removes the regular files and links directly inside a folder of
/// IsOwnPrivateFolder (never following a link, never descending), then the
/// folder when it is empty. The number of files removed, -1 when the folder
/// is not such a folder.
int RemovePrivateFolder(std::string_view path);
/// Writes the bytes to a new file `prefix` + random + `suffix` inside a new
/// folder that only this user may enter (0700, made with mkdtemp; the file is
/// made with mkstemps, 0600); the file's path, empty on failure (nothing is
/// left behind then). RemovePrivateTempFile removes the file and its folder.
std::string WritePrivateTempFile(std::string_view prefix, std::string_view suffix, const void* data,
                                 std::size_t size);
void RemovePrivateTempFile(std::string_view path);

/// Test seam for write failures (CI runs as root, so chmod cannot make a file
/// unwritable). The hook is asked before each step of an atomic write and of
/// the other writers; returning false makes that step fail.
enum class FileStep { kCreateTemp, kWrite, kFlush, kRename, kSyncFolder };
using FileFaultHook = bool (*)(FileStep step, std::string_view path);
void SetFileFaultHook(FileFaultHook hook);

}  // namespace torvex
