// The Brannock program run as a player's game would run it.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "runtime/core/single_instance.h"
#include "sign_manifest.h"
#include "tools/updater/signature.h"
#include "update_server_fixture.h"
#include "updater_test_fixture.h"

extern char** environ;

namespace torvex::update {
namespace {

// An exit code of -1 with signal 0 means the program was not started. After a normal exit
// exit_code is set, and after a kill signal is set while exit_code stays -1.
struct RunResult {
  int exit_code = -1;
  int signal = 0;
};

// Runs `program` with `args` and extra environment lines; waits for it.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::string>& env = {}, const std::string& stderr_file = "") {
  // Owns the argument strings. argv holds pointers into them, so this vector must not change once
  // argv is filled.
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  // posix_spawn finds the end of both arrays by a null pointer.
  argv.push_back(nullptr);
  std::vector<std::string> env_lines;
  for (char** e = environ; *e != nullptr; ++e) env_lines.emplace_back(*e);
  // The extra lines go into a copy, so the test process keeps its own environment.
  env_lines.insert(env_lines.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& line : env_lines) envp.push_back(line.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  RunResult result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stderr_file.empty()) {
    // O_TRUNC lets several runs share one file name: it then holds the output of the last run
    // alone.
    posix_spawn_file_actions_addopen(&actions, 2, stderr_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  // Returns an error number instead of setting errno, and takes the path as it is, without a
  // search in PATH.
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  // Destroyed before the early return, so a failed start frees the actions as well.
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return result;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

// Puts the real program into a game folder of its own, next to a site folder that a test server
// can serve. The usual order is: write the old files with Game, PublishUpdate, start a server, run
// with ApplyArgs, then compare Tree with the expected version.
class UpdaterProgramTest : public testing::GameFolderTest {
 protected:
  void SetUp() override {
    // Must come first, because it creates m_dir, from which the paths below are built.
    GameFolderTest::SetUp();
    ASSERT_FALSE(testing::TestCertificates().empty());
    m_game = m_dir / "game";
    std::filesystem::create_directories(m_game);
    m_program = (m_game / "Brannock").string();
    // No argument names the game folder: the program works on the folder it lies in, so it has to
    // be copied there.
    std::filesystem::copy_file(TORVEX_BRANNOCK_PROGRAM, m_program);
    // For every run here that may use https, the second line names the CA file that the test
    // servers' certificates are checked against.
    m_env = {"TORVEX_TEST_NO_ACTIVATE=1", "TORVEX_UPDATE_TEST_CA=" + (testing::TestCertificates() / "ca.pem").string()};
  }
  void Game(const std::string& path, const std::string& bytes) { Put("game/" + path, bytes); }
  // Maps each game file's relative path to its bytes, so two versions can be compared with ==. The
  // program and anything whose path starts with "_update" are left out, since journal, log and
  // backup differ between runs of the same version.
  std::map<std::string, std::string> Tree() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_game)) {
      const std::string relative = std::filesystem::relative(entry.path(), m_game).string();
      if (!relative.starts_with("_update") && relative != "Brannock" && entry.is_regular_file()) {
        files[relative] = Read("game/" + relative);
      }
    }
    return files;
  }
  // A signed update on a site folder: data0.taf replaced, added.bin new,
  // old.txt deleted.
  void PublishUpdate(const std::string& version, const std::string& data = "new data",
                     const std::string& added = "added") {
    Put("site/files/GameData/data0.taf", data);
    Put("site/files/sub/added.bin", added);
    // A file line is path, size and SHA-256, with backslashes in the path although the files on
    // disk use slashes. With the default data the first line starts "GameData\data0.taf|8|" and
    // the second "sub\added.bin|5|".
    const std::string text = "TORVEX-UPDATE 1\nAppId=game\nVersion=" + version + "\n[Files]\nGameData\\data0.taf|" +
                             std::to_string(data.size()) + "|" + Sha256Hex(data) + "\nsub\\added.bin|" +
                             std::to_string(added.size()) + "|" + Sha256Hex(added) + "\n[Delete]\nold.txt\n";
    Put("site/update.txt", text);
    // The signature covers the exact manifest text, so any change to the text has to happen before
    // this line.
    Put("site/update.sig", m_signer.Sign(text));
  }
  // Tests edit this list by position: [2] is the server address, [8] the current version, and the
  // last entry is --no-restart. Adding or moving an argument means adapting them.
  std::vector<std::string> ApplyArgs(const testing::UpdateServer& server) const {
    return {"--apply", "--server", server.Url(), "--key", m_signer.PublicKeyText(), "--app", "game", "--current",
            "1.0", "--exe", "game", "--no-restart"};
  }

  // The names in "_update/" that an interrupted atomic write leaves.
  std::vector<std::string> UpdaterTempFiles() const {
    std::vector<std::string> names;
    // Before the first run there is no such folder, and directory_iterator would throw on it.
    if (!std::filesystem::is_directory(m_game / "_update")) return names;
    for (const auto& entry : std::filesystem::directory_iterator(m_game / "_update")) {
      const std::string name = entry.path().filename().string();
      if (name.find(".tmp-") != std::string::npos) names.push_back(name);
    }
    // Directory order is unspecified, and the callers compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path m_game;
  std::string m_program;
  std::vector<std::string> m_env;
  // Both the signature and the --key argument come from this one object, so they match across
  // repeated publishing. The name is written in full because plain testing means
  // torvex::update::testing here.
  torvex::testing::ManifestSigner m_signer;
};

TEST_F(UpdaterProgramTest, CommandLineAndLockAndSelfTest) {
  EXPECT_EQ(RunProgram(m_program, {}, m_env).exit_code, 2);
  EXPECT_EQ(RunProgram(m_program, {"--apply", "--bogus"}, m_env).exit_code, 2);
  // A refused command line must not leave even the update folder behind.
  EXPECT_FALSE(Has("game/_update"));

  SingleInstanceLock lock;
  // The lock name is derived from the folder path, so the path needs the trailing slash to give
  // the name the program looks for. The empty folder argument selects the default lock folder,
  // which the child also uses.
  ASSERT_TRUE(lock.AcquireFile(UpdaterLockName(m_game.string() + "/"), ""));
  // Exit code 3 stands for a lock held by someone else; the reason still goes to the log.
  EXPECT_EQ(RunProgram(m_program, {"--recover", "--no-restart"}, m_env).exit_code, 3);
  EXPECT_NE(Read("game/_update/update_log.txt").find("ほかの置き換えが動いているので終わります"), std::string::npos);
  lock.Release();

  const std::string report = (m_dir / "r.txt").string();
  EXPECT_EQ(RunProgram(m_program, {"--self-test", "--out", report}, m_env).exit_code, 0);
  const std::string text = Read("r.txt");
  EXPECT_TRUE(text.starts_with("Brannock self-test: 22/22\nok journal begin\nok replaced a\n")) << text;
  std::size_t ok_lines = 0;
  // The title line comes first, so each ok line has a line break before it; stepping pos by one
  // keeps the same match from being counted twice.
  for (std::size_t pos = 0; (pos = text.find("\nok ", pos)) != std::string::npos; ++pos) ++ok_lines;
  EXPECT_EQ(ok_lines, 22u);
  EXPECT_TRUE(text.ends_with("ok servers reject empty\n"));

  // Without --out the report is on the standard error, once, whether the
  // debug output reaches the terminal or not.
  const std::string terminal = (m_dir / "stderr.txt").string();
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{}, std::vector<std::string>{"TORVEX_DEBUG_TERMINAL=1"}}) {
    std::vector<std::string> env = m_env;
    env.insert(env.end(), extra.begin(), extra.end());
    EXPECT_EQ(RunProgram(m_program, {"--self-test"}, env, terminal).exit_code, 0);
    // With the debug output on, the roll-back's own line comes before it.
    const std::string shown = Read("stderr.txt");
    // With debug output off the error stream is exactly the report written by --out. With it on,
    // other lines may come before, but the report must start on a new line and end the stream.
    EXPECT_TRUE(extra.empty() ? shown == text : shown.ends_with("\n" + text)) << shown;
    // Equal first and last positions mean the title occurs once.
    EXPECT_EQ(shown.find("Brannock self-test:"), shown.rfind("Brannock self-test:")) << shown;
  }
}

TEST_F(UpdaterProgramTest, ApplyRecoverAndLatest) {
  testing::TrustTestCa trust;
  Game("GameData/data0.taf", "old data");
  Game("old.txt", "bye");
  Game("keep.txt", "keep");
  PublishUpdate("1.1");
  testing::UpdateServer server(m_dir / "site", testing::UpdateServer::Kind::kHttps);
  ASSERT_TRUE(server.ok());

  EXPECT_EQ(RunProgram(m_program, ApplyArgs(server), m_env).exit_code, 0);
  // old.txt is absent because the manifest deletes it, while keep.txt, which the manifest does not
  // name, must survive.
  const std::map<std::string, std::string> updated = {
      {"GameData/data0.taf", "new data"}, {"sub/added.bin", "added"}, {"keep.txt", "keep"}};
  EXPECT_EQ(Tree(), updated);
  EXPECT_EQ(Read("game/_update/installed.txt"), "AppId=game\nVersion=1.1\n");
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(m_game / "_update")) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  // Journal, staged files and backup must all be gone after success. With --no-restart there is no
  // result file either.
  EXPECT_EQ(left, (std::vector<std::string>{"installed.txt", "update_log.txt"}));

  // The same version again is the latest: the game gets "info" back.
  Put("game/game", "#!/bin/sh\nexit 0\n");
  // Put creates a plain file; without the execute permission the updater could not start it.
  std::filesystem::permissions(m_game / "game", std::filesystem::perms::owner_all);
  // The arguments still say version 1.0, yet installed.txt says 1.1, and the later one counts.
  // That is why the published 1.1 is not applied again.
  std::vector<std::string> args = ApplyArgs(server);
  args.pop_back();  // restart allowed: the result goes to the game
  EXPECT_EQ(RunProgram(m_program, args, m_env).exit_code, 0);
  EXPECT_EQ(Read("game/_update/lastresult.txt"), "TORVEX-UPDATE-RESULT 1\nResult=info\nReason=最新の版です。\n");
  EXPECT_NE(Read("game/_update/update_log.txt").find("ゲームを起動し直しました"), std::string::npos);
}

// Kills the update at operation 1, then 2 and so on, each time from the same old tree, and runs
// --recover after each kill. The loop ends at the first number that the update never reaches.
TEST_F(UpdaterProgramTest, KilledAtEveryFileOperationRecoversToOneTree) {
  testing::TrustTestCa trust;
  PublishUpdate("1.1");
  testing::UpdateServer server(m_dir / "site", testing::UpdateServer::Kind::kHttps);
  ASSERT_TRUE(server.ok());
  const std::map<std::string, std::string> original = {{"GameData/data0.taf", "old data"}, {"old.txt", "bye"}};
  const std::map<std::string, std::string> updated = {{"GameData/data0.taf", "new data"}, {"sub/added.bin", "added"}};
  int killed_runs = 0;
  for (int point = 1; point < 40; ++point) {
    SCOPED_TRACE("kill point " + std::to_string(point));
    // The former trial may have left either version, so every path the update touches is reset.
    std::filesystem::remove_all(m_game / "_update");
    std::filesystem::remove_all(m_game / "GameData");
    std::filesystem::remove_all(m_game / "sub");
    std::filesystem::remove(m_game / "old.txt");
    for (const auto& [path, bytes] : original) Game(path, bytes);
    std::vector<std::string> env = m_env;
    env.push_back("TORVEX_UPDATE_TEST_CRASH=kill-" + std::to_string(point));
    const RunResult run = RunProgram(m_program, ApplyArgs(server), env);
    // Not killed means that the update has fewer operations than this number, so it must have
    // completed normally.
    if (run.signal != SIGKILL) {
      EXPECT_EQ(run.exit_code, 0);
      EXPECT_EQ(Tree(), updated);
      break;
    }
    ++killed_runs;
    // Runs with m_env, without the kill switch, or the recovery would be killed too.
    EXPECT_EQ(RunProgram(m_program, {"--recover", "--no-restart"}, m_env).exit_code, 0);
    EXPECT_FALSE(Has("game/_update/journal.txt"));
    EXPECT_EQ(UpdaterTempFiles(), std::vector<std::string>{});
    const auto tree = Tree();
    // Before the journal's removal everything goes back; after it the
    // update is complete.
    EXPECT_TRUE(tree == original || tree == updated);
  }
  // If the kill switch stopped working, the first run would complete and leave the loop at once;
  // this bound keeps that from passing as success.
  EXPECT_GE(killed_runs, 8);
  std::printf("one kill: %d trials, every one all-old or all-new, lost: 0\n", killed_runs);

  // The loop's last run left the new version, so the old tree is rebuilt, including the removal of
  // added.bin's folder.
  for (const auto& [path, bytes] : original) Game(path, bytes);
  std::filesystem::remove_all(m_game / "_update");
  std::filesystem::remove_all(m_game / "sub");
  std::vector<std::string> env = m_env;
  env.push_back("TORVEX_UPDATE_TEST_CRASH=after-first");
  // This switch ends the program with exit code 9 instead of a signal and leaves the journal, from
  // which --recover must restore all old files.
  EXPECT_EQ(RunProgram(m_program, ApplyArgs(server), env).exit_code, 9);
  EXPECT_TRUE(Has("game/_update/journal.txt"));
  EXPECT_EQ(RunProgram(m_program, {"--recover", "--no-restart"}, m_env).exit_code, 0);
  EXPECT_EQ(Tree(), original);
}

// The temporary files that a kill in the middle of writing the journal or
// the installed version left stay no longer than the next run, which removes
// them (and only them) before it updates.
TEST_F(UpdaterProgramTest, TheNextRunRemovesTheTemporaryFilesAKillLeft) {
  testing::TrustTestCa trust;
  Game("GameData/data0.taf", "old data");
  PublishUpdate("1.1");
  testing::UpdateServer server(m_dir / "site", testing::UpdateServer::Kind::kHttps);
  ASSERT_TRUE(server.ok());
  // The first two names have the full pattern: a leading dot, a file the updater writes, then
  // ".tmp-" and eight characters. The other two each break one part, an unknown file name and a
  // missing dot, and must stay.
  Game("_update/.journal.txt.tmp-a1b2c3d4", "R|1|GameData\\data0.taf\n");
  Game("_update/.installed.txt.tmp-0z9y8x7w", "AppId=game\n");
  Game("_update/.notes.txt.tmp-a1b2c3d4", "not the updater's");
  Game("_update/journal.txt.tmp-a1b2c3d4", "no atomic write's name");
  EXPECT_EQ(RunProgram(m_program, ApplyArgs(server), m_env).exit_code, 0);
  EXPECT_EQ(Read("game/_update/installed.txt"), "AppId=game\nVersion=1.1\n");
  EXPECT_EQ(UpdaterTempFiles(), (std::vector<std::string>{".notes.txt.tmp-a1b2c3d4", "journal.txt.tmp-a1b2c3d4"}));
  const std::string log = Read("game/_update/update_log.txt");
  EXPECT_NE(log.find("途中で終わった書き込みの一時ファイルを消しました: .journal.txt.tmp-a1b2c3d4"), std::string::npos)
      << log;
  // A later successful update finds nothing more to remove.
  PublishUpdate("1.2", "third data");
  std::vector<std::string> args = ApplyArgs(server);
  // The value after --current, so that the arguments agree with what is now installed.
  args[8] = "1.1";
  EXPECT_EQ(RunProgram(m_program, args, m_env).exit_code, 0);
  EXPECT_EQ(Read("game/GameData/data0.taf"), "third data");
  EXPECT_EQ(UpdaterTempFiles(), (std::vector<std::string>{".notes.txt.tmp-a1b2c3d4", "journal.txt.tmp-a1b2c3d4"}));
}

// Sorts a recovered game folder: the version every file belongs to, "mixed"
// when files of two versions meet, "lost" when a file of each is missing.
std::string Outcome(const std::map<std::string, std::string>& tree,
                    const std::vector<std::pair<std::string, std::map<std::string, std::string>>>& versions) {
  // An exact match decides first; the loops below merely tell apart the two ways of matching
  // nothing.
  for (const auto& [name, files] : versions) {
    if (tree == files) return name;
  }
  for (const auto& [name, files] : versions) {
    for (const auto& [path, bytes] : files) {
      if (tree.count(path) != 0) continue;
      bool elsewhere = false;
      // A missing file that some version does not have may be absent for a good reason. With the
      // three versions of the test below, a missing data0.taf gives "lost" because all of them
      // have it, while a missing sub/added.bin gives "mixed" because first-old lacks it.
      for (const auto& other : versions) elsewhere = elsewhere || other.second.count(path) == 0;
      if (!elsewhere) return "lost";
    }
  }
  return "mixed";
}

// Takes the map by value because operator[] adds a zero entry for an outcome that never occurred;
// the caller's counts stay as they are.
void PrintOutcomes(const char* title, int trials, std::map<std::string, int> counts) {
  std::printf("%s: %d trials; all-old %d, all-new %d, mixed %d, lost %d\n", title, trials, counts["all-old"],
              counts["all-new"], counts["mixed"], counts["lost"]);
}

// Two interrupted updates in a row. The first dies after its journal is
// removed, its old files still in the backup folder; the second dies at
// every point of its install, between a replace record and its move among
// them. --recover must leave every file of one version, by SHA-256.
TEST_F(UpdaterProgramTest, TwoKilledUpdatesInARowRecoverToOneVersion) {
  testing::UpdateServer server(m_dir / "site", testing::UpdateServer::Kind::kHttps);
  ASSERT_TRUE(server.ok());
  const std::map<std::string, std::string> first_old = {{"GameData/data0.taf", "old data"}, {"old.txt", "bye"}};
  const std::map<std::string, std::string> second_old = {{"GameData/data0.taf", "new data"},
                                                         {"sub/added.bin", "added"}};
  const std::map<std::string, std::string> second_new = {{"GameData/data0.taf", "third data"},
                                                         {"sub/added.bin", "third added"}};
  const auto hashed = [](const std::map<std::string, std::string>& tree) {
    std::map<std::string, std::string> out;
    for (const auto& [path, bytes] : tree) out[path] = Sha256Hex(bytes);
    return out;
  };
  // first-old is listed so that a return to the version before the first update, out of its stale
  // backup, is reported by name. It counts as a failure below.
  const std::vector<std::pair<std::string, std::map<std::string, std::string>>> versions = {
      {"all-old", hashed(second_old)}, {"all-new", hashed(second_new)}, {"first-old", hashed(first_old)}};
  // Saves repeating the first update for every second kill, and gives all inner trials the same
  // start.
  const std::filesystem::path snapshot = m_dir / "after-first-kill";
  std::map<std::string, int> outcomes;
  int trials = 0;
  int first_kills = 0;
  for (int first = 1; first < 40; ++first) {
    std::filesystem::remove_all(m_game / "_update");
    std::filesystem::remove_all(m_game / "GameData");
    std::filesystem::remove_all(m_game / "sub");
    for (const auto& [path, bytes] : first_old) Game(path, bytes);
    // Published again in each round, because a round that reaches the inner loop leaves 1.2 on the
    // site.
    PublishUpdate("1.1");
    std::vector<std::string> env = m_env;
    env.push_back("TORVEX_UPDATE_TEST_CRASH=kill-" + std::to_string(first));
    if (RunProgram(m_program, ApplyArgs(server), env).signal != SIGKILL) break;
    // Only the point where the journal is gone and old files stay behind.
    if (Has("game/_update/journal.txt") || !Has("game/_update/backup") ||
        std::filesystem::is_empty(m_game / "_update/backup")) {
      continue;
    }
    ++first_kills;
    // All inner trials build on this state, so the test stops if the first update is not complete
    // here.
    ASSERT_EQ(hashed(Tree()), hashed(second_old));
    std::filesystem::remove_all(snapshot);
    std::filesystem::copy(m_game, snapshot, std::filesystem::copy_options::recursive);
    // The server is already running; overwriting the site files is enough to make it offer the
    // next version.
    PublishUpdate("1.2", "third data", "third added");
    for (int second = 1; second < 40; ++second) {
      SCOPED_TRACE("kill points " + std::to_string(first) + " then " + std::to_string(second));
      std::filesystem::remove_all(m_game);
      // Copies the update folder too, with the old files the first update left in its backup; they
      // are the point of the trial.
      std::filesystem::copy(snapshot, m_game, std::filesystem::copy_options::recursive);
      // The folder was replaced without Put, which would have cleared the path cache.
      InvalidatePathCache();
      // The last entry is the first update's kill switch, so it is replaced rather than added a
      // second time.
      env.back() = "TORVEX_UPDATE_TEST_CRASH=kill-" + std::to_string(second);
      const RunResult run = RunProgram(m_program, ApplyArgs(server), env);
      if (run.signal != SIGKILL) {
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_EQ(hashed(Tree()), hashed(second_new));
        break;
      }
      ++trials;
      EXPECT_EQ(RunProgram(m_program, {"--recover", "--no-restart"}, m_env).exit_code, 0);
      EXPECT_FALSE(Has("game/_update/journal.txt"));
      const std::string outcome = Outcome(hashed(Tree()), versions);
      ++outcomes[outcome];
      EXPECT_TRUE(outcome == "all-old" || outcome == "all-new") << outcome;
    }
  }
  PrintOutcomes("two kills", trials, outcomes);
  // Exactly one operation lies between the journal's removal and the emptying of the backup
  // folder. Another number means the order of the update's last steps has changed.
  EXPECT_EQ(first_kills, 1);
  EXPECT_GE(trials, 8);
  // Both outcomes must occur, which shows that the kills fell on both sides of the point where the
  // second update becomes final.
  EXPECT_GE(outcomes["all-old"], 1);
  EXPECT_GE(outcomes["all-new"], 1);
}

// A game folder with GameData/torvex.wkey is a distribution: the test CA
// and the kill points are refused, each with one line in the update log.
TEST_F(UpdaterProgramTest, ADistributionBuildRefusesTheTestSwitches) {
  Game("GameData/torvex.wkey", "key");
  Game("GameData/data0.taf", "old data");
  Game("old.txt", "bye");
  PublishUpdate("1.1");
  // Reads the log anew at every call, so it counts what the latest run added as well.
  const auto count = [this](const std::string& line) {
    const std::string log = Read("game/_update/update_log.txt");
    int found = 0;
    for (std::size_t pos = 0; (pos = log.find(line, pos)) != std::string::npos; pos += line.size()) ++found;
    return found;
  };
  const std::string ca_line = "配布物のため 環境変数 TORVEX_UPDATE_TEST_CA を無視します";
  const std::string crash_line = "配布物のため 環境変数 TORVEX_UPDATE_TEST_CRASH を無視します";
  std::vector<std::string> env = m_env;
  env.push_back("TORVEX_UPDATE_TEST_CRASH=kill-1");

  // The throw-away CA is not trusted: the check fails on the certificate.
  testing::UpdateServer https(m_dir / "site", testing::UpdateServer::Kind::kHttps);
  ASSERT_TRUE(https.ok());
  const RunResult refused = RunProgram(m_program, ApplyArgs(https), env);
  // The environment also asks for a kill at the first operation; signal 0 shows that it did not
  // happen.
  EXPECT_EQ(refused.signal, 0);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(count(ca_line), 1);
  EXPECT_NE(Read("game/_update/update_log.txt").find("サーバーの証明書を確かめられません"), std::string::npos);
  EXPECT_EQ(Read("game/GameData/data0.taf"), "old data");

  // Over loopback http the update runs through every kill point untouched.
  std::filesystem::remove(m_game / "_update/update_log.txt");
  testing::UpdateServer plain(m_dir / "site", testing::UpdateServer::Kind::kPlain);
  ASSERT_TRUE(plain.ok());
  std::vector<std::string> args = ApplyArgs(plain);
  // Replaces the https address in place; the http one is used together with the extra option
  // below.
  args[2] = plain.Url("", true);
  args.push_back("--allow-loopback-http");
  const RunResult run = RunProgram(m_program, args, env);
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, 0);
  // One line per run, however many kill points the update passes.
  EXPECT_EQ(count(crash_line), 1);
  EXPECT_EQ(Read("game/GameData/data0.taf"), "new data");
}

TEST_F(UpdaterProgramTest, TheGameRefusesToStartWhileTheLockIsHeld) {
  std::filesystem::copy(TORVEX_SAMPLE_DIR, m_game, std::filesystem::copy_options::recursive);
  std::filesystem::copy_file(TORVEX_GAME_PROGRAM, m_game / "torvex");
  SingleInstanceLock lock;
  // Stands in for a running updater: the game must derive the same lock name from its own folder.
  ASSERT_TRUE(lock.AcquireFile(UpdaterLockName(m_game.string() + "/"), ""));
  const std::string errors = (m_dir / "stderr.txt").string();
  const RunResult run = RunProgram((m_game / "torvex").string(), {}, {"TORVEX_TEST_NO_ACTIVATE=1"}, errors);
  // Refusing to start is not an error for the caller, so the log line below is what tells a
  // refusal from a normal run.
  EXPECT_EQ(run.exit_code, 0);
  const std::string log = Read("game/_update/update_log.txt");
  EXPECT_NE(log.find("[torvex] 置き換え中なので起動しません"), std::string::npos) << log << Read("stderr.txt");
}

}  // namespace
}  // namespace torvex::update
