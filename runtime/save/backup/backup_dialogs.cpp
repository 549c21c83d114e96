// The backup file dialogs, their busy flag and the test hooks.
#include "runtime/save/backup/backup_dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/backup_file_dialog.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/dev_switches.h"
#include "runtime/save/backup/backup_file.h"
#include "runtime/save/backup/save_backup.h"

namespace torvex {
namespace {

// Set only while ShowBackupFileDialog runs, so a call arriving during that time is refused instead
// of opening a second dialog.
bool g_dialog_busy = false;

// The hook's path in test mode: 1 to 1023 UTF-16 units; else nothing.
std::optional<std::string> TestPath(const char* variable) {
  if (!IsTestNoActivate()) return std::nullopt;
  const char* value = std::getenv(variable);
  if (value == nullptr) return std::nullopt;
  const std::string text = value;
  // Valid UTF-8 is measured after conversion, so a three-byte kana counts as one unit; invalid
  // text is measured in bytes.
  const std::size_t units = IsValidUtf8(text) ? Utf8ToWide(text).size() : text.size();
  // An empty or overlong value acts like an unset variable: the caller goes on to show the real
  // dialog.
  if (units < 1 || units > 1023) return std::nullopt;
  return text;
}

}  // namespace

// Fills in the request's owner window itself, so callers leave it unset. The callers here read
// chosenPath only when the result is 1.
int RunBackupFileDialog(BackupFileDialogRequest* request) {
  if (g_dialog_busy) {
    SaveBackupDebugLog("[SaveBackup] ファイルのダイアログを開いている間に、もう一度呼ばれたので断りました\n");
    return -1;
  }
  g_dialog_busy = true;
  request->owner = SaveBackupOwnerWindow();
  const char* thread_kind = BackupDialogThreadKind();
  const int result = ShowBackupFileDialog(request);
  g_dialog_busy = false;
  char line[256] = {};
  std::snprintf(line, sizeof(line), "[SaveBackup] %s のダイアログ COM=%s %s 結果=%d\n",
                request->save ? "保存先" : "開くファイル", thread_kind, "このスレッドで出した", result);
  SaveBackupDebugLog(line);
  return result;
}

int SaveBackupFileAs(const std::string& source, const std::string& default_name, const std::string& title,
                     const std::string& filter) {
  std::string destination;
  if (std::optional<std::string> path = TestPath("TORVEX_TEST_BACKUP_SAVE")) {
    destination = *path;
  } else {
    BackupFileDialogRequest request;
    request.save = true;
    request.title = title;
    request.filterText = filter;
    request.defaultFileName = default_name;
    const int result = RunBackupFileDialog(&request);
    // Any result but 1 goes back unchanged and nothing is copied; -1 can therefore mean a refused
    // dialog as well as a failed copy.
    if (result != 1) return result;
    destination = request.chosenPath;
  }
  return CopyFileUtf8(source, destination) ? 1 : -1;
}

int PickBackupFile(const std::string& destination, const std::string& title, const std::string& filter) {
  std::string source;
  if (std::optional<std::string> path = TestPath("TORVEX_TEST_BACKUP_PICK")) {
    source = *path;
  } else {
    BackupFileDialogRequest request;
    request.title = title;
    request.filterText = filter;
    const int result = RunBackupFileDialog(&request);
    if (result != 1) return result;
    source = request.chosenPath;
  }
  // The size is checked before the copy, so a rejected file leaves the destination untouched. A
  // negative size counts as failure, while a file of exactly kBackupDataLimit bytes passes. The
  // check also covers a path from the test hook.
  const std::int64_t size = GetFileSizeOf(source);
  if (size < 0 || static_cast<std::uint64_t>(size) > kBackupDataLimit) return -1;
  return CopyFileUtf8(source, destination) ? 1 : -1;
}

}  // namespace torvex
