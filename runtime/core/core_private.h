// Shared by the engine core's .cpp files only.
#pragma once

#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace torvex::core_internal {

/// A set of already-reported texts with a capacity, under its own lock.
/// Add answers true when the text is new and was taken.
class OnceReporter final {
 public:
  explicit OnceReporter(std::size_t capacity) : m_capacity(capacity) {}
  bool Add(std::string_view text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_seen.size() >= m_capacity) return false;
    return m_seen.emplace(text).second;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_seen.clear();
  }

 private:
  std::mutex m_mutex;
  std::set<std::string, std::less<>> m_seen;
  std::size_t m_capacity;
};

void ResetContentPolicyCaches();
void ResetDevSwitchReports();
void ResetRunModeReports();
/// Moves the build kind from "not yet known" to its final answer.
void SettleDistributionState();

}  // namespace torvex::core_internal
