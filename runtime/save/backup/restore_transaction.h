// Replacing the save data with a parsed backup as one guarded run: check,
// stage and verify, copy the current files aside and verify, swap, verify,
// and roll back from the copies when anything fails after the swap began.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/save/backup/backup_file.h"
#include "runtime/save/backup/restore_file_ops.h"

namespace torvex {

/// The journal of a restore that has begun to change the live folders, in
/// its work folder; it is removed once the restore is whole or rolled back.
inline constexpr const char* kRestoreJournalName = "restore_journal.txt";

struct RestoreParams {
  std::string saveFolder;    ///< required; its volume is measured for space
  std::string systemFolder;  ///< may be empty: no system area
  std::string workFolder;    ///< parent of the staging folder
  std::string keptRoot;      ///< parent of the folder of copies
  std::string tag;           ///< last part of the staging and copy folder names
  /// Which live files belong to the save data; unset includes every file.
  std::function<bool(std::string_view name)> include;
  /// Runs after a swap and after a rollback; false fails (reason in the text).
  std::function<bool(std::string* message)> afterSwap;
};

struct RestoreOutcome {
  /// 1 restored, -1 nothing live changed, -5 rolled back, -6 rollback failed.
  std::int32_t code = -1;
  std::string message;
  std::string keptFolder;  ///< set once every current file was copied aside
};

RestoreOutcome RunRestore(saveload::RestoreFileOps& ops, const RestoreParams& params,
                          const std::vector<BackupEntry>& entries);

/// Settles a restore cut short by a crash, from the journal in the work
/// folder: while it was moving the backup in, the move is finished (every
/// staged file reaches the live folder, every old file that the backup does
/// not replace goes); while it was rolling back, the old files come back
/// from their copies. Then the journal and the staging folder go. 1 finished,
/// -5 rolled back, 0 no journal, -1 the journal could not be read or the
/// folders could not be settled (the journal stays for the next try).
std::int32_t SettleInterruptedRestore(saveload::RestoreFileOps& ops, const std::string& work_folder);

/// `base`, else base_2 ... base_99, the first that does not exist; empty when
/// all do.
std::string MakeFreshPath(saveload::RestoreFileOps& ops, const std::string& base);

}  // namespace torvex
