// The main dialog's move, restore and delete, driven by clicks on Qt's
// offscreen platform with scripted answers, on a small game folder whose
// Config keeps its saves under AppData/B/G/save/.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "runtime/save/location/save_location.h"
#include "runtime/save/location/save_redirect.h"
#include "tests/tools/savemanager/dialog_test_support.h"
#include "tests/tools/savemanager/manager_test_fixture.h"
#include "tests/tools/settings/scripted_asker.h"
#include "tools/savemanager/main_dialog_qt.h"
#include "tools/savemanager/redirect_stub.h"
#include "tools/savemanager/save_folder_actions.h"

namespace torvex_tools::savemanager {
namespace {

namespace fs = std::filesystem;
using testing::Control;
using testing::WhenDialogShows;
using testing::ReadText;
using testing::WriteText;
using torvex_tools::testing::ScriptedAsker;

// Writes to paths holding this text fail (see FailWritesMarked).
std::string& FailingWriteMark() {
  // The fault hook is a plain function and cannot capture anything, so a test hands it the path
  // through this static. The value outlives the test, but it matters only while the hook is
  // installed.
  static std::string mark;
  return mark;
}
// Returning false makes the file step fail. The kind of step is ignored, so each step on a
// matching path fails. An empty mark is found in every path and would fail them all, so set the
// mark before installing the hook.
bool FailWritesMarked(torvex::FileStep, std::string_view path) {
  return path.find(FailingWriteMark()) == std::string_view::npos;
}

// Drives the real dialogs through their control numbers. In the main dialog 1201 moves, 1202
// restores, 1203 deletes, 1101 shows the current folder and 1301 the status; in the location
// dialog the places start at 1401. Tests lay out their files and Config first and create the
// `MainDialog` after that, because it reads the folder and finishes an interrupted move while it
// is being built.
class SaveFolderActionsTest : public testing::ManagerTest {
 protected:
  void SetUp() override {
    // Has to run first, since it creates `m_root`, and the default folder would otherwise be built
    // on an empty path.
    ManagerTest::SetUp();
    m_default = m_root / "appdata/B/G/save/";
  }
  // An empty `id` leaves the setSaveDataId line out altogether, which is not the same as setting
  // an empty ID. The root and product have to stay in step with `m_default` and with
  // `RuntimeRedirect`.
  void WriteConfig(const std::string& id) {
    WriteText(m_game / "script/system/Config.txt",
              "System.setSaveRoot(\"AppData\");\nSystem.setSaveProduct(\"B\", \"G\");\n" +
                  (id.empty() ? std::string() : "System.setSaveDataId(\"" + id + "\");\n"));
  }
  // Clicks `button`; when the location dialog shows, picks `kind` (custom
  // folder `custom` for kind 4) and accepts it.
  void Click(MainDialog* dialog, int button, int kind = -1, const std::string& custom = "") {
    // The handler is set up before the click, because the whole action is over by the time the
    // click returns. Kind 4 is the custom folder: its radio button is 1401 + 4 = 1405 and the path
    // goes into 1406. Restore and delete open no location dialog and keep the default of -1.
    if (kind >= 0) {
      WhenDialogShows("102", [kind, custom](QDialog* location) {
        Control<QRadioButton>(location, 1401 + kind)->click();
        if (kind == 4) Control<QLineEdit>(location, 1406)->setText(QString::fromStdString(custom));
        QTest::mouseClick(Control<QPushButton>(location, 1), Qt::LeftButton);
      });
    }
    QTest::mouseClick(Control<QPushButton>(dialog, button), Qt::LeftButton);
  }
  std::string Current(MainDialog* dialog) { return Control<QLineEdit>(dialog, 1101)->text().toStdString(); }
  std::string Status(MainDialog* dialog) { return Control<QPlainTextEdit>(dialog, 1301)->toPlainText().toStdString(); }
  // Follows the redirect as the runtime does at start.
  std::string RuntimeRedirect() {
    // Starts from a clean location state and sets the same root and product as Config, so the
    // answer depends on the files on disk and not on what the open dialog has already set. The
    // program folder is set again after each reset, in the same order as in the fixture.
    torvex::ResetSaveLocationForTests();
    torvex::SetProgramFolderForTests(m_game.string());
    std::int32_t kind = 0;
    EXPECT_TRUE(torvex::ParseSaveRootKind(u"AppData", &kind));
    torvex::SetSaveRootKind(kind);
    torvex::SetSaveProduct(u"B", u"G");
    std::string folder;
    const bool found = torvex::TryLoadRedirectPath(&folder);
    // Puts the shared state back, so that asking this question in the middle of a test does not
    // steer the dialog's next action.
    torvex::SetSaveRedirect(false, "");
    torvex::ResetSaveLocationForTests();
    torvex::SetProgramFolderForTests(m_game.string());
    return found ? folder : std::string();
  }

  // Ends with a slash, so its text can be compared directly with the folder the dialog shows.
  fs::path m_default;
};

TEST_F(SaveFolderActionsTest, MoveToCustomInGameFolderThenBackToAStandardPlace) {
  WriteConfig("");
  testing::PutSystemData(m_default, u"");
  WriteText(m_default / "save001.dat", "one");
  // An older redirect file that leads nowhere. The move has to remove it as well, or two records
  // would disagree about the place.
  WriteText(m_game / "save_redirect.dat", "[SaveRedirect]\r\nPath=nowhere/\r\n");
  ManagerState state;
  MainDialog dialog(&state);
  // The player picks only "custom"; the brand, game and save parts are added to it.
  const fs::path custom = m_game / "custom/B/G/save/";
  {
    ScriptedAsker asker({AskAnswer::kYes, AskAnswer::kYes});  // custom folder, then the move
    Click(&dialog, 1201, 4, (m_game / "custom").string());
    ASSERT_EQ(asker.asked.size(), 2u);
    EXPECT_EQ(asker.asked[1].caption, "セーブデータ移動");
    // `rfind` with position 0 can match only at the very start, so a result of 0 means that the
    // text begins with this. The summary of the folder follows it and is not compared.
    EXPECT_EQ(asker.asked[1].text.rfind("以下の内容を移動します。\n\n移動元: " + m_default.string() +
                                            "\n移動先: " + custom.string() + "\n\n",
                                        0),
              0u);
    EXPECT_EQ(asker.asked[1].icon, AskIcon::kQuestion);
    EXPECT_EQ(asker.asked[1].defaultAnswer, AskAnswer::kYes);
  }
  EXPECT_EQ(ReadText(custom / "save001.dat"), "one");
  // The old folder keeps just this file, now a stub. The target lies inside the game folder, so
  // its path is stored relative to it.
  EXPECT_EQ(ReadText(m_default / "systemdata.dat"), "[SaveRedirect]\r\nPath=custom/B/G/save/\r\n");
  EXPECT_FALSE(fs::exists(m_default / "save001.dat"));
  EXPECT_FALSE(fs::exists(m_game / "save_redirect.dat"));
  EXPECT_EQ(Status(&dialog), "セーブデータを移動しました: " + custom.string());
  EXPECT_EQ(Current(&dialog), custom.string());
  EXPECT_TRUE(state.redirectActive);
  EXPECT_EQ(RuntimeRedirect(), custom.string());

  {
    // The same place again: told so, no scan question.
    ScriptedAsker asker({AskAnswer::kYes});
    // The one scripted answer is for the custom folder question; the message that follows is for
    // information and uses up none.
    Click(&dialog, 1201, 4, (m_game / "custom").string());
    ASSERT_EQ(asker.asked.size(), 2u);
    EXPECT_EQ(asker.asked[1].text, "移動元と移動先が同じです。");
    EXPECT_EQ(asker.asked[1].icon, AskIcon::kInformation);
  }
  EXPECT_EQ(Status(&dialog), "セーブデータを移動しました: " + custom.string());

  {
    ScriptedAsker asker({AskAnswer::kYes});
    // The program folder is a standard place: no custom folder question comes up, the saves go
    // straight into "save/" without brand and game, and no redirect is needed any more.
    Click(&dialog, 1201, 3);  // the program folder
    EXPECT_EQ(asker.asked.size(), 1u);
  }
  EXPECT_EQ(ReadText(m_game / "save/save001.dat"), "one");
  EXPECT_FALSE(fs::exists(m_default));  // stub gone, the emptied folder removed
  EXPECT_FALSE(fs::exists(custom));
  EXPECT_EQ(Current(&dialog), (m_game / "save/").string());
  EXPECT_EQ(RuntimeRedirect(), "");
}

TEST_F(SaveFolderActionsTest, OverwriteQuestionListsTenAndNoLeavesBothFolders) {
  WriteConfig("");
  const fs::path custom = m_root / "elsewhere/B/G/save/";
  // The same 12 names, save101.dat to save112.dat, exist on both sides with different text, so a
  // write in either direction would show in the checks at the end.
  for (int i = 1; i <= 12; ++i) {
    const std::string name = "save" + std::to_string(100 + i) + ".dat";
    WriteText(m_default / name, "new");
    WriteText(custom / name, "old");
  }
  ManagerState state;
  MainDialog dialog(&state);
  // Yes to the custom folder, Yes to the move, No to overwriting.
  ScriptedAsker asker({AskAnswer::kYes, AskAnswer::kYes, AskAnswer::kNo});
  Click(&dialog, 1201, 4, (m_root / "elsewhere").string());
  ASSERT_EQ(asker.asked.size(), 3u);
  const AskRequest& overwrite = asker.asked[2];
  EXPECT_EQ(overwrite.caption, "セーブデータ移動: 既存ファイル上書き確認");
  EXPECT_EQ(overwrite.icon, AskIcon::kWarning);
  EXPECT_EQ(overwrite.defaultAnswer, AskAnswer::kNo);
  std::size_t listed = 0;
  // Counts the list lines by their "  - " mark. Ten are expected, and the text then counts the
  // other 12 - 10 = 2.
  for (std::size_t at = overwrite.text.find("  - "); at != std::string::npos; at = overwrite.text.find("  - ", at + 1))
    ++listed;
  EXPECT_EQ(listed, 10u);
  EXPECT_NE(overwrite.text.find("\n  (他 2 件)\n\n本当に上書きして移動しますか？"), std::string::npos);
  for (int i = 1; i <= 12; ++i) {
    const std::string name = "save" + std::to_string(100 + i) + ".dat";
    EXPECT_EQ(ReadText(m_default / name), "new");
    EXPECT_EQ(ReadText(custom / name), "old");
  }
  // The question comes before anything is written, so No leaves no stub behind, and the status
  // still shows the text from the start.
  EXPECT_FALSE(fs::exists(m_default / "systemdata.dat"));
  EXPECT_EQ(Status(&dialog), "初期設定を読み込みました。");
}

// The stub is written once the copy is verified and before the source is
// emptied: when it cannot be written the copy is undone and the game keeps
// reading the old folder, whole.
TEST_F(SaveFolderActionsTest, FailedStubWriteUndoesTheCopyAndSaysSo) {
  WriteConfig("");
  WriteText(m_default / "save001.dat", "one");
  ManagerState state;
  MainDialog dialog(&state);
  // The mark is the full path of the stub, so copying save001.dat succeeds and the failure comes
  // at the step after it.
  FailingWriteMark() = (m_default / "systemdata.dat").string();
  // Installed after the dialog is built, so its start runs without faults, and taken out again
  // before the checks.
  torvex::SetFileFaultHook(&FailWritesMarked);
  ScriptedAsker asker({AskAnswer::kYes, AskAnswer::kYes});
  Click(&dialog, 1201, 4, (m_root / "elsewhere").string());
  torvex::SetFileFaultHook(nullptr);
  EXPECT_EQ(Status(&dialog), "リダイレクトスタブの書き込みに失敗しました。");
  EXPECT_EQ(Current(&dialog), m_default.string());
  ASSERT_EQ(asker.asked.size(), 3u);
  EXPECT_EQ(asker.asked[2].caption, "警告");
  EXPECT_EQ(asker.asked[2].text.rfind("リダイレクトスタブの作成に失敗したので、セーブデータは移動しませんでした。", 0), 0u);
  EXPECT_EQ(ReadText(m_default / "save001.dat"), "one");
  EXPECT_FALSE(fs::exists(m_root / "elsewhere/B/G/save/save001.dat"));
  EXPECT_FALSE(fs::exists(m_default / "systemdata.dat"));
  // The record of the move has to go too. If it stayed, the next start would take it for a move
  // that was cut short.
  EXPECT_FALSE(fs::exists(m_default / "ostrel_move.txt"));
  EXPECT_TRUE(Control<QPushButton>(&dialog, 2)->isEnabled());
}

// The manager's start finishes a move that a kill cut short after the stub
// was written: the rest of the source and the temporary files go.
TEST_F(SaveFolderActionsTest, StartFinishesAMoveCutShort) {
  WriteConfig("");
  const fs::path custom = m_root / "elsewhere/B/G/save/";
  // The state just after the stub was written: the target holds the finished copies and a
  // half-written temporary file, while the source still has a file that should already be gone.
  WriteText(custom / "systemdata.dat", "SDAT");
  WriteText(custom / "save001.dat", "one");
  WriteText(custom / ".save002.dat.tmp-abc12345", "half");
  WriteText(m_default / "save001.dat", "one");
  ASSERT_TRUE(WriteRedirectStub((m_default / "systemdata.dat").string(), custom.string()));
  // The record names both folders and what was to happen to the redirect. It lies in the source
  // folder, where the next start finds it.
  WriteText(m_default / "ostrel_move.txt",
            "OSTREL-MOVE 1\nFrom=" + m_default.string() + "\nTo=" + custom.string() + "\nRedirect=write\n");
  ManagerState state;
  // Building the dialog is enough to finish the move; there is no click and no question.
  MainDialog dialog(&state);
  EXPECT_EQ(Status(&dialog), "前回中断されたセーブデータの移動を終えました: " + custom.string());
  EXPECT_EQ(Current(&dialog), custom.string());
  EXPECT_FALSE(fs::exists(m_default / "save001.dat"));
  EXPECT_FALSE(fs::exists(m_default / "ostrel_move.txt"));
  EXPECT_FALSE(fs::exists(custom / ".save002.dat.tmp-abc12345"));
  EXPECT_EQ(RuntimeRedirect(), custom.string());
}

// Another ID's systemdata.dat left in the default folder: a move to a
// folder of the player's choice would write its stub over it and is
// refused; a standard place takes the rest and leaves it.
TEST_F(SaveFolderActionsTest, KeptForeignSystemDataBlocksOnlyACustomTarget) {
  WriteConfig("mine");
  testing::PutSystemData(m_default, u"other");
  WriteText(m_default / "save001.dat", "one");
  // A file of an unknown kind turns the move question into a warning with No as its default. It
  // does not hold the file back: it moves with the rest further down.
  WriteText(m_default / "notes.xyz", "?");
  const std::string foreign = ReadText(m_default / "systemdata.dat");
  ManagerState state;
  MainDialog dialog(&state);
  {
    ScriptedAsker asker({AskAnswer::kYes, AskAnswer::kYes, AskAnswer::kYes});  // custom, move, leave other ID
    Click(&dialog, 1201, 4, (m_root / "elsewhere").string());
    // Three questions are answered, and the fourth entry is the refusal itself, which needs no
    // answer.
    ASSERT_EQ(asker.asked.size(), 4u);
    EXPECT_EQ(asker.asked[1].icon, AskIcon::kWarning);  // a file of an unknown kind
    EXPECT_EQ(asker.asked[1].defaultAnswer, AskAnswer::kNo);
    EXPECT_EQ(asker.asked[3].text.rfind("今の保存先の systemdata.dat は別のデータ ID の物です。\n", 0), 0u);
    // The refusal comes before the target is created, so not even an empty folder is left.
    EXPECT_FALSE(fs::exists(m_root / "elsewhere"));
    EXPECT_EQ(ReadText(m_default / "save001.dat"), "one");
    EXPECT_EQ(Status(&dialog), "初期設定を読み込みました。");
  }
  {
    ScriptedAsker asker({AskAnswer::kYes, AskAnswer::kYes});  // move, leave other ID
    // A standard place needs no stub in the default folder, so the systemdata.dat of the other ID
    // can stay where it is, and the same move now goes through.
    Click(&dialog, 1201, 1);                                   // Documents
    EXPECT_EQ(asker.asked.size(), 2u);
  }
  const fs::path documents = m_root / "docs/B/G/save/";
  EXPECT_EQ(ReadText(documents / "save001.dat"), "one");
  EXPECT_EQ(ReadText(documents / "notes.xyz"), "?");
  EXPECT_FALSE(fs::exists(documents / "systemdata.dat"));
  // Compared byte for byte with the copy taken at the start, as a rewritten file could still carry
  // the same ID.
  EXPECT_EQ(ReadText(m_default / "systemdata.dat"), foreign);
  EXPECT_EQ(Status(&dialog), "セーブデータを移動しました: " + documents.string());
}

// A redirect to a folder outside the game folder, made as a move leaves it.
class RestoreTest : public SaveFolderActionsTest {
 protected:
  void SetUp() override {
    // Sets `m_default`, which the stub below needs.
    SaveFolderActionsTest::SetUp();
    WriteConfig("");
    m_custom = m_root / "elsewhere/B/G/save/";
    testing::PutSystemData(m_custom, u"");
    WriteText(m_custom / "save001.dat", "one");
    // Its name sorts after the other two files, so a test can make the copy fail when those are
    // already done.
    WriteText(m_custom / "zsave.dat", "last");
    ASSERT_TRUE(WriteRedirectStub((m_default / "systemdata.dat").string(), m_custom.string()));
    // Kept so that a test can tell an untouched or restored stub from one that was merely written
    // anew with other text.
    m_stub = ReadText(m_default / "systemdata.dat");
  }
  fs::path m_custom;
  std::string m_stub;
};

TEST_F(RestoreTest, OnlyTheStubInTheDefaultFolderAsksNoOverwriteQuestion) {
  ManagerState state;
  MainDialog dialog(&state);
  ASSERT_TRUE(state.redirectActive);
  // One answer is enough. The restore does replace systemdata.dat in the default folder, but a
  // stub standing there alone is not a save worth asking about.
  ScriptedAsker asker({AskAnswer::kYes});
  Click(&dialog, 1202);
  ASSERT_EQ(asker.asked.size(), 1u);
  EXPECT_EQ(asker.asked[0].caption, "初期位置に戻す");
  EXPECT_EQ(Status(&dialog), "セーブデータを初期位置に戻しました。");
  EXPECT_EQ(ReadText(m_default / "save001.dat"), "one");
  std::string named;
  EXPECT_FALSE(ReadRedirectStub((m_default / "systemdata.dat").string(), false, &named));  // the real one now
  // The saves have gone back, and the custom folder is removed along with them.
  EXPECT_FALSE(fs::exists(m_custom));
  EXPECT_FALSE(state.redirectActive);
  EXPECT_EQ(Current(&dialog), m_default.string());
  EXPECT_EQ(RuntimeRedirect(), "");

  // No redirect any more: the button is off, and the action itself says so.
  EXPECT_FALSE(Control<QPushButton>(&dialog, 1202)->isEnabled());
  ScriptedAsker again;
  // A disabled button ignores clicks, so the action is called directly to show that it checks the
  // redirect by itself.
  OnRestoreDefaultLocation(&state, &dialog);
  ASSERT_EQ(again.asked.size(), 1u);
  EXPECT_EQ(again.asked[0].text, "現在リダイレクトは無効です。すでにデフォルトの位置を使用しています。");
}

TEST_F(RestoreTest, ForeignFileInTheDefaultFolderIsListedAndNoMovesNothing) {
  // A save that did not come from the redirected folder. It makes the overwrite question appear,
  // and the stub is then listed too, although on its own it raises no question.
  WriteText(m_default / "save001.dat", "mine");
  ManagerState state;
  MainDialog dialog(&state);
  ScriptedAsker asker({AskAnswer::kYes, AskAnswer::kNo});
  Click(&dialog, 1202);
  ASSERT_EQ(asker.asked.size(), 2u);
  EXPECT_EQ(asker.asked[1].caption, "初期位置への復元: 上書き確認");
  EXPECT_EQ(asker.asked[1].text, "初期位置に予期せぬファイルが存在します。続行すると上書きされます:\n\n"
                                 "  - save001.dat\n  - systemdata.dat\n\n本当に上書きして復元しますか？");
  EXPECT_EQ(asker.asked[1].defaultAnswer, AskAnswer::kNo);
  EXPECT_EQ(ReadText(m_default / "save001.dat"), "mine");
  // The stub is unchanged after No, so the game still finds its saves in the custom folder.
  EXPECT_EQ(ReadText(m_default / "systemdata.dat"), m_stub);
  EXPECT_EQ(ReadText(m_custom / "save001.dat"), "one");
  // The buttons must be usable again after an action that was called off.
  for (int id : {1201, 1202, 1203, 1205, 2}) EXPECT_TRUE(Control<QPushButton>(&dialog, id)->isEnabled()) << id;
}

TEST_F(RestoreTest, CopyFailingAfterTheStubWasReplacedKeepsTheRedirect) {
  ManagerState state;
  MainDialog dialog(&state);
  // Matches zsave.dat but neither systemdata.dat nor save001.dat, so the copy breaks off after the
  // real settings file has already taken the place of the stub.
  FailingWriteMark() = (m_default / "zsave").string();
  torvex::SetFileFaultHook(&FailWritesMarked);
  ScriptedAsker asker({AskAnswer::kYes});
  Click(&dialog, 1202);
  torvex::SetFileFaultHook(nullptr);
  ASSERT_EQ(asker.asked.size(), 2u);
  EXPECT_EQ(asker.asked[1].caption, "エラー");
  EXPECT_EQ(Status(&dialog).rfind("移動に失敗しました: ", 0), 0u);
  // Undoing has to do more than delete the copies: the stub is put back with the same bytes.
  // Without it the game would start on an empty default folder while the saves still lie in the
  // custom one.
  EXPECT_EQ(ReadText(m_default / "systemdata.dat"), m_stub);
  EXPECT_FALSE(fs::exists(m_default / "save001.dat"));
  EXPECT_EQ(ReadText(m_custom / "zsave.dat"), "last");
  EXPECT_TRUE(state.redirectActive);
  EXPECT_EQ(RuntimeRedirect(), m_custom.string());
}

class DeleteTest : public SaveFolderActionsTest {};

TEST_F(DeleteTest, KeptNamesStayAndTheirNumberIsReported) {
  WriteConfig("mine");
  testing::PutSystemData(m_default, u"other");
  // Counts as belonging to the other ID together with systemdata.dat, which makes the 2 in the
  // status line. save001.dat has the same content and is deleted all the same.
  WriteText(m_default / "readflags.dat", "x");
  WriteText(m_default / "save001.dat", "x");
  ManagerState state;
  MainDialog dialog(&state);
  ScriptedAsker asker({AskAnswer::kYes, AskAnswer::kYes, AskAnswer::kYes});  // two confirmations, keep others
  Click(&dialog, 1203);
  ASSERT_EQ(asker.asked.size(), 3u);
  EXPECT_EQ(asker.asked[2].caption, "別のデータ ID のセーブ");
  EXPECT_EQ(Status(&dialog), "この作品のセーブデータを削除しました。別のデータ ID の物 2 件は残しています。");
  EXPECT_FALSE(fs::exists(m_default / "save001.dat"));
  EXPECT_TRUE(fs::exists(m_default / "systemdata.dat"));
  EXPECT_TRUE(fs::exists(m_default / "readflags.dat"));
}

TEST_F(DeleteTest, WholeFolderGoesWithTheRedirect) {
  WriteConfig("");
  const fs::path custom = m_root / "elsewhere/B/G/save/";
  testing::PutSystemData(custom, u"");
  WriteText(custom / "save001.dat", "x");
  ASSERT_TRUE(WriteRedirectStub((m_default / "systemdata.dat").string(), custom.string()));
  // Both records name the custom folder. Each has to go with the saves, or the runtime would go on
  // being sent to a folder that has been deleted.
  WriteText(m_game / "save_redirect.dat", "[SaveRedirect]\r\nPath=" + custom.string() + "\r\n");
  ManagerState state;
  MainDialog dialog(&state);
  ScriptedAsker asker({AskAnswer::kYes, AskAnswer::kYes});
  Click(&dialog, 1203);
  EXPECT_EQ(asker.asked.size(), 2u);
  EXPECT_EQ(asker.asked[0].icon, AskIcon::kWarning);
  // The first confirmation has No as its default, so pressing Enter by mistake deletes nothing.
  EXPECT_EQ(asker.asked[0].defaultAnswer, AskAnswer::kNo);
  EXPECT_EQ(asker.asked[1].text, "最終確認: セーブデータを完全に削除します。\nよろしいですか？");
  EXPECT_EQ(Status(&dialog), "セーブデータを削除しました。次回起動時に初期設定が使用されます。");
  EXPECT_FALSE(fs::exists(custom));
  EXPECT_FALSE(fs::exists(m_default));
  EXPECT_FALSE(fs::exists(m_game / "save_redirect.dat"));
  EXPECT_FALSE(state.redirectActive);
  EXPECT_EQ(RuntimeRedirect(), "");
}

// Every refusal shows the same cause list and touches nothing, whether a
// guard or the save-folder look refused.
TEST_F(DeleteTest, RefusedFoldersKeepEveryFile) {
  WriteConfig("");
  WriteText(m_default / "save001.dat", "x");
  const fs::path home = m_root / "home";
  // Points the home folder into the temporary root, so the guard is tried without touching the
  // real one. The fixture puts the variable back.
  SetEnv("HOME", home.string());
  const struct {
    fs::path folder;
    const char* file;
    bool unknown_note;
  } cases[] = {
      {m_game, "fontsettings.ini", false},          // the program folder
      {home, "fontsettings.ini", false},            // $HOME
      {m_root, "fontsettings.ini", false},          // above the program folder
      {m_root / "notes", "readme.xyz", true},       // not save-like
  };
  for (const auto& c : cases) {
    WriteText(c.folder / c.file, "keep");
    ManagerState state;
    MainDialog dialog(&state);
    // Set after the dialog is built, since its start would replace the value with the folder from
    // Config. This is how a folder that must be refused reaches the delete action.
    state.currentFolder = c.folder.string() + "/";
    ScriptedAsker asker({AskAnswer::kYes, AskAnswer::kYes});
    Click(&dialog, 1203);
    // Both confirmations are still asked and answered with Yes, and the third entry is the error.
    // The refusal therefore comes from the deletion itself and not from an answer.
    ASSERT_EQ(asker.asked.size(), 3u) << c.folder;
    EXPECT_EQ(asker.asked[1].text.find("\"!\" マーク付きファイル") != std::string::npos, c.unknown_note) << c.folder;
    EXPECT_EQ(asker.asked[2].caption, "エラー");
    EXPECT_EQ(asker.asked[2].text,
              "セーブデータの削除に失敗しました。\n\n対象: " + state.currentFolder +
                  "\n\n考えられる原因:\n"
                  "  - ファイルが他プロセスで使用中 (ゲーム本体が起動中など)\n"
                  "  - 対象パスがシステムフォルダ・ユーザープロファイル・実行ファイルの祖先\n    のため安全ガードに拒否された\n"
                  "  - フォルダがセーブフォルダの形式に見えない\n    (systemdata.dat 等が無く、フォルダ名も 'save' でない)\n"
                  "  - 読み取り専用 / アクセス権限不足\n");
    EXPECT_EQ(Status(&dialog), "セーブデータの削除に失敗しました。");
    EXPECT_EQ(ReadText(c.folder / c.file), "keep") << c.folder;
    // The default folder lies under `m_root` and Config.txt under the program folder, so a
    // deletion that had begun on either of those would show here even if the marker file had
    // survived.
    EXPECT_EQ(ReadText(m_default / "save001.dat"), "x");
    EXPECT_TRUE(fs::exists(m_game / "script/system/Config.txt"));
  }
}

}  // namespace
}  // namespace torvex_tools::savemanager
