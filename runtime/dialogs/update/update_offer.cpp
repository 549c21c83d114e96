// Update notice and offer.
#include "runtime/dialogs/update/update_offer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/launcher.h"
#include "platform/pump.h"
#include "platform/text.h"
#include "platform/window.h"
#include "runtime/core/dev_switches.h"
#include "runtime/core/localization.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/core/work_key.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "runtime/dialogs/update/update_check.h"
#include "runtime/dialogs/update/update_result.h"
#include "runtime/dialogs/update_dialog.h"
#include "runtime/script/system_script_wait.h"
#include "tools/updater/update_log.h"
#include "tools/updater/updater_files.h"

namespace torvex {
namespace {

constexpr std::uint32_t kManualWaitMs = 15000;
constexpr int kQuestionDescriptionLines = 12;

std::string Text(std::string_view key, std::string_view fallback) { return Localize(key, fallback); }

// The switch's value as the environment holds it; a value of 8 characters
// or more is present but unreadable, so it never starts with "1".
bool SwitchStartsWithOne(const std::optional<std::string>& value) {
  // "1" and "1abc" count as on. An unset or empty value, "0" and "12345678" (8 characters) do not.
  return value.has_value() && value->size() <= 7 && !value->empty() && (*value)[0] == '1';
}

// Waits on the main thread until the check signals its end, the time runs out, the wait fails or a
// quit is pending. It returns nothing, so callers must read the status again to learn which case
// they are in.
void WaitForCheck(UpdateCheckState& state) {
  WaitableEvent* event;
  {
    std::lock_guard<std::mutex> lock(state.lock);
    event = state.doneEvent.get();
  }
  // The event exists only after a first check was started. Without one there is nothing to wait
  // for.
  if (event == nullptr) return;
  const std::uint64_t start = NowMs();
  while (!event->IsSet()) {
    // Messages can end a single wait early, so the remaining time is worked out anew each round:
    // after 4000 ms the next wait gets 11000. The break below keeps the unsigned subtraction from
    // wrapping.
    const std::uint64_t spent = NowMs() - start;
    if (spent >= kManualWaitMs) break;
    const WaitResult result = WaitEventOrMessage(event, static_cast<std::uint32_t>(kManualWaitMs - spent));
    // The quit latch stays raised for the run loop; the wait just ends.
    if (result == WaitResult::kFailed || IsQuitPending()) break;
  }
}

UpdateCheckStatus ReadStatus(UpdateCheckState& state) {
  std::lock_guard<std::mutex> lock(state.lock);
  return state.status;
}

// Any failing step gives false, and OfferUpdate then keeps the game running instead of quitting
// with no updater to start.
bool CopyUpdaterToRunFolder(const std::string& folder) {
  const std::string run = GetUpdaterRunFolder(folder);
  if (!update::CreateFolderTree(run)) return false;
  const std::string target = run + std::string(kUpdaterProgramName);
  if (!CopyFileUtf8(folder + std::string(kUpdaterProgramName), target)) return false;
  // The copy must stay a program the hand-over can start.
  return ::chmod(target.c_str(), 0755) == 0;
}

void QuitForUpdate(UpdateCheckState& state) {
  {
    std::lock_guard<std::mutex> lock(state.lock);
    // Must be set before the quit is posted, because StartUpdateApply does nothing at shutdown
    // unless it finds this flag.
    state.applyRequested = true;
  }
  closeFade();
  PostQuit(0);
}

bool IsHttpsUrl(std::string_view url) {
  // The prefix has 8 characters, so at least one more must follow. Addresses of 2048 characters or
  // more are refused.
  return url.size() > 8 && url.size() < 2048 && EqualsNoCase(url.substr(0, 8), "https://");
}

}  // namespace

std::string UpdateQuestionText(const std::string& current, const std::string& next, const std::string& description) {
  std::string text = Text("updatedlg.newVersion", "新しい版があります。") + "\n" + Text("updatedlg.current", "今の版") +
                     ": " + current + "\n" + Text("updatedlg.new", "新しい版") + ": " + next + "\n\n";
  std::size_t pos = 0;
  // Takes at most 12 lines of the description and drops the rest without a mark. A last line
  // without "\n" ends the loop at the break.
  for (int line = 0; line < kQuestionDescriptionLines && pos < description.size(); ++line) {
    const std::size_t end = description.find('\n', pos);
    text += description.substr(pos, end == std::string::npos ? std::string::npos : end - pos) + "\n";
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return text + "\n" +
         Text("updatedlg.note", "ゲームを終わらせてから新しいファイルを入れ、起動し直します（セーブデータは残ります）");
}

std::string UpdatePageQuestionText(const std::string& next) {
  return Text("updatedlg.newVersion", "新しい版があります。") + "\n" + Text("updatedlg.new", "新しい版") + ": " + next +
         "\n" + Text("updatedlg.readonly", "このフォルダには書き込めないので、自動ではアップデートできません。") + "\n\n" +
         Text("updatedlg.openPage", "新しい版の案内のページを開きますか？");
}

// Outside no-activate runs this is false at once and the variable is not read. Within them,
// dialogs appear only when the variable starts with "1" and the build is not a distribution build,
// which reports the switch and stays quiet.
bool IsQuietUpdateTest() {
  if (!IsTestNoActivate()) return false;
  const char* show = std::getenv("TORVEX_UPDATE_TEST_SHOW");
  if (show == nullptr || !SwitchStartsWithOne(std::string(show))) return true;
  if (IsDistributionBuild()) {
    ReportIgnoredDevSwitch(u"環境変数 TORVEX_UPDATE_TEST_SHOW");
    return true;
  }
  return false;
}

// Tests by really creating a file, which also covers cases that permission bits don't show, such
// as a read-only mount. The update folder itself stays behind afterwards.
bool ProbeUpdateFolderWritable(std::string_view folder) {
  if (!update::CreateFolderTree(update::UpdateFolder(folder))) return false;
  const std::string probe = update::UpdateFolder(folder) + "write_probe.tmp";
  // O_TRUNC accepts a probe left by an earlier run, and O_NOFOLLOW refuses a symbolic link at that
  // name, so a link's target is not truncated.
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

void ClearUpdatePromptShown() {
  UpdateCheckState& state = GetUpdateCheckState();
  std::lock_guard<std::mutex> lock(state.lock);
  state.promptShown = false;
}

// Both values are read under one lock, so they belong to the same moment. The new version is empty
// unless the status is kAvailable.
void GetUpdateDialogVersions(std::string* current, std::string* next) {
  UpdateCheckState& state = GetUpdateCheckState();
  std::lock_guard<std::mutex> lock(state.lock);
  *current = state.currentVersion;
  *next = state.status == UpdateCheckStatus::kAvailable ? state.newVersion : std::string();
}

void ShowUpdateNotice(const std::string& text) {
  // Logged before the quiet test returns, so such a run still records what would have been shown.
  WriteUpdateLog("知らせ: " + text);
  if (IsQuietUpdateTest()) return;
  std::string current, next;
  GetUpdateDialogVersions(&current, &next);
  const int answer = ShowUpdateDialog(2, current, next, text);
  // -2 means another dialog is open, and the notice is only logged. Other negative values mean the
  // skinned dialog could not be used, so the message box takes over.
  if (answer == -2) {
    WriteUpdateLog("ほかの確認ダイアログを出している最中なので知らせを出しません");
  } else if (answer < 0) {
    ShowMessageBox(HostWindow::Get(), Text("updatedlg.caption", "アップデート"), text, MessageBoxIcon::kInformation);
  }
}

int NotifyUpdate(bool manual) {
  // Must come first: it may set lastUpdateIncomplete, which decides below whether the title asks.
  ShowLastUpdateResult(manual);
  UpdateCheckState& state = GetUpdateCheckState();
  UpdateCheckStatus status = ReadStatus(state);
  if (status == UpdateCheckStatus::kOff) {
    if (manual) ShowUpdateNotice(Text("updatedlg.off", "アップデートの確かめは設定されていません。"));
    return 0;
  }
  const bool restartable = status == UpdateCheckStatus::kIdle || status == UpdateCheckStatus::kLatest ||
                           status == UpdateCheckStatus::kError;
  // A manual call starts a fresh check only when none is running and no update is already known.
  // With kAvailable it goes straight to the offer, and with kChecking it joins the running check.
  if (manual && restartable) {
    StartUpdateFetch(state);
    WaitForCheck(state);
  } else if (status == UpdateCheckStatus::kChecking) {
    if (!manual) return 0;
    WaitForCheck(state);
  }
  // Read again because the check thread may have changed the status during the wait.
  status = ReadStatus(state);
  if (status == UpdateCheckStatus::kAvailable) {
    // A unique_lock, because it has to be released early: OfferUpdate takes the same non-recursive
    // mutex and would deadlock if it were still held.
    std::unique_lock<std::mutex> lock(state.lock);
    if (state.promptShown && !manual) return 0;
    if (state.lastUpdateIncomplete && !manual) {
      // After a failed or cancelled update the title stays silent for this whole run. Marking the
      // prompt as shown makes later title visits return at the test above, while a manual call
      // still offers.
      state.promptShown = true;
      lock.unlock();
      WriteUpdateLog("前のアップデートが終わらなかったので、この起動ではタイトルで聞きません");
      return 0;
    }
    // Set before the dialog opens, so a title notice arriving meanwhile doesn't ask twice.
    // OfferUpdate clears it again when another dialog was in the way.
    state.promptShown = true;
    lock.unlock();
    return OfferUpdate(true);
  }
  if (!manual) return 0;
  if (status == UpdateCheckStatus::kLatest) {
    ShowUpdateNotice(Text("updatedlg.latest", "最新の版です。"));
  } else if (status == UpdateCheckStatus::kChecking) {
    // Still checking here means that the wait ended before the check did. The check keeps running,
    // and a later call can pick up its result.
    ShowUpdateNotice(Text("updatedlg.slow", "確かめに時間が掛かっています。後でもう一度試してください。"));
  } else {
    std::string error;
    {
      std::lock_guard<std::mutex> lock(state.lock);
      error = state.lastError;
    }
    ShowUpdateNotice(Text("updatedlg.failed", "アップデートを確かめられませんでした。") + "\n" + error);
  }
  return 0;
}

int OfferUpdate(bool ask) {
  UpdateCheckState& state = GetUpdateCheckState();
  std::string next, current, description, page;
  {
    std::lock_guard<std::mutex> lock(state.lock);
    // Tested again under the lock, since a script may call this without NotifyUpdate. The fields
    // are copied so that no lock is held while a dialog is open.
    if (state.status != UpdateCheckStatus::kAvailable) return 0;
    next = state.newVersion;
    current = state.currentVersion;
    description = state.description;
    page = state.pageUrl;
  }
  const std::string folder = GetUpdateExeFolder();
  // Without the updater beside the executable there is nothing to stage, so the player isn't asked
  // at all.
  if (folder.empty() || !FileExists(folder + std::string(kUpdaterProgramName))) {
    WriteUpdateLog(std::string(kUpdaterProgramName) + " が無いので知らせません");
    return 0;
  }
  if (ProbeUpdateFolderWritable(folder)) {
    if (ask) {
      bool accepted = false;
      const char* accept = std::getenv("TORVEX_UPDATE_TEST_ACCEPT");
      if (accept != nullptr && IsDistributionBuild()) ReportIgnoredDevSwitch(u"環境変数 TORVEX_UPDATE_TEST_ACCEPT");
      // Outside distribution builds, this variable answers the question by itself: a value
      // starting with "1" accepts, any other declines, and no dialog opens either way.
      if (accept != nullptr && !IsDistributionBuild()) {
        accepted = SwitchStartsWithOne(std::string(accept));
      } else {
        if (IsQuietUpdateTest()) {
          WriteUpdateLog("静かなテストなのでダイアログを出しません");
          return 0;
        }
        const int answer = ShowUpdateDialog(0, current, next, description);
        if (answer == -2) {
          WriteUpdateLog("ほかの確認ダイアログを出している最中なので、次にタイトルへ来た時に知らせます");
          ClearUpdatePromptShown();
          return 0;
        }
        // A negative answer falls back to the plain yes/no dialog. Otherwise only 1 accepts, and
        // any other answer means later.
        accepted = answer < 0 ? ShowYesNoDialog(UpdateQuestionText(current, next, description),
                                                Text("updatedlg.caption", "アップデート"),
                                                Text("updatedlg.yes", "アップデートする"), Text("updatedlg.no", "後で"))
                              : answer == 1;
      }
      WriteUpdateLog(accepted ? "アップデートする" : "後で");
      if (!accepted) return 0;
    }
    // Staged before quitting, so a failed copy leaves the game running with applyRequested
    // untouched.
    if (!CopyUpdaterToRunFolder(folder)) {
      ShowUpdateNotice(
          Text("updatedlg.prepareFailed", "アップデートの準備ができませんでした（" + std::string(kUpdaterProgramName) + " をコピーできません）。"));
      return 0;
    }
    QuitForUpdate(state);
    return 1;
  }
  const std::string readonly = Text("updatedlg.readonly", "このフォルダには書き込めないので、自動ではアップデートできません。");
  WriteUpdateLog("新しい版（" + next + "）があります。書き込めないので自動ではアップデートできません");
  // The page question and the manual notice are skipped in quiet tests. The line above has already
  // logged the find.
  if (IsQuietUpdateTest()) return 0;
  if (!page.empty()) {
    const int answer =
        ShowUpdateDialog(1, current, next, readonly + "\n" + Text("updatedlg.openPage", "新しい版の案内のページを開きますか？"));
    if (answer == -2) {
      // The player saw no question, so the next title visit may ask again.
      ClearUpdatePromptShown();
      return 0;
    }
    const bool open = answer < 0 ? ShowYesNoDialog(UpdatePageQuestionText(next), Text("updatedlg.caption", "アップデート"),
                                                   Text("updatedlg.open", "開く"), Text("updatedlg.close", "閉じる"))
                                 : answer == 1;
    WriteUpdateLog(open ? "案内のページを開く" : "閉じる");
    // Only an https page is handed to the desktop; the manifest's check is
    // repeated here because the address comes from the network.
    if (open && IsHttpsUrl(page)) GetProgramLauncher().OpenUrl(page);
  } else {
    ShowUpdateNotice(readonly + "\n" + Text("updatedlg.manual", "新しい版を手で入れてください。"));
  }
  return 0;
}

}  // namespace torvex
