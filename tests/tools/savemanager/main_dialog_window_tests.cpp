// The main dialog on a real X server (a private Xvfb): its picture against
// a golden image, and a click made with xdotool.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "runtime/save/location/save_location.h"
#include "tests/text/golden_image.h"
#include "tests/tools/qt_image_bgra.h"
#include "tests/tools/qt_pointer_at_rest.h"
#include "tests/tools/savemanager/dialog_test_support.h"
#include "tests/tools/savemanager/manager_test_fixture.h"
#include "tools/savemanager/main_dialog_qt.h"
#include "tools/settings/tool_asker.h"

extern char** environ;

namespace torvex_tools::savemanager {
namespace {

namespace fs = std::filesystem;
using testing::Control;

// The folders appear in the picture, so the game lives at a fixed place.
constexpr const char* kRoot = "/tmp/torvex_ostrel_window_test";

// Starts xdotool (`program`: its name on the path, or a full path) to click
// the middle of `target` in `window`; false when it cannot be started.
bool StartXdotoolClick(const char* program, QWidget* window, QWidget* target, pid_t* pid) {
  const QPoint centre = target->mapTo(window, target->rect().center());
  std::vector<std::string> args = {"xdotool", "mousemove", "--window", std::to_string(window->winId()),
                                   std::to_string(centre.x()), std::to_string(centre.y()), "click", "1"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return posix_spawnp(pid, program, nullptr, nullptr, argv.data(), environ) == 0;
}

class MainDialogWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
    PutPointerAtRest();
    fs::remove_all(kRoot);
    m_game = fs::path(kRoot) / "game";
    Set("XDG_DOCUMENTS_DIR", std::string(kRoot) + "/docs");
    Set("XDG_DATA_HOME", std::string(kRoot) + "/appdata");
    torvex::ResetSaveLocationForTests();
    torvex::SetProgramFolderForTests(m_game.string());
    testing::WriteText(m_game / "script/system/Config.txt",
                       "System.setSaveRoot(\"AppData\");\nSystem.setSaveProduct(\"Brand\", \"Game\");\n"
                       "System.setSaveDataId(\"game-1\");\n");
    const fs::path saves = fs::path(kRoot) / "docs/My Games/Brand/Game/save";
    testing::WriteText(saves / "systemdata.dat", "[SystemSave]\r\nSaveDataID=game-1\r\n");
    testing::WriteText(saves / "readflags.dat", "x");
  }
  void TearDown() override {
    torvex::ResetSaveLocationForTests();
    torvex::SetProgramFolderForTests("");
    for (const auto& [name, value] : m_saved) {
      if (value.has_value()) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    fs::remove_all(kRoot);
  }
  void Set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }

  fs::path m_game;
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(MainDialogWindowTest, PictureMatchesItsGolden) {
  ManagerState state;
  MainDialog dialog(&state);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  const torvex::ImageBgra picture = QtImageToBgra(dialog.grab().toImage());
  EXPECT_TRUE(torvex::MatchesGoldenIn(picture, TORVEX_SAVEMANAGER_GOLDEN_DIR, TORVEX_SAVEMANAGER_DIFF_DIR,
                                      "main_dialog"));
  if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
    EXPECT_FALSE(torvex::MatchesGoldenIn(torvex::MovedRightByOnePixel(picture), TORVEX_SAVEMANAGER_GOLDEN_DIR,
                                         TORVEX_SAVEMANAGER_DIFF_DIR, "main_dialog"))
        << "the comparison must notice a one-pixel move";
  }
}

TEST_F(MainDialogWindowTest, RecheckClickedWithXdotool) {
  ManagerState state;
  MainDialog dialog(&state);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  pid_t pid = 0;
  ASSERT_TRUE(StartXdotoolClick("xdotool", &dialog, Control<QPushButton>(&dialog, 1205), &pid));
  auto* status = Control<QPlainTextEdit>(&dialog, 1301);
  QElapsedTimer timer;
  timer.start();
  while (status->toPlainText() != QStringLiteral("セーブデータ ID を再確認しました。") && timer.elapsed() < 10000) {
    QTest::qWait(10);
  }
  int exit_status = 0;
  waitpid(pid, &exit_status, 0);
  EXPECT_EQ(status->toPlainText().toStdString(), "セーブデータ ID を再確認しました。");
}

// On a desktop without a program that opens folders (none on the search
// path), a real click on 開く tells in the status area that the folder could
// not be opened and where it is, and the terminal stays quiet.
TEST_F(MainDialogWindowTest, OpenWithoutAFileManagerSaysWhereTheFolderIs) {
  // xdotool by its full path: the click runs while nothing is on the path.
  std::string xdotool;
  for (const char* folder : {"/usr/bin/", "/usr/local/bin/", "/bin/"}) {
    if (fs::exists(std::string(folder) + "xdotool")) xdotool = std::string(folder) + "xdotool";
  }
  ASSERT_FALSE(xdotool.empty());
  const fs::path empty = fs::path(kRoot) / "empty_path";
  fs::create_directories(empty);
  Set("PATH", empty.string());
  for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"}) {
    Set(name, "");
    unsetenv(name);
  }
  ManagerState state;
  MainDialog dialog(&state);
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  const std::string folder = Control<QLineEdit>(&dialog, 1101)->text().toStdString();
  ASSERT_TRUE(fs::is_directory(folder));

  // The terminal: what the program writes to its standard error meanwhile.
  const std::string err_path = std::string(kRoot) + "/stderr.txt";
  std::fflush(stderr);
  const int saved_err = dup(2);
  const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(err, 0);
  dup2(err, 2);
  close(err);

  pid_t pid = 0;
  const bool spawned = StartXdotoolClick(xdotool.c_str(), &dialog, Control<QPushButton>(&dialog, 1102), &pid);
  const std::string expected = "セーブフォルダを開けませんでした（フォルダを開くプログラムが見つかりません）。\n場所: " + folder;
  auto* status = Control<QPlainTextEdit>(&dialog, 1301);
  QElapsedTimer timer;
  timer.start();
  while (spawned && status->toPlainText().toStdString() != expected && timer.elapsed() < 10000) QTest::qWait(10);
  int exit_status = 0;
  if (spawned) waitpid(pid, &exit_status, 0);
  std::fflush(stderr);
  dup2(saved_err, 2);
  close(saved_err);

  ASSERT_TRUE(spawned);
  EXPECT_EQ(status->toPlainText().toStdString(), expected);
  std::ifstream in(err_path);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, "") << "the terminal was told";
}

// The manager's questions are Japanese, and so are their buttons: the box a
// question opens shows はい / いいえ (and キャンセル), and a real click on
// いいえ answers No.
TEST(ToolQuestionWindowTest, ButtonsCarryJapaneseWordsAndAnswerTheClick) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X server";
  struct Case {
    AskButtons buttons;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {AskButtons::kYesNo, {"はい(&Y)", "いいえ(&N)"}},
      {AskButtons::kYesNoCancel, {"はい(&Y)", "いいえ(&N)", "キャンセル"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> shown;
    pid_t pid = 0;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible() || pid != 0) {
        if (waited.elapsed() > 10000 && pid == 0 && box != nullptr) box->reject();
        return;
      }
      QAbstractButton* no = nullptr;
      for (QAbstractButton* button : box->buttons()) {
        if (box->standardButton(button) == QMessageBox::No) no = button;
      }
      // The order the box lays them out in is the platform's: compare as a set.
      for (QAbstractButton* button : box->buttons()) shown.push_back(button->text().toStdString());
      if (no == nullptr) { box->reject(); return; }
      if (!StartXdotoolClick("xdotool", box, no, &pid)) box->reject();
    });
    poll.start();
    const AskAnswer answer =
        Ask(nullptr, "確認", "このまま続けますか？", AskIcon::kQuestion, c.buttons, AskAnswer::kYes);
    poll.stop();
    if (pid != 0) {
      int exit_status = 0;
      waitpid(pid, &exit_status, 0);
    }
    std::sort(shown.begin(), shown.end());
    std::vector<std::string> expected = c.texts;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(answer, AskAnswer::kNo);
  }
}

}  // namespace
}  // namespace torvex_tools::savemanager
