// The backup state, its text table and the time stamps of names and headers.
#include "runtime/save/backup/backup_state.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>

#include "platform/clock.h"
#include "runtime/save/backup/save_backup.h"

namespace torvex {
namespace {

// Holds the process-wide state behind the backup script calls and formats the stamps and numbers
// used with it. RestoreSaveBackupScript clears the outcome fields, runs SaveBackup::Restore and
// records what came of it; the getters then hand out copies. The keep count lives here, outside
// SaveBackupState, so a reset has to clear both. The code takes no lock.
std::int32_t g_keep_before = 0;

const char* DefaultText(const std::string& key) {
  static const std::pair<const char*, const char*> kDefaults[] = {
      {"saveTitle", "バックアップファイルの保存先の指定"},
      {"openTitle", "バックアップファイルの選択"},
      {"filter", "バックアップファイル (*.tsb)"},
      {"restartMessage", "セーブデータを復元しました。ゲームを終了します。もう一度起動してください。"},
  };
  for (const auto& [name, text] : kDefaults) {
    if (key == name) return text;
  }
  return "";
}

}  // namespace

SaveBackupState& GetSaveBackupState() {
  static SaveBackupState state;
  return state;
}

std::string GetBackupDialogText(const std::string& key) {
  const SaveBackupState& state = GetSaveBackupState();
  const auto it = state.texts.find(key);
  return it != state.texts.end() ? it->second : DefaultText(key);
}

void SetBackupText(const std::string& key, const std::string& text) {
  SaveBackupState& state = GetSaveBackupState();
  // A stored empty text would hide the default; erasing the key lets GetBackupDialogText fall back
  // to DefaultText.
  if (text.empty()) {
    state.texts.erase(key);
  } else {
    state.texts[key] = text;
  }
}

int RestoreSaveBackupScript() {
  SaveBackupState& state = GetSaveBackupState();
  // Cleared before the run, so a value from an earlier restore cannot be taken for this one's.
  state.lastResult = 0;
  state.lastReason.clear();
  state.keptPath.clear();
  const int result = SaveBackup::Restore();
  state.lastResult = result;
  // When a failed run left no reason of its own, the general message stands in. A reason already
  // set is kept.
  if (result < 0 && state.lastReason.empty()) state.lastReason = state.lastMessage;
  return result;
}

std::string GetSaveBackupLastMessage() { return GetSaveBackupState().lastMessage; }
std::int32_t GetSaveBackupLastResult() { return GetSaveBackupState().lastResult; }
std::string GetSaveBackupLastReason() { return GetSaveBackupState().lastReason; }
std::string GetSaveBackupKeptPath() { return GetSaveBackupState().keptPath; }

void SetBackupKeepBefore(std::int32_t count) { g_keep_before = std::clamp(count, 0, 1000); }
std::int32_t GetBackupKeepBefore() { return g_keep_before; }

std::string FormatBackupTimestampOf(int year, int month, int day, int hour, int minute, int second, bool display) {
  char text[32] = {};
  std::snprintf(text, sizeof(text), display ? "%04d/%02d/%02d %02d:%02d:%02d" : "%04d%02d%02d-%02d%02d%02d", year,
                month, day, hour, minute, second);
  return text;
}

std::string FormatBackupTimestamp(bool display) {
  const auto now = static_cast<std::time_t>(WallClockSeconds());
  std::tm local{};
  localtime_r(&now, &local);
  // std::tm counts years from 1900 and months from 0: 125 and 0 become 2025 and 1.
  return FormatBackupTimestampOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                                 local.tm_sec, display);
}

std::string FormatOneDecimal(double value) {
  char text[48] = {};
  // to_chars writes a point as the decimal mark and adds no terminator, so the string ends at
  // result.ptr; 3 gives "3.0".
  const auto result = std::to_chars(text, text + sizeof(text) - 1, value, std::chars_format::fixed, 1);
  return std::string(text, result.ptr);
}

void ResetSaveBackupStateForTests() {
  GetSaveBackupState() = SaveBackupState{};
  g_keep_before = 0;
}

}  // namespace torvex
