// Updater hand-over and start-up gate.
#include "runtime/dialogs/update/update_handover.h"

#include <unistd.h>

#include "platform/files.h"
#include "platform/window.h"
#include "runtime/core/dev_switches.h"
#include "runtime/core/single_instance.h"
#include "runtime/dialogs/update/update_check.h"
#include "tools/updater/updater_files.h"

namespace torvex {

std::vector<std::string> UpdaterApplyArguments(const std::string& servers, const std::string& key,
                                               const std::string& app_id, const std::string& current, long pid,
                                               const std::string& exe_name, bool allow_loopback_http) {
  // One argument per value: the server text keeps its "|" and nothing in
  // any value can start another option.
  std::vector<std::string> args = {"--apply", "--server", servers,  "--key", key,
                                   "--app",   app_id,     "--current", current, "--pid",
                                   std::to_string(pid), "--exe", exe_name};
  if (allow_loopback_http) args.emplace_back("--allow-loopback-http");
  return args;
}

void StartUpdateApply() {
  UpdateCheckState& state = GetUpdateCheckState();
  // Set before the lock and before the early return below, so a running check is told to stop even
  // when no update was accepted. The flag is atomic and needs no lock.
  state.cancel = true;
  std::string servers, key, app_id, current;
  bool allow_loopback_http;
  {
    std::lock_guard<std::mutex> lock(state.lock);
    if (!state.applyRequested) return;
    // Cleared as soon as it is read, so one acceptance starts the updater at most once. A second
    // call returns at the test above.
    state.applyRequested = false;
    servers = state.servers;
    key = state.keyText;
    app_id = state.appId;
    current = state.currentVersion;
    allow_loopback_http = state.allowLoopbackHttp;
  }
  const std::string folder = GetUpdateExeFolder();
  const std::string updater = GetUpdaterRunFolder(folder) + std::string(kUpdaterProgramName);
  std::string exe_name = GetFileName(GetExePath());
  if (exe_name.empty()) exe_name = "torvex";
  // The updater outlives this process, so it gets the process id to wait on and the executable's
  // name as plain values. Everything was copied under the lock, and the start and the logging run
  // without it.
  const std::vector<std::string> args = UpdaterApplyArguments(servers, key, app_id, current,
                                                              static_cast<long>(::getpid()), exe_name,
                                                              allow_loopback_http);
  if (update::StartProgram(updater, args, folder)) {
    WriteUpdateLog(std::string(kUpdaterProgramName) + " を起動しました（終わるのを待ってから置き換えます）");
  } else {
    WriteUpdateLog(std::string(kUpdaterProgramName) + " を起動できませんでした");
  }
}

bool RecoverInterruptedUpdate(std::string_view exe_folder) {
  if (exe_folder.empty()) return true;
  const std::string folder(exe_folder);
  // The lock is tested before the journal. A journal that belongs to a replacement still in
  // progress must not lead to a second updater being started.
  if (IsLockFileHeld(UpdaterLockName(folder))) {
    WriteUpdateLog("置き換え中なので起動しません");
    if (!IsTestNoActivate()) {
      ShowMessageBox(nullptr, "アップデート", "アップデートの途中です。終わると自動で起動し直します。",
                     MessageBoxIcon::kInformation);
    }
    return false;
  }
  // No journal means no installation broke off, so the game may start.
  if (!FileExists(update::JournalPath(folder))) return true;
  std::string updater = GetUpdaterRunFolder(folder) + std::string(kUpdaterProgramName);
  // The staged copy is preferred. The updater beside the executable is the fallback when the run
  // folder has none.
  if (!FileExists(updater)) updater = folder + std::string(kUpdaterProgramName);
  if (!FileExists(updater)) {
    WriteUpdateLog("途中の記録がありますが " + std::string(kUpdaterProgramName) + " がありません（そのまま起動します）");
    return true;
  }
  // False keeps the game away from files that are about to be restored. If the updater can't be
  // started, the game starts anyway, since refusing would leave the player with nothing running.
  if (update::StartProgram(updater, {"--recover"}, folder)) {
    WriteUpdateLog("途中の記録を戻すため " + std::string(kUpdaterProgramName) + " --recover を起動しました");
    return false;
  }
  WriteUpdateLog(std::string(kUpdaterProgramName) + " --recover を起動できません（そのまま起動します）");
  return true;
}

}  // namespace torvex
