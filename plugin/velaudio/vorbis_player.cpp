/*
 * Plays one Vorbis stream by decoding chunks on its own thread, passing them through tempo/pitch
 * and gain, and queueing them at the output. The output's completion callback counts the frames
 * played and wakes the thread when the queue falls below its target; samples the output would not
 * take wait in m_pending and go out before newer audio. Three parties meet here: the caller, the
 * decode thread and the callback. m_decoder_mutex covers decoding, seeking and m_pending once the
 * thread runs, while smaller mutexes cover the position count, the fade, the tempo processor and
 * the wake-up. A load must come before Play, and loading or destroying the player joins the thread
 * first.
 */
#include "plugin/velaudio/vorbis_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/debug_output.h"
#include "plugin/velaudio/debug_logger.h"

namespace velaudio {
namespace {

constexpr int kWaveHeaders = 8;
constexpr int kWaveHeaderBytes = 16384;
// Counted in samples, not bytes: 8192 16-bit samples are 16384 bytes, the same as
// kWaveHeaderBytes.
constexpr std::size_t kWriteSlice = 8192;
// Longest wait of the decode thread for a wake-up: the queue at its target
// holds more than this, so even a device that stopped reporting its
// progress leaves no gap.
constexpr std::chrono::milliseconds kWakeFallback{100};
// How often the decode thread looks whether the output has played out the
// end of the stream.
constexpr int kDrainPollMs = 5;

// Pads to 60 columns, with an odd space going to the right: a 1-character line gets 29 spaces
// before it and 30 after. Longer lines are returned uncut.
std::string Centre60(const char* line) {
  const std::string s(line);
  if (s.size() >= 60) return s;
  const std::size_t left = (60 - s.size()) / 2;
  return std::string(left, ' ') + s + std::string(60 - s.size() - left, ' ');
}

}  // namespace

// The base class keeps the log pointer, so m_log is never null in a player and is used unchecked
// below.
VorbisPlayer::VorbisPlayer(AudioSystem* system) : VorbisDecoder(&VorbisLog()), m_pcm(system, &VorbisLog()) {}

VorbisPlayer::~VorbisPlayer() {
  try {
    // The callback captures this, so it is taken away before anything is torn down. The thread
    // must also be gone before the base class is destroyed, because it decodes through it. Nothing
    // may throw out of a destructor, hence the swallowed exceptions.
    m_pcm.SetCompletionCallback(nullptr);
  } catch (...) {
  }
  ShutdownThread();
  try {
    m_pcm.Stop();
  } catch (...) {
  }
}

void VorbisPlayer::WakeThread() {
  // Taken between the caller's change and the notification, so a thread that
  // has just found nothing to do cannot miss it.
  { std::lock_guard lock(m_wake_mutex); }
  m_wake.notify_all();
}

// The thread's pauses end as soon as the player stops: Stop waits for the
// thread, and a caller that stops a voice to play the next one would wait out
// the rest of the pause. Before the thread runs (Play's first fills) there is
// nothing to pause for.
void VorbisPlayer::Rest(int ms) {
  std::unique_lock lock(m_wake_mutex);
  // Only a cleared m_running ends this wait early. A wake-up from Seek or Pause makes the
  // predicate run again, but the rest goes on.
  m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !m_running.load(); });
}

// Runs as the output's completion callback. It wakes the thread only below the queue target, so a
// completion that leaves enough audio queued costs no extra pass.
void VorbisPlayer::OnFramesPlayed(int frames) {
  if (!m_running.load()) return;
  AdvancePlayed(frames);
  if (m_pcm.GetQueuedBufferCount() < m_queue_target) WakeThread();
}

// The flag is cleared before the wake-up, so the woken thread sees it. Never call this with
// m_decoder_mutex held: the thread may be waiting for that mutex, and the join would not return.
// It may be called again, or after the thread has ended by itself, since joinable() decides
// whether there is anything to join.
void VorbisPlayer::ShutdownThread() {
  m_running = false;
  WakeThread();
  if (m_thread.joinable()) {
    try {
      m_thread.join();
    } catch (...) {
      m_log->Log("[VorbisPlayer::Stop] th_.join() threw exception\n");
    }
  }
}

bool VorbisPlayer::AfterLoad() {
  m_position_ms = 0;
  m_state = static_cast<int>(VorbisPlayerState::kStopped);
  if (!m_pcm.Init(SampleRate(), Channels(), kWaveHeaders, kWaveHeaderBytes)) return false;
  {
    std::lock_guard lock(m_account_mutex);
    m_played_frames = 0;
    m_ratio_remainder = 0.0;
    m_frames_at_previous = 0;
  }
  m_pending.clear();
  PendingChanged();
  m_pcm.SetCompletionCallback([this](int frames) { OnFramesPlayed(frames); });
  // m_loop is what the caller asked for; the decoder's own flag is set only if the newly loaded
  // stream also has valid loop points.
  set_loop_enabled(m_loop.load() && LoopValid());
  return true;
}

bool VorbisPlayer::Load(const std::u16string& path) {
  if (m_thread.joinable()) ShutdownThread();
  m_player_path = path;
  const bool loaded = VorbisDecoder::Load(path);
  m_total_ms = TotalMs();
  return loaded && AfterLoad();
}

bool VorbisPlayer::LoadFromMemory(const void* data, std::size_t size) {
  if (data == nullptr || size == 0) return false;
  if (m_thread.joinable()) ShutdownThread();
  // Play refuses an empty path, so a memory stream needs some name here.
  m_player_path = u"[memory]";
  const bool loaded = VorbisDecoder::LoadFromMemory(data, size);
  m_total_ms = TotalMs();
  return loaded && AfterLoad();
}

bool VorbisPlayer::Play() {
  if (m_running.load()) return true;
  if (m_player_path.empty()) return false;
  // A thread that ended by itself at the end of the stream is still joinable, and assigning a new
  // std::thread over a joinable one would terminate the program.
  if (m_thread.joinable()) m_thread.join();
  if (!m_pcm.IsOpen()) {
    if (!m_pcm.Init(SampleRate(), Channels(), kWaveHeaders, kWaveHeaderBytes)) return false;
    m_pcm.SetCompletionCallback([this](int frames) { OnFramesPlayed(frames); });
  }
  m_pcm.SetPaused(false);
  {
    std::lock_guard lock(m_decoder_mutex);
    // Up to four chunks are decoded on the caller's thread, so the output has audio before the
    // decode thread gets its first turn. A fill that makes no progress ends this early.
    for (int fills = 0; fills < 4 && m_pcm.GetQueuedBufferCount() < m_queue_target; ++fills)
      if (!FillPcmBuffer()) break;
  }
  // Must be set before the thread starts, because ThreadLoop returns at once when it finds the
  // flag cleared.
  m_running = true;
  m_paused = false;
  m_state = static_cast<int>(VorbisPlayerState::kPlaying);
  m_last_sync = std::chrono::steady_clock::now();
  m_thread = std::thread([this] { ThreadLoop(); });
  return true;
}

void VorbisPlayer::Stop() {
  if (!m_running.load()) return;
  try {
    m_pcm.SetCompletionCallback(nullptr);
  } catch (...) {
    m_log->Log("[VorbisPlayer::Stop] SetCompletionCallback(nullptr) threw\n");
  }
  ShutdownThread();
  try {
    m_pcm.Stop();
  } catch (...) {
    m_log->Log("[VorbisPlayer::Stop] pcm_.Stop() threw exception\n");
  }
  m_state = static_cast<int>(VorbisPlayerState::kStopped);
  VorbisLog().Flush();
  VorbisLog().Stop();
}

// m_paused changes before the wake-up, so a thread waiting on a full queue or on the pause itself
// sees the new value at once.
int VorbisPlayer::Pause(bool paused) {
  m_paused = paused;
  m_pcm.SetPaused(paused);
  m_state = static_cast<int>(paused ? VorbisPlayerState::kPaused : VorbisPlayerState::kPlaying);
  WakeThread();
  return 1;
}

// Without valid loop points the decoder does not wrap, but m_loop still counts: ThreadLoop then
// restarts the stream from 0 when it reaches the end.
void VorbisPlayer::SetLoop(bool loop) {
  m_loop = loop;
  set_loop_enabled(loop && LoopValid());
}

bool VorbisPlayer::SetPlayerLoopPoints(std::int64_t start, std::int64_t end) {
  std::lock_guard lock(m_decoder_mutex);
  const bool ok = SetLoopPoints(start, end);
  // New points can make the loop valid or invalid, so the decoder's flag is worked out again from
  // the caller's wish.
  set_loop_enabled(m_loop.load() && LoopValid());
  return ok;
}

bool VorbisPlayer::Seek(std::int64_t ms) {
  bool ok;
  {
    std::lock_guard lock(m_decoder_mutex);
    ok = SeekInternal(ms, true);
  }
  // The flush emptied the queue: the output may play nothing more that
  // would wake the thread.
  WakeThread();
  return ok;
}

// Read again for each chunk in ChannelGains. Audio already queued or pending keeps the volume it
// was given, so a change is heard only after that has played.
void VorbisPlayer::SetVolume(float volume) { m_volume = ClampVolume(volume); }

void VorbisPlayer::SetPan(float pan) {
  const float p = ClampPan(pan);
  m_pan = p;
  m_pcm.SetPan(p);
}

// Takes effect at the next decoded chunk, where ApplyTempoPitch compares these values with the
// ones it last set up.
void VorbisPlayer::SetTempoPitch(float tempo, float semitones) {
  m_tempo = ClampTempo(tempo);
  m_pitch = ClampPitch(semitones);
}

// The fade advances by the length of the audio processed in FadeGainAfter, not by the clock, so it
// stands still while no chunks are decoded.
void VorbisPlayer::StartFadeIn(int ms) {
  std::lock_guard lock(m_fade_mutex);
  m_fade.StartFadeIn(ms);
}

void VorbisPlayer::StartFadeOut(int ms) {
  std::lock_guard lock(m_fade_mutex);
  m_fade.StartFadeOut(ms);
}

void VorbisPlayer::SetTryExclusive(bool on) {
  m_pcm.SetTryExclusive(on);
  m_log->Log(LogLine("[VorbisPlayer::SetTryExclusive] tryExclusive=", on));
}

// ---- position accounting ----

void VorbisPlayer::AdvancePlayed(int n) {
  if (n <= 0) return;
  std::lock_guard lock(m_account_mutex);
  const double rate_ratio = m_rate_ratio.load();
  double ratio = rate_ratio;
  // After a ratio change the output still plays frames made at the old ratio, and these come
  // first. With n = 1000, 400 old frames at 1.0 and a new ratio of 1.5, the mean is (1.5 * 600 +
  // 1.0 * 400) / 1000 = 1.3, which counts 1300 stream frames.
  const std::int64_t k = std::min<std::int64_t>(m_frames_at_previous.load(), n);
  if (k > 0) {
    m_frames_at_previous -= k;
    ratio = (rate_ratio * static_cast<double>(n - k) + m_previous_ratio * static_cast<double>(k)) / n;
  }
  // Carries the fraction over so that rounding does not add up. At a ratio of 0.91875, 100 frames
  // give 91.875, so 91 are counted and 0.875 is kept; the next 100 give 92.75 and count 92.
  const double d = static_cast<double>(n) * ratio + m_ratio_remainder;
  const double whole = std::floor(d);
  m_ratio_remainder = d - whole;
  m_played_frames += static_cast<std::int64_t>(whole);
}

// Must run before the chunk made at the new ratio is queued: whatever is pending or queued at this
// moment is taken as made at the old one. m_pending holds samples, so it is divided by the channel
// count; 4096 stereo samples are 2048 frames.
void VorbisPlayer::SetRateRatio(double ratio, int channels) {
  std::lock_guard lock(m_account_mutex);
  if (ratio == m_rate_ratio.load()) return;
  m_previous_ratio = m_rate_ratio.load();
  std::int64_t frames = channels > 0 ? static_cast<std::int64_t>(m_pending.size()) / channels : 0;
  const std::int64_t queued = m_pcm.GetQueuedFrames();
  if (queued > 0) frames += queued;
  m_frames_at_previous = frames;
  m_rate_ratio = ratio;
}

int VorbisPlayer::GetPositionMs() const {
  std::int64_t p = m_played_frames.load();
  const std::int64_t start = loop_start(), end = loop_end();
  // The played count keeps growing across loop passes and is folded back here. With a loop from
  // 1000 to 5000, a count of 9500 becomes 1000 + 8500 % 4000 = 1500.
  if (loop_enabled() && start >= 0 && start < end && p >= end) p = start + (p - start) % (end - start);
  const int rate = SampleRate();
  std::int64_t ms = (rate > 0 && p > 0) ? p * 1000 / rate : 0;
  // Before any frame has been counted, the decoder's own position stands in.
  if (p <= 0) ms = TellMs();
  if (ms < 0) ms = 0;
  ms = std::min(ms, m_total_ms.load());
  return static_cast<int>(ms);
}

// The caller holds m_decoder_mutex, since this moves the decoder and empties m_pending.
bool VorbisPlayer::SeekInternal(std::int64_t ms, bool flush) {
  m_state = static_cast<int>(VorbisPlayerState::kSeeking);
  const int rate = SampleRate();
  if (loop_enabled() && rate > 0 && ms > 0) {
    if (ms >= loop_end() * 1000 / rate) {
      std::int64_t f = ms * rate / 1000;
      // A target past the loop's end is folded into the loop. At 44100 Hz with a loop from 44100
      // to 132300, 4000 ms is frame 176400, which becomes 44100 + 132300 % 88200 = 88200, or 2000
      // ms.
      if (LoopValid() && f >= loop_end()) f = loop_start() + (f - loop_start()) % (loop_end() - loop_start());
      ms = f * 1000 / rate;
    }
  }
  const bool ok = SeekMs(ms);
  m_pending.clear();
  PendingChanged();
  if (flush) {
    {
      std::lock_guard lock(m_tempo_mutex);
      // Drops audio from before the seek that the processor may still hold, which would otherwise
      // come out ahead of the new position.
      if (m_processor_configured) m_processor.Reset();
    }
    m_pcm.FlushWithFade();
    // The flushed queue holds no frames of an earlier ratio any more.
    m_frames_at_previous = 0;
  }
  {
    std::lock_guard lock(m_account_mutex);
    m_ratio_remainder = 0.0;
    m_position_ms = TellMs();
    // The count restarts from where the decoder reports it landed, not from the requested time.
    m_played_frames = rate > 0 ? m_position_ms.load() * rate / 1000 : 0;
  }
  m_state = static_cast<int>(m_paused.load() ? VorbisPlayerState::kPaused : VorbisPlayerState::kPlaying);
  return ok;
}

// ---- decode thread ----

void VorbisPlayer::SyncLog(const char* tail_name, long long tail_value) {
  const auto now = std::chrono::steady_clock::now();
  // Called on every pass of the thread but acts at most once a second. It also refreshes
  // m_position_ms, so the position DumpState prints can lag behind GetPositionMs.
  if (now - m_last_sync < std::chrono::seconds(1)) return;
  m_last_sync = now;
  const std::int64_t decoder_ms = TellMs();
  const std::int64_t played = m_played_frames.load();
  const int rate = SampleRate();
  const std::int64_t played_ms = rate >= 1 ? played * 1000 / rate : 0;
  m_position_ms = played_ms >= 1 ? played_ms : decoder_ms;
  m_log->Log(LogLine("[VorbisPlayer] SyncLog decoderTellMs=", decoder_ms, " playedSamples=", played,
                     " playedMs=", played_ms, " diffMs=", played_ms - decoder_ms, tail_name, tail_value));
}

// Each pass checks for stop, pause and a full queue before it decodes, and looks at the end of the
// stream only after a fill failed. An exception leaving a thread function would terminate the
// program, so everything is caught here.
void VorbisPlayer::ThreadLoop() {
  try {
    for (;;) {
      if (!m_running.load()) return;
      if (m_paused.load()) {
        std::unique_lock lock(m_wake_mutex);
        m_wake.wait_for(lock, kWakeFallback, [this] { return !m_paused.load() || !m_running.load(); });
        continue;
      }
      if (m_pcm.IsOpen() && m_pcm.GetQueuedBufferCount() >= m_queue_target) {
        // Woken by the output once it has played the queue below the target
        // (one decoded chunk later), not on a timer.
        {
          std::unique_lock lock(m_wake_mutex);
          m_wake.wait_for(lock, kWakeFallback, [this] {
            return !m_running.load() || m_paused.load() || m_pcm.GetQueuedBufferCount() < m_queue_target;
          });
        }
        SyncLog(" queued=", m_pcm.GetQueuedBufferCount());
        continue;
      }
      bool filled;
      {
        std::lock_guard lock(m_decoder_mutex);
        filled = FillPcmBuffer();
      }
      if (filled) {
        SyncLog(" state=", m_state.load());
        continue;
      }
      if (IsEndReached()) {
        // Drained: nothing left to hand over and no sample left at the output.
        bool drained;
        {
          std::lock_guard lock(m_decoder_mutex);
          drained = m_pending.empty() && (!m_pcm.IsOpen() || m_pcm.GetQueuedFrames() <= 0);
        }
        const std::int64_t total = TotalSamples();
        const bool played_out =
            drained && (total <= 0 || m_played_frames.load() + static_cast<std::int64_t>(SampleRate()) * 200 / 1000 >= total);
        if (m_auto_stop || played_out || !m_loop.load()) {
          // The player plays until its last queued sample has been heard.
          if (!drained) {
            Rest(kDrainPollMs);
            continue;
          }
          m_state = static_cast<int>(VorbisPlayerState::kStopped);
          m_running = false;
          return;
        }
      }
      if (m_loop.load()) {
        std::unique_lock lock(m_decoder_mutex);
        // Asked again under the lock, because a Seek from another thread may have moved the stream
        // since the first look. Passing false leaves the output's queue alone, so audio already
        // there plays on into the restart.
        if (IsEndReached()) {
          SeekInternal(0, false);
          continue;
        }
      }
      // At least 1 ms, so that a configured sleep of zero does not turn this into a busy loop.
      Rest(std::max(1, m_idle_sleep_ms));
    }
  } catch (const std::exception& e) {
    m_log->Log(std::string("[VorbisPlayer::ThreadLoop] Unhandled std::exception: ") + e.what() + "\n");
  } catch (...) {
    m_log->Log("[VorbisPlayer::ThreadLoop] Unhandled unknown exception\n");
  }
  // Reached only after an exception; the normal exits return from inside the loop.
  m_running = false;
  try {
    m_pcm.Stop();
  } catch (...) {
  }
}

// Answers true only when the output took the whole slice. A refused rest stays at the front of
// m_pending, so the sample order holds, and a negative result counts as nothing written.
bool VorbisPlayer::WritePendingSlice() {
  const std::size_t n = std::min(kWriteSlice, m_pending.size());
  std::vector<std::int16_t> slice(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(n));
  const int written = std::max(0, m_pcm.Write(slice.data(), static_cast<int>(n)));
  m_pending.erase(m_pending.begin(), m_pending.begin() + std::min<std::ptrdiff_t>(written, static_cast<std::ptrdiff_t>(n)));
  PendingChanged();
  return static_cast<std::size_t>(written) >= n;
}

// Called with m_decoder_mutex held. True means the caller may go straight on to the next fill;
// false means no progress, the output being full or the stream giving nothing more.
bool VorbisPlayer::FillPcmBuffer() {
  if (static_cast<double>(m_pending.size()) > static_cast<double>(m_pending_capacity) * 0.9) {
    m_log->Log("[VorbisPlayer::FillPcmBuffer] pending exceeds 90%, backing off\n");
    Rest(m_backoff_sleep_ms);
    return false;
  }
  // Older samples must leave before anything new is decoded, or later audio would overtake them.
  while (!m_pending.empty()) {
    const std::size_t attempted = std::min(kWriteSlice, m_pending.size());
    const std::size_t before = m_pending.size();
    if (WritePendingSlice()) continue;
    const std::size_t written = before - m_pending.size();
    if (written > 0) {
      char line[200];
      std::snprintf(line, sizeof line,
                    "[VorbisPlayer::FillPcmBuffer] partial write while flushing pending: attempted=%zu written=%zu "
                    "pendingNow=%zu\n",
                    attempted, written, m_pending.size());
      torvex::DebugOutA(line);
    }
    Rest(m_backoff_sleep_ms);
    return false;
  }
  const int channels = Channels();
  std::vector<float> chunk;
  if (DecodeFloat(&chunk, channels * 4096)) {
    int rate = 0;
    ApplyTempoPitch(&chunk, &rate);
    // The tempo processor may give nothing back for a chunk; that still counts as progress, and
    // the next call feeds it more.
    if (chunk.empty()) return true;
    ApplyGain(chunk.data(), chunk.size(), rate);
    const int written = m_pcm.WriteFloat(chunk.data(), static_cast<int>(chunk.size()));
    if (written > 0) return true;
    // The output took nothing, so the finished chunk is parked as 16-bit samples. The code below
    // then decodes the next chunk and appends it behind this one.
    if (written == 0) {
      std::vector<std::int16_t> converted;
      m_pcm.ConvertFloatToPcm16(chunk.data(), static_cast<int>(chunk.size()), &converted);
      m_pending.insert(m_pending.end(), converted.begin(), converted.end());
      PendingChanged();
    }
  }
  std::vector<std::int16_t> s16;
  // Also reached when the float decode gave nothing; at the end of the stream this failure is what
  // sends ThreadLoop to its IsEndReached check.
  if (!DecodeS16(&s16, 4096)) return false;
  std::vector<float> as_float(s16.size());
  for (std::size_t i = 0; i < s16.size(); ++i) as_float[i] = static_cast<float>(s16[i]) / 32768.0f;
  int rate = 0;
  // Converted back only if the processor changed something; otherwise the decoded 16-bit samples
  // stay untouched. The clamp matters at full scale: 1.0 gives 32768, which does not fit and
  // becomes 32767.
  if (ApplyTempoPitch(&as_float, &rate)) {
    s16.resize(as_float.size());
    for (std::size_t i = 0; i < as_float.size(); ++i)
      s16[i] = static_cast<std::int16_t>(std::clamp(as_float[i] * 32768.0f, -32768.0f, 32767.0f));
  }
  if (s16.empty()) return true;
  ApplyGain16(&s16, rate);
  m_pending.insert(m_pending.end(), s16.begin(), s16.end());
  if (m_pending.size() > m_pending_capacity)
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(m_pending.size() - m_pending_capacity));
  PendingChanged();
  const bool all = WritePendingSlice();
  if (!all) Rest(m_backoff_sleep_ms);
  return all;
}

bool VorbisPlayer::ApplyTempoPitch(std::vector<float>* chunk, int* rate_out) {
  std::lock_guard lock(m_tempo_mutex);
  const int r = SampleRate();
  const int c = Channels();
  int d = m_pcm.GetOutputSampleRate();
  if (d <= 0) d = r;
  const float tempo = m_tempo.load();
  const float pitch = m_pitch.load();
  // A device rate that differs from the stream's is enough to need the processor, even at normal
  // tempo and pitch, because it does the resampling too.
  const bool active = r > 0 && c > 0 && (tempo != 1.0f || pitch != 0.0f || d != r);
  if (!active) {
    if (m_processor_configured) {
      m_processor.Reset();
      // Forces a new Configure, and with it a new SetRateRatio, when processing is next needed,
      // even if tempo and pitch are the same as last time.
      m_processor_configured = false;
    }
    SetRateRatio(1.0, c);
    *rate_out = r;
    return false;
  }
  if (!m_processor_configured || m_configured_rate != r || m_configured_channels != c) {
    m_processor.Configure(r, c);
    m_configured_rate = r;
    m_configured_channels = c;
    m_processor_configured = true;
    // No real device rate equals -1, so the setup below is certain to run after a Configure.
    m_setup_device_rate = -1;
  }
  if (tempo != m_setup_tempo || pitch != m_setup_pitch || d != m_setup_device_rate) {
    // The rate difference is folded into tempo and pitch. For 44100 Hz on a 48000 Hz device q is
    // 0.91875: the ratio stretches 44100 frames to about 48000, and about -1.47 semitones cancel
    // the rise in pitch from playing them at the higher rate.
    const double q = static_cast<double>(r) / d;
    double ratio = tempo * q;
    // Written as a negated comparison so that NaN is caught as well as zero and negative values.
    if (!(ratio > 0.0)) ratio = 1.0;
    ratio = std::clamp(ratio, 0.25, 4.0);
    const double semis = std::clamp(12.0 * std::log2(q) + pitch, -24.0, 24.0);
    m_processor.tempo_ratio = ratio;
    m_processor.semitones = semis;
    m_processor.pitch_factor = semis == 0.0 ? 1.0 : std::pow(2.0, semis / 12.0);
    m_setup_tempo = tempo;
    m_setup_pitch = pitch;
    m_setup_device_rate = d;
    SetRateRatio(ratio, c);
  }
  m_processor.Process(chunk->data(), chunk->size() / static_cast<std::size_t>(c), &m_processed);
  // The swap hands over the result without copying and leaves the old buffer in m_processed for
  // reuse.
  chunk->swap(m_processed);
  *rate_out = d;
  return true;
}

// Moves the fade on by the length of this chunk and gives one gain for the whole of it. 8192
// stereo samples are 4096 frames, at 48000 Hz 85 ms. The rate must be that of the processed
// samples, which is why ApplyTempoPitch reports it.
float VorbisPlayer::FadeGainAfter(std::size_t n, int rate) {
  const int c = Channels() > 0 ? Channels() : 2;
  if (rate <= 0) rate = SampleRate() > 0 ? SampleRate() : 44100;
  std::lock_guard lock(m_fade_mutex);
  const std::int64_t frames = static_cast<std::int64_t>(n) / c;
  if (frames > 0) {
    const std::int64_t ms = frames * 1000 / rate;
    if (ms > 0) m_fade.Advance(static_cast<int>(ms));
  }
  return std::clamp(m_fade.Volume(), 0.0f, 1.0f);
}

void VorbisPlayer::ChannelGains(std::size_t n, int rate, float* left, float* right) {
  // Asked for before the mute is looked at, so a fade keeps running while the player is muted.
  const float fade = FadeGainAfter(n, rate);
  const float g = m_mute.load() ? 0.0f : fade * m_volume.load();
  const float pan = m_pan.load();
  *left = g;
  *right = g;
  if (Channels() != 2) return;
  // Panning only lowers the opposite side: pan -0.5 with a gain of 0.8 gives 0.8 left and 0.4
  // right. Streams that are not stereo ignore it.
  if (pan < 0.0f) *right = (1.0f + pan) * g;
  if (pan > 0.0f) *left = (1.0f - pan) * g;
}

void VorbisPlayer::ApplyGain(float* samples, std::size_t n, int rate) {
  float left, right;
  ChannelGains(n, rate, &left, &right);
  // Even samples take the left gain and odd ones the right, in pairs.
  std::size_t i = 0;
  for (; i + 1 < n; i += 2) {
    samples[i] = std::clamp(samples[i] * left, -1.0f, 1.0f);
    samples[i + 1] = std::clamp(samples[i + 1] * right, -1.0f, 1.0f);
  }
  if (i < n) samples[i] = std::clamp(samples[i] * left, -1.0f, 1.0f);
}

void VorbisPlayer::ApplyGain16(std::vector<std::int16_t>* samples, int rate) {
  float left, right;
  ChannelGains(samples->size(), rate, &left, &right);
  for (std::size_t i = 0; i < samples->size(); ++i) {
    // Clamped before the cast, since converting a float outside the 16-bit range is undefined.
    const float v = static_cast<float>((*samples)[i]) * (i % 2 == 0 ? left : right);
    (*samples)[i] = static_cast<std::int16_t>(std::clamp(v, -32768.0f, 32767.0f));
  }
}

std::string VorbisPlayer::DumpState() const {
  char line[512];
  std::string text = Centre60("VorbisPlayer {");
  std::snprintf(line, sizeof line, "state=%d, posMs=%lld, rate=%.2f, mode=%d", m_state.load(),
                static_cast<long long>(m_position_ms.load()), 1.0, 0);
  text += "\n" + Centre60(line);
  std::snprintf(line, sizeof line, "loop=%s, seamless=%s, zeroCross=%s", m_loop.load() ? "true" : "false", "false",
                "false");
  text += "\n" + Centre60(line);
  float fade;
  {
    // Held only while the fade is read, so the decode thread is not kept waiting during the
    // formatting.
    std::lock_guard lock(m_fade_mutex);
    fade = m_fade.Volume();
  }
  std::snprintf(line, sizeof line, "fadeVol=%.2f, cuePending=%d", static_cast<double>(fade), 0);
  text += "\n" + Centre60(line);
  const int kind = m_pcm.backend() == PcmBackend::kWaveOut ? 0 : 2;
  std::snprintf(line, sizeof line, "device=%s, pendingSamples=%zu", AudioBackendKindName(kind), m_pending_size.load());
  text += "\n" + Centre60(line);
  text += "\n" + Centre60("}");
  return text;
}

}  // namespace velaudio
