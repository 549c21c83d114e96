// Collects every line handed to the library log while alive.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "plugin/velaudio/debug_logger.h"

namespace velaudio::test {

class LogCapture final {
 public:
  LogCapture() {
    // The observer holds `this`, which is why copying is deleted. Lines are joined as they come,
    // with no separator added.
    DebugLogger::SetTestObserver([this](std::string_view line) {
      std::lock_guard lock(m_mutex);
      m_text.append(line);
    });
  }
  // Detaches the observer before the mutex and text it uses are destroyed.
  ~LogCapture() { DebugLogger::SetTestObserver(nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;
  // Returns a copy made under the lock, so later lines cannot change it.
  std::string Text() {
    std::lock_guard lock(m_mutex);
    return m_text;
  }
  bool Contains(const std::string& needle) { return Text().find(needle) != std::string::npos; }

 private:
  std::mutex m_mutex;
  std::string m_text;
};

}  // namespace velaudio::test
