// Copies of /bin/sleep started from a folder under a name of the test's
// choice, so that a process scan sees "programs running from the game
// folder". Every process is killed when the object goes.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace torvex_tools::testing {

class SleepingPrograms {
 public:
  SleepingPrograms() = default;
  SleepingPrograms(const SleepingPrograms&) = delete;
  SleepingPrograms& operator=(const SleepingPrograms&) = delete;
  ~SleepingPrograms() {
    for (pid_t pid : m_pids) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }

  /// Starts `folder`/`name` (a copy of /bin/sleep, made once per name).
  void Start(const std::filesystem::path& folder, const std::string& name) {
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = folder / name;
    if (!std::filesystem::exists(program)) std::filesystem::copy_file("/bin/sleep", program);
    std::string path = program.string();
    std::string seconds = "60";
    char* argv[] = {path.data(), seconds.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);
    m_pids.push_back(pid);
    m_paths.push_back(program);
  }

  /// Waits until the kernel names each started program as its executable.
  void WaitUntilRunning() {
    for (std::size_t i = 0; i < m_pids.size(); ++i) {
      const std::string link = "/proc/" + std::to_string(m_pids[i]) + "/exe";
      for (int tries = 0; tries < 500; ++tries) {
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(link, ec);
        if (!ec && target.filename() == m_paths[i].filename()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }

 private:
  std::vector<pid_t> m_pids;
  std::vector<std::filesystem::path> m_paths;
};

}  // namespace torvex_tools::testing
