// A fake audio device for PcmOutput and the players. In manual mode the test
// drives each wake of the render thread (Pump); in auto mode a device thread
// asks for a whole buffer every few milliseconds. Every released buffer is
// recorded per client.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "plugin/velaudio/audio_endpoint.h"

namespace velaudio::test {

// State shared by the fake system and the clients and wave devices it makes. They keep raw
// pointers to it, so the FakeAudioSystem that owns it must outlive them. The mutex guards the
// counters and the records; cv is notified on activation and at each ReleaseBuffer, a failed one
// included.
struct FakeDeviceState {
  std::mutex mutex;
  std::condition_variable cv;
  WaveFormat mix;
  std::uint32_t buffer_frames = 480;
  bool accept_float_shared = true;
  bool accept_exclusive = false;
  bool accept_pcm_shared = true;
  bool activate_fails = false;
  int exclusive_attempts = 0;
  int shared_attempts = 0;
  // Per client: the released bytes, one vector per ReleaseBuffer.
  std::vector<std::vector<std::vector<std::uint8_t>>> releases;
  int clients = 0;
  // Frames reported as still queued in manual mode; Pump sets it to leave exactly the room it
  // wants filled.
  std::uint32_t padding = 0;
  int fail_next_release = 0;  // result to give the next ReleaseBuffer (0 none)
  DeviceNotifyClient* notify = nullptr;
  int registered = 0;
  // waveOut
  bool wave_out_fails = false;
  bool wave_write_fails = false;
  // Borrowed headers, owned by whoever called Write; Reset empties the list.
  std::vector<WaveHeader*> wave_written;
};

class FakeClient final : public AudioClient {
 public:
  FakeClient(FakeDeviceState* s, int index, bool auto_mode) : m_s(s), m_index(index), m_auto(auto_mode) {}
  // The flag is set before the join, or the device thread would loop on and the join would never
  // return. A std::thread destroyed while joinable would end the process.
  ~FakeClient() override {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
  }
  HResult GetMixFormat(WaveFormat* f) override {
    std::lock_guard lock(m_s->mutex);
    *f = m_s->mix;
    return kOk;
  }
  HResult Initialize(ShareMode mode, const WaveFormat& f) override {
    std::lock_guard lock(m_s->mutex);
    if (mode == ShareMode::kExclusive) {
      ++m_s->exclusive_attempts;
      if (!m_s->accept_exclusive) return kExclusiveNotAllowed;
    } else {
      ++m_s->shared_attempts;
      // An extensible format counts as float here; its sub-format is not looked at.
      const bool is_float = f.tag == kFormatFloat || f.tag == kFormatExtensible;
      if (is_float ? !m_s->accept_float_shared : !m_s->accept_pcm_shared) return kUnsupportedFormat;
    }
    // Kept as bytes per frame for GetBuffer and ReleaseBuffer. A refused format returns earlier
    // and leaves the old value.
    m_block = f.block_align;
    return kOk;
  }
  HResult GetBufferSize(std::uint32_t* frames) override {
    std::lock_guard lock(m_s->mutex);
    *frames = m_s->buffer_frames;
    return kOk;
  }
  HResult SetEventHandle(AutoResetEvent* e) override {
    m_event = e;
    return kOk;
  }
  bool HasRenderService() override { return true; }
  HResult Start() override {
    // The joinable check lets Start run twice, since assigning to a running std::thread
    // terminates. In auto mode SetEventHandle must come before Start, because the thread uses
    // m_event without a check.
    if (m_auto && !m_thread.joinable())
      m_thread = std::thread([this] {
        while (!m_stop) {
          m_event->Set();
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      });
    return kOk;
  }
  // The device thread keeps setting the event after Stop; it ends in the destructor.
  HResult Stop() override { return kOk; }
  HResult GetCurrentPadding(std::uint32_t* frames) override {
    std::lock_guard lock(m_s->mutex);
    *frames = m_auto ? 0 : m_s->padding;
    return kOk;
  }
  HResult GetBuffer(std::uint32_t frames, std::uint8_t** data) override {
    // Refilled with a non-zero pattern, so bytes the renderer fails to write show in the record
    // instead of passing for silence. The pointer handed out holds until the next GetBuffer.
    m_staging.assign(static_cast<std::size_t>(frames) * m_block, 0xCD);
    *data = m_staging.data();
    return kOk;
  }
  HResult ReleaseBuffer(std::uint32_t frames) override {
    std::lock_guard lock(m_s->mutex);
    // One-shot failure: the code is cleared as it is returned, and nothing is recorded, so Pump
    // does not count this as a release.
    if (m_s->fail_next_release != 0) {
      const HResult hr = m_s->fail_next_release;
      m_s->fail_next_release = 0;
      m_s->cv.notify_all();
      return hr;
    }
    // Copies frames * m_block bytes from the front of the staging buffer, so `frames` may not
    // exceed what GetBuffer was asked for. The list at m_index exists because activation adds it
    // before making the client.
    m_s->releases[static_cast<std::size_t>(m_index)].emplace_back(
        m_staging.begin(), m_staging.begin() + static_cast<std::ptrdiff_t>(frames) * m_block);
    m_s->cv.notify_all();
    return kOk;
  }
  AutoResetEvent* event() const { return m_event; }

 private:
  FakeDeviceState* m_s;
  int m_index;
  bool m_auto;
  std::uint32_t m_block = 4;
  AutoResetEvent* m_event = nullptr;
  std::vector<std::uint8_t> m_staging;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

class FakeWaveOut final : public WaveOutDevice {
 public:
  explicit FakeWaveOut(FakeDeviceState* s) : m_s(s) {}
  int PrepareHeader(WaveHeader* h) override {
    h->flags |= kHeaderPrepared;
    return 0;
  }
  int UnprepareHeader(WaveHeader* h) override {
    h->flags &= ~kHeaderPrepared;
    return 0;
  }
  int Write(WaveHeader* h) override {
    // A failed write returns before the header is flagged or listed, so Reset will not touch it.
    if (m_s->wave_write_fails) return 11;  // MMSYSERR_INVALPARAM
    h->flags |= kHeaderInQueue;
    std::lock_guard lock(m_s->mutex);
    m_s->wave_written.push_back(h);
    return 0;
  }
  int Pause() override { return 0; }
  int Restart() override { return 0; }
  int Reset() override {
    std::lock_guard lock(m_s->mutex);
    // Headers go from queued to done without a callback; CompleteWaveHeader is what calls back.
    for (WaveHeader* h : m_s->wave_written) h->flags = (h->flags & ~kHeaderInQueue) | kHeaderDone;
    m_s->wave_written.clear();
    return 0;
  }
  int Close() override { return 0; }

 private:
  FakeDeviceState* m_s;
};

class FakeAudioSystem final : public AudioSystem {
 public:
  explicit FakeAudioSystem(bool auto_mode = false) : m_auto(auto_mode) {
    // Stereo 32-bit float: 2 channels * 4 bytes give a block of 8, and 48000 * 8 = 384000 bytes
    // per second.
    state.mix.tag = kFormatFloat;
    state.mix.channels = 2;
    state.mix.samples_per_sec = 48000;
    state.mix.bits_per_sample = 32;
    state.mix.block_align = 8;
    state.mix.avg_bytes_per_sec = 48000 * 8;
  }
  HResult ActivateDefaultClient(std::unique_ptr<AudioClient>* client) override {
    std::lock_guard lock(state.mutex);
    if (state.activate_fails) return kFail;
    // The list is added together with the client count, so client n records into releases[n]. A
    // failed activation changes neither.
    state.releases.emplace_back();
    auto c = std::make_unique<FakeClient>(&state, state.clients++, m_auto);
    // Borrowed: the caller owns the client, and it must still be alive when Pump reaches for its
    // event.
    m_last = c.get();
    *client = std::move(c);
    state.cv.notify_all();
    return kOk;
  }
  HResult RegisterNotification(DeviceNotifyClient* client) override {
    std::lock_guard lock(state.mutex);
    state.notify = client;
    ++state.registered;
    return kOk;
  }
  void UnregisterNotification(DeviceNotifyClient* client) override {
    std::lock_guard lock(state.mutex);
    // Another client's registration is kept, but the count drops either way.
    if (state.notify == client) state.notify = nullptr;
    --state.registered;
  }
  int OpenWaveOut(const WaveFormat&, WaveOutCallback callback, void* instance,
                  std::unique_ptr<WaveOutDevice>* device) override {
    if (state.wave_out_fails) return 1;
    m_wave_callback = callback;
    m_wave_instance = instance;
    *device = std::make_unique<FakeWaveOut>(&state);
    return 0;
  }

  /// Makes the device ask for `frames` and waits until the render thread
  /// released a buffer (true) or gave up for 10 s.
  bool Pump(std::uint32_t frames) {
    std::unique_lock lock(state.mutex);
    // Counted before the wake, so a release that comes at once is still seen as new.
    const std::size_t before = TotalReleases();
    // With a buffer of 480, Pump(100) sets the padding to 380 and leaves room for 100 frames.
    // `frames` must not exceed buffer_frames, or the unsigned difference wraps.
    state.padding = state.buffer_frames - frames;
    AutoResetEvent* e = m_last->event();
    lock.unlock();
    e->Set();
    lock.lock();
    return state.cv.wait_for(lock, std::chrono::seconds(10), [&] { return TotalReleases() > before; });
  }
  /// The last released buffer of the newest client.
  std::vector<std::uint8_t> LastRelease() {
    std::lock_guard lock(state.mutex);
    // Walks from the newest client back, so one that has released nothing yet is passed over for
    // an older one. With no release at all the result is empty.
    for (auto it = state.releases.rbegin(); it != state.releases.rend(); ++it)
      if (!it->empty()) return it->back();
    return {};
  }
  // Takes no lock itself, because Pump calls it with the non-recursive mutex held.
  std::size_t TotalReleases() const {
    std::size_t n = 0;
    for (const auto& r : state.releases) n += r.size();
    return n;
  }
  // Runs the callback on the calling thread and leaves the header's flags alone. OpenWaveOut must
  // have succeeded first.
  void CompleteWaveHeader(WaveHeader* h) { m_wave_callback(m_wave_instance, WaveMessage::kDone, h); }

  FakeDeviceState state;

 private:
  bool m_auto;
  FakeClient* m_last = nullptr;
  WaveOutCallback m_wave_callback = nullptr;
  void* m_wave_instance = nullptr;
};

// Copies bytes instead of casting the pointer, which avoids alignment and aliasing trouble. A tail
// shorter than 4 bytes is dropped: 10 bytes give 2 floats.
inline std::vector<float> AsFloats(const std::vector<std::uint8_t>& bytes) {
  std::vector<float> out(bytes.size() / 4);
  std::memcpy(out.data(), bytes.data(), out.size() * 4);
  return out;
}

}  // namespace velaudio::test
