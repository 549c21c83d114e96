// A child process that restores two backups in turn is killed at random
// moments; the save folder must hold the data before or after the restore in
// flight, or else that restore's copies must hold the data before it; once
// the journal is settled, as the next start does, it holds one whole set.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "restore_test_support.h"
#include "runtime/save/backup/restore_transaction.h"

namespace torvex::test {
namespace {

FolderFiles DataSet(int index) {
  const char letter = index % 2 == 1 ? 'A' : 'B';
  FolderFiles files;
  for (int i = 1; i <= 6; ++i) files["save00" + std::to_string(i) + ".dat"] = std::string(150000 + i, letter);
  files["systemdata.dat"] = std::string(20000, letter);
  files[std::string(1, letter) + "_only.dat"] = std::string(3000, letter);
  return files;
}

std::string Tag(int index) {
  char tag[32];
  std::snprintf(tag, sizeof(tag), "r%06d", index);
  return tag;
}

RestoreParams Params(const std::string& save, int index) {
  RestoreParams params;
  params.saveFolder = save;
  params.workFolder = save + "/backup_work";
  params.keptRoot = save + "/restore_before";
  params.tag = Tag(index);
  params.include = [](std::string_view name) { return IsBackupFileName(name); };
  return params;
}

// Child: restores data set 1, 2, 3 ... and reports each completed restore
// on the pipe. Never returns.
[[noreturn]] void RestoreForever(const std::string& save, int report_fd) {
  saveload::RestoreFileOpsReal ops;
  for (int index = 1;; ++index) {
    std::vector<BackupEntry> entries;
    for (const auto& [name, text] : DataSet(index)) {
      entries.push_back(BackupEntry{0, name, std::vector<std::uint8_t>(text.begin(), text.end())});
    }
    if (RunRestore(ops, Params(save, index), entries).code != 1) _exit(3);
    if (write(report_fd, &index, sizeof(index)) != sizeof(index)) _exit(4);
  }
}

class RestoreCrash : public TempFolderTest {};

TEST_F(RestoreCrash, KilledWhileRestoringLosesNothing) {
  std::mt19937 rng(20261217);
  int mixed = 0;
  for (int round = 0; round < 30; ++round) {
    const std::string save = m_root + "/round" + std::to_string(round);
    WriteFolder(save, DataSet(0));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      RestoreForever(save, fds[1]);
    }
    close(fds[1]);
    // The kill lands at a random moment after the first completed restore.
    int completed = 0;
    pollfd first{fds[0], POLLIN, 0};
    const bool restored = poll(&first, 1, 60000) == 1 && read(fds[0], &completed, sizeof(completed)) == sizeof(completed);
    if (restored) usleep(rng() % 40000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(restored) << "no restore completed within 60 s, round " << round << ", status " << status;
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended on its own, status " << status;
    int value = 0;
    while (read(fds[0], &value, sizeof(value)) == sizeof(value)) completed = value;
    close(fds[0]);

    FolderFiles live = ReadFolder(save);
    const FolderFiles before = DataSet(completed);
    const FolderFiles after = DataSet(completed + 1);
    if (live != before && live != after) {
      ++mixed;
      // Interrupted during the swap: the copies of that restore are complete.
      EXPECT_EQ(ReadFolder(save + "/restore_before/" + Tag(completed + 1)), before) << "round " << round;
    }
    // The next start settles the restore from its journal: one whole set.
    saveload::RestoreFileOpsReal ops;
    const std::int32_t settled = SettleInterruptedRestore(ops, save + "/backup_work");
    EXPECT_NE(settled, -1) << "round " << round;
    live = ReadFolder(save);
    EXPECT_TRUE(live == before || live == after) << "round " << round << " settled " << settled;
    EXPECT_FALSE(std::filesystem::exists(save + "/backup_work/" + kRestoreJournalName)) << "round " << round;
    EXPECT_EQ(SettleInterruptedRestore(ops, save + "/backup_work"), 0) << "round " << round;
  }
  std::printf("rounds killed during a swap: %d\n", mixed);
}

}  // namespace
}  // namespace torvex::test
