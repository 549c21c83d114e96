// File-level tools of the system save: bounded reads, atomic writes, the
// write-skip cache, moving unreadable files aside and restoring from the
// moved-aside copies and the .bak.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/save/system/system_save_data.h"

namespace torvex {

inline constexpr std::size_t kSystemSaveMaxFileBytes = 0x1000000;  // 16 MiB

/// Whole file, at most 16 MiB. `out` is emptied first; an empty file succeeds.
bool ReadSystemSaveFileBytes(std::string_view path, std::vector<std::uint8_t>* out);
/// Replaces the file in one step; the target is the old file or the complete
/// new one whatever happens. Inside a SystemSaveWriteBehind the write goes to
/// a worker and the answer is true once the worker has the bytes, unless
/// `here` (a writer that reads its bytes back at once).
bool WriteFileAtomically(std::string_view path, const std::vector<std::uint8_t>& data, bool here = false);

/// While one lives, the calling thread's atomic writes of the system save
/// are done by a worker, flush and rename included, so that the frame does
/// not wait for the disk. For saves whose answer nothing acts on; a write
/// that fails there is logged under the operation's name when it is waited
/// for. One such write at a time.
class SystemSaveWriteBehind {
 public:
  SystemSaveWriteBehind();
  ~SystemSaveWriteBehind();
  SystemSaveWriteBehind(const SystemSaveWriteBehind&) = delete;
  SystemSaveWriteBehind& operator=(const SystemSaveWriteBehind&) = delete;
};
/// Waits for the write a worker is doing, if any. Whatever reads, writes,
/// moves or copies the save folder's files calls it first: the path of the
/// system save, the file reads, stamps, moves and folder copies here do.
/// Any thread.
void FinishSystemSaveWrites();
/// While diagnostics are on, logs what the calling thread's last atomic write
/// of `path` took in each step ("[計測] 書込 ..."), so long frames can be
/// traced to the disk.
void LogAtomicWriteTimes(std::string_view path, std::size_t bytes);
/// Last-write time (ns) and size of a file; false for folders and missing files.
bool GetFileStamp(std::string_view path, std::int64_t* write_time, std::int64_t* size);

/// True when the cache holds exactly this path and the file's stamp is unchanged.
bool IsSystemSaveCacheValid(std::string_view path);
/// Stores path, record and payload (null = none) with the file's stamp.
void UpdateSystemSaveCache(std::string_view path, const SystemSaveData& record,
                           const std::vector<std::uint8_t>* payload);
/// The cached record and payload (meaningful while valid).
const SystemSaveData& CachedSystemSaveRecord();
const std::vector<std::uint8_t>& CachedSystemSavePayload();
/// Clears the valid flag (and the payload when `drop_payload`).
void InvalidateSystemSaveCache(bool drop_payload);

/// Local-time stamp "YYYYMMDD-hhmmss".
std::string SystemSaveTimeStamp();
/// What MoveFileAsideAsBad did: moved, or why not (no file: neither flag).
struct MoveAsideResult {
  bool moved = false;
  bool collisions = false;  ///< every name of that second was taken
  int error = 0;            ///< errno of the failed move
};
/// Moves an unreadable file aside as <path>.bad-<reason>-<stamp>[-k], so
/// that it is kept and never read or written again under its own name; the
/// new name goes to `target` when it was moved.
MoveAsideResult MoveFileAsideAsBad(std::string_view path, const char* reason, std::string* target);
/// MoveFileAsideAsBad of the system save, logged. False when there is no
/// file or it could not be moved.
bool BackupBadSystemData(std::string_view path, const char* reason);
/// Loads the newest readable .bad- copy of this save-data ID into `out`.
bool RestoreFromBadBackups(std::string_view path, SystemSaveData* out);
/// Loads <path>.bak into `out` unless it belongs to another save-data ID.
bool RestoreFromBak(std::string_view path, SystemSaveData* out);

/// True for a missing path; false for an empty path, a folder or a failed delete.
bool DeleteFileIfExists(std::string_view path);
/// Removes the temporary files that an interrupted atomic write of `path` or
/// of its ".bak" left beside it; other files are never touched. The count removed.
int RemoveLeftoverWriteTemps(std::string_view path);
/// True for the names of the settings tool's copies of systemdata.dat in a
/// save folder's "backup" folder: longer than 15 characters, beginning with
/// "systemdata." and ending with ".bak" (ASCII case ignored).
bool IsSystemDataBackupName(std::string_view name);
/// Removes from `save_folder`'s "backup" folder the temporary files that a
/// copy into such a backup left when a kill cut it short; other files are
/// never touched. The game's start and the settings tool's run it. The count
/// removed.
int RemoveSystemDataBackupLeftovers(std::string_view save_folder);
/// After a saver moved an unreadable file aside: starts `record` from the
/// `.bak` (when it exists and is usable) so the rewrite does not replace it
/// with a nearly empty record.
bool RestoreBakForRewrite(std::string_view path, SystemSaveData* record);
/// True when a `.bak` exists beside `path`.
bool HasSystemSaveBak(std::string_view path);
/// Copies a folder tree without overwriting existing files. Each file is
/// copied atomically and its size checked; a mark in `to` names `from` until
/// every file is there, so a copy cut short is finished by ResumeFolderCopy.
bool CopyFolderTree(std::string_view from, std::string_view to);
/// Writes the mark of an unfinished copy from `from` into `to` ahead of a
/// migration's first step; CopyFolderTree removes it when it completes.
bool MarkFolderCopyPending(std::string_view from, std::string_view to);
/// When `folder` holds the mark of an unfinished copy, copies what is still
/// missing from the folder it names; true when a copy was finished.
bool ResumeFolderCopy(std::string_view folder);
/// Atomic copy (replacing) whose result has the source's size; one retry.
bool CopyFileVerified(std::string_view from, std::string_view to);

/// An existing file that is not a folder.
bool IsExistingFileW(std::string_view path);
/// Up to and including the last slash or backslash.
std::string GetDirectoryPart(std::string_view path);
/// After the last slash or backslash.
std::string GetFileNamePart(std::string_view path);

}  // namespace torvex
