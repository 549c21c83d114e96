// The worker that turns a verified manifest into installed files: the plan
// of what to download, staging into "_update/stage/" with size and SHA-256
// checks, and the install under the journal, with roll-back on failure.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/updater/manifest.h"
#include "tools/updater/options.h"

namespace torvex::update {

class UpdateHttp;
class UpdateJournal;

/// Where the applier reports; the progress window implements it. Calls come
/// from the worker thread.
class ApplierProgress {
 public:
  virtual ~ApplierProgress() = default;
  virtual void SetStatusText(std::string_view text) = 0;
  virtual void SetProgress(int per_mille) = 0;
  virtual void EnableCancel(bool enabled) = 0;
};

class UpdateApplier final {
 public:
  enum Outcome { kFinished = 0, kFailed = 1, kCancelled = 4 };

  UpdateApplier(const UpdaterOptions& options, std::atomic<bool>& cancel, ApplierProgress* progress);

  int outcome = kFailed;
  std::string message;
  std::string pageUrl;
  std::string newVersion;
  std::string root;
  bool manualInstall = false;
  std::vector<std::string> serverOrder;  ///< base URLs, the one that answered the check first

  /// Waiting for the game: the `--pid` process for at most this long, then
  /// this many passes over the process list, this far apart.
  int pidWaitMs = 60000;
  int waitPasses = 60;
  int passSleepMs = 1000;
  /// Each download must end within this allowance plus its manifest size at
  /// this floor rate; a server that trickles slower fails the attempt.
  std::uint64_t downloadGraceMs = 60000;
  std::uint64_t downloadFloorBytesPerSecond = 16384;

  /// The whole apply run on the worker thread: wait for the game, undo an
  /// interrupted update, check the server, test the work folders, then
  /// Install. The result is in `outcome` and `message`.
  void Run();

  /// Plan, staging and install of `manifest`; false with `outcome` and
  /// `message` set when the run failed or was cancelled.
  bool Install(const UpdateManifest& manifest);

  /// True when no process runs the game's program (root + exe) any more.
  bool WaitForGameExit();
  bool DownloadOne(const UpdateHttp& http, const std::string& server, const UpdateFileEntry& entry,
                   const std::string& stage_path, std::uint64_t done_before, std::uint64_t bytes_to_download,
                   std::string* error);
  bool InstallOne(UpdateJournal& journal, const UpdateFileEntry& entry);
  bool DeleteOne(UpdateJournal& journal, std::u16string_view path);
  void Fail(std::string_view text);
  void FinishCancelled();
  void SetStatus(std::string_view text);

 private:
  bool RunInstallPhase(const UpdateManifest& manifest, const std::vector<const UpdateFileEntry*>& downloads);

  const UpdaterOptions& m_options;
  std::atomic<bool>& m_cancel;
  ApplierProgress* m_progress;
};


}  // namespace torvex::update
