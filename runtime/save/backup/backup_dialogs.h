// Asking the player where a backup goes and which backup to restore. In
// test mode TORVEX_TEST_BACKUP_SAVE and TORVEX_TEST_BACKUP_PICK name the
// files instead. Results: 1 chosen and copied, 0 cancelled, -1 failure.
#pragma once

#include <string>

namespace torvex {

struct BackupFileDialogRequest;

/// Copies the finished backup `source` to the place the player chooses.
int SaveBackupFileAs(const std::string& source, const std::string& default_name, const std::string& title,
                     const std::string& filter);
/// Copies the backup the player picks (at most 64 MiB) to `destination`.
int PickBackupFile(const std::string& destination, const std::string& title, const std::string& filter);
/// Shows one dialog unless one is open already (then -1 at once) and logs
/// the outcome.
int RunBackupFileDialog(BackupFileDialogRequest* request);

}  // namespace torvex
