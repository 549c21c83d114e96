// The library log of veltheora: one process-wide instance whose level comes
// from VELTHEORA_LOGLEVEL (read once). Lines go to the debug output with a
// level prefix. Any thread may write.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

namespace veltheora {

enum : int { kLogInfo = 0, kLogWarn = 1, kLogError = 2 };

class LibraryLog final {
 public:
  static LibraryLog& Instance();
  /// Writes prefix + text + "\n" when level is at least the log's level.
  void Write(int level, std::string_view text);
  int Level();

  /// The level a value of VELTHEORA_LOGLEVEL selects (null = unset).
  static int ParseLevel(const char* value);

 private:
  LibraryLog();
  std::mutex mutex_;
  int level_ = kLogWarn;
};

inline void AppendPiece(std::string* s, std::string_view v) { s->append(v); }
inline void AppendPiece(std::string* s, const char* v) { s->append(v ? v : ""); }
inline void AppendPiece(std::string* s, const std::string& v) { s->append(v); }
template <typename T>
  requires std::is_integral_v<T>
inline void AppendPiece(std::string* s, T v) {
  s->append(std::to_string(v));
}
/// Doubles print with six decimals ("%f").
void AppendPiece(std::string* s, double v);

/// Eight upper-case hexadecimal digits of a result code ("80004005").
std::string Hex8(std::uint32_t code);

template <typename... Args>
void AppendPieces(std::string* s, const Args&... args) {
  (AppendPiece(s, args), ...);
}

/// Log(kLogInfo, "Resolution: ", w, "x", h).
template <typename... Args>
void Log(int level, const Args&... args) {
  std::string s;
  AppendPieces(&s, args...);
  LibraryLog::Instance().Write(level, s);
}

struct CpuFeatures {
  bool mmx = false;
  bool sse2 = false;
  bool avx2 = false;
};
CpuFeatures& DetectCpuFeatures(CpuFeatures* features);
/// "AVX2", "SSE2", "MMX" or "Generic".
const char* SimdName(const CpuFeatures& features);

}  // namespace veltheora
