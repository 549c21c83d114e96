// The audio device seam under PcmOutput: an event-driven render stream
// (AudioClient) on the default endpoint, the default-device notification,
// and a waveOut-style queue of 16-bit buffers with completion headers.
// The SDL2 backend is made by SdlAudioSystem(); tests supply fakes.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace velaudio {

/// Result codes of the device calls (negative = failure).
using HResult = std::int32_t;
inline constexpr HResult kOk = 0;
inline constexpr HResult kFail = static_cast<HResult>(0x80004005u);
inline constexpr HResult kPointer = static_cast<HResult>(0x80004003u);
inline constexpr HResult kRpcDisconnected = static_cast<HResult>(0x80010108u);
inline constexpr HResult kRpcCallFailed = static_cast<HResult>(0x800706BEu);
inline constexpr HResult kDeviceInvalidated = static_cast<HResult>(0x88890004u);
inline constexpr HResult kUnsupportedFormat = static_cast<HResult>(0x88890008u);
inline constexpr HResult kExclusiveNotAllowed = static_cast<HResult>(0x8889000Eu);
inline bool Failed(HResult hr) { return hr < 0; }
/// The results that mean the device or its service went away.
inline bool IsDeviceLost(HResult hr) {
  return hr == kRpcDisconnected || hr == kRpcCallFailed || hr == kDeviceInvalidated;
}

inline constexpr std::uint16_t kFormatPcm = 1;
inline constexpr std::uint16_t kFormatFloat = 3;
inline constexpr std::uint16_t kFormatExtensible = 0xFFFE;
inline constexpr std::uint32_t kSpeakerFrontLeft = 0x1;
inline constexpr std::uint32_t kSpeakerFrontRight = 0x2;
inline constexpr std::uint32_t kSpeakerFrontCenter = 0x4;

struct WaveFormat {
  std::uint16_t tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t samples_per_sec = 0;
  std::uint32_t avg_bytes_per_sec = 0;
  std::uint16_t block_align = 0;
  std::uint16_t bits_per_sample = 0;
  std::uint16_t extra_size = 0;
  // Extensible part (meaningful when tag is kFormatExtensible, extra_size >= 22).
  std::uint16_t valid_bits = 0;
  std::uint32_t channel_mask = 0;
  bool float_subformat = false;
};

/// Auto-reset event: Set wakes one Wait; the signal stays until taken.
class AutoResetEvent final {
 public:
  void Set();
  /// Sets the event once `at` has come (a later call moves the time), so a
  /// device that plays on a clock needs no thread of its own to wake Wait.
  void SetAt(std::chrono::steady_clock::time_point at);
  void CancelSetAt();
  /// True when signalled within the time (the signal is taken), false on time-out.
  bool Wait(int timeout_ms);

 private:
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_signalled = false;
  bool m_timed = false;
  std::chrono::steady_clock::time_point m_set_at;
};

enum class ShareMode { kShared, kExclusive };

/// One render stream on an endpoint. Calls come from one thread at a time.
class AudioClient {
 public:
  virtual ~AudioClient() = default;
  virtual HResult GetMixFormat(WaveFormat* format) = 0;
  virtual HResult Initialize(ShareMode mode, const WaveFormat& format) = 0;
  virtual HResult GetBufferSize(std::uint32_t* frames) = 0;
  /// The event the device sets when it wants data.
  virtual HResult SetEventHandle(AutoResetEvent* event) = 0;
  /// False when the stream has no render service.
  virtual bool HasRenderService() = 0;
  virtual HResult Start() = 0;
  virtual HResult Stop() = 0;
  virtual HResult GetCurrentPadding(std::uint32_t* frames) = 0;
  virtual HResult GetBuffer(std::uint32_t frames, std::uint8_t** data) = 0;
  virtual HResult ReleaseBuffer(std::uint32_t frames) = 0;
};

/// waveOut emulation: 16-bit PCM buffers played in order; each finished
/// header is reported through the completion callback.
struct WaveHeader {
  std::uint8_t* data = nullptr;
  std::uint32_t buffer_length = 0;
  std::uint32_t bytes_recorded = 0;
  std::atomic<std::uint32_t> flags{0};
};
inline constexpr std::uint32_t kHeaderDone = 0x1;
inline constexpr std::uint32_t kHeaderPrepared = 0x2;
inline constexpr std::uint32_t kHeaderInQueue = 0x10;

enum class WaveMessage { kOpen, kClose, kDone };
using WaveOutCallback = void (*)(void* instance, WaveMessage message, WaveHeader* header);

class WaveOutDevice {
 public:
  virtual ~WaveOutDevice() = default;
  /// Results: 0 success, else an error number.
  virtual int PrepareHeader(WaveHeader* header) = 0;
  virtual int UnprepareHeader(WaveHeader* header) = 0;
  virtual int Write(WaveHeader* header) = 0;
  virtual int Pause() = 0;
  virtual int Restart() = 0;
  /// Stops playback and marks every queued header done.
  virtual int Reset() = 0;
  virtual int Close() = 0;
};

/// Receives default-device changes (flow 0 render, 1 capture; role 0 console,
/// 1 multimedia, 2 communications) on the system's own thread.
class DeviceNotifyClient {
 public:
  virtual ~DeviceNotifyClient() = default;
  virtual void OnDefaultDeviceChanged(int flow, int role, const char16_t* device_id) = 0;
};

class AudioSystem {
 public:
  virtual ~AudioSystem() = default;
  /// Opens a client on the default render endpoint.
  virtual HResult ActivateDefaultClient(std::unique_ptr<AudioClient>* client) = 0;
  virtual HResult RegisterNotification(DeviceNotifyClient* client) = 0;
  virtual void UnregisterNotification(DeviceNotifyClient* client) = 0;
  /// 16-bit PCM output; 0 on success.
  virtual int OpenWaveOut(const WaveFormat& format, WaveOutCallback callback, void* instance,
                          std::unique_ptr<WaveOutDevice>* device) = 0;
};

/// The process-wide SDL2 backend.
AudioSystem& SdlAudioSystem();

}  // namespace velaudio
