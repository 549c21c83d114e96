#include "runtime/save/save_folder_leftovers.h"

#include <vector>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/save/backup/restore_before.h"
#include "runtime/save/backup/restore_file_ops.h"
#include "runtime/save/backup/restore_transaction.h"
#include "runtime/save/slots/save_slot_file.h"
#include "runtime/save/slots/slot_operations.h"
#include "runtime/save/system/system_save_files.h"

namespace torvex {
namespace {

bool EndsWithNoCase(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && AsciiToLower(text.substr(text.size() - tail.size())) == tail;
}

// Names written by the save-file writers here: slot and series files,
// quickresume.dat, quicksave.dat, suspend.dat, systemdata.dat and its .bak,
// staged series saves and the backup's and the restore's scratch files.
bool IsOwnTarget(std::string_view name) {
  return EndsWithNoCase(name, ".dat") || EndsWithNoCase(name, ".dat.bak") ||
         EndsWithNoCase(name, std::string(".dat") + kStagedSlotSuffix) || AsciiToLower(name) == "backup_tmp.tsb" ||
         AsciiToLower(name) == "restore_tmp.tsb";
}

// The file names of a run of slots that starts at `first` ("quicksave01.dat",
// "save010.dat"): the number before ".dat" counts up with its width kept.
// Empty when the name has no such number.
std::string RunName(const std::string& first, int offset) {
  const std::string stem = first.substr(0, first.size() - 4);
  std::size_t digits = stem.size();
  while (digits > 0 && stem[digits - 1] >= '0' && stem[digits - 1] <= '9') --digits;
  const std::size_t width = stem.size() - digits;
  if (width == 0 || width > 6) return {};
  const long number = std::stol(stem.substr(digits)) + offset;
  std::string text = std::to_string(number);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return stem.substr(0, digits) + text + ".dat";
}

// A staged series save. A push moves the saves of its run one slot on, from
// the oldest down, and renames the staged file into the first slot last, so
// a missing slot followed by a present one shows a push cut short: the moves
// left are made and the new save is put in place. A staged file whose push
// never began is removed.
bool FinishOrDropStaged(const std::string& folder, const std::string& name) {
  const std::string staged = folder + name;
  const std::string first = name.substr(0, name.size() - std::string_view(kStagedSlotSuffix).size());
  std::vector<std::uint8_t> bytes;
  SaveBlob blob;
  if (ReadFileLimited(staged, &bytes) && DecodeSaveSlotFile(bytes, &blob) && EndsWithNoCase(first, ".dat")) {
    int hole = 0;
    while (hole < 1000 && !RunName(first, hole).empty() && FileExists(folder + RunName(first, hole))) ++hole;
    const bool begun = hole == 0 || (!RunName(first, hole + 1).empty() && FileExists(folder + RunName(first, hole + 1)));
    if (begun && hole < 1000) {
      bool ok = true;
      for (int n = hole; n >= 1 && ok; --n) {
        ok = MoveFileUtf8(folder + RunName(first, n - 1), folder + RunName(first, n));
      }
      if (ok && MoveFileUtf8(staged, folder + first)) {
        DebugOut("[Save] 途中だったシリーズのセーブを置きました: " + folder + first + "\n");
        return true;
      }
    }
  }
  if (!RemoveFile(staged)) return false;
  DebugOut("[Save] 途中だったシリーズのセーブを消しました: " + staged + "\n");
  return true;
}

int TidyOne(const std::string& folder) {
  int count = 0;
  for (const std::string& path : ListFiles(folder)) {
    const std::string name = GetFileName(path);
    const std::string target = AtomicWriteTempTarget(name);
    if (!target.empty()) {
      if (IsOwnTarget(target) && RemoveFile(path)) {
        DebugOut("[Save] removed leftover temporary file \"" + path + "\"\n");
        ++count;
      }
      continue;
    }
    if (EndsWithNoCase(name, std::string(".dat") + kStagedSlotSuffix) && FinishOrDropStaged(folder, name)) ++count;
  }
  return count;
}

}  // namespace

int TidySaveFolderLeftovers(const std::string& folder) {
  if (folder.empty() || !DirectoryExists(folder)) return 0;
  std::string base = folder;
  if (base.back() != '/') base += '/';
  // A backup restore cut short is settled before any other file is looked at.
  saveload::RestoreFileOpsReal restore_ops;
  const int settled = SettleInterruptedRestore(restore_ops, base + "backup_work");
  int count = settled == 1 || settled == -5 ? 1 : 0;
  // Without a journal no staging folder is needed any more.
  if (settled != -1 && DirectoryExists(base + "backup_work")) RemoveLeftoverRestoreStages(base + "backup_work");
  count += TidyOne(base);
  count += RemoveSystemDataBackupLeftovers(base);
  const std::string work = base + "backup_work/";
  if (DirectoryExists(work)) {
    count += TidyOne(work);
    for (const char* name : {"backup_tmp.tsb", "restore_tmp.tsb"}) {
      const std::string scratch = work + name;
      if (FileExists(scratch) && RemoveFile(scratch)) ++count;
    }
  }
  return count;
}

}  // namespace torvex
