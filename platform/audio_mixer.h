// The sound output: one output device and the source voices that feed it,
// mixed in float. A voice plays queued buffers of integer PCM (8, 16, 24 or
// 32 bits) with a play range, an optional loop region and an end-of-stream
// mark; Stop keeps the position, so Stop then Start pauses and resumes.
// Tests open a pull device (no output; the caller pulls mixed frames) and can
// make device start-up fail.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace torvex {

struct PcmFormat {
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint16_t bits = 0;
  std::uint16_t block_align = 0;
  std::uint32_t avg_bytes_per_second = 0;
};

/// Loop count meaning "loop for ever".
constexpr std::uint32_t kAudioLoopInfinite = 255;

/// One submitted buffer. The memory must stay valid and unchanged until the
/// voice is destroyed or flushed. Frames count from the buffer's start;
/// play_length 0 plays to the end, loop_length 0 loops to the play end.
struct AudioBuffer {
  const std::uint8_t* data = nullptr;
  std::uint32_t bytes = 0;
  std::uint32_t play_begin = 0;
  std::uint32_t play_length = 0;
  std::uint32_t loop_begin = 0;
  std::uint32_t loop_length = 0;
  std::uint32_t loop_count = 0;  ///< 0: no loop
};

struct AudioVoiceState {
  std::uint32_t buffers_queued = 0;
  std::uint64_t samples_played = 0;  ///< frames played since the voice was made
  bool running = false;              ///< started and not stopped since
};

using AudioVoiceId = std::uint32_t;  ///< 0 = none

class AudioMixer {
 public:
  /// Opens the default output device (float, its own channels and rate).
  /// Null with `error` set when the device cannot start.
  static std::unique_ptr<AudioMixer> OpenDevice(std::string* error);
  /// An output that plays nothing; Pull mixes on the caller's thread.
  static std::unique_ptr<AudioMixer> OpenPull(int channels, int rate);
  /// When set, OpenDevice fails (tests and the silent-start check); the
  /// environment variable TORVEX_AUDIO_DEVICE_FAILS=1 does the same.
  static void SetDeviceStartFails(bool fails);
  /// When set, a looping buffer whose loop begins before its play begin is
  /// refused, as stricter outputs do.
  static void SetRefuseLoopBeforePlayBegin(bool refuse);

  ~AudioMixer();
  AudioMixer(const AudioMixer&) = delete;
  AudioMixer& operator=(const AudioMixer&) = delete;

  int OutputChannels() const;
  int OutputRate() const;
  void SetMasterVolume(float volume);
  float MasterVolume() const;

  /// A stopped voice for that format; 0 for an unsupported format.
  AudioVoiceId CreateVoice(const PcmFormat& format);
  void DestroyVoice(AudioVoiceId voice);
  /// False for an unknown voice or a buffer that does not fit its data.
  bool Submit(AudioVoiceId voice, const AudioBuffer& buffer);
  void Start(AudioVoiceId voice);
  void Stop(AudioVoiceId voice);
  void Flush(AudioVoiceId voice);
  AudioVoiceState GetState(AudioVoiceId voice) const;
  void SetVolume(AudioVoiceId voice, float volume);
  float GetVolume(AudioVoiceId voice) const;
  /// Matrix of OutputChannels() x source channels, row by destination.
  void SetOutputMatrix(AudioVoiceId voice, const std::vector<float>& matrix);
  std::vector<float> GetOutputMatrix(AudioVoiceId voice) const;
  int VoiceChannels(AudioVoiceId voice) const;

  /// Pull device: mixes `frames` frames of interleaved float into `out`.
  void Pull(float* out, int frames);

  struct Impl;

 private:
  explicit AudioMixer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m_impl;
};

}  // namespace torvex
