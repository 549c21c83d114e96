// Diagnostic log, console error output and start-up error reports.
#include "runtime/core/diag_log.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "runtime/core/log_flush_worker.h"
#include "runtime/core/run_mode.h"

namespace torvex {
namespace {

constexpr const char* kLogFileName = "torvex_diag.log";
constexpr std::uint64_t kFlushIntervalMs = 500;

struct LogFile {
  std::mutex mutex;
  std::FILE* file = nullptr;
  bool open_failed = false;
  std::string directory;  // empty: the executable's folder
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

// Opens the log on first use; a failure is remembered so that a folder that
// cannot be written is not retried on every line.
bool EnsureOpenLocked(LogFile* log) {
  if (log->file != nullptr) return true;
  if (log->open_failed) return false;
  log->file = std::fopen(PathLocked(*log).c_str(), "ab");
  if (log->file == nullptr) {
    log->open_failed = true;
    return false;
  }
  std::fputs("===== Torvex DIAG session start =====\n", log->file);
  std::fflush(log->file);
  log->last_flush_ms = NowMs();
  return true;
}

void CloseLocked(LogFile* log) {
  if (log->file != nullptr) {
    std::fflush(log->file);
    std::fclose(log->file);
    log->file = nullptr;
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
  const std::string stamped = TimeStamp() + text;
  std::fwrite(stamped.data(), 1, stamped.size(), log.file);
  const std::uint64_t now = NowMs();
  if (now - log.last_flush_ms >= kFlushIntervalMs) {
    std::fflush(log.file);
    log.last_flush_ms = now;
  } else {
    log.flusher.Note();
  }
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
  if (log.file != nullptr) {
    std::fwrite(text.data(), 1, text.size(), log.file);
    std::fflush(log.file);
    log.last_flush_ms = NowMs();
    return;
  }
  std::FILE* file = std::fopen(PathLocked(log).c_str(), "ab");
  if (file == nullptr) return;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

bool DiagLog::SetEnabled(bool enabled) {
  ApplyRunModeEnvironment();  // an explicit choice wins over the environment
  LogFile& log = GetLogFile();
  std::lock_guard<std::mutex> lock(log.mutex);
  const bool previous = g_enabled.exchange(enabled, std::memory_order_acq_rel);
  // The terminal shows the debug output exactly while diagnostics are on.
  SetDebugOutputToTerminal(enabled);
  if (!enabled && log.file != nullptr) {
    const std::string line = TimeStamp() + "[DiagLog] Disabled (Release mode)\n";
    std::fwrite(line.data(), 1, line.size(), log.file);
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
}

std::string DiagLog::FilePath() {
  LogFile& log = GetLogFile();
  std::lock_guard<std::mutex> lock(log.mutex);
  return PathLocked(log);
}

void DiagLog::Flush() {
  LogFile& log = GetLogFile();
  std::lock_guard<std::mutex> lock(log.mutex);
  if (log.file != nullptr) {
    std::fflush(log.file);
    log.last_flush_ms = NowMs();
  }
}

void DiagLog::FlushForCrash() {
  LogFile& log = GetLogFile();
  // The crashing thread may hold the lock; then the buffer stays as it is.
  std::unique_lock<std::mutex> lock(log.mutex, std::try_to_lock);
  if (lock.owns_lock() && log.file != nullptr) std::fflush(log.file);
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
