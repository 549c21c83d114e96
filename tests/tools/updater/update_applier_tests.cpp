/*
 * Runs UpdateApplier against a temporary game folder and a local HTTPS server, then compares the
 * files on disk, the status texts, the log and the server's request list with what an update
 * should leave behind. The fixture writes a file to the site and builds its manifest entry in one
 * step, so a test can make the two disagree on purpose. Failures are provoked through served
 * bytes, a deadline, a rename hook or the cancel flag. The log path, the trusted CA and the rename
 * hook are process-wide settings, so whatever sets one must also clear it.
 */
#include "tools/updater/update_applier.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <map>

#include "platform/files.h"
#include "platform/process_list.h"
#include "platform/text.h"
#include "tools/updater/update_http.h"
#include "tools/updater/journal.h"
#include "tools/updater/signature.h"
#include "tools/updater/update_log.h"
#include "update_server_fixture.h"
#include "updater_test_fixture.h"

namespace torvex::update {
namespace {

class RecordingProgress final : public ApplierProgress {
 public:
  void SetStatusText(std::string_view text) override { statuses.emplace_back(text); }
  void SetProgress(int per_mille) override { progress.push_back(per_mille); }
  void EnableCancel(bool enabled) override { cancel_enabled = enabled; }
  std::vector<std::string> statuses;
  std::vector<int> progress;
  // Starts true, so a test that finds it false knows the applier really called
  // EnableCancel(false).
  bool cancel_enabled = true;
};

class UpdateApplierTest : public testing::GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    ASSERT_FALSE(testing::TestCertificates().empty());
    m_game = m_dir / "game";
    m_site = m_dir / "site";
    std::filesystem::create_directories(m_game);
    std::filesystem::create_directories(m_site / "files");
    // The trailing slash matters: paths are built by plain appending, as in root +
    // "_update/stage/".
    m_options.root = m_game.string() + "/";
    m_options.exe = "game";
    SetUpdateLogPath(m_options.root + "_update/update_log.txt");
  }
  void TearDown() override {
    // Cleared before the base class tears down, so the log no longer points into this test's
    // folder.
    SetUpdateLogPath("");
    GameFolderTest::TearDown();
  }
  void Game(const std::string& path, const std::string& bytes) { Put("game/" + path, bytes); }
  // The file on the server and its manifest entry.
  UpdateFileEntry Offer(const std::string& path, const std::string& bytes, const std::string& served = "") {
    // The entry's size and hash describe `bytes`, whatever is served. Passing 100 bytes with 99 as
    // `served` gives an entry that promises 100 while the server sends 99. An empty `served` means
    // "serve `bytes`", so an empty body cannot stand in for a filled one.
    Put("site/files/" + path, served.empty() ? bytes : served);
    return UpdateFileEntry{NormalizeManifestPath(Utf8ToWide(path)), bytes.size(), Sha256Hex(bytes)};
  }
  // Every file of the game folder outside "_update/".
  std::map<std::string, std::string> Tree() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_game)) {
      const std::string relative = std::filesystem::relative(entry.path(), m_game).string();
      // Compares by prefix and keeps regular files only, so empty folders left by an update do not
      // show up in the map.
      if (!relative.starts_with("_update") && entry.is_regular_file()) files[relative] = Read("game/" + relative);
    }
    return files;
  }
  std::vector<std::string> UpdateFolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_game / "_update")) {
      names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no fixed order; sorting lets callers compare with a literal list.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path m_game;
  std::filesystem::path m_site;
  UpdaterOptions m_options;
  std::atomic<bool> m_cancel{false};
  RecordingProgress m_progress;
};

// Cuts the waiting to one pass of one millisecond so that tests stay quick. An empty `server`
// leaves serverOrder as the constructor set it, which is how tests run without a server.
UpdateApplier MakeApplier(const UpdaterOptions& options, std::atomic<bool>& cancel, ApplierProgress* progress,
                          const std::string& server) {
  UpdateApplier applier(options, cancel, progress);
  applier.waitPasses = 1;
  applier.passSleepMs = 1;
  if (!server.empty()) applier.serverOrder = {server};
  return applier;
}

TEST_F(UpdateApplierTest, InstallsReplacesAddsAndDeletes) {
  testing::TrustTestCa trust;
  testing::UpdateServer server(m_site, testing::UpdateServer::Kind::kHttps);
  ASSERT_TRUE(server.ok());
  Game("GameData/data0.taf", "old data");
  Game("same.txt", "unchanged");
  Game("old/readme.txt", "bye");
  UpdateManifest manifest;
  manifest.appId = "g";
  manifest.version = "1.3";
  // One replacement, one new file two folders deep, and one file that already matches. The last
  // needs no download, hence two requests below and "(1/2)" in the first status.
  manifest.files = {Offer("GameData/data0.taf", "new data"), Offer("new/deep/added.bin", "added"),
                    Offer("same.txt", "unchanged")};
  // The second path does not exist in the game folder; a delete with nothing to remove must not
  // fail the install.
  manifest.deletes = {u"old\\readme.txt", u"not\\there.txt"};

  UpdateApplier applier = MakeApplier(m_options, m_cancel, &m_progress, server.Url());
  ASSERT_TRUE(applier.Install(manifest)) << applier.message;
  EXPECT_EQ(applier.outcome, UpdateApplier::kFinished);
  const std::map<std::string, std::string> expected = {
      {"GameData/data0.taf", "new data"}, {"new/deep/added.bin", "added"}, {"same.txt", "unchanged"}};
  EXPECT_EQ(Tree(), expected);
  EXPECT_EQ(Read("game/_update/installed.txt"), "AppId=g\nVersion=1.3\n");
  // Only the version record and the log may remain, so the stage folder and the journal must be
  // gone after success.
  EXPECT_EQ(UpdateFolderEntries(), (std::vector<std::string>{"installed.txt", "update_log.txt"}));
  const std::vector<std::string> requests = server.Requests();
  EXPECT_EQ(requests, (std::vector<std::string>{"/files/GameData/data0.taf", "/files/new/deep/added.bin"}));
  EXPECT_FALSE(m_progress.cancel_enabled);
  EXPECT_EQ(m_progress.statuses.back(), "アップデートが終わりました。");
  EXPECT_EQ(m_progress.statuses.front(), "ダウンロードしています (1/2)\nGameData/data0.taf");
}

TEST_F(UpdateApplierTest, EverythingInPlaceNeedsNoServer) {
  Game("a.txt", "same");
  Game("gone.txt", "x");
  UpdateManifest manifest;
  manifest.appId = "g";
  manifest.version = "2";
  // Built by hand instead of with Offer, since nothing is put on a server here.
  manifest.files = {UpdateFileEntry{u"a.txt", 4, Sha256Hex("same")}};
  manifest.deletes = {u"gone.txt"};
  UpdateApplier applier = MakeApplier(m_options, m_cancel, &m_progress, "");
  ASSERT_TRUE(applier.Install(manifest)) << applier.message;
  EXPECT_FALSE(Has("game/gone.txt"));
  EXPECT_TRUE(Has("game/_update/installed.txt"));

  // "diff" is four bytes like "same", so the size still matches and only the hash shows that a
  // download is needed. With no server to ask, the install has to fail.
  manifest.files = {UpdateFileEntry{u"a.txt", 4, Sha256Hex("diff")}};
  UpdateApplier without_server = MakeApplier(m_options, m_cancel, &m_progress, "");
  EXPECT_FALSE(without_server.Install(manifest));
  EXPECT_EQ(without_server.message, "サーバーの URL が使えません。");
}

TEST_F(UpdateApplierTest, BadDownloadsFailAndLeaveNoStageFile) {
  testing::TrustTestCa trust;
  testing::UpdateServer server(m_site, testing::UpdateServer::Kind::kHttps);
  ASSERT_TRUE(server.ok());
  UpdateHttp http;
  struct Case {
    UpdateFileEntry entry;
    std::string error;
  };
  // Each entry promises 100 bytes. The server sends 99, then 100 with other content, then 101,
  // which reaches the size check, the hash check and the receive limit in turn.
  const std::vector<Case> cases = {
      {Offer("short.bin", std::string(100, 's'), std::string(99, 's')), "大きさが合いません"},
      {Offer("wrong.bin", std::string(100, 'w'), std::string(100, 'W')),
       "SHA-256 が合いません（改ざんか壊れたファイル）"},
      {Offer("long.bin", std::string(100, 'l'), std::string(101, 'l')), "決まった大きさより多く届きました"},
  };
  UpdateApplier applier = MakeApplier(m_options, m_cancel, &m_progress, server.Url());
  // DownloadOne is called directly here, without Install, so the test makes the stage folder
  // itself.
  std::filesystem::create_directories(m_game / "_update/stage");
  for (const Case& c : cases) {
    std::string error;
    const std::string stage = m_options.root + "_update/stage/" + GetFileName(WideToUtf8(c.entry.path));
    EXPECT_FALSE(applier.DownloadOne(http, server.Url(), c.entry, stage, 0, 100, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(FileExists(stage));
  }

  // A server that keeps sending, but slower than the floor rate: the
  // file's deadline (allowance plus its size at the floor rate) ends it.
  const UpdateFileEntry slow = Offer("trickled.bin", std::string(16384, 't'));
  // For this file the deadline is 300 ms plus 16384 / 65536 s, that is 250 ms, so about 550 ms in
  // total.
  applier.downloadGraceMs = 300;
  applier.downloadFloorBytesPerSecond = 65536;
  {
    std::string error;
    const std::string stage = m_options.root + "_update/stage/trickled.bin";
    EXPECT_FALSE(applier.DownloadOne(http, server.Url("trickle/"), slow, stage, 0, 16384, &error));
    EXPECT_EQ(error, "受け取りの途中で切れました");
    EXPECT_FALSE(FileExists(stage));
  }
  // Puts back a long allowance so that the Install below fails on the size and not on the
  // deadline. The floor rate stays as set, adding under 2 ms for 100 bytes.
  applier.downloadGraceMs = 60000;

  // Three attempts, then the run fails and the stage folder goes.
  UpdateManifest manifest;
  manifest.appId = "g";
  manifest.version = "2";
  manifest.files = {cases[0].entry};
  ASSERT_FALSE(applier.Install(manifest));
  EXPECT_EQ(applier.message, "ダウンロードできませんでした: short.bin\n大きさが合いません");
  // Three direct downloads, one trickled one and the three attempts of Install: seven in total. A
  // changed retry count shows up here.
  EXPECT_EQ(server.Requests().size(), 3u + 1u + 3u);
  EXPECT_FALSE(Has("game/_update/stage"));
}

TEST_F(UpdateApplierTest, ProgressIsPerMilleOfAllBytes) {
  testing::TrustTestCa trust;
  testing::UpdateServer server(m_site, testing::UpdateServer::Kind::kHttps);
  ASSERT_TRUE(server.ok());
  UpdateManifest manifest;
  manifest.appId = "g";
  manifest.version = "2";
  manifest.files = {Offer("a.bin", std::string(100, 'a')), Offer("b.bin", std::string(300, 'b'))};
  UpdateApplier applier = MakeApplier(m_options, m_cancel, &m_progress, server.Url());
  ASSERT_TRUE(applier.Install(manifest)) << applier.message;
  // a.bin is 100 of 400 bytes, so its end must be reported as 100 * 1000 / 400 = 250. Counting
  // files instead of bytes would give 500.
  EXPECT_NE(std::find(m_progress.progress.begin(), m_progress.progress.end(), 250), m_progress.progress.end());
  EXPECT_EQ(m_progress.progress.back(), 1000);
}

// Returning false makes the step fail. Only renames of a path ending in "/c.bin" are hit, so the
// other two files can be moved first and there is something to roll back.
bool FailRenameOfThird(FileStep step, std::string_view path) {
  return !(step == FileStep::kRename && path.ends_with("/c.bin"));
}

TEST_F(UpdateApplierTest, AFailedMoveRollsBackToTheOldTree) {
  testing::TrustTestCa trust;
  testing::UpdateServer server(m_site, testing::UpdateServer::Kind::kHttps);
  ASSERT_TRUE(server.ok());
  Game("a.bin", "old a");
  Game("d.txt", "old d");
  // Taken before the install, so the later comparison covers a.bin's old bytes, the absence of
  // sub/b.bin and the survival of d.txt.
  const auto before = Tree();
  UpdateManifest manifest;
  manifest.appId = "g";
  manifest.version = "2";
  manifest.files = {Offer("a.bin", "new a"), Offer("sub/b.bin", "new b"), Offer("c.bin", "new c")};
  manifest.deletes = {u"d.txt"};
  UpdateApplier applier = MakeApplier(m_options, m_cancel, &m_progress, server.Url());
  SetFileFaultHook(&FailRenameOfThird);
  const bool ok = applier.Install(manifest);
  // Removed before any check, so the hook cannot reach file operations outside this install.
  SetFileFaultHook(nullptr);
  EXPECT_FALSE(ok);
  EXPECT_EQ(applier.message, "ファイルを入れ替えられなかったので、元に戻しました。");
  EXPECT_EQ(Tree(), before);
  EXPECT_FALSE(Has("game/_update/journal.txt"));
  EXPECT_FALSE(Has("game/_update/installed.txt"));
  EXPECT_NE(Read("game/_update/update_log.txt").find("入れられません: c.bin"), std::string::npos);
}

TEST_F(UpdateApplierTest, CancelBeforeStagingLeavesNothing) {
  testing::TrustTestCa trust;
  testing::UpdateServer server(m_site, testing::UpdateServer::Kind::kHttps);
  UpdateManifest manifest;
  manifest.appId = "g";
  manifest.version = "2";
  manifest.files = {Offer("a.bin", "new a")};
  // Raised before Install starts. A cancel is not an error: it has its own outcome and an empty
  // message, and the server must see no request.
  m_cancel = true;
  UpdateApplier applier = MakeApplier(m_options, m_cancel, &m_progress, server.Url());
  EXPECT_FALSE(applier.Install(manifest));
  EXPECT_EQ(applier.outcome, UpdateApplier::kCancelled);
  EXPECT_EQ(applier.message, "");
  EXPECT_FALSE(Has("game/_update/stage"));
  EXPECT_TRUE(server.Requests().empty());
}

// Starts a process whose program file is `program` itself, by running a copy of sleep for 30
// seconds. Returns -1 if the spawn fails; otherwise the caller must kill the child and reap it
// with waitpid.
pid_t StartCopyOfSleep(const std::filesystem::path& program) {
  std::filesystem::copy_file("/bin/sleep", program, std::filesystem::copy_options::overwrite_existing);
  std::string path = program.string();
  std::string seconds = "30";
  char* argv[] = {path.data(), seconds.data(), nullptr};
  pid_t pid = -1;
  return posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, nullptr) == 0 ? pid : -1;
}

TEST_F(UpdateApplierTest, WaitsOnlyForTheGameFoldersProgram) {
  std::filesystem::create_directories(m_dir / "elsewhere");
  // Has the same file name as the game's program but lives in another folder, so a match by name
  // alone would wrongly make the applier wait.
  const pid_t elsewhere = StartCopyOfSleep(m_dir / "elsewhere/game");
  ASSERT_GT(elsewhere, 0);
  UpdateApplier applier = MakeApplier(m_options, m_cancel, &m_progress, "");
  applier.waitPasses = 2;
  applier.pidWaitMs = 10;
  EXPECT_TRUE(applier.WaitForGameExit());

  const pid_t game = StartCopyOfSleep(m_game / "game");
  ASSERT_GT(game, 0);
  // Gives the child up to about a second (100 turns of 10 ms) to be listed under the copy's path,
  // so the next check does not run too early.
  for (int i = 0; i < 100 && ProcessProgramPath(game) != (m_game / "game").string(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(applier.WaitForGameExit());
  kill(game, SIGKILL);
  // Reaping matters: a killed child keeps its pid as a zombie until it is waited for.
  waitpid(game, nullptr, 0);
  EXPECT_TRUE(applier.WaitForGameExit());
  kill(elsewhere, SIGKILL);
  waitpid(elsewhere, nullptr, 0);
}

}  // namespace
}  // namespace torvex::update
