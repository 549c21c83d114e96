// Updater program flow.
#include "tools/updater/updater_program.h"

#include <thread>

#include "platform/files.h"
#include "runtime/core/single_instance.h"
#include "tools/updater/journal.h"
#include "tools/updater/self_test.h"
#include "tools/updater/update_log.h"
#include "tools/updater/updater_files.h"

namespace torvex::update {

// Runs the updater from its arguments to an exit code. RunUpdater prepares the folder and the log,
// takes the lock, clears leftovers, and then either rolls back a journal or passes a window to
// RunApply. There a worker thread does the update while the calling thread runs the window's loop,
// with one atomic flag carrying the cancel request. A journal that is still there after the locked
// part keeps the game from being started again.
void RestartGameAfterUpdate(const UpdaterOptions& options) {
  if (options.noRestart || options.mode == UpdaterMode::kSelfTest) return;
  const std::string program = options.root + options.exe;
  if (!FileExists(program)) return;
  if (StartProgram(program, {}, options.root)) WriteUpdateLog("ゲームを起動し直しました");
}

int RunApply(const UpdaterOptions& options, ApplyWindow& window) {
  WriteUpdateLog("アップデートを始めます");
  std::atomic<bool> cancel{false};
  if (!window.Open(&cancel)) return kExitFailed;
  UpdateApplier applier(options, cancel, window.Progress());
  std::thread worker([&] {
    applier.Run();
    // This has to follow Run, since it is what ends the loop on the main thread.
    window.CloseFromWorker();
  });
  window.RunUntilClosed();
  // The applier's outcome and message are read below without a lock, which is sound only once the
  // worker has ended.
  worker.join();

  if (applier.outcome == UpdateApplier::kFinished && applier.message.empty()) return kExitDone;
  UpdateResult result;
  // Cancelled is sorted out first; any other nonzero outcome becomes 1 (failed), and zero becomes
  // 3 (info).
  result.kind = applier.outcome == UpdateApplier::kCancelled ? 2 : applier.outcome != 0 ? 1 : 3;
  result.version = applier.newVersion;
  result.reason = applier.message;
  // The result is written only when the game is going to start and can show it. If a condition or
  // the write fails, the message is shown here instead.
  if (!options.noRestart && !UpdateJournal(options.root).Exists() && FileExists(options.root + options.exe) &&
      WriteUpdateResult(options.root, result)) {
    static constexpr const char* kKinds[] = {"", "failed", "cancelled", "info"};
    WriteUpdateLog(std::string("結果をゲームに渡します: ") + kKinds[result.kind]);
    return applier.outcome;
  }
  if (!applier.message.empty()) {
    if (applier.manualInstall && !applier.pageUrl.empty() && !IsTestNoActivate()) {
      if (window.AskOpenReleasePage(applier.message + "\n\n新しい版の案内のページを開きますか？")) {
        window.OpenUrl(applier.pageUrl);
      }
    } else {
      ShowNotice(applier.message, applier.outcome != 0 ? NoticeIcon::kWarning : NoticeIcon::kInformation);
    }
  }
  return applier.outcome;
}

int RunUpdater(const std::vector<std::string>& args, const ApplyWindowFactory& make_window) {
  UpdaterOptions options;
  if (!options.Parse(args) || options.mode == UpdaterMode::kNone || !options.DetermineInstallDir()) {
    return kExitBadCommandLine;
  }
  // The self-test leaves before the folder, the log path and the lock are touched.
  if (options.mode == UpdaterMode::kSelfTest) return RunSelfTest(options);
  if (!CreateFolderTree(UpdateFolder(options.root))) {
    if (options.mode == UpdaterMode::kApply) {
      ShowNotice("このフォルダには書き込めないので、自動ではアップデートできません。新しい版を手で入れてください。",
                 NoticeIcon::kWarning);
    }
    RestartGameAfterUpdate(options);
    return kExitFailed;
  }
  // The folder must exist by now, and the path must be set before the test switch below, whose
  // refusal is logged.
  SetUpdateLogPath(UpdateLogFilePath(options.root));
  // Test seam: the tests' throw-away CA, honoured only in test runs of a
  // build that is no distribution.
  TrustUpdateTestCaInTestRuns(IsTestNoActivate());
  int result = kExitFailed;
  {
    // The inner block ends the lock's life before the restart, because the game refuses to start
    // while it is held.
    SingleInstanceLock lock;
    if (!AcquireUpdaterLock(options.root, &lock)) {
      WriteUpdateLog("ほかの置き換えが動いているので終わります");
      return kExitLocked;
    }
    RemoveUpdaterLeftovers(options.root);
    if (options.mode == UpdaterMode::kRecover) {
      UpdateJournal journal(options.root);
      result = kExitDone;
      // No journal means nothing to undo, and the run counts as done.
      if (journal.Exists() && journal.Rollback() != 0) {
        ShowNotice("前のアップデートの途中の状態を戻せませんでした。_update/update_log.txt を見てください。",
                   NoticeIcon::kError);
        result = kExitFailed;
      }
    } else {
      const std::unique_ptr<ApplyWindow> window = make_window();
      result = window != nullptr ? RunApply(options, *window) : kExitFailed;
    }
  }
  if (!UpdateJournal(options.root).Exists()) RestartGameAfterUpdate(options);
  return result;
}

}  // namespace torvex::update
