/*
 * Sends a line to the debug output first and then, if the switch is on, writes it with a local
 * time stamp to the log file. MovieLogf and LogFailure only shape text and end in MovieLog, which
 * holds one mutex while it settles the switch, opens the file and writes, so lines from several
 * threads do not mix in the file.
 */
#include "plugin/movie/movie_log.h"

#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

#include "platform/debug_output.h"
#include "platform/files.h"

namespace txmovie {
namespace {

enum class Switch { kUndecided, kOff, kOn };

struct LogState {
  std::mutex mutex;
  Switch state = Switch::kUndecided;
  std::FILE* file = nullptr;
};

LogState& State() {
  static LogState s;
  return s;
}

// A set but empty variable counts as on, because its first character is the terminator and not
// '0'.
bool DecideSwitch() {
  const char* value = std::getenv("TXMOVIE_LOG");
  return value != nullptr && value[0] != '0';
}

}  // namespace

void MovieLog(std::string_view line) {
  torvex::DebugOut(line);
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.state == Switch::kUndecided) s.state = DecideSwitch() ? Switch::kOn : Switch::kOff;
  if (s.state == Switch::kOff) return;
  if (s.file == nullptr) {
    const std::string path = torvex::GetExeDirectory() + "/txmovie.log";
    s.file = std::fopen(path.c_str(), "w");
    // The handle stays null after a failed open, so the next line tries again.
    if (s.file == nullptr) return;
  }
  timeval now{};
  ::gettimeofday(&now, nullptr);
  std::tm local{};
  const std::time_t seconds = now.tv_sec;
  ::localtime_r(&seconds, &local);
  std::fprintf(s.file, "[%02d:%02d:%02d.%03d] %.*s", local.tm_hour, local.tm_min, local.tm_sec,
               static_cast<int>(now.tv_usec / 1000), static_cast<int>(line.size()), line.data());
  std::fflush(s.file);
}

void MovieLogf(std::size_t capacity, const char* format, ...) {
  // At least one character is kept, so a capacity of 0 still leaves room for the terminator.
  std::vector<char> buffer(capacity > 0 ? capacity : 1);
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  va_end(args);
  MovieLog(buffer.data());
}

void LogFailure(const char* step, std::uint32_t hr) {
  MovieLogf(256, "[Quenmovie][%s] FAILED hr=0x%08X\n", step, static_cast<unsigned>(hr));
}

void ResetMovieLogForTest() {
  LogState& s = State();
  std::lock_guard lock(s.mutex);
  if (s.file != nullptr) std::fclose(s.file);
  s.file = nullptr;
  s.state = Switch::kUndecided;
}

}  // namespace txmovie
