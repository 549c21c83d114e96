// The game's update check against a local HTTPS server (throw-away CA
// trusted through the test seam, manifests signed with a test key), the
// Update object's settings, the start-up interval, the previous result, the
// offer without a dialog, and the hand-over to a fake updater that records
// its arguments.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <utime.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/pump.h"
#include "runtime/core/single_instance.h"
#include "runtime/dialogs/update/update_check.h"
#include "runtime/dialogs/update/update_handover.h"
#include "runtime/dialogs/update/update_offer.h"
#include "runtime/dialogs/update/update_result.h"
#include "runtime/script/system_script_wait.h"
#include "sign_manifest.h"
#include "updater/update_server_fixture.h"
#include "updater/updater_test_fixture.h"

namespace torvex {
namespace {

namespace fs = std::filesystem;
using update::testing::UpdateServer;

// The fixed time the fixture gives the update code as its clock, in seconds. Ages in these tests
// are offsets from it, so rows such as "23 hours ago" do not depend on when the tests run.
constexpr std::int64_t kUpdateTestNow = 1800000000;

// Expects the object to know the method, so a misspelt name fails here with the name in the
// message. A test for an unknown method has to call UpdateScriptObject itself.
BuiltinValue CallUpdate(std::string_view method, const BuiltinArgs& args = {}) {
  BuiltinValue result;
  EXPECT_TRUE(UpdateScriptObject("Update", method, args, &result)) << method;
  return result;
}

BuiltinArgs TextArgs(const std::vector<std::string>& texts) {
  BuiltinArgs args;
  for (const std::string& text : texts) args.push_back(BuiltinValue::Text(text));
  return args;
}

// Each test gets a fresh signer, a reset check state, the temporary game folder as the program's
// folder and a fixed clock. The check state is shared by the whole process and a check runs on its
// own thread, so a test has to wait for that thread before it reads the results.
class UpdateCheckTest : public update::testing::GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    ASSERT_TRUE(m_signer.ok());
    ResetUpdateCheckStateForTests();
    SetUpdateExeFolderForTests(m_root);
    SetUpdateClockForTests([] { return kUpdateTestNow; });
  }
  void TearDown() override {
    // The wait comes first because a running check still uses the shared state, the folder and the
    // clock that the next lines reset.
    WaitForCheckEnd();
    ResetUpdateCheckStateForTests();
    SetUpdateExeFolderForTests("");
    SetUpdateClockForTests(nullptr);
    GameFolderTest::TearDown();
  }
  // A site folder offering `version`, signed (or with one byte changed).
  void Site(const std::string& name, const std::string& version, bool tamper = false) {
    // The text follows the manifest's line format. AppId is "game", the default of StartUpdate, so
    // a test that passes another app ID would need a different manifest.
    std::string text = "TORVEX-UPDATE 1\nAppId=game\nVersion=" + version +
                       "\nPage=https://example.invalid/notes\n[Description]\nnew title\n";
    // The signature is made before the change, so it belongs to the untouched text. The byte
    // changed is the last one before the final line break: the "e" of "title" becomes "d". The
    // manifest keeps its length and form, which leaves the signature as the reason to refuse it.
    const std::string signature = m_signer.Sign(text);
    if (tamper) text[text.size() - 2] ^= 1;
    Put(name + "/update.txt", text);
    Put(name + "/update.sig", signature);
  }
  BuiltinValue StartUpdate(const std::string& servers, const std::string& version = "1.1.0",
                           const std::string& app = "game") {
    return CallUpdate("setup", TextArgs({servers, m_signer.PublicKeyText(), app, version}));
  }
  // The thread stores its result, then writes lastcheck.txt and the log,
  // and signals its event last.
  static void WaitForCheckEnd() {
    UpdateCheckState& state = GetUpdateCheckState();
    // Up to 2,000 rounds of 10 ms, so about 20 seconds before the test fails. The inner block
    // releases the lock before the sleep; holding it would keep the check thread from storing its
    // result.
    for (int i = 0; i < 2000; ++i) {
      {
        std::lock_guard<std::mutex> lock(state.lock);
        // Leaving kChecking is not enough, as the files are written after the status. The event is
        // asked as well, so that a test may read lastcheck.txt and the log straight away. Without
        // an event no check was started and there is nothing to wait for.
        if (state.status != UpdateCheckStatus::kChecking && (!state.doneEvent || state.doneEvent->IsSet())) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    FAIL() << "the check did not end";
  }
  // Runs one check to its end and answers the state's name.
  std::string CheckNow() {
    // The answer 1 means that this call started a check. If one were still running the answer
    // would be 0, and the state read below would belong to that other check.
    EXPECT_EQ(CallUpdate("check").number, 1);
    WaitForCheckEnd();
    return CallUpdate("getState").text;
  }
  std::string Log() const { return Read("_update/update_log.txt"); }

  torvex::testing::ManifestSigner m_signer;
};

TEST_F(UpdateCheckTest, SetupRefusesBadSettingsWithTheirMessages) {
  const std::string key = m_signer.PublicKeyText();
  struct Case {
    std::vector<std::string> args;
    std::string error;  ///< empty: accepted
  };
  const std::string server_message =
      "サーバーの URL が使えません（https:// で始まり / で終わる。予備は | でつないで 2 つまで）";
  const std::vector<Case> cases = {
      {{"https://a.example", key, "game", "1.0"}, server_message},
      {{"http://a.example/", key, "game", "1.0"}, server_message},
      {{"http://127.0.0.1:9/", key, "game", "1.0"}, ""},  // loopback outside distribution builds
      {{"https://a.example/", key.substr(6), "game", "1.0"}, "公開鍵の形が違います（TUPK1:...）"},
      {{"https://a.example/", key, "", "1.0"}, "作品の ID がありません"},
      {{"https://a.example/", key, "ga\"me", "1.0"}, "作品の ID がありません"},
      {{"https://a.example/", key, "ga\nme", "1.0"}, "作品の ID がありません"},
      {{"https://a.example/", key, std::string(129, 'a'), "1.0"}, "作品の ID がありません"},
      {{"https://a.example/", key, "game", "1.x"}, "今の版の形が違います（数字とピリオド）"},
  };
  CallUpdate("setCheckOnStart", {BuiltinValue::Number(0)});
  for (const Case& c : cases) {
    ResetUpdateCheckStateForTests();
    // The reset comes before each row so that no error or state carries over from the row before.
    // Start-up checks are then switched off again, because an accepted row is expected to rest at
    // "idle".
    CallUpdate("setCheckOnStart", {BuiltinValue::Number(0)});
    EXPECT_EQ(CallUpdate("setup", TextArgs(c.args)).number, c.error.empty() ? 1 : 0) << c.args[0] << c.args[2];
    EXPECT_EQ(CallUpdate("getLastError").text, c.error);
    EXPECT_EQ(CallUpdate("getState").text, c.error.empty() ? "idle" : "off");
  }
  EXPECT_NE(Log().find("[torvex] Update.setup: 作品の ID がありません"), std::string::npos) << Log();

  // The interval is kept between 0 and 8,760 hours, which is 365 days: -5 is stored as 0 and
  // 100000 as 8760, while 24 stays as it is.
  for (const auto& [given, stored] : std::vector<std::pair<int, int>>{{0, 0}, {-5, 0}, {100000, 8760}, {24, 24}}) {
    CallUpdate("setInterval", {BuiltinValue::Number(given)});
    // Taken after CallUpdate has returned and released at the end of each round, so the script
    // call never runs while the test holds the lock.
    std::lock_guard<std::mutex> lock(GetUpdateCheckState().lock);
    EXPECT_EQ(GetUpdateCheckState().intervalHours, stored) << given;
  }
  BuiltinValue unknown;
  EXPECT_FALSE(UpdateScriptObject("Update", "nothing", {}, &unknown));
}

TEST_F(UpdateCheckTest, TheSameSettingsTwiceStartNoSecondCheck) {
  // Nothing listens on this port, so a check against it ends in "error" without any server. That
  // makes "error" a mark by which the test can tell whether the results were kept.
  const std::string down = "https://127.0.0.1:" + std::to_string(update::testing::UnusedPort()) + "/";
  NotifyUpdateStartupReady();
  EXPECT_EQ(StartUpdate(down).number, 1);  // ready and due: the check starts at once
  WaitForCheckEnd();
  EXPECT_EQ(CallUpdate("getState").text, "error");
  // An identical setup is still accepted with 1 but does not touch the state. A restarted check
  // would show as "checking", and a cleared state as "idle".
  EXPECT_EQ(StartUpdate(down).number, 1);
  EXPECT_EQ(CallUpdate("getState").text, "error");  // no new check, results kept
  // Needed before the settings change: start-up is ready and a check is due, so the new version
  // would otherwise start a check at once and the state would not be "idle".
  CallUpdate("setCheckOnStart", {BuiltinValue::Number(0)});
  EXPECT_EQ(StartUpdate(down, "1.1.1").number, 1);
  EXPECT_EQ(CallUpdate("getState").text, "idle");
  EXPECT_EQ(CallUpdate("getLastError").text, "");
  EXPECT_EQ(CallUpdate("getCurrentVersion").text, "1.1.1");
}

TEST_F(UpdateCheckTest, TheStartUpCheckWaitsForTheInterval) {
  struct Case {
    std::string lastcheck;  ///< empty: no file
    bool due;
  };
  // With 24 hours set, 23 hours ago is too early and exactly 24 hours ago is due. A time in the
  // future counts as due, so a clock that was set back cannot block checks. Leading spaces are
  // accepted; zero, negative numbers and a missing file are all due.
  const std::vector<Case> cases = {
      {std::to_string(kUpdateTestNow - 23 * 3600), false}, {std::to_string(kUpdateTestNow - 24 * 3600), true},
      {std::to_string(kUpdateTestNow + 60), true},          {"  " + std::to_string(kUpdateTestNow - 60), false},
      {"0", true},                                          {"-5", true},
      {"", true},
  };
  CallUpdate("setInterval", {BuiltinValue::Number(24)});
  for (const Case& c : cases) {
    // The empty row stands for a missing file, so the file of the row before has to go first.
    std::filesystem::remove(m_dir / "_update/lastcheck.txt");
    if (!c.lastcheck.empty()) Put("_update/lastcheck.txt", c.lastcheck);
    EXPECT_EQ(IsUpdateCheckDue(GetUpdateCheckState()), c.due) << c.lastcheck;
  }
  CallUpdate("setInterval", {BuiltinValue::Number(0)});
  EXPECT_TRUE(IsUpdateCheckDue(GetUpdateCheckState()));

  // Declared before the window is shown: the check waits for it, and a
  // recent check keeps it from running.
  CallUpdate("setInterval", {BuiltinValue::Number(24)});
  Put("_update/lastcheck.txt", std::to_string(kUpdateTestNow - 23 * 3600));
  const std::string down = "https://127.0.0.1:" + std::to_string(update::testing::UnusedPort()) + "/";
  StartUpdate(down);
  EXPECT_EQ(CallUpdate("getState").text, "idle");
  NotifyUpdateStartupReady();
  EXPECT_EQ(CallUpdate("getState").text, "idle");
  // A failed check leaves the last good time alone.
  EXPECT_EQ(CheckNow(), "error");
  EXPECT_EQ(Read("_update/lastcheck.txt"), std::to_string(kUpdateTestNow - 23 * 3600));
}

TEST_F(UpdateCheckTest, ChecksAgainstALocalHttpsServer) {
  // Both folders offer the same version from one server, so the different results below come from
  // the changed byte alone.
  Site("site/good", "1.2.0");
  Site("site/bad", "1.2.0", true);
  UpdateServer server(m_dir / "site", UpdateServer::Kind::kHttps);
  ASSERT_TRUE(server.ok());
  CallUpdate("setCheckOnStart", {BuiltinValue::Number(0)});
  {
    // Without the test CA the server's certificate is not trusted.
    ASSERT_EQ(StartUpdate(server.Url("good/")).number, 1);
    EXPECT_EQ(CheckNow(), "error");
    EXPECT_EQ(CallUpdate("getLastError").text, "サーバーの証明書を確かめられません");
    EXPECT_FALSE(Has("_update/lastcheck.txt"));
  }
  // Created only now, so that the check above really ran without the test CA. The same settings
  // then succeed without another setup.
  update::testing::TrustTestCa trust;
  EXPECT_EQ(CheckNow(), "available");
  EXPECT_EQ(CallUpdate("isAvailable").number, 1);
  EXPECT_EQ(CallUpdate("getNewVersion").text, "1.2.0");
  EXPECT_EQ(CallUpdate("getDescription").text, "new title\n");
  // Only now is the file there: the failed check above left none, and this one wrote the fixed
  // clock's time.
  EXPECT_EQ(Read("_update/lastcheck.txt"), std::to_string(kUpdateTestNow));
  EXPECT_NE(Log().find("[torvex] 確かめ: available 新しい版 1.2.0"), std::string::npos) << Log();

  StartUpdate(server.Url("bad/"));
  EXPECT_EQ(CheckNow(), "error");
  EXPECT_EQ(CallUpdate("getLastError").text, "署名が合いません（更新の情報を使いません）");
  // The version found by the good check must not survive a failed one, or the script could offer
  // an update whose manifest was refused.
  EXPECT_EQ(CallUpdate("getNewVersion").text, "");

  // A primary that refuses connections: the backup answers.
  const std::string down = "https://127.0.0.1:" + std::to_string(update::testing::UnusedPort()) + "/";
  StartUpdate(down + "|" + server.Url("good/"));
  EXPECT_EQ(CheckNow(), "available");
  EXPECT_NE(Log().find("予備のサーバーを使いました"), std::string::npos);

  // The updater recorded 1.2.0: the check starts from it.
  Put("_update/installed.txt", "AppId=game\nVersion=1.2.0\n");
  StartUpdate(server.Url("good/"), "1.1.0");
  // Setup reports the version it was given; the record in installed.txt takes effect with the
  // check. The site offers 1.2.0, which is newer than 1.1.0 but equal to the recorded version, so
  // the answer is "latest" and the current version becomes 1.2.0.
  EXPECT_EQ(CallUpdate("getCurrentVersion").text, "1.1.0");
  EXPECT_EQ(CheckNow(), "latest");
  EXPECT_EQ(CallUpdate("getCurrentVersion").text, "1.2.0");
  EXPECT_EQ(CallUpdate("check").number, 1);
  EXPECT_EQ(CallUpdate("check").number, 0);  // one check at a time
}

TEST_F(UpdateCheckTest, ThePreviousResultIsReadOnceAndDeleted) {
  const std::string head = "TORVEX-UPDATE-RESULT 1\n";
  struct Case {
    std::string text;
    std::int64_t age_seconds;
    int kind;
    std::string version, reason;
  };
  // The 20 bytes taken off are "Result=info" with its line break (12), "Reason=" (7) and the last
  // line break (1). The file is thus exactly 8,192 bytes, the largest size accepted; the last row
  // adds one byte and is refused.
  const std::string padded = head + "Result=info\nReason=" + std::string(8192 - head.size() - 20, 'x') + "\n";
  ASSERT_EQ(padded.size(), 8192u);
  // The kinds are 1 failed, 2 cancelled, 3 info and 0 for no usable result. Files dated 25 hours
  // back or ten minutes ahead are ignored, as are another header number and "Failed" with a
  // capital. Windows line ends are fine, and a malformed version such as 1.x is dropped while the
  // result itself is kept.
  const std::vector<Case> cases = {
      {head + "Result=failed\nVersion=1.2\nReason=a\nReason=b\n", 60, 1, "1.2", "a\nb"},
      {head + "Result=failed\n", 25 * 3600, 0, "", ""},
      {head + "Result=failed\n", -600, 0, "", ""},
      {head + "Result=Failed\n", 60, 0, "", ""},
      {head + "Result=cancelled\r\nVersion=1.x\r\n", 60, 2, "", ""},
      {"TORVEX-UPDATE-RESULT 2\nResult=failed\n", 60, 0, "", ""},
      {padded, 60, 3, "", std::string(1024, 'x')},  // the reason is cut to 1,024 bytes
      {padded + "x", 60, 0, "", ""},
  };
  for (const Case& c : cases) {
    Put("_update/lastresult.txt", c.text);
    const std::string path = (m_dir / "_update/lastresult.txt").string();
    utimbuf times{};
    // The age is judged by the file's modification time against the test clock. Put leaves the
    // real time on the file, so it has to be set by hand for each row.
    times.actime = times.modtime = static_cast<time_t>(kUpdateTestNow - c.age_seconds);
    ASSERT_EQ(utime(path.c_str(), &times), 0);
    // A new object for each row: a refused file must leave the kind at 0 and the texts empty, and
    // old values would hide a mistake there.
    UpdateResultInfo info;
    EXPECT_EQ(ReadLastUpdateResult(m_root, &info), c.kind != 0) << c.text.substr(0, 60);
    EXPECT_EQ(info.kind, c.kind);
    EXPECT_EQ(info.version, c.version);
    EXPECT_EQ(info.reason, c.reason);
    // The file goes even when its content was refused, so a bad or old result is not looked at
    // again on the next start.
    EXPECT_FALSE(Has("_update/lastresult.txt"));
  }
  UpdateResultInfo info;
  // Reason lines are joined with line breaks, and only the first eight of the ten are kept.
  EXPECT_TRUE(ReadUpdateResult(head + "Result=info\nReason=l1\nReason=l2\nReason=l3\nReason=l4\nReason=l5\nReason=l6\nReason=l7\nReason="
                                   "l8\nReason=l9\nReason=l10",
                               &info));
  EXPECT_EQ(info.reason, "l1\nl2\nl3\nl4\nl5\nl6\nl7\nl8");

  // A manual notify first: logged, the title will not ask, nothing shown.
  Put("_update/lastresult.txt", head + "Result=failed\nVersion=1.2\n");
  const std::string path = (m_dir / "_update/lastresult.txt").string();
  utimbuf times{};
  times.actime = times.modtime = static_cast<time_t>(kUpdateTestNow);
  ASSERT_EQ(utime(path.c_str(), &times), 0);
  ShowLastUpdateResult(true);
  EXPECT_NE(Log().find("前のアップデートの結果: failed 1.2"), std::string::npos) << Log();
  // Held until the test body ends and free again before TearDown, which takes the same mutex. A
  // later line here that locks the state, such as WaitForCheckEnd, would deadlock.
  std::lock_guard<std::mutex> lock(GetUpdateCheckState().lock);
  EXPECT_TRUE(GetUpdateCheckState().lastUpdateIncomplete);
}

TEST_F(UpdateCheckTest, AcceptingStagesTheUpdaterAndShutdownHandsOver) {
  Site("site/good", "1.2.0");
  UpdateServer server(m_dir / "site", UpdateServer::Kind::kHttps);
  ASSERT_TRUE(server.ok());
  update::testing::TrustTestCa trust;
  // The fake updater lies in the game folder under the real program's name, so staging copies it
  // like the real one, and the copy writes its arguments to argv.txt beside itself.
  update::testing::WriteArgvRecorder(m_dir / kUpdaterProgramName);
  CallUpdate("setCheckOnStart", {BuiltinValue::Number(0)});
  const std::string down = "https://127.0.0.1:" + std::to_string(update::testing::UnusedPort()) + "/";
  const std::string servers = down + "|" + server.Url("good/");
  StartUpdate(servers);
  ASSERT_EQ(CheckNow(), "available");

  // Declined: nothing is staged.
  setenv("TORVEX_UPDATE_TEST_ACCEPT", "0", 1);
  EXPECT_EQ(NotifyUpdate(false), 0);
  EXPECT_NE(Log().find("[torvex] 後で"), std::string::npos);
  EXPECT_FALSE(Has("_update/run"));
  EXPECT_EQ(NotifyUpdate(false), 0);  // asked once per run at the title

  SetCloseFadeMs(0);  // no audio or frames here to fade
  setenv("TORVEX_UPDATE_TEST_ACCEPT", "1", 1);
  // True marks a request made by hand, which may ask again although the title already did.
  // Accepting stages the updater and asks the game to quit; the updater itself starts only in the
  // shutdown step below.
  EXPECT_EQ(NotifyUpdate(true), 1);
  unsetenv("TORVEX_UPDATE_TEST_ACCEPT");
  EXPECT_TRUE(IsQuitPending());
  // The quit request outlives this test in the process, so it is cleared once it has been seen.
  ClearQuit();
  EXPECT_EQ(Read("_update/run/Brannock"), Read("Brannock"));

  StartUpdateApply();
  const std::vector<std::string> args = update::testing::RecordedArgs(m_dir / "_update/run");
  // The mode comes first, then the checked values at the even places 2 to 10, and the loopback
  // switch last at 13. A new argument in front of these moves the places, so the updater and this
  // list have to change together.
  ASSERT_EQ(args.size(), 14u);
  EXPECT_EQ(args[0], "--apply");
  EXPECT_EQ(args[2], servers);  // both servers in one argument
  EXPECT_EQ(args[4], m_signer.PublicKeyText());
  EXPECT_EQ(args[6], "game");
  EXPECT_EQ(args[8], "1.1.0");
  EXPECT_EQ(args[10], std::to_string(getpid()));
  EXPECT_EQ(args.back(), "--allow-loopback-http");
  EXPECT_TRUE(GetUpdateCheckState().cancel);
  // A second shutdown step starts nothing.
  fs::remove(m_dir / "_update/run/argv.txt");
  StartUpdateApply();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(Has("_update/run/argv.txt"));
}

// True means that the game may start. Without a journal there is nothing to recover; with a
// journal and an updater present, the updater is started with --recover and the game has to stay
// out of its way.
TEST_F(UpdateCheckTest, TheStartGateHoldsTheGameBackOrStartsRecovery) {
  EXPECT_TRUE(RecoverInterruptedUpdate(m_root));
  Put("_update/journal.txt", "journal");
  EXPECT_TRUE(RecoverInterruptedUpdate(m_root));  // no updater anywhere: the game starts
  update::testing::WriteArgvRecorder(m_dir / kUpdaterProgramName);
  EXPECT_FALSE(RecoverInterruptedUpdate(m_root));
  EXPECT_EQ(update::testing::RecordedArgs(m_dir), std::vector<std::string>{"--recover"});
  EXPECT_NE(Log().find("Brannock --recover を起動しました"), std::string::npos);

  // A child process holds the updater's lock: the game does not start and
  // the journal is left alone.
  fs::remove(m_dir / "argv.txt");
  // Built with the same functions as the game's own lock name, which depends on the game folder.
  // Any other path would be a different lock and the gate would not notice the child.
  const std::string lock_file = StartupRuntimeFolder() + "/" + UpdaterLockName(m_root);
  const std::string ready = (m_dir / "locked").string();
  // One process holds the lock on its own descriptor, so killing it frees it.
  std::vector<std::string> all = {"/bin/sh", "-c",
                                  "exec 9>'" + lock_file + "'; flock 9; touch '" + ready + "'; exec sleep 30"};
  std::vector<char*> argv;
  // These pointers lead into the strings of `all`, which must stay unchanged until the spawn. The
  // list has to end with a null pointer.
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  ASSERT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ), 0);
  // The ready file appears only after the lock is held, so the gate is not asked too early. The
  // wait gives up after about five seconds.
  for (int i = 0; i < 500 && !fs::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(RecoverInterruptedUpdate(m_root));
  EXPECT_NE(Log().find("置き換え中なので起動しません"), std::string::npos);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(Has("argv.txt"));
  // Ends the sleep at once instead of after 30 seconds; waitpid then collects the child so that no
  // zombie process stays behind.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace torvex
