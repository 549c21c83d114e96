// VorbisPlayer: a VorbisDecoder with an output and a decode thread. Each
// round decodes a chunk, runs tempo/pitch/rate conversion, applies fade,
// volume, mute and pan and writes to the PcmOutput; what the output cannot
// take waits in a 16-bit pending queue. Load, Play, Stop and Destroy are
// driven by one caller at a time; setters and getters may come from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugin/velaudio/fade_cue.h"
#include "plugin/velaudio/pcm_output.h"
#include "plugin/velaudio/tempo_pitch.h"
#include "plugin/velaudio/vorbis_decoder.h"

namespace velaudio {

enum class VorbisPlayerState : int { kStopped = 0, kPlaying = 1, kPaused = 2, kSeeking = 3 };

class VorbisPlayer final : public VorbisDecoder {
 public:
  explicit VorbisPlayer(AudioSystem* system = nullptr);
  ~VorbisPlayer() override;

  bool Load(const std::u16string& path);
  bool LoadFromMemory(const void* data, std::size_t size);
  bool Play();
  void Stop();
  int Pause(bool paused);
  void SetLoop(bool loop);
  bool SetPlayerLoopPoints(std::int64_t start, std::int64_t end);
  bool Seek(std::int64_t ms);
  void SetVolume(float volume);
  float volume() const { return m_volume.load(); }
  void SetPan(float pan);
  float pan() const { return m_pan.load(); }
  void SetMute(bool mute) { m_mute = mute; }
  bool muted() const { return m_mute.load(); }
  void SetTempoPitch(float tempo, float semitones);
  float tempo() const { return m_tempo.load(); }
  float pitch() const { return m_pitch.load(); }
  void StartFadeIn(int ms);
  void StartFadeOut(int ms);
  void SetTryExclusive(bool on);
  void set_auto_stop(bool on) { m_auto_stop = on; }
  bool IsPlaying() const { return m_running.load() && !m_paused.load(); }
  bool IsPaused() const { return m_paused.load(); }
  int GetPositionMs() const;
  VorbisPlayerState state() const { return static_cast<VorbisPlayerState>(m_state.load()); }
  std::string DumpState() const;
  PcmOutput& output() { return m_pcm; }

 private:
  bool AfterLoad();
  void ShutdownThread();
  /// Wakes the decode thread from its wait (after a state change it checks).
  void WakeThread();
  void Rest(int ms);
  /// The output's report of frames played: position accounting, and a wake
  /// once the queue is below the target.
  void OnFramesPlayed(int frames);
  void ThreadLoop();
  bool FillPcmBuffer();
  /// True when the chunk went through the processor; `rate` gets the chunk's rate.
  bool ApplyTempoPitch(std::vector<float>* chunk, int* rate);
  void PendingChanged() { m_pending_size = m_pending.size(); }
  void ApplyGain(float* samples, std::size_t n, int rate);
  void ApplyGain16(std::vector<std::int16_t>* samples, int rate);
  float FadeGainAfter(std::size_t n, int rate);
  /// Advances the fade over n samples and answers the left and right gain
  /// (mute, volume, and pan for stereo; mono and other counts use one gain).
  void ChannelGains(std::size_t n, int rate, float* left, float* right);
  bool WritePendingSlice();
  bool SeekInternal(std::int64_t ms, bool flush);
  void AdvancePlayed(int frames);
  void SetRateRatio(double ratio, int channels);
  void SyncLog(const char* tail_name, long long tail_value);

  PcmOutput m_pcm;
  std::u16string m_player_path;
  std::deque<std::int16_t> m_pending;
  std::atomic<std::size_t> m_pending_size{0};
  std::atomic<std::int64_t> m_total_ms{-131000};
  const std::size_t m_pending_capacity = 480000;
  const int m_backoff_sleep_ms = 10;
  const int m_idle_sleep_ms = 40;
  const std::uint32_t m_queue_target = 4;
  std::thread m_thread;
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_paused{false};
  std::mutex m_wake_mutex;
  std::condition_variable m_wake;
  std::atomic<int> m_state{0};
  std::atomic<std::int64_t> m_played_frames{0};
  std::atomic<std::int64_t> m_position_ms{0};
  std::atomic<bool> m_loop{false};
  mutable std::mutex m_fade_mutex;
  FadeController m_fade;
  bool m_auto_stop = false;
  std::atomic<float> m_volume{1.0f};
  std::atomic<bool> m_mute{false};
  std::atomic<float> m_pan{0.0f};
  std::atomic<float> m_tempo{1.0f};
  std::atomic<float> m_pitch{0.0f};
  std::atomic<double> m_rate_ratio{1.0};
  double m_previous_ratio = 1.0;
  std::atomic<std::int64_t> m_frames_at_previous{0};
  double m_ratio_remainder = 0.0;
  std::mutex m_account_mutex;
  std::mutex m_decoder_mutex;
  std::mutex m_tempo_mutex;
  TempoPitchProcessor m_processor;
  bool m_processor_configured = false;
  int m_configured_rate = 0;
  int m_configured_channels = 0;
  float m_setup_tempo = 1.0f;
  float m_setup_pitch = 0.0f;
  int m_setup_device_rate = -1;
  std::vector<float> m_processed;
  std::chrono::steady_clock::time_point m_last_sync{};
};

}  // namespace velaudio
