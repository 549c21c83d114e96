#include "runtime/core/log_flush_worker.h"

#include <chrono>
#include <thread>
#include <utility>

namespace torvex {

DelayedLogFlush::DelayedLogFlush(std::function<void()> flush, std::uint32_t delay_ms)
    : m_flush(std::move(flush)), m_delay_ms(delay_ms) {}

void DelayedLogFlush::Note() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_pending) return;
  m_pending = true;
  if (!m_started) {
    m_started = true;
    // Detached: the owner is never destroyed, and the process may end at
    // any moment without waiting for it.
    std::thread([this] { Run(); }).detach();
  } else {
    m_wake.notify_one();
  }
}

void DelayedLogFlush::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_pending; });
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(m_delay_ms));
    lock.lock();
    m_pending = false;
    lock.unlock();
    m_flush();
    lock.lock();
  }
}

}  // namespace torvex
