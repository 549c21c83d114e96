// Child processes swap slots, push series saves, write the resume point and
// copy the save folder over and over and are killed at random moments. After
// every kill each save is whole and either where it was before the operation
// or where the operation puts it, and the start-up tidying leaves no
// temporary file behind.
// TORVEX_KILL_ROUNDS sets the kills per operation (20 by default; the manual
// script tests/save/kill_test_full.sh runs 200).
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>

#include "runtime/save/save_folder_leftovers.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/save/slots/save_slot_file.h"
#include "runtime/save/slots/slot_operations.h"
#include "runtime/save/slots/slot_series.h"
#include "save_test_support.h"

namespace torvex {
namespace {

int Rounds() {
  const char* text = std::getenv("TORVEX_KILL_ROUNDS");
  const int rounds = text != nullptr ? std::atoi(text) : 0;
  return rounds > 0 ? rounds : 20;
}

// Runs `step` (given 1, 2, 3 ...) in a child that reports each finished step
// on a pipe, and kills the child at a random moment up to `spread_us` after
// its first report (or after its start), and after `ready` answers true when
// it is given. Answers the number of steps reported, -1 on a failure; one
// more step may have finished unreported.
int RunAndKill(const std::function<bool(int)>& step, std::mt19937* rng, int spread_us, bool after_first = true,
               const std::function<bool()>& ready = {}) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    close(fds[0]);
    for (int n = 1;; ++n) {
      if (!step(n)) _exit(3);
      if (write(fds[1], &n, sizeof(n)) != sizeof(n)) _exit(4);
    }
  }
  close(fds[1]);
  int reported = 0;
  pollfd first{fds[0], POLLIN, 0};
  const bool started =
      !after_first || (poll(&first, 1, 60000) == 1 && read(fds[0], &reported, sizeof(reported)) == sizeof(reported));
  bool waited = started;
  for (int tries = 0; waited && ready && !ready(); ++tries) {
    if (tries == 60000) waited = false;
    usleep(1000);
  }
  if (waited) usleep(static_cast<useconds_t>((*rng)() % static_cast<unsigned>(spread_us)));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  int value = 0;
  while (read(fds[0], &value, sizeof(value)) == sizeof(value)) reported = value;
  close(fds[0]);
  return waited && WIFSIGNALED(status) ? reported : -1;
}

class SaveKill : public test::SaveTest {
 protected:
  void SetUp() override {
    SaveTest::SetUp();
    EnsureSaveFolderExists();
  }
  void TearDown() override {
    ClearSaveSeriesForTests();
    SaveTest::TearDown();
  }

  // The "who" text of a slot, "-" for no file, "broken" for one that does
  // not load.
  static std::string Who(int slot) {
    if (!FileExists(GetSaveSlotPath(slot))) return "-";
    SaveBlob blob;
    if (!LoadSaveSlotBlob(slot, &blob)) return "broken";
    return GetSaveSlotValue(slot, "who");
  }
  static std::string ScriptOf(int slot) {
    if (!FileExists(GetSaveSlotPath(slot))) return "-";
    SaveBlob blob;
    return LoadSaveSlotBlob(slot, &blob) ? blob.scenarioPath : "broken";
  }
  // Names in the save folder other than the expected ones.
  std::vector<std::string> StrayFiles(const std::set<std::string>& expected) const {
    std::vector<std::string> stray;
    for (const std::string& path : ListFiles(GetSaveFolderPath())) {
      const std::string name = GetFileName(path);
      if (expected.count(name) == 0) stray.push_back(name);
    }
    return stray;
  }
  std::set<std::string> SlotNames(std::initializer_list<int> slots) const {
    std::set<std::string> names = {"systemdata.dat", "systemdata.dat.bak"};
    for (const int slot : slots) names.insert(GetFileName(GetSaveSlotPath(slot)));
    return names;
  }
};

// Two saves swapped, and one save swapped with an empty slot: after every
// kill the two slots hold the same saves as before, in either order.
TEST_F(SaveKill, SwapsKeepEverySave) {
  const struct {
    int a, b;
    const char* who_a;
    const char* who_b;  // empty: no file
  } cases[] = {{0, 1, "A", "B"}, {2, 3, "C", ""}};
  std::mt19937 rng(551);
  for (const auto& c : cases) {
    ASSERT_TRUE(SetSaveSlotValue(c.a, "who", c.who_a));
    if (*c.who_b != '\0') {
      ASSERT_TRUE(SetSaveSlotValue(c.b, "who", c.who_b));
    }
    const std::multiset<std::string> saves = {c.who_a, *c.who_b != '\0' ? c.who_b : "-"};
    for (int round = 0; round < Rounds(); ++round) {
      ASSERT_GE(RunAndKill([&](int) { return SwapSlots(c.a, c.b); }, &rng, 20000), 0) << round;
      const std::multiset<std::string> held = {Who(c.a), Who(c.b)};
      ASSERT_EQ(held, saves) << "slots " << c.a << ", " << c.b << " round " << round << ": " << Who(c.a) << " "
                             << Who(c.b);
      TidySaveFolderLeftovers(GetSaveFolderPath());
      ASSERT_EQ(StrayFiles(SlotNames({0, 1, 2, 3})), std::vector<std::string>()) << round;
    }
  }
}

// Pushes "s<n>" into the series at slots 10..12. After `done` finished pushes
// the slots hold s<done>, s<done-1>, s<done-2>; the push in flight may have
// moved each save one slot on, and may have put s<done+1> in slot 10.
TEST_F(SaveKill, SeriesOfThreeLosesNoSave) {
  SetSaveSeries("quicksave", 10, 3);
  int done = 0;
  auto push = [](int n) { return SaveSeries("quicksave", "s" + std::to_string(n), "*l", {}, 0); };
  for (; done < 3; ++done) ASSERT_TRUE(push(done + 1));
  std::mt19937 rng(553);
  for (int round = 0; round < Rounds(); ++round) {
    const int base = done;
    const int reported = RunAndKill([&](int n) { return push(base + n); }, &rng, 20000);
    ASSERT_GE(reported, 1) << round;
    const int c = base + reported;
    std::map<std::string, int> where;
    for (int slot = 10; slot < 13; ++slot) {
      const std::string script = ScriptOf(slot);
      ASSERT_NE(script, "broken") << "round " << round << " slot " << slot;
      if (script == "-") continue;
      ASSERT_EQ(where.count(script), 0u) << "round " << round << ": " << script << " twice";
      where[script] = slot;
    }
    auto at = [&](int n) { return where.count("s" + std::to_string(n)) ? where["s" + std::to_string(n)] : -1; };
    const std::string state = "round " + std::to_string(round) + " done " + std::to_string(c) + ": " +
                              ScriptOf(10) + " " + ScriptOf(11) + " " + ScriptOf(12);
    EXPECT_TRUE(at(c + 1) == -1 || at(c + 1) == 10) << state;
    EXPECT_TRUE(at(c) == 10 || at(c) == 11) << state;
    EXPECT_TRUE(at(c - 1) == 11 || at(c - 1) == 12) << state;
    EXPECT_TRUE(at(c - 2) == -1 || at(c - 2) == 12) << state;
    int known = 0;
    for (int n = c - 2; n <= c + 1; ++n) known += at(n) >= 0 ? 1 : 0;
    ASSERT_EQ(known, static_cast<int>(where.size())) << "a save of no push of this round: " << state;

    // Start-up finishes a push that had begun, or forgets it.
    TidySaveFolderLeftovers(GetSaveFolderPath());
    done = ScriptOf(10) == "s" + std::to_string(c + 1) ? c + 1 : c;
    EXPECT_EQ(ScriptOf(10), "s" + std::to_string(done)) << state;
    EXPECT_EQ(ScriptOf(11), "s" + std::to_string(done - 1)) << state;
    EXPECT_EQ(ScriptOf(12), "s" + std::to_string(done - 2)) << state;
    ASSERT_EQ(StrayFiles(SlotNames({10, 11, 12})), std::vector<std::string>()) << state;
  }
}

// Set in a child: the resume-point write of this number stops for good
// before the step named, its temporary file made (kWrite) or filled (kRename).
int g_stop_write = 0;
int g_writes = 0;
FileStep g_stop_step = FileStep::kWrite;

bool StopInsideWrite(FileStep step, std::string_view path) {
  if (step == FileStep::kCreateTemp && IsQuickResumeFileName(path)) ++g_writes;
  if (step == g_stop_step && g_writes == g_stop_write) {
    for (;;) pause();
  }
  return true;
}

// The resume point is written unflushed, over and over: every kill leaves
// the file of the last finished write or of the one in flight, whole. Half
// the kills stop a write of the half-megabyte file that has made its
// temporary file (empty or filled, not yet renamed); the others land
// anywhere in the loop.
TEST_F(SaveKill, ResumePointIsOldOrNewWhole) {
  ResumeVariables vars;
  for (int i = 0; i < 20000; ++i) vars["variable_number_" + std::to_string(i)] = i;
  const std::string folder = GetSaveFolderPath();
  const auto temp_left = [&] {
    for (const std::string& path : ListFiles(folder)) {
      if (IsAtomicWriteTempName(GetFileName(path), "quickresume.dat")) return true;
    }
    return false;
  };
  std::mt19937 rng(555);
  std::uint32_t last = 0;
  int inside = 0;
  const int kills = 2 * Rounds();
  for (int round = 0; round < kills; ++round) {
    const bool stop = round % 2 == 0;
    const std::uint32_t base = last;
    const int reported = RunAndKill(
        [&](int n) {
          if (n == 1 && stop) {
            g_stop_write = 2;
            g_stop_step = rng() % 2 == 0 ? FileStep::kWrite : FileStep::kRename;
            SetFileFaultHook(&StopInsideWrite);
          }
          return SaveQuickResumeState("scenario/s" + std::to_string(base + n) + ".txt", "*l", vars, base + n);
        },
        &rng, stop ? 2000 : 20000, true, stop ? std::function<bool()>(temp_left) : std::function<bool()>());
    ASSERT_GE(reported, 1) << round;
    if (temp_left()) ++inside;
    ResumeState state;
    ASSERT_TRUE(LoadQuickResume(&state)) << "round " << round << ": the resume point does not load";
    const std::uint32_t done = base + static_cast<std::uint32_t>(reported);
    EXPECT_TRUE(state.lineIndex == done || (!stop && state.lineIndex == done + 1))
        << "round " << round << ": line " << state.lineIndex << " after " << done << " writes";
    EXPECT_EQ(state.scriptPath, "scenario/s" + std::to_string(state.lineIndex) + ".txt") << round;
    EXPECT_EQ(state.variables, vars) << round;
    last = state.lineIndex;
    TidySaveFolderLeftovers(folder);
    ASSERT_EQ(StrayFiles({"quickresume.dat"}), std::vector<std::string>()) << round;
  }
  EXPECT_GE(inside, kills / 2) << "kills that stopped a write with its temporary file made";
  RecordProperty("inside_a_write", inside);
  std::printf("%d of %d kills stopped a write of the resume point\n", inside, kills);
}

// A folder of saves copied into a new save folder: a copy cut short leaves
// whole files only, and the next start finishes it.
TEST_F(SaveKill, FolderCopyIsWholeAndFinishedAtTheNextStart) {
  const std::string from = m_root + "/old_saves";
  const std::string to = m_root + "/new_saves";
  std::mt19937 rng(554);
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (int i = 0; i < 24; ++i) {
    std::vector<std::uint8_t> bytes(16384 + 4096 * static_cast<std::size_t>(i));
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    char name[32];
    std::snprintf(name, sizeof(name), i % 4 == 3 ? "sub/save%03d.dat" : "save%03d.dat", i);
    ASSERT_TRUE(CreateDirectoryTree(GetParentPath(from + "/" + name)));
    WriteBytes(from + "/" + name, bytes);
    files[name] = std::move(bytes);
  }
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(CopyFolderTree(from, to));
  const int copy_us = static_cast<int>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());
  std::filesystem::remove_all(to);

  int cut_short = 0;
  for (int round = 0; round < Rounds(); ++round) {
    ASSERT_GE(RunAndKill(
                  [&](int) {
                    CopyFolderTree(from, to);
                    pause();
                    return true;
                  },
                  &rng, std::max(copy_us * 2, 100), false),
              0);
    int missing = 0;
    for (const auto& [name, bytes] : files) {
      if (!FileExists(to + "/" + name)) {
        ++missing;
        continue;
      }
      ASSERT_EQ(ReadBytes(to + "/" + name), bytes) << "round " << round << ": " << name << " cut short";
    }
    if (missing > 0) ++cut_short;
    // The next start finishes a marked copy; without the mark no file had
    // been copied yet, and the migration simply runs again.
    if (!ResumeFolderCopy(to)) {
      ASSERT_TRUE(missing == 0 || missing == static_cast<int>(files.size())) << "round " << round;
      if (missing > 0) {
        ASSERT_TRUE(CopyFolderTree(from, to));
      }
    }
    for (const auto& [name, bytes] : files) ASSERT_EQ(ReadBytes(to + "/" + name), bytes) << round << " " << name;
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(to)) {
      if (entry.is_regular_file()) left.insert(std::filesystem::relative(entry.path(), to).string());
    }
    ASSERT_EQ(left.size(), files.size()) << "round " << round << ": a mark or temporary file stayed";
    std::filesystem::remove_all(to);
  }
  RecordProperty("cut_short", cut_short);
  std::printf("the folder copy was cut short by %d of %d kills\n", cut_short, Rounds());
}

}  // namespace
}  // namespace torvex
