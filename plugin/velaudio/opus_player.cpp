/*
 * Plays the decoder's output on one worker thread that refills m_pending, writes it to the output
 * device, fires cues and handles the end of the song. Each chunk passes through tempo and pitch,
 * playback rate, level measurement and gain before it is queued. The completion callback reports
 * rendered frames, from which the heard position is worked out separately from the written one.
 * m_seek_mutex keeps seeks and loop changes out of a fill-and-write pass, while m_pause_mutex
 * guards changes to m_pending and carries the wake-ups. A stream has to be loaded before Play,
 * which takes its channel count from the decoder.
 */
#include "plugin/velaudio/opus_player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/text.h"
#include "plugin/velaudio/debug_logger.h"

namespace velaudio {
namespace {

constexpr int kOpusWaveHeaders = 8;
constexpr int kOpusWaveHeaderBytes = 16384;
constexpr std::size_t kLevelEntries = 1024;
// 960 frames are 20 ms at 48 kHz, so the ring of 1024 entries covers 20.48 seconds of output
// before slots are reused.
constexpr std::int64_t kLevelBlock = 960;
constexpr std::size_t kWriteFrames = 4800;
// How long the rendered count may stand still before the worker stops waiting for it, both when
// refilling and when draining at the end.
constexpr int kStallLimitMs = 2000;

// General notation, at most six significant digits, no trailing zeros.
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Clamping comes before the cast because converting an out-of-range double is undefined. The cast
// cuts toward zero, so callers that want rounding apply nearbyint first.
std::int16_t Clamp16(double v) { return static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0)); }

}  // namespace

const char* OpusPlayerStateName(int state) {
  switch (state) {
    case 0: return "Stopped";
    case 1: return "Playing";
    case 2: return "Paused";
    case 3: return "Seeking";
    case 4: return "Fading";
    default: return "Unknown";
  }
}

OpusPlayer::OpusPlayer(AudioSystem* system) : m_output(system, &OpusLog()) {
  m_levels.assign(kLevelEntries, LevelEntry{});
}

// Stop joins the worker, since destroying a joinable std::thread ends the process. It also fires
// OnStopped, so the callback's user pointer must still be valid here.
OpusPlayer::~OpusPlayer() {
  try {
    Stop();
  } catch (...) {
  }
}

// ---- loading and the transport ----

bool OpusPlayer::AfterLoad(bool loaded) {
  if (!loaded) return false;
  m_tags_loaded = false;
  // Loading turns the decoder's loop off, while m_loop keeps the user's wish across loads; it is
  // applied again if the new stream has a valid loop.
  m_decoder.set_loop_enabled(m_loop.load() && m_decoder.LoopValid());
  return true;
}

bool OpusPlayer::Load(const std::u16string& path) {
  // The worker must be gone before the decoder changes streams, as it decodes from it without any
  // lock of the decoder's own.
  Stop();
  m_path = path;
  if (!m_decoder.Load(path)) {
    OpusLog().Log("[OpusPlayer::Load] decoder_.Load failed\n");
    return false;
  }
  return AfterLoad(true);
}

bool OpusPlayer::LoadFromMemory(const void* data, std::size_t size) {
  Stop();
  m_path = u"[memory]";
  return AfterLoad(m_decoder.LoadFromMemory(data, size));
}

void OpusPlayer::JoinEndedThread() {
  // A worker that ended by itself at the end of the song is still joinable, and assigning a new
  // std::thread over it would call std::terminate.
  if (m_thread.joinable()) m_thread.join();
}

bool OpusPlayer::Play() {
  if (m_running.load())
    Stop();
  else
    JoinEndedThread();
  const int channels = m_decoder.Channels();
  // The decoder reports 0 channels when nothing is loaded.
  if (channels < 1) return false;
  if (!m_output.Init(48000, channels, kOpusWaveHeaders, kOpusWaveHeaderBytes)) {
    OpusLog().Log("[OpusPlayer::Start] PcmOutput::Init failed\n");
    return false;
  }
  m_output.SetPaused(false);
  m_output.SetCompletionCallback([this](int n) { FramesPlayed(n); });
  if (!m_tags_loaded) {
    m_decoder.GetComments(&m_comments);
    m_tags_loaded = true;
  }
  {
    std::lock_guard lock(m_pause_mutex);
    m_pending.clear();
  }
  // The worker does not exist yet, so these counters can be reset without holding m_seek_mutex.
  m_position_ms = 0;
  m_written_frames = 0;
  m_rendered_frames = 0;
  m_drain_mark = -1;
  m_drain_stall = 0;
  ResetLevels();
  {
    std::lock_guard lock(m_tempo_mutex);
    if (m_tempo_configured) m_processor.Reset();
  }
  m_frames_written_total = 0;
  m_frames_rendered_total = 0;
  m_frames_at_previous = 0;
  m_write_remainder = 0.0;
  m_render_remainder = 0.0;
  m_written_position = 0;
  m_rendered_position = 0;
  m_jump_mark = -1;
  // Set before the thread starts, or its loop could see false and leave at once.
  m_running = true;
  m_paused = false;
  m_state = static_cast<int>(OpusPlayerState::kPlaying);
  try {
    m_thread = std::thread([this] { ThreadMain(); });
  } catch (...) {
    // The thread could not be created, so the state and the output go back to stopped and
    // OnStarted is not fired.
    m_running = false;
    m_state = static_cast<int>(OpusPlayerState::kStopped);
    m_output.SetCompletionCallback(nullptr);
    m_output.Stop();
    return false;
  }
  Fire(m_callbacks.OnStarted, "OnStarted", 1);
  return true;
}

// Must not be called on the playback thread, which cannot join itself. OnStopped fires on each
// call, even if nothing was playing, and therefore also at the start of a load.
void OpusPlayer::Stop() {
  // Raised first: it cuts the worker's poll short and tells it to leave OnStopped to this method.
  m_stop_requested = true;
  m_running = false;
  {
    // The worker tests its wait condition under this mutex, so notifying under it cannot fall
    // between that test and the sleep.
    std::lock_guard lock(m_pause_mutex);
    m_pause_wake.notify_all();
  }
  if (m_thread.joinable()) m_thread.join();
  m_stop_requested = false;
  m_output.SetCompletionCallback(nullptr);
  m_output.Stop();
  {
    std::lock_guard lock(m_pause_mutex);
    m_pending.clear();
  }
  m_state = static_cast<int>(OpusPlayerState::kStopped);
  m_paused = false;
  Fire(m_callbacks.OnStopped, "OnStopped", 2);
}

// Pausing the output holds the audio already queued, while the worker parks at the top of its next
// round. Only resuming needs a notification, as the worker checks m_paused by itself.
int OpusPlayer::Pause(bool paused) {
  m_paused = paused;
  m_output.SetPaused(paused);
  if (paused) {
    m_state = static_cast<int>(OpusPlayerState::kPaused);
  } else {
    m_state = static_cast<int>(OpusPlayerState::kPlaying);
    std::lock_guard lock(m_pause_mutex);
    m_pause_wake.notify_all();
  }
  return 1;
}

bool OpusPlayer::SeekMs(std::int64_t ms) {
  std::lock_guard lock(m_seek_mutex);
  if (m_decoder.loop_enabled() && ms > 0) {
    std::int64_t f = ms * 48;
    if (m_decoder.LoopValid() && f >= m_decoder.loop_end()) {
      const std::int64_t start = m_decoder.loop_start();
      // Folds a target beyond the loop's end back into the loop. With a loop from 48000 to 144000
      // and a seek to 4000 ms, frame 192000 becomes 48000 + 144000 % 96000 = 96000, that is 2000
      // ms.
      f = start + (f - start) % (m_decoder.loop_end() - start);
      ms = f / 48;
    }
  }
  // Nothing has been changed yet, so a refused seek lets playback go on undisturbed.
  if (!m_decoder.SeekMs(ms)) return false;
  {
    std::lock_guard pause_lock(m_pause_mutex);
    m_pending.clear();
  }
  // Flushed frames will not be reported as rendered, so they leave the written total; otherwise
  // written minus rendered would overstate what the device holds.
  m_frames_written_total -= m_output.FlushWithFade();
  m_position_ms = ms;
  m_written_frames = ms * 48;
  m_rendered_frames = ms * 48;
  ResetLevels();
  {
    std::lock_guard cue_lock(m_cue_mutex);
    m_cues.ResetFired();
  }
  {
    std::lock_guard tempo_lock(m_tempo_mutex);
    if (m_tempo_configured) m_processor.Reset();
  }
  // The positions are set directly below, so a jump still waiting for its mark must not overwrite
  // them.
  m_jump_mark = -1;
  m_frames_at_previous = 0;
  m_write_remainder = 0.0;
  m_render_remainder = 0.0;
  m_written_position = std::max<std::int64_t>(0, ms * 48);
  m_rendered_position = std::max<std::int64_t>(0, ms * 48);
  return true;
}

// ---- setters ----

void OpusPlayer::SetLoop(bool loop) {
  m_loop = loop;
  m_decoder.set_loop_enabled(loop && m_decoder.LoopValid());
}

bool OpusPlayer::SetLoopPoints(std::int64_t start, std::int64_t end) {
  // Keeps the loop from changing in the middle of a decode. The enabled flag is worked out again
  // even when the new points are refused.
  std::lock_guard lock(m_seek_mutex);
  const bool ok = m_decoder.SetLoopPoints(start, end);
  m_decoder.set_loop_enabled(m_loop.load() && m_decoder.LoopValid());
  return ok;
}

void OpusPlayer::SetVolume(float volume) { m_volume = ClampVolume(volume); }

void OpusPlayer::SetPan(float pan) {
  const float p = ClampPan(pan);
  m_pan = p;
  m_output.SetPan(p);
}

// Only stores the values; the worker picks them up with the next chunk in TempoStage, so audio
// already queued keeps its old tempo.
void OpusPlayer::SetTempoPitch(float tempo, float semitones) {
  m_tempo = ClampTempo(tempo);
  m_pitch = ClampPitch(semitones);
}

void OpusPlayer::SetPlaybackRate(float rate, int mode) {
  m_rate.SetMode(mode == 1 || mode == 2 ? mode : 0);
  m_rate.SetRate(rate);
}

void OpusPlayer::EnableSeamlessLoop(bool on) {
  m_repeat.SetSeamless(on);
  m_seamless = on;
}

// The fade moves on only as chunks pass through ApplyGain, so it stands still while none are
// produced.
void OpusPlayer::StartFadeIn(int ms) {
  std::lock_guard lock(m_fade_mutex);
  m_fade.StartFadeIn(ms);
}

void OpusPlayer::StartFadeOut(int ms) {
  std::lock_guard lock(m_fade_mutex);
  m_fade.StartFadeOut(ms);
}

bool OpusPlayer::AddCuePoint(int ms, int id) {
  std::lock_guard lock(m_cue_mutex);
  return m_cues.Add(ms, id);
}

void OpusPlayer::ClearCuePoints() {
  std::lock_guard lock(m_cue_mutex);
  m_cues.Clear();
}

void OpusPlayer::SetCallbacks(void (*on_started)(void*), void (*on_stopped)(void*), void (*on_end)(void*),
                              void (*on_cue)(int, void*), void* user) {
  // These fields are written without a lock and the worker reads them, so set them while it is not
  // running.
  m_callbacks.OnStarted = on_started;
  m_callbacks.OnStopped = on_stopped;
  m_callbacks.OnEndOfStream = on_end;
  m_callbacks.OnCuePoint = on_cue;
  m_callbacks.user = user;
  m_callbacks.last_event = 0;
}

// Exceptions are caught here because one escaping on the playback thread would end the process.
// last_event changes only after the callback has returned normally.
void OpusPlayer::Fire(void (*fn)(void*), const char* name, int event) {
  if (fn == nullptr) return;
  try {
    fn(m_callbacks.user);
    m_callbacks.last_event = event;
  } catch (...) {
    std::fprintf(stderr, "[OpusCallbacks] %s threw\n", name);
  }
}

void OpusPlayer::FireCue(int id) {
  if (m_callbacks.OnCuePoint == nullptr) return;
  try {
    m_callbacks.OnCuePoint(id, m_callbacks.user);
    m_callbacks.last_event = 4;
  } catch (...) {
    std::fprintf(stderr, "[OpusCallbacks] OnCuePoint threw\n");
  }
}

// ---- tags ----

std::u16string OpusPlayer::TagValue(std::u16string_view key) const {
  // The key is an exact, case-sensitive prefix, so it has to include the equals sign: u"TITLE="
  // turns u"TITLE=Song" into u"Song". The first match wins, and no match gives an empty string.
  for (const auto& c : m_comments)
    if (c.size() >= key.size() && std::u16string_view(c).substr(0, key.size()) == key) return c.substr(key.size());
  return {};
}

std::u16string OpusPlayer::Comment(int index) const {
  // The list is fetched by Play rather than by a load, so before the first Play each index gives
  // an empty string.
  if (index < 0 || static_cast<std::size_t>(index) >= m_comments.size()) return {};
  return m_comments[static_cast<std::size_t>(index)];
}

// ---- position and level ----

void OpusPlayer::FramesPlayed(int n) {
  if (n < 1) return;
  m_rendered_frames += n;
  const std::int64_t old = m_frames_rendered_total.fetch_add(n);
  double r = m_rate_ratio.load();
  const std::int64_t k_prev = m_frames_at_previous.load();
  if (k_prev > 0) {
    const std::int64_t k = std::min<std::int64_t>(k_prev, n);
    // Frames made before a ratio change may still be in the queue, so the ratio is averaged by
    // share. With 480 frames played, 120 of them at the old ratio 1.0 and the rest at 2.0, r is
    // 1.75 and the song advances 840 frames.
    r = (r * static_cast<double>(n - k) + m_previous_ratio.load() * static_cast<double>(k)) / n;
    m_frames_at_previous -= k;
  }
  const std::int64_t mark = m_jump_mark.load();
  // The mark is the written total at the moment of a jump; once the rendered total reaches it, the
  // new audio is being heard. With a mark of 10000, 9800 frames rendered before and 480 now, the
  // position becomes the target plus 280 frames at ratio 1.
  if (mark >= 0 && old + n >= mark) {
    m_jump_mark = -1;
    const double d = static_cast<double>(old + n - mark) * r;
    const double whole = std::trunc(d);
    m_rendered_position = m_jump_target.load() + static_cast<std::int64_t>(whole);
    m_render_remainder = d - whole;
  } else {
    const double d = static_cast<double>(n) * r + m_render_remainder;
    const double whole = std::trunc(d);
    m_rendered_position += static_cast<std::int64_t>(whole);
    // The fraction is carried to the next call, so repeated truncation does not make the position
    // drift. An advance of 125.5 frames counts 125 now and keeps 0.5.
    m_render_remainder = d - whole;
  }
}

std::int64_t OpusPlayer::GetPositionMs() const {
  // Normally the position may not run ahead of what was written. While a jump is pending, the
  // written position already counts from the target but the old audio is still sounding, so the
  // rendered one is used alone.
  std::int64_t v = m_jump_mark.load() >= 0 ? m_rendered_position.load()
                                           : std::min(m_rendered_position.load(), m_written_position.load());
  // The stored position grows straight on through the decoder's loop wraps, so it is folded back
  // into the loop here, as in SeekMs.
  if (m_decoder.loop_enabled() && m_decoder.LoopValid() && v >= m_decoder.loop_end()) {
    const std::int64_t start = m_decoder.loop_start();
    v = start + (v - start) % (m_decoder.loop_end() - start);
  }
  return v / 48;
}

void OpusPlayer::ResetLevels() {
  std::lock_guard lock(m_level_mutex);
  m_levels.assign(kLevelEntries, LevelEntry{});
}

// The level is the root mean square of the channels' average, so opposite signals in two channels
// cancel out. first_frame counts output frames, the same scale as m_rendered_frames.
void OpusPlayer::MeasureLevel(const std::vector<std::int16_t>& chunk, int channels, std::int64_t first_frame) {
  std::lock_guard lock(m_level_mutex);
  if (m_levels.size() != kLevelEntries) m_levels.assign(kLevelEntries, LevelEntry{});
  const std::int64_t frames = static_cast<std::int64_t>(chunk.size()) / channels;
  for (std::int64_t o = 0; o < frames; o += kLevelBlock) {
    const std::int64_t len = std::min(kLevelBlock, frames - o);
    double sum = 0.0;
    for (std::int64_t f = o; f < o + len; ++f) {
      double mean = 0.0;
      for (int c = 0; c < channels; ++c) mean += chunk[static_cast<std::size_t>(f * channels + c)];
      mean /= channels;
      sum += mean * mean;
    }
    const float level = static_cast<float>(std::min(1.0, std::sqrt(sum / static_cast<double>(len)) / 32768.0));
    const std::int64_t key = (first_frame + o) / kLevelBlock;
    // Each entry keeps the first frame of its block, because slots are reused. Frame 984000 is
    // block 1025 and lands in slot 1, where block 1 with its tag 960 may have been.
    m_levels[static_cast<std::size_t>(key % static_cast<std::int64_t>(kLevelEntries))] = {key * kLevelBlock, level};
  }
}

float OpusPlayer::GetLevel() {
  if (m_state.load() != static_cast<int>(OpusPlayerState::kPlaying)) return 0.0f;
  const std::int64_t f = m_rendered_frames.load();
  if (f < 0) return 0.0f;
  std::lock_guard lock(m_level_mutex);
  const std::int64_t block = f / kLevelBlock;
  const LevelEntry& e = m_levels[static_cast<std::size_t>(block % static_cast<std::int64_t>(kLevelEntries))];
  // A different tag means that the block was never measured or has been overwritten, which reads
  // as silence.
  return e.first_frame == block * kLevelBlock ? e.level : 0.0f;
}

// ---- the playback thread ----

void OpusPlayer::SetRateRatio(double ratio, int channels) {
  if (ratio == m_rate_ratio.load()) return;
  m_previous_ratio = m_rate_ratio.load();
  // Frames in m_pending and in the device were made at the old ratio. With 9600 stereo samples
  // pending and 2400 frames queued, the next 7200 rendered frames are still counted with it.
  std::int64_t frames = static_cast<std::int64_t>(m_pending.size()) / channels;
  const std::int64_t queued = m_output.GetQueuedFrames();
  if (queued > 0) frames += queued;
  m_frames_at_previous = frames;
  m_rate_ratio = ratio;
}

// Returns the device rate if the chunk was processed, or 0 if it passed through untouched at 48
// kHz. Fill relies on that 0 to decide whether the separate playback rate applies.
int OpusPlayer::TempoStage(std::vector<std::int16_t>* chunk, int channels) {
  std::lock_guard lock(m_tempo_mutex);
  int device_rate = m_output.GetOutputSampleRate();
  if (device_rate <= 0) device_rate = 48000;
  const float tempo = m_tempo.load(), pitch = m_pitch.load();
  if (!(channels > 0 && (tempo != 1.0f || pitch != 0.0f || device_rate != 48000))) {
    if (m_tempo_configured) {
      // Drops what the processor still holds, so old audio does not surface when tempo or pitch is
      // used again.
      m_processor.Reset();
      m_tempo_configured = false;
    }
    SetRateRatio(1.0, channels);
    return 0;
  }
  if (!m_tempo_configured || m_configured_rate != 48000 || m_configured_channels != channels) {
    m_processor.Configure(48000, channels);
    m_configured_rate = 48000;
    m_configured_channels = channels;
    // No real device rate equals -1, so the check below sets the ratios again after a new
    // configuration.
    m_applied_device_rate = -1;
    m_tempo_configured = true;
  }
  if (tempo != m_applied_tempo || pitch != m_applied_pitch || device_rate != m_applied_device_rate) {
    // Resampling is done as a tempo and pitch change. For a 44100 Hz device r is about 1.088: the
    // audio is shortened by that factor and raised by about 1.47 semitones, which the slower
    // device clock cancels out.
    const double r = 48000.0 / device_rate;
    double ratio = tempo * r;
    // Written as a negation so that NaN is caught along with zero and negative values.
    if (!(ratio > 0.0)) ratio = 1.0;
    ratio = std::clamp(ratio, 0.25, 4.0);
    const double semitones = std::clamp(12.0 * std::log2(r) + pitch, -24.0, 24.0);
    m_processor.tempo_ratio = ratio;
    m_processor.semitones = semitones;
    m_processor.pitch_factor = semitones == 0.0 ? 1.0 : std::pow(2.0, semitones / 12.0);
    m_applied_tempo = tempo;
    m_applied_pitch = pitch;
    m_applied_device_rate = device_rate;
    SetRateRatio(ratio, channels);
  }
  std::vector<float> in(chunk->size());
  for (std::size_t i = 0; i < chunk->size(); ++i) in[i] = static_cast<float>((*chunk)[i]) * (1.0f / 32768.0f);
  std::vector<float> processed;
  m_processor.Process(in.data(), chunk->size() / static_cast<std::size_t>(channels), &processed);
  m_tempo_output.resize(processed.size());
  for (std::size_t i = 0; i < processed.size(); ++i)
    m_tempo_output[i] = Clamp16(std::nearbyint(static_cast<double>(processed[i]) * 32768.0));
  m_tempo_output.swap(*chunk);
  return device_rate;
}

void OpusPlayer::ApplyGain(std::vector<std::int16_t>* chunk, int channels, int device_rate) {
  double gain = m_mute.load() ? 0.0 : m_volume.load();
  {
    std::lock_guard lock(m_fade_mutex);
    if (m_fade.IsActive()) {
      int step = m_chunk_ms;
      if (device_rate > 0)
        step = std::max<int>(1, static_cast<int>(static_cast<std::int64_t>(chunk->size() / channels) * 1000 /
                                                 device_rate));
      // The step is the chunk's real playing time, as tempo changes its length: 882 frames at
      // 44100 Hz advance the fade by 20 ms. At least 1 ms is used, so short chunks cannot stall
      // it.
      m_fade.Advance(step);
      gain *= m_fade.Volume();
    }
  }
  const float pan = m_pan.load();
  if (channels == 2 && std::fabs(pan) > 0.001f) {
    // Panning only lowers the opposite side: a pan of 0.25 leaves the right channel alone and
    // scales the left to 0.75.
    const double left = gain * (pan > 0 ? 1.0 - pan : 1.0);
    const double right = gain * (pan < 0 ? 1.0 + pan : 1.0);
    for (std::size_t i = 0; i + 1 < chunk->size(); i += 2) {
      (*chunk)[i] = Clamp16((*chunk)[i] * left);
      (*chunk)[i + 1] = Clamp16((*chunk)[i + 1] * right);
    }
    return;
  }
  const double g = std::clamp(gain, 0.0, 1.0);
  for (auto& s : *chunk) s = Clamp16(std::nearbyint(s * g));
}

// Runs on the worker with m_seek_mutex held. Because the other threads change m_pending only under
// that mutex or while no worker exists, it can be read here without m_pause_mutex.
void OpusPlayer::Fill(int channels) {
  for (int i = 0; i < m_chunks_per_pass && m_pending.size() < m_queue_limit; ++i) {
    std::vector<std::int16_t> chunk;
    // There are 48 frames per millisecond, so a stereo chunk of 20 ms asks for at least 1920
    // samples.
    if (!m_decoder.Decode(&chunk, static_cast<std::size_t>(channels) * 48 * m_chunk_ms) || chunk.empty()) break;
    const int device_rate = TempoStage(&chunk, channels);
    // The tempo processor may take in a chunk without giving any output yet, so an empty result is
    // not the end of the stream.
    if (chunk.empty()) continue;
    if (device_rate == 0 && !m_force_unity_rate.load()) m_rate.Apply(&chunk, channels, 48000);
    // Measured before the gain, so volume, mute, pan and fades do not change the reported level.
    // The chunk's first frame is what has been written plus what is waiting.
    MeasureLevel(chunk, channels, m_written_frames.load() + static_cast<std::int64_t>(m_pending.size()) / channels);
    ApplyGain(&chunk, channels, device_rate);
    std::lock_guard lock(m_pause_mutex);
    m_pending.insert(m_pending.end(), chunk.begin(), chunk.end());
  }
}

// The worker's own seek, called with m_seek_mutex held; SeekMs would lock it a second time. The
// device is not flushed, so queued audio plays out and the jump is seamless.
void OpusPlayer::JumpTo(std::int64_t frame) {
  m_decoder.SeekMs(frame / 48);
  {
    std::lock_guard lock(m_pause_mutex);
    m_pending.clear();
  }
  m_position_ms = frame / 48;
  m_written_frames = frame;
  m_rendered_frames = frame;
  ResetLevels();
  {
    std::lock_guard lock(m_cue_mutex);
    m_cues.ResetFired();
  }
  m_write_remainder = 0.0;
  m_written_position = std::max<std::int64_t>(0, frame);
  m_jump_target = std::max<std::int64_t>(0, frame);
  // Stored after the target, because FramesPlayed may run at any moment and reads the target as
  // soon as the mark is reached.
  m_jump_mark = m_frames_written_total.load();
}

void OpusPlayer::RestartFromBeginning() {
  // Hands over as JumpTo does: the tail in the device plays out, and the mark tells FramesPlayed
  // when frame 0 is heard.
  m_decoder.SeekMs(0);
  {
    std::lock_guard lock(m_pause_mutex);
    m_pending.clear();
  }
  m_position_ms = 0;
  m_written_frames = 0;
  {
    std::lock_guard lock(m_cue_mutex);
    m_cues.ResetFired();
  }
  m_write_remainder = 0.0;
  m_written_position = 0;
  m_jump_target = 0;
  m_jump_mark = m_frames_written_total.load();
}

void OpusPlayer::ThreadMain() {
  const int channels = std::max(1, m_decoder.Channels());
  std::int64_t fill_stall_total = -1;
  int fill_stall_ms = 0;
  std::vector<std::int16_t> slice;
  while (m_running.load()) {
    {
      std::unique_lock lock(m_pause_mutex);
      // m_running is part of the condition so that Stop can also wake a paused worker; the check
      // after the wait then leaves the loop.
      m_pause_wake.wait(lock, [this] { return !m_paused.load() || !m_running.load(); });
    }
    if (!m_running.load()) break;
    bool ended;
    std::int64_t pass_ms;
    {
      std::lock_guard seek_lock(m_seek_mutex);
      std::int64_t p = m_written_position.load();
      if (m_decoder.loop_enabled() && m_decoder.LoopValid() && p >= m_decoder.loop_end()) {
        const std::int64_t start = m_decoder.loop_start();
        p = start + (p - start) % (m_decoder.loop_end() - start);
      }
      pass_ms = p / 48;
      if (m_repeat.PassedMs(pass_ms)) JumpTo(static_cast<std::int64_t>(m_repeat.a_ms()) * 48);
      // Reads the written position again, since the millisecond test above may just have jumped.
      if (m_repeat.PassedFrames(m_written_position.load())) JumpTo(m_repeat.a_frame());

      bool fill = !m_pending.empty();
      if (!fill) {
        int out_rate = m_output.GetOutputSampleRate();
        if (out_rate <= 0) out_rate = 48000;
        // With nothing pending, more is decoded once the device holds 300 ms or less, which is
        // 14400 frames at 48 kHz.
        const std::int64_t limit = static_cast<std::int64_t>(out_rate) * 300 / 1000;
        const std::int64_t queued = m_output.GetQueuedFrames();
        if (queued >= 0) {
          // A negative count means the device cannot tell its queue; the totals written and
          // rendered then stand in for it.
          fill = queued <= limit;
        } else if (m_frames_written_total.load() - m_frames_rendered_total.load() <= limit) {
          fill = true;
        } else {
          const std::int64_t rendered = m_frames_rendered_total.load();
          if (rendered == fill_stall_total) {
            fill_stall_ms += m_poll_ms;
          } else {
            fill_stall_ms = 0;
            fill_stall_total = rendered;
          }
          // If the rendered count has not moved for 2000 ms, completion reports cannot be relied
          // on, and decoding goes on so that playback does not hang.
          fill = fill_stall_ms >= kStallLimitMs;
        }
      }
      if (fill) Fill(channels);

      std::int64_t written = 0;
      const std::size_t c = static_cast<std::size_t>(channels);
      while (m_pending.size() >= c) {
        // Slices hold whole frames, at most 4800, so the channels stay aligned.
        const std::size_t take = std::min(m_pending.size() / c, kWriteFrames) * c;
        slice.assign(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(take));
        const int accepted = m_output.Write(slice.data(), static_cast<int>(take));
        // The device takes no more for now; the rest stays in m_pending for the next round.
        if (accepted <= 0) break;
        {
          std::lock_guard lock(m_pause_mutex);
          m_pending.erase(m_pending.begin(), m_pending.begin() + accepted);
        }
        written += accepted / channels;
      }
      if (written > 0) {
        m_written_frames += written;
        m_position_ms = m_written_frames.load() / 48;
        m_frames_written_total += written;
        // Written frames are converted to song frames by the current ratio, with the fraction
        // carried over as in FramesPlayed.
        const double d = static_cast<double>(written) * m_rate_ratio.load() + m_write_remainder;
        const double whole = std::trunc(d);
        m_written_position += static_cast<std::int64_t>(whole);
        m_write_remainder = d - whole;
      }
      ended = m_decoder.IsEndReached() && m_pending.empty();
    }

    // The ids are collected under the lock and fired after both mutexes are released, so a cue
    // callback can seek or change cue points without a deadlock.
    std::vector<int> due;
    {
      std::lock_guard lock(m_cue_mutex);
      m_cues.Fire(static_cast<int>(std::min<std::int64_t>(pass_ms, INT32_MAX)), [&due](int id) { due.push_back(id); });
    }
    for (int id : due) FireCue(id);

    if (ended) {
      const bool loop = m_loop.load();
      bool declare = true;
      // Without looping, the end is announced only after the device has played what was written,
      // or after its count has stood still for 2000 ms. With looping there is no wait, so the
      // restart is queued behind the tail without a gap.
      if (!loop && m_rendered_frames.load() < m_written_frames.load()) {
        if (m_rendered_frames.load() != m_drain_mark) {
          m_drain_mark = m_rendered_frames.load();
          m_drain_stall = 0;
          declare = false;
        } else {
          m_drain_stall += m_poll_ms;
          declare = m_drain_stall >= kStallLimitMs;
        }
      }
      if (declare) {
        Fire(m_callbacks.OnEndOfStream, "OnEndOfStream", 3);
        if (!loop) {
          m_running = false;
          m_state = static_cast<int>(OpusPlayerState::kStopped);
          m_position_ms = m_rendered_frames.load() / 48;
        } else {
          std::lock_guard seek_lock(m_seek_mutex);
          // Checked again because the lock was free during the callback, and a seek may meanwhile
          // have moved the decoder away from its end.
          if (m_decoder.IsEndReached() && m_pending.empty()) RestartFromBeginning();
        }
      }
    }
    // Stop waits for this thread: its poll ends as soon as a stop is asked.
    std::unique_lock lock(m_pause_mutex);
    m_pause_wake.wait_for(lock, std::chrono::milliseconds(m_poll_ms), [this] { return m_stop_requested.load(); });
  }
  // Stop fires OnStopped itself after joining, so firing it here too would report one stop twice.
  if (m_stop_requested.load()) return;
  if (!m_loop.load()) Fire(m_callbacks.OnStopped, "OnStopped", 2);
}

// ---- state text ----

std::string OpusPlayer::DumpState() const {
  // The fade and cue texts are taken one after the other, so two locks are never held together.
  std::string fade;
  {
    std::lock_guard lock(m_fade_mutex);
    fade = m_fade.Dump();
  }
  std::string cues;
  {
    std::lock_guard lock(m_cue_mutex);
    cues = m_cues.Dump();
  }
  std::string s = "OpusPlayer {\n";
  s += "  path=" + torvex::WideToUtf8(m_path) + "\n";
  s += std::string("  state=") + OpusPlayerStateName(m_state.load()) + "\n";
  // During playback this position follows what was written, so it can run ahead of GetPositionMs
  // by the audio still queued.
  s += "  pos=" + std::to_string(m_position_ms.load()) + "ms, total=" + std::to_string(m_decoder.TotalMs()) + "ms\n";
  s += "  vol=" + Num(m_volume.load()) + ", mute=" + (m_mute.load() ? "1" : "0") + ", pan=" + Num(m_pan.load()) + "\n";
  s += std::string("  loop=") + (m_loop.load() ? "1" : "0") + ", rate=" + Num(m_rate.rate()) + "\n";
  s += "  " + m_decoder.Dump() + "\n";
  s += "  " + fade + "\n";
  s += "  " + m_repeat.Dump() + "\n";
  s += "  " + cues + "\n";
  s += "}";
  return s;
}

}  // namespace velaudio
