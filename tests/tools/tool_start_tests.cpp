// The tools started where no window can be shown: each ends at once with one
// line on its error output that says why, and a failure status; no dialog
// and no abort inside the toolkit.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ToolStartTest, WithoutADisplayEachToolEndsWithOneLine) {
  const fs::path dir = fs::temp_directory_path() / ("tool_start_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const struct {
    const char* name;
    const char* program;
  } tools[] = {{"Ostrel", OSTREL_PROGRAM}, {"Kelvane", KELVANE_PROGRAM}, {"Brannock", BRANNOCK_PROGRAM}};
  // The toolkit's own choice, and its X platform forced.
  for (const char* platform : {"", "xcb"}) {
    for (const auto& tool : tools) {
      const std::string where = std::string(tool.name) + " platform=" + platform;
      std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM";
      if (platform[0] != '\0') command += std::string(" QT_QPA_PLATFORM=") + platform;
      command += " '" + std::string(tool.program) + "' >'" + (dir / "out").string() + "' 2>'" +
                 (dir / "err").string() + "' </dev/null";
      const int status = std::system(command.c_str());
      ASSERT_TRUE(WIFEXITED(status)) << where;
      EXPECT_EQ(WEXITSTATUS(status), 1) << where;  // not the shell's 128 + the signal of an abort
      const std::string err = ReadAll(dir / "err");
      EXPECT_TRUE(err.starts_with(std::string(tool.name) + ": ")) << where << ": " << err;
      EXPECT_NE(err.find("no display"), std::string::npos) << where << ": " << err;
      EXPECT_EQ(err.find('\n'), err.size() - 1) << where << ": one line: " << err;
      EXPECT_EQ(ReadAll(dir / "out"), "") << where;
    }
  }
  fs::remove_all(dir);
}

}  // namespace
