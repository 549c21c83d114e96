// What the SaveBackup script object works on: the texts scripts may replace,
// the outcome of the last backup or restore and the number of pre-restore
// copies to keep. Main thread only; nothing of it is saved.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace torvex {

struct SaveBackupState {
  std::map<std::string, std::string> texts;  ///< only keys set to a non-empty text
  std::string lastMessage;  ///< reason of the last failed backup or restore
  std::int32_t lastResult = 0;  ///< result of the last script restore
  std::string lastReason;   ///< the restore run's own message
  std::string keptPath;     ///< where the last restore run copied the old data
};
SaveBackupState& GetSaveBackupState();

/// The stored text, else the built-in default of the key, else empty.
std::string GetBackupDialogText(const std::string& key);
/// An empty text removes the key.
void SetBackupText(const std::string& key, const std::string& text);
/// Runs SaveBackup::Restore for a script and records its outcome.
int RestoreSaveBackupScript();

std::string GetSaveBackupLastMessage();
std::int32_t GetSaveBackupLastResult();
std::string GetSaveBackupLastReason();
std::string GetSaveBackupKeptPath();

/// Stored clamped to 0..1000; 0 keeps every pre-restore copy.
void SetBackupKeepBefore(std::int32_t count);
std::int32_t GetBackupKeepBefore();

/// Local time now: "YYYY/MM/DD hh:mm:ss" (display) or "YYYYMMDD-hhmmss".
std::string FormatBackupTimestamp(bool display);
/// The same for a given broken-down local time.
std::string FormatBackupTimestampOf(int year, int month, int day, int hour, int minute, int second, bool display);
/// A number with one decimal, whatever the process locale.
std::string FormatOneDecimal(double value);

/// Forgets every text, result and setting (tests).
void ResetSaveBackupStateForTests();

}  // namespace torvex
