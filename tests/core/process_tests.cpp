// Tests that run a copy of this program as a child process: the copy lies in
// a folder of its own, so that the files written "beside the executable" can
// be checked, and can carry data in its resource sections.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/debug_output.h"
#include "platform/exe_resources.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/core/command_line.h"
#include "runtime/core/crash_log.h"
#include "runtime/core/dev_switches.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/exit_codes.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/single_instance.h"
#include "runtime/core/work_key.h"

extern char** environ;

namespace torvex {
namespace {

constexpr const char* kChildVariable = "TORVEX_CORE_CHILD";

struct ChildResult {
  int exit_code = -1;    // when it exited
  int signal_number = 0;  // when a signal ended it
  std::string out;
  std::string err;
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

std::string MakeTempFolder() {
  char pattern[] = "/tmp/torvex_core_proc_XXXXXX";
  const char* made = mkdtemp(pattern);
  return made != nullptr ? made : "";
}

// Copies this test program into a new folder; answers the copy's path.
std::string CopySelf(const std::string& folder) {
  const std::string copy = JoinPath(folder, "child");
  std::vector<std::uint8_t> bytes;
  if (!ReadWholeFile(GetExePath(), &bytes) ||
      !WriteWholeFile(copy, bytes.data(), bytes.size()) || ::chmod(copy.c_str(), 0755) != 0) {
    return "";
  }
  return copy;
}

// Runs `exe` with the child entry test, the given child mode and extra
// environment (NAME=value); TORVEX_* variables of the parent are not passed.
ChildResult RunChild(const std::string& exe, const std::string& mode,
                     const std::vector<std::string>& extra_env) {
  std::vector<std::string> env_strings;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "TORVEX_", 7) != 0) env_strings.emplace_back(*entry);
  }
  env_strings.push_back(std::string(kChildVariable) + "=" + mode);
  for (const std::string& extra : extra_env) env_strings.push_back(extra);
  std::vector<char*> envp;
  for (std::string& entry : env_strings) envp.push_back(entry.data());
  envp.push_back(nullptr);

  std::string filter = "--gtest_filter=ChildProcess.Entry";
  std::string exe_arg = exe;
  char* argv[] = {exe_arg.data(), filter.data(), nullptr};

  const std::string out_path = exe + ".out";
  const std::string err_path = exe + ".err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ChildResult result;
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return result;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal_number = WTERMSIG(status);
  // Only what the child reports after "RESULT " (gtest prints its banner).
  const std::string out = ReadText(out_path);
  const std::size_t mark = out.rfind("RESULT ");
  result.out = mark == std::string::npos ? std::string() : out.substr(mark + 7);
  result.err = ReadText(err_path);
  return result;
}

int CountOf(const std::string& text, const std::string& needle) {
  int count = 0;
  for (std::size_t pos = text.find(needle); pos != std::string::npos;
       pos = text.find(needle, pos + needle.size())) {
    ++count;
  }
  return count;
}

// Writes `data` into the named section of `exe` in the resource layout
// (4-byte little-endian length, data, zero padding).
bool FillSection(const std::string& exe, const std::string& section, const std::string& data) {
  std::string payload(kExeResourceCapacity, '\0');
  const auto size = static_cast<std::uint32_t>(data.size());
  for (int i = 0; i < 4; ++i) payload[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  std::memcpy(payload.data() + 4, data.data(), data.size());
  const std::string file = exe + section + ".bin";
  if (!WriteWholeFile(file, std::string_view(payload))) return false;
  const std::string command =
      "objcopy --update-section " + section + "=" + file + " " + exe + " 2>&1";
  return std::system(command.c_str()) == 0;
}

// ---- the child side --------------------------------------------------------

// The deliberate fault must reach our signal handler, so UBSan's null
// check stays out of this one function.
__attribute__((no_sanitize("undefined"))) void WriteThroughNull() {
  // The pointer itself is volatile: the compiler cannot see that it is null
  // and put a trap of its own in place of the write.
  volatile int* volatile null_pointer = nullptr;
  *null_pointer = 1;
}

[[noreturn]] void RunChildMode(const std::string& mode) {
  // The debug output reaches the terminal only with diagnostics on; the
  // modes that look at it whatever the run mode send it to stderr.
  if (mode == "workkey" || mode.rfind("watchdog", 0) == 0) {
    SetDebugSink([](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); });
  }
  if (mode == "diaglog") {
    DiagLog::Write("[Test] first line");
    DiagLog::Writef("[Test] value %d", 42);
    std::fflush(nullptr);
    std::exit(0);
  }
  if (mode == "crash") {
    InstallCrashHandlers();
    WriteThroughNull();
    std::exit(0);
  }
  // Lines logged in quick succession (the second one still buffered), then
  // a crash at once, or a kill a second later with no further line.
  if (mode == "crashlog" || mode == "killlog") {
    InstallCrashHandlers();
    DiagLog::Write("[Test] first line");
    DiagLog::Write("[Test] the last line");
    if (mode == "crashlog") WriteThroughNull();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    ::raise(SIGKILL);
  }
  if (mode == "throw") {
    InstallCrashHandlers();
    std::thread([] { throw std::runtime_error("thrown on purpose"); }).join();
    std::exit(0);
  }
  if (mode == "workkey") {
    const int source = AcquireWorkKey();
    const char* args_env = std::getenv("TORVEX_CORE_CHILD_ARGS");
    std::vector<std::string_view> args;
    std::string_view rest = args_env != nullptr ? args_env : "";
    while (!rest.empty()) {
      const std::size_t space = rest.find(' ');
      args.push_back(rest.substr(0, space));
      rest = space == std::string_view::npos ? "" : rest.substr(space + 1);
    }
    CommandLineOptions options;
    for (int i = 0; i < 2; ++i) {
      options = ParseCommandLine(std::span<const std::string_view>(args));
      IsDebugMode();
      IsTestNoActivate();
      GetDeveloperEnv("TORVEX_G2D_DEBUG");
    }
    SetRunMode("debug");
    SettleRunModeAfterStartup();
    DiagLog::Write("[Test] should not reach a file");
    std::printf("RESULT source=%d id=%s dist=%d fromexe=%d debug=%d noactivate=%d smoke=%d strict=%d\n",
                source, BytesToHex(GetWorkKeyStore().key_id, 4).c_str(),
                IsDistributionBuild() ? 1 : 0, IsKeyFromExecutable() ? 1 : 0,
                IsDebugMode() ? 1 : 0, IsTestNoActivate() ? 1 : 0,
                options.smoke_test_systemdata ? 1 : 0, IsStrictContentPolicy() ? 1 : 0);
    std::fflush(nullptr);
    std::exit(0);
  }
  if (mode == "lock") {
    SingleInstanceLock lock;
    std::string error;
    const bool held = lock.Acquire(kDefaultSingleInstanceKey, std::getenv("TORVEX_CORE_LOCK_DIR"),
                                   &error);
    std::printf("RESULT held=%d %s\n", held ? 1 : 0, error.c_str());
    std::fflush(nullptr);
    std::exit(0);
  }
  if (mode == "watchdog-late" || mode == "watchdog-ok") {
    StartShutdownWatchdog(200);
    if (mode == "watchdog-ok") {
      FinishShutdownWatchdog();
      std::exit(0);
    }
    std::this_thread::sleep_for(std::chrono::seconds(10));
    std::exit(0);
  }
  std::exit(100);
}

TEST(ChildProcess, Entry) {
  const char* mode = std::getenv(kChildVariable);
  if (mode == nullptr) return;  // the entry of the child copies only
  RunChildMode(mode);
}

// ---- the parent side -------------------------------------------------------

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv(kChildVariable) != nullptr) GTEST_SKIP();
    m_folder = MakeTempFolder();
    ASSERT_FALSE(m_folder.empty());
    m_exe = CopySelf(m_folder);
    ASSERT_FALSE(m_exe.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
    for (const std::string& folder : m_more_folders) std::filesystem::remove_all(folder, ignored);
  }
  std::string MoreFolder() {
    m_more_folders.push_back(MakeTempFolder());
    return m_more_folders.back();
  }
  std::vector<std::string> m_more_folders;
  std::string m_folder;
  std::string m_exe;
};

TEST_F(ProcessTest, RunModeSwitchWritesDiagnosticLogBesideExecutable) {
  const ChildResult with = RunChild(m_exe, "diaglog", {"TORVEX_RUNMODE=1"});
  ASSERT_EQ(with.exit_code, 0) << with.err;
  const std::string log = ReadText(JoinPath(m_folder, "torvex_diag.log"));
  EXPECT_EQ(log.rfind("===== Torvex DIAG session start =====\n", 0), 0u) << log;
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\n\[\d\d:\d\d:\d\d\.\d{3}\] \[Test\] first line\n)")))
      << log;
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(\] \[Test\] value 42\n)"))) << log;
  // The debug output gets the lines without a time stamp.
  EXPECT_TRUE(with.err.find("[Test] first line\n") != std::string::npos);

  const std::string other = MoreFolder();
  const std::string exe = CopySelf(other);
  const ChildResult without = RunChild(exe, "diaglog", {"TORVEX_RUNMODE=0"});
  ASSERT_EQ(without.exit_code, 0);
  EXPECT_FALSE(FileExists(JoinPath(other, "torvex_diag.log")));
  EXPECT_EQ(without.err, "") << "without diagnostics the terminal stays quiet";
}

TEST_F(ProcessTest, CrashLeavesCrashLogBesideExecutable) {
  const ChildResult result = RunChild(m_exe, "crash", {});
  EXPECT_EQ(result.signal_number, SIGSEGV);
  const std::string log = ReadText(JoinPath(m_folder, "torvex_crash.log"));
  EXPECT_NE(log.find("===== Torvex crash ====="), std::string::npos) << log;
  EXPECT_NE(log.find("signal: 11 (SIGSEGV)"), std::string::npos) << log;
  EXPECT_NE(log.find("address: 0x0\n"), std::string::npos) << log;
  EXPECT_NE(log.find("backtrace:\n"), std::string::npos) << log;
}

// What was logged is in the file when the process dies: before the crash
// report, and within a second when it is killed without one.
TEST_F(ProcessTest, LoggedLinesSurviveACrashAndAKill) {
  for (const char* mode : {"crashlog", "killlog"}) {
    SCOPED_TRACE(mode);
    const std::string folder = MoreFolder();
    const std::string exe = CopySelf(folder);
    const ChildResult result = RunChild(exe, mode, {"TORVEX_RUNMODE=1"});
    EXPECT_EQ(result.signal_number, std::string(mode) == "crashlog" ? SIGSEGV : SIGKILL);
    const std::string log = ReadText(JoinPath(folder, "torvex_diag.log"));
    EXPECT_NE(log.find("] [Test] first line\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] [Test] the last line\n"), std::string::npos) << log;
  }
}

TEST_F(ProcessTest, UncaughtExceptionLeavesCrashLog) {
  const ChildResult result = RunChild(m_exe, "throw", {});
  EXPECT_EQ(result.signal_number, SIGABRT);
  const std::string log = ReadText(JoinPath(m_folder, "torvex_crash.log"));
  EXPECT_NE(log.find("uncaught exception: "), std::string::npos) << log;
  EXPECT_NE(log.find("thrown on purpose"), std::string::npos) << log;
  EXPECT_NE(log.find("signal: 6 (SIGABRT)"), std::string::npos) << log;
}

TEST_F(ProcessTest, KeyInExecutableMakesADistributionBuild) {
  std::array<std::uint8_t, 32> key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0xA0 + i);
  WorkKeyStore expected;
  ASSERT_TRUE(ComputeKeyId(key.data(), nullptr, &expected));
  ASSERT_TRUE(FillSection(m_exe, ".torvex_workkey", WrapWorkKey(key.data())));

  const ChildResult result =
      RunChild(m_exe, "workkey",
               {"TORVEX_RUNMODE=1", "TORVEX_TEST_NO_ACTIVATE=1", "TORVEX_G2D_DEBUG=1",
                "TORVEX_CORE_CHILD_ARGS=--smoke-test-systemdata --start-line=5"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "source=2 id=" + BytesToHex(expected.key_id, 4) +
                            " dist=1 fromexe=1 debug=0 noactivate=0 smoke=0 strict=1\n");
  // Every developer switch is reported once.
  for (const char* notice :
       {"[WorkKey] 配布物のため 環境変数 TORVEX_RUNMODE を無視します\n",
        "[WorkKey] 配布物のため 環境変数 TORVEX_TEST_NO_ACTIVATE を無視します\n",
        "[WorkKey] 配布物のため 環境変数 TORVEX_G2D_DEBUG を無視します\n",
        "[WorkKey] 配布物のため 起動引数 --smoke-test-systemdata を無視します\n",
        "[WorkKey] 配布物のため setRunMode('Debug') を無視します\n"}) {
    EXPECT_EQ(CountOf(result.err, notice), 1) << notice << "\n" << result.err;
  }
  EXPECT_EQ(CountOf(result.err, "[WorkKey] 作品の鍵を設定しました（exe のリソース、鍵 ID " +
                                    BytesToHex(expected.key_id, 4) + "）"),
            1);
  EXPECT_FALSE(FileExists(JoinPath(m_folder, "torvex_diag.log")));
}

TEST_F(ProcessTest, AllowModsResourceLiftsTheStrictPolicy) {
  std::array<std::uint8_t, 32> key{};
  ASSERT_TRUE(FillSection(m_exe, ".torvex_workkey", WrapWorkKey(key.data())));
  ASSERT_TRUE(FillSection(m_exe, ".torvex_allowmods", "1"));
  const ChildResult result = RunChild(m_exe, "workkey", {});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("dist=1"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("strict=0"), std::string::npos) << result.out;
}

TEST_F(ProcessTest, WithoutKeyTheSwitchesWork) {
  const ChildResult result =
      RunChild(m_exe, "workkey",
               {"TORVEX_TEST_NO_ACTIVATE=1", "TORVEX_CORE_CHILD_ARGS=--smoke-test-systemdata"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out.rfind("source=1 ", 0), 0u) << result.out;
  EXPECT_NE(result.out.find("dist=0 fromexe=0 debug=1 noactivate=1 smoke=1 strict=0"),
            std::string::npos)
      << result.out;
  EXPECT_EQ(result.err.find("配布物のため"), std::string::npos) << result.err;
}

TEST_F(ProcessTest, SingleInstanceAcrossProcesses) {
  const std::string lock_dir = JoinPath(m_folder, "locks");
  SingleInstanceLock lock;
  ASSERT_TRUE(lock.Acquire(kDefaultSingleInstanceKey, lock_dir));
  EXPECT_EQ(GetParentPath(lock.path()), lock_dir);
  ChildResult result = RunChild(m_exe, "lock", {"TORVEX_CORE_LOCK_DIR=" + lock_dir});
  EXPECT_EQ(result.out, "held=0 already running\n");
  // A second lock in this process is refused as well; another key is free.
  SingleInstanceLock same;
  EXPECT_FALSE(same.Acquire(kDefaultSingleInstanceKey, lock_dir));
  SingleInstanceLock other;
  EXPECT_TRUE(other.Acquire("another \"key\"/../x", lock_dir));
  EXPECT_EQ(GetParentPath(other.path()), lock_dir);
  lock.Release();
  result = RunChild(m_exe, "lock", {"TORVEX_CORE_LOCK_DIR=" + lock_dir});
  EXPECT_EQ(result.out, "held=1 \n");
}

// A later start asks the copy holding the lock to come to the front: the
// request reaches the listener whether its socket lies beside the lock or,
// for a lock path too long for a socket file, under an abstract name; with
// nobody listening, or once the listener stopped, nothing takes it.
TEST(SingleInstanceBeacon, ALaterStartsRequestReachesTheListener) {
  const std::filesystem::path base = std::filesystem::temp_directory_path() / ("torvex_beacon_" + std::to_string(::getpid()));
  const std::filesystem::path deep = base / std::string(120, 'd');
  std::filesystem::create_directories(deep);
  for (const std::filesystem::path& folder : {base, deep}) {
    const std::string lock = (folder / "game.lock").string();
    EXPECT_FALSE(RequestSingleInstanceRaise(lock, 200)) << folder;
    SingleInstanceBeacon beacon;
    std::atomic<int> requests{0};
    std::string why;
    ASSERT_TRUE(beacon.Listen(lock, [&] { ++requests; }, &why)) << why;
    EXPECT_TRUE(RequestSingleInstanceRaise(lock));
    EXPECT_TRUE(RequestSingleInstanceRaise(lock));
    for (int i = 0; i < 200 && requests < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(requests.load(), 2);
    beacon.Stop();
    EXPECT_FALSE(RequestSingleInstanceRaise(lock, 200));
    EXPECT_FALSE(std::filesystem::exists(lock + ".raise")) << "the socket file goes with the listener";
  }
  std::filesystem::remove_all(base);
}

TEST_F(ProcessTest, ShutdownWatchdogEndsAStuckShutdown) {
  ChildResult result = RunChild(m_exe, "watchdog-late", {});
  EXPECT_EQ(result.exit_code, kExitWatchdog);
  EXPECT_NE(result.err.find("[Watchdog]"), std::string::npos);
  result = RunChild(m_exe, "watchdog-ok", {});
  EXPECT_EQ(result.exit_code, 0);
}

}  // namespace
}  // namespace torvex
