// Crossfader<Player>: two players of one family; CrossfadeTo starts the
// other one on a new stream at volume 0 and a worker ramps the two volumes
// linearly against each other, then stops the old one and swaps the roles.
// The lock guards current/next and every call into the players; the flags
// are atomic. Stop with a fade blocks its caller for the fade.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "plugin/velaudio/tempo_pitch.h"

namespace velaudio {

// m_current and m_next only point at the players that m_a and m_b own, so swapping the roles moves
// two raw pointers and no player. m_worker_mutex guards the thread object alone. Never join the
// worker while holding m_mutex: the worker takes that lock on its passes, and both sides would
// wait forever.
template <typename Player>
class Crossfader final {
 public:
  Crossfader() {
    std::lock_guard lock(m_mutex);
    m_a = std::make_unique<Player>();
    m_b = std::make_unique<Player>();
    m_current = m_a.get();
    m_next = m_b.get();
  }

  ~Crossfader() {
    // The worker must be gone before the players are stopped and freed, since it uses both.
    // Destroying a std::thread that is still joinable would also terminate the process.
    EndWorker();
    std::lock_guard lock(m_mutex);
    if (m_current) m_current->Stop();
    if (m_next) m_next->Stop();
    m_current = m_next = nullptr;
    m_a.reset();
    m_b.reset();
  }

  Crossfader(const Crossfader&) = delete;
  Crossfader& operator=(const Crossfader&) = delete;

  bool Play(const std::u16string& path, bool loop) {
    std::lock_guard lock(m_mutex);
    if (m_current == nullptr) return false;
    m_current->Stop();
    if (!m_current->Load(path)) return false;
    m_current->SetLoop(loop);
    m_current->SetVolume(m_volume.load());
    return m_current->Play();
  }

  // Returns true once the ramp has started, not when it is over. A failed load or start returns
  // before m_crossfading is set, so the current player keeps its stream and volume.
  bool CrossfadeTo(const std::u16string& path, int duration_ms, bool loop) {
    {
      std::lock_guard lock(m_mutex);
      if (m_crossfading.load()) return false;
      if (m_current == nullptr || m_next == nullptr) return false;
      if (!m_next->Load(path)) return false;
      m_next->SetLoop(loop);
      m_next->SetVolume(0.0f);
      if (!m_next->Play()) return false;
      // At least 1 ms, because Worker divides by this value.
      m_duration = std::max(1, duration_ms);
      m_crossfading = true;
      m_worker_run = true;
      m_start = std::chrono::steady_clock::now();
    }
    std::lock_guard worker_lock(m_worker_mutex);
    // A worker that has finished its ramp stays joinable until joined, and assigning to a joinable
    // std::thread calls std::terminate.
    if (m_worker.joinable()) m_worker.join();
    m_worker = std::thread([this] { Worker(); });
    return true;
  }

  void Stop(int fade_out_ms) {
    // Ending the worker first keeps it from changing volumes or swapping the players during the
    // fade below.
    EndWorker();
    if (fade_out_ms <= 0) {
      std::lock_guard lock(m_mutex);
      if (m_current) m_current->Stop();
      if (m_next) m_next->Stop();
      return;
    }
    {
      std::lock_guard lock(m_mutex);
      if (m_current) m_current->StartFadeOut(fade_out_ms);
    }
    // The sleep runs without m_mutex, so calls from other threads are not held up for the length
    // of the fade.
    std::this_thread::sleep_for(std::chrono::milliseconds(fade_out_ms));
    std::lock_guard lock(m_mutex);
    if (m_current) m_current->Stop();
  }

  void Pause(bool paused) {
    std::lock_guard lock(m_mutex);
    if (m_current) m_current->Pause(paused);
    if (m_crossfading.load() && m_next) m_next->Pause(paused);
  }

  void SetVolume(float v) {
    v = ClampVolume(v);
    m_volume = v;
    if (m_crossfading.load()) return;
    std::lock_guard lock(m_mutex);
    if (m_current) m_current->SetVolume(v);
  }

  float volume() const { return m_volume.load(); }
  bool IsCrossfading() const { return m_crossfading.load(); }

  bool IsPlaying() {
    std::lock_guard lock(m_mutex);
    return m_current != nullptr && m_current->IsPlaying();
  }

  int GetPositionMs() {
    std::lock_guard lock(m_mutex);
    return m_current ? static_cast<int>(m_current->GetPositionMs()) : 0;
  }

 private:
  // Clears the flags before joining so that Worker leaves at its next check, which may come only
  // after a 10 ms sleep. Call it without holding m_mutex.
  void EndWorker() {
    m_crossfading = false;
    m_worker_run = false;
    std::lock_guard worker_lock(m_worker_mutex);
    if (m_worker.joinable()) m_worker.join();
  }

  void Worker() {
    const int d = m_duration;
    const float v = m_volume.load();
    while (m_worker_run.load() && m_crossfading.load()) {
      const auto elapsed_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now() - m_start)
                                  .count();
      // Progress in whole milliseconds. With d = 1000, v = 0.8 and 250 ms elapsed, t is 0.25: the
      // old player gets 0.6 and the new one 0.2. A late pass at 1030 ms gives 1.03, which is cut
      // to 1 so the new player ends exactly at v.
      float t = static_cast<float>(elapsed_ns / 1000000) / static_cast<float>(d);
      {
        std::lock_guard lock(m_mutex);
        // Checked again because EndWorker may have cleared the flags while this thread waited for
        // the lock.
        if (!m_worker_run.load() || !m_crossfading.load()) return;
        const bool done = t >= 1.0f;
        if (done) t = 1.0f;
        m_current->SetVolume((1.0f - t) * v);
        m_next->SetVolume(t * v);
        if (done) {
          // The swap and the end of the crossfade happen under one lock, so a
          // CrossfadeTo cannot load into the player that becomes current.
          m_current->Stop();
          std::swap(m_current, m_next);
          m_crossfading = false;
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  std::unique_ptr<Player> m_a;
  std::unique_ptr<Player> m_b;
  Player* m_current = nullptr;
  Player* m_next = nullptr;
  std::atomic<float> m_volume{1.0f};
  std::atomic<bool> m_crossfading{false};
  std::atomic<bool> m_worker_run{false};
  int m_duration = 1;
  std::thread m_worker;
  std::mutex m_worker_mutex;
  std::mutex m_mutex;
  std::chrono::steady_clock::time_point m_start{};
};

}  // namespace velaudio
