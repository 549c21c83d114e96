// Exporting all save data into one backup file and bringing it back. Main
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/save/backup/backup_file.h"

namespace torvex {

class SaveBackup final {
 public:
  /// 1 saved, 0 cancelled, -1 failed (reason in the last message), 2 handed off.
  static int Create();
  /// 1 restored, 0 cancelled, -1 nothing changed, -2 not a backup or damaged,
  /// -3 another game, -4 another platform, -5 rolled back, -6 rollback failed.
  static int Restore();
  /// Tells the player how the last restore ended; ends the process after a
  /// successful restore and after a failed rollback.
  static void Finish(const std::string& message);

  /// The file bytes, trailer included; the limits are not checked.
  static std::vector<std::uint8_t> BuildFile(const BackupHeader& header, const std::vector<BackupEntry>& entries);
  /// 1 accepted, -2 refused (outputs then unusable).
  static int ParseFile(const std::vector<std::uint8_t>& bytes, BackupHeader* header,
                       std::vector<BackupEntry>* entries);
};

/// What the backup needs from the rest of the program; unset members do
/// nothing (the message box still goes to the platform layer).
struct SaveBackupServices {
  /// Writes the configuration variables of the running script engine.
  std::function<void()> flushConfigVars;
  std::function<void(const std::string&)> notify;
  /// The script debug log; default: the debug output.
  std::function<void(const std::string&)> debugLog;
  /// Owner of the message box and file dialogs (may answer null).
  std::function<void*()> ownerWindow;
  /// Shown by Finish; default: the platform's message box.
  std::function<void(const std::string& text, bool warning)> messageBox;
  /// Ends the process at once; default: _exit.
  std::function<void(int code)> endProcess;
};
void SetSaveBackupServices(SaveBackupServices services);
/// Writes a line through the installed debug log.
void SaveBackupDebugLog(const std::string& line);
/// The installed owner window, or null.
void* SaveBackupOwnerWindow();

/// The offered file name: the label's last part with unsafe characters as
/// "_" ("save" when empty), "_backup_", the stamp and ".tsb".
std::string BackupFileNameForLabel(std::string_view label, std::string_view stamp);
/// Every "\" as "/", trailing "/" removed while more than one character is left.
std::string NormalizeBackupPath(std::string_view path);
/// The save folder (of slot 0) and the system-save folder when it differs.
void GetBackupFolders(std::string* save_folder, std::string* system_folder);
/// Save folder + "/backup_work", created with its parents.
std::string GetBackupWorkFolder(const std::string& save_folder);
/// Backup-worthy files directly in the folder, bare names in byte order.
std::vector<std::string> ListBackupFolderFiles(const std::string& folder);
/// Appends one entry per listed file, adding the sizes to `total`: 1 done,
/// -1 a file could not be read (`failed_name`), -2 the total passed 64 MiB.
int ReadSaveFilesForBackup(const std::string& folder, std::uint8_t area, std::vector<BackupEntry>* entries,
                           std::uint64_t* total, std::string* failed_name);

}  // namespace torvex
