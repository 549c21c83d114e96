// The main dialog with real clicks on Qt's offscreen platform, and the
// program entry: report mode, single instance.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "platform/launcher.h"
#include "tests/tools/savemanager/dialog_test_support.h"
#include "tests/tools/savemanager/manager_test_fixture.h"
#include "tests/tools/settings/recording_launcher.h"
#include "tests/tools/settings/scripted_asker.h"
#include "tools/savemanager/game_save_settings.h"
#include "tools/savemanager/main_dialog_qt.h"
#include "tools/savemanager/manager_program.h"
#include "tools/settings/single_instance.h"

extern char** environ;

namespace torvex_tools::savemanager {
namespace {

namespace fs = std::filesystem;
using testing::Control;
using torvex_tools::testing::RecordingLauncher;
using torvex_tools::testing::ScriptedAsker;

class MainDialogTest : public testing::ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    // The game declares AppData; its data lies in the My Games place.
    testing::WriteText(m_game / "script/system/Config.txt",
                       "System.setSaveRoot(\"AppData\");\nSystem.setSaveProduct(\"B\", \"G\");\n");
    m_my_games = m_root / "docs/My Games/B/G/save/";
  }
  std::string Text(QWidget* dialog, int id) { return Control<QLineEdit>(dialog, id)->text().toStdString(); }
  std::string Plain(QWidget* dialog, int id) {
    return Control<QPlainTextEdit>(dialog, id)->toPlainText().toStdString();
  }
  bool Enabled(QWidget* dialog, int id) { return Control<QPushButton>(dialog, id)->isEnabled(); }
  void Click(QWidget* dialog, int id) { QTest::mouseClick(Control<QPushButton>(dialog, id), Qt::LeftButton); }

  fs::path m_my_games;
};

TEST_F(MainDialogTest, DataInMyGamesWhileConfigNamesAppDataIsARedirect) {
  testing::WriteText(m_my_games / "systemdata.dat", "[Window]\r\nFPS=60\r\n");
  testing::WriteText(m_my_games / "save001.dat", "x");
  ManagerState state;
  MainDialog dialog(&state);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(Text(&dialog, 1101), m_my_games.string());
  EXPECT_EQ(Text(&dialog, 1103), "My Games フォルダ");
  EXPECT_EQ(Text(&dialog, 1111), (m_root / "appdata/B/G/save/").string());
  EXPECT_EQ(Text(&dialog, 1112), "リダイレクト有効（ツールで移動済み）");
  EXPECT_EQ(Plain(&dialog, 1301), "初期設定を読み込みました。");
  for (int id : {1102, 1201, 1202, 1203, 1205, 2}) EXPECT_TRUE(Enabled(&dialog, id)) << id;
  EXPECT_FALSE(Enabled(&dialog, 1204));  // no old locations
  EXPECT_NE(Plain(&dialog, 1121).find("作品のデータ ID: 書いていない"), std::string::npos);
  EXPECT_EQ(Plain(&dialog, 1122).rfind("今の保存先: " + m_my_games.string() + "\n", 0), 0u);

  RecordingLauncher launcher;
  torvex::SetProgramLauncher(&launcher);
  Click(&dialog, 1102);
  EXPECT_EQ(launcher.opened, std::vector<std::string>{m_my_games.string()});
  EXPECT_EQ(Plain(&dialog, 1301), "初期設定を読み込みました。");
  // Where nothing opens folders, the status says so and where it is.
  launcher.answer = false;
  Click(&dialog, 1102);
  EXPECT_EQ(Plain(&dialog, 1301), "セーブフォルダを開けませんでした（フォルダを開くプログラムが見つかりません）。\n場所: " +
                                      m_my_games.string());
  launcher.opened.pop_back();

  // The folder vanishes behind the dialog's back: "開く" warns.
  fs::remove_all(m_my_games);
  ScriptedAsker asker;
  Click(&dialog, 1102);
  torvex::SetProgramLauncher(nullptr);
  EXPECT_EQ(launcher.opened.size(), 1u);
  ASSERT_EQ(asker.asked.size(), 1u);
  EXPECT_EQ(asker.asked[0].text, "セーブフォルダが見つかりません。");
  EXPECT_EQ(asker.asked[0].caption, "セーブデータ管理");

  // Recheck: the default place again, nothing to open, move or delete.
  dialog.EndAction(true);
  Click(&dialog, 1205);
  EXPECT_EQ(Plain(&dialog, 1301), "セーブデータ ID を再確認しました。");
  EXPECT_EQ(Text(&dialog, 1112), "デフォルト（初期設定を使用）");
  EXPECT_EQ(Text(&dialog, 1103), "アプリデータ");
  for (int id : {1102, 1201, 1202, 1203}) EXPECT_FALSE(Enabled(&dialog, id)) << id;

  Click(&dialog, 2);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 0);
}

TEST_F(MainDialogTest, EmptyFolderAndUnreadableConfigEnabling) {
  fs::create_directories(m_root / "appdata/B/G/save");
  ManagerState state;
  MainDialog dialog(&state);
  dialog.show();
  EXPECT_TRUE(Enabled(&dialog, 1102));  // exists
  EXPECT_FALSE(Enabled(&dialog, 1201));  // but empty
  EXPECT_FALSE(Enabled(&dialog, 1203));
  EXPECT_FALSE(Enabled(&dialog, 1202));

  testing::WriteText(m_root / "appdata/B/G/save/save001.dat", "x");
  testing::WriteText(m_root / "docs/My Games/B/G/save/systemdata.dat", "x");
  dialog.EndAction(true);
  for (int id : {1201, 1202, 1203}) EXPECT_TRUE(Enabled(&dialog, id)) << id;
  SetConfigErrorText("壊れています");
  Click(&dialog, 1205);
  for (int id : {1201, 1202, 1203}) EXPECT_FALSE(Enabled(&dialog, id)) << id;
  EXPECT_TRUE(Enabled(&dialog, 1205));
  EXPECT_TRUE(Enabled(&dialog, 1102));

  dialog.SetBusy();
  for (int id : {1102, 1201, 1202, 1203, 1204, 1205, 2}) EXPECT_FALSE(Enabled(&dialog, id)) << id;
  dialog.EndAction(false);
  EXPECT_TRUE(Enabled(&dialog, 2));
  EXPECT_TRUE(Enabled(&dialog, 1205));
}

TEST_F(MainDialogTest, StartStatusWhenTheConfigIsMissing) {
  fs::remove_all(m_game / "script");
  ManagerState state;
  MainDialog dialog(&state);
  EXPECT_EQ(Plain(&dialog, 1301), "スクリプトファイルが見つかりません。torvex と同じ場所にこのツールを配置してください。");
  EXPECT_EQ(Plain(&dialog, 1121), "作品のデータ ID: Config が見つからないので分かりません（確認せずに表示します）");
  EXPECT_EQ(Text(&dialog, 1111), (m_game / "save/").string());
}

TEST_F(MainDialogTest, SecondStartWarnsAndEndsWithOne) {
  SingleInstanceLock first;
  ASSERT_EQ(AcquireToolLock(first, kSingleInstanceName), SingleInstanceResult::kAcquired);
  ScriptedAsker asker;
  std::string program = "Ostrel";
  char* argv[] = {program.data(), nullptr};
  EXPECT_EQ(RunManagerProgram(1, argv), 1);
  ASSERT_EQ(asker.asked.size(), 1u);
  EXPECT_EQ(asker.asked[0].caption, "セーブデータ管理ツール: 二重起動の検出");
  EXPECT_EQ(asker.asked[0].text,
            "Ostrel は既に起動しています。\n先に開いているウィンドウをご確認ください。\n\n"
            "複数同時に起動するとセーブデータが破損する可能性があるため\n起動を中止しました。");
  EXPECT_EQ(asker.asked[0].icon, AskIcon::kWarning);
  EXPECT_TRUE(first.held());

  // Report mode takes no lock and shows nothing.
  std::string report = "--SaveID-Report=" + (m_root / "r.txt").string();
  char* report_argv[] = {program.data(), report.data(), nullptr};
  EXPECT_EQ(RunManagerProgram(2, report_argv), 0);
  EXPECT_TRUE(fs::exists(m_root / "r.txt"));
  EXPECT_EQ(asker.asked.size(), 1u);
}

// The program itself: codes of the report mode, and a second start while a
// first copy shows its dialog.
pid_t StartOstrel(const std::vector<std::string>& arguments) {
  std::vector<std::string> args = arguments;
  args.insert(args.begin(), OSTREL_PROGRAM);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  return posix_spawn(&pid, OSTREL_PROGRAM, nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

int ExitCode(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunOstrel(const std::vector<std::string>& arguments) { return ExitCode(StartOstrel(arguments)); }

// True when the kernel lists a flock held by the process (on `file`, when
// one is named).
bool HoldsFlock(pid_t pid, const fs::path& file) {
  struct stat info {};
  if (!file.empty() && stat(file.c_str(), &info) != 0) return false;
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, owner, device_inode;
    fields >> number >> kind >> mode >> access >> owner >> device_inode;
    if (kind != "FLOCK" || owner != std::to_string(pid)) continue;
    if (file.empty() || device_inode.ends_with(":" + std::to_string(info.st_ino))) return true;
  }
  return false;
}

// Waits until a started copy holds its lock; trying the lock here would
// itself hold it for a moment and could turn that copy away. On a copy that
// never takes it, stops it and answers false.
bool WaitUntilLocked(pid_t pid, const fs::path& file = {}) {
  for (int tries = 0; tries < 1000; ++tries) {
    if (HoldsFlock(pid, file)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return false;
}

TEST_F(MainDialogTest, ProgramExitCodes) {
  SetEnv("XDG_RUNTIME_DIR", m_root.string());
  EXPECT_EQ(RunOstrel({"--SAVEID-REPORT="}), 2);
  EXPECT_EQ(RunOstrel({"--saveid-report=" + (m_root / "missing/r.txt").string()}), 3);

  const pid_t first = StartOstrel({});
  ASSERT_GT(first, 0);
  ASSERT_TRUE(WaitUntilLocked(first)) << "the first copy never took its lock";
  EXPECT_EQ(RunOstrel({"--saveid-report=" + (m_root / "r.txt").string()}), 0);
  EXPECT_EQ(testing::ReadText(m_root / "r.txt").rfind("\xEF\xBB\xBFOstrel セーブデータ ID の確認\r\n", 0), 0u);
  EXPECT_EQ(RunOstrel({}), 1);
  kill(first, SIGTERM);
  EXPECT_EQ(waitpid(first, nullptr, 0), first);
}

// Without a usable XDG_RUNTIME_DIR the manager takes its lock in this user's
// own runtime folder, where the game takes its own, with nothing to report:
// a second start finds it there.
TEST_F(MainDialogTest, WithoutARuntimeFolderTheLockIsInTheUsersOwn) {
  SetEnv("TMPDIR", m_root.string());
  const fs::path own = m_root / ("torvex-runtime-" + std::to_string(getuid()));
  for (const char* runtime_dir : {"", "relative/dir"}) {
    SetEnv("XDG_RUNTIME_DIR", runtime_dir);
    const pid_t first = StartOstrel({});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitUntilLocked(first, own / (std::string(kSingleInstanceName) + ".lock"))) << runtime_dir;
    EXPECT_EQ(RunOstrel({}), 1) << runtime_dir;
    kill(first, SIGTERM);
    EXPECT_EQ(waitpid(first, nullptr, 0), first);
  }
}

}  // namespace
}  // namespace torvex_tools::savemanager
