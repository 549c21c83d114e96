// The library log: one DebugLogger per family. Its running switch is off from
// construction to unload, so lines handed to it are dropped; a test observer
// can see them. Any thread may call it.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace velaudio {

class DebugLogger final {
 public:
  DebugLogger() = default;
  DebugLogger(const DebugLogger&) = delete;
  DebugLogger& operator=(const DebugLogger&) = delete;

  /// Hands one line (carrying its own line end) to the sink.
  void Log(std::string_view line);
  void Flush();
  void Stop();

  /// Test seam: sees every line handed to any sink (empty function removes it).
  using Observer = std::function<void(std::string_view)>;
  static void SetTestObserver(Observer observer);

 private:
  std::mutex m_mutex;
  std::atomic<bool> m_running{false};
};

DebugLogger& VorbisLog();
DebugLogger& OpusLog();

/// Device-type names of the players' state text: 0 "WaveOut", 1 "DirectSound",
/// 2 "WASAPI", 3 "ASIO", else "Unknown".
const char* AudioBackendKindName(int kind);

/// Builds a log line from pieces: LogLine("[X] a=", 1, " b=", true).
inline void AppendLogPiece(std::string* s, std::string_view v) { s->append(v); }
inline void AppendLogPiece(std::string* s, const char* v) { s->append(v ? v : ""); }
inline void AppendLogPiece(std::string* s, const std::string& v) { s->append(v); }
inline void AppendLogPiece(std::string* s, bool v) { s->append(v ? "true" : "false"); }
template <typename T>
  requires std::is_arithmetic_v<T>
inline void AppendLogPiece(std::string* s, T v) {
  s->append(std::to_string(v));
}
template <typename... Args>
std::string LogLine(const Args&... args) {
  std::string s;
  (AppendLogPiece(&s, args), ...);
  if (s.empty() || s.back() != '\n') s.push_back('\n');
  return s;
}

/// Hexadecimal without leading zeros.
std::string HexUpper(std::uint32_t value);
std::string HexLower(std::uint32_t value);

}  // namespace velaudio
