// The tools' single-instance rule: an exclusive flock on a file named after
// the tool in $XDG_RUNTIME_DIR, held for the life of the object. The kernel
// drops the lock when the process ends, also after a crash.
#pragma once

#include <string>
#include <string_view>

namespace torvex_tools {

enum class SingleInstanceResult { kAcquired, kAlreadyRunning, kUnavailable };

class SingleInstanceLock final {
 public:
  SingleInstanceLock() = default;
  ~SingleInstanceLock();
  SingleInstanceLock(const SingleInstanceLock&) = delete;
  SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

  /// Takes the lock "<name>.lock" in $XDG_RUNTIME_DIR (`name` such as
  /// "TORVEX.Ostrel.SingleInstance"). kUnavailable when the folder is not
  /// set or the file cannot be opened; kAlreadyRunning when another process
  /// holds it.
  SingleInstanceResult Acquire(std::string_view name);
  /// Gives the lock up (also done by the destructor).
  void Release();
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};

}  // namespace torvex_tools
