#include "tools/updater/journal.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/debug_output.h"
#include "tools/updater/update_log.h"
#include "updater_test_fixture.h"

namespace torvex::update {
namespace {

class UpdateJournalTest : public testing::GameFolderTest {
 protected:
  // Every file of the game folder outside "_update/" with its bytes.
  std::map<std::string, std::string> Tree() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir)) {
      const std::string relative = std::filesystem::relative(entry.path(), m_dir).string();
      if (relative.starts_with("_update")) continue;
      files[relative + (entry.is_directory() ? "/" : "")] = entry.is_regular_file() ? Read(relative) : "";
    }
    return files;
  }
};

TEST_F(UpdateJournalTest, WritesRecordsBeforeTheOperation) {
  UpdateJournal journal(m_dir.string());
  ASSERT_TRUE(journal.Begin("1.2.0"));
  EXPECT_EQ(Read("_update/journal.txt"), "TUPJ1\nV|1.2.0\nM|backup-marks\n");
  ASSERT_TRUE(journal.Add('R', u"GameData\\data0.taf", true));
  ASSERT_TRUE(journal.MarkBackup(u"GameData\\data0.taf"));
  ASSERT_TRUE(journal.Add('R', u"GameData\\new.bin", false));
  ASSERT_TRUE(journal.Add('D', u"old\\readme.txt", true));
  EXPECT_EQ(Read("_update/journal.txt"), "TUPJ1\nV|1.2.0\nM|backup-marks\nR|GameData\\data0.taf|1\n"
                                         "B|GameData\\data0.taf|1\nR|GameData\\new.bin|0\nD|old\\readme.txt|1\n");
  EXPECT_TRUE(journal.Exists());
}

// Each row: the game folder before an install, then the disk at a crash
// point; the roll-back must give the first tree back byte for byte.
TEST_F(UpdateJournalTest, EveryCrashPointRollsBackToTheOldTree) {
  struct Row {
    const char* name;
    std::string journal;
    std::vector<std::pair<std::string, std::string>> crash_files;  // written after the old tree
    std::vector<std::string> removed;                               // removed after the old tree
  };
  // Journals of older updaters have no backup marks: a backup found is
  // taken as the run's own. With marks, only a marked backup may replace a
  // file that is still in place.
  const std::string head = "TUPJ1\nV|2.0\n";
  const std::string marked = head + "M|backup-marks\n";
  const std::vector<Row> rows = {
      {"marked: R recorded, a stale backup of an earlier run", marked + "R|a.txt|1\n",
       {{"_update/backup/a.txt", "stale a"}}, {}},
      {"marked: old file moved, mark not yet written", marked + "R|a.txt|1\n", {{"_update/backup/a.txt", "old a"}},
       {"a.txt"}},
      {"marked: new file in place", marked + "R|a.txt|1\nB|a.txt|1\nR|c.txt|0\n",
       {{"_update/backup/a.txt", "old a"}, {"a.txt", "new a"}, {"c.txt", "new c"}}, {}},
      {"marked: D moved and marked", marked + "D|GameData\\b.bin|1\nB|GameData\\b.bin|1\n",
       {{"_update/backup/GameData/b.bin", "old b"}}, {"GameData/b.bin", "GameData"}},
      {"header only", head, {{"_update/stage/a.txt", "new"}}, {}},
      {"R recorded, nothing moved", head + "R|a.txt|1\nR|c.txt|0\n", {}, {}},
      {"old file in backup, new not yet", head + "R|a.txt|1\n", {{"_update/backup/a.txt", "old a"}}, {"a.txt"}},
      {"new file in place", head + "R|a.txt|1\nR|c.txt|0\n",
       {{"_update/backup/a.txt", "old a"}, {"a.txt", "new a"}, {"c.txt", "new c"}}, {}},
      {"D recorded, not moved", head + "D|GameData\\b.bin|1\n", {}, {}},
      {"D moved, folder gone", head + "D|GameData\\b.bin|1\n", {{"_update/backup/GameData/b.bin", "old b"}},
       {"GameData/b.bin", "GameData"}},
      {"every record done, journal not yet removed", head + "R|a.txt|1\nR|c.txt|0\nD|GameData\\b.bin|1\n",
       {{"_update/backup/a.txt", "old a"}, {"a.txt", "new a"}, {"c.txt", "new c"},
        {"_update/backup/GameData/b.bin", "old b"}},
       {"GameData/b.bin", "GameData"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
    Put("a.txt", "old a");
    Put("GameData/b.bin", "old b");
    const auto before = Tree();
    for (const std::string& gone : row.removed) std::filesystem::remove(m_dir / gone);
    for (const auto& [path, bytes] : row.crash_files) Put(path, bytes);
    Put("_update/journal.txt", row.journal);

    UpdateJournal journal(m_root);
    EXPECT_EQ(journal.Rollback(), 0);
    EXPECT_EQ(Tree(), before);
    EXPECT_FALSE(Has("_update/journal.txt"));
    EXPECT_FALSE(Has("_update/backup"));
    EXPECT_FALSE(Has("_update/stage"));
  }
}

TEST_F(UpdateJournalTest, BadFormAndSkippedRecords) {
  SetUpdateLogPath(m_root + "_update/update_log.txt");
  Put("_update/journal.txt", "TUPJ2\nR|a.txt|1\n");
  Put("_update/backup/a.txt", "old");
  UpdateJournal journal(m_root);
  EXPECT_EQ(journal.Rollback(), 1);
  EXPECT_NE(Read("_update/update_log.txt").find("記録の形が違うので戻せません"), std::string::npos);
  EXPECT_TRUE(Has("_update/backup/a.txt"));
  EXPECT_FALSE(Has("a.txt"));
  EXPECT_EQ(UpdateJournal(m_root + "missing/").Rollback(), 1);

  // CR LF ends, short records and records without a flag are fine; a path
  // that leaves the folder counts as a failure and keeps the journal.
  Put("_update/journal.txt", "TUPJ1\r\nV|1\r\nR|1\r\nR|abc\r\nR|a.txt|1\r\n");
  EXPECT_EQ(journal.Rollback(), 0);
  EXPECT_EQ(Read("a.txt"), "old");
  Put("_update/journal.txt", "TUPJ1\nV|1\nR|..\\x.txt|0\n");
  EXPECT_EQ(journal.Rollback(), 1);
  EXPECT_TRUE(Has("_update/journal.txt"));
  SetUpdateLogPath("");
}

TEST_F(UpdateJournalTest, UndoesFromTheLastRecordBack) {
  // a.txt was replaced, then b.bin deleted, then a new b.bin made by a later
  // record: b.bin must be handled first so that a.txt's restore comes last.
  Put("_update/journal.txt", "TUPJ1\nV|1\nR|a.txt|1\nD|b.bin|1\nR|b.bin|0\n");
  Put("_update/backup/a.txt", "old a");
  Put("_update/backup/b.bin", "old b");
  Put("a.txt", "new a");
  Put("b.bin", "new b");
  UpdateJournal journal(m_root);
  EXPECT_EQ(journal.Rollback(), 0);
  EXPECT_EQ(Read("a.txt"), "old a");
  EXPECT_EQ(Read("b.bin"), "old b");
}

bool FailRenameToA(FileStep step, std::string_view path) {
  return !(step == FileStep::kRename && path.ends_with("/a.txt"));
}

TEST_F(UpdateJournalTest, ASecondRunRetriesOnlyWhatFailed) {
  Put("_update/journal.txt", "TUPJ1\nV|1\nR|a.txt|1\nR|c.txt|0\nD|b.bin|1\n");
  Put("_update/backup/a.txt", "old a");
  Put("_update/backup/b.bin", "old b");
  Put("a.txt", "new a");
  Put("c.txt", "new c");
  SetUpdateLogPath(m_root + "_update/update_log.txt");
  UpdateJournal journal(m_root);
  SetFileFaultHook(&FailRenameToA);
  EXPECT_EQ(journal.Rollback(), 1);
  SetFileFaultHook(nullptr);
  const std::string log = Read("_update/update_log.txt");
  EXPECT_NE(log.find("戻せません: a.txt"), std::string::npos);
  EXPECT_NE(log.find("戻せないファイルがありました（記録を残します）"), std::string::npos);
  EXPECT_EQ(Read("b.bin"), "old b");
  EXPECT_FALSE(Has("c.txt"));
  EXPECT_EQ(Read("a.txt"), "new a");
  EXPECT_TRUE(Has("_update/journal.txt"));

  Put("b.bin", "changed after the first run");  // a second run must not touch it
  EXPECT_EQ(journal.Rollback(), 0);
  EXPECT_EQ(Read("a.txt"), "old a");
  EXPECT_EQ(Read("b.bin"), "changed after the first run");
  EXPECT_NE(Read("_update/update_log.txt").find("前の置き換えを元へ戻しました"), std::string::npos);
  SetUpdateLogPath("");
}

}  // namespace
}  // namespace torvex::update
