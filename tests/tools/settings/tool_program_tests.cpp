// The tools' program helpers: the report switch, the single-instance lock
// and the scan for programs running from the game folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "tests/tools/settings/sleeping_programs.h"
#include "tools/settings/running_programs.h"
#include "tools/settings/saveid_report_option.h"
#include "tools/settings/single_instance.h"

namespace torvex_tools {
namespace {

namespace fs = std::filesystem;

// An argument counts when it starts with "--saveid-report=" in whatever letter case, and the text
// after the equals sign comes back unchanged, spaces and backslashes included. With two such
// switches the first wins: "a b.txt" is returned and "second" is ignored.
TEST(SaveIdReportOptionTest, FirstSwitchAfterTheProgramNameInAnyCase) {
  struct Case {
    std::vector<std::string> arguments;
    // nullopt means that no switch was given, an empty string that the switch was there with
    // nothing after its equals sign.
    std::optional<std::string> file;
  } cases[] = {
      {{"Ostrel"}, std::nullopt},
      {{"Ostrel", "--saveid-report=r.txt"}, "r.txt"},
      {{"Ostrel", "--SAVEID-REPORT="}, ""},
      {{"Ostrel", "--Saveid-Report=a b.txt", "--saveid-report=second"}, "a b.txt"},
      {{"Ostrel", "x", "--saveid-report=C:\\r.txt"}, "C:\\r.txt"},
      // The program name itself is never the switch; neither is a prefix of it.
      {{"--saveid-report=name"}, std::nullopt},
      {{"Ostrel", "--saveid-report", "--saveid-repor=x", "-saveid-report=x"}, std::nullopt},
  };
  for (const Case& c : cases) {
    // The last argument labels a failure, so a case needs at least the program name in its list.
    EXPECT_EQ(FindSaveIdReportOption(c.arguments), c.file) << c.arguments.back();
  }
}

// Gives each test a fresh folder for its lock files, so a lock held by another run on the same
// machine cannot change the results.
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so the pattern must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/single_instance_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { fs::remove_all(m_dir); }
  SingleInstanceResult Take(SingleInstanceLock& lock, const char* name) { return AcquireToolLock(lock, name, m_dir); }
  std::string m_dir;
};

TEST_F(SingleInstanceTest, SecondHolderRefusedUntilTheFirstLetsGo) {
  SingleInstanceLock first;
  ASSERT_EQ(Take(first, "TORVEX.Test.SingleInstance"), SingleInstanceResult::kAcquired);
  EXPECT_TRUE(fs::exists(m_dir + "/TORVEX.Test.SingleInstance.lock"));
  // This lock object lives in the same process as the first, so the refusal has to hold between
  // objects and not just between processes.
  SingleInstanceLock second;
  EXPECT_EQ(Take(second, "TORVEX.Test.SingleInstance"), SingleInstanceResult::kAlreadyRunning);
  EXPECT_FALSE(second.held());
  // The name chooses the lock file, so another name is free in the same folder while the first is
  // held.
  SingleInstanceLock other_name;
  EXPECT_EQ(Take(other_name, "TORVEX.Other.SingleInstance"), SingleInstanceResult::kAcquired);

  // Another process sees the lock too, and gets it once it is free.
  auto child_result = [this] {
    // The child hands back the enum value as its exit status, which carries eight bits. _exit
    // skips destructors and exit handlers, so the child does not clean up its copies of the test's
    // objects, and its own lock is freed by the end of the process.
    const pid_t pid = fork();
    if (pid == 0) {
      SingleInstanceLock lock;
      _exit(static_cast<int>(Take(lock, "TORVEX.Test.SingleInstance")));
    }
    int status = 0;
    // Once this returns the child is gone, and a lock that it took is free for the next attempt.
    waitpid(pid, &status, 0);
    // A child that did not exit normally gives kUnavailable, which neither check below accepts.
    return WIFEXITED(status) ? static_cast<SingleInstanceResult>(WEXITSTATUS(status))
                             : SingleInstanceResult::kUnavailable;
  };
  EXPECT_EQ(child_result(), SingleInstanceResult::kAlreadyRunning);
  first.Release();
  EXPECT_EQ(child_result(), SingleInstanceResult::kAcquired);
  // An object that was refused before can be used again, and the lock taken by the second child
  // has not outlived it.
  EXPECT_EQ(Take(second, "TORVEX.Test.SingleInstance"), SingleInstanceResult::kAcquired);
}

TEST_F(SingleInstanceTest, UnavailableWithoutASafePlace) {
  SingleInstanceLock lock;
  // A planted link is never followed.
  fs::create_symlink(m_dir + "/elsewhere", m_dir + "/TORVEX.Link.SingleInstance.lock");
  EXPECT_EQ(Take(lock, "TORVEX.Link.SingleInstance"), SingleInstanceResult::kUnavailable);
  // The link's target did not exist beforehand; opening the lock file through the link with
  // creation allowed would have made it.
  EXPECT_FALSE(fs::exists(m_dir + "/elsewhere"));
  // The name becomes part of a path, so one with a separator could put the lock file outside the
  // given folder.
  EXPECT_EQ(Take(lock, "../escape"), SingleInstanceResult::kUnavailable);
  EXPECT_FALSE(lock.held());
}

// The match is on the start of the name: "ostrel-old" passes, while "Kelvan" is one letter short
// and "MyOstrel" has the tool name in the wrong place.
TEST(ToolProgramNameTest, PrefixesWithoutCase) {
  for (const char* name : {"Kelvane", "kelvane", "KELVANE.exe", "Ostrel", "ostrel-old", "Brannock", "brannock2"}) {
    EXPECT_TRUE(IsToolProgramName(name)) << name;
  }
  for (const char* name : {"torvex", "Kelvan", "MyOstrel", "game", ""}) {
    EXPECT_FALSE(IsToolProgramName(name)) << name;
  }
}

// Starts real processes from folders below a fresh temporary one. m_programs is destroyed with the
// fixture object, which happens after TearDown has removed that folder.
class RunningProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/running_programs_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
  }
  void TearDown() override { fs::remove_all(m_dir); }
  void Start(const fs::path& folder, const std::string& name) { m_programs.Start(folder, name); }
  void WaitUntilRunning() { m_programs.WaitUntilRunning(); }

  std::string m_dir;
  testing::SleepingPrograms m_programs;
};

// Seven processes give two names. The duplicate "game" is merged, both tools are left out whatever
// their letter case, and programs in the subfolder and in the neighbouring folder do not count.
// The vectors are compared in order, so "game" must come before "launcher".
TEST_F(RunningProgramsTest, ProgramsOfTheFolderOnlyToolsLeftOut) {
  const fs::path game = fs::path(m_dir) / "Game";
  Start(game, "game");
  Start(game, "game");  // two processes, one name
  Start(game, "launcher");
  Start(game, "Kelvane");
  Start(game, "ostrel");
  Start(game / "sub", "deeper");
  Start(fs::path(m_dir) / "Other", "game2");
  // Starting a process returns before its program is necessarily in place, so the scan has to wait
  // for this.
  WaitUntilRunning();
  const std::vector<std::string> expected = {"game", "launcher"};
  EXPECT_EQ(ListProgramsRunningIn(game.string()), expected);
  EXPECT_EQ(ListProgramsRunningIn(game.string() + "/"), expected);
  // Folder text case is not significant, as on the game's home platform.
  EXPECT_EQ(ListProgramsRunningIn(m_dir + "/GAME"), expected);
  // The parent folder holds programs only in its subfolders, which gives an empty list just as an
  // empty folder name does.
  EXPECT_TRUE(ListProgramsRunningIn(m_dir).empty());
  EXPECT_TRUE(ListProgramsRunningIn("").empty());
}

// On Linux the path of a running executable whose file was removed is shown with " (deleted)" at
// its end; the listed name must still be plain "game".
TEST_F(RunningProgramsTest, AReplacedExecutableStillCounts) {
  const fs::path game = fs::path(m_dir) / "Game";
  Start(game, "game");
  WaitUntilRunning();
  fs::remove(game / "game");
  EXPECT_EQ(ListProgramsRunningIn(game.string()), std::vector<std::string>{"game"});
}

TEST(ToolProgram, ReportFileStartsWithTheByteOrderMark) {
  // The process id keeps runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("tool_program_" + std::to_string(getpid()));
  fs::create_directories(dir);
  // Binary mode keeps the mark and the CR LF pairs as they are on disk.
  auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(WriteSaveIdReportText((dir / "empty.txt").string(), ""), kReportWritten);
  EXPECT_EQ(read(dir / "empty.txt"), "\xEF\xBB\xBF");
  // The old text has 31 bytes and the new report 7 (three for the mark, four for the line), so a
  // writer that did not truncate would leave old text behind. The temporary stream closes at the
  // end of this statement, before the report is written.
  std::ofstream(dir / "long.txt") << "an older and much longer report";
  EXPECT_EQ(WriteSaveIdReportText((dir / "long.txt").string(), "ID\r\n"), kReportWritten);
  EXPECT_EQ(read(dir / "long.txt"), "\xEF\xBB\xBFID\r\n");
  EXPECT_EQ(WriteSaveIdReportText("", "x"), kReportNoFileName);
  // A missing parent folder is not created, and a path that is itself a folder fails in the same
  // way.
  EXPECT_EQ(WriteSaveIdReportText((dir / "missing/r.txt").string(), "x"), kReportNotWritten);
  EXPECT_EQ(WriteSaveIdReportText(dir.string(), "x"), kReportNotWritten);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace torvex_tools
