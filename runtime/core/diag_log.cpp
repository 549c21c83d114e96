// Diagnostic log, console error output and start-up error reports.
#include "runtime/core/diag_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/log_line_limiter.h"
#include "runtime/core/log_file_rotation.h"
#include "runtime/core/log_flush_worker.h"
#include "runtime/core/run_mode.h"

namespace torvex {
namespace {

constexpr const char* kLogFileName = "torvex_diag.log";
constexpr const char* kSessionHeader = "===== Torvex DIAG session start =====\n";
constexpr std::uint64_t kFlushIntervalMs = 500;
constexpr std::size_t kMaxPendingBytes = std::size_t{256} << 10;

struct LogFile {
  std::mutex mutex;
  // Lines reach the file in writes of whole lines on a descriptor opened
  // for appending, so that another copy of the game appending to the same
  // file (one that stops at the single-instance check) never cuts into a
  // line of this one.
  int fd = -1;
  std::string pending;
  bool open_failed = false;
  std::string directory;  // empty: the executable's folder
  std::uint64_t bytes = 0;  // what the file holds, `pending` included
  std::uint64_t max_bytes = kLogFileMaxBytes;
  LogLineLimiter limiter;
  std::uint64_t last_flush_ms = 0;
  DelayedLogFlush flusher{[] { DiagLog::Flush(); }};
};

LogFile& GetLogFile() {
  static LogFile* s_log = new LogFile();  // outlives static destructors
  return *s_log;
}

std::atomic<bool> g_enabled{false};
std::atomic<bool> g_console_errors{false};
std::atomic<StartupReportSink> g_startup_sink{nullptr};

std::string PathLocked(const LogFile& log) {
  const std::string folder = log.directory.empty() ? GetExeDirectory() : log.directory;
  return folder.empty() ? std::string(kLogFileName) : JoinPath(folder, kLogFileName);
}

std::string TimeStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "[%02d:%02d:%02d.%03d] ", local.tm_hour, local.tm_min,
                local.tm_sec, static_cast<int>(ms));
  return buffer;
}

// Async-signal-safe: the crash report writes through it too.
void WriteAllTo(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

int OpenForAppend(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

void WritePendingLocked(LogFile* log) {
  if (log->fd >= 0 && !log->pending.empty()) WriteAllTo(log->fd, log->pending.data(), log->pending.size());
  log->pending.clear();
  log->last_flush_ms = NowMs();
}

void CloseLocked(LogFile* log) {
  if (log->fd < 0) return;
  WritePendingLocked(log);
  ::close(log->fd);
  log->fd = -1;
}

// Under the lock, on an open file: the header of a session or of a fresh file.
void WriteHeaderLocked(LogFile* log) {
  log->pending += kSessionHeader;
  log->bytes += std::string_view(kSessionHeader).size();
  WritePendingLocked(log);
}

void TakeNotesLocked(LogFile* log);
void RotateLocked(LogFile* log);

// Opens the log on first use; a failure is remembered so that a folder that
// cannot be written is not retried on every line.
bool EnsureOpenLocked(LogFile* log) {
  if (log->fd >= 0) return true;
  if (log->open_failed) return false;
  log->fd = OpenForAppend(PathLocked(*log));
  if (log->fd < 0) {
    log->open_failed = true;
    return false;
  }
  struct stat info {};
  log->bytes = ::fstat(log->fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  // Lines still buffered at the end of the program reach the file.
  static const bool s_flush_at_exit = std::atexit([] {
                                        LogFile& at_exit = GetLogFile();
                                        std::lock_guard<std::mutex> exit_lock(at_exit.mutex);
                                        if (at_exit.fd < 0) return;
                                        TakeNotesLocked(&at_exit);
                                        WritePendingLocked(&at_exit);
                                      }) == 0;
  (void)s_flush_at_exit;
  // A file that earlier sessions filled is set aside before this one starts.
  if (LogFileIsFull(log->bytes, std::string_view(kSessionHeader).size(), log->max_bytes)) {
    RotateLocked(log);
    return log->fd >= 0;
  }
  WriteHeaderLocked(log);
  return true;
}

// Under the lock, before an entry that would take the file past its bound.
// Another copy of the game may have set the file aside already: then the
// log goes on in the file that now has the name, and the old one stays.
void RotateLocked(LogFile* log) {
  WritePendingLocked(log);
  const std::string path = PathLocked(*log);
  struct stat ours {};
  struct stat named {};
  const bool still_ours = ::fstat(log->fd, &ours) == 0 && ::stat(path.c_str(), &named) == 0 &&
                          ours.st_dev == named.st_dev && ours.st_ino == named.st_ino;
  ::close(log->fd);
  if (still_ours) SetAsideFullLogFile(path);
  log->fd = OpenForAppend(path);
  if (log->fd < 0) {
    log->open_failed = true;
    return;
  }
  struct stat info {};
  log->bytes = ::fstat(log->fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  if (log->bytes == 0) WriteHeaderLocked(log);
}

// Under the lock, on an open file: one entry, set in a fresh file when it
// would take this one past its bound.
void AddEntryLocked(LogFile* log, const std::string& entry) {
  if (LogFileIsFull(log->bytes, entry.size(), log->max_bytes)) {
    RotateLocked(log);
    if (log->fd < 0) return;
  }
  log->pending += entry;
  log->bytes += entry.size();
  if (log->pending.size() >= kMaxPendingBytes) WritePendingLocked(log);
}

// Under the lock, on an open file: the counts of left-out lines not yet told.
void TakeNotesLocked(LogFile* log) {
  std::vector<std::string> notes;
  log->limiter.TakeNotes(&notes);
  for (const std::string& note : notes) AddEntryLocked(log, TimeStamp() + note);
}

// Under the lock: written at once when the last write is 500 ms old, else
// within 500 ms by the worker.
void FlushSoonLocked(LogFile* log) {
  if (NowMs() - log->last_flush_ms >= kFlushIntervalMs) {
    WritePendingLocked(log);
  } else {
    log->flusher.Note();
  }
}

}  // namespace

void DiagLog::Write(std::string_view line) {
  std::string text(line);
  if (text.empty() || text.back() != '\n') text.push_back('\n');
  ApplyRunModeEnvironment();  // first: it decides whether the terminal shows the line
  DebugOut(text);
  if (!g_enabled.load(std::memory_order_acquire)) return;
  LogFile& log = GetLogFile();
  std::lock_guard<std::mutex> lock(log.mutex);
  if (!EnsureOpenLocked(&log)) return;
  // A loop that logs on every turn takes a bounded share of the file.
  std::vector<std::string> notes;
  const bool admitted = log.limiter.Admit(text, RealNowUs() / 1000, &notes);
  for (const std::string& note : notes) AddEntryLocked(&log, TimeStamp() + note);
  if (admitted) AddEntryLocked(&log, TimeStamp() + log.limiter.WrittenLine(text));
  if (admitted || !notes.empty()) FlushSoonLocked(&log);
}

void DiagLog::Writef(const char* format, ...) {
  char buffer[2048];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  if (length < 0) return;
  Write(buffer);
}

void DiagLog::AppendRaw(std::string_view text) {
  ApplyRunModeEnvironment();
  if (text.empty() || !g_enabled.load(std::memory_order_acquire)) return;
  LogFile& log = GetLogFile();
  std::lock_guard<std::mutex> lock(log.mutex);
  std::vector<std::string> notes;
  const bool admitted = log.limiter.Admit(text, RealNowUs() / 1000, &notes);
  const std::string kept(text.substr(0, log.limiter.KeptBytes(text)));
  if (log.fd >= 0) {
    for (const std::string& note : notes) AddEntryLocked(&log, TimeStamp() + note);
    if (admitted) AddEntryLocked(&log, kept);
    WritePendingLocked(&log);
    return;
  }
  if (!admitted) return;
  const std::string path = PathLocked(log);
  int fd = OpenForAppend(path);
  struct stat info {};
  if (fd >= 0 && ::fstat(fd, &info) == 0 &&
      LogFileIsFull(static_cast<std::uint64_t>(info.st_size), kept.size(), log.max_bytes)) {
    ::close(fd);
    SetAsideFullLogFile(path);
    fd = OpenForAppend(path);
  }
  if (fd < 0) return;
  WriteAllTo(fd, kept.data(), kept.size());
  ::close(fd);
}

bool DiagLog::SetEnabled(bool enabled) {
  ApplyRunModeEnvironment();  // an explicit choice wins over the environment
  LogFile& log = GetLogFile();
  std::lock_guard<std::mutex> lock(log.mutex);
  const bool previous = g_enabled.exchange(enabled, std::memory_order_acq_rel);
  // The terminal shows the debug output exactly while diagnostics are on.
  SetDebugOutputToTerminal(enabled);
  if (!enabled && log.fd >= 0) {
    TakeNotesLocked(&log);
    AddEntryLocked(&log, TimeStamp() + "[DiagLog] Disabled (Release mode)\n");
    CloseLocked(&log);
  }
  if (enabled) log.open_failed = false;
  return previous;
}

bool DiagLog::IsEnabled() {
  ApplyRunModeEnvironment();
  return g_enabled.load(std::memory_order_acquire);
}

void DiagLog::SetDirectory(std::string_view folder) {
  LogFile& log = GetLogFile();
  std::lock_guard<std::mutex> lock(log.mutex);
  CloseLocked(&log);
  log.directory = std::string(folder);
  log.open_failed = false;
  log.limiter = LogLineLimiter();
}

std::string DiagLog::FilePath() {
  LogFile& log = GetLogFile();
  std::lock_guard<std::mutex> lock(log.mutex);
  return PathLocked(log);
}

std::string DiagLog::OldFilePath() { return OldLogFilePath(FilePath()); }

void DiagLog::SetMaxBytesForTesting(std::uint64_t max_bytes) {
  LogFile& log = GetLogFile();
  std::lock_guard<std::mutex> lock(log.mutex);
  log.max_bytes = max_bytes == 0 ? kLogFileMaxBytes : max_bytes;
}

void DiagLog::Flush() {
  LogFile& log = GetLogFile();
  std::lock_guard<std::mutex> lock(log.mutex);
  WritePendingLocked(&log);
}

void DiagLog::FlushForCrash() {
  LogFile& log = GetLogFile();
  // The crashing thread may hold the lock; then the buffer stays as it is.
  std::unique_lock<std::mutex> lock(log.mutex, std::try_to_lock);
  if (lock.owns_lock() && log.fd >= 0 && !log.pending.empty()) {
    WriteAllTo(log.fd, log.pending.data(), log.pending.size());
    log.pending.clear();
  }
}

void PrintError(std::string_view text) {
  if (!g_console_errors.load(std::memory_order_acquire)) return;
  std::string line = "[ERROR] ";
  line.append(text);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void SetConsoleErrorOutput(bool on) { g_console_errors.store(on, std::memory_order_release); }

void ReportStartupError(std::string_view text) {
  std::string line(text);
  if (line.empty() || line.back() != '\n') line.push_back('\n');
  // DiagLog::Write sends the line to the debug output as well.
  DiagLog::Write(line);
  if (StartupReportSink sink = g_startup_sink.load(std::memory_order_acquire)) sink(line);
}

void SetStartupReportSink(StartupReportSink sink) {
  g_startup_sink.store(sink, std::memory_order_release);
}

}  // namespace torvex
