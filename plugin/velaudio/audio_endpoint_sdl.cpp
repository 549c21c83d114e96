// SDL2 backend of the audio device seam. The render stream keeps a device
// buffer of its own that SDL's callback drains and that signals the stream's
// event; exclusive mode is not available. waveOut becomes an SDL queue of
// 16-bit buffers whose headers complete as SDL consumes them.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "plugin/velaudio/audio_endpoint.h"
#include "platform/audio_output.h"

namespace velaudio {

void AutoResetEvent::Set() {
  {
    std::lock_guard lock(m_mutex);
    m_signalled = true;
  }
  m_cv.notify_one();
}

void AutoResetEvent::SetAt(std::chrono::steady_clock::time_point at) {
  {
    std::lock_guard lock(m_mutex);
    m_timed = true;
    m_set_at = at;
  }
  m_cv.notify_one();  // a waiting Wait looks at the new time
}

void AutoResetEvent::CancelSetAt() {
  std::lock_guard lock(m_mutex);
  m_timed = false;
}

bool AutoResetEvent::Wait(int timeout_ms) {
  std::unique_lock lock(m_mutex);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (m_timed && now >= m_set_at) {
      m_timed = false;
      m_signalled = true;
    }
    if (m_signalled) {
      m_signalled = false;
      return true;
    }
    if (now >= end) return false;
    m_cv.wait_until(lock, m_timed ? std::min(end, m_set_at) : end);
  }
}

namespace {

constexpr HResult kBufferTooLarge = static_cast<HResult>(0x88890006u);
constexpr HResult kNotInitialized = static_cast<HResult>(0x88890001u);
constexpr int kWaveErrorGeneric = 1;  // MMSYSERR_ERROR
constexpr int kWaveErrorBadFormat = 32;  // WAVERR_BADFORMAT
constexpr int kWaveErrorUnprepared = 34;  // WAVERR_UNPREPARED

// SDL's audio subsystem and device list are set up and torn down under one lock.
std::mutex g_sdl_mutex;

bool InitSdlAudio() {
  std::lock_guard lock(g_sdl_mutex);
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void QuitSdlAudio() {
  std::lock_guard lock(g_sdl_mutex);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

class SdlClient final : public AudioClient {
 public:
  SdlClient() = default;
  ~SdlClient() override {
    if (m_device != 0) {
      std::lock_guard lock(g_sdl_mutex);
      SDL_CloseAudioDevice(m_device);
    }
    QuitSdlAudio();
  }

  HResult GetMixFormat(WaveFormat* format) override {
    if (format == nullptr) return kPointer;
    int rate = 48000, channels = 2;
    SDL_AudioSpec spec{};
    char* name = nullptr;
    if (SDL_GetDefaultAudioInfo(&name, &spec, 0) == 0) {
      if (spec.freq >= 8000 && spec.freq <= 384000) rate = spec.freq;
      if (spec.channels >= 1 && spec.channels <= 8) channels = spec.channels;
    }
    SDL_free(name);
    *format = WaveFormat{};
    format->tag = kFormatFloat;
    format->channels = static_cast<std::uint16_t>(channels);
    format->samples_per_sec = static_cast<std::uint32_t>(rate);
    format->bits_per_sample = 32;
    format->block_align = static_cast<std::uint16_t>(channels * 4);
    format->avg_bytes_per_sec = format->block_align * format->samples_per_sec;
    return kOk;
  }

  HResult Initialize(ShareMode mode, const WaveFormat& format) override {
    if (mode == ShareMode::kExclusive) return kExclusiveNotAllowed;
    if (Open()) return static_cast<HResult>(0x88890002u);  // already initialised
    const bool is_float = format.tag == kFormatFloat ||
                          (format.tag == kFormatExtensible && format.float_subformat && format.bits_per_sample == 32);
    const bool is_s16 = format.tag == kFormatPcm && format.bits_per_sample == 16;
    if ((!is_float && !is_s16) || format.channels < 1 || format.channels > 8 || format.samples_per_sec < 1000)
      return kUnsupportedFormat;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format.samples_per_sec);
    want.format = is_float ? AUDIO_F32SYS : AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(format.channels);
    // About 43 ms a period: each wake of the device and render threads is
    // costly, and the latency a longer period adds does not matter to music
    // and voices.
    want.samples = format.samples_per_sec > 24000 ? 2048 : 1024;
    want.callback = &SdlClient::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    {
      std::lock_guard lock(g_sdl_mutex);
      m_device = ::torvex::OpenAudioOutputDevice("player", &want, &have, 0);
      // SDL's dummy driver opens one output device only and discards its
      // sound on a timer; further clients run on a timer of their own.
      if (m_device == 0 && SDL_GetCurrentAudioDriver() != nullptr &&
          std::strcmp(SDL_GetCurrentAudioDriver(), "dummy") == 0) {
        have = want;
        m_clocked = true;
      }
    }
    if (!Open()) return kFail;
    m_frame_bytes = format.block_align;
    m_rate = static_cast<std::uint32_t>(have.freq);
    // Three SDL periods. The render thread is woken with one period left, so
    // it writes two periods a wake and has a period's time before the device
    // runs dry.
    m_period_frames = std::max<std::uint32_t>(have.samples, 256u);
    m_buffer_frames = 3u * m_period_frames;
    m_buffer.assign(static_cast<std::size_t>(m_buffer_frames) * m_frame_bytes, 0);
    return kOk;
  }

  HResult GetBufferSize(std::uint32_t* frames) override {
    if (frames == nullptr) return kPointer;
    if (!Open()) return kNotInitialized;
    *frames = m_buffer_frames;
    return kOk;
  }

  HResult SetEventHandle(AutoResetEvent* event) override {
    std::lock_guard lock(m_mutex);
    m_event = event;
    return kOk;
  }

  bool HasRenderService() override { return Open(); }

  HResult Start() override {
    if (!Open()) return kNotInitialized;
    if (m_clocked) {
      std::lock_guard lock(m_mutex);
      if (m_clock_running) return kOk;
      m_clock_running = true;
      m_clock_start = std::chrono::steady_clock::now();
      m_clock_played = 0;
      // A device that starts short of data asks for it at once.
      if (m_event != nullptr && m_held_frames <= m_period_frames) m_event->Set();
      ArmClockLocked();
    } else {
      SDL_PauseAudioDevice(m_device, 0);
    }
    return kOk;
  }

  HResult Stop() override {
    if (!Open()) return kNotInitialized;
    if (m_clocked) {
      std::lock_guard lock(m_mutex);
      AdvanceClockLocked();
      m_clock_running = false;
      if (m_event != nullptr) m_event->CancelSetAt();
    } else {
      SDL_PauseAudioDevice(m_device, 1);
    }
    return kOk;
  }

  HResult GetCurrentPadding(std::uint32_t* frames) override {
    if (frames == nullptr) return kPointer;
    if (!Open()) return kNotInitialized;
    if (Stopped()) return kDeviceInvalidated;
    std::lock_guard lock(m_mutex);
    AdvanceClockLocked();
    ArmClockLocked();
    *frames = m_held_frames;
    return kOk;
  }

  HResult GetBuffer(std::uint32_t frames, std::uint8_t** data) override {
    if (data == nullptr) return kPointer;
    *data = nullptr;
    if (!Open()) return kNotInitialized;
    if (Stopped()) return kDeviceInvalidated;
    {
      std::lock_guard lock(m_mutex);
      AdvanceClockLocked();
      if (frames > m_buffer_frames - m_held_frames) return kBufferTooLarge;
    }
    m_staging.resize(static_cast<std::size_t>(frames) * m_frame_bytes);
    *data = m_staging.data();
    return kOk;
  }

  HResult ReleaseBuffer(std::uint32_t frames) override {
    if (!Open()) return kNotInitialized;
    std::lock_guard lock(m_mutex);
    AdvanceClockLocked();
    const std::size_t bytes = static_cast<std::size_t>(frames) * m_frame_bytes;
    if (frames > m_buffer_frames - m_held_frames || bytes > m_staging.size()) return kFail;
    const std::size_t capacity = m_buffer.size();
    std::size_t write = (m_read + static_cast<std::size_t>(m_held_frames) * m_frame_bytes) % capacity;
    for (std::size_t done = 0; done < bytes;) {
      const std::size_t piece = std::min(bytes - done, capacity - write);
      std::memcpy(m_buffer.data() + write, m_staging.data() + done, piece);
      done += piece;
      write = (write + piece) % capacity;
    }
    m_held_frames += frames;
    ArmClockLocked();
    return kOk;
  }

 private:
  bool Open() const { return m_device != 0 || m_clocked; }
  bool Stopped() const { return !m_clocked && SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED; }

  // The clocked stream plays in time, as the dummy driver does: what has been
  // played by now is worked out from the clock whenever someone looks, and
  // the render thread's event is set for the time the stream is down to one
  // period, so no thread wakes once per device period (nor at all while the
  // stream is stopped).
  void AdvanceClockLocked() {
    if (!m_clocked || !m_clock_running) return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - m_clock_start);
    const std::uint64_t due = static_cast<std::uint64_t>(elapsed.count()) * m_rate / 1000000u;
    if (due <= m_clock_played) return;
    const std::uint64_t frames = due - m_clock_played;
    m_clock_played = due;
    const std::uint32_t take = static_cast<std::uint32_t>(std::min<std::uint64_t>(frames, m_held_frames));
    m_read = (m_read + static_cast<std::size_t>(take) * m_frame_bytes) % m_buffer.size();
    m_held_frames -= take;
  }

  void ArmClockLocked() {
    if (!m_clocked || !m_clock_running || m_event == nullptr) return;
    // Looked at this close to the mark (the render thread about to write),
    // the stream asks again a period on should no data come, as a device
    // does on each period; the write moves that time on.
    const std::uint32_t slack = m_period_frames / 8;
    const std::uint32_t until =
        m_held_frames > m_period_frames + slack ? m_held_frames - m_period_frames : m_period_frames;
    m_event->SetAt(std::chrono::steady_clock::now() + std::chrono::microseconds(1000000LL * until / m_rate + 1));
  }

  static void Callback(void* userdata, Uint8* stream, int len) {
    static_cast<SdlClient*>(userdata)->Fill(stream, static_cast<std::size_t>(len));
  }

  void Fill(Uint8* stream, std::size_t len) {
    AutoResetEvent* event = nullptr;
    {
      std::lock_guard lock(m_mutex);
      const std::size_t capacity = m_buffer.size();
      std::size_t take = std::min(len, static_cast<std::size_t>(m_held_frames) * m_frame_bytes);
      take -= take % m_frame_bytes;
      for (std::size_t done = 0; done < take;) {
        const std::size_t piece = std::min(take - done, capacity - m_read);
        std::memcpy(stream + done, m_buffer.data() + m_read, piece);
        done += piece;
        m_read = (m_read + piece) % capacity;
      }
      m_held_frames -= static_cast<std::uint32_t>(take / m_frame_bytes);
      std::memset(stream + take, 0, len - take);
      // The render thread is woken once one period is left, not every
      // period: it then writes two periods at a time.
      if (m_held_frames <= m_period_frames) event = m_event;
    }
    if (event != nullptr) event->Set();
  }

  SDL_AudioDeviceID m_device = 0;
  bool m_clocked = false;
  bool m_clock_running = false;
  std::chrono::steady_clock::time_point m_clock_start;
  std::uint64_t m_clock_played = 0;  // frames the clock has played since Start
  std::uint32_t m_rate = 48000;
  std::mutex m_mutex;
  AutoResetEvent* m_event = nullptr;
  std::vector<std::uint8_t> m_buffer;
  std::vector<std::uint8_t> m_staging;
  std::size_t m_read = 0;
  std::uint32_t m_held_frames = 0;
  std::uint32_t m_buffer_frames = 0;
  std::uint32_t m_period_frames = 0;
  std::uint32_t m_frame_bytes = 4;
};

class SdlWaveOut final : public WaveOutDevice {
 public:
  SdlWaveOut(SDL_AudioDeviceID device, WaveOutCallback callback, void* instance)
      : m_device(device), m_callback(callback), m_instance(instance) {
    SDL_PauseAudioDevice(m_device, 0);
    m_thread = std::thread([this] { CompletionLoop(); });
    if (m_callback) m_callback(m_instance, WaveMessage::kOpen, nullptr);
  }
  ~SdlWaveOut() override { Close(); }

  int PrepareHeader(WaveHeader* header) override {
    if (header == nullptr || header->data == nullptr) return kWaveErrorGeneric;
    header->flags |= kHeaderPrepared;
    header->flags &= ~kHeaderDone;
    return 0;
  }
  int UnprepareHeader(WaveHeader* header) override {
    if (header == nullptr) return kWaveErrorGeneric;
    if (header->flags & kHeaderInQueue) return 33;  // WAVERR_STILLPLAYING
    header->flags &= ~kHeaderPrepared;
    return 0;
  }
  int Write(WaveHeader* header) override {
    if (header == nullptr) return kWaveErrorGeneric;
    if (!(header->flags & kHeaderPrepared)) return kWaveErrorUnprepared;
    std::lock_guard lock(m_mutex);
    if (m_closed) return kWaveErrorGeneric;
    if (SDL_QueueAudio(m_device, header->data, header->buffer_length) != 0) return kWaveErrorGeneric;
    header->flags = (header->flags & ~kHeaderDone) | kHeaderInQueue;
    m_total += header->buffer_length;
    m_pending.push_back({header, m_total});
    return 0;
  }
  int Pause() override {
    SDL_PauseAudioDevice(m_device, 1);
    return 0;
  }
  int Restart() override {
    SDL_PauseAudioDevice(m_device, 0);
    return 0;
  }
  int Reset() override {
    std::lock_guard lock(m_mutex);
    SDL_ClearQueuedAudio(m_device);
    for (auto& p : m_pending) p.header->flags = (p.header->flags & ~kHeaderInQueue) | kHeaderDone;
    m_pending.clear();
    m_total = 0;
    return 0;
  }
  int Close() override {
    {
      std::lock_guard lock(m_mutex);
      if (m_closed) return 0;
      m_closed = true;
    }
    if (m_thread.joinable()) m_thread.join();
    {
      std::lock_guard lock(g_sdl_mutex);
      SDL_CloseAudioDevice(m_device);
    }
    if (m_callback) m_callback(m_instance, WaveMessage::kClose, nullptr);
    QuitSdlAudio();
    return 0;
  }

 private:
  struct Pending {
    WaveHeader* header;
    std::uint64_t end;
  };

  void CompletionLoop() {
    for (;;) {
      std::vector<WaveHeader*> done;
      {
        std::lock_guard lock(m_mutex);
        if (m_closed) return;
        const std::uint64_t consumed = m_total - std::min<std::uint64_t>(m_total, SDL_GetQueuedAudioSize(m_device));
        while (!m_pending.empty() && m_pending.front().end <= consumed) {
          WaveHeader* h = m_pending.front().header;
          h->flags = (h->flags & ~kHeaderInQueue) | kHeaderDone;
          done.push_back(h);
          m_pending.pop_front();
        }
      }
      for (WaveHeader* h : done)
        if (m_callback) m_callback(m_instance, WaveMessage::kDone, h);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  SDL_AudioDeviceID m_device;
  WaveOutCallback m_callback;
  void* m_instance;
  std::mutex m_mutex;
  std::deque<Pending> m_pending;
  std::uint64_t m_total = 0;
  bool m_closed = false;
  std::thread m_thread;
};

class SdlSystem final : public AudioSystem {
 public:
  HResult ActivateDefaultClient(std::unique_ptr<AudioClient>* client) override {
    if (client == nullptr) return kPointer;
    client->reset();
    if (!InitSdlAudio()) return kFail;
    *client = std::make_unique<SdlClient>();
    return kOk;
  }
  // SDL2 reports no change of the default device; a lost device shows as a
  // device-lost result of the stream calls.
  HResult RegisterNotification(DeviceNotifyClient*) override { return kOk; }
  void UnregisterNotification(DeviceNotifyClient*) override {}

  int OpenWaveOut(const WaveFormat& format, WaveOutCallback callback, void* instance,
                  std::unique_ptr<WaveOutDevice>* device) override {
    if (device == nullptr) return kWaveErrorGeneric;
    device->reset();
    if (format.tag != kFormatPcm || format.bits_per_sample != 16 || format.channels < 1 || format.channels > 2)
      return kWaveErrorBadFormat;
    if (!InitSdlAudio()) return kWaveErrorGeneric;
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format.samples_per_sec);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(format.channels);
    want.samples = 1024;
    SDL_AudioDeviceID id;
    {
      std::lock_guard lock(g_sdl_mutex);
      id = ::torvex::OpenAudioOutputDevice("waveout", &want, nullptr, 0);
    }
    if (id == 0) {
      QuitSdlAudio();
      return kWaveErrorGeneric;
    }
    *device = std::make_unique<SdlWaveOut>(id, callback, instance);
    return 0;
  }
};

}  // namespace

AudioSystem& SdlAudioSystem() {
  static SdlSystem system;
  return system;
}

}  // namespace velaudio
