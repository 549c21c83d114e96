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
    {"backup", &Backup},         {"restore", &Restore},       {"finish", &Finish},
    {"setText", &BackupSetTextRow},       {"lastError", &LastError},   {"lastResult", &LastResult},
    {"lastReason", &LastReason}, {"keptPath", &KeptPath},     {"setKeepBefore", &SetKeepBefore},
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
