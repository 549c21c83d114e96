// Shared fixture of the save-data manager tests: a private temporary root
// with a game folder that stands in for the program folder, environment
// variables set for the test and put back afterwards, and the save-location
// settings reset on both ends.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_data.h"

namespace torvex_tools::savemanager::testing {

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// A settings container (systemdata.dat) in `folder` that carries `id`.
inline void PutSystemData(const std::filesystem::path& folder, const std::u16string& id) {
  std::filesystem::create_directories(folder);
  torvex::SystemSaveData record;
  record.Reset();
  record.presenceMask = torvex::HasSaveDataId;
  record.SaveDataID = id;
  ASSERT_TRUE(torvex::WriteSystemDataFile((folder / "systemdata.dat").string(), record, 0));
}

/// A sparse file of `bytes` (nothing written, so it costs no disk).
inline void PutSparseFile(const std::filesystem::path& path, std::uintmax_t bytes) {
  WriteText(path, "");
  std::filesystem::resize_file(path, bytes);
}

/// What `work` did in a child process: its answer and how far the child's
/// peak resident memory grew while it ran (KiB).
struct ChildRun {
  bool finished = false;  ///< the child ran to its end
  bool answer = false;
  long peak_growth_kib = 0;
};
inline ChildRun RunInChildMeasuringMemory(const std::function<bool()>& work) {
  int fds[2];
  ChildRun run;
  if (pipe(fds) != 0) return run;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const bool answer = work();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const long report[2] = {answer ? 1L : 0L, after.ru_maxrss - before.ru_maxrss};
    [[maybe_unused]] const ssize_t wrote = write(fds[1], report, sizeof report);
    _exit(0);
  }
  close(fds[1]);
  long report[2] = {0, 0};
  const bool got = pid > 0 && read(fds[0], report, sizeof report) == static_cast<ssize_t>(sizeof report);
  close(fds[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  run.finished = got && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.answer = report[0] != 0;
  run.peak_growth_kib = report[1];
  return run;
}

class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/savemanager_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_root = pattern;
    m_game = m_root / "game";
    std::filesystem::create_directories(m_game);
    SetEnv("XDG_DOCUMENTS_DIR", (m_root / "docs").string());
    SetEnv("XDG_DATA_HOME", (m_root / "appdata").string());
    torvex::ResetSaveLocationForTests();
    torvex::SetProgramFolderForTests(m_game.string());
  }
  void TearDown() override {
    torvex::SetFileFaultHook(nullptr);
    torvex::SetSaveRedirect(false, "");
    torvex::ResetSaveLocationForTests();
    torvex::SetProgramFolderForTests("");
    for (auto it = m_saved_env.rbegin(); it != m_saved_env.rend(); ++it) {
      if (it->second.has_value()) setenv(it->first.c_str(), it->second->c_str(), 1);
      else unsetenv(it->first.c_str());
    }
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
  }
  /// Sets (or, with an empty value, unsets) a variable for this test.
  void SetEnv(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    m_saved_env.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value.empty()) unsetenv(name.c_str());
    else setenv(name.c_str(), value.c_str(), 1);
  }

  std::filesystem::path m_root;
  std::filesystem::path m_game;
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved_env;
};

}  // namespace torvex_tools::savemanager::testing
