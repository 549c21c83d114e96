// Backup and restore end to end, with the test hooks in place of the file
// dialogs, and the finish that tells the player.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/text.h"
#include "restore_test_support.h"
#include "runtime/save/backup/backup_dialogs.h"
#include "runtime/save/backup/backup_state.h"
#include "runtime/save/backup/save_backup.h"
#include "save/save_test_support.h"

namespace torvex::test {
namespace {

class SaveBackupFlow : public SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    ResetSaveBackupStateForTests();
    SaveBackupServices services;
    services.messageBox = [this](const std::string& text, bool warning) {
      m_boxes.push_back((warning ? "warning: " : "info: ") + text);
    };
    services.endProcess = [this](int code) { m_ended.push_back(code); };
    SetSaveBackupServices(std::move(services));
    m_folder = NormalizeBackupPath(GetSaveFolderPath());
    std::filesystem::create_directories(m_folder);
    m_out = m_root + "/out/backup.tsb";
    std::filesystem::create_directories(m_root + "/out");
    setenv("TORVEX_TEST_BACKUP_SAVE", m_out.c_str(), 1);
    setenv("TORVEX_TEST_BACKUP_PICK", m_out.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TORVEX_TEST_BACKUP_SAVE");
    unsetenv("TORVEX_TEST_BACKUP_PICK");
    SetSaveBackupServices({});
    ResetSaveBackupStateForTests();
    SaveTest::TearDown();
  }

  void Put(const std::string& name, const std::string& text) const {
    ASSERT_TRUE(WriteWholeFile(m_folder + "/" + name, text));
  }
  std::string Get(const std::string& name) const {
    std::string text;
    ReadWholeFileText(m_folder + "/" + name, &text);
    return text;
  }
  // Writes a backup of this game with the given entries to m_out.
  void WriteBackup(std::vector<BackupEntry> entries, std::string product = {}, std::string id = {},
                   std::uint32_t platform = 1) const {
    BackupHeader header;
    header.platform = platform;
    header.productLabel = product.empty() ? WideToUtf8(GetSaveProductLabel()) : product;
    header.dataId = id.empty() ? WideToUtf8(GetSaveDataId()) : id;
    const std::vector<std::uint8_t> bytes = SaveBackup::BuildFile(header, entries);
    ASSERT_TRUE(WriteWholeFile(m_out, bytes.data(), bytes.size()));
  }

  std::string m_folder;
  std::string m_out;
  std::vector<std::string> m_boxes;
  std::vector<int> m_ended;
};

TEST_F(SaveBackupFlow, BackupThenRestoreBringsTheFilesBack) {
  Put("save001.dat", "one");
  Put("セーブ02.dat", "two");
  Put("save003.dat.writing", "half");
  Put("systemdata.dat.bak", "older");
  Put("earlier.tsb", "old backup");
  WriteFolder(m_folder + "/sub", {{"inside.dat", "x"}});
  ASSERT_EQ(SaveBackup::Create(), 1) << GetSaveBackupLastMessage();
  EXPECT_FALSE(FileExists(m_folder + "/backup_work/backup_tmp.tsb"));
  EXPECT_TRUE(Logged("[SaveBackup] backup files="));
  EXPECT_FALSE(Logged("のダイアログ"));  // the hook shows no dialog

  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(m_out, &bytes));
  BackupHeader header;
  std::vector<BackupEntry> entries;
  ASSERT_EQ(SaveBackup::ParseFile(bytes, &header, &entries), 1);
  std::vector<std::string> names;
  for (const BackupEntry& entry : entries) {
    EXPECT_EQ(entry.area, 0);
    names.push_back(entry.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"save001.dat", "systemdata.dat", "セーブ02.dat"}));
  EXPECT_EQ(header.writerVersion, "1.0.2");

  Put("save001.dat", "changed");
  Put("save009.dat", "later");
  ASSERT_EQ(RestoreSaveBackupScript(), 1) << GetSaveBackupLastMessage();
  EXPECT_EQ(Get("save001.dat"), "one");
  EXPECT_FALSE(FileExists(m_folder + "/save009.dat"));
  EXPECT_EQ(Get("systemdata.dat.bak"), "older");
  EXPECT_EQ(GetSaveBackupLastResult(), 1);
  EXPECT_EQ(GetSaveBackupLastReason(), "");
  const FolderFiles kept = ReadFolder(GetSaveBackupKeptPath());
  EXPECT_EQ(kept.at("save001.dat"), "changed");
  EXPECT_EQ(kept.at("save009.dat"), "later");
  EXPECT_FALSE(FileExists(m_folder + "/backup_work/restore_tmp.tsb"));
  EXPECT_TRUE(Logged("[SaveBackup] restored files=3 from "));

  SaveBackup::Finish("");
  EXPECT_EQ(m_boxes, std::vector<std::string>{"info: セーブデータを復元しました。ゲームを終了します。もう一度起動してください。"});
  EXPECT_EQ(m_ended, std::vector<int>{0});
}

TEST_F(SaveBackupFlow, BackupsThatCouldNeverBeRestoredAreRefused) {
  // Past the case-folding path resolver: the folder holds both names.
  Put("Save001.dat", "upper");
  std::ofstream(m_folder + "/save001.dat") << "lower";
  ASSERT_EQ(ReadFolder(m_folder).size(), 2u);
  EXPECT_EQ(SaveBackup::Create(), -1);
  EXPECT_EQ(GetSaveBackupLastMessage(),
            "大文字と小文字だけが違う名前のセーブのファイルがあるので、バックアップできません: save001.dat");
  ASSERT_TRUE(RemoveFile(m_folder + "/Save001.dat"));

  // The data fits the limit, but with its header and names the file does not.
  Put("big.dat", std::string(kBackupDataLimit - 64, 'b'));
  EXPECT_EQ(SaveBackup::Create(), -1);
  EXPECT_EQ(GetSaveBackupLastMessage(), "セーブデータが大きすぎます（64MB を超えています）");
  EXPECT_FALSE(FileExists(m_out));
  EXPECT_FALSE(FileExists(m_folder + "/backup_work/backup_tmp.tsb"));

  Put("big.dat", std::string(kBackupDataLimit - 4096, 'b'));
  EXPECT_EQ(SaveBackup::Create(), 1) << GetSaveBackupLastMessage();
  EXPECT_LE(GetFileSizeOf(m_out), static_cast<std::int64_t>(kBackupDataLimit));
}

TEST_F(SaveBackupFlow, RestoreRefusalsChangeNothing) {
  Put("save001.dat", "mine");
  struct Case {
    const char* what;
    std::function<void()> prepare;
    int result;
    std::string message;
  };
  const std::vector<BackupEntry> theirs = {BackupEntry{0, "save001.dat", {'t'}}};
  const Case cases[] = {
      {"not a backup", [&] { ASSERT_TRUE(WriteWholeFile(m_out, "hello")); }, -2,
       "このファイルはセーブデータのバックアップではないか、壊れています"},
      {"another game", [&] { WriteBackup(theirs, "Other/Game"); }, -3, "別の作品のバックアップです"},
      {"another data ID", [&] { WriteBackup(theirs, {}, "other-id"); }, -3, "別の作品のバックアップです"},
      {"another platform", [&] { WriteBackup(theirs, {}, {}, 2); }, -4,
       "別の環境（Windows とブラウザ・Android）で作ったバックアップは戻せません"},
      {"over 64 MiB", [&] {
         WriteBackup(theirs);
         std::filesystem::resize_file(m_out, kBackupDataLimit + 1);
       }, -1, "バックアップを読み込めませんでした"},
      // Exactly 64 MiB passes the picker and fails the parser.
      {"exactly 64 MiB", [&] {
         WriteBackup(theirs);
         std::filesystem::resize_file(m_out, kBackupDataLimit);
       }, -2, "このファイルはセーブデータのバックアップではないか、壊れています"},
      {"missing file", [&] { std::filesystem::remove(m_out); }, -1, "バックアップを読み込めませんでした"},
  };
  for (const Case& c : cases) {
    c.prepare();
    EXPECT_EQ(RestoreSaveBackupScript(), c.result) << c.what;
    EXPECT_EQ(GetSaveBackupLastMessage(), c.message) << c.what;
    EXPECT_EQ(GetSaveBackupLastReason(), c.message) << c.what;
    EXPECT_EQ(GetSaveBackupKeptPath(), "") << c.what;
    EXPECT_EQ(Get("save001.dat"), "mine") << c.what;
    EXPECT_FALSE(FileExists(m_folder + "/restore_before")) << c.what;
    EXPECT_FALSE(FileExists(m_folder + "/backup_work/restore_tmp.tsb")) << c.what;
  }
}

TEST_F(SaveBackupFlow, WithoutTheHookTheDialogIsAskedFor) {
  unsetenv("TORVEX_TEST_BACKUP_PICK");
  EXPECT_EQ(RestoreSaveBackupScript(), -1);
  EXPECT_TRUE(Logged("[SaveBackup] 開くファイル のダイアログ COM=none このスレッドで出した 結果=-1"));
  // A value of 1024 characters is not a path for the hook.
  const std::string long_path = m_root + "/" + std::string(1024, 'p');
  setenv("TORVEX_TEST_BACKUP_SAVE", long_path.c_str(), 1);
  ClearLog();
  EXPECT_EQ(SaveBackup::Create(), -1);
  EXPECT_EQ(GetSaveBackupLastMessage(), "バックアップを書き出せませんでした");
  EXPECT_TRUE(Logged("[SaveBackup] 保存先 のダイアログ COM=none このスレッドで出した 結果=-1"));
}

TEST_F(SaveBackupFlow, FinishAfterEachOutcome) {
  SaveBackup::Finish("");
  EXPECT_TRUE(Logged("[SaveBackup] finish: no restore was done (ignored)"));
  EXPECT_TRUE(m_boxes.empty());

  SaveBackupState& state = GetSaveBackupState();
  state.lastResult = -5;
  state.lastMessage = "途中で失敗したので、元のセーブデータに戻しました。（x）";
  SaveBackup::Finish("");
  SaveBackup::Finish("自分の言葉");
  SetBackupText("notRestored", "戻せませんでした");
  SaveBackup::Finish("");
  EXPECT_EQ(m_boxes, (std::vector<std::string>{
                         "warning: セーブデータを復元できませんでした。\n途中で失敗したので、元のセーブデータに戻しました。（x）",
                         "warning: 自分の言葉",
                         "warning: 戻せませんでした\n途中で失敗したので、元のセーブデータに戻しました。（x）"}));
  EXPECT_TRUE(m_ended.empty());
  EXPECT_TRUE(Logged("[SaveBackup] finish after a failed restore (result=-5 close=0)"));

  state.lastResult = -6;
  SaveBackup::Finish("");
  EXPECT_EQ(m_ended, std::vector<int>{0});
  EXPECT_TRUE(Logged("(result=-6 close=1)"));
}

TEST(SaveBackupTexts, DefaultsReplacementsAndTimeStamps) {
  ResetSaveBackupStateForTests();
  EXPECT_EQ(GetBackupDialogText("fileName"), "");
  EXPECT_EQ(GetBackupDialogText("notRestored"), "");
  EXPECT_EQ(GetBackupDialogText("unknown"), "");
  SetBackupText("filter", "Backups");
  EXPECT_EQ(GetBackupDialogText("filter"), "Backups");
  SetBackupText("filter", "");
  EXPECT_EQ(GetBackupDialogText("filter"), "バックアップファイル (*.tsb)");
  EXPECT_EQ(FormatBackupTimestampOf(2026, 3, 9, 7, 5, 3, true), "2026/03/09 07:05:03");
  EXPECT_EQ(FormatBackupTimestampOf(2026, 3, 9, 7, 5, 3, false), "20260309-070503");
  EXPECT_EQ(FormatBackupTimestamp(false).size(), 15u);
  SetBackupKeepBefore(-5);
  EXPECT_EQ(GetBackupKeepBefore(), 0);
  SetBackupKeepBefore(5000);
  EXPECT_EQ(GetBackupKeepBefore(), 1000);
  ResetSaveBackupStateForTests();
}

}  // namespace
}  // namespace torvex::test
