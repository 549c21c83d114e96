// Create, restore and finish of save backups.
#include "runtime/save/backup/save_backup.h"

#include <unistd.h>

#include <algorithm>
#include <set>
#include <utility>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/save/backup/backup_dialogs.h"
#include "runtime/save/backup/backup_state.h"
#include "runtime/save/backup/restore_before.h"
#include "runtime/save/backup/restore_transaction.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/read_flags.h"
#include "runtime/save/slots/save_slot_file.h"

namespace torvex {
namespace {

// Holds the one set of hooks that all of this code shares. It is a function-local static, so it is
// built on first use and does not depend on the start-up order of other globals.
SaveBackupServices& Services() {
  static SaveBackupServices services;
  return services;
}

const char* const kNoSaveFolder = "セーブの場所が分かりません";
const char* const kTooLarge = "セーブデータが大きすぎます（64MB を超えています）";
const char* const kUnreadable = "バックアップを読み込めませんでした";

void SetLastMessage(const std::string& text) { GetSaveBackupState().lastMessage = text; }

// Configuration variables, global snapshots and read flags reach the system
// save before its files are read or copied aside.
void FlushStateForBackup() {
  // An unset hook is skipped, and the snapshot below is then taken all the same.
  if (Services().flushConfigVars) Services().flushConfigVars();
  VarSnapGlobal();
}

// The text of the key, else the caller's fallback.
std::string TextOr(const std::string& key, const char* fallback) {
  // An empty text counts as missing, so a dialog text set to nothing still shows the fallback.
  std::string text = GetBackupDialogText(key);
  return text.empty() ? std::string(fallback) : text;
}

// A configured name is used exactly as given: neither the character replacement nor the stamp and
// extension of BackupFileNameForLabel is applied to it.
std::string DefaultBackupFileName() {
  std::string name = GetBackupDialogText("fileName");
  if (!name.empty()) return name;
  return BackupFileNameForLabel(WideToUtf8(GetSaveProductLabel()), FormatBackupTimestamp(false));
}

// Two names of one folder that differ only in letter case cannot both be
// restored: the first such name, or empty.
std::string CaseTwinName(const std::vector<BackupEntry>& entries) {
  // One set per area, with the mask keeping the index at 0 or 1. "Save.dat" and "save.dat" in area
  // 0 lower to the same key, so the later one is returned; the same two names split over areas 0
  // and 1 do not clash.
  std::set<std::string> seen[2];
  for (const BackupEntry& entry : entries) {
    if (!seen[entry.area & 1].insert(AsciiToLower(entry.name)).second) return entry.name;
  }
  return {};
}

// An installed hook replaces the platform's box completely, which also means that the owner window
// is not asked for.
void ShowBox(const std::string& text, bool warning) {
  if (Services().messageBox) {
    Services().messageBox(text, warning);
    return;
  }
  ShowMessageBox(SaveBackupOwnerWindow(), "TORVEX", text,
                 warning ? MessageBoxIcon::kWarning : MessageBoxIcon::kInformation);
}

// Without the normal shutdown; a test's hook returns instead.
void EndProcessNow() {
  if (Services().endProcess) {
    Services().endProcess(0);
    return;
  }
  // _exit runs no exit handlers and no destructors of static objects, so nothing hooked in there
  // can write old in-memory state over the save files after a restore.
  _exit(0);
}

// Turns the outcome of RunRestore into the result code and the texts in the shared state. The
// reason and the path of the copies are stored for every outcome; the last message is set only on
// failure, so after a success it stays empty, as Restore left it.
int ReportRestoreOutcome(const RestoreOutcome& outcome, std::size_t entry_count, const std::string& created_at) {
  SaveBackupState& state = GetSaveBackupState();
  state.lastReason = outcome.message;
  state.keptPath = outcome.keptFolder;
  const std::string reason = "（" + outcome.message + "）";
  if (outcome.code == 1) {
    DebugPrintf("[SaveBackup] restored files=%u from %s (before=%s)\n", static_cast<unsigned>(entry_count),
                created_at.c_str(), outcome.keptFolder.c_str());
    return 1;
  }
  if (outcome.code == -5) {
    SetLastMessage(TextOr("rolledBack", "途中で失敗したので、元のセーブデータに戻しました。") + reason);
    DebugPrintf("[SaveBackup] restore failed, rolled back (before=%s): %s\n", outcome.keptFolder.c_str(),
                outcome.message.c_str());
    return -5;
  }
  if (outcome.code == -6) {
    std::string text = TextOr("rollbackFailed",
                              "途中で失敗し、元のセーブデータに戻せませんでした。復元の前のセーブデータは次の場所にバック"
                              "アップしてあります: ");
    // The folder of copies is named because the player may need those files to recover by hand. It
    // is empty when the copying had not been completed.
    text += outcome.keptFolder.empty() ? std::string("（バックアップの場所が分かりません）") : outcome.keptFolder;
    SetLastMessage(text + reason);
    DebugPrintf("[SaveBackup] restore failed and could not roll back (before=%s): %s\n", outcome.keptFolder.c_str(),
                outcome.message.c_str());
    return -6;
  }
  // Any code other than 1, -5 and -6 ends here and is reported as -1.
  SetLastMessage(TextOr("unchanged", "セーブデータは変わっていません。") + reason);
  DebugPrintf("[SaveBackup] restore stopped, nothing changed: %s\n", outcome.message.c_str());
  return -1;
}

}  // namespace

// Replaces the whole set: a hook left unset in the new set is gone, even if an earlier call had
// installed it.
void SetSaveBackupServices(SaveBackupServices services) { Services() = std::move(services); }

void SaveBackupDebugLog(const std::string& line) {
  if (Services().debugLog) {
    Services().debugLog(line);
  } else {
    DebugOut(line);
  }
}

void* SaveBackupOwnerWindow() { return Services().ownerWindow ? Services().ownerWindow() : nullptr; }

std::string BackupFileNameForLabel(std::string_view label, std::string_view stamp) {
  // Only the part after the last "/" is kept. Label "a/b:c" with stamp "S" gives
  // "b_c_backup_S.tsb", and a label ending in "/" leaves nothing and becomes "save".
  std::string name(label.substr(label.rfind('/') == std::string_view::npos ? 0 : label.rfind('/') + 1));
  for (char& c : name) {
    if (c == '"' || c == '*' || c == '/' || c == ':' || c == '<' || c == '>' || c == '?' || c == '\\' || c == '|') {
      c = '_';
    }
  }
  if (name.empty()) name = "save";
  return name + "_backup_" + std::string(stamp) + ".tsb";
}

std::string NormalizeBackupPath(std::string_view path) {
  std::string text(path);
  // Backslashes are turned first so that the trimming sees both kinds of separator: "data\save\"
  // becomes "data/save", while a lone "/" stays as it is.
  std::replace(text.begin(), text.end(), '\\', '/');
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

void GetBackupFolders(std::string* save_folder, std::string* system_folder) {
  // The folder is what precedes the last "/" of the slot path: "data\save\s0.dat" gives
  // "data/save". A path without a separator gives an empty folder, which Create and Restore
  // refuse.
  const std::string slot = NormalizeBackupPath(GetSaveSlotPath(0));
  const std::size_t slash = slot.rfind('/');
  *save_folder = slash == std::string::npos ? std::string() : NormalizeBackupPath(slot.substr(0, slash));
  const std::string system = NormalizeBackupPath(GetSystemDataPath());
  const std::size_t system_slash = system.rfind('/');
  *system_folder = system_slash == std::string::npos ? std::string() : system.substr(0, system_slash);
  // With one folder for both, the system folder is emptied so that the same files are not gathered
  // twice, once as area 0 and once as area 1.
  if (AsciiToLower(*system_folder) == AsciiToLower(*save_folder)) system_folder->clear();
}

std::string GetBackupWorkFolder(const std::string& save_folder) {
  const std::string folder = save_folder + "/backup_work";
  CreateDirectoryTree(folder);
  return folder;
}

std::vector<std::string> ListBackupFolderFiles(const std::string& folder) {
  std::vector<std::string> names;
  // An empty folder name means that there is no such area, so callers can pass the system folder
  // without testing it.
  if (folder.empty()) return names;
  for (const std::string& path : ListFiles(folder, "*")) {
    std::string name = GetFileName(path);
    // Restore hands RunRestore this same test as its include filter. The two must agree, so that
    // files a backup leaves out are not treated as save data when it is brought back.
    if (IsBackupFileName(name)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

int ReadSaveFilesForBackup(const std::string& folder, std::uint8_t area, std::vector<BackupEntry>* entries,
                           std::uint64_t* total, std::string* failed_name) {
  for (const std::string& name : ListBackupFolderFiles(folder)) {
    const std::string path = folder + "/" + name;
    // The size first, so a huge file is refused without being read.
    const std::int64_t size = GetFileSizeOf(path);
    // The inner minimum keeps the unsigned subtraction from wrapping. With 60 MiB gathered, a 5
    // MiB file exceeds the 4 MiB left and gives -2. A negative size passes on to the read, which
    // then decides.
    if (size >= 0 && static_cast<std::uint64_t>(size) > kBackupDataLimit - std::min(*total, kBackupDataLimit)) {
      return -2;
    }
    BackupEntry entry;
    entry.area = area;
    entry.name = name;
    if (!ReadWholeFile(path, &entry.data)) {
      *failed_name = name;
      return -1;
    }
    *total += entry.data.size();
    // Checked again with the bytes really read, since the size may have been unknown or the file
    // may have grown in between.
    if (*total > kBackupDataLimit) return -2;
    entries->push_back(std::move(entry));
  }
  return 1;
}

int SaveBackup::Create() {
  SetLastMessage({});
  FlushStateForBackup();
  std::string save_folder;
  std::string system_folder;
  GetBackupFolders(&save_folder, &system_folder);
  if (save_folder.empty()) {
    SetLastMessage(kNoSaveFolder);
    return -1;
  }
  std::vector<BackupEntry> entries;
  std::uint64_t total = 0;
  std::string failed;
  // Area 0 is the save folder and area 1 the system folder. Both passes add to the same total, so
  // the limit holds for the two together.
  for (const auto& [folder, area] : {std::pair{save_folder, 0}, std::pair{system_folder, 1}}) {
    const int read = ReadSaveFilesForBackup(folder, static_cast<std::uint8_t>(area), &entries, &total, &failed);
    if (read == -1) {
      SetLastMessage("セーブのファイルを読めませんでした: " + failed);
      return -1;
    }
    if (read == -2) {
      SetLastMessage(kTooLarge);
      return -1;
    }
  }
  // Refused already here, because such a backup could not be restored later.
  const std::string twin = CaseTwinName(entries);
  if (!twin.empty()) {
    SetLastMessage("大文字と小文字だけが違う名前のセーブのファイルがあるので、バックアップできません: " + twin);
    return -1;
  }
  BackupHeader header;
  // Restore compares the label and the data id with the values of these same two calls, so a
  // change to either makes existing backups count as another game's.
  header.productLabel = WideToUtf8(GetSaveProductLabel());
  header.dataId = WideToUtf8(GetSaveDataId());
  header.createdAt = FormatBackupTimestamp(true);
  header.writerVersion = kBackupWriterVersion;
  const std::vector<std::uint8_t> bytes = BuildFile(header, entries);
  // A restore reads backup files of at most 64 MiB; a larger one could
  // never come back.
  if (bytes.size() > kBackupDataLimit) {
    SetLastMessage(kTooLarge);
    return -1;
  }
  const std::string work = GetBackupWorkFolder(save_folder);
  const std::string temp = work + "/backup_tmp.tsb";
  if (!WriteWholeFile(temp, bytes.data(), bytes.size())) {
    SetLastMessage("バックアップを作れませんでした（一時ファイルを書けない）");
    return -1;
  }
  const int saved =
      SaveBackupFileAs(temp, DefaultBackupFileName(), GetBackupDialogText("saveTitle"), GetBackupDialogText("filter"));
  // Removed whatever the answer was, including a cancelled dialog.
  RemoveFile(temp);
  if (saved < 0) SetLastMessage("バックアップを書き出せませんでした");
  DebugPrintf("[SaveBackup] backup files=%u bytes=%u result=%d\n", static_cast<unsigned>(entries.size()),
              static_cast<unsigned>(bytes.size()), saved);
  if (saved == 2) {
    const std::string text = TextOr("handedOff", "バックアップファイルの保存を始めました\n保存できたかはブラウザで確かめてください");
    if (Services().notify) Services().notify(text);
    return 2;
  }
  // The remaining answers fold into three results: positive is 1, zero is a cancel, negative is a
  // failure whose message was set above.
  return saved > 0 ? 1 : saved == 0 ? 0 : -1;
}

int SaveBackup::Restore() {
  SetLastMessage({});
  std::string save_folder;
  std::string system_folder;
  GetBackupFolders(&save_folder, &system_folder);
  if (save_folder.empty()) {
    SetLastMessage(kNoSaveFolder);
    return -1;
  }
  const std::string work = GetBackupWorkFolder(save_folder);
  const std::string temp = work + "/restore_tmp.tsb";
  // A file left by an earlier run must not be taken for the one picked now.
  if (FileExists(temp)) RemoveFile(temp);
  const int picked = PickBackupFile(temp, GetBackupDialogText("openTitle"), GetBackupDialogText("filter"));
  if (picked == 0) return 0;
  if (picked < 0) {
    SetLastMessage(kUnreadable);
    if (FileExists(temp)) RemoveFile(temp);
    return -1;
  }
  std::vector<std::uint8_t> bytes;
  const bool read = ReadWholeFile(temp, &bytes);
  RemoveFile(temp);
  if (!read) {
    SetLastMessage(kUnreadable);
    return -1;
  }
  BackupHeader header;
  std::vector<BackupEntry> entries;
  // The header and entries are used only after a result of 1; on any other result their contents
  // mean nothing.
  if (ParseFile(bytes, &header, &entries) != 1) {
    SetLastMessage("このファイルはセーブデータのバックアップではないか、壊れています");
    return -2;
  }
  bytes = {};
  if (header.platform != kBackupPlatform) {
    SetLastMessage("別の環境（Windows とブラウザ・Android）で作ったバックアップは戻せません");
    return -4;
  }
  // Both must match exactly: the same label with a different data id is still refused.
  if (header.productLabel != WideToUtf8(GetSaveProductLabel()) || header.dataId != WideToUtf8(GetSaveDataId())) {
    SetLastMessage("別の作品のバックアップです");
    return -3;
  }
  // Done only once the file has been accepted, so a cancelled or refused pick does not write the
  // current state out.
  FlushStateForBackup();
  saveload::RestoreFileOpsReal ops;
  // A restore cut short before this one is settled first; its staging folder
  // holds files that may not be in the live folders yet.
  if (SettleInterruptedRestore(ops, work) == -1) {
    SetLastMessage("前に途中で止まった復元を片付けられませんでした");
    return -1;
  }
  RemoveLeftoverRestoreStages(work);

  RestoreParams params;
  params.saveFolder = save_folder;
  params.systemFolder = system_folder;
  params.workFolder = work;
  params.keptRoot = save_folder + "/restore_before";
  params.tag = FormatBackupTimestamp(false);
  params.include = [](std::string_view name) { return IsBackupFileName(name); };
  // This hook never fails, so it cannot be what sets off a rollback.
  params.afterSwap = [](std::string*) { return true; };
  const RestoreOutcome outcome = RunRestore(ops, params, entries);
  const int result = ReportRestoreOutcome(outcome, entries.size(), header.createdAt);
  // The configured value applies only after a success; every other result passes 0 together with
  // the path of this run's copies.
  KeepRestoreBeforeCopy(params.keptRoot, result == 1 ? GetBackupKeepBefore() : 0, outcome.keptFolder);
  return result;
}

// Works from the result in the shared state, so that must have been stored before this is called.
// Returns normally for 0 and for failures other than -6.
void SaveBackup::Finish(const std::string& message) {
  const SaveBackupState& state = GetSaveBackupState();
  const int result = state.lastResult;
  if (result == 1) {
    ShowBox(message.empty() ? GetBackupDialogText("restartMessage") : message, false);
    EndProcessNow();
    return;
  }
  if (result == 0) {
    DebugOut("[SaveBackup] finish: no restore was done (ignored)\n");
    return;
  }
  std::string text = message;
  // A caller's message replaces the whole text, including the stored reason.
  if (text.empty()) {
    text = TextOr("notRestored", "セーブデータを復元できませんでした。");
    if (!state.lastMessage.empty()) text += "\n" + state.lastMessage;
  }
  DebugPrintf("[SaveBackup] finish after a failed restore (result=%d close=%d)\n", result, result == -6 ? 1 : 0);
  ShowBox(text, true);
  // After a failed rollback the live files may be a mix of old and new, so the process does not go
  // on with them.
  if (result == -6) EndProcessNow();
}

}  // namespace torvex
