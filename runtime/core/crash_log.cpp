// Crash log (fatal signals, uncaught exceptions) and the shutdown watchdog.
#include "runtime/core/crash_log.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <mutex>
#include <thread>
#include <typeinfo>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/exit_codes.h"

namespace torvex {
namespace {

constexpr const char* kCrashLogName = "torvex_crash.log";
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
constexpr std::size_t kAltStackSize = 64 * 1024;

// Written before the handlers are installed, read only inside them.
char g_crash_path[4096];
std::atomic<bool> g_crash_path_set{false};

// Everything below runs inside a signal handler: only write(2), no memory
// allocation, no locks.
void WriteRaw(int fd, const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, text, size);
    if (written <= 0) return;
    text += written;
    size -= static_cast<std::size_t>(written);
  }
}

void WriteText(int fd, const char* text) { WriteRaw(fd, text, std::strlen(text)); }

void WriteUnsigned(int fd, unsigned long long value, unsigned base) {
  char buffer[32];
  int pos = sizeof(buffer);
  do {
    const unsigned digit = static_cast<unsigned>(value % base);
    buffer[--pos] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
    value /= base;
  } while (value != 0 && pos > 0);
  WriteRaw(fd, buffer + pos, sizeof(buffer) - pos);
}

const char* SignalName(int signal_number) {
  switch (signal_number) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    case SIGSYS: return "SIGSYS";
    default: return "signal";
  }
}

int OpenCrashLog() {
  if (!g_crash_path_set.load(std::memory_order_acquire)) return -1;
  return ::open(g_crash_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

void WriteHeader(int fd) {
  WriteText(fd, "===== Torvex crash =====\ntime (UTC seconds): ");
  WriteUnsigned(fd, static_cast<unsigned long long>(std::time(nullptr)), 10);
  WriteText(fd, "\npid: ");
  WriteUnsigned(fd, static_cast<unsigned long long>(::getpid()), 10);
  WriteText(fd, "\n");
}

void WriteBacktrace(int fd) {
  void* frames[64];
  const int count = ::backtrace(frames, 64);
  WriteText(fd, "backtrace:\n");
  ::backtrace_symbols_fd(frames, count, fd);
  WriteText(fd, "\n");
}

// What the logs hold in their buffers goes to their files before the
// report, as far as no lock of theirs is held.
void FlushLogsForCrash() {
  DiagLog::FlushForCrash();
  FlushDebugLogForCrash();
}

void FatalSignalHandler(int signal_number, siginfo_t* info, void* /*context*/) {
  FlushLogsForCrash();
  const int fd = OpenCrashLog();
  if (fd >= 0) {
    WriteHeader(fd);
    WriteText(fd, "signal: ");
    WriteUnsigned(fd, static_cast<unsigned long long>(signal_number), 10);
    WriteText(fd, " (");
    WriteText(fd, SignalName(signal_number));
    WriteText(fd, ")\naddress: 0x");
    WriteUnsigned(fd, reinterpret_cast<std::uintptr_t>(info != nullptr ? info->si_addr : nullptr),
                  16);
    WriteText(fd, "\n");
    WriteBacktrace(fd);
    ::close(fd);
  }
  // The handler was reset to the default on entry (SA_RESETHAND): raising
  // again ends the process the way the signal would have.
  ::raise(signal_number);
}

void TerminateHandler() {
  FlushLogsForCrash();
  const int fd = OpenCrashLog();
  if (fd >= 0) {
    WriteHeader(fd);
    WriteText(fd, "uncaught exception: ");
    if (std::exception_ptr current = std::current_exception()) {
      try {
        std::rethrow_exception(current);
      } catch (const std::exception& e) {
        WriteText(fd, typeid(e).name());
        WriteText(fd, ": ");
        WriteText(fd, e.what());
      } catch (...) {
        WriteText(fd, "(not a std::exception)");
      }
    } else {
      WriteText(fd, "(none; std::terminate called)");
    }
    WriteText(fd, "\n");
    WriteBacktrace(fd);
    ::close(fd);
  }
  std::abort();
}

struct Watchdog {
  std::mutex mutex;
  std::condition_variable finished_cv;
  bool finished = false;
  std::thread thread;
};

Watchdog& GetWatchdog() {
  static Watchdog* s_watchdog = new Watchdog();
  return *s_watchdog;
}

}  // namespace

void InstallCrashHandlers(std::string_view folder) {
  const std::string dir = folder.empty() ? GetExeDirectory() : std::string(folder);
  const std::string path = dir.empty() ? std::string(kCrashLogName) : JoinPath(dir, kCrashLogName);
  if (path.size() >= sizeof(g_crash_path)) return;
  g_crash_path_set.store(false, std::memory_order_release);
  std::memcpy(g_crash_path, path.c_str(), path.size() + 1);
  g_crash_path_set.store(true, std::memory_order_release);

  static std::once_flag s_once;
  std::call_once(s_once, [] {
    // backtrace() loads its unwinder on first use; do that now, not in a handler.
    void* frame[1];
    ::backtrace(frame, 1);
    static char* s_alt_stack = new char[kAltStackSize];
    stack_t alt{};
    alt.ss_sp = s_alt_stack;
    alt.ss_size = kAltStackSize;
    ::sigaltstack(&alt, nullptr);
    struct sigaction action {};
    action.sa_sigaction = FatalSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal_number : kFatalSignals) ::sigaction(signal_number, &action, nullptr);
    std::set_terminate(TerminateHandler);
  });
}

void StartShutdownWatchdog(std::uint32_t timeout_ms) {
  Watchdog& watchdog = GetWatchdog();
  std::lock_guard<std::mutex> lock(watchdog.mutex);
  if (watchdog.thread.joinable()) return;
  watchdog.finished = false;
  watchdog.thread = std::thread([timeout_ms, &watchdog] {
    std::unique_lock<std::mutex> wait_lock(watchdog.mutex);
    if (watchdog.finished_cv.wait_for(wait_lock, std::chrono::milliseconds(timeout_ms),
                                      [&watchdog] { return watchdog.finished; })) {
      return;
    }
    wait_lock.unlock();
    DiagLog::Writef("[Watchdog] 終了処理が %u ms で終わらないため、プロセスを終わらせます",
                    static_cast<unsigned>(timeout_ms));
    DiagLog::Flush();
    std::_Exit(kExitWatchdog);
  });
}

void FinishShutdownWatchdog() {
  Watchdog& watchdog = GetWatchdog();
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(watchdog.mutex);
    watchdog.finished = true;
    thread = std::move(watchdog.thread);
  }
  watchdog.finished_cv.notify_all();
  if (thread.joinable()) thread.join();
}

}  // namespace torvex
