// Updater files, result file and lock name.
#include "tools/updater/updater_files.h"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files.h"
#include "platform/http.h"
#include "platform/text.h"
#include "runtime/core/dev_switches.h"
#include "runtime/core/work_key.h"
#include "tools/updater/manifest.h"
#include "tools/updater/signature.h"
#include "tools/updater/update_log.h"

// Names the updater's files under "_update/", reads the recorded version, writes the result for
// the game, takes the updater lock and starts programs. The paths are built on UpdateFolder, so a
// game folder with or without its final slash leads to the same place. A result passes through
// SanitizeReason and FormatUpdateResult before WriteUpdateResult stores it. The environment
// declared here is handed on by StartProgram; the test switches at the end read single variables
// from it.
extern char** environ;

namespace torvex::update {
namespace {

// ReadInstalledVersion sees no more than this many bytes; a record line beyond them counts as
// missing.
constexpr std::size_t kInstalledReadLimit = 1023;
constexpr std::size_t kReasonMaxBytes = 1024;
// Seven line feeds separate at most eight lines.
constexpr int kReasonMaxLineFeeds = 7;

std::string InUpdateFolder(std::string_view game_folder, std::string_view name) {
  return UpdateFolder(game_folder) + std::string(name);
}

}  // namespace

std::string UpdateFolder(std::string_view game_folder) {
  std::string folder(game_folder);
  // An empty game folder stays empty, which gives the relative "_update/" and not "/_update/" at
  // the root.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + "_update/";
}
std::string JournalPath(std::string_view game_folder) { return InUpdateFolder(game_folder, "journal.txt"); }
std::string InstalledPath(std::string_view game_folder) { return InUpdateFolder(game_folder, "installed.txt"); }
std::string StageFolder(std::string_view game_folder) { return InUpdateFolder(game_folder, "stage/"); }
std::string BackupFolder(std::string_view game_folder) { return InUpdateFolder(game_folder, "backup/"); }
std::string LastResultPath(std::string_view game_folder) { return InUpdateFolder(game_folder, "lastresult.txt"); }
std::string UpdateLogFilePath(std::string_view game_folder) {
  return InUpdateFolder(game_folder, "update_log.txt");
}

// Without the updater lock this could delete the temporary file of a write that another updater
// still has in progress.
int RemoveUpdaterLeftovers(std::string_view game_folder) {
  int count = 0;
  for (const std::string& path : ListFiles(UpdateFolder(game_folder))) {
    const std::string target = AtomicWriteTempTarget(GetFileName(path));
    // The name the temporary file was meant to replace decides, so a leftover of some other file
    // stays.
    if (target != "journal.txt" && target != "installed.txt" && target != "lastresult.txt") continue;
    if (RemoveFile(path)) {
      WriteUpdateLog("途中で終わった書き込みの一時ファイルを消しました: " + GetFileName(path));
      ++count;
    }
  }
  return count;
}

std::string ReadInstalledVersion(std::string_view game_folder, std::string_view app_id) {
  // Only the start of the file is read: the record is two short lines.
  const int fd = OpenRegularFileForRead(MakeLongPath(InstalledPath(game_folder)));
  if (fd < 0) return {};
  char buffer[kInstalledReadLimit];
  ssize_t got;
  do {
    got = ::read(fd, buffer, sizeof(buffer));
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  // A read error and an empty file both count as no record.
  if (got <= 0) return {};
  const std::string_view text(buffer, static_cast<std::size_t>(got));
  std::string recorded_app;
  std::string version;
  std::size_t pos = 0;
  // With `<=` the text after the last line feed is looked at too, even when it is empty; the break
  // on npos ends the loop.
  while (pos <= text.size()) {
    const std::size_t end = text.find('\n', pos);
    const std::string line = Trim(text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
    // The two keys may come in either order, and a repeated key overwrites the earlier value.
    if (line.starts_with("AppId=")) recorded_app = line.substr(6);
    else if (line.starts_with("Version=")) version = line.substr(8);
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  // A record for another app must not raise this one's version, and an unparsable version could
  // not be compared, so both count as no record.
  if (recorded_app != app_id || !ParseVersion(version)) return {};
  return version;
}

std::string EffectiveCurrentVersion(std::string_view game_folder, std::string_view app_id,
                                    std::string_view reported) {
  const std::string installed = ReadInstalledVersion(game_folder, app_id);
  // If the game reports 1.2.0 and the record says 1.3.0, the check starts from 1.3.0. With no
  // record, or any other comparison result, the reported text is returned unchanged.
  if (!installed.empty() && CompareVersions(reported, installed) == -1) return installed;
  return std::string(reported);
}

bool AcquireUpdaterLock(std::string_view game_folder, SingleInstanceLock* lock, std::string_view folder) {
  return lock->AcquireFile(UpdaterLockName(game_folder), folder);
}

std::string SanitizeReason(std::string_view text) {
  std::string out;
  int line_feeds = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') continue;
    if (c == '\n') {
      // The eighth line feed ends the text, and whatever follows it is dropped.
      if (line_feeds == kReasonMaxLineFeeds) break;
      ++line_feeds;
      out += '\n';
    } else if (byte < 0x20 || byte == 0x7F) {
      // Tabs and other controls become spaces; bytes from 0x80 up take the last branch untouched,
      // so multi-byte characters stay whole.
      out += ' ';
    } else {
      out += c;
    }
  }
  if (out.size() > kReasonMaxBytes) {
    // 342 three-byte characters make 1,026 bytes; cutting at a character boundary keeps 341 of
    // them, 1,023 bytes, and not a broken one at the end.
    out.resize(CutUtf8(out, kReasonMaxBytes).size());
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string FormatUpdateResult(const UpdateResult& result) {
  std::string text = "TORVEX-UPDATE-RESULT 1\nResult=";
  switch (result.kind) {
    case 1: text += "failed"; break;
    case 2: text += "cancelled"; break;
    case 3: text += "info"; break;
    // Another kind leaves the text after "Result=" empty.
    default: break;
  }
  text += '\n';
  if (ParseVersion(result.version)) text += "Version=" + result.version + "\n";
  const std::string reason = SanitizeReason(result.reason);
  std::size_t pos = 0;
  // Each line gets its own key: "a\n\nb" gives "Reason=a", "Reason=" and "Reason=b". An empty
  // reason writes no Reason line at all.
  while (!reason.empty() && pos <= reason.size()) {
    const std::size_t end = reason.find('\n', pos);
    text += "Reason=" + reason.substr(pos, end == std::string::npos ? std::string::npos : end - pos) + "\n";
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return text;
}

bool WriteUpdateResult(std::string_view game_folder, const UpdateResult& result) {
  if (!CreateFolderTree(UpdateFolder(game_folder))) return false;
  return torvex::WriteWholeFile(LastResultPath(game_folder), FormatUpdateResult(result));
}

bool StartProgram(const std::string& program, const std::vector<std::string>& args,
                  const std::string& working_folder) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of `all`, which must not grow or change until posix_spawn
  // has returned.
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The folder changes only in the new process; this one keeps its own.
  if (!working_folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());
  pid_t pid = -1;
  // Lock files are opened close-on-exec, so the program inherits none.
  const bool started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return started;
}

bool RefuseUpdateTestSwitch(std::string_view name) {
  if (!IsDistributionBuild()) return false;
  const std::string what = "環境変数 " + std::string(name);
  // The log path has to be set before a switch is asked about, or this line is lost; RunUpdater
  // does so.
  AppendStampedUpdateLogLine(GetUpdateLogPath(), "配布物のため " + what + " を無視します");
  NoteIgnoredDeveloperSwitch(what);
  return true;
}

void TrustUpdateTestCaInTestRuns(bool test_run) {
  const char* ca = std::getenv("TORVEX_UPDATE_TEST_CA");
  // Outside a test run the variable is ignored without a log line, in a distribution build too.
  if (!test_run || ca == nullptr || ca[0] == '\0') return;
  if (!RefuseUpdateTestSwitch("TORVEX_UPDATE_TEST_CA")) SetHttpTestCaFile(ca);
}

bool TestNoActivateFromValue(const char* value) {
  // "1" and "1234567" count; "12345678" is too long, and an empty value fails on its terminator.
  return value != nullptr && std::string_view(value).size() <= 7 && value[0] == '1';
}

bool IsTestNoActivate() {
  // The first call fixes the answer, so later changes to the environment have no effect.
  static const bool on = TestNoActivateFromValue(std::getenv("TORVEX_TEST_NO_ACTIVATE"));
  return on;
}

}  // namespace torvex::update
