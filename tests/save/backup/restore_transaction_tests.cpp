// The restore run: swap, copies aside, checks that stop it before anything
// changes, and a fault at every file operation leaving the old or the new
// save data, never a mix.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "restore_test_support.h"
#include "runtime/save/backup/backup_file.h"
#include "runtime/save/backup/restore_transaction.h"

namespace torvex::test {
namespace {

// Runs RunRestore on a small save folder and compares the files on disk with the old and new sets.
// The outcome code says how far a run got: 1 is a finished restore, -1 a stop with the live files
// unchanged, -5 a swap that was rolled back, and -6 a rollback that itself failed. Refusals, a
// failing afterSwap step and a fault at each file operation in turn lead to these codes. After -6
// the live folder may be mixed, and the copies named by keptFolder have to supply what is missing.
constexpr const char* kTag = "20260309-070503";

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

class RestoreRun : public TempFolderTest {
 protected:
  // The base SetUp must run first, since it creates m_root. The two sets differ on purpose:
  // save002.dat exists only in the old one and save003.dat only in the new one, so a restore has
  // to replace, delete and add files.
  void SetUp() override {
    TempFolderTest::SetUp();
    m_save = m_root + "/save";
    m_old = {{"save001.dat", "old one"}, {"save002.dat", "old two"}, {"systemdata.dat", "old system"}};
    m_new = {{"save001.dat", "new one!"}, {"save003.dat", "new three"}, {"systemdata.dat", "new system"}};
    for (const auto& [name, text] : m_new) m_entries.push_back(BackupEntry{0, name, Bytes(text)});
    WriteFolder(m_save, m_old);
    // Never part of the save data: left alone by every step.
    ASSERT_TRUE(WriteWholeFile(m_save + "/save001.dat.bak", "scratch"));
  }

  RestoreParams Params() const {
    RestoreParams params;
    params.saveFolder = m_save;
    params.workFolder = m_save + "/backup_work";
    params.keptRoot = m_save + "/restore_before";
    params.tag = kTag;
    // The same name rule as for backup entries decides which live files are save data, so
    // save001.dat.bak falls outside the restore.
    params.include = [](std::string_view name) { return IsBackupFileName(name); };
    return params;
  }

  // Leaves out the scratch file, so the result can be compared directly with m_old or m_new. The
  // work and copy folders inside the save folder do not show up, as ReadFolder takes regular files
  // only.
  FolderFiles Live() const {
    FolderFiles files = ReadFolder(m_save);
    files.erase("save001.dat.bak");
    return files;
  }

  bool StagingGone() const {
    std::error_code ec;
    // If backup_work does not exist, the error code form yields an empty range and the answer is
    // true.
    for (const auto& entry : std::filesystem::directory_iterator(m_save + "/backup_work", ec)) {
      if (entry.path().filename().string().rfind("restore_stage_", 0) == 0) return false;
    }
    return true;
  }

  std::string m_save;
  FolderFiles m_old;
  FolderFiles m_new;
  std::vector<BackupEntry> m_entries;
};

TEST_F(RestoreRun, SwapsTheFilesAndKeepsTheOldOnesAside) {
  saveload::RestoreFileOpsReal ops;
  const RestoreOutcome outcome = RunRestore(ops, Params(), m_entries);
  ASSERT_EQ(outcome.code, 1) << outcome.message;
  EXPECT_EQ(outcome.message, "");
  EXPECT_EQ(outcome.keptFolder, m_save + "/restore_before/" + kTag);
  EXPECT_EQ(Live(), m_new);
  EXPECT_EQ(ReadFolder(outcome.keptFolder), m_old);
  EXPECT_TRUE(FileExists(m_save + "/save001.dat.bak"));
  EXPECT_TRUE(StagingGone());
}

TEST_F(RestoreRun, EmptyBackupClearsTheSaveData) {
  saveload::RestoreFileOpsReal ops;
  // An empty list is a valid backup, not an error: every live save file is removed after being
  // copied aside.
  const RestoreOutcome outcome = RunRestore(ops, Params(), {});
  ASSERT_EQ(outcome.code, 1) << outcome.message;
  EXPECT_TRUE(Live().empty());
  EXPECT_EQ(ReadFolder(outcome.keptFolder), m_old);
}

TEST_F(RestoreRun, SystemAreaGetsItsOwnFolderAndCopies) {
  const std::string system = m_root + "/system";
  WriteFolder(system, {{"systemdata.dat", "old sys"}, {"gallery.dat", "old gallery"}});
  RestoreParams params = Params();
  params.systemFolder = system;
  std::vector<BackupEntry> entries = m_entries;
  // Both areas now hold a systemdata.dat. That is allowed because a system folder is set and the
  // two files go to different places.
  entries.push_back(BackupEntry{1, "systemdata.dat", Bytes("new sys")});
  saveload::RestoreFileOpsReal ops;
  const RestoreOutcome outcome = RunRestore(ops, params, entries);
  ASSERT_EQ(outcome.code, 1) << outcome.message;
  EXPECT_EQ(Live(), m_new);
  // gallery.dat is not in the backup, so it disappears from the system folder and remains only in
  // the copies.
  EXPECT_EQ(ReadFolder(system), (FolderFiles{{"systemdata.dat", "new sys"}}));
  EXPECT_EQ(ReadFolder(outcome.keptFolder + "/system"),
            (FolderFiles{{"systemdata.dat", "old sys"}, {"gallery.dat", "old gallery"}}));
}

TEST_F(RestoreRun, RefusalsBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    std::vector<BackupEntry> entries;
    std::int64_t free_space;
    std::string message;
  };
  // 27 bytes of backup, 24 bytes of current files and 1 MiB of margin make 1048627. With one byte
  // less free, both figures in the message still round to 1.0 MB.
  const std::uint64_t need = 8 + 9 + 10 + 7 + 7 + 10 + 1048576;  // backup + current + 1 MiB
  const Case cases[] = {
      {"case twins", {{0, "Save001.dat", Bytes("a")}, {0, "save001.dat", Bytes("b")}}, -1,
       "バックアップの中に同じ名前のファイルが 2 つあります: save001.dat"},
      // Without a system folder, system files land in the save folder.
      {"twins across areas in one folder", {{0, "a.dat", Bytes("a")}, {1, "A.DAT", Bytes("b")}}, -1,
       "バックアップの中に同じ名前のファイルが 2 つあります: A.DAT"},
      {"one byte too little space", m_entries, static_cast<std::int64_t>(need) - 1,
       "保存先の空きが足りません（要る量 約 1.0 MB・空き 約 1.0 MB）"},
      {"no space", m_entries, 0, "保存先の空きが足りません（要る量 約 1.0 MB・空き 約 0.0 MB）"},
  };
  for (const Case& c : cases) {
    FaultyOps ops;
    // The twin cases set -1, which FaultyOps hands back as the free space without asking the real
    // volume; only -2 does that.
    ops.free_space = c.free_space;
    const RestoreOutcome outcome = RunRestore(ops, Params(), c.entries);
    EXPECT_EQ(outcome.code, -1) << c.what;
    EXPECT_EQ(outcome.message, c.message) << c.what;
    EXPECT_EQ(outcome.keptFolder, "") << c.what;
    EXPECT_EQ(Live(), m_old) << c.what;
    EXPECT_FALSE(FileExists(m_save + "/backup_work")) << c.what;
    EXPECT_FALSE(FileExists(m_save + "/restore_before")) << c.what;
  }
  FaultyOps exact;
  // Exactly the needed amount is enough; only less than that is refused.
  exact.free_space = static_cast<std::int64_t>(need);
  EXPECT_EQ(RunRestore(exact, Params(), m_entries).code, 1);
}

TEST_F(RestoreRun, LiveNamesDifferingOnlyInCaseStopTheRun) {
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // run. The test needs a file system that tells case apart; elsewhere this would overwrite
  // save001.dat.
  std::ofstream(m_save + "/SAVE001.DAT") << "upper";
  saveload::RestoreFileOpsReal ops;
  const RestoreOutcome outcome = RunRestore(ops, Params(), m_entries);
  EXPECT_EQ(outcome.code, -1);
  EXPECT_EQ(outcome.message, "セーブのフォルダに大文字と小文字だけが違う名前のファイルがあります: save001.dat");
  FolderFiles expected = m_old;
  expected["SAVE001.DAT"] = "upper";
  EXPECT_EQ(Live(), expected);
  EXPECT_FALSE(FileExists(m_save + "/restore_before"));
}

TEST_F(RestoreRun, TakenFolderNamesGetANumberUpTo99) {
  // Takes the bare name and then _2 to _99, which uses up every name a staging folder may get, so
  // the run has to give up before touching the live files.
  for (int n = 1; n <= 99; ++n) {
    const std::string suffix = n == 1 ? "" : "_" + std::to_string(n);
    std::filesystem::create_directories(m_save + "/backup_work/restore_stage_" + kTag + suffix);
    if (n == 1) {
      saveload::RestoreFileOpsReal ops;
      EXPECT_EQ(MakeFreshPath(ops, m_save + "/backup_work/restore_stage_" + kTag),
                m_save + "/backup_work/restore_stage_" + kTag + "_2");
    }
  }
  saveload::RestoreFileOpsReal ops;
  const RestoreOutcome outcome = RunRestore(ops, Params(), m_entries);
  EXPECT_EQ(outcome.code, -1);
  EXPECT_EQ(outcome.message, "作業用のフォルダを作れませんでした");
  EXPECT_EQ(Live(), m_old);
}

TEST_F(RestoreRun, FailedAfterSwapStepRollsBack) {
  RestoreParams params = Params();
  int calls = 0;
  // Fails on the first call, after the swap, and succeeds on the second, which comes with the
  // rollback. The step therefore has to cope with running twice, the second time for the old data.
  params.afterSwap = [&calls](std::string* message) {
    if (++calls == 1) *message = "disk full";
    return calls > 1;
  };
  saveload::RestoreFileOpsReal ops;
  const RestoreOutcome outcome = RunRestore(ops, params, m_entries);
  EXPECT_EQ(outcome.code, -5);
  EXPECT_EQ(outcome.message, "セーブデータを保存しきれませんでした（disk full）");
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(Live(), m_old);
  // The copies stay after a rollback, and the outcome still names their folder.
  EXPECT_FALSE(outcome.keptFolder.empty());
}

TEST_F(RestoreRun, EntryTheLiveFilterRejectsRollsBack) {
  std::vector<BackupEntry> entries = m_entries;
  // The entry goes straight to RunRestore, without the parser that would refuse this name. It is
  // written but the live filter does not list it, so the check after the swap finds 3 files where
  // 4 were restored.
  entries.push_back(BackupEntry{0, "stray.bak", Bytes("x")});
  saveload::RestoreFileOpsReal ops;
  const RestoreOutcome outcome = RunRestore(ops, Params(), entries);
  EXPECT_EQ(outcome.code, -5);
  EXPECT_EQ(outcome.message, "入れ替えた後のセーブデータが合いませんでした: ファイルの数が違います（3 と 4）");
  FolderFiles live = Live();
  EXPECT_EQ(live.erase("stray.bak"), 1u);  // not save data, so the rollback leaves it
  EXPECT_EQ(live, m_old);
}

// Counts the operations of a clean run, then fails each one in turn.
TEST_F(RestoreRun, AFaultAtAnyOperationLeavesTheOldOrTheNewData) {
  // With fail_at left at 0 nothing fails and the object only counts.
  FaultyOps counter;
  ASSERT_EQ(RunRestore(counter, Params(), m_entries).code, 1);
  const int total = counter.calls;
  // Guards the loop below: if the operations stopped going through ops, the total would drop and
  // few faults would be tried.
  ASSERT_GT(total, 40);
  for (bool fail_rest : {false, true}) {
    for (int n = 1; n <= total; ++n) {
      // Every round starts from a fresh folder, because leftover copies, staging folders or a
      // journal would shift which operation has number n.
      std::filesystem::remove_all(m_save);
      WriteFolder(m_save, m_old);
      ASSERT_TRUE(WriteWholeFile(m_save + "/save001.dat.bak", "scratch"));
      FaultyOps ops;
      ops.fail_at = n;
      ops.fail_rest = fail_rest;
      const RestoreOutcome outcome = RunRestore(ops, Params(), m_entries);
      const FolderFiles live = Live();
      // Reports the number of the failing operation; setting fail_at to it repeats the case on its
      // own.
      SCOPED_TRACE("fault at " + std::to_string(n) + (fail_rest ? " and after" : "") + ": " + outcome.message);
      ASSERT_TRUE(outcome.code == 1 || outcome.code == -1 || outcome.code == -5 || outcome.code == -6);
      EXPECT_TRUE(FileExists(m_save + "/save001.dat.bak"));
      // A run may still report 1 despite a fault, but then the new set must be complete. With -1
      // or -5 the old set must be complete, even if every later operation failed as well.
      if (outcome.code == 1) {
        EXPECT_EQ(live, m_new);
      } else if (outcome.code != -6) {
        EXPECT_EQ(live, m_old);
      }
      if (!fail_rest) {
        // After a single fault the later operations work again, so even -6 must not leave a mix.
        EXPECT_TRUE(live == m_old || live == m_new);
        continue;
      }
      // The disk stopped working: every old file is still live or in the
      // copies the outcome names.
      if (outcome.code == -6) {
        ASSERT_FALSE(outcome.keptFolder.empty());
        const FolderFiles kept = ReadFolder(outcome.keptFolder);
        for (const auto& [name, text] : m_old) {
          // Contents are compared as well as names, so a half-written file counts as lost. Each
          // old file needs just one intact place, and some may be live while others are only in
          // the copies.
          const bool live_intact = live.count(name) != 0 && live.at(name) == text;
          const bool kept_intact = kept.count(name) != 0 && kept.at(name) == text;
          EXPECT_TRUE(live_intact || kept_intact) << name;
        }
        EXPECT_NE(outcome.message.find("／戻すときの失敗: "), std::string::npos);
      }
    }
  }
}

TEST_F(TempFolderTest, RealFileOperations) {
  saveload::RestoreFileOpsReal ops;
  const std::string deep = m_root + "/a/b/c";
  EXPECT_TRUE(ops.CreateDirectory(deep));
  // Creating a folder that already exists counts as success, and missing parents are created along
  // the way.
  EXPECT_TRUE(ops.CreateDirectory(deep));
  EXPECT_TRUE(ops.WriteFile(deep + "/x", Bytes("one")));
  EXPECT_TRUE(ops.WriteFile(deep + "/y", Bytes("two")));
  // A move never replaces an existing target, unlike POSIX rename, and a refused move leaves both
  // files as they were. CopyFile below does overwrite.
  EXPECT_FALSE(ops.MoveFile(deep + "/x", deep + "/y"));
  std::vector<std::uint8_t> read;
  EXPECT_TRUE(ops.ReadFile(deep + "/y", &read));
  EXPECT_EQ(read, Bytes("two"));
  EXPECT_TRUE(ops.Exists(deep + "/x"));
  EXPECT_TRUE(ops.CopyFile(deep + "/x", deep + "/y"));
  EXPECT_TRUE(ops.ReadFile(deep + "/y", &read));
  EXPECT_EQ(read, Bytes("one"));
  // Only an empty folder can be removed, which keeps unexpected contents from being deleted along
  // with it.
  EXPECT_FALSE(ops.RemoveDirectory(deep));
  EXPECT_TRUE(ops.WriteFile(deep + "/B", {}));
  EXPECT_TRUE(ops.ReadFile(deep + "/B", &read));
  EXPECT_TRUE(read.empty());
  EXPECT_TRUE(ops.CreateDirectory(deep + "/sub"));
  // Sorted by byte value, so "B" comes before "x", and the folder "sub" is left out.
  EXPECT_EQ(ops.ListFiles(deep), (std::vector<std::string>{"B", "x", "y"}));
  EXPECT_TRUE(ops.ListFiles("").empty());
  EXPECT_FALSE(ops.ReadFile(deep + "/missing", &read));
  EXPECT_TRUE(read.empty());
  EXPECT_FALSE(ops.RemoveFile(deep + "/missing"));
  EXPECT_GT(ops.GetFreeDiskSpace(m_root), 0);
  // -1 means the free space could not be found out, which is different from 0 for a full volume.
  EXPECT_EQ(ops.GetFreeDiskSpace(m_root + "/no/such/folder"), -1);
}

}  // namespace
}  // namespace torvex::test
