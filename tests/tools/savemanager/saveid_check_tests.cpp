// The manager's save-data ID check: the other-ID question before an
// action, the copy from old locations, the report and its file.
#include <gtest/gtest.h>

#include "tests/tools/savemanager/manager_test_fixture.h"
#include "tests/tools/settings/scripted_asker.h"
#include "tools/savemanager/redirect_stub.h"
#include "tools/savemanager/saveid_check.h"

namespace torvex_tools::savemanager {
namespace {

namespace fs = std::filesystem;
using torvex_tools::testing::ScriptedAsker;

// Stands in for the manager's window: it counts redraws and keeps the last status text for the
// tests to read. It does not own the state, which must outlive it.
class FakeView final : public ManagerView {
 public:
  explicit FakeView(ManagerState* state) : m_state(state) {}
  void* Owner() override { return nullptr; }
  // Rescans as part of the redraw, so the state holds fresh scan results after an action has
  // changed the folders.
  void ShowState() override {
    ++shown;
    RefreshSaveIdScans(m_state);
  }
  void SetStatus(const std::string& text) override { status = text; }
  int shown = 0;
  std::string status;

 private:
  ManagerState* m_state;
};

// Builds a game with a chosen data ID in real folders. PrepareGame has to run before
// PutOtherIdPair, because it fills in the current folder that the pair is written to.
class SaveIdCheckTest : public testing::ManagerTest {
 protected:
  // A game whose Config puts its saves under AppData/B/G/save/ with `id`.
  void PrepareGame(const std::string& id) {
    // The Config must be on disk before PrepareManagerState reads it. With an empty id the
    // setSaveDataId line is left out altogether, which gives a game without an ID.
    testing::WriteText(m_game / "script/system/Config.txt",
                       "System.setSaveRoot(\"AppData\");\nSystem.setSaveProduct(\"B\", \"G\");\n" +
                           (id.empty() ? std::string() : "System.setSaveDataId(\"" + id + "\");\n"));
    PrepareManagerState(&m_state);
    ASSERT_TRUE(m_state.settingsRead);
    ASSERT_EQ(m_state.currentFolder, (m_root / "appdata/B/G/save/").string());
  }
  // Two files of another ID in the current folder: its systemdata.dat and
  // the read marks that follow it.
  void PutOtherIdPair() {
    testing::PutSystemData(m_state.currentFolder, u"other");
    // The content carries no ID; the file counts as another ID's only through the systemdata.dat
    // beside it.
    testing::WriteText(fs::path(m_state.currentFolder) / "readflags.dat", "x");
  }

  ManagerState m_state;
};

TEST_F(SaveIdCheckTest, OtherIdQuestionAnswers) {
  PrepareGame("game");
  PutOtherIdPair();
  // In name order, which both the returned list and the question's text follow.
  const std::vector<std::string> both = {"readflags.dat", "systemdata.dat"};
  // Yes settles it with one question. No leads to a second, final question, where Yes includes the
  // other IDs and No cancels. Only the first case returns names to keep.
  const struct {
    std::deque<AskAnswer> answers;
    OtherIdDecision decision;
    std::vector<std::string> keep;
  } cases[] = {
      {{AskAnswer::kYes}, OtherIdDecision::LeaveOtherIds, both},
      {{AskAnswer::kNo, AskAnswer::kYes}, OtherIdDecision::IncludeOtherIds, {}},
      {{AskAnswer::kNo, AskAnswer::kNo}, OtherIdDecision::Cancel, {}},
      {{AskAnswer::kCancel}, OtherIdDecision::Cancel, {}},
  };
  for (const auto& c : cases) {
    ScriptedAsker asker(c.answers);
    // A leftover entry proves that the list is replaced on every outcome, also on those that
    // return it empty.
    std::vector<std::string> keep = {"stale"};
    EXPECT_EQ(ConfirmOtherIdSaves(&m_state, nullptr, "移動", &keep), c.decision);
    EXPECT_EQ(keep, c.keep);
    // No unused answers means that no expected question was skipped: after Yes or Cancel there
    // must not be a second one waiting.
    EXPECT_EQ(asker.Unused(), 0u);
    ASSERT_FALSE(asker.asked.empty());
    const AskRequest& first = asker.asked[0];
    EXPECT_EQ(first.caption, "別のデータ ID のセーブ");
    EXPECT_EQ(first.buttons, AskButtons::kYesNoCancel);
    EXPECT_EQ(first.defaultAnswer, AskAnswer::kYes);
    // rfind with position 0 matches only at the start, so this checks the opening of the text and
    // leaves the rest open.
    EXPECT_EQ(first.text.rfind("今の保存先に、別のデータ ID のセーブが 2 件あります（体験版と製品版など、ほかの作品の物です）。\n\n"
                               "  - readflags.dat\n  - systemdata.dat\n\n「はい」: この作品の物だけ移動します",
                               0),
              0u);
    // The final question defaults to No, while the first defaults to Yes; both defaults thus leave
    // the other IDs' files alone.
    if (asker.asked.size() == 2) {
      EXPECT_EQ(asker.asked[1].caption, "別のデータ ID のセーブ: 最終確認");
      EXPECT_EQ(asker.asked[1].defaultAnswer, AskAnswer::kNo);
    }
  }
}

TEST_F(SaveIdCheckTest, SystemDataNoteForMoveAndRestoreNeverForDelete) {
  PrepareGame("game");
  PutOtherIdPair();
  const std::string note = "注意: systemdata.dat も別の ID の物です。";
  for (const char* action : {"移動", "初期位置への復元", "削除"}) {
    // Two No answers bring up both questions, so both texts can be checked, and end in Cancel.
    ScriptedAsker asker({AskAnswer::kNo, AskAnswer::kNo});
    std::vector<std::string> keep;
    ConfirmOtherIdSaves(&m_state, nullptr, action, &keep);
    ASSERT_EQ(asker.asked.size(), 2u);
    const bool is_delete = std::string(action) == "削除";
    // The note must be there for the move and the restore and absent for the deletion.
    EXPECT_EQ(asker.asked[0].text.find(note) != std::string::npos, !is_delete) << action;
    // Deletion has a sentence of its own; the other actions put their word into a shared one.
    EXPECT_EQ(asker.asked[1].text.rfind(is_delete ? "別のデータ ID のセーブ（ほかの作品の物）も消します。"
                                                  : "別のデータ ID のセーブも一緒に" + std::string(action) + "します。",
                                        0),
              0u)
        << action;
  }
  // Without systemdata.dat among them there is no note.
  fs::remove(fs::path(m_state.currentFolder) / "readflags.dat");
  // Gives the folder's systemdata.dat the game's own ID, so that only the set-aside file made
  // below belongs to another ID.
  testing::PutSystemData(m_state.currentFolder, u"game");
  testing::WriteText(fs::path(m_state.currentFolder) / "systemdata.dat.otherid-1", "x");
  // PutSystemData takes a folder and writes the fixed name systemdata.dat, so the other-ID data is
  // made in tmp and then renamed over the set-aside name.
  testing::PutSystemData(fs::path(m_state.currentFolder) / "tmp", u"other");
  fs::rename(fs::path(m_state.currentFolder) / "tmp/systemdata.dat",
             fs::path(m_state.currentFolder) / "systemdata.dat.otherid-1");
  ScriptedAsker asker({AskAnswer::kYes});
  std::vector<std::string> keep;
  EXPECT_EQ(ConfirmOtherIdSaves(&m_state, nullptr, "移動", &keep), OtherIdDecision::LeaveOtherIds);
  EXPECT_EQ(keep, std::vector<std::string>{"systemdata.dat.otherid-1"});
  // The note depends on the exact name systemdata.dat; a longer name that begins with it does not
  // bring it up.
  EXPECT_EQ(asker.asked[0].text.find(note), std::string::npos);
}

TEST_F(SaveIdCheckTest, NoQuestionWithoutAnIdOrOtherIdFiles) {
  PrepareGame("");
  // Data of another ID is present, yet without an ID in the Config there is nothing to compare it
  // with: no question, and an emptied list.
  PutOtherIdPair();
  ScriptedAsker asker;
  std::vector<std::string> keep = {"stale"};
  EXPECT_EQ(ConfirmOtherIdSaves(&m_state, nullptr, "削除", &keep), OtherIdDecision::LeaveOtherIds);
  EXPECT_TRUE(keep.empty());
  PrepareGame("game");
  // Replaces the other-ID systemdata.dat. The readflags.dat left from before now follows the
  // game's own ID and raises no question either.
  testing::PutSystemData(m_state.currentFolder, u"game");
  EXPECT_EQ(ConfirmOtherIdSaves(&m_state, nullptr, "削除", &keep), OtherIdDecision::LeaveOtherIds);
  EXPECT_TRUE(asker.asked.empty());
}

TEST_F(SaveIdCheckTest, CopyFromOldLocationsStopsAtCancelAndReports) {
  PrepareGame("ID");
  const fs::path current = m_state.currentFolder;
  testing::PutSystemData(current, u"ID");
  // Clashes with a file of the same name in the first old location, to show that the copy never
  // overwrites.
  testing::WriteText(current / "save002.dat", "current");
  // First old location: the ID folder beside the program, with a moved-to
  // record (never offered), a file present in the current folder and a new
  // one.
  const fs::path first = m_game / "save/ID";
  testing::WriteText(first / "save001.dat", "old 1");
  testing::WriteText(first / "save002.dat", "old 2");
  const fs::path moved = m_root / "moved";
  testing::PutSystemData(moved, u"ID");
  ASSERT_TRUE(WriteRedirectStub((first / "systemdata.dat").string(), moved.string()));
  // Second: the ID folder under Documents.
  testing::WriteText(m_root / "docs/B/G/save/ID/save003.dat", "old 3");

  // The old locations were filled after PrepareGame, so the scans have to be run again to find
  // them.
  RefreshSaveIdScans(&m_state);
  ASSERT_EQ(m_state.saveIdChecks.oldLocations.size(), 2u);
  EXPECT_NE(BuildSaveIdStatusReport(m_state, false).find("「古い保存先からコピーする」で、今の保存先へコピーできます"),
            std::string::npos);

  FakeView view(&m_state);
  // Yes for the first location, Cancel for the second. The summary comes through the same asker
  // and is recorded as a third entry.
  ScriptedAsker asker({AskAnswer::kYes, AskAnswer::kCancel});
  OnCopyFromOldLocations(&m_state, &view);
  ASSERT_EQ(asker.asked.size(), 3u);  // two questions, then the summary
  // Both names are offered although save002.dat already exists in the current folder; the clash
  // shows up only in the summary, as 1 copied and 1 not copied.
  EXPECT_NE(asker.asked[0].text.find("コピーする物: 2 件\n  - save001.dat\n  - save002.dat\n"), std::string::npos);
  EXPECT_EQ(asker.asked[0].text.find("systemdata.dat"), std::string::npos);
  EXPECT_EQ(asker.asked[2].text, first.string() + "/: コピーした 1 件 / 同じ名前があるのでコピーしなかった 1 件 / "
                                                  "コピーできなかった 0 件\n  - save002.dat\n");
  EXPECT_EQ(testing::ReadText(current / "save001.dat"), "old 1");
  EXPECT_EQ(testing::ReadText(current / "save002.dat"), "current");
  // Cancel at the second location stops the copying there but keeps what the first one brought in.
  EXPECT_FALSE(fs::exists(current / "save003.dat"));
  EXPECT_TRUE(fs::exists(first / "save001.dat"));  // never deleted at the source
  EXPECT_EQ(view.shown, 1);
  EXPECT_EQ(view.status, "古い保存先から 1 件をコピーました（元の場所の物は残しています）。");
}

TEST_F(SaveIdCheckTest, CopyWithNoOldLocationsSaysSo) {
  PrepareGame("ID");
  FakeView view(&m_state);
  ScriptedAsker asker;
  OnCopyFromOldLocations(&m_state, &view);
  ASSERT_EQ(asker.asked.size(), 1u);
  EXPECT_EQ(asker.asked[0].text, "古い保存先は見つかりません。");
  // The view is redrawn even when there was nothing to copy, while the status text stays
  // untouched.
  EXPECT_EQ(view.shown, 1);
  EXPECT_TRUE(view.status.empty());
}

TEST_F(SaveIdCheckTest, ReportFileExitCodes) {
  PrepareGame("game");
  // 2 stands for an empty path, 3 for a file that cannot be written, 0 for success. A missing
  // parent folder is not created.
  EXPECT_EQ(WriteSaveIdReportFile(""), 2);
  EXPECT_EQ(WriteSaveIdReportFile((m_root / "missing/r.txt").string()), 3);
  EXPECT_FALSE(fs::exists(m_root / "missing"));
  const fs::path file = m_root / "r.txt";
  ASSERT_EQ(WriteSaveIdReportFile(file.string()), 0);
  const std::string text = testing::ReadText(file);
  // The file starts with a UTF-8 byte order mark and uses CRLF line ends. The \xBF escape ends
  // only because "O" is no hex digit; a text starting with A to F would be read as part of it.
  EXPECT_EQ(text.rfind("\xEF\xBB\xBFOstrel セーブデータ ID の確認\r\nexe のフォルダ: " + m_game.string() + "/\r\nConfig: " +
                           (m_game / "script/system/Config.txt").string() + "\r\n作品のデータ ID: ",
                       0),
            0u);
  EXPECT_NE(text.find("\r\n初期の保存先: " + m_state.defaultFolder + "\r\n状態: 初期の保存先\r\n今の保存先: "),
            std::string::npos);
  const std::string tail = "\r\n古い保存先: なし\r\n";
  // Guards the subtraction below: with a shorter text the unsigned difference would wrap and
  // substr would throw.
  ASSERT_GT(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

}  // namespace
}  // namespace torvex_tools::savemanager
