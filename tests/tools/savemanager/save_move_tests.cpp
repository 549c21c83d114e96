// A move of the save data killed at random moments: after every kill the
// game's view (through the redirect or the default folder) must hold the
// whole set, and the manager's next start must finish or undo the move and
// leave no temporary file behind.
#include "tools/savemanager/save_move.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "platform/files.h"
#include "tools/savemanager/manager_test_fixture.h"
#include "tools/savemanager/redirect_stub.h"

namespace fs = std::filesystem;
using namespace torvex_tools::savemanager;
using namespace torvex_tools::savemanager::testing;

namespace {

// The kill: at the chosen step of the file layer's writers, a timer is set
// that ends the process (SIGALRM, no handler) a moment later, or at once.
int g_steps_seen = 0;
int g_kill_step = 0;
long g_kill_delay_us = 0;
bool CountAndKillStep(torvex::FileStep, std::string_view) {
  if (++g_steps_seen != g_kill_step) return true;
  if (g_kill_delay_us == 0) raise(SIGKILL);
  itimerval timer{};
  timer.it_value.tv_usec = g_kill_delay_us;
  setitimer(ITIMER_REAL, &timer, nullptr);
  return true;
}

class SaveMoveTest : public ManagerTest {
 protected:
  void SetUp() override {
    ManagerTest::SetUp();
    m_default = m_root / "appdata/B/G/save/";
    m_custom = m_root / "elsewhere/B/G/save/";
    std::mt19937 random(150);
    m_set["systemdata.dat"] = "SDAT system data";
    for (int i = 1; i <= 119; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "save%03d.dat", i);
      m_set[name] = std::string(200 + random() % 12000, static_cast<char>('a' + i % 26));
    }
    for (int i = 1; i <= 30; ++i) m_set["thumb/t" + std::to_string(i) + ".png"] = std::string(3000, static_cast<char>(i));
  }
  void Fill(const fs::path& folder) {
    for (const auto& [name, bytes] : m_set) WriteText(folder / name, bytes);
  }
  // The folder the game reads: the redirect's target, else the default folder.
  fs::path View() const {
    std::string target;
    if (ReadRedirectStub((m_default / "systemdata.dat").string(), true, &target)) return fs::path(target);
    return m_default;
  }
  // Files of the set missing from or different in `folder`.
  int Lost(const fs::path& folder) const {
    int lost = 0;
    for (const auto& [name, bytes] : m_set) {
      if (!fs::is_regular_file(folder / name) || ReadText(folder / name) != bytes) ++lost;
    }
    return lost;
  }
  static int TempFiles(const fs::path& root) {
    int count = 0;
    if (!fs::exists(root)) return 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string name = entry.path().filename().string();
      if (!torvex::AtomicWriteTempTarget(name).empty() || name.find(".ostrel-old") != std::string::npos) ++count;
    }
    return count;
  }
  static std::size_t FileCount(const fs::path& root) {
    std::size_t count = 0;
    if (!fs::exists(root)) return 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) count += entry.is_regular_file() ? 1 : 0;
    return count;
  }
  // Runs the move in a child process that dies a moment after the file
  // layer's `step`-th write step; answers whether it died before its end.
  static bool RunKilled(const SaveMovePlan& plan, int step, long delay_us) {
    const pid_t pid = fork();
    if (pid == 0) {
      g_steps_seen = 0;
      g_kill_step = step;
      g_kill_delay_us = delay_us;
      torvex::SetFileFaultHook(&CountAndKillStep);
      std::string message;
      MoveSaveData(plan, &message);
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    torvex::InvalidatePathCache();
    return WIFSIGNALED(status);
  }
  // The number of write steps of one move.
  static int CountSteps(const SaveMovePlan& plan) {
    g_steps_seen = 0;
    g_kill_step = 0;
    torvex::SetFileFaultHook(&CountAndKillStep);
    std::string message;
    EXPECT_EQ(MoveSaveData(plan, &message), SaveMoveResult::kMoved) << message;
    torvex::SetFileFaultHook(nullptr);
    return g_steps_seen;
  }

  fs::path m_default;
  fs::path m_custom;
  std::map<std::string, std::string> m_set;
};

TEST_F(SaveMoveTest, KilledAtRandomMomentsTheGameAlwaysSeesTheWholeSet) {
  SaveMovePlan away;  // the default folder to a folder of the player's
  away.source = m_default.string();
  away.target = m_custom.string();
  away.defaultFolder = m_default.string();
  away.redirect = RedirectStep::kWriteStub;
  SaveMovePlan back;  // and back, replacing the stub
  back.source = m_custom.string();
  back.target = m_default.string();
  back.defaultFolder = m_default.string();
  back.redirect = RedirectStep::kRemoveStub;
  back.overwriteApproved = true;
  const auto prepare = [&](bool going_away) {
    fs::remove_all(m_root / "appdata");
    fs::remove_all(m_root / "elsewhere");
    if (going_away) {
      Fill(m_default);
    } else {
      Fill(m_custom);
      ASSERT_TRUE(WriteRedirectStub((m_default / "systemdata.dat").string(), m_custom.string()));
    }
    torvex::InvalidatePathCache();
  };

  // How many write steps one move makes, each way.
  int steps[2];
  for (int way = 0; way < 2; ++way) {
    prepare(way == 0);
    steps[way] = CountSteps(way == 0 ? away : back);
    ASSERT_EQ(Lost(way == 0 ? m_custom : m_default), 0);
    ASSERT_GT(steps[way], 150);
  }

  std::mt19937 random(34120);
  std::map<std::string, int> outcomes;
  int trials = 0;
  int lost_trials = 0;
  for (int trial = 0; trial < 33; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const bool going_away = trial % 2 == 0;
    const SaveMovePlan& plan = going_away ? away : back;
    prepare(going_away);
    // Any moment of the move: after a random write step, at once or up to
    // a few milliseconds later (after the last step: while the source is
    // emptied).
    // Every third trial picks one of the last steps, where the redirect
    // changes and the clean-up begins.
    const int total = steps[going_away ? 0 : 1];
    const int first = trial % 3 == 2 ? total - 12 : 1;
    const int step = first + static_cast<int>(random() % static_cast<unsigned>(total - first + 1));
    const long delay_us = trial % 4 == 0 ? 0 : static_cast<long>(random() % 3000);
    const bool killed = RunKilled(plan, step, step == total ? delay_us * 5 : delay_us);
    ++trials;
    const fs::path seen = View();
    const int lost = Lost(seen);
    if (lost != 0) ++lost_trials;
    EXPECT_EQ(lost, 0) << "the game sees " << seen;
    const bool switched = fs::equivalent(seen, plan.target);
    ++outcomes[!killed ? "ended" : switched ? "killed, new view" : "killed, old view"];

    // The next start of the manager.
    std::string report;
    FinishInterruptedMove(m_default.string(), &report);
    EXPECT_FALSE(fs::exists(m_default / kMoveRecordName)) << report;
    const fs::path after = View();
    EXPECT_EQ(Lost(after), 0) << report;
    EXPECT_TRUE(fs::equivalent(after, plan.target)) << report;
    EXPECT_EQ(TempFiles(m_root / "appdata") + TempFiles(m_root / "elsewhere"), 0) << report;
    // The source is emptied: only the stub stays in a default folder left behind.
    EXPECT_EQ(FileCount(plan.source), going_away ? 1u : 0u) << report;
  }
  std::printf("save move kills: %d trials; killed, old view %d; killed, new view %d; ended %d; lost: %d\n", trials,
              outcomes["killed, old view"], outcomes["killed, new view"], outcomes["ended"], lost_trials);
  EXPECT_GE(outcomes["killed, old view"] + outcomes["killed, new view"], 30);
  EXPECT_GE(outcomes["killed, old view"], 5);
  EXPECT_GE(outcomes["killed, new view"], 1);
}

}  // namespace
