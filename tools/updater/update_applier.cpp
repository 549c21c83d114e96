// Staging and journalled install.
#include "tools/updater/update_applier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/process_list.h"
#include "platform/text.h"
#include "tools/updater/journal.h"
#include "tools/updater/signature.h"
#include "tools/updater/update_checker.h"
#include "tools/updater/update_http.h"
#include "tools/updater/update_log.h"
#include "tools/updater/updater_files.h"

namespace torvex::update {
namespace {

// Carries an update from a signed manifest to files in the game folder, in stages that each rely
// on the one before. Run waits for the game, rolls back an interrupted install, fetches the
// manifest and hands it to Install, which downloads the changed files into the stage folder.
// RunInstallPhase then swaps them in one by one, journal entry first and old file kept in the
// backup folder, so a failure can be undone. Removing the journal ends that possibility. Results
// travel through `outcome` and `message`, and a cancel is honoured only until the install phase
// starts.
constexpr int kDownloadAttempts = 3;

// Resolves symbolic links so the game's path can be compared as text with the program paths of
// running processes. When realpath fails, for example because the file is missing, the path is
// used as given.
std::string CanonicalOrSelf(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : path;
}

// Waits for the process to end, at most `timeout_ms`. Without pidfd support
// the process is polled.
void WaitForProcessEnd(int pid, int timeout_ms) {
  // A pidfd becomes readable when its process ends, so poll can sleep until then. Opening also
  // fails when the process is already gone; the loop below then stops at its first kill, since
  // signal 0 merely probes for the process.
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) {
    pollfd entry{fd, POLLIN, 0};
    while (poll(&entry, 1, timeout_ms) < 0 && errno == EINTR) {
    }
    ::close(fd);
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Test switch TORVEX_UPDATE_TEST_CRASH, read once: only with
// TORVEX_TEST_NO_ACTIVATE, and refused (with one log line) in a
// distribution build. Empty when off.
const std::string& TestCrashSwitch() {
  static const std::string value = [] {
    const char* text = std::getenv("TORVEX_UPDATE_TEST_CRASH");
    if (!IsTestNoActivate() || text == nullptr || text[0] == '\0') return std::string();
    if (RefuseUpdateTestSwitch("TORVEX_UPDATE_TEST_CRASH")) return std::string();
    return std::string(text);
  }();
  return value;
}

// "kill-N" kills the process just before the N-th file operation of the
// install phase, as a power cut would.
void TestCrashPoint() {
  static const int kill_at = [] {
    const std::string& value = TestCrashSwitch();
    // "kill-3" gives 3, so the third crash point reached in this process kills it. Any other text
    // gives 0, which turns the switch off.
    return value.starts_with("kill-") ? std::atoi(value.c_str() + 5) : 0;
  }();
  static int count = 0;
  if (kill_at > 0 && ++count == kill_at) ::raise(SIGKILL);
}

bool TestStopAfterFirst() { return TestCrashSwitch() == "after-first"; }

enum class GameState { kGone, kRunning };

// One pass over the process list. A list that cannot be read counts as the
// game still running: files must not be replaced under a running game.
GameState ScanForGame(const std::string& program) {
  std::vector<std::string> programs;
  if (!ListProcessPrograms(&programs)) return GameState::kRunning;
  const bool running = std::find(programs.begin(), programs.end(), program) != programs.end();
  return running ? GameState::kRunning : GameState::kGone;
}

}  // namespace

// `options` and `cancel` are kept as references and `progress` as a plain pointer, so all three
// must outlive the applier. `progress` may be null; `root` is a copy.
UpdateApplier::UpdateApplier(const UpdaterOptions& options, std::atomic<bool>& cancel, ApplierProgress* progress)
    : root(options.root), m_options(options), m_cancel(cancel), m_progress(progress) {}

void UpdateApplier::SetStatus(std::string_view text) {
  if (m_progress != nullptr) m_progress->SetStatusText(text);
}

void UpdateApplier::Fail(std::string_view text) {
  outcome = kFailed;
  message = std::string(text);
  WriteUpdateLog("失敗: " + message);
  // While a journal exists, the backup folder may hold the old files that its roll-back needs, so
  // both work folders stay. Without one they are leftovers and go.
  if (!UpdateJournal(root).Exists()) {
    DeleteTreeInUpdateFolder(root, StageFolder(root));
    DeleteTreeInUpdateFolder(root, BackupFolder(root));
  }
}

// Called only before this run has begun its journal, so dropping the staged downloads is enough
// and no game file has to be put back.
void UpdateApplier::FinishCancelled() {
  outcome = kCancelled;
  message.clear();
  DeleteTreeInUpdateFolder(root, StageFolder(root));
  WriteUpdateLog("キャンセルしました（何も替えていません）");
}

bool UpdateApplier::WaitForGameExit() {
  const std::string program = CanonicalOrSelf(GetFullPathChecked(root + m_options.exe));
  // The pid alone is not enough: the system may have given it to another program after the game
  // ended. It is waited for only when it still runs the game's program.
  if (m_options.pid > 0 && ProcessProgramPath(m_options.pid) == program) {
    WaitForProcessEnd(m_options.pid, pidWaitMs);
  }
  for (int pass = 0; pass < waitPasses; ++pass) {
    if (ScanForGame(program) == GameState::kGone) return true;
    // No sleep follows the last pass. With the defaults, 60 scans have 59 pauses of 1000 ms
    // between them, so this loop gives up after about 59 seconds plus the scans, on top of the pid
    // wait.
    if (pass + 1 < waitPasses) std::this_thread::sleep_for(std::chrono::milliseconds(passSleepMs));
  }
  return false;
}

bool UpdateApplier::DownloadOne(const UpdateHttp& http, const std::string& server, const UpdateFileEntry& entry,
                                const std::string& stage_path, std::uint64_t done_before,
                                std::uint64_t bytes_to_download, std::string* error) {
  const std::string resolved = MakeLongPath(stage_path);
  // O_TRUNC makes each attempt start from an empty file, and O_NOFOLLOW makes the open fail if a
  // symbolic link sits at the staged name.
  const int fd = ::open(resolved.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  InvalidatePathCache();
  if (fd < 0) {
    *error = "一時のファイルを作れません";
    return false;
  }
  Sha256Stream hash;
  std::uint64_t received = 0;
  bool write_ok = true;
  bool hash_ok = true;
  // Each block is written in full before it is hashed and counted, so `received` covers only bytes
  // handed to the file. Returning false reports the write failure to the transfer.
  const auto sink = [&](const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    // write may take only part of the block, so the rest is offered again. A result of 0 counts as
    // failure, otherwise the loop might never end.
    while (done < size) {
      const ssize_t wrote = ::write(fd, data + done, size - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        write_ok = false;
        return false;
      }
      done += static_cast<std::size_t>(wrote);
    }
    // Update stands on the left so it runs for every block, while an earlier failure still sticks
    // in `hash_ok`.
    hash_ok = hash.Update(ByteSpan(data, size)) && hash_ok;
    received += size;
    // The total is 0 when every planned file is empty, and the division must then be skipped. With
    // 300 bytes done before, 200 received and 1000 planned, the bar shows 500. A retry counts from
    // `done_before` again, so the bar can move back.
    if (bytes_to_download != 0 && m_progress != nullptr) {
      m_progress->SetProgress(static_cast<int>((done_before + received) * 1000 / bytes_to_download));
    }
    return true;
  };
  const std::string url = server + "files/" + EncodeUrlPath(entry.path);
  const std::uint64_t floor_rate = std::max<std::uint64_t>(downloadFloorBytesPerSecond, 1);
  // Whole seconds and the remainder are converted separately, so a huge size is not multiplied by
  // 1000 first and cannot overflow that way. For 40000 bytes at 16384 per second: 2 * 1000 + 7232
  // * 1000 / 16384 = 2441 ms, added to the 60000 ms allowance. The minimum rate of 1 avoids a
  // division by zero.
  const std::uint64_t transfer_ms = entry.size / floor_rate * 1000 + entry.size % floor_rate * 1000 / floor_rate;
  const bool transferred = http.Get(url, entry.size, sink, &m_cancel, error, downloadGraceMs + transfer_ms);
  // The staged file must be on disk before the install moves it into place.
  if (::fsync(fd) != 0) write_ok = false;
  ::close(fd);
  std::uint8_t digest[32];
  hash_ok = hash.Finish(digest) && hash_ok;
  if (transferred && write_ok && hash_ok && received == entry.size && HexEncodeLower(digest) == entry.sha256) {
    return true;
  }
  // A failed write comes first, because stopping the sink can make the transfer fail too and its
  // text would hide the cause. If only the transfer failed, the text from Get stays.
  if (!write_ok) {
    *error = "書けませんでした";
  } else if (transferred) {
    *error = received == entry.size ? "SHA-256 が合いません（改ざんか壊れたファイル）" : "大きさが合いません";
  }
  RemoveFile(stage_path);
  return false;
}

// Returns false at the first step that fails and undoes nothing itself; RunInstallPhase rolls back
// the whole journal. The staged file must already be complete and verified.
bool UpdateApplier::InstallOne(UpdateJournal& journal, const UpdateFileEntry& entry) {
  const std::string path_text = ManifestPathOnDisk(entry.path);
  const std::string target = ResolveManifestPath(root, entry.path);
  const std::string stage = StageFolder(root) + ManifestPathOnDisk(entry.path);
  const std::string backup = BackupFolder(root) + ManifestPathOnDisk(entry.path);
  if (target.empty()) {
    WriteUpdateLog("使えないパス: " + path_text);
    return false;
  }
  const bool had_old = FileExists(target);
  TestCrashPoint();
  // The intent is recorded before the game folder changes, so a crash at any later step finds an
  // entry for this file. `had_old` tells whether there was a file to restore.
  if (!journal.Add('R', entry.path, had_old)) return false;
  if (had_old) {
    if (!EnsureParentFolder(backup)) return false;
    TestCrashPoint();
    if (!ReplaceFileUtf8(target, backup)) {
      WriteUpdateLog("元のファイルを移せません（使われている？）: " + path_text + " err=" + std::to_string(errno));
      return false;
    }
    TestCrashPoint();
    if (!journal.MarkBackup(entry.path)) return false;
  } else if (!EnsureParentFolder(target)) {
    return false;
  }
  // The path is resolved once more after the folders were made and the old file was moved. If it
  // no longer leads to the same place, nothing is written there.
  if (ResolveManifestPath(root, entry.path) != target) return false;
  TestCrashPoint();
  // The old file has left `target` by now. Copying is tried only when the move failed and `target`
  // is still free; if a file is there, the step fails without overwriting it.
  if (!MoveFileUtf8(stage, target) && (FileExists(target) || !CopyFileUtf8(stage, target))) {
    WriteUpdateLog("入れられません: " + path_text);
    return false;
  }
  return true;
}

// A delete is a move into the backup folder, so it can be undone like a replacement until the
// commit. The manifest's path is resolved first, and a refused path fails the install.
bool UpdateApplier::DeleteOne(UpdateJournal& journal, std::u16string_view path) {
  const std::string target = ResolveManifestPath(root, path);
  if (target.empty()) return false;
  // A file that is already gone counts as deleted and gets no journal entry, as there would be
  // nothing to restore.
  if (!FileExists(target)) return true;
  const std::string backup = BackupFolder(root) + ManifestPathOnDisk(path);
  TestCrashPoint();
  if (!journal.Add('D', path, true) || !EnsureParentFolder(backup)) return false;
  TestCrashPoint();
  if (!ReplaceFileUtf8(target, backup)) return false;
  TestCrashPoint();
  return journal.MarkBackup(path);
}

void UpdateApplier::Run() {
  SetStatus("ゲームの終わりを待っています...");
  // The wait comes before the old journal is handled, because a roll-back also replaces files the
  // running game might have open.
  if (!WaitForGameExit()) {
    Fail("ゲームが終わらないので、アップデートできませんでした。ゲームを閉じてからもう一度起動してください。");
    return;
  }
  UpdateJournal old_journal(root);
  // An incomplete roll-back ends the run here: a new install on top would mix two half-done
  // updates.
  if (old_journal.Exists() && old_journal.Rollback() != 0) {
    Fail("前のアップデートの途中の状態を戻せませんでした。_update/update_log.txt を見てください。");
    return;
  }
  SetStatus("アップデートの情報を確かめています...");
  UpdateChecker::Settings settings;
  settings.servers = m_options.server;
  settings.publicKey = m_options.key;
  settings.appId = m_options.app;
  settings.currentVersion = EffectiveCurrentVersion(root, m_options.app, m_options.current);
  settings.allowLoopbackHttp = m_options.allowLoopbackHttp;
  UpdateManifest manifest;
  std::string error;
  std::size_t index = 0;
  const UpdateChecker::Result result = UpdateChecker::Fetch(settings, &manifest, &error, &m_cancel, &index);

  serverOrder.clear();
  std::vector<std::string> servers;
  // Fetch reports only an index, so the list is parsed again to build the download order. With
  // servers A and B and index 1 the order becomes B, A. If parsing fails the order stays empty,
  // which Install checks.
  if (ParseServerList(settings.servers, settings.allowLoopbackHttp, &servers) && index < servers.size()) {
    serverOrder.push_back(servers[index]);
    for (std::size_t i = 0; i < servers.size(); ++i) {
      if (i != index) serverOrder.push_back(servers[i]);
    }
  }
  if (result == UpdateChecker::Result::kError) {
    // Fetch reports a cancel as kError as well, so the flag decides whether the user sees a
    // cancelled run or a failure.
    if (m_cancel.load()) FinishCancelled();
    else Fail("アップデートの情報を確かめられませんでした。\n" + error);
    return;
  }
  if (index != 0) WriteUpdateLog("主のサーバーにつながらないので、予備のサーバーを使いました");
  if (result == UpdateChecker::Result::kLatest) {
    outcome = kFinished;
    message = "最新の版です。";
    WriteUpdateLog("最新の版でした: " + settings.currentVersion);
    return;
  }
  pageUrl = manifest.page;
  newVersion = manifest.version;
  WriteUpdateLog("新しい版 " + manifest.version + "（今 " + settings.currentVersion + "）ファイル " +
                 std::to_string(manifest.files.size()) + " 本・消す " + std::to_string(manifest.deletes.size()) +
                 " 本");
  // Both folders are made before anything is downloaded, so a game folder without write permission
  // is found at once and the user is sent to a manual install.
  if (!CreateFolderTree(StageFolder(root)) || !CreateFolderTree(BackupFolder(root))) {
    Fail("このフォルダには書き込めないので、自動ではアップデートできません。新しい版を手で入れてください。");
    manualInstall = true;
    return;
  }
  Install(manifest);
}

// Can be called without Run, but then `serverOrder` must already be filled if any file needs
// downloading.
bool UpdateApplier::Install(const UpdateManifest& manifest) {
  pageUrl = manifest.page;
  newVersion = manifest.version;
  std::vector<const UpdateFileEntry*> downloads;
  std::uint64_t bytes_to_download = 0;
  for (const UpdateFileEntry& entry : manifest.files) {
    const std::string target = ResolveManifestPath(root, entry.path);
    if (target.empty()) {
      Fail("使えないパスがあります: " + ManifestPathOnDisk(entry.path));
      return false;
    }
    std::uint64_t size = 0;
    // Files that already match are left out of the plan, so they are neither downloaded nor
    // journalled. The hash call fills `size`, so it must stay to the left of the size comparison.
    if (FileExists(target) && Sha256FileHex(target, &size) == entry.sha256 && size == entry.size) continue;
    downloads.push_back(&entry);
    bytes_to_download += entry.size;
  }
  // The download loop takes a remainder by the number of servers, so an empty list must stop here.
  // With nothing to download the install goes on without a server, as deletes may remain.
  if (serverOrder.empty() && !downloads.empty()) {
    Fail("サーバーの URL が使えません。");
    return false;
  }

  UpdateHttp http;
  http.allowLoopbackHttp = m_options.allowLoopbackHttp;
  std::uint64_t done = 0;
  for (std::size_t i = 0; i < downloads.size(); ++i) {
    const UpdateFileEntry& entry = *downloads[i];
    const std::string path_text = ManifestPathOnDisk(entry.path);
    SetStatus("ダウンロードしています (" + std::to_string(i + 1) + "/" + std::to_string(downloads.size()) + ")\n" +
              path_text);
    const std::string stage = StageFolder(root) + ManifestPathOnDisk(entry.path);
    if (!EnsureParentFolder(stage)) {
      Fail("一時のフォルダを作れません。");
      return false;
    }
    bool ok = false;
    std::string error;
    for (int attempt = 0; attempt < kDownloadAttempts && !m_cancel.load(); ++attempt) {
      // Attempts take turns through the servers: with A and B they go A, B, A; with a single
      // server all three go to it.
      const std::string& server = serverOrder[static_cast<std::size_t>(attempt) % serverOrder.size()];
      if (DownloadOne(http, server, entry, stage, done, bytes_to_download, &error)) {
        ok = true;
        break;
      }
      WriteUpdateLog("ダウンロードの失敗 " + path_text + ": " + error);
    }
    // Checked after the attempts too, so a cancel during a file wins even if that file arrived
    // complete.
    if (m_cancel.load()) {
      FinishCancelled();
      return false;
    }
    if (!ok) {
      Fail("ダウンロードできませんでした: " + path_text + "\n" + error);
      return false;
    }
    done += entry.size;
  }
  return RunInstallPhase(manifest, downloads);
}

// From here on the cancel flag is no longer read; the window's button is switched off to match.
// The phase ends either committed or with a roll-back attempted.
bool UpdateApplier::RunInstallPhase(const UpdateManifest& manifest,
                                    const std::vector<const UpdateFileEntry*>& downloads) {
  if (m_progress != nullptr) m_progress->EnableCancel(false);
  SetStatus("ファイルを入れ替えています...");
  // The downloads may have taken long enough for the game to be started again, so the wait is
  // repeated just before files are swapped.
  if (!WaitForGameExit()) {
    Fail("ゲームが動いているので、入れ替えられませんでした。");
    return false;
  }
  UpdateJournal journal(root);
  // Old files left in the backup folder by an earlier run whose journal is
  // gone belong to no journal; a roll-back of this run must never meet them.
  if (!journal.Exists()) {
    DeleteTreeInUpdateFolder(root, BackupFolder(root));
    if (FileExists(BackupFolder(root))) {
      WriteUpdateLog("前の控えのフォルダを空にできません");
      Fail("記録を書けません。");
      return false;
    }
  }
  TestCrashPoint();
  if (!journal.Begin(manifest.version)) {
    Fail("記録を書けません。");
    return false;
  }
  bool ok = true;
  for (const UpdateFileEntry* entry : downloads) {
    if (!InstallOne(journal, *entry)) {
      ok = false;
      break;
    }
    if (TestStopAfterFirst()) {
      WriteUpdateLog("テスト: 置き換えの途中で止めます");
      ::_exit(9);
    }
  }
  // Deletes start only after every replacement succeeded, and the first failure ends the loop
  // through `ok`.
  for (std::size_t i = 0; ok && i < manifest.deletes.size(); ++i) {
    ok = DeleteOne(journal, manifest.deletes[i]);
  }
  if (!ok) {
    // The roll-back must run before Fail, which looks for the journal to decide whether the backup
    // folder may be deleted.
    const int left = journal.Rollback();
    Fail(left != 0 ? "ファイルを入れ替えられず、一部を戻せませんでした。_update/update_log.txt を見てください。"
                   : "ファイルを入れ替えられなかったので、元に戻しました。");
    return false;
  }
  // Removing the journal is the commit: from here a crash keeps the new
  // files, and installed.txt never names a version whose files were rolled
  // back.
  TestCrashPoint();
  RemoveFileSynced(JournalPath(root));
  TestCrashPoint();
  // The new files are already committed, so a failure here is logged and the run still counts as
  // finished.
  if (!torvex::WriteWholeFile(InstalledPath(root),
                              "AppId=" + manifest.appId + "\nVersion=" + manifest.version + "\n")) {
    WriteUpdateLog("installed.txt を書けませんでした（次の起動でも同じ版を知らせることがあります）");
  }
  // The old files go only after the journal has been removed. In the other order a crash could
  // leave a journal whose backups no longer exist.
  DeleteTreeInUpdateFolder(root, BackupFolder(root));
  DeleteTreeInUpdateFolder(root, StageFolder(root));
  WriteUpdateLog("入れ終わりました: " + manifest.version);
  outcome = kFinished;
  message.clear();
  SetStatus("アップデートが終わりました。");
  // Sets the bar to full even when nothing had to be downloaded and no progress was reported.
  if (m_progress != nullptr) m_progress->SetProgress(1000);
  return true;
}

}  // namespace torvex::update
