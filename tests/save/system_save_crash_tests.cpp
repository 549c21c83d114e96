// A child process that saves over and over is killed at random moments; the
// system save must stay readable and hold at least the last completed save.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "runtime/save/system/system_save_sections.h"
#include "save_test_support.h"

namespace torvex::test {
namespace {

class SystemSaveCrash : public SaveTest {};

// Child: saves the counter 1, 2, 3 ... and reports each completed save on
// the pipe. Never returns.
[[noreturn]] void SaveForever(int report_fd, int mode, std::int32_t start) {
  SetSaveDataMode(mode);
  for (std::int32_t counter = start;; ++counter) {
    std::vector<SavedVar> vars = {{"config.counter", counter}, {"config.padding", counter * 7}};
    if (!SaveGameConfigVars(vars)) _exit(3);
    if (!SaveReadFlags(std::vector<std::uint64_t>(static_cast<std::size_t>(counter % 50), 0x5A5Au))) _exit(4);
    if (write(report_fd, &counter, sizeof(counter)) != sizeof(counter)) _exit(5);
  }
}

std::int32_t StoredCounter(bool* readable) {
  InvalidateSystemSaveCache(true);
  std::vector<SavedVar> vars;
  *readable = LoadGameConfigVars(&vars);
  for (const SavedVar& var : vars) {
    if (var.name == "config.counter") return var.value;
  }
  return 0;
}

TEST_F(SystemSaveCrash, KilledWhileSavingNeverLeavesABrokenOrOlderFile) {
  std::mt19937 rng(20240611);
  std::int32_t last_seen = 0;  // counter held by the file after the last round
  const int modes[] = {kWriteModeText, kWriteModeCompressed, kWriteModeCrypto};
  for (int round = 0; round < 45; ++round) {
    const int mode = modes[round % 3];
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      SaveForever(fds[1], mode, last_seen + 1);
    }
    close(fds[1]);
    // The kill lands at a random moment after the child's first completed
    // save, however slow the machine (sanitizers, a loaded CI host).
    std::int32_t completed = 0;
    pollfd first{fds[0], POLLIN, 0};
    const bool saved = poll(&first, 1, 60000) == 1 && read(fds[0], &completed, sizeof(completed)) == sizeof(completed);
    if (saved) usleep(rng() % 25000);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(saved) << "no save completed within 60 s, round " << round << ", status " << status;
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended on its own, status " << status;
    std::int32_t value = 0;
    while (read(fds[0], &value, sizeof(value)) == sizeof(value)) completed = value;
    close(fds[0]);

    bool readable = false;
    const std::int32_t stored = StoredCounter(&readable);
    ASSERT_TRUE(readable) << "round " << round;
    // Never older than the last completed save, at most the one in flight.
    EXPECT_GE(stored, std::max(completed, last_seen)) << "round " << round;
    EXPECT_LE(stored, completed ? completed + 1 : last_seen + 1) << "round " << round;
    last_seen = stored;
  }
  EXPECT_GT(last_seen, 0);
  EXPECT_TRUE(FilesStartingWith("systemdata.dat.bad-").empty());
}

}  // namespace
}  // namespace torvex::test
