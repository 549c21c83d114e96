// The SaveBackup object: backing up all save data into one file, restoring
// it, finishing a restore, the texts of its dialogs and the last outcome.
#include <string>

#include "platform/text.h"
#include "runtime/api/dispatch/api_objects.h"
#include "runtime/save/backup/backup_state.h"
#include "runtime/save/backup/save_backup.h"

namespace torvex {
namespace {

bool AnswerResult(ApiCall& c, int result) {
  c.StoreInt("backup.result", result);
  return c.Bare(std::to_string(result));
}

bool Backup(ApiCall& c) { return AnswerResult(c, SaveBackup::Create()); }
bool Restore(ApiCall& c) { return AnswerResult(c, RestoreSaveBackupScript()); }

bool Finish(ApiCall& c) {
  SaveBackup::Finish(c.Text(0));
  return c.Bare("1");
}

bool BackupSetTextRow(ApiCall& c) {
  if (c.Count() != 2) return c.Fail("SaveBackup.setText requires 2 arguments (key, text)");
  SetBackupText(Trim(c.Text(0)), c.Text(1));
  return c.Bare("1");
}

bool LastError(ApiCall& c) { return c.Bare(GetSaveBackupLastMessage()); }
bool LastResult(ApiCall& c) { return c.Bare(std::to_string(GetSaveBackupLastResult())); }
bool LastReason(ApiCall& c) { return c.Bare(GetSaveBackupLastReason()); }
bool KeptPath(ApiCall& c) { return c.Bare(GetSaveBackupKeptPath()); }

bool SetKeepBefore(ApiCall& c) {
  if (c.Count() != 1) return c.Fail("SaveBackup.setKeepBefore requires 1 argument (count, 0 = keep all)");
  SetBackupKeepBefore(c.Int(0, 0));
  return c.Bare(std::to_string(GetBackupKeepBefore()));
}

bool GetKeepBefore(ApiCall& c) { return c.Bare(std::to_string(GetBackupKeepBefore())); }

constexpr ApiMethod kMethods[] = {
    // args: none; answer: "1" saved, "0" cancelled, "-1" failed, "2" handed off; does: writes every save into one
    //   backup file the player picks; backup.result gets the same number
    {"backup", &Backup},
    // args: none; answer: "1" restored, "0" cancelled, "-1" nothing changed, "-2" not a backup or damaged, "-3" another
    //   game, "-4" another platform, "-5" rolled back, "-6" rollback failed; does: puts back the saves from a backup
    //   file the player picks; backup.result gets the number
    {"restore", &Restore},
    // args: message: text = none; answer: "1"; does: tells the player how the last restore ended, and ends the game
    //   after a restore (or a failed rollback)
    {"finish", &Finish},
    // args: key: text, text: text; answer: "1"; does: a text of the backup's dialogs (empty: the default)
    {"setText", &BackupSetTextRow},
    // args: none; answer: the text of the last failure; does: why the last backup or restore failed
    {"lastError", &LastError},
    // args: none; answer: the number of the last backup or restore; does: as backup and restore answer
    {"lastResult", &LastResult},
    // args: none; answer: a text; does: what the last restore said of how it ended (its failure text when it failed)
    {"lastReason", &LastReason},
    // args: none; answer: a path; does: the folder where the last restore kept the saves it replaced
    {"keptPath", &KeptPath},
    // args: count: int; answer: the count stored; does: how many copies taken before restores are kept (0 to 1000, 0
    //   all)
    {"setKeepBefore", &SetKeepBefore},
    // args: none; answer: the count; does: how many copies taken before restores are kept
    {"getKeepBefore", &GetKeepBefore},
};

}  // namespace

bool SaveBackupApiObject(ApiCall& c) {
  for (const ApiMethod& row : kMethods) {
    if (row.name == c.call.method) return row.fn(c);
  }
  return c.Fail("SaveBackup: unknown method " + c.call.method);
}

}  // namespace torvex
