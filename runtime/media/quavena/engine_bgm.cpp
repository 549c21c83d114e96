// Background music of the engine: loop region, submission from any frame,
// position, seek, pause, resume, stop, volume and pan.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/debug_output.h"
#include "runtime/media/quavena/engine.h"
#include "runtime/media/sound/bgm_loop.h"

namespace torvex::QuavenaAudio {
namespace {

// Keeps the BGM voice on a PCM image in memory and converts between song milliseconds, source
// frames and frames of the play buffer, which differ once a tempo is applied. PlayBgm settles the
// loop region in source frames, then submits the source at once or leaves the voice empty until a
// render arrives. Direct seeks and buffer switches go through SubmitBgmAt, which records the bases
// that GetBgmPositionMs counts from. The generation rises with a new song or a stop, so a render
// begun earlier is not switched in.
std::int64_t FrameBytes(const PcmFormat& f) { return static_cast<std::int64_t>(f.bits / 8) * f.channels; }

std::int64_t FromSeconds(std::int64_t frame, double seconds, std::uint32_t rate) {
  // A frame number wins over seconds; 1.5 s at 44100 Hz gives frame 66150, and -1 means that
  // neither was set.
  if (frame >= 0) return frame;
  if (seconds >= 0.0 && rate > 0) return static_cast<std::int64_t>(std::llround(seconds * rate));
  return -1;
}

}  // namespace

void Engine::SetPendingBgmLoopPoints(std::int64_t start_frame, double start_seconds, std::int64_t end_frame,
                                     double end_seconds) {
  m_bgm.pending_start = start_frame;
  m_bgm.pending_start_s = start_seconds;
  m_bgm.pending_end = end_frame;
  m_bgm.pending_end_s = end_seconds;
  // An end given alone does not count: PlayBgm then reads the tags of the file instead.
  m_bgm.pending = start_frame >= 0 || start_seconds >= 0.0;
}

bool Engine::QueueBgmSegment(const std::string& path, std::uint8_t flag) {
  m_segments.push_back({path, flag});
  return true;
}

bool Engine::PlayBgm(const std::string& path, bool loop) {
  const bool pending = m_bgm.pending;
  // Cleared before any failure exit, so points meant for a song that does not load cannot reach
  // the next one.
  m_bgm.pending = false;
  if (!m_mixer) return false;
  ++m_bgm.generation;
  m_rerender_requested = false;
  // Waits for the worker: a stream job is told to cancel first, but a whole-song render runs to
  // its end.
  StopStreamJob();
  WavData wav;
  if (!LoadWavFile(path, &wav) || wav.format.channels == 0 || wav.format.bits == 0) return false;
  Bgm& b = m_bgm;
  b.format = wav.format;
  b.data_offset = wav.data_offset;
  b.source_bytes = wav.sample_bytes;
  b.source = std::move(wav.bytes);
  b.loop = loop;
  b.loop_start = b.loop_end = -1;
  const std::int64_t frame_bytes = FrameBytes(b.format);
  const std::int64_t total = frame_bytes > 0 ? b.source_bytes / frame_bytes : 0;
  std::int64_t start = -1, end = -1;
  if (pending) {
    start = FromSeconds(b.pending_start, b.pending_start_s, b.format.rate);
    end = FromSeconds(b.pending_end, b.pending_end_s, b.format.rate);
  } else {
    const SongLoopTags tags = ReadWavLoopPoints(b.source);
    start = tags.start;
    end = tags.end;
  }
  // The end is exclusive. With total 1000, start 200 and end -1 give 200..1000, while start 1000
  // is dropped and a looping song repeats as a whole.
  if (start >= 0) {
    bool keep = true;
    if (total > 0) {
      if (end < 0 || end > total) end = total;
      if (start >= total) keep = false;
    }
    if (keep && start < end) {
      b.loop_start = start;
      b.loop_end = end;
      char line[160];
      std::snprintf(line, sizeof line, "[Quavena] BGM loop points (%s): start=%lld end=%lld total=%lld\n",
                    pending ? "script/table" : "smpl", static_cast<long long>(start), static_cast<long long>(end),
                    static_cast<long long>(total));
      DebugOutA(line);
    }
  }
  // The old voice may read b.play or the played job's output, so it goes before either is replaced
  // or released.
  if (b.voice != 0) m_mixer->DestroyVoice(b.voice);
  b.voice = 0;
  m_played_job.reset();
  m_playing_from_job = false;
  b.active = false;
  b.override_set = false;
  if (b.tempo == 1.0f && b.pitch == 0.0f) {
    b.play = b.source;
    b.play_bytes = b.source_bytes;
    b.play_tempo = 1.0f;
    b.voice = m_mixer->CreateVoice(b.format);
    if (b.voice == 0) return false;
    if (!SubmitBgmAt(0)) return false;
    m_mixer->SetVolume(b.voice, m_bgm_volume * m_master);
    m_mixer->Start(b.voice);
    b.paused = false;
    b.active = true;
    return true;
  }
  // Another tempo or pitch: a voice without data until the first render
  // arrives through PollBgmStream.
  std::vector<std::uint8_t>().swap(b.play);
  b.play_bytes = 0;
  b.play_tempo = 1.0f;
  b.voice = m_mixer->CreateVoice(b.format);
  if (b.voice == 0) return false;
  m_mixer->SetVolume(b.voice, m_bgm_volume * m_master);
  b.played_base = 0;
  b.position_base = 0.0;
  b.paused = false;
  b.active = true;
  // Until data arrives, position queries and seeks work on override_ms alone, and the switch to
  // rendered data starts from it.
  b.override_set = true;
  b.override_ms = 0.0;
  if (m_job_running) m_rerender_requested = true;
  else if (!StartStreamJob(0.0)) StartWholeRerender();
  return true;
}

// Loop points are kept in source frames and divided by the tempo here: 1000..3000 at tempo 2
// becomes 500..1500. Without a loop start the region is the whole buffer.
void Engine::ComputeLoopRegion(std::int64_t frames, float tempo, std::int64_t* start, std::int64_t* end) const {
  if (tempo <= 0.0f) tempo = 1.0f;
  std::int64_t s = 0, e = frames;
  auto scale = [tempo, frames](std::int64_t frame) {
    const std::int64_t v = tempo == 1.0f ? frame : static_cast<std::int64_t>(static_cast<double>(frame) / tempo);
    return std::min(v, frames);
  };
  if (m_bgm.loop_start >= 0) {
    s = scale(m_bgm.loop_start);
    e = m_bgm.loop_end >= 1 ? scale(m_bgm.loop_end) : frames;
  }
  if (e > frames) e = frames;
  // A tiny region can collapse when scaled, as 10..11 at tempo 2 gives 5..5; the whole buffer
  // loops then.
  if (s >= e) {
    s = 0;
    e = frames;
  }
  *start = s;
  *end = e;
}

// Replaces what the voice has queued with b.play from the given frame and leaves the voice
// stopped, so the caller starts it. The buffer points into b.play, whose memory must stay in place
// until the voice is flushed or destroyed.
bool Engine::SubmitBgmAt(std::int64_t frame) {
  Bgm& b = m_bgm;
  const std::int64_t frame_bytes = FrameBytes(b.format);
  if (b.voice == 0 || b.play.empty() || b.format.rate == 0 || frame_bytes == 0) return false;
  const std::int64_t frames = b.play_bytes / frame_bytes;
  if (frames < 1) return false;
  frame = std::clamp<std::int64_t>(frame, 0, frames - 1);
  std::int64_t region_start = 0, region_end = frames;
  if (b.loop) {
    ComputeLoopRegion(frames, b.play_tempo, &region_start, &region_end);
    // A start past the loop end folds back into the region: 1700 in 500..1500 becomes 700.
    if (frame >= region_end && region_start < region_end)
      frame = region_start + (frame - region_start) % (region_end - region_start);
  }
  AudioBuffer buffer;
  buffer.data = b.play.data() + b.data_offset;
  buffer.bytes = b.play_bytes;
  buffer.play_begin = static_cast<std::uint32_t>(frame);
  buffer.play_length = frame == 0 ? 0 : static_cast<std::uint32_t>(frames - frame);
  if (b.loop) {
    buffer.loop_begin = static_cast<std::uint32_t>(region_start);
    buffer.loop_length = static_cast<std::uint32_t>(region_end - region_start);
    buffer.loop_count = kAudioLoopInfinite;
  }
  m_mixer->Stop(b.voice);
  m_mixer->Flush(b.voice);
  // When the mixer refuses a single buffer that starts after the loop start, the rest of the first
  // pass goes out as a plain buffer and an endless one follows from the loop start. For 500..1500
  // from 700, the lead is 800 frames long.
  if (!m_mixer->Submit(b.voice, buffer)) {
    if (!b.loop || region_start >= frame) return false;
    AudioBuffer lead = buffer;
    lead.play_length = static_cast<std::uint32_t>(region_end - frame);
    lead.loop_begin = lead.loop_length = lead.loop_count = 0;
    AudioBuffer rest = buffer;
    rest.play_begin = static_cast<std::uint32_t>(region_start);
    rest.play_length = region_start == 0 ? 0 : static_cast<std::uint32_t>(frames - region_start);
    if (!m_mixer->Submit(b.voice, lead) || !m_mixer->Submit(b.voice, rest)) return false;
  }
  // The voice's sample counter need not be zero here, so its present value becomes the zero point
  // for the position.
  b.played_base = m_mixer->GetState(b.voice).samples_played;
  b.position_base = static_cast<double>(frame) * b.play_tempo * 1000.0 / b.format.rate;
  return true;
}

std::uint32_t Engine::GetBgmPositionMs() const {
  const Bgm& b = m_bgm;
  if (b.override_set) return static_cast<std::uint32_t>(b.override_ms);
  if (!m_mixer || b.voice == 0 || b.format.rate == 0) return 0;
  const AudioVoiceState state = m_mixer->GetState(b.voice);
  const std::uint64_t played =
      state.samples_played < b.played_base ? state.samples_played : state.samples_played - b.played_base;
  const double tempo = b.play_tempo > 0.0f ? b.play_tempo : 1.0;
  double position = static_cast<double>(played) * tempo * 1000.0 / b.format.rate + b.position_base;
  const std::int64_t frame_bytes = FrameBytes(b.format);
  const double length =
      frame_bytes > 0 && b.source_bytes > 0
          ? std::trunc(static_cast<double>(b.source_bytes / frame_bytes) * 1000.0 / b.format.rate)
          : 0.0;
  if (b.loop) {
    double loop_start = b.loop_start >= 0 ? static_cast<double>(b.loop_start) * 1000.0 / b.format.rate : 0.0;
    const double loop_end = b.loop_start >= 0 && b.loop_end >= 1
                                ? static_cast<double>(b.loop_end) * 1000.0 / b.format.rate
                                : length;
    double u = std::min(length, loop_end);
    if (loop_start >= u) {
      loop_start = 0.0;
      u = length;
    }
    // The counter runs on through the repeats, so the position is folded: with a loop of
    // 2000..10000 ms, 13000 reads as 5000.
    if (position >= u && u > loop_start) position = loop_start + std::fmod(position - loop_start, u - loop_start);
  } else if (state.buffers_queued == 0 && b.active && !m_playing_from_job) {
    // An empty queue means that the song has played out. While streaming it can also mean that the
    // renderer is behind, hence the exclusion above.
    position = length;
  }
  const double result = length > 0.0 ? std::min(length, position) : position;
  return static_cast<std::uint32_t>(result);
}

bool Engine::SeekBgm(std::int32_t ms) {
  Bgm& b = m_bgm;
  // No data yet: a running stream job is restarted at the new point, while a whole-song render
  // goes on and its result starts from override_ms.
  if (b.override_set) {
    b.override_ms = std::max(ms, 0);
    if (m_running_job) StartStreamJob(b.override_ms);
    return true;
  }
  // The part rendered so far may not cover the target, so a new job renders from there and the
  // voice stays silent until StreamPoll switches over.
  if (m_running_job || m_playing_from_job) {
    if (m_mixer && b.voice != 0) {
      m_mixer->Stop(b.voice);
      m_mixer->Flush(b.voice);
    }
    m_playing_from_job = false;
    b.override_set = true;
    b.override_ms = std::max(ms, 0);
    b.paused = false;
    if (!StartStreamJob(ms)) {
      b.override_set = false;
      return false;
    }
    return true;
  }
  const std::int64_t frame_bytes = FrameBytes(b.format);
  if (!m_mixer || b.voice == 0 || b.play.empty() || b.format.rate == 0 || b.format.channels == 0 ||
      b.format.bits == 0 || b.source_bytes == 0 || frame_bytes == 0)
    return false;
  const std::int64_t frames = b.play_bytes / frame_bytes;
  // Song time to frames of the play buffer: 3000 ms at 44100 Hz and tempo 1.5 is frame 88200. A
  // target past the end becomes the last frame.
  const double wanted = std::max(0.0, ms / 1000.0 * b.format.rate / b.play_tempo);
  const std::int64_t frame = std::min<std::int64_t>(frames - 1, static_cast<std::int64_t>(wanted));
  if (!SubmitBgmAt(frame)) return false;
  m_mixer->SetVolume(b.voice, m_bgm_volume * m_master);
  m_mixer->Start(b.voice);
  b.paused = false;
  return true;
}

void Engine::PauseBgm() {
  // Stop without Flush keeps the queue, so ResumeBgm goes on from the same point.
  if (m_mixer && m_bgm.voice != 0) m_mixer->Stop(m_bgm.voice);
  m_bgm.paused = true;
}

void Engine::ResumeBgm() {
  if (!m_bgm.paused) return;
  if (m_mixer && m_bgm.voice != 0) m_mixer->Start(m_bgm.voice);
  m_bgm.paused = false;
}

void Engine::StopBgm() {
  if (m_mixer && m_bgm.voice != 0) {
    m_mixer->Stop(m_bgm.voice);
    m_mixer->Flush(m_bgm.voice);
  }
  ++m_bgm.generation;
  m_bgm.active = false;
  m_bgm.override_set = false;
  // Only asks the worker to stop; a later PollBgmStream joins it, so the request itself does not
  // wait for the render.
  if (m_running_job) m_running_job->cancel.store(1);
  m_playing_from_job = false;
}

bool Engine::SetBgmVolume(float volume) {
  m_bgm_volume = std::clamp(volume, 0.0f, 1.0f);
  if (m_mixer && m_bgm.voice != 0) m_mixer->SetVolume(m_bgm.voice, m_bgm_volume * m_master);
  return true;
}

void Engine::SetBgmPan(float pan) {
  // std::clamp lets NaN through, so it is caught first. The pan is stored even when no matrix can
  // be set, and buffer switches apply it to the voice they create.
  m_bgm.pan = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
  if (!m_mixer || m_bgm.voice == 0) return;
  const int c = m_bgm.format.channels != 0 ? m_bgm.format.channels : 2;
  const int d = m_mixer->OutputChannels() > 0 ? m_mixer->OutputChannels() : 2;
  if (d < 2 || (c != 1 && c != 2)) return;
  m_mixer->SetOutputMatrix(m_bgm.voice, PowerPanMatrix(d, c, m_bgm.pan));
}

}  // namespace torvex::QuavenaAudio
