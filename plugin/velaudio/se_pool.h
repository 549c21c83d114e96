// SePool<Player>: a fixed set of voices of one family for short sounds. Play
// starts a sound on the first free voice and answers its index (-1 when none
// is free: every sound has the same priority, so nothing is stolen). The pool
// lock serialises the slots and every call into the voices.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace velaudio {

template <typename Player>
class SePool final {
 public:
  static constexpr int kSoundPriority = 50;

  explicit SePool(int voice_count) {
    for (int i = 0; i < voice_count; ++i) m_voices.push_back(Voice{std::make_unique<Player>(), 0});
  }

  ~SePool() { StopAll(); }

  SePool(const SePool&) = delete;
  SePool& operator=(const SePool&) = delete;

  int Play(const std::u16string& path, float volume) {
    if (path.empty() || path[0] == u'\0' || m_voices.empty()) return -1;
    std::lock_guard lock(m_mutex);
    int chosen = -1;
    for (std::size_t i = 0; i < m_voices.size(); ++i) {
      if (!m_voices[i].player->IsPlaying()) {
        chosen = static_cast<int>(i);
        break;
      }
    }
    if (chosen < 0) {
      std::size_t lowest = 0;
      for (std::size_t i = 1; i < m_voices.size(); ++i)
        if (m_voices[i].priority < m_voices[lowest].priority) lowest = i;
      if (m_voices[lowest].priority >= kSoundPriority) return -1;
      m_voices[lowest].player->Stop();
      chosen = static_cast<int>(lowest);
    }
    Voice& voice = m_voices[static_cast<std::size_t>(chosen)];
    if (!voice.player->Load(path)) return -1;
    voice.player->SetLoop(false);
    MarkPoolVoice(voice.player.get());
    voice.player->SetVolume(volume);
    voice.player->Play();
    voice.priority = kSoundPriority;
    return chosen;
  }

  void Stop(int index) {
    std::lock_guard lock(m_mutex);
    if (!Valid(index)) return;
    m_voices[static_cast<std::size_t>(index)].player->Stop();
    m_voices[static_cast<std::size_t>(index)].priority = 0;
  }

  void StopAll() {
    std::lock_guard lock(m_mutex);
    for (auto& v : m_voices) {
      v.player->Stop();
      v.priority = 0;
    }
  }

  bool SetVolume(int index, float volume) {
    std::lock_guard lock(m_mutex);
    if (!Valid(index)) return false;
    m_voices[static_cast<std::size_t>(index)].player->SetVolume(volume);
    return true;
  }

  float GetVolume(int index) {
    std::lock_guard lock(m_mutex);
    return Valid(index) ? m_voices[static_cast<std::size_t>(index)].player->volume() : 0.0f;
  }

  int GetActiveCount() {
    std::lock_guard lock(m_mutex);
    int n = 0;
    for (const auto& v : m_voices)
      if (v.player->IsPlaying()) ++n;
    return n;
  }

 private:
  struct Voice {
    std::unique_ptr<Player> player;
    int priority;
  };

  bool Valid(int index) const { return index >= 0 && static_cast<std::size_t>(index) < m_voices.size(); }

  std::vector<Voice> m_voices;
  std::mutex m_mutex;
};

}  // namespace velaudio
