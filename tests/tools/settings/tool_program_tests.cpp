#include "tools/settings/tool_program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace torvex_tools;

namespace {

TEST(ToolProgram, FindsTheFirstReportSwitchInAnyCase) {
  struct Case {
    std::vector<std::string> args;
    bool found;
    std::string path;
  };
  const std::vector<Case> cases = {
      {{"Kelvane"}, false, ""},
      {{"Kelvane", "--other", "report.txt"}, false, ""},
      {{"--saveid-report=program.txt"}, false, ""},  // the program name is never a switch
      {{"Kelvane", "--saveid-report=a.txt"}, true, "a.txt"},
      {{"Kelvane", "--SAVEID-Report=B.txt"}, true, "B.txt"},
      {{"Kelvane", "x", "--saveid-report=first.txt", "--saveid-report=second.txt"}, true, "first.txt"},
      {{"Kelvane", "--saveid-report="}, true, ""},
      {{"Kelvane", "--saveid-report"}, false, ""},
  };
  for (const Case& c : cases) {
    std::string path = "stale";
    EXPECT_EQ(FindSaveIdReportSwitch(c.args, &path), c.found) << c.args.back();
    EXPECT_EQ(path, c.path);
  }
}

TEST(ToolProgram, ReportFileStartsWithTheByteOrderMark) {
  const fs::path dir = fs::temp_directory_path() / ("tool_program_" + std::to_string(getpid()));
  fs::create_directories(dir);
  auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(WriteSaveIdReportFile((dir / "empty.txt").string(), u""), kReportWritten);
  EXPECT_EQ(read(dir / "empty.txt"), "\xEF\xBB\xBF");
  std::ofstream(dir / "long.txt") << "an older and much longer report";
  EXPECT_EQ(WriteSaveIdReportFile((dir / "long.txt").string(), u"ID\r\n"), kReportWritten);
  EXPECT_EQ(read(dir / "long.txt"), "\xEF\xBB\xBFID\r\n");
  EXPECT_EQ(WriteSaveIdReportFile("", u"x"), kReportNoFileName);
  EXPECT_EQ(WriteSaveIdReportFile((dir / "missing/r.txt").string(), u"x"), kReportNotWritten);
  EXPECT_EQ(WriteSaveIdReportFile(dir.string(), u"x"), kReportNotWritten);
  fs::remove_all(dir);
}

TEST(ToolProgram, FindsAGameRunningFromTheFolder) {
  const fs::path dir = fs::temp_directory_path() / ("tool_program_game_" + std::to_string(getpid()));
  fs::create_directories(dir / "Game");
  fs::create_directories(dir / "Other");
  fs::copy_file("/bin/sleep", dir / "Game/MyGame");
  fs::copy_file("/bin/sleep", dir / "Game/Ostrel");
  std::string name = "stale";
  EXPECT_FALSE(FinhovnningGame((dir / "Game").string(), &name));
  EXPECT_EQ(name, "");

  // Starts the program and waits until the process runs it.
  auto start = [](const fs::path& exe) {
    const pid_t pid = fork();
    if (pid == 0) {
      execl(exe.c_str(), exe.c_str(), "30", static_cast<char*>(nullptr));
      _exit(127);
    }
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    for (int i = 0; i < 1000; ++i) {
      std::error_code error;
      if (fs::read_symlink(link, error) == exe) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pid;
  };
  const pid_t tool = start(dir / "Game/Ostrel");
  // The maker's tools in the folder are not the game.
  EXPECT_FALSE(FinhovnningGame((dir / "Game").string(), &name));
  const pid_t game = start(dir / "Game/MyGame");
  EXPECT_TRUE(FinhovnningGame((dir / "GAME/").string(), &name));
  EXPECT_EQ(name, "MyGame");
  EXPECT_FALSE(FinhovnningGame((dir / "Other").string(), &name));
  for (pid_t pid : {tool, game}) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  fs::remove_all(dir);
}

}  // namespace
