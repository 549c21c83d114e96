// The runtime's own audio engine: one output with a BGM voice, a character
// voice with BGM ducking, eight numbered effect slots and a pool of sixteen
// effect voices addressed by id, plus the sound caches. Used from the main
// thread only; the output mixes on its own thread.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_mixer.h"
#include "runtime/media/quavena/sound_loading.h"
#include "runtime/media/quavena/tempo_pitch.h"

namespace torvex::QuavenaAudio {

/// Constant-power pan of a mono or stereo source onto the first two of `dst`
/// outputs (rows by destination); the caller checks dst >= 2, src 1 or 2.
std::vector<float> PowerPanMatrix(int dst, int src, float pan);

/// Whether some engine's music still renders or streams at another tempo or
/// pitch (one flag for the process; main thread).
bool IsBgmStreamBusy();

class Engine {
 public:
  static constexpr int kSlotCount = 8;
  static constexpr int kPoolSize = 16;

  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  /// Opens the output; a failure writes one line and leaves audio off. True always.
  bool Initialize();
  /// Tests: runs on an output that the caller pulls.
  void InitializeWithMixer(std::unique_ptr<AudioMixer> mixer);
  void Shutdown();
  bool HasOutput() const { return m_mixer != nullptr; }

  bool SetMasterVolume(float volume);
  bool SetSeVolume(float volume);
  bool SetVoiceVolume(float volume);

  bool PlaySe(const std::string& path, float pan);
  bool PlaySeLoop(const std::string& path, float pan);
  void StopSeSlot(int slot);
  void SetSePan(float pan);
  /// Id of the pool voice that plays it, -1 on failure.
  std::int32_t PlaySeEx(const std::string& path, float volume, float pan);
  void StopSe(std::int32_t id);
  void StopAllSe();

  bool PlayVoice(const std::string& path);
  void PauseVoice();
  void ResumeVoice();
  /// A voice is queued and running (not paused, not played out).
  bool IsVoicePlaying() const;
  void StopVoice();
  void SetVoicePan(float pan);

  /// Per frame: BGM ducking while voices play (unless switched off, where
  /// the channel layer ducks), queued BGM segments.
  void Update(float seconds);
  /// Whether Update has work the next frames: a ducking ramp (every frame)
  /// or queued BGM segments (often enough to start the next in time).
  bool DuckingMoves() const { return m_duck_step && m_duck.state != 0 && m_duck.state != 2; }
  bool HasQueuedSegments() const { return !m_segments.empty(); }
  void SetDuckingStep(bool on) { m_duck_step = on; }

  // Background music.
  bool PlayBgm(const std::string& path, bool loop);
  void StopBgm();
  void PauseBgm();
  void ResumeBgm();
  bool SeekBgm(std::int32_t ms);
  std::uint32_t GetBgmPositionMs() const;
  bool SetBgmVolume(float volume);
  void SetBgmPan(float pan);
  void SetPendingBgmLoopPoints(std::int64_t start_frame, double start_seconds, std::int64_t end_frame,
                               double end_seconds);
  bool QueueBgmSegment(const std::string& path, std::uint8_t flag);

  // Tempo and pitch of the music: re-rendered on a worker thread, either
  // streamed (16-bit PCM: the rest of the song first, switched over after
  // 0.3 s of output) or as a whole song; PollBgmStream drives both.
  /// 0 or less means 1. True always.
  bool SetBgmTempo(float tempo);
  bool SetBgmPitch(float semitones);
  /// Main thread, once per frame while anything is pending: true while the
  /// music still needs polling.
  bool PollBgmStream();

  // Sound loading and caches.
  std::shared_ptr<const CachedAudioData> LoadSound(const std::string& path);
  float GetSoundLength(const std::string& path);
  bool PreloadSe(const std::string& path);
  void UnloadSe(const std::string& path);
  void ClearSeCache();
  void UnloadAllSe();

  // Read-only views for the frame step and tests.
  AudioMixer* Mixer() const { return m_mixer.get(); }
  AudioVoiceId SlotVoice(int slot) const { return m_slots[static_cast<std::size_t>(slot)].voice; }
  AudioVoiceId PoolVoice(int index) const { return m_pool[static_cast<std::size_t>(index)].voice; }
  std::int32_t PoolId(int index) const { return m_pool[static_cast<std::size_t>(index)].id; }
  AudioVoiceId BgmVoice() const { return m_bgm.voice; }
  AudioVoiceId VoiceChannelVoice() const { return m_voice.voice; }
  std::int64_t BgmLoopStart() const { return m_bgm.loop_start; }
  std::int64_t BgmLoopEnd() const { return m_bgm.loop_end; }
  int DuckState() const { return m_duck.state; }
  int VoiceCount() const { return m_duck.voice_count; }
  const DecodedSoundCache& DecodedCache() const { return m_decoded; }
  float BgmPlayTempo() const { return m_bgm.play_tempo; }
  std::uint32_t BgmPlayBytes() const { return m_bgm.play_bytes; }
  const std::vector<std::uint8_t>& BgmPlayImage() const { return m_bgm.play; }
  bool BgmActive() const { return m_bgm.active; }
  bool PlayingFromJob() const { return m_playing_from_job; }
  bool JobRunning() const { return m_job_running; }
  bool RerenderRequested() const { return m_rerender_requested; }
  std::uint32_t StreamSubmittedUpTo() const { return m_submitted_up_to; }
  std::shared_ptr<const BgmStreamJob> RunningJob() const { return m_running_job; }
  SoundFileCache& FileCache() { return m_files; }

 private:
  struct Slot {
    AudioVoiceId voice = 0;
    std::vector<std::uint8_t> image;
    bool loop = false;
    int channels = 0;
  };
  struct PoolEntry {
    AudioVoiceId voice = 0;
    PcmFormat format;
    std::shared_ptr<const CachedAudioData> sound;
    float volume = 1.0f;
    std::int32_t id = 0;
    std::uint64_t start_tick = 0;
    std::vector<float> default_matrix;
  };
  struct VoiceChannel {
    AudioVoiceId voice = 0;
    WavData sound;
    float pan = 0.0f;
  };
  struct Ducking {
    // Always on: the music falls to 0.3 over 0.3 s and comes back over 0.5 s.
    static constexpr float kLevel = 0.3f, kAttackSeconds = 0.3f, kReleaseSeconds = 0.5f;
    int state = 0;  // 0 idle, 1 attack, 2 held, 3 release
    float timer = 0.0f, factor = 1.0f, start = 1.0f;
    int voice_count = 0;
  };
  struct Segment {
    std::string path;
    std::uint8_t flag = 0;
  };
  struct Bgm {
    AudioVoiceId voice = 0;
    PcmFormat format;
    std::vector<std::uint8_t> source;
    std::uint32_t data_offset = 0;
    std::uint32_t source_bytes = 0;
    std::vector<std::uint8_t> play;
    std::uint32_t play_bytes = 0;
    float play_tempo = 1.0f;
    bool loop = false;
    std::int64_t loop_start = -1, loop_end = -1;
    std::int64_t pending_start = -1, pending_end = -1;
    double pending_start_s = -1.0, pending_end_s = -1.0;
    bool pending = false;
    bool paused = false, active = false;
    double position_base = 0.0;
    std::uint64_t played_base = 0;
    float pan = 0.0f;
    std::int32_t generation = 0;
    bool override_set = false;  // a voice without data yet: the position reads override_ms
    double override_ms = 0.0;
    float tempo = 1.0f, pitch = 0.0f;
  };

  bool PlaySlot(const std::string& path, float pan, bool loop);
  void ApplySlotPan(const Slot& slot, float pan);
  bool SubmitBgmAt(std::int64_t frame);
  void ComputeLoopRegion(std::int64_t frames, float tempo, std::int64_t* start, std::int64_t* end) const;
  void DestroyAll();

  void ApplyTempoPitch();
  bool StartStreamJob(double ms);
  void StopStreamJob();
  void StartWholeRerender();
  bool StreamPoll();
  void SubmitStreamChunk();
  bool FinishStream();
  void SwitchPlayBuffer(std::vector<std::uint8_t> image, std::uint32_t sample_bytes, float tempo);
  void JoinWorker();

  std::unique_ptr<AudioMixer> m_mixer;
  float m_master = 1.0f, m_bgm_volume = 1.0f, m_se_volume = 1.0f, m_voice_volume = 1.0f;
  VoiceChannel m_voice;
  std::array<Slot, kSlotCount> m_slots;
  std::array<PoolEntry, kPoolSize> m_pool;
  std::int32_t m_id_counter = 0;
  Ducking m_duck;
  bool m_duck_step = true;
  std::deque<Segment> m_segments;
  Bgm m_bgm;
  DecodedSoundCache m_decoded;
  SoundFileCache m_files;

  // The render worker (at most one) and what it shares with the main thread.
  std::thread m_worker;
  std::shared_ptr<BgmStreamJob> m_running_job;  // rendering, or done and not yet retired
  std::shared_ptr<BgmStreamJob> m_played_job;   // the voice plays from its output image
  bool m_job_running = false;
  bool m_rerender_requested = false;
  std::atomic<std::uint8_t> m_rerender_done{0};
  std::int32_t m_job_generation = 0;
  std::vector<std::uint8_t> m_result_image;  // whole-song result, read after done and join
  std::uint32_t m_result_bytes = 0;
  float m_result_tempo = 1.0f;
  bool m_playing_from_job = false;
  std::uint32_t m_stream_base = 0, m_submitted_up_to = 0;
};

}  // namespace torvex::QuavenaAudio
