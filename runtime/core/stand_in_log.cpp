#include "runtime/core/stand_in_log.h"

#include <mutex>
#include <set>
#include <string>

#include "runtime/core/diag_log.h"

namespace torvex {

void LogStandInOnce(std::string_view name) {
  static std::mutex mutex;
  static std::set<std::string, std::less<>> seen;
  {
    std::lock_guard lock(mutex);
    if (!seen.emplace(name).second) return;
  }
  DiagLog::Write("[未実装] " + std::string(name) + ": まだ何もしない");
}

}  // namespace torvex
