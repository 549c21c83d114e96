// The updater's folder "_update/" in the game folder, the record of the last
// installed version, the result file handed back to the game, and the lock
// that keeps the game and a second updater away while files are replaced.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/single_instance.h"

namespace torvex::update {

/// Paths inside the game folder (which ends with `/`).
std::string UpdateFolder(std::string_view game_folder);
std::string JournalPath(std::string_view game_folder);
std::string InstalledPath(std::string_view game_folder);
std::string StageFolder(std::string_view game_folder);
std::string BackupFolder(std::string_view game_folder);
std::string LastResultPath(std::string_view game_folder);
std::string UpdateLogFilePath(std::string_view game_folder);

/// Removes from "_update/" the temporary files that writes of the updater's
/// own records (journal, installed version, result) cut short by a kill left
/// (".NAME.tmp-*"); other files are never touched. Run under the updater
/// lock. The count removed.
int RemoveUpdaterLeftovers(std::string_view game_folder);

/// The version "installed.txt" records for `app_id`, or empty.
std::string ReadInstalledVersion(std::string_view game_folder, std::string_view app_id);
/// The version a check starts from: the installed one when the game still
/// reports an older version, else the reported one.
std::string EffectiveCurrentVersion(std::string_view game_folder, std::string_view app_id,
                                    std::string_view reported);

/// Takes the updater lock of the game folder (a lock file named by
/// UpdaterLockName in $XDG_RUNTIME_DIR, or `folder` when given). False when
/// it is held: the game refuses to start while it is.
bool AcquireUpdaterLock(std::string_view game_folder, SingleInstanceLock* lock, std::string_view folder = {});

struct UpdateResult final {
  int kind = 0;  ///< 1 failed, 2 cancelled, 3 info
  std::string version;
  std::string reason;
};
/// At most eight lines and 1,024 bytes (cut at a character boundary), CRs
/// dropped, other control bytes turned into spaces.
std::string SanitizeReason(std::string_view text);
std::string FormatUpdateResult(const UpdateResult& result);
/// Writes "_update/lastresult.txt" (atomically); false when it could not.
bool WriteUpdateResult(std::string_view game_folder, const UpdateResult& result);

/// Starts `program` (a full path) with the arguments after its own name, in
/// `working_folder`, with this process's environment; never through a shell
/// and never waited for. False when it could not be started.
bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::string& working_folder);

/// Test seam: in a test run (`test_run`), TORVEX_UPDATE_TEST_CA names the
/// throw-away CA file that HTTPS trusts in place of the system's store. A
/// distribution build refuses it (see RefuseUpdateTestSwitch).
void TrustUpdateTestCaInTestRuns(bool test_run);
/// In a distribution build: one line "配布物のため 環境変数 <name> を無視します"
/// in the update log (and the debug output's note) and true; the caller
/// asks once per switch. Elsewhere false.
bool RefuseUpdateTestSwitch(std::string_view name);

/// TORVEX_TEST_NO_ACTIVATE starting with 1 (at most 7 characters): windows
/// and message boxes stay away from the focus. Read once per process.
bool IsTestNoActivate();
/// The switch's rule for one environment value (null: unset).
bool TestNoActivateFromValue(const char* value);

}  // namespace torvex::update
