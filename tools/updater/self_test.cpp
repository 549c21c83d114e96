// Updater self-test.
#include "tools/updater/self_test.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "tools/updater/journal.h"
#include "tools/updater/manifest.h"
#include "tools/updater/update_checker.h"
#include "tools/updater/update_log.h"
#include "tools/updater/updater_files.h"

namespace torvex::update {
namespace {

// Builds a miniature game folder, runs a journalled install in it, then checks that a second
// journal object can undo the whole install. Fixture files, simulated install, roll-back and
// clean-up all work on one root path, so their order is fixed: the checks after the roll-back look
// at the same files the install moved. The path rules and server-list rules follow as direct calls
// that need no network. Every result lands in one report, whose failure count decides the exit
// code.
std::string SelfTestFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/torvex_update_selftest_" +
                        std::to_string(getpid()) + "_XXXXXX";
  // mkdtemp fills in the XXXXXX inside `pattern` itself, so the same string then names the created
  // folder. An empty result means there is no folder; RunSelfTest tests for that before it writes
  // fixtures or simulates the install.
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern + "/";
}

// The install steps without checks of their own, as the applier does them.
void SimulateInstall(const std::string& root, UpdateJournal& journal) {
  // The two names cover both cases: "a.txt" has an old file and takes the backup branch, while
  // "c.txt" has none and is recorded with `exists` false, so the roll-back must remove it instead
  // of restoring something.
  for (const std::u16string path : {u"a.txt", u"c.txt"}) {
    const std::string target = ResolveManifestPath(root, path);
    const std::string name = target.substr(target.rfind('/') + 1);
    const bool exists = FileExists(target);
    // The entry goes in before any file moves and the backup mark after the old file has moved,
    // the same order as UpdateApplier::InstallOne.
    journal.Add('R', path, exists);
    if (exists) {
      EnsureParentFolder(BackupFolder(root) + name);
      ReplaceFileUtf8(target, BackupFolder(root) + name);
      journal.MarkBackup(path);
    }
    MoveFileUtf8(StageFolder(root) + name, target);
  }
  journal.Add('D', u"GameData\\b.bin", true);
  EnsureParentFolder(BackupFolder(root) + "GameData/b.bin");
  ReplaceFileUtf8(root + "GameData/b.bin", BackupFolder(root) + "GameData/b.bin");
  journal.MarkBackup(u"GameData\\b.bin");
}

// An unreadable or missing file counts as a mismatch, so a failed restore shows up as NG.
bool Holds(const std::string& path, std::string_view bytes) {
  std::string text;
  return ReadWholeFile(path, &text, 100) && text == bytes;
}

}  // namespace

void SelfTestReport::Check(bool ok, std::string_view name) {
  ++total;
  if (!ok) ++failed;
  lines += ok ? "ok " : "NG ";
  lines.append(name);
  lines += '\n';
}

// The first number is the passes: 20 checks with 2 failures print "18/20", followed by one line
// per check in the order they ran.
std::string SelfTestReport::Text() const {
  return "Brannock self-test: " + std::to_string(total - failed) + "/" + std::to_string(total) + "\n" + lines;
}

int RunSelfTest(const UpdaterOptions& options) {
  SelfTestReport report;
  const std::string root = SelfTestFolder();
  if (!root.empty()) {
    CreateFolderTree(UpdateFolder(root));
    torvex::WriteWholeFile(root + "a.txt", "old-a");
    CreateFolderTree(root + "GameData/");
    torvex::WriteWholeFile(root + "GameData/b.bin", "old-b");
    CreateFolderTree(StageFolder(root) + "GameData/");
    torvex::WriteWholeFile(StageFolder(root) + "a.txt", "new-a");
    torvex::WriteWholeFile(StageFolder(root) + "c.txt", "new-c");
  }
  UpdateJournal journal(root);
  report.Check(!root.empty() && journal.Begin("1.0.1"), "journal begin");
  if (!root.empty()) SimulateInstall(root, journal);
  report.Check(Holds(root + "a.txt", "new-a"), "replaced a");
  report.Check(!FileExists(root + "GameData/b.bin"), "deleted b");
  // A separate object on the same root plays the next start of the updater: it is told nothing
  // about the install steps `journal` recorded.
  UpdateJournal fresh(root);
  report.Check(fresh.Exists(), "journal exists");
  report.Check(fresh.Rollback() == 0, "rollback ok");
  report.Check(Holds(root + "a.txt", "old-a"), "a restored");
  report.Check(Holds(root + "GameData/b.bin", "old-b"), "b restored");
  report.Check(!FileExists(root + "c.txt"), "new c removed");
  report.Check(!fresh.Exists(), "journal removed");

  const std::pair<std::u16string_view, std::string_view> refused[] = {
      {u"..\\x.txt", "reject .."},           {u"C:\\x.txt", "reject drive"},
      {u"\\\\server\\share\\x.txt", "reject unc"}, {u"SaveData\\a.sav", "reject SaveData"},
      {u"_update\\journal.txt", "reject _update"}, {u"GameData\\CON.txt", "reject reserved"},
      {u"a.txt:ads", "reject ads"}};
  // ResolveManifestPath signals a refused path with an empty string, so empty is the pass here and
  // the failure in the check below.
  for (const auto& [path, name] : refused) report.Check(ResolveManifestPath(root, path).empty(), name);
  report.Check(!root.empty() && !ResolveManifestPath(root, u"GameData\\data0.taf").empty(), "accept normal");

  std::vector<std::string> servers;
  report.Check(ParseServerList("https://a.example/", false, &servers) && servers.size() == 1, "servers one");
  report.Check(ParseServerList("https://a.example/|https://b.example/", false, &servers) && servers.size() == 2 &&
                   servers[1] == "https://b.example/",
               "servers two");
  // One bad entry discards the whole list: the valid first URL must not stay behind in `servers`.
  report.Check(!ParseServerList("https://a.example/|http://b.example/", false, &servers) && servers.empty(),
               "servers reject http backup");
  report.Check(!ParseServerList("https://a.example/|https://b.example/|https://c.example/", false, &servers),
               "servers reject three");
  // The trailing bar produces an empty second piece, which is refused like any other bad URL.
  report.Check(!ParseServerList("https://a.example/|", false, &servers), "servers reject empty");

  if (!root.empty()) {
    DeleteTree(UpdateFolder(root));
    RemoveFile(root + "a.txt");
    RemoveFile(root + "GameData/b.bin");
    // The subfolder goes before the root, because a directory can be removed only once it is
    // empty.
    RemoveEmptyDirectory(root + "GameData");
    RemoveEmptyDirectory(root);
  }
  const std::string text = report.Text();
  if (!options.out.empty()) torvex::WriteWholeFile(options.out, text);
  DebugOut(text);
  // The debug output stays off the terminal unless asked; whoever ran the
  // self-test reads its report on the standard error.
  if (!IsDebugOutputToTerminal()) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
  return report.failed != 0 ? 1 : 0;
}

}  // namespace torvex::update
