/*
 * Hands each log line to one process-wide observer when one is set, then checks the logger's own
 * running switch. The observer is shared by both family loggers, while each logger has its own
 * switch and mutex.
 */
#include "plugin/velaudio/debug_logger.h"

#include <cstdio>

namespace velaudio {
namespace {

std::mutex g_observer_mutex;
DebugLogger::Observer g_observer;
std::atomic<bool> g_has_observer{false};

}  // namespace

void DebugLogger::Log(std::string_view line) {
  // The flag spares callers the mutex while no observer is set. The observer runs under that
  // mutex, so it must not call Log or SetTestObserver itself.
  if (g_has_observer.load(std::memory_order_acquire)) {
    std::lock_guard lock(g_observer_mutex);
    if (g_observer) g_observer(line);
  }
  if (!m_running.load(std::memory_order_relaxed)) return;
}

void DebugLogger::Flush() { std::lock_guard lock(m_mutex); }

void DebugLogger::Stop() {
  if (!m_running.load()) return;
  std::lock_guard lock(m_mutex);
  m_running = false;
}

void DebugLogger::SetTestObserver(Observer observer) {
  std::lock_guard lock(g_observer_mutex);
  g_observer = std::move(observer);
  g_has_observer = static_cast<bool>(g_observer);
}

DebugLogger& VorbisLog() {
  static DebugLogger log;
  return log;
}

DebugLogger& OpusLog() {
  static DebugLogger log;
  return log;
}

const char* AudioBackendKindName(int kind) {
  switch (kind) {
    case 0: return "WaveOut";
    case 1: return "DirectSound";
    case 2: return "WASAPI";
    case 3: return "ASIO";
    default: return "Unknown";
  }
}

// 255 gives "FF" and 0 gives "0"; eight digits at most.
std::string HexUpper(std::uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", value);
  return buf;
}

std::string HexLower(std::uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x", value);
  return buf;
}

}  // namespace velaudio
