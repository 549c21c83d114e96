// The updater's progress window on a real X server (a private Xvfb): its
// picture against a golden image, and Cancel clicked with xdotool while a
// download crawls.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QTimer>
#include <QTest>
#include <QWidget>
#include <cstring>

#include "sign_manifest.h"
#include "tests/text/golden_image.h"
#include "tests/tools/qt_image_bgra.h"
#include "tests/tools/qt_pointer_at_rest.h"
#include "tests/xdotool_run.h"
#include "tools/updater/program/progress_window_qt.h"
#include "tools/updater/signature.h"
#include "update_server_fixture.h"
#include "updater_test_fixture.h"

extern char** environ;

namespace torvex::update {
namespace {

class UpdaterWindowTest : public testing::GameFolderTest {
 protected:
  void SetUp() override {
    // The skip returns before the base SetUp, so no temporary folder is made.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
    PutPointerAtRest();
    GameFolderTest::SetUp();
  }
};

// ApplyWindow does not hand out its widget, so it is found by object name. A hidden window counts
// as absent, which lets the test see that closing worked.
QWidget* ProgressWidget() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == QLatin1String("BrannockProgress") && widget->isVisible()) return widget;
  }
  return nullptr;
}

TEST_F(UpdaterWindowTest, PictureMatchesItsGolden) {
  std::unique_ptr<ApplyWindow> window = MakeQtApplyWindow();
  std::atomic<bool> cancel{false};
  ASSERT_TRUE(window->Open(&cancel));
  window->Progress()->SetStatusText("ダウンロードしています (1/2)\nGameData\\data0.taf");
  window->Progress()->SetProgress(250);
  QWidget* widget = ProgressWidget();
  ASSERT_NE(widget, nullptr);
  // A grab before the window is exposed could miss the final layout; the short wait after it lets
  // pending painting finish.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
  QTest::qWait(50);
  EXPECT_EQ(widget->size(), QSize(460, 170));
  const ImageBgra picture = QtImageToBgra(widget->grab().toImage());
  EXPECT_TRUE(MatchesGoldenIn(picture, TORVEX_UPDATER_GOLDEN_DIR, TORVEX_UPDATER_DIFF_DIR, "progress_window"));
  // The shifted picture must fail against the same golden image. This check is left out while
  // TORVEX_UPDATE_GOLDEN is set.
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    EXPECT_FALSE(MatchesGoldenIn(MovedRightByOnePixel(picture), TORVEX_UPDATER_GOLDEN_DIR, TORVEX_UPDATER_DIFF_DIR,
                                 "progress_window"))
        << "the comparison must notice a one-pixel move";
  }
  // The close is requested before the loop runs, so RunUntilClosed must honour an earlier request
  // and return without a click.
  window->CloseFromWorker();
  window->RunUntilClosed();
  EXPECT_EQ(ProgressWidget(), nullptr);
}

// Runs a program with extra environment lines; its pid.
pid_t Start(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> lines;
  for (char** e = environ; *e != nullptr; ++e) lines.emplace_back(*e);
  lines.insert(lines.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& line : lines) envp.push_back(line.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  // Returns without waiting, so that the test can act while the program runs. Unlike posix_spawn
  // this searches PATH, which finds sh and xdotool by bare name; -1 means the start failed.
  return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) == 0 ? pid : -1;
}

int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  // A program ended by a signal gives -1, so it cannot pass for one of the expected exit codes.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(UpdaterWindowTest, CancelClickedDuringADownload) {
  testing::TrustTestCa trust;
  torvex::testing::ManifestSigner signer;
  // 307,200 bytes, so that over the slow address the download is still running when the click
  // arrives.
  const std::string big(300 * 1024, 'b');
  Put("site/files/big.bin", big);
  const std::string text = "TORVEX-UPDATE 1\nAppId=game\nVersion=2\n[Files]\nbig.bin|" + std::to_string(big.size()) +
                           "|" + Sha256Hex(big) + "\n";
  Put("site/update.txt", text);
  Put("site/update.sig", signer.Sign(text));
  testing::UpdateServer server(m_dir / "site", testing::UpdateServer::Kind::kHttps);
  ASSERT_TRUE(server.ok());
  const std::filesystem::path game = m_dir / "game";
  std::filesystem::create_directories(game);
  std::filesystem::copy_file(TORVEX_BRANNOCK_PROGRAM, game / "Brannock");
  // The updater is started without --no-restart, so it needs a game program to start again after
  // the cancel.
  Put("game/game", "#!/bin/sh\nexit 0\n");
  std::filesystem::permissions(game / "game", std::filesystem::perms::owner_all);

  const pid_t updater =
      Start({(game / "Brannock").string(), "--apply", "--server", server.Url("slow/"), "--key",
             signer.PublicKeyText(), "--app", "game", "--current", "1", "--exe", "game"},
            {"QT_QPA_PLATFORM=xcb", "TORVEX_TEST_NO_ACTIVATE=1",
             "TORVEX_UPDATE_TEST_CA=" + (testing::TestCertificates() / "ca.pem").string()});
  ASSERT_GT(updater, 0);
  // Wait for the download, then click Cancel (x 336..436, y 92..120).
  for (int i = 0; i < 400 && !Has("game/_update/stage/big.bin"); ++i) QTest::qWait(25);
  // 400 rounds of 25 ms give the download up to ten seconds to begin.
  ASSERT_TRUE(Has("game/_update/stage/big.bin"));
  const std::string id_file = (m_dir / "window-id").string();
  // Start does not capture output, so the shell writes the window id to a file. --sync makes
  // xdotool wait until the window exists.
  const pid_t search = Start({"sh", "-c", "xdotool search --sync --onlyvisible --name 'アップデート' | head -1 > '" +
                                              id_file + "'"});
  EXPECT_EQ(Wait(search), 0);
  std::string id = Read("window-id");
  while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
  // The shell reports the status of head, which succeeds on empty input too, so the id itself has
  // to be checked.
  ASSERT_FALSE(id.empty());
  // The middle of the button: (336 + 436) / 2 = 386 and (92 + 120) / 2 = 106, measured from the
  // window's corner.
  EXPECT_EQ(Wait(Start({"xdotool", "mousemove", "--window", id, "386", "106", "click", "1"})), 0);

  // Exit code 4 stands for a cancel, distinct from the 1 of a failed update.
  EXPECT_EQ(Wait(updater), 4);
  EXPECT_EQ(Read("game/_update/lastresult.txt"), "TORVEX-UPDATE-RESULT 1\nResult=cancelled\nVersion=2\n");
  EXPECT_FALSE(Has("game/_update/stage"));
  EXPECT_NE(Read("game/_update/update_log.txt").find("キャンセルしました（何も替えていません）"), std::string::npos);
}

// Enter pressed on the question of a folder the updater cannot write answers
// Yes, the box's first button, and opens the release page.
TEST_F(UpdaterWindowTest, EnterOnTheReleasePageQuestionAnswersYes) {
  if (!torvex::testing::CanRunXDoTool()) GTEST_SKIP() << "needs xdotool";
  std::unique_ptr<ApplyWindow> window = MakeQtApplyWindow();
  bool pressed = false;
  QTimer poll;
  poll.setInterval(20);
  // AskOpenReleasePage does not return until the box is answered, so the key press has to come
  // from a timer that fires while the box is open.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr || !box->isVisible() || !QTest::qWaitForWindowExposed(box)) return;
    // Stopped before the wait below, which processes events and would otherwise let this handler
    // start again.
    poll.stop();
    box->activateWindow();
    QTest::qWait(100);
    const std::string id = std::to_string(box->winId());
    // The key goes to whichever window has the focus, so it is sent only after the focus change
    // succeeded.
    pressed = torvex::testing::RunXDoTool({"windowfocus", "--sync", id}) == 0 &&
              torvex::testing::RunXDoTool({"key", "Return"}) == 0;
    if (!pressed) box->reject();  // never left open
  });
  poll.start();
  EXPECT_TRUE(window->AskOpenReleasePage("このフォルダには書き込めません。\n\n新しい版の案内のページを開きますか？"));
  // Shows that the Yes came from the key press and not from the box closing in another way.
  EXPECT_TRUE(pressed);
}

}  // namespace
}  // namespace torvex::update
