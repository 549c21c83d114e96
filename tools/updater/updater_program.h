// The updater program's flow without its window: the mode dispatch under
// the updater lock, the recover mode, the apply run with its worker thread
// and hand-off to the game, and the game's restart.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>

#include "tools/updater/options.h"
#include "tools/updater/update_applier.h"

namespace torvex::update {

/// The progress window of an apply run. The worker reports through
/// Progress() and ends the loop with CloseFromWorker (both from the worker
/// thread); everything else runs on the main thread.
class ApplyWindow {
 public:
  virtual ~ApplyWindow() = default;
  /// Creates and shows the window; its cancel button and close box set
  /// `cancel` while cancelling is enabled. False when it cannot be made.
  virtual bool Open(std::atomic<bool>* cancel) = 0;
  virtual ApplierProgress* Progress() = 0;
  /// Runs the window's event loop until CloseFromWorker.
  virtual void RunUntilClosed() = 0;
  virtual void CloseFromWorker() = 0;
  /// The question whether to open the release page; true for Yes.
  virtual bool AskOpenReleasePage(std::string_view text) = 0;
  virtual void OpenUrl(std::string_view url) = 0;
};

using ApplyWindowFactory = std::function<std::unique_ptr<ApplyWindow>()>;

/// Exit codes of the program.
enum UpdaterExit { kExitDone = 0, kExitFailed = 1, kExitBadCommandLine = 2, kExitLocked = 3, kExitCancelled = 4 };

/// The whole program for these arguments (after the program name).
int RunUpdater(const std::vector<std::string>& args, const ApplyWindowFactory& make_window);
/// The apply mode, with the updater lock held.
int RunApply(const UpdaterOptions& options, ApplyWindow& window);
/// Starts root + exe again (no arguments, working folder root), unless
/// `noRestart` is set or the program is missing.
void RestartGameAfterUpdate(const UpdaterOptions& options);

}  // namespace torvex::update
