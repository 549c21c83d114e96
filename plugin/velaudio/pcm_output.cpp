/*
 * Feeds interleaved PCM to the default playback device, through a WASAPI client or, when that
 * cannot be opened, through waveOut buffers. On the first path a write converts samples to the
 * device format and appends them to a byte ring, from which an event-driven render thread fills
 * the device buffer. On the second a write fills idle headers, which completion calls free again.
 * Both report consumed frames to a callback. Stop, which Init also runs, drops that callback, so
 * it has to be set after Init. A device change only raises a flag; the render thread rebuilds the
 * client.
 */
#include "plugin/velaudio/pcm_output.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "plugin/velaudio/debug_logger.h"
#include "plugin/velaudio/tempo_pitch.h"
#include "platform/text.h"

namespace velaudio {
namespace {

// Length of the ramps at a flush, a pause and a resume, in device frames: 64 frames at 48000 Hz
// last about 1.3 ms, enough to turn a step in the signal into a slope.
constexpr std::uint32_t kFadeFrames = 64;
constexpr std::uint32_t kUnderrunFadeFrames = 32;

// Sums the gaps of all outputs in the process; Stop does not reset it. Atomic because several
// outputs may count at once.
std::atomic<std::uint64_t> g_total_underruns{0};

void SleepOutputMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Derives the sizes that the queue arithmetic relies on: 2 channels of 16 bits give a block of 4
// bytes and, at 48000 Hz, 192000 bytes per second; 32-bit float doubles both. The extensible
// fields keep their defaults.
WaveFormat PlainFormat(std::uint16_t tag, int rate, int channels, int bits) {
  WaveFormat f;
  f.tag = tag;
  f.channels = static_cast<std::uint16_t>(channels);
  f.samples_per_sec = static_cast<std::uint32_t>(rate);
  f.bits_per_sample = static_cast<std::uint16_t>(bits);
  f.block_align = static_cast<std::uint16_t>(channels * bits / 8);
  f.avg_bytes_per_sec = f.block_align * f.samples_per_sec;
  return f;
}

WaveFormat Pcm16Format(int rate, int channels) { return PlainFormat(kFormatPcm, rate, channels, 16); }

// An extensible format names its sample type in the 22 bytes that follow the basic header, so the
// float flag counts only when that extension is at least that long.
bool IsFloatMix(const WaveFormat& mix) {
  return mix.tag == kFormatFloat || (mix.tag == kFormatExtensible && mix.extra_size >= 22 && mix.float_subformat);
}

// Cuts toward zero: 0.5 gives 16383.5 and becomes 16383. Full scale is 32767 on both sides, so
// -1.0 becomes -32767.
std::int16_t FloatToS16Truncated(float v) {
  const float c = std::clamp(v, -1.0f, 1.0f);
  return static_cast<std::int16_t>(std::clamp(static_cast<int>(c * 32767.0f), -32768, 32767));
}

}  // namespace

// Forwards default-device changes of render endpoints to its owner.
class PcmOutput::Notify final : public DeviceNotifyClient {
 public:
  explicit Notify(PcmOutput* owner) : m_owner(owner) {}
  // Flow 0 is the render side; capture changes are ignored. The owner is loaded once into a local,
  // so ClearOwner cannot null it between the test and the call. Exceptions stop here because the
  // caller is the audio system.
  void OnDefaultDeviceChanged(int flow, int role, const char16_t* device_id) override {
    PcmOutput* owner = m_owner.load();
    if (flow != 0 || owner == nullptr) return;
    try {
      owner->NotifyDefaultDeviceChangedAsync(flow, role, device_id);
    } catch (...) {
    }
  }
  void ClearOwner() { m_owner = nullptr; }

 private:
  std::atomic<PcmOutput*> m_owner;
};

// Null arguments select the shared defaults. Neither object is owned, and both must outlive this
// one, since the destructor still unregisters and logs through them.
PcmOutput::PcmOutput(AudioSystem* system, DebugLogger* log)
    : m_system(system ? system : &SdlAudioSystem()), m_log(log ? log : &VorbisLog()) {}

PcmOutput::~PcmOutput() {
  Stop();
  std::lock_guard lock(m_callback_mutex);
  m_frames_played = nullptr;
}

// Returns a copy under the lock because the render thread may replace the format during a device
// change.
WaveFormat PcmOutput::format() const {
  std::lock_guard lock(m_format_mutex);
  return m_format;
}

std::uint64_t PcmOutput::ring_capacity() const {
  std::lock_guard lock(m_ring_mutex);
  return m_ring_capacity;
}

bool PcmOutput::Init(int sample_rate, int channels, int header_count, int per_buffer_size) {
  // Runs before the arguments are checked, so a refused call still leaves the earlier output
  // stopped. The rate and channel count are set next because both backends build their formats
  // from them.
  Stop();
  if (sample_rate <= 0 || (channels != 1 && channels != 2)) return false;
  m_sample_rate = sample_rate;
  m_channels = channels;
  {
    std::lock_guard lock(m_format_mutex);
    m_format = Pcm16Format(sample_rate, channels);
  }
  if (InitWASAPI()) {
    m_backend = PcmBackend::kWasapi;
    m_log->Log(LogLine("[PcmOutput::Init] WASAPI initialized sampleRate=", m_sample_rate, " channels=", m_channels,
                       " supportsFloat=", m_wasapi_float.load(), " tryExclusive=", m_try_exclusive));
    return true;
  }
  if (InitWaveOut(header_count, per_buffer_size)) {
    m_backend = PcmBackend::kWaveOut;
    m_log->Log(LogLine("[PcmOutput::Init] WaveOut initialized headerCount=", header_count,
                       " perBufferSize=", per_buffer_size));
    return true;
  }
  return false;
}

// Only stored here. ChooseFormat reads it, so an open stream is not affected.
void PcmOutput::SetTryExclusive(bool on) {
  m_try_exclusive = on;
  m_log->Log(LogLine("[PcmOutput::SetTryExclusive] tryExclusive=", on));
}

// Tries shared float in the device's own mix format, then, if asked for, exclusive float in the
// source format, then shared 16-bit in the source format. The first that succeeds sets m_format
// and m_wasapi_float, which together tell writers and the render thread how to read the ring's
// bytes. The mix may differ from the source: WriteMapped adapts the channels, while the rate is
// left to the caller, who can ask GetOutputSampleRate.
bool PcmOutput::ChooseFormat(AudioClient* client, const WaveFormat& mix, bool log) {
  m_wasapi_float = false;
  if (IsFloatMix(mix)) {
    if (!Failed(client->Initialize(ShareMode::kShared, mix))) {
      const WaveFormat f = PlainFormat(kFormatFloat, static_cast<int>(mix.samples_per_sec), mix.channels, 32);
      {
        std::lock_guard lock(m_format_mutex);
        m_format = f;
      }
      m_wasapi_float = true;
      if (log && static_cast<int>(mix.samples_per_sec) != m_sample_rate)
        m_log->Log(LogLine("[PcmOutput::InitWASAPI] WARNING: mix rate=", mix.samples_per_sec,
                           " differs from source rate=", m_sample_rate));
      return true;
    }
  }
  if (m_try_exclusive) {
    WaveFormat ex = PlainFormat(kFormatExtensible, m_sample_rate, m_channels, 32);
    ex.extra_size = 22;
    ex.valid_bits = 32;
    ex.channel_mask = m_channels == 1 ? kSpeakerFrontCenter : (kSpeakerFrontLeft | kSpeakerFrontRight);
    ex.float_subformat = true;
    const HResult hr = client->Initialize(ShareMode::kExclusive, ex);
    if (!Failed(hr)) {
      // The stored copy drops the extension's details; m_wasapi_float carries the sample type from
      // here on, and block_align, which sizes the ring's frames, is unchanged.
      WaveFormat f = ex;
      f.valid_bits = 0;
      f.channel_mask = 0;
      f.float_subformat = false;
      {
        std::lock_guard lock(m_format_mutex);
        m_format = f;
      }
      m_wasapi_float = true;
      if (log) m_log->Log("[PcmOutput::InitWASAPI] Exclusive float initialize succeeded\n");
      return true;
    }
    if (log)
      m_log->Log(LogLine("[PcmOutput::InitWASAPI] Exclusive float initialize failed hr=0x",
                         HexLower(static_cast<std::uint32_t>(hr))));
  }
  const WaveFormat pcm = Pcm16Format(m_sample_rate, m_channels);
  if (!Failed(client->Initialize(ShareMode::kShared, pcm))) {
    std::lock_guard lock(m_format_mutex);
    m_format = pcm;
    return true;
  }
  return false;
}

void PcmOutput::ReleaseStream() {
  m_client.reset();
  m_has_event = false;
}

bool PcmOutput::InitWASAPI() {
  Stop();
  // Common exit of the failed steps. The listener is unregistered before it is destroyed, so the
  // audio system holds no pointer to a dead object. The format goes back to 16-bit in the source
  // layout because the waveOut fallback turns bytes into frames with it.
  auto fail = [this]() {
    ReleaseStream();
    if (m_notify) {
      if (m_notify_registered) m_system->UnregisterNotification(m_notify.get());
      m_notify->ClearOwner();
      m_notify.reset();
      m_notify_registered = false;
    }
    std::lock_guard lock(m_format_mutex);
    m_format = Pcm16Format(m_sample_rate, m_channels);
    m_wasapi_float = false;
    return false;
  };
  m_notify = std::make_unique<Notify>(this);
  HResult hr = m_system->RegisterNotification(m_notify.get());
  if (Failed(hr)) {
    m_log->Log(LogLine("[PcmOutput::InitWASAPI] RegisterEndpointNotificationCallback failed hr=0x",
                       HexLower(static_cast<std::uint32_t>(hr))));
    return fail();
  }
  m_notify_registered = true;
  hr = m_system->ActivateDefaultClient(&m_client);
  if (Failed(hr) || !m_client) {
    m_log->Log(LogLine("[PcmOutput::InitWASAPI] Activate(IAudioClient) failed hr=0x",
                       HexLower(static_cast<std::uint32_t>(hr))));
    return fail();
  }
  WaveFormat mix;
  hr = m_client->GetMixFormat(&mix);
  if (Failed(hr)) {
    m_log->Log(LogLine("[PcmOutput::InitWASAPI] GetMixFormat failed hr=0x", HexLower(static_cast<std::uint32_t>(hr))));
    return fail();
  }
  if (!ChooseFormat(m_client.get(), mix, true)) {
    m_log->Log("[PcmOutput::InitWASAPI] Initialize(shared, 16bit PCM) failed\n");
    return fail();
  }
  std::uint32_t frames = 0;
  // Has to be true before the render thread starts, since its loop ends as soon as it finds no
  // event.
  m_has_event = true;
  if (Failed(m_client->GetBufferSize(&frames)) || Failed(m_client->SetEventHandle(&m_event)) ||
      !m_client->HasRenderService())
    return fail();
  m_buffer_frames = frames;
  const WaveFormat fmt = format();
  {
    std::lock_guard lock(m_ring_mutex);
    const std::uint64_t block = fmt.block_align;
    // Room for four device buffers or half a second, whichever is larger. With 480 frames, 8-byte
    // stereo float and 48000 Hz that is 15360 against 192000 bytes, so the half second wins.
    m_ring_capacity = std::max<std::uint64_t>(4ull * frames * block, block * static_cast<std::uint64_t>(m_sample_rate) / 2);
    m_ring.assign(m_ring_capacity, 0);
    m_ring_read = m_ring_write = 0;
  }
  StartRenderThread();
  if (Failed(m_client->Start())) {
    // The thread is already running when Start fails, so it is ended and joined before the client
    // it uses is released. Setting the event spares the wait of up to 200 ms.
    m_running = false;
    if (m_has_event) m_event.Set();
    if (m_render_thread.joinable()) m_render_thread.join();
    return fail();
  }
  m_log->Log(LogLine("[PcmOutput::InitWASAPI] fmt.wFormatTag=0x", HexLower(fmt.tag), " nChannels=", fmt.channels,
                     " nSamplesPerSec=", fmt.samples_per_sec, " wBitsPerSample=", fmt.bits_per_sample,
                     " wasapiSupportsFloat=", m_wasapi_float.load(), " tryExclusive=", m_try_exclusive));
  m_backend = PcmBackend::kWasapi;
  return true;
}

// A previous thread is joined first, because assigning to a joinable std::thread terminates the
// process. Both flags are set before the new thread exists; set later, they could overwrite what
// it reports about its own exit.
void PcmOutput::StartRenderThread() {
  if (m_render_thread.joinable()) {
    m_running = false;
    if (m_has_event) m_event.Set();
    try {
      m_render_thread.join();
    } catch (...) {
    }
  }
  m_thread_exited = false;
  m_running = true;
  m_render_thread = std::thread([this] {
    // ReinitializeWASAPI compares against this id to tell whether it runs on the render thread,
    // which must not join itself.
    m_render_thread_id = std::this_thread::get_id();
    RenderThreadMain();
  });
}

bool PcmOutput::InitWaveOut(int header_count, int per_buffer_size) {
  // At least two headers, so that one can play while another is filled. The floor of 1024 bytes
  // holds 256 frames of 16-bit stereo, about 5 ms at 48000 Hz.
  m_header_count = std::max(header_count, 2);
  m_per_buffer_size = std::max(per_buffer_size, 1024);
  const WaveFormat fmt = Pcm16Format(m_sample_rate, m_channels);
  if (m_wave_out) {
    try {
      ShutdownWaveOut();
    } catch (...) {
    }
  }
  std::unique_ptr<WaveOutDevice> device;
  const int res = m_system->OpenWaveOut(fmt, &PcmOutput::WaveOutProcStatic, this, &device);
  if (res != 0 || !device) {
    m_log->Log(LogLine("[PcmOutput::InitWaveOut] waveOutOpen failed res=", res));
    return false;
  }
  // Held while the tables are built, since writes and completion calls use them under the same
  // mutex.
  std::lock_guard lock(m_wave_mutex);
  m_wave_out = std::move(device);
  m_wave_buffers.assign(static_cast<std::size_t>(m_header_count), {});
  m_wave_headers.clear();
  m_header_bytes.assign(static_cast<std::size_t>(m_header_count), 0);
  for (int i = 0; i < m_header_count; ++i) {
    m_wave_buffers[i].assign(static_cast<std::size_t>(m_per_buffer_size), 0);
    auto header = std::make_unique<WaveHeader>();
    // The header points into the vector's storage, so a buffer must not be resized while the
    // device is open; a shorter write lowers buffer_length instead.
    header->data = m_wave_buffers[i].data();
    header->buffer_length = static_cast<std::uint32_t>(m_per_buffer_size);
    const int r = m_wave_out->PrepareHeader(header.get());
    if (r != 0) m_log->Log(LogLine("[PcmOutput::InitWaveOut] waveOutPrepareHeader failed idx=", i, " res=", r));
    m_wave_headers.push_back(std::move(header));
  }
  m_log->Log(LogLine("[PcmOutput::InitWaveOut] WaveOut initialized headers=", m_header_count, " perBuffer=",
                     m_per_buffer_size, " sampleRate=", m_sample_rate, " channels=", m_channels));
  return true;
}

// Ends the thread before the client is stopped and released, because the render loop uses m_client
// without a lock. After Stop the thread is already joined and that part is skipped.
void PcmOutput::ShutdownWASAPI() {
  m_running = false;
  if (m_has_event) m_event.Set();
  if (m_render_thread.joinable()) {
    {
      std::unique_lock lock(m_exit_mutex);
      // Only a short grace period: an early or spurious wake does no harm, since the join below
      // does the real waiting.
      if (!m_thread_exited) m_exit_cv.wait_for(lock, std::chrono::milliseconds(200));
    }
    try {
      m_render_thread.join();
    } catch (...) {
      m_log->Log("[PcmOutput::ShutdownWASAPI] join threw\n");
    }
  }
  if (m_client) {
    const HResult hr = m_client->Stop();
    if (Failed(hr))
      m_log->Log(LogLine("[PcmOutput::ShutdownWASAPI] pAudioClient_->Stop failed hr=0x",
                         HexLower(static_cast<std::uint32_t>(hr))));
  }
  ReleaseStream();
  if (m_notify) {
    if (m_notify_registered) m_system->UnregisterNotification(m_notify.get());
    m_notify->ClearOwner();
    m_notify.reset();
    m_notify_registered = false;
  }
  m_log->Log("[PcmOutput::ShutdownWASAPI] completed\n");
}

void PcmOutput::ShutdownWaveOut() {
  std::unique_ptr<WaveOutDevice> device;
  {
    std::lock_guard lock(m_wave_mutex);
    if (m_wave_out) {
      // Resetting makes the device give back its queued headers; one that is still queued cannot
      // be unprepared, hence the three attempts 5 ms apart.
      const int r = m_wave_out->Reset();
      if (r != 0) m_log->Log(LogLine("[PcmOutput::ShutdownWaveOut] waveOutReset failed res=", r));
      for (std::size_t i = 0; i < m_wave_headers.size(); ++i) {
        if (m_wave_headers[i]->data == nullptr) continue;
        bool ok = false;
        for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
          ok = m_wave_out->UnprepareHeader(m_wave_headers[i].get()) == 0;
          if (!ok) SleepOutputMs(5);
        }
        if (!ok) m_log->Log(LogLine("[PcmOutput::ShutdownWaveOut] waveOutUnprepareHeader timeout idx=", i));
      }
    }
    // Moved out under the lock, so a write that comes now finds no device and returns 0.
    device = std::move(m_wave_out);
  }
  // Closed without the lock: the device's completion thread may be waiting for it.
  if (device) {
    const int r = device->Close();
    if (r != 0) m_log->Log(LogLine("[PcmOutput::ShutdownWaveOut] waveOutClose failed res=", r));
    device.reset();
  }
  // The buffers are freed only after Close, when the device no longer reads from them.
  std::lock_guard lock(m_wave_mutex);
  m_wave_buffers.clear();
  m_wave_headers.clear();
  m_header_bytes.clear();
}

// Drops the callback, ends the thread or device, then empties the queue, in that order, so nobody
// reads the ring while it is cleared. The frames-played callback must not call this: it would wait
// for its own thread or for a mutex it already holds. The paused flag, the pan and this output's
// underrun count are left as they are.
void PcmOutput::Stop() {
  {
    std::lock_guard lock(m_callback_mutex);
    m_frames_played = nullptr;
  }
  const PcmBackend backend = m_backend.load();
  if (backend == PcmBackend::kWasapi) {
    m_running = false;
    if (m_has_event) m_event.Set();
    bool exited;
    {
      std::unique_lock lock(m_exit_mutex);
      // The five seconds only decide which line is logged; the join that follows waits without a
      // limit.
      exited = m_exit_cv.wait_for(lock, std::chrono::seconds(5), [this] { return m_thread_exited.load(); });
    }
    m_log->Log(exited ? "[PcmOutput::Stop] render thread signaled exit\n"
                      : "[PcmOutput::Stop] render thread did not exit within timeout\n");
    if (m_render_thread.joinable()) {
      try {
        m_render_thread.join();
      } catch (...) {
        m_log->Log("[PcmOutput::Stop] renderThread join threw\n");
      }
    }
    try {
      ShutdownWASAPI();
    } catch (...) {
      m_log->Log("[PcmOutput::Stop] ShutdownWASAPI threw\n");
    }
  } else if (backend == PcmBackend::kWaveOut) {
    try {
      ShutdownWaveOut();
    } catch (...) {
      m_log->Log("[PcmOutput::Stop] ShutdownWaveOut threw\n");
    }
  }
  m_backend = PcmBackend::kNone;
  {
    std::lock_guard lock(m_ring_mutex);
    m_ring.clear();
    m_ring_capacity = 0;
    m_ring_read = m_ring_write = 0;
  }
  m_queued_bytes = 0;
  m_played_bytes = 0;
  m_starved = false;
  m_gap_expected = false;
  std::lock_guard lock(m_exit_mutex);
  m_thread_exited = false;
}

std::string PcmOutput::DumpState() const {
  const PcmBackend b = m_backend.load();
  const char* name = b == PcmBackend::kWasapi ? "WASAPI" : b == PcmBackend::kWaveOut ? "WaveOut" : "None";
  char buf[256];
  std::snprintf(buf, sizeof buf, "PcmOutput { backend=%s, sampleRate=%d, channels=%d, queuedBytes=%lld, wasapiFloat=%s }",
                name, m_sample_rate, m_channels, static_cast<long long>(m_queued_bytes.load()),
                m_wasapi_float.load() ? "true" : "false");
  return buf;
}

// The device's rate, which can differ from the one given to Init: a 44100 Hz source on a 48000 Hz
// shared mix answers 48000, and samples have to be written at that rate.
int PcmOutput::GetOutputSampleRate() const {
  const WaveFormat f = format();
  return f.samples_per_sec != 0 ? static_cast<int>(f.samples_per_sec) : m_sample_rate;
}

// ---- the sample queue ----

std::uint64_t PcmOutput::QueuedLocked() const {
  // Like the other helpers whose names end in Locked, needs m_ring_mutex held. With capacity 10,
  // read at 8 and write at 3, the queue wraps and holds 10 - 8 + 3 = 5 bytes.
  if (m_ring_capacity == 0) return 0;
  return m_ring_write >= m_ring_read ? m_ring_write - m_ring_read : m_ring_capacity - m_ring_read + m_ring_write;
}

std::uint64_t PcmOutput::FreeLocked() const {
  if (m_ring_capacity < 2) return 0;
  // One byte stays unused so that equal indices mean empty and not full: capacity 10 with 5 queued
  // leaves 4.
  return m_ring_capacity - QueuedLocked() - 1;
}

// The caller holds m_ring_mutex. Makes room for need more bytes by doubling: with capacity 8192
// and 8000 queued, 191 are free, so a need of 1000 leads to 16384. Queued bytes keep their order
// and move to the start of the new buffer.
void PcmOutput::GrowRing(std::uint64_t need) {
  if (need == 0) return;
  if (m_ring_capacity == 0) {
    m_ring_capacity = std::max<std::uint64_t>(8192, 4 * need);
    m_ring.assign(m_ring_capacity, 0);
    m_ring_read = m_ring_write = 0;
    return;
  }
  if (FreeLocked() >= need) return;
  const std::uint64_t queued = QueuedLocked();
  std::uint64_t capacity = m_ring_capacity;
  while (capacity - queued - 1 < need) {
    // Another doubling would overflow 64 bits, so the exact sum is used instead.
    if (capacity > std::numeric_limits<std::uint64_t>::max() / 2) {
      capacity = m_ring_capacity + need;
      break;
    }
    capacity *= 2;
  }
  std::vector<std::uint8_t> grown(capacity, 0);
  // The queue may wrap, so it is copied in two pieces: up to the end of the old buffer, then the
  // rest from its start.
  const std::uint64_t first = std::min(queued, m_ring_capacity - m_ring_read);
  std::memcpy(grown.data(), m_ring.data() + m_ring_read, first);
  std::memcpy(grown.data() + first, m_ring.data(), queued - first);
  m_ring.swap(grown);
  m_ring_read = 0;
  m_ring_write = queued;
  m_ring_capacity = capacity;
}

std::uint64_t PcmOutput::RingWrite(const std::uint8_t* data, std::uint64_t n) {
  // Takes the mutex itself, so callers must have released it. The growth below normally makes room
  // for all of n; the returned count is what was really stored.
  std::lock_guard lock(m_ring_mutex);
  GrowRing(n);
  if (m_ring_capacity < 2) return 0;
  const std::uint64_t count = std::min(n, FreeLocked());
  const std::uint64_t first = std::min(count, m_ring_capacity - m_ring_write);
  std::memcpy(m_ring.data() + m_ring_write, data, first);
  std::memcpy(m_ring.data(), data + first, count - first);
  m_ring_write = (m_ring_write + count) % m_ring_capacity;
  return count;
}

// Copies without moving the read index. The render thread advances it only once the device has
// accepted the data, so after a failed device call the same bytes are offered again.
std::uint64_t PcmOutput::RingPeek(std::uint8_t* out, std::uint64_t n) const {
  std::lock_guard lock(m_ring_mutex);
  const std::uint64_t count = std::min(n, QueuedLocked());
  if (count == 0) return 0;
  const std::uint64_t first = std::min(count, m_ring_capacity - m_ring_read);
  std::memcpy(out, m_ring.data() + m_ring_read, first);
  std::memcpy(out + first, m_ring.data(), count - first);
  return count;
}

void PcmOutput::ApplyRamp(std::uint8_t* bytes, std::uint64_t length, float start, float end) const {
  const WaveFormat f = format();
  const std::uint64_t channels = f.channels != 0 ? f.channels : 2;
  const bool is_float = m_wasapi_float.load();
  const std::uint64_t sample = is_float ? 4 : 2;
  const std::uint64_t frames = length / (channels * sample);
  if (frames == 0) return;
  for (std::uint64_t i = 0; i < frames; ++i) {
    // Counting from i + 1 makes the last frame land exactly on end: from 1 to 0 over 64 frames the
    // first gets 63/64 and the last 0. Channels of one frame share a gain, which keeps the stereo
    // image still.
    const float gain = start + static_cast<float>(i + 1) * (end - start) / static_cast<float>(frames);
    for (std::uint64_t c = 0; c < channels; ++c) {
      std::uint8_t* p = bytes + (i * channels + c) * sample;
      if (is_float) {
        float v;
        std::memcpy(&v, p, 4);
        v *= gain;
        std::memcpy(p, &v, 4);
      } else {
        std::int16_t v;
        std::memcpy(&v, p, 2);
        v = static_cast<std::int16_t>(static_cast<float>(v) * gain);
        std::memcpy(p, &v, 2);
      }
    }
  }
}

// The offset counts from the read index, and the caller holds m_ring_mutex. The span may wrap, and
// a sample may even lie across the end, so it is ramped in a straight copy and put back.
void PcmOutput::ApplyRampInRing(std::uint64_t offset, std::uint64_t length, float start, float end) {
  if (m_ring_capacity == 0 || length == 0) return;
  std::vector<std::uint8_t> tmp(length);
  const std::uint64_t begin = (m_ring_read + offset) % m_ring_capacity;
  for (std::uint64_t i = 0; i < length; ++i) tmp[i] = m_ring[(begin + i) % m_ring_capacity];
  ApplyRamp(tmp.data(), length, start, end);
  for (std::uint64_t i = 0; i < length; ++i) m_ring[(begin + i) % m_ring_capacity] = tmp[i];
}

// ---- writing ----

int PcmOutput::WriteMapped(const void* samples, int count, bool is_float) {
  const WaveFormat f = format();
  const int device_channels = f.channels;
  // The count is in samples across all source channels, and so is the result; an incomplete last
  // frame is left out.
  const int frames = count / m_channels;
  if (device_channels <= 0 || frames <= 0) return 0;
  const bool out_float = m_wasapi_float.load();
  const std::size_t sample_size = out_float ? 4 : 2;
  std::vector<std::uint8_t> mapped(static_cast<std::size_t>(frames) * device_channels * sample_size);
  const float pan_raw = m_pan.load();
  // Pan acts here only on a mono source spread over several channels. A NaN would pass through the
  // clamp below, so it switches panning off.
  const bool apply_pan = m_channels == 1 && device_channels > 1 && !std::isnan(pan_raw);
  const float pan = std::clamp(pan_raw, -1.0f, 1.0f);
  for (int i = 0; i < frames; ++i) {
    for (int j = 0; j < device_channels; ++j) {
      // Device channels beyond the source's repeat the first one: mono fills both sides of a
      // stereo device, while stereo on six channels puts the left sample into channels 2 to 5.
      const int src = i * m_channels + (j < m_channels ? j : 0);
      float gain = 1.0f;
      // Lowers only the side turned away from: a pan of 0.25 gives 0.75 on the left and 1.0 on the
      // right. Values within 0.001 of the centre count as centred.
      if (apply_pan && j == 0 && pan > 0.001f) gain = 1.0f - pan;
      if (apply_pan && j == 1 && pan < -0.001f) gain = 1.0f + pan;
      std::uint8_t* dst = mapped.data() + (static_cast<std::size_t>(i) * device_channels + j) * sample_size;
      // Writes 4 bytes per sample, so it needs a float stream; WriteFloat tests for one before it
      // passes float input here.
      if (is_float) {
        const float v = static_cast<const float*>(samples)[src] * gain;
        std::memcpy(dst, &v, 4);
      } else {
        const std::int16_t s = static_cast<const std::int16_t*>(samples)[src];
        if (out_float) {
          // Dividing by 32768 maps -32768 to exactly -1.0 and keeps 32767 just below 1.0.
          const float v = static_cast<float>(s) / 32768.0f * gain;
          std::memcpy(dst, &v, 4);
        } else {
          const std::int16_t v = static_cast<std::int16_t>(static_cast<float>(s) * gain);
          std::memcpy(dst, &v, 2);
        }
      }
    }
  }
  {
    std::lock_guard lock(m_ring_mutex);
    GrowRing(mapped.size());
  }
  const std::uint64_t written = RingWrite(mapped.data(), mapped.size());
  // A running total of accepted bytes that Stop sets back to 0; playback does not lower it. The
  // present backlog comes from GetQueuedFrames.
  m_queued_bytes += static_cast<std::int64_t>(written);
  if (written > 0) CountUnderrunOnWrite();
  // Converts bytes back into source samples: 480 mono samples on stereo float make 3840 bytes, and
  // 3840 / 4 / 2 * 1 is 480 again.
  return static_cast<int>(written / sample_size / static_cast<std::uint64_t>(device_channels) *
                          static_cast<std::uint64_t>(m_channels));
}

void PcmOutput::CountUnderrunOnWrite() {
  m_gap_expected = false;
  // The exchange counts one gap once, however many writes follow it. A stream that ran dry at its
  // end gets no further write and is not counted.
  if (m_starved.exchange(false)) {
    ++m_underruns;
    ++g_total_underruns;
  }
}

std::uint64_t PcmOutput::TotalUnderruns() { return g_total_underruns.load(); }

// Answers how many samples were taken, which can be fewer than count; the caller offers the rest
// again. Without an open backend the answer is 0.
int PcmOutput::Write(const std::int16_t* samples, int count) {
  if (samples == nullptr || count <= 0) return 0;
  const PcmBackend b = m_backend.load();
  if (b == PcmBackend::kWasapi) return WriteMapped(samples, count, false);
  if (b == PcmBackend::kWaveOut) return WriteWaveOut(samples, count);
  return 0;
}

// Fills idle headers in index order and leaves over what does not fit: 5000 samples are 10000
// bytes, and two idle buffers of 4096 take 8192 of them, so 4096 is returned.
int PcmOutput::WriteWaveOut(const std::int16_t* samples, int count) {
  std::int64_t left = static_cast<std::int64_t>(count) * 2;
  std::int64_t written = 0;
  const auto* src = reinterpret_cast<const std::uint8_t*>(samples);
  std::lock_guard lock(m_wave_mutex);
  if (!m_wave_out) return 0;
  for (std::size_t i = 0; i < m_wave_headers.size() && left > 0; ++i) {
    WaveHeader* h = m_wave_headers[i].get();
    // The device marks a header done before its completion call: written
    // again in between, the call would count the new bytes and lose the old.
    if ((h->flags.load() & kHeaderInQueue) || m_header_bytes[i] != 0) continue;
    const std::int64_t n = std::min<std::int64_t>(static_cast<std::int64_t>(m_wave_buffers[i].size()), left);
    std::memcpy(m_wave_buffers[i].data(), src + written, static_cast<std::size_t>(n));
    h->buffer_length = static_cast<std::uint32_t>(n);
    h->bytes_recorded = static_cast<std::uint32_t>(n);
    // This is the amount the completion call will report, and while it is not zero the header
    // counts as busy.
    m_header_bytes[i] = static_cast<std::int32_t>(n);
    const int r = m_wave_out->Write(h);
    if (r != 0) {
      m_header_bytes[i] = 0;  // not queued: no completion will come for it
      m_log->Log(LogLine("[PcmOutput::Write] waveOutWrite failed res=", r));
      m_queued_bytes += written;
      return static_cast<int>(written / 2);
    }
    written += n;
    left -= n;
  }
  m_queued_bytes += written;
  return static_cast<int>(written / 2);
}

// Matching channel counts on a float stream copy straight into the ring, without clamping; other
// channel counts go through WriteMapped. For a 16-bit stream or waveOut the samples are clamped,
// cut to 16 bits and sent through Write.
int PcmOutput::WriteFloat(const float* samples, int count) {
  if (samples == nullptr || count <= 0) return 0;
  if (m_backend.load() == PcmBackend::kWasapi && m_wasapi_float.load()) {
    const WaveFormat f = format();
    if (f.channels == m_channels) {
      const std::uint64_t bytes = static_cast<std::uint64_t>(count) * 4;
      {
        std::lock_guard lock(m_ring_mutex);
        GrowRing(bytes);
      }
      const std::uint64_t written = RingWrite(reinterpret_cast<const std::uint8_t*>(samples), bytes);
      m_queued_bytes += static_cast<std::int64_t>(written);
      if (written > 0) CountUnderrunOnWrite();
      return static_cast<int>(written / 4);
    }
    return WriteMapped(samples, count, true);
  }
  std::vector<std::int16_t> converted(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) converted[i] = FloatToS16Truncated(samples[i]);
  return Write(converted.data(), count);
}

void PcmOutput::ConvertFloatToPcm16(const float* input, int count, std::vector<std::int16_t>* output) const {
  if (input == nullptr || count <= 0 || output == nullptr) return;
  output->clear();
  output->reserve(static_cast<std::size_t>(count));
  int i = 0;
  // Full groups of eight are rounded and the remaining samples are truncated. Of ten inputs of
  // 0.5, the first eight become 16384 (16383.5, tie to even) and the last two 16383.
  for (; i + 8 <= count; i += 8) {
    for (int k = 0; k < 8; ++k) {
      const float v = std::clamp(input[i + k], -1.0f, 1.0f) * 32767.0f;
      const long r = std::lrintf(v);  // nearest, ties to even
      output->push_back(static_cast<std::int16_t>(std::clamp<long>(r, -32768, 32767)));
    }
  }
  for (; i < count; ++i) output->push_back(FloatToS16Truncated(input[i]));
}

void PcmOutput::SetPaused(bool paused) {
  // The exchange shows whether anything changed, so repeated calls do not reach the device. On
  // WASAPI the flag is enough: the render thread fades out and then sends silence while the queue
  // stays. Only waveOut has to be paused itself.
  const bool was = m_paused.exchange(paused);
  if (was == paused || m_backend.load() != PcmBackend::kWaveOut) return;
  std::lock_guard lock(m_wave_mutex);
  if (!m_wave_out) return;
  if (paused)
    m_wave_out->Pause();
  else
    m_wave_out->Restart();
}

void PcmOutput::SetPan(float pan) { m_pan = ClampPan(pan); }

// The callback runs on the render thread or in a waveOut completion call, with a count in device
// frames.
void PcmOutput::SetCompletionCallback(std::function<void(int)> callback) {
  std::lock_guard lock(m_callback_mutex);
  m_frames_played = std::move(callback);
}

// Cuts the queue without a click: up to 64 frames at the front are ramped to silence and the rest
// is dropped. The result is the number of frames dropped, so the caller can correct its position:
// 1000 queued frames keep 64 and answer 936. While paused nothing is kept. WaveOut answers 0 and
// keeps its headers.
std::int64_t PcmOutput::FlushWithFade() {
  if (m_backend.load() != PcmBackend::kWasapi) return 0;
  std::lock_guard lock(m_ring_mutex);
  // Takes the format mutex while the ring mutex is held, as GetQueuedBufferCount also does. Code
  // that holds the format mutex must therefore not ask for the ring mutex, or two threads could
  // block each other.
  const WaveFormat f = format();
  const std::uint64_t frame = f.block_align != 0 ? f.block_align : 4;
  const std::uint64_t queued = QueuedLocked();
  std::uint64_t kept = 0;
  if (!m_paused.load() && m_ring_capacity != 0) {
    const std::uint64_t whole = queued / frame;
    kept = (whole > kFadeFrames ? kFadeFrames : whole) * frame;
    ApplyRampInRing(0, kept, 1.0f, 0.0f);
  }
  // Pulling the write index back discards the tail; new samples follow the faded frames directly.
  if (m_ring_capacity != 0) m_ring_write = (m_ring_read + kept) % m_ring_capacity;
  // Tells the render thread how many old bytes to let pass before its fade-in starts on the new
  // samples.
  m_fade_in_offset = kept;
  m_fade_in_pending = true;
  m_starved = false;
  // The queue may now run dry on purpose, so until the next write that does not count as an
  // underrun.
  m_gap_expected = true;
  return static_cast<std::int64_t>((queued - kept) / frame);
}

std::uint32_t PcmOutput::GetQueuedBufferCount() const {
  const PcmBackend b = m_backend.load();
  if (b == PcmBackend::kWasapi) {
    std::lock_guard lock(m_ring_mutex);
    // Counts whole device buffers and rounds down: 1200 queued frames with a 480-frame buffer are
    // 2.
    const std::uint64_t per = static_cast<std::uint64_t>(m_buffer_frames.load()) * format().block_align;
    return per == 0 ? 0 : static_cast<std::uint32_t>(QueuedLocked() / per);
  }
  if (b == PcmBackend::kWaveOut) {
    std::lock_guard lock(m_wave_mutex);
    std::uint32_t n = 0;
    for (const auto& h : m_wave_headers)
      if (h->flags.load() & kHeaderInQueue) ++n;
    return n;
  }
  return 0;
}

// Measured in device frames. On WASAPI it covers the ring but not what the device buffer already
// holds; on waveOut a header counts in full until the device has finished it. Without a backend it
// answers -1, which differs from an empty queue.
std::int64_t PcmOutput::GetQueuedFrames() const {
  const WaveFormat f = format();
  const std::int64_t frame = f.block_align != 0 ? f.block_align : 4;
  const PcmBackend b = m_backend.load();
  if (b == PcmBackend::kWasapi) {
    std::lock_guard lock(m_ring_mutex);
    return static_cast<std::int64_t>(QueuedLocked()) / frame;
  }
  if (b == PcmBackend::kWaveOut) {
    std::int64_t bytes = 0;
    std::lock_guard lock(m_wave_mutex);
    for (const auto& h : m_wave_headers)
      if (h->flags.load() & kHeaderInQueue) bytes += h->buffer_length;
    return bytes / frame;
  }
  return -1;
}

void PcmOutput::CallFramesPlayed(int frames) {
  std::function<void(int)> callback;
  {
    std::lock_guard lock(m_callback_mutex);
    // Copied and called outside the lock, so the callback may itself replace the completion
    // callback.
    callback = m_frames_played;
  }
  if (!callback) return;
  try {
    callback(frames);
  } catch (...) {
  }
}

// The instance is the this pointer that InitWaveOut gave to OpenWaveOut. Exceptions end here
// because the caller is the device's own code.
void PcmOutput::WaveOutProcStatic(void* instance, WaveMessage message, WaveHeader* header) {
  if (instance == nullptr) return;
  auto* self = static_cast<PcmOutput*>(instance);
  try {
    self->WaveOutProc(message, header);
  } catch (...) {
    self->m_log->Log("[PcmOutput::WaveOutProcStatic] exception in WaveOutProc\n");
  }
}

void PcmOutput::WaveOutProc(WaveMessage message, WaveHeader* header) {
  if (message == WaveMessage::kOpen) {
    m_log->Log("[PcmOutput::WaveOutProc] WOM_OPEN\n");
    return;
  }
  if (message == WaveMessage::kClose) {
    m_log->Log("[PcmOutput::WaveOutProc] WOM_CLOSE\n");
    return;
  }
  if (header == nullptr) return;
  std::int64_t count = 0;
  {
    std::lock_guard lock(m_wave_mutex);
    std::size_t index = m_wave_headers.size();
    for (std::size_t i = 0; i < m_wave_headers.size(); ++i) {
      // Also matches by data pointer, in case the device passes a copy of the header.
      if (m_wave_headers[i].get() == header || m_wave_headers[i]->data == header->data) {
        index = i;
        break;
      }
    }
    if (index == m_wave_headers.size()) {
      m_log->Log("[PcmOutput::WaveOutProc] WOM_DONE for unknown header\n");
      return;
    }
    if (index < m_header_bytes.size()) {
      count = m_header_bytes[index];
      // Zeroing frees the header for WriteWaveOut. A second completion for the same header finds 0
      // and is ignored below.
      m_header_bytes[index] = 0;
    } else {
      count = header->bytes_recorded != 0 ? header->bytes_recorded : header->buffer_length;
    }
  }
  if (count <= 0) return;
  m_played_bytes += count;
  const std::int64_t block = format().block_align != 0 ? format().block_align : 1;
  const std::int64_t frames = count / block;
  if (frames > 0) {
    // The wave mutex is already released, so the callback may write more samples. The callback
    // mutex is held during the call, which makes Stop wait until it has returned.
    std::lock_guard lock(m_callback_mutex);
    if (m_frames_played) {
      try {
        m_frames_played(static_cast<int>(frames));
      } catch (...) {
      }
    }
  }
}

// ---- render thread and device changes ----

void PcmOutput::RenderThreadMain() {
  // Each wake asks how much room the device has, peeks that much from the ring, shapes the edges,
  // hands it over and only then takes it out of the ring. Failures on the way go back to the top
  // with the ring's read position unchanged, or rebuild the client.
  std::vector<std::uint8_t> scratch;
  bool was_paused = false;
  bool fed_last_wake = false;  // the previous wake found all it asked for
  try {
    while (m_running.load()) {
      if (!m_has_event.load()) {
        // A failed reinitialisation left no event: the wait fails.
        m_log->Log("[PcmOutput::RenderThreadMain] WaitForSingleObject WAIT_FAILED err=6\n");
        break;
      }
      // The limit of 200 ms lets the loop notice a stop or a device change even when the device
      // has ceased to signal.
      const bool signalled = m_event.Wait(200);
      if (!m_running.load()) break;
      // Taking the flag with an exchange keeps a change that arrives during the rebuild for the
      // next pass. Up to three attempts follow, with pauses of 100, 150 and 200 ms after failures.
      if (m_device_changed.exchange(false)) {
        m_log->Log("[PcmOutput::RenderThreadMain] deviceChangedFlag detected, attempting reinit\n");
        SleepOutputMs(50);
        bool ok = false;
        for (int n = 1; n <= 3 && !ok; ++n) {
          try {
            ok = ReinitializeWASAPI();
          } catch (...) {
            ok = false;
          }
          if (!ok) {
            SleepOutputMs(100 + 50 * (n - 1));
            if (!m_running.load()) break;
          }
        }
        m_log->Log(ok ? "[PcmOutput::RenderThreadMain] ReinitializeWASAPI succeeded after device change\n"
                      : "[PcmOutput::RenderThreadMain] ReinitializeWASAPI failed after retries\n");
        continue;
      }
      if (!signalled) continue;
      // Shared answer to a failing device: one rebuild, and a pause if it did not work. The call
      // sites leave the loop at once when a stop came in the meantime; otherwise they start over
      // from the top.
      auto reinit = [this](int sleep_ms) {
        bool ok = false;
        try {
          ok = ReinitializeWASAPI();
        } catch (...) {
          ok = false;
        }
        if (!ok) SleepOutputMs(sleep_ms);
        return ok;
      };
      std::uint32_t padding = 0;
      HResult hr = m_client ? m_client->GetCurrentPadding(&padding) : kPointer;
      if (!m_client || Failed(hr)) {
        if (m_client)
          m_log->Log(LogLine("[PcmOutput::RenderThreadMain] GetCurrentPadding failed hr=0x",
                             HexUpper(static_cast<std::uint32_t>(hr))));
        if (!reinit(50) && !m_running.load()) break;
        continue;
      }
      const std::uint32_t buffer_frames = m_buffer_frames.load();
      if (padding >= buffer_frames) continue;
      // Padding is what the device has not played yet: a buffer of 1056 frames with 480 pending
      // takes 576, which are 4608 bytes of stereo float.
      const std::uint32_t available = buffer_frames - padding;
      const WaveFormat fmt = format();
      const std::uint64_t frame_size = fmt.block_align != 0 ? fmt.block_align : static_cast<std::uint64_t>(m_channels) * 2;
      const std::uint64_t to_write = static_cast<std::uint64_t>(available) * frame_size;
      if (scratch.size() < to_write) scratch.resize(to_write);
      // Zero is silence in both sample formats, so whatever the ring cannot fill plays as silence.
      std::fill(scratch.begin(), scratch.begin() + static_cast<std::ptrdiff_t>(to_write), 0);

      std::uint64_t read = 0;
      const bool paused = m_paused.load();
      // The first wake of a pause plays a faded copy of the next frames, but read stays 0, so they
      // remain queued. After the resume they are played again from the same point, now fading in.
      if (paused) {
        if (!was_paused) {
          const std::uint64_t n = RingPeek(scratch.data(), std::min<std::uint64_t>(kFadeFrames * frame_size, to_write));
          ApplyRamp(scratch.data(), n - n % frame_size, 1.0f, 0.0f);
        }
      } else {
        if (was_paused) {
          m_fade_in_pending = true;
          m_fade_in_offset = 0;
        }
        read = RingPeek(scratch.data(), to_write);
        if (read > 0 && m_fade_in_pending.load()) {
          const std::uint64_t offset = m_fade_in_offset.load();
          // The bytes before offset are the tail that a flush already faded out. With 512 of them
          // and 300 read, no new sample has come yet, so 212 remain for the next wake; with 4608
          // read the ramp starts at byte 512.
          if (read > offset) {
            const std::uint64_t len = std::min<std::uint64_t>(kFadeFrames * frame_size, read - offset);
            ApplyRamp(scratch.data() + offset, len - len % frame_size, 0.0f, 1.0f);
            m_fade_in_pending = false;
            m_fade_in_offset = 0;
          } else {
            m_fade_in_offset = offset - read;
          }
        }
      }
      was_paused = paused;
      // Short of samples after samples came: the stream ran dry. Whether that
      // was its end or a gap shows only when (and if) more samples arrive.
      if (!paused && read < to_write && (read > 0 || fed_last_wake) && !m_gap_expected.load()) m_starved = true;
      // Covers a ring that ran empty exactly at the end of a wake: the next one reads 0 bytes, and
      // only this flag shows that samples had been flowing.
      fed_last_wake = !paused && read == to_write;

      // The data ends inside this buffer, so its last 32 frames, or all if there are fewer, are
      // ramped down: the first gets 31/32 and the last 0, which joins the silence behind it.
      if (read < to_write && read > 0) {
        const std::uint64_t whole = read / frame_size;
        const std::uint64_t n = std::min<std::uint64_t>(kUnderrunFadeFrames, whole);
        const bool is_float = m_wasapi_float.load();
        const std::uint64_t channels = frame_size / (is_float ? 4 : 2);
        for (std::uint64_t i = 0; i < n; ++i) {
          const float gain = static_cast<float>(n - 1 - i) / static_cast<float>(n);
          std::uint8_t* base = scratch.data() + (whole - n + i) * frame_size;
          for (std::uint64_t c = 0; c < channels; ++c) {
            if (is_float) {
              float v;
              std::memcpy(&v, base + c * 4, 4);
              v *= gain;
              std::memcpy(base + c * 4, &v, 4);
            } else {
              std::int16_t v;
              std::memcpy(&v, base + c * 2, 2);
              v = static_cast<std::int16_t>(static_cast<float>(v) * gain);
              std::memcpy(base + c * 2, &v, 2);
            }
          }
        }
      }

      std::uint8_t* device_buffer = nullptr;
      hr = m_client->HasRenderService() ? m_client->GetBuffer(available, &device_buffer) : kPointer;
      if (Failed(hr) || device_buffer == nullptr) {
        m_log->Log(LogLine("[PcmOutput::RenderThreadMain] GetBuffer failed hr=0x", HexUpper(static_cast<std::uint32_t>(hr))));
        // A lost device or a null result needs a new client; any other error is left to the next
        // wake.
        if (IsDeviceLost(hr) || hr == kPointer) {
          if (!reinit(10) && !m_running.load()) break;
        } else {
          SleepOutputMs(2);
        }
        continue;
      }
      std::memcpy(device_buffer, scratch.data(), to_write);
      HResult release = kOk;
      bool lost = false;
      for (int attempt = 1; attempt <= 3; ++attempt) {
        release = m_client->ReleaseBuffer(available);
        if (!Failed(release)) break;
        m_log->Log(LogLine("[PcmOutput::RenderThreadMain] ReleaseBuffer attempt=", attempt, " failed hr=0x",
                           HexUpper(static_cast<std::uint32_t>(release))));
        // Repeating the call cannot bring back a lost device, so the remaining attempts are
        // skipped.
        if (IsDeviceLost(release)) {
          lost = true;
          break;
        }
        SleepOutputMs(2);
      }
      if (lost) {
        m_log->Log("[PcmOutput::RenderThreadMain] ReleaseBuffer RPC-like failure hr=0x" +
                   HexUpper(static_cast<std::uint32_t>(release)) + ", attempting reinit\n");
        if (!reinit(5) && !m_running.load()) break;
        continue;
      }
      if (Failed(release)) {
        m_log->Log(LogLine("[PcmOutput::RenderThreadMain] ReleaseBuffer failed after ", 3,
                           " attempts. framesAvailable=", available, " bytesToWrite=", to_write));
        SleepOutputMs(5);
        continue;
      }
      if (read > 0) {
        std::uint64_t consumed;
        {
          std::lock_guard lock(m_ring_mutex);
          // The ring may have shrunk since the peek, through FlushWithFade for example. Without
          // the limit the read index would pass the write index and old bytes would count as
          // queued.
          consumed = std::min(read, QueuedLocked());
          if (m_ring_capacity != 0) m_ring_read = (m_ring_read + consumed) % m_ring_capacity;
        }
        m_played_bytes += static_cast<std::int64_t>(consumed);
        const std::uint64_t block = format().block_align != 0 ? format().block_align : 4;
        const std::uint64_t frames = consumed / block;
        // Called without the ring mutex, so the callback may write. The frames have been handed to
        // the device but may not be audible yet.
        if (frames > 0) CallFramesPlayed(static_cast<int>(frames));
      }
    }
  } catch (const std::exception& e) {
    m_log->Log(std::string("[PcmOutput::RenderThreadMain] Unhandled std::exception: ") + e.what() + "\n");
  } catch (...) {
    m_log->Log("[PcmOutput::RenderThreadMain] Unhandled unknown exception\n");
  }
  {
    // Set under the mutex so that Stop cannot test the flag, miss the notification and then sleep
    // out its full timeout.
    std::lock_guard lock(m_exit_mutex);
    m_thread_exited = true;
  }
  m_exit_cv.notify_all();
  m_log->Log("[PcmOutput::RenderThreadMain] thread exiting\n");
}

// Replaces the client after a device change or failure, normally on the render thread. The new
// client is built in a local and installed when it is ready; any failure leaves neither client nor
// event, which makes the render loop end.
bool PcmOutput::ReinitializeWASAPI() {
  m_log->Log("[PcmOutput::ReinitializeWASAPI] attempting reinit\n");
  const bool on_render_thread = std::this_thread::get_id() == m_render_thread_id;
  if (m_render_thread.joinable() && !on_render_thread) {
    try {
      m_running = false;
      if (m_has_event) m_event.Set();
      bool ended = false;
      // The two seconds only decide whether a delay is logged; the join after the loop waits as
      // long as it takes.
      for (int waited = 0; waited < 2000 && !ended; waited += 10) {
        ended = m_thread_exited.load();
        if (!ended) SleepOutputMs(10);
      }
      if (!ended) m_log->Log("[PcmOutput::ReinitializeWASAPI] renderThread join timed out\n");
      m_render_thread.join();
    } catch (...) {
      m_log->Log("[PcmOutput::ReinitializeWASAPI] exception while stopping thread\n");
    }
  }
  // The render thread may be waiting on the old event: replace it only when
  // this runs on the render thread itself or the thread is gone.
  if (m_client) m_client->Stop();
  m_client.reset();
  m_has_event = false;
  // A listener that is still there is kept. Unlike in InitWASAPI, a failed registration does not
  // stop the rebuild; it only means that later changes are not announced.
  if (!m_notify) {
    m_notify = std::make_unique<Notify>(this);
    m_notify_registered = !Failed(m_system->RegisterNotification(m_notify.get()));
  }
  std::unique_ptr<AudioClient> client;
  HResult hr = m_system->ActivateDefaultClient(&client);
  if (Failed(hr) || !client) {
    m_log->Log("[PcmOutput::ReinitializeWASAPI] Activate failed during reinit\n");
    return false;
  }
  WaveFormat mix;
  if (Failed(client->GetMixFormat(&mix)) || !ChooseFormat(client.get(), mix, false)) return false;
  std::uint32_t frames = 0;
  if (Failed(client->GetBufferSize(&frames)) || Failed(client->SetEventHandle(&m_event)) ||
      !client->HasRenderService())
    return false;
  m_buffer_frames = frames;
  const WaveFormat fmt = format();
  {
    std::lock_guard lock(m_ring_mutex);
    const std::uint64_t block = fmt.block_align;
    const std::uint64_t size =
        std::max<std::uint64_t>(4ull * frames * block, block * static_cast<std::uint64_t>(m_sample_rate) / 2);
    // With an unchanged size the ring keeps its queued bytes, and playback goes on where it was.
    // Any other size starts with an empty queue.
    if (size != m_ring_capacity) {
      m_ring.assign(size, 0);
      m_ring_capacity = size;
      m_ring_read = m_ring_write = 0;
    }
  }
  // Client and event flag are in place before a new thread can start, since the render loop needs
  // both on its first pass.
  m_client = std::move(client);
  m_has_event = true;
  if (!on_render_thread && !m_running.load()) StartRenderThread();
  if (Failed(m_client->Start())) {
    m_client.reset();
    m_has_event = false;
    return false;
  }
  // Wakes the loop at once, so the new device gets samples without waiting for its first own
  // signal.
  m_event.Set();
  m_log->Log("[PcmOutput::ReinitializeWASAPI] reinit succeeded\n");
  return true;
}

void PcmOutput::NotifyDefaultDeviceChangedAsync(int flow, int role, const char16_t* device_id) {
  const std::string id = device_id ? torvex::WideToUtf8Chars(device_id) : std::string();
  const char* flow_name = flow == 0 ? "Render" : flow == 1 ? "Capture" : "All";
  const char* role_name = role == 0 ? "Console" : role == 1 ? "Multimedia" : "Communications";
  m_log->Log(LogLine("[PcmOutput::NotifyDefaultDeviceChangedAsync] flow=", flow_name, " role=", role_name, " id=", id));
  m_log->Log(LogLine("[PcmOutput::NotifyDefaultDeviceChangedAsync] handling device change id=", id));
  // The flag is raised before the event is set; the other way round the thread could wake, find no
  // request and go back to waiting. The rebuild is left to the render thread because that thread
  // uses the client without a lock.
  m_device_changed = true;
  if (m_has_event) m_event.Set();
}

}  // namespace velaudio
