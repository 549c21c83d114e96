// The manager's shared helpers: size texts and the folder summary, location
// labels, the emptiness test and the running-game warning.
#include <gtest/gtest.h>

#include "tests/tools/savemanager/manager_test_fixture.h"
#include "tests/tools/settings/scripted_asker.h"
#include "tests/tools/settings/sleeping_programs.h"
#include "tools/savemanager/manager_helpers.h"
#include "tools/savemanager/manager_state.h"

namespace torvex_tools::savemanager {
namespace {

using testing::ManagerTest;

TEST(FormatByteSizeTest, UnitBoundaries) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {{0, "0 B"},
               {1023, "1023 B"},
               {1024, "1.0 KB"},
               {1048575, "1024.0 KB"},
               {1048576, "1.00 MB"},
               {1073741823, "1024.00 MB"},
               {1073741824, "1.00 GB"},
               {5ull * 1073741824 + 1073741824 / 2, "5.50 GB"}};
  for (const auto& c : cases) EXPECT_EQ(FormatByteSize(c.bytes), c.text) << c.bytes;
}

TEST(FormatSizeReportTest, TwelveSamplesOfFortyListTenAndTheRest) {
  FolderScanSummary summary;
  // The summary claims 40 files but holds 12 samples. The list stops at ten, and the closing count
  // comes from `fileCount`, 40 - 10 = 30, not from the two samples left over.
  summary.fileCount = 40;
  summary.folderCount = 2;
  summary.totalBytes = 2048;
  // Without this flag a folder that has files would also get the line about the missing
  // systemdata.dat, and the expected text below would not match.
  summary.hasSystemData = true;
  for (int i = 0; i < 12; ++i) summary.sampleFiles.push_back("save" + std::to_string(i) + ".dat");
  const std::string text = FormatSizeReport(summary);
  std::string expected = "対象: ファイル 40 件 / フォルダ 2 件 / 合計 2.0 KB\n\n[ファイル一覧]\n";
  for (int i = 0; i < 10; ++i) expected += "  - save" + std::to_string(i) + ".dat\n";
  expected += "  (他 30 件)\n";
  EXPECT_EQ(text, expected);
}

TEST(FormatSizeReportTest, WarningsInOrder) {
  FolderScanSummary summary;
  EXPECT_EQ(FormatSizeReport(summary), "対象: ファイル 0 件 / フォルダ 0 件 / 合計 0 B\n");  // empty: no systemdata warning
  summary.fileCount = 2;
  summary.totalBytes = 10;
  summary.skippedLinks = true;
  // A file of an unusual kind shows up twice: as "  - notes.txt" in the plain list and as "  !
  // notes.txt" under the warning. Both files fit in the list, so no line counts a remainder.
  summary.sampleFiles = {"a.dat", "notes.txt"};
  summary.unknownFiles = {"notes.txt"};
  EXPECT_EQ(FormatSizeReport(summary),
            "対象: ファイル 2 件 / フォルダ 0 件 / 合計 10 B\n"
            "※ ジャンクション/シンボリックリンクを検出 (中に潜らず処理します)\n"
            "※ systemdata.dat が見つかりません\n"
            "\n[ファイル一覧]\n  - a.dat\n  - notes.txt\n"
            "\n[警告: セーブで一般的でない拡張子のファイル]\n  ! notes.txt\n"
            "※ これらは元々ゲームのセーブデータではない可能性があります。\n"
            "   操作の前に対象フォルダが正しいかご確認ください。\n");
}

TEST_F(ManagerTest, LocationLabelsByPlace) {
  // The labels depend on the fixture, which points the documents folder at root/docs, the
  // application data at root/appdata and the program folder at root/game.
  const std::string root = m_root.string();
  // Letter case does not matter ("/DOCS/my games/"), but a folder name has to match as a whole:
  // "My Gamesave" is not My Games, and "docsextra" is not docs. My Games lies inside the documents
  // folder, so its label has to win over the one for documents.
  const struct {
    std::string folder;
    const char* label;
  } cases[] = {
      {"", "(不明)"},
      {root + "/docs/My Games/Brand/Game/save/", "My Games フォルダ"},
      {root + "/DOCS/my games/Game/", "My Games フォルダ"},
      {root + "/docs/Brand/Game/save/", "マイドキュメント"},
      {root + "/docs/My Gamesave/", "マイドキュメント"},
      {root + "/docsextra/save/", "カスタム"},
      {root + "/appdata/Brand/Game/save/", "アプリデータ"},
      {root + "/game/save/", "インストール先"},
      {"/srv/saves/", "カスタム"},
  };
  for (const auto& c : cases) EXPECT_EQ(LocationLabel(c.folder), c.label) << c.folder;
}

TEST_F(ManagerTest, FolderHasEntriesCountsAnyEntry) {
  const std::filesystem::path folder = m_root / "f";
  EXPECT_FALSE(FolderHasEntries(folder.string()));  // missing
  std::filesystem::create_directories(folder);
  EXPECT_FALSE(FolderHasEntries(folder.string()));
  // An empty sub-folder is enough to count as an entry; no file is needed. The trailing slash in
  // the next call makes no difference.
  std::filesystem::create_directories(folder / "sub");
  EXPECT_TRUE(FolderHasEntries(folder.string() + "/"));
  EXPECT_FALSE(FolderHasEntries(""));
}

TEST_F(ManagerTest, RunningGameWarningListsEightAndSkipsTools) {
  ManagerState state;
  state.gameFolder = m_game.string() + "/";
  torvex_tools::testing::SleepingPrograms programs;
  {
    torvex_tools::testing::ScriptedAsker asker;
    EXPECT_TRUE(ConfirmGameNotRunning(state, nullptr, "移動"));  // nothing runs: no question
    EXPECT_TRUE(asker.asked.empty());
  }
  programs.Start(m_game, "Kelvane");
  programs.WaitUntilRunning();
  {
    torvex_tools::testing::ScriptedAsker asker;
    EXPECT_TRUE(ConfirmGameNotRunning(state, nullptr, "削除"));  // a tool alone is no game
    EXPECT_TRUE(asker.asked.empty());
  }
  for (int i = 1; i <= 9; ++i) programs.Start(m_game, "game" + std::to_string(i));
  programs.WaitUntilRunning();
  // The nine games run beside the tool, so the text shows that the tool is skipped and that the
  // list ends at eight with "...". The two scripted answers cover both outcomes: No returns false
  // and stops the action, Yes lets it go on.
  torvex_tools::testing::ScriptedAsker asker({AskAnswer::kNo, AskAnswer::kYes});
  EXPECT_FALSE(ConfirmGameNotRunning(state, nullptr, "削除"));
  EXPECT_TRUE(ConfirmGameNotRunning(state, nullptr, "削除"));
  ASSERT_EQ(asker.asked.size(), 2u);
  const AskRequest& request = asker.asked[0];
  std::string expected = "以下の実行ファイルが現在起動中の可能性があります:\n\n";
  for (int i = 1; i <= 8; ++i) expected += "  - game" + std::to_string(i) + "\n";
  expected += "  ...\n\nゲーム本体が起動したまま「削除」を行うと、セーブデータが破損したり、変更がエンジンに\n"
              "反映されない可能性があります。\n\nゲームを完全に終了させてから実行することを推奨します。\n\n"
              "このまま続行しますか？";
  EXPECT_EQ(request.text, expected);
  EXPECT_EQ(request.caption, "Ostrel: ゲーム起動中の警告");
  EXPECT_EQ(request.icon, AskIcon::kWarning);
  EXPECT_EQ(request.buttons, AskButtons::kYesNo);
  EXPECT_EQ(request.defaultAnswer, AskAnswer::kNo);
}

TEST_F(ManagerTest, FolderPickerStartsInAnExistingFolder) {
  std::string seen;
  SetFolderPickerChooserForTests([&](const std::string& start) {
    seen = start;
    return std::string("/chosen");
  });
  std::filesystem::create_directories(m_root / "start");
  EXPECT_EQ(PickFolder(nullptr, (m_root / "start").string()), "/chosen");
  EXPECT_EQ(seen, (m_root / "start").string());
  // A start folder that doesn't exist is replaced by the program folder, with a trailing slash.
  // The existing one above was handed on exactly as given.
  PickFolder(nullptr, (m_root / "missing").string());
  EXPECT_EQ(seen, m_game.string() + "/");
  // The chooser refers to the local `seen`, so it has to be taken out before this test returns;
  // the fixture's TearDown does not do it.
  SetFolderPickerChooserForTests(nullptr);
}

}  // namespace
}  // namespace torvex_tools::savemanager
