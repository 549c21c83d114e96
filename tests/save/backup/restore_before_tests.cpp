// Pruning of pre-restore copies and removal of leftover staging folders.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/debug_output.h"
#include "restore_test_support.h"
#include "runtime/save/backup/restore_before.h"

namespace torvex::test {
namespace {

// Checks the two clean-up jobs around a restore against real folders under a temporary root. Copy
// names are first tested as plain strings, for which names count as copies and how they sort,
// since that order decides what KeepRestoreBeforeCopy deletes. The folder tests then build copies
// and staging folders, run the clean-up and compare the subfolders that remain. Both jobs remove
// only the contents they know, so a folder with something extra in it has to survive.
constexpr const char* kStamp = "20260309-070503";

std::vector<std::string> Subfolders(const std::string& root) {
  std::vector<std::string> names;
  for (const std::string& path : ListSubdirectories(root)) names.push_back(GetFileName(path));
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RestoreBefore, CopyNamesAndTheirOrder) {
  const std::string s = kStamp;
  for (const std::string& name : {s, s + "_2", s + "_10", s + "_1234"}) EXPECT_TRUE(IsRestoreBeforeCopyName(name)) << name;
  // The first name has the right length but its dash one place early; a number after the
  // underscore may have one to four digits.
  for (const std::string& name : {std::string("2026030-9070503"), s + "_", s + "_12345", s + "-2", std::string("notes"),
                                  s + "_a"}) {
    EXPECT_FALSE(IsRestoreBeforeCopyName(name)) << name;
  }
  const std::string earlier = "20260309-070502";
  // Oldest first, and the count is how many to keep: of four copies the two newest, _2 and _10,
  // stay.
  EXPECT_EQ(SelectOldRestoreBeforeCopies({s + "_10", s, earlier, s + "_2"}, 2), (std::vector<std::string>{earlier, s}));
  EXPECT_EQ(SelectOldRestoreBeforeCopies({s + "_10", s, earlier, s + "_2"}, 0), std::vector<std::string>{});
  EXPECT_EQ(SelectOldRestoreBeforeCopies({s, earlier}, 5), std::vector<std::string>{});
  // A bare stamp counts as number 1, which is why the next copy with the same stamp is _2.
  EXPECT_EQ(RestoreBeforeSortKey(s), RestoreBeforeSortKey(s + "_01"));
  EXPECT_EQ(RestoreBeforeSortKey(s), RestoreBeforeSortKey(s + "_1"));
}

class RestoreBeforeFolders : public TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    m_kept = m_root + "/restore_before";
    for (const char* name : {"20260101-000000", "20260102-000000", "20260103-000000", "notes"}) {
      WriteFolder(m_kept + "/" + name, {{"save001.dat", std::string(1024, 'x')}});
      WriteFolder(m_kept + "/" + name + "/system", {{"systemdata.dat", "s"}});
    }
  }
  std::string m_kept;
};

TEST_F(RestoreBeforeFolders, KeepsTheNewestAndNeverTheCurrentCopy) {
  DebugCapture log;
  // Keeping one leaves 20260103 as the newest; 20260101 would go too, but it is passed as the
  // current copy, so only 20260102 is deleted.
  KeepRestoreBeforeCopy(m_kept, 1, m_kept + "/20260101-000000");
  EXPECT_EQ(Subfolders(m_kept), (std::vector<std::string>{"20260101-000000", "20260103-000000", "notes"}));
  // The count is taken before deleting and leaves out "notes"; three copies of 1025 bytes round to
  // 0.0 MB.
  EXPECT_TRUE(log.Contains("[SaveBackup] restore_before: 3 個・約 0.0 MB（setKeepBefore=1。0 は全部残す）"));
  EXPECT_TRUE(log.Contains("[SaveBackup] restore_before の古い控えを 1 個消しました（新しい物から 1 個を残す）"));

  log.Clear();
  KeepRestoreBeforeCopy(m_kept, 0, "");
  // Zero turns pruning off, so the two copies and "notes" are all still there.
  EXPECT_EQ(Subfolders(m_kept).size(), 3u);
  EXPECT_FALSE(log.Contains("消しました"));
}

TEST_F(RestoreBeforeFolders, ACopyWithAnExtraFolderStaysAndIsNamed) {
  std::filesystem::create_directories(m_kept + "/20260101-000000/extra");
  DebugCapture log;
  KeepRestoreBeforeCopy(m_kept, 1, "");
  EXPECT_EQ(Subfolders(m_kept), (std::vector<std::string>{"20260101-000000", "20260103-000000", "notes"}));
  // The known files and the system folder are already gone when the extra folder stops the
  // removal, so a copy that stays may be emptied.
  EXPECT_TRUE(ReadFolder(m_kept + "/20260101-000000").empty());
  EXPECT_FALSE(DirectoryExists(m_kept + "/20260101-000000/system"));
  EXPECT_TRUE(log.Contains("[SaveBackup] restore_before の古い控えを消せませんでした（残します）: " + m_kept +
                           "/20260101-000000"));
  // 1024 bytes of save001.dat plus 1 byte in the system subfolder.
  EXPECT_EQ(MeasureRestoreBeforeCopy(m_kept + "/20260103-000000"), 1025u);
}

TEST_F(TempFolderTest, LeftoverStagingFoldersAreRemoved) {
  const std::string work = m_root + "/backup_work";
  const std::string stage = work + "/restore_stage_" + std::string(kStamp);
  WriteFolder(stage + "/save", {{"a.dat", "a"}});
  WriteFolder(stage + "/system", {{"b.dat", "b"}});
  // A name that ends right after the prefix, with no tag, still counts as a staging folder and is
  // removed.
  WriteFolder(work + "/restore_stage_/save", {{"c.dat", "c"}});
  WriteFolder(work + "/keep/save", {{"d.dat", "d"}});
  WriteFolder(stage + "_2/save", {{"e.dat", "e"}});
  WriteFolder(stage + "_2/extra", {{"f.dat", "f"}});
  RemoveLeftoverRestoreStages(work);
  EXPECT_EQ(Subfolders(work), (std::vector<std::string>{"keep", "restore_stage_" + std::string(kStamp) + "_2"}));
  EXPECT_EQ(Subfolders(stage + "_2"), std::vector<std::string>{"extra"});
}

}  // namespace
}  // namespace torvex::test
