/*
 * Filters log lines by a level and sends them to the debug output, next to the text helpers and
 * the CPU probe. The level is taken from the environment when Instance first builds the log, and
 * Write compares against it.
 */
#include "plugin/theora/core/library_log.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/debug_output.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace veltheora {

LibraryLog::LibraryLog() { level_ = ParseLevel(std::getenv("VELTHEORA_LOGLEVEL")); }

LibraryLog& LibraryLog::Instance() {
  static LibraryLog log;
  return log;
}

// Case is ignored for ASCII letters. Null, empty, overlong and unknown values all select the warn
// level.
int LibraryLog::ParseLevel(const char* value) {
  if (value == nullptr) return kLogWarn;
  const std::size_t n = std::strlen(value);
  if (n == 0 || n >= 32) return kLogWarn;
  std::string lower(value, n);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (lower == "info") return kLogInfo;
  if (lower == "warn" || lower == "warning") return kLogWarn;
  if (lower == "error") return kLogError;
  return kLogWarn;
}

int LibraryLog::Level() {
  std::lock_guard<std::mutex> lock(mutex_);
  return level_;
}

void LibraryLog::Write(int level, std::string_view text) {
  // Level takes and releases the mutex, so the output call below runs without it.
  if (level < Level()) return;
  std::string line;
  if (level == kLogInfo) line = "[INFO] ";
  else if (level == kLogWarn) line = "[WARN] ";
  else if (level == kLogError) line = "[ERROR] ";
  line.append(text);
  line.push_back('\n');
  torvex::DebugOut(line);
}

void AppendPiece(std::string* s, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", v);
  // The C locale is not assumed: a comma decimal separator becomes a point.
  for (char* p = buf; *p != 0; ++p) {
    if (*p == ',') *p = '.';
  }
  s->append(buf);
}

CpuFeatures& DetectCpuFeatures(CpuFeatures* features) {
  *features = CpuFeatures{};
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return *features;
  features->mmx = (d >> 23) & 1;
  features->sse2 = (d >> 26) & 1;
  // xgetbv faults unless the system has enabled it (bit 27), so this test must come first; bit 28
  // is AVX itself.
  if (((c >> 27) & 1) && ((c >> 28) & 1)) {
    unsigned lo = 0, hi = 0;
    __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    // The system must save both the XMM (2) and the YMM (4) registers for AVX2 to be usable: a
    // mask of 7 passes, 3 does not.
    if ((lo & 6) == 6) {
      unsigned a7 = 0, b7 = 0, c7 = 0, d7 = 0;
      if (__get_cpuid_count(7, 0, &a7, &b7, &c7, &d7) != 0) features->avx2 = (b7 >> 5) & 1;
    }
  }
#endif
  return *features;
}

// Tested from the widest set down, so the best one present gives the name.
const char* SimdName(const CpuFeatures& f) {
  if (f.avx2) return "AVX2";
  if (f.sse2) return "SSE2";
  if (f.mmx) return "MMX";
  return "Generic";
}

std::string Hex8(std::uint32_t code) {
  char text[16];
  // 0x1F becomes "0000001F".
  std::snprintf(text, sizeof text, "%08X", code);
  return text;
}

}  // namespace veltheora
