/*
 * Runs one engine thread that pulls frames from the attached reader, holds each until its time on
 * a steady clock, then passes the reader to the sink. Control calls from other threads only change
 * flags under m_mutex and wake that thread, which does the seeking, waiting and end handling
 * itself. The audio device has its own lock, m_audio_mutex, because both sides open, close and
 * feed it. Due times are measured from an origin pair, a clock time and a movie time, which is
 * taken afresh from the next frame whenever m_have_origin is cleared.
 */
#include "plugin/movie/playback_engine.h"
#include "platform/audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <vector>

namespace txmovie {

PlaybackEngine::PlaybackEngine(FrameSink sink, EndHandler on_end)
    : m_sink(std::move(sink)), m_on_end(std::move(on_end)) {}

PlaybackEngine::~PlaybackEngine() { Shutdown(); }

void PlaybackEngine::Attach(std::unique_ptr<MediaReader> reader) {
  // Joins any earlier thread first, so the fields below can be reset without the lock. The audio
  // sink must also be in place before the new thread starts reading.
  Shutdown();
  m_reader = std::move(reader);
  m_duration_ms = m_reader->DurationMs();
  m_position_ms = 0;
  m_quit = false;
  m_running = false;
  m_paused = false;
  m_ended = false;
  m_seek_pending = false;
  m_have_origin = false;
  m_reader_audio_rate = m_reader->HasAudio() ? m_reader->AudioRate() : 0;
  if (m_reader_audio_rate > 0) {
    OpenAudio(m_reader_audio_rate);
    m_reader->SetAudioSink([this](const std::int16_t* s, std::size_t n) { QueueAudio(s, n); });
  }
  m_thread = std::thread([this] { ThreadMain(); });
}

void PlaybackEngine::Run() {
  {
    std::lock_guard lock(m_mutex);
    // Moving the origin by the length of the pause keeps later frames on schedule: an origin at 10
    // s with a 3 s pause becomes 13 s.
    if (m_paused) m_origin_clock += Clock::now() - m_pause_start;
    m_paused = false;
    m_running = true;
  }
  ReopenAudio();
  {
    std::lock_guard audio(m_audio_mutex);
    if (m_audio_device != 0) SDL_PauseAudioDevice(m_audio_device, 0);
  }
  m_wake.notify_all();
}

void PlaybackEngine::Halt() {
  {
    std::lock_guard lock(m_mutex);
    m_running = false;
    m_have_origin = false;
  }
  // A paused device still writes silence: a halted movie closes it.
  CloseAudio();
  m_wake.notify_all();
}

bool PlaybackEngine::Pause(bool pause) {
  if (!Attached()) return false;
  {
    std::lock_guard lock(m_mutex);
    // A repeated pause is ignored, so m_pause_start keeps the moment the clock really stopped.
    if (pause && !m_paused) {
      m_paused = true;
      m_pause_start = Clock::now();
    } else if (!pause) {
      if (m_paused) m_origin_clock += Clock::now() - m_pause_start;
      m_paused = false;
      m_running = true;
    }
  }
  if (!pause) ReopenAudio();
  {
    std::lock_guard audio(m_audio_mutex);
    if (m_audio_device != 0) SDL_PauseAudioDevice(m_audio_device, pause ? 1 : 0);
  }
  m_wake.notify_all();
  return true;
}

bool PlaybackEngine::Seek(std::int64_t ms) {
  if (!Attached()) return false;
  {
    std::lock_guard lock(m_mutex);
    // Only the request is stored; the engine thread moves the reader. A later call before it is
    // picked up simply replaces the target. While paused, the reader is repositioned but no frame
    // is delivered until the pause ends.
    m_seek_pending = true;
    m_seek_ms = std::max<std::int64_t>(ms, 0);
    m_running = true;
    m_ended = false;
  }
  ReopenAudio();
  {
    std::lock_guard audio(m_audio_mutex);
    if (m_audio_device != 0 && !m_paused) SDL_PauseAudioDevice(m_audio_device, 0);
  }
  m_wake.notify_all();
  return true;
}

bool PlaybackEngine::SetRate(double rate) {
  // Written as a negation so that NaN is refused along with zero and negative rates.
  if (!Attached() || !(rate > 0)) return false;
  std::lock_guard lock(m_mutex);
  m_rate = rate;
  // Without a new origin, the new rate would also rescale time already played: after 10 s at 1.0,
  // switching to 2.0 would put the current frame's due time 5 s in the past.
  m_have_origin = false;
  return true;
}

void PlaybackEngine::Shutdown() {
  if (m_thread.joinable()) {
    {
      std::lock_guard lock(m_mutex);
      // Set under the mutex so the engine thread cannot miss it between testing its wait condition
      // and going to sleep. The reader is freed only after the join, since the thread uses it
      // unlocked.
      m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  CloseAudio();
  m_reader.reset();
  m_running = false;
  m_paused = false;
}

void PlaybackEngine::ThreadMain() {
  std::unique_lock lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_quit || m_seek_pending || (m_running && !m_paused && !m_ended); });
    if (m_quit) return;
    if (m_seek_pending) {
      const std::int64_t target = m_seek_ms;
      m_seek_pending = false;
      m_have_origin = false;
      lock.unlock();
      ClearAudio();
      m_reader->SeekMs(target);
      lock.lock();
      continue;
    }
    // The lock is released around decoding, the end handler and the sink, so control calls are not
    // held up by them. State may have changed by the time it is taken again, hence the repeated
    // checks.
    lock.unlock();
    const MediaReader::ReadResult result = m_reader->NextVideoFrame();
    lock.lock();
    if (m_quit) return;
    // This frame was decoded before the seek, so it is discarded.
    if (m_seek_pending) continue;
    if (result != MediaReader::ReadResult::kFrame) {
      lock.unlock();
      const bool restart = m_on_end(result == MediaReader::ReadResult::kError);
      if (restart) {
        m_reader->SeekMs(0);
        lock.lock();
        m_have_origin = false;
      } else {
        lock.lock();
        m_ended = true;
        CloseAudioAfterDrain(&lock);
      }
      continue;
    }
    const double seconds = m_reader->LastFrameSeconds();
    if (!m_have_origin) {
      m_have_origin = true;
      m_origin_seconds = seconds;
      m_origin_clock = Clock::now();
    }
    // Wait until the frame is due; pauses move the origin forward.
    bool dropped = false;
    for (;;) {
      if (m_quit) return;
      if (m_seek_pending || !m_running) {
        dropped = m_seek_pending;
        break;
      }
      if (m_paused) {
        m_wake.wait(lock);
        continue;
      }
      // With an origin at movie time 1.0 s and rate 2.0, a frame at 5.0 s is due 2 s after
      // m_origin_clock.
      const auto due = m_origin_clock + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>((seconds - m_origin_seconds) / m_rate));
      if (Clock::now() >= due) break;
      m_wake.wait_until(lock, due);
    }
    if (dropped) continue;
    lock.unlock();
    m_sink(*m_reader);
    m_position_ms = static_cast<std::int64_t>(seconds * 1000.0);
    lock.lock();
  }
}

void PlaybackEngine::OpenAudio(int rate) {
  if (rate <= 0 || SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  SDL_AudioSpec have{};
  const std::uint32_t device = ::torvex::OpenAudioOutputDevice("movie", &want, &have, 0);
  if (device == 0) {
    // Balances the successful init above; when a device does open, CloseAudio makes the matching
    // quit call.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  std::lock_guard audio(m_audio_mutex);
  m_audio_device = device;
  m_audio_rate = rate;
}

void PlaybackEngine::ReopenAudio() {
  {
    std::lock_guard audio(m_audio_mutex);
    // The lock ends with this block because OpenAudio takes the same non-recursive mutex.
    if (m_audio_device != 0 || m_reader_audio_rate <= 0) return;
  }
  OpenAudio(m_reader_audio_rate);
}

void PlaybackEngine::CloseAudio() {
  std::uint32_t device = 0;
  {
    std::lock_guard audio(m_audio_mutex);
    // Taking the handle out under the lock lets only one caller close it, and QueueAudio sees 0
    // from then on.
    device = m_audio_device;
    m_audio_device = 0;
  }
  if (device == 0) return;
  SDL_CloseAudioDevice(device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void PlaybackEngine::CloseAudioAfterDrain(std::unique_lock<std::mutex>* lock) {
  const auto until = Clock::now() + std::chrono::seconds(2);
  for (;;) {
    std::uint32_t queued = 0;
    {
      // Here m_audio_mutex is taken while m_mutex is held; taking them in the opposite order
      // elsewhere could deadlock.
      std::lock_guard audio(m_audio_mutex);
      if (m_audio_device == 0) return;
      queued = SDL_GetQueuedAudioSize(m_audio_device);
    }
    if (queued == 0 || m_quit || m_seek_pending || !m_running || Clock::now() >= until) break;
    m_wake.wait_for(*lock, std::chrono::milliseconds(20));
  }
  if (m_seek_pending) return;  // the movie goes on
  lock->unlock();
  CloseAudio();
  lock->lock();
}

void PlaybackEngine::ClearAudio() {
  std::lock_guard audio(m_audio_mutex);
  if (m_audio_device != 0) SDL_ClearQueuedAudio(m_audio_device);
}

void PlaybackEngine::QueueAudio(const std::int16_t* samples, std::size_t frames) {
  std::lock_guard audio(m_audio_mutex);
  if (m_audio_device == 0 || frames == 0) return;
  // More than two seconds queued means the sound ran ahead; drop the rest.
  if (SDL_GetQueuedAudioSize(m_audio_device) > static_cast<std::uint32_t>(m_audio_rate) * 4 * 2) return;
  const float gain = m_gain;
  // Gain is applied to a copy at queue time, so a change affects only sound queued afterwards.
  std::vector<std::int16_t> scaled(samples, samples + frames * 2);
  if (gain < 0.9999f) {
    for (std::int16_t& s : scaled) s = static_cast<std::int16_t>(static_cast<float>(s) * gain);
  }
  SDL_QueueAudio(m_audio_device, scaled.data(), static_cast<std::uint32_t>(scaled.size() * sizeof(std::int16_t)));
}

}  // namespace txmovie
