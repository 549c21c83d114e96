// The SaveBackup object: bare answers, backup.result, texts and the
// keep-before count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "api/api_test_util.h"
#include "runtime/save/backup/backup_state.h"
#include "runtime/save/location/save_location.h"

namespace torvex::testing {
namespace {

// Exercises the backup object with the program folder moved to the test's temporary directory. The
// location is reset before the folder is set, since both calls work on the same shared save
// location, and the backup state is reset on both sides of a test, so results, texts and counts do
// not pass from one test to the next.
class SaveBackupObjectTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    ResetSaveLocationForTests();
    SetProgramFolderForTests(m_dir);
    ResetSaveBackupStateForTests();
  }
  void TearDown() override {
    ResetSaveBackupStateForTests();
    ResetSaveLocationForTests();
    ApiTest::TearDown();
  }
};

TEST_F(SaveBackupObjectTest, AnswersAreBareAndResultsAreStored) {
  ASSERT_TRUE(Call("SaveBackup", "finish"));
  EXPECT_EQ(m_result, "1");

  // No window system here: the file dialogs cannot be shown.
  ASSERT_TRUE(Call("SaveBackup", "backup"));
  EXPECT_EQ(m_result, "-1");
  EXPECT_EQ(m_engine->GetVarInt("backup.result"), -1);
  // A value that neither call gives as its answer: the -1 read after restore must have been
  // written by restore and not left over from backup.
  m_engine->SetVarInt("backup.result", 7);
  // Outside test mode the hook's variable is not looked at.
  const std::string picked = m_dir + "/picked.tsb";
  Write("picked.tsb", "not even a backup");
  setenv("TORVEX_TEST_BACKUP_PICK", picked.c_str(), 1);
  ASSERT_TRUE(Call("SaveBackup", "restore"));
  // Removed right after the call, as the environment belongs to the whole process and would
  // outlive this test.
  unsetenv("TORVEX_TEST_BACKUP_PICK");
  EXPECT_EQ(m_result, "-1");
  EXPECT_EQ(m_engine->GetVarInt("backup.result"), -1);

  // These describe the last operation, the restore: its text says that the backup could not be
  // read. The kept path is empty.
  const std::pair<const char*, const char*> queries[] = {
      {"lastError", "バックアップを読み込めませんでした"},
      {"lastResult", "-1"},
      {"lastReason", "バックアップを読み込めませんでした"},
      {"keptPath", ""},
  };
  for (const auto& [method, answer] : queries) {
    ASSERT_TRUE(Call("SaveBackup", method));
    EXPECT_EQ(m_result, answer) << method;
  }

  EXPECT_FALSE(Call("SaveBackup", "zap"));
  EXPECT_EQ(m_result, "[Line 1] SaveBackup: unknown method zap");
}

TEST_F(SaveBackupObjectTest, TextsAndKeepBefore) {
  // Blanks around the key are dropped: the text set under " saveTitle " is found under
  // "saveTitle".
  ASSERT_TRUE(Call("SaveBackup", "setText", {Arg(" saveTitle "), Arg("保存先")}));
  EXPECT_EQ(m_result, "1");
  EXPECT_EQ(GetBackupDialogText("saveTitle"), "保存先");
  // An empty text does not blank the title; it brings the built-in one back.
  ASSERT_TRUE(Call("SaveBackup", "setText", {Arg("saveTitle"), Arg("")}));
  EXPECT_EQ(GetBackupDialogText("saveTitle"), "バックアップファイルの保存先の指定");
  EXPECT_FALSE(Call("SaveBackup", "setText", {Arg("saveTitle")}));
  EXPECT_EQ(m_result, "[Line 1] SaveBackup.setText requires 2 arguments (key, text)");

  // Counts are held within 0 to 1000, so -3 becomes 0 and 5000 becomes 1000. A word that is no
  // number counts as 0, which means keep all.
  const std::pair<ScriptArg, const char*> counts[] = {
      {Arg("-3", false), "0"}, {Arg("5000", false), "1000"}, {Arg("abc"), "0"}, {Arg("12", false), "12"}};
  for (const auto& [arg, stored] : counts) {
    ASSERT_TRUE(Call("SaveBackup", "setKeepBefore", {arg}));
    // The setter answers the count it stored, not the one it was given, and the getter has to
    // agree with it.
    EXPECT_EQ(m_result, stored) << arg.text;
    ASSERT_TRUE(Call("SaveBackup", "getKeepBefore"));
    EXPECT_EQ(m_result, stored);
  }
  EXPECT_FALSE(Call("SaveBackup", "setKeepBefore"));
  EXPECT_EQ(m_result, "[Line 1] SaveBackup.setKeepBefore requires 1 argument (count, 0 = keep all)");
}

}  // namespace
}  // namespace torvex::testing
