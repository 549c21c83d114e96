// The torvex program on an X server that answers the display check and then
// refuses the toolkit's own connection, as a server does that resets between
// the two: the start ends with the one documented line and exit status 1,
// never with the toolkit's abort and a crash log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "fake_x_server.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ToolkitStart, ARefusedToolkitConnectionEndsWithTheDocumentedLine) {
  torvex::testing::FakeXServer server;
  ASSERT_FALSE(server.display().empty()) << "no free display number";
  char pattern[] = "/tmp/torvex_toolkit_start_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path work = pattern;
  const fs::path game = work / "game";
  fs::create_directories(game / "script" / "system");
  fs::create_directories(work / "home");
  fs::create_directories(work / "run");
  fs::permissions(work / "run", fs::perms::owner_all);
  std::ofstream(game / "script" / "startup.txt") << "// start\n";
  std::ofstream(game / "script" / "system" / "Config.txt") << "// config\n";
  // The program looks for its game beside itself.
  std::error_code error;
  fs::create_hard_link(TORVEX_GAME_PROGRAM, game / "torvex", error);
  if (error) fs::copy_file(TORVEX_GAME_PROGRAM, game / "torvex");

  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (name != "QT_QPA_PLATFORM" && name != "DISPLAY" && name != "WAYLAND_DISPLAY" && name != "HOME" &&
        name != "XDG_RUNTIME_DIR" && name != "TORVEX_RUNMODE") {
      env.push_back(text);
    }
  }
  env.push_back("QT_QPA_PLATFORM=xcb");
  env.push_back("DISPLAY=" + server.display());
  env.push_back("HOME=" + (work / "home").string());
  env.push_back("XDG_RUNTIME_DIR=" + (work / "run").string());
  std::vector<char*> envp;
  for (std::string& text : env) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::string program = (game / "torvex").string();
  char* argv[] = {program.data(), nullptr};
  const std::string out = (work / "out.txt").string();
  const std::string err = (work / "err.txt").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);

  const std::string said = ReadText(err);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ": " << said;
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  EXPECT_EQ(server.clients(), 2) << "the check and the toolkit";
  // The window system's own library may say why it was refused before;
  // the program's line is the last, and its only one.
  const std::size_t last = said.rfind('\n', said.size() >= 2 ? said.size() - 2 : 0);
  const std::string line = said.substr(last == std::string::npos ? 0 : last + 1);
  EXPECT_EQ(line.rfind("torvex: cannot open a window: could not connect to display " + server.display(), 0), 0u)
      << said;
  EXPECT_EQ(said.find("torvex:"), said.find(line)) << said;
  EXPECT_EQ(ReadText(out), "");
  EXPECT_FALSE(fs::exists(game / "torvex_crash.log"));
  fs::remove_all(work, error);
}

}  // namespace
