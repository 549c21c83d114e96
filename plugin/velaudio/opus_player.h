// OpusPlayer: an OpusDecoder with its own PcmOutput and a playback thread that
// decodes 40 ms chunks, runs the tempo/pitch/device-rate stage, the
// playback-rate stage, level measurement, gain, fade and pan, queues the
// result and writes it to the output; it fires cue points, repeat-segment
// jumps and the end-of-stream and stop callbacks. Load, Play, Stop and
// Destroy come from one caller at a time and never from a callback that runs
// on the playback thread; setters and getters may come from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugin/velaudio/fade_cue.h"
#include "plugin/velaudio/opus_decoder.h"
#include "plugin/velaudio/pcm_output.h"
#include "plugin/velaudio/rate_repeat.h"
#include "plugin/velaudio/tempo_pitch.h"

namespace velaudio {

// The value is kept as a plain int in m_state and cast back by state(), so the numbers are part of
// the contract. kStopped has to stay 0 because m_state starts at 0.
enum class OpusPlayerState : int { kStopped = 0, kPlaying = 1, kPaused = 2, kSeeking = 3, kFading = 4 };

/// "Stopped", "Playing", "Paused", "Seeking", "Fading", else "Unknown".
const char* OpusPlayerStateName(int state);

// The atomic last_event makes this struct non-copyable, so a filled-in OpusCallbacks cannot be
// passed by value or assigned whole. SetCallbacks takes the pointers one by one, and a new
// callback needs a parameter there too.
struct OpusCallbacks {
  void (*OnStarted)(void* user) = nullptr;
  void (*OnStopped)(void* user) = nullptr;
  void (*OnEndOfStream)(void* user) = nullptr;
  void (*OnCuePoint)(int id, void* user) = nullptr;
  void* user = nullptr;
  std::atomic<int> last_event{0};  // 0 none, 1 started, 2 stopped, 3 end of stream, 4 cue point
};

class OpusPlayer final {
 public:
  explicit OpusPlayer(AudioSystem* system = nullptr);
  ~OpusPlayer();
  OpusPlayer(const OpusPlayer&) = delete;
  OpusPlayer& operator=(const OpusPlayer&) = delete;

  bool Load(const std::u16string& path);
  bool LoadFromMemory(const void* data, std::size_t size);
  bool Play();
  void Stop();
  int Pause(bool paused);
  bool SeekMs(std::int64_t ms);
  void SetLoop(bool loop);
  bool SetLoopPoints(std::int64_t start, std::int64_t end);
  void SetVolume(float volume);
  // Answers the stored gain even while muted. SetMute changes a separate flag and leaves m_volume
  // alone, so unmuting brings the earlier gain back without the caller having to remember it.
  float volume() const { return m_volume.load(); }
  void SetMute(bool mute) { m_mute = mute; }
  bool muted() const { return m_mute.load(); }
  void SetPan(float pan);
  float pan() const { return m_pan.load(); }
  void SetTempoPitch(float tempo, float semitones);
  float tempo() const { return m_tempo.load(); }
  float pitch() const { return m_pitch.load(); }
  void SetPlaybackRate(float rate, int mode);
  void EnableSeamlessLoop(bool on);
  void StartFadeIn(int ms);
  void StartFadeOut(int ms);
  bool AddCuePoint(int ms, int id);
  void ClearCuePoints();
  void SetCallbacks(void (*on_started)(void*), void (*on_stopped)(void*), void (*on_end)(void*),
                    void (*on_cue)(int, void*), void* user);
  // Passes straight to the output, which reads the flag when it chooses a device format. A stream
  // that is already open keeps its mode until the next Init or until a device change rebuilds the
  // client.
  void SetTryExclusive(bool on) { m_output.SetTryExclusive(on); }
  void set_force_unity_rate(bool on) { m_force_unity_rate = on; }
  void set_pool_voice(bool on) { m_pool_voice = on; }

  // True for kPlaying alone: kSeeking and kFading answer false here. A caller who wants to know
  // whether the player is anything but stopped has to compare state() with kStopped.
  bool IsPlaying() const { return m_state.load() == static_cast<int>(OpusPlayerState::kPlaying); }
  bool IsPaused() const { return m_state.load() == static_cast<int>(OpusPlayerState::kPaused); }
  OpusPlayerState state() const { return static_cast<OpusPlayerState>(m_state.load()); }
  std::int64_t GetPositionMs() const;
  float GetLevel();
  int last_event() const { return m_callbacks.last_event.load(); }

  /// Comment tags read at the first Play after a load.
  std::u16string TagValue(std::u16string_view key) const;
  std::u16string Comment(int index) const;
  std::int64_t CommentCount() const { return static_cast<std::int64_t>(m_comments.size()); }

  std::string DumpState() const;
  // The reference points into the player and ends with it, as do those from output() and
  // repeat_segment().
  OpusDecoder& decoder() { return m_decoder; }
  const OpusDecoder& decoder() const { return m_decoder; }
  PcmOutput& output() { return m_output; }
  // Hands out the controller itself, so a caller's SetMs, SetFrames or Clear acts on it directly
  // and does not pass through another OpusPlayer method.
  RepeatSegmentController& repeat_segment() { return m_repeat; }
  const PlaybackRateController& rate_controller() const { return m_rate; }

 private:
  // The default first_frame of -1 lies outside the range of frame numbers, so an entry that was
  // not filled in cannot be taken for one that starts at frame 0.
  struct LevelEntry {
    std::int64_t first_frame = -1;
    float level = 0.0f;
  };

  bool AfterLoad(bool loaded);
  void JoinEndedThread();
  void ThreadMain();
  void Fill(int channels);
  int TempoStage(std::vector<std::int16_t>* chunk, int channels);
  void ApplyGain(std::vector<std::int16_t>* chunk, int channels, int device_rate);
  void MeasureLevel(const std::vector<std::int16_t>& chunk, int channels, std::int64_t first_frame);
  void ResetLevels();
  void JumpTo(std::int64_t frame);
  void RestartFromBeginning();
  void SetRateRatio(double ratio, int channels);
  void FramesPlayed(int n);
  void Fire(void (*fn)(void*), const char* name, int event);
  void FireCue(int id);

  OpusDecoder m_decoder;
  // Members are destroyed in reverse order, so the callbacks, cues and repeat segment declared
  // below are gone before this output's destructor stops its own thread. A frames-played callback
  // that uses the player therefore has to be dropped in the destructor body, which PcmOutput::Stop
  // does.
  PcmOutput m_output;
  std::u16string m_path;
  std::deque<std::int16_t> m_pending;
  const std::size_t m_queue_limit = 480000;
  const int m_poll_ms = 10;
  const int m_chunk_ms = 40;
  const int m_chunks_per_pass = 4;
  // Destroying or assigning over a std::thread that is still joinable ends the process through
  // std::terminate, so it has to be joined first even when its function has already returned.
  std::thread m_thread;
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_paused{false};
  std::atomic<bool> m_stop_requested{false};
  std::mutex m_pause_mutex;
  std::condition_variable m_pause_wake;
  std::atomic<int> m_state{0};
  std::atomic<std::int64_t> m_position_ms{0};
  std::atomic<std::int64_t> m_written_frames{0};
  std::atomic<std::int64_t> m_rendered_frames{0};
  std::int64_t m_drain_mark = -1;
  int m_drain_stall = 0;
  std::vector<LevelEntry> m_levels;
  std::mutex m_level_mutex;
  std::atomic<bool> m_loop{false};
  std::atomic<bool> m_seamless{false};
  RepeatSegmentController m_repeat;
  FadeController m_fade;
  // Mutable so that const member functions can lock it; the cue mutex below is mutable for the
  // same reason.
  mutable std::mutex m_fade_mutex;
  CuePointManager m_cues;
  mutable std::mutex m_cue_mutex;
  PlaybackRateController m_rate;
  OpusCallbacks m_callbacks;
  bool m_tags_loaded = false;
  std::vector<std::u16string> m_comments;
  bool m_pool_voice = false;
  std::atomic<float> m_volume{1.0f};
  std::atomic<bool> m_mute{false};
  std::atomic<float> m_pan{0.0f};
  std::atomic<bool> m_force_unity_rate{false};
  std::atomic<float> m_tempo{1.0f};
  std::atomic<float> m_pitch{0.0f};
  std::atomic<double> m_rate_ratio{1.0};
  std::atomic<double> m_previous_ratio{1.0};
  std::atomic<std::int64_t> m_frames_at_previous{0};
  std::atomic<std::int64_t> m_written_position{0};
  std::atomic<std::int64_t> m_rendered_position{0};
  double m_write_remainder = 0.0;
  double m_render_remainder = 0.0;
  std::atomic<std::int64_t> m_frames_written_total{0};
  std::atomic<std::int64_t> m_frames_rendered_total{0};
  std::atomic<std::int64_t> m_jump_mark{-1};
  std::atomic<std::int64_t> m_jump_target{0};
  std::mutex m_seek_mutex;
  std::mutex m_tempo_mutex;
  TempoPitchProcessor m_processor;
  bool m_tempo_configured = false;
  int m_configured_rate = 0;
  int m_configured_channels = 0;
  float m_applied_tempo = 1.0f;
  float m_applied_pitch = 0.0f;
  // No real device rate is -1, so a comparison with the first rate that comes in finds a
  // difference.
  int m_applied_device_rate = -1;
  std::vector<std::int16_t> m_tempo_output;
};

}  // namespace velaudio
