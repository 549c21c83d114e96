#include "runtime/core/debug_log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/log_line_limiter.h"
#include "platform/text.h"
#include "runtime/core/debug_log_limits.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/log_flush_worker.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/work_key.h"
#include "runtime/core/exe_folder.h"
#include "runtime/core/log_file_rotation.h"
#include "runtime/core/single_instance.h"

namespace torvex {
namespace {

struct LogState {
  std::mutex mutex;
  std::ofstream stream;
  bool open_tried = false;
  // What the file holds, and the size at which it is set aside for an empty one.
  std::uint64_t bytes = 0;
  std::uint64_t max_bytes = kDebugLogMaxBytes;
  LogLineLimiter limiter;
  std::uint64_t last_flush = 0;
  // Read without the lock by the frame tick: a stale read only delays a flush.
  std::atomic<bool> flush_pending{false};
  DelayedLogFlush flusher{[] { FlushPendingDebugLog(); }};
  // Held on the file while this process writes it. A second copy of the
  // game logs its start-up before the single-instance check stops it; it
  // must not empty the file the running copy writes.
  SingleInstanceLock owner;
};

LogState& State() {
  // Never destroyed: the flush worker may use it until the process ends.
  static LogState* state = new LogState;
  return *state;
}

std::string LocalTime(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buffer[64];
  std::size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
  return std::string(buffer, n);
}

bool StreamUsable(const LogState& s) { return s.stream.is_open() && !s.stream.fail() && !s.stream.bad(); }

// Under the lock: an empty file with its header, unless another process
// writes that file (then this one writes none).
void StartDebugLogFile(LogState& s) {
  const std::string path = DebugLogFilePath();
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (s.owner.TryAcquireFile(name, folder) == SingleInstanceLock::Attempt::kHeld) {
    DebugOutA("[DebugLog] another copy of the game writes torvex_debug.log; this one leaves it alone\n");
    return;
  }
  s.stream.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
  if (!s.stream.good()) return;
  const std::string header = "\xEF\xBB\xBF" + std::string("スクリプトエンジン デバッグログ - 起動日時: ") +
                             LocalTime("%Y-%m-%d %H:%M:%S") + '\n' + std::string(60, '=') + '\n';
  s.stream << header;
  s.stream.flush();
  s.bytes = header.size();
}

// Under the lock, once per process.
void OpenDebugLog(LogState& s) {
  s.open_tried = true;
  StartDebugLogFile(s);
  if (!s.stream.good()) return;
  // The state outlives the program's end, so its stream is flushed there.
  static const bool s_flush_at_exit = std::atexit([] { ForceFlushDebugLog(); }) == 0;
  (void)s_flush_at_exit;
}

// Under the lock: a full file becomes the old one (the one before is
// dropped) and the log goes on in a fresh file.
void RotateDebugLog(LogState& s) {
  s.stream.close();
  s.stream.clear();
  SetAsideFullLogFile(DebugLogFilePath());
  StartDebugLogFile(s);
}

// Under the lock, on a usable stream: one entry, cut to the limiter's
// longest line.
void WriteEntry(LogState& s, std::string_view text) {
  const std::string entry = '[' + LocalTime("%H:%M:%S") + "] " + s.limiter.WrittenLine(text);
  if (LogFileIsFull(s.bytes, entry.size(), s.max_bytes)) {
    RotateDebugLog(s);
    if (!StreamUsable(s)) return;
  }
  s.stream << entry;
  s.bytes += entry.size();
}

}  // namespace

std::string OldDebugLogFilePath() { return OldLogFilePath(DebugLogFilePath()); }

void SetDebugLogMaxBytesForTesting(std::uint64_t max_bytes) {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.max_bytes = max_bytes == 0 ? kDebugLogMaxBytes : max_bytes;
}

std::string DebugLogFilePath() {
  std::string folder = ScriptExeDirectory();
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder + "torvex_debug.log";
}

void DebugOutUtf8(const char* message) {
  if (message == nullptr) return;
  DebugOutA(message);
}

void AppendDebugLogFile(const char* message, bool force) {
  if (message == nullptr) return;
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.open_tried) OpenDebugLog(s);
  if (!StreamUsable(s)) return;
  std::string_view text(message);
  // The start-up reports are few and always kept; a loop's lines are not.
  std::vector<std::string> notes;
  const bool admitted = force || s.limiter.Admit(text, RealNowUs() / 1000, &notes);
  for (const std::string& note : notes) WriteEntry(s, note);
  if (admitted) WriteEntry(s, text);
  if (!admitted && notes.empty()) return;
  if (!force) {
    std::uint64_t now = NowMs();
    if (now - s.last_flush < 200) {
      s.flush_pending = true;
      s.flusher.Note();
    } else {
      s.last_flush = now;
      s.stream.flush();
      s.flush_pending = false;
    }
  } else {
    s.stream.flush();
    s.flush_pending = false;
  }
}

void DebugLog(const char* message) {
  if (message == nullptr || !IsDebugMode()) return;
  DebugOutUtf8(message);
  AppendDebugLogFile(message, false);
}

void DebugLog(const std::string& message) { DebugLog(message.c_str()); }

void DebugLogFileOnly(const char* message) {
  if (message != nullptr && IsDebugMode()) AppendDebugLogFile(message, false);
}

void DebugAndDiagLog(std::string_view line) {
  if (IsDebugMode()) {
    std::string entry(line);
    if (entry.empty() || entry.back() != '\n') entry += '\n';
    AppendDebugLogFile(entry.c_str(), false);
  }
  DiagLog::Write(line);
}

void DebugLogStartupReport(const char* message) {
  if (message != nullptr && !IsDistributionBuild()) AppendDebugLogFile(message, true);
}

void FlushPendingDebugLog() {
  LogState& s = State();
  if (!s.flush_pending) return;
  std::lock_guard<std::mutex> lock(s.mutex);
  if (StreamUsable(s)) s.stream.flush();
  s.flush_pending = false;
}

void FlushDebugLogForCrash() {
  LogState& s = State();
  std::unique_lock<std::mutex> lock(s.mutex, std::try_to_lock);
  if (lock.owns_lock() && StreamUsable(s)) s.stream.flush();
}

void ForceFlushDebugLog() {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (StreamUsable(s)) {
    std::vector<std::string> notes;
    s.limiter.TakeNotes(&notes);
    for (const std::string& note : notes) WriteEntry(s, note);
    s.stream.flush();
  }
  s.flush_pending = false;
}

void ResetDebugLogForTesting() {
  LogState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.stream.is_open()) s.stream.close();
  s.stream.clear();
  s.owner.Release();
  s.open_tried = false;
  s.flush_pending = false;
  s.last_flush = 0;
  s.bytes = 0;
  s.limiter = LogLineLimiter();
}

}  // namespace torvex
