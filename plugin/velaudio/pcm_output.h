// PcmOutput: the sound output of one player. Queues interleaved 16-bit or
// float samples of a 1- or 2-channel source and feeds the default render
// device: an event-driven stream (shared float, exclusive float, shared
// 16-bit) with a render thread, else a waveOut-style queue of 16-bit buffers.
// Init, Stop and the writes come from the owning player and never overlap;
// setters and queries may come from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugin/velaudio/audio_endpoint.h"

namespace velaudio {

class DebugLogger;

enum class PcmBackend : std::int32_t { kNone = 0, kWasapi = 1, kWaveOut = 2 };

class PcmOutput final {
 public:
  /// `system` (not owned) defaults to the SDL2 backend; `log` to the Vorbis family's.
  explicit PcmOutput(AudioSystem* system = nullptr, DebugLogger* log = nullptr);
  ~PcmOutput();
  PcmOutput(const PcmOutput&) = delete;
  PcmOutput& operator=(const PcmOutput&) = delete;

  bool Init(int sample_rate, int channels, int header_count, int per_buffer_size);
  void SetTryExclusive(bool on);
  std::string DumpState() const;
  int GetOutputSampleRate() const;
  bool IsOpen() const { return m_backend.load() != PcmBackend::kNone; }

  /// Samples accepted, counted in the source's channels.
  int Write(const std::int16_t* samples, int count);
  int WriteFloat(const float* samples, int count);
  void ConvertFloatToPcm16(const float* input, int count, std::vector<std::int16_t>* output) const;
  void SetPaused(bool paused);
  void SetPan(float pan);
  void SetCompletionCallback(std::function<void(int)> callback);
  /// Keeps at most 64 faded frames, drops the rest; answers the frames dropped.
  std::int64_t FlushWithFade();
  std::uint32_t GetQueuedBufferCount() const;
  std::int64_t GetQueuedFrames() const;

  void Stop();
  /// Rebuilds the stream on the current default device; true when it started.
  bool ReinitializeWASAPI();
  void NotifyDefaultDeviceChangedAsync(int flow, int role, const char16_t* device_id);

  // Read-only views for tests and the players.
  PcmBackend backend() const { return m_backend.load(); }
  WaveFormat format() const;
  bool wasapi_float() const { return m_wasapi_float.load(); }
  std::int64_t queued_bytes() const { return m_queued_bytes.load(); }
  std::int64_t played_bytes() const { return m_played_bytes.load(); }
  std::uint64_t ring_capacity() const;
  /// Gaps in a stream that went on: wakes that found the queue short while
  /// the stream was being fed, counted once more samples arrived. The end of
  /// a stream, a pause, a flush and an output never written count nothing.
  std::uint64_t underruns() const { return m_underruns.load(); }
  /// The underruns of every output of the process since it started.
  static std::uint64_t TotalUnderruns();

 private:
  class Notify;

  bool InitWASAPI();
  bool InitWaveOut(int header_count, int per_buffer_size);
  bool ChooseFormat(AudioClient* client, const WaveFormat& mix, bool log);
  void ReleaseStream();
  void ShutdownWASAPI();
  void ShutdownWaveOut();
  void RenderThreadMain();
  void StartRenderThread();

  std::uint64_t QueuedLocked() const;
  std::uint64_t FreeLocked() const;
  void GrowRing(std::uint64_t need);
  std::uint64_t RingWrite(const std::uint8_t* data, std::uint64_t n);
  std::uint64_t RingPeek(std::uint8_t* out, std::uint64_t n) const;
  void ApplyRamp(std::uint8_t* bytes, std::uint64_t length, float start, float end) const;
  void ApplyRampInRing(std::uint64_t offset, std::uint64_t length, float start, float end);
  int WriteMapped(const void* samples, int count, bool is_float);
  int WriteWaveOut(const std::int16_t* samples, int count);
  static void WaveOutProcStatic(void* instance, WaveMessage message, WaveHeader* header);
  void WaveOutProc(WaveMessage message, WaveHeader* header);
  void CallFramesPlayed(int frames);
  void CountUnderrunOnWrite();

  AudioSystem* m_system;
  DebugLogger* m_log;

  mutable std::mutex m_format_mutex;
  WaveFormat m_format;
  int m_sample_rate = 0;
  int m_channels = 0;
  std::atomic<PcmBackend> m_backend{PcmBackend::kNone};
  std::unique_ptr<Notify> m_notify;
  bool m_notify_registered = false;
  std::unique_ptr<AudioClient> m_client;
  AutoResetEvent m_event;  // lives as long as the output; m_has_event says whether a stream uses it
  std::atomic<bool> m_has_event{false};
  std::thread m_render_thread;
  std::atomic<std::thread::id> m_render_thread_id{};
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_paused{false};
  std::atomic<float> m_pan{0.0f};
  std::atomic<bool> m_fade_in_pending{false};
  std::atomic<std::uint64_t> m_fade_in_offset{0};
  std::atomic<std::uint32_t> m_buffer_frames{0};
  std::atomic<bool> m_wasapi_float{false};
  bool m_try_exclusive = true;

  std::vector<std::uint8_t> m_ring;
  std::uint64_t m_ring_write = 0;
  std::uint64_t m_ring_read = 0;
  std::uint64_t m_ring_capacity = 0;
  mutable std::mutex m_ring_mutex;
  std::atomic<std::int64_t> m_queued_bytes{0};
  std::atomic<std::int64_t> m_played_bytes{0};
  // Set by the render thread when the queue ran dry under a fed stream;
  // the next accepted write turns it into an underrun.
  std::atomic<bool> m_starved{false};
  // A flush dropped the queue on purpose: the gap before the next write is
  // not a fault.
  std::atomic<bool> m_gap_expected{false};
  std::atomic<std::uint64_t> m_underruns{0};

  std::unique_ptr<WaveOutDevice> m_wave_out;
  std::vector<std::vector<std::uint8_t>> m_wave_buffers;
  std::vector<std::unique_ptr<WaveHeader>> m_wave_headers;
  std::vector<std::int32_t> m_header_bytes;
  mutable std::mutex m_wave_mutex;
  int m_header_count = 8;
  int m_per_buffer_size = 16384;

  std::function<void(int)> m_frames_played;
  std::mutex m_callback_mutex;
  std::atomic<bool> m_device_changed{false};
  std::atomic<bool> m_thread_exited{false};
  std::mutex m_exit_mutex;
  std::condition_variable m_exit_cv;
};

}  // namespace velaudio
