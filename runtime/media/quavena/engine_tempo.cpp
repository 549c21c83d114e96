// Tempo and pitch of the engine's music: the stream job (16-bit PCM), the
// whole-song re-render, and the switch of the BGM voice to rendered data at
// the same point of the song. Everything here runs on the main thread except
// the worker bodies; see BgmStreamJob for what the worker shares.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "runtime/media/quavena/engine.h"

namespace torvex::QuavenaAudio {
namespace {

// Renders the music at another tempo or pitch on a worker thread and moves the BGM voice onto the
// result at the same point of the song. ApplyTempoPitch tries a stream job first and falls back to
// a whole-song render. PollBgmStream does the main thread's share: it switches the voice over,
// feeds it chunks and at the end hands the job's memory to the play buffer. Main thread and worker
// meet in the job's atomics, or in m_rerender_done for a whole render. Starting either kind joins
// the previous worker first, so two renders do not overlap.
std::atomic<std::uint8_t> g_stream_busy{0};

void SetStreamBusy(bool busy) { g_stream_busy.exchange(busy ? 1 : 0); }

void LogWorkerFailure(const std::system_error& error) {
  char line[256];
  std::snprintf(line, sizeof line, "[Quavena] BGM render worker could not start: %s\n", error.what());
  DebugOutA(line);
}

}  // namespace

bool IsBgmStreamBusy() { return g_stream_busy.load() != 0; }

bool Engine::SetBgmTempo(float tempo) {
  // The comparison is also false for NaN, which therefore becomes 1 as well.
  const float value = tempo > 0.0f ? tempo : 1.0f;
  const bool changed = value != m_bgm.tempo;
  m_bgm.tempo = value;
  if (changed) ApplyTempoPitch();
  return true;
}

bool Engine::SetBgmPitch(float semitones) {
  const bool changed = semitones != m_bgm.pitch;
  m_bgm.pitch = semitones;
  if (changed) ApplyTempoPitch();
  return true;
}

void Engine::ApplyTempoPitch() {
  Bgm& b = m_bgm;
  // Without playing music the new values just stay in m_bgm, where the next PlayBgm finds them.
  if (!b.active || b.voice == 0 || b.source.empty()) return;
  if (m_job_running && !m_running_job) {
    // A whole-song render cannot be cancelled: render again once it is in.
    m_rerender_requested = true;
    return;
  }
  // Neutral settings need no render: the kept source plays directly. The voice may still read the
  // played job here, which lives on until SwitchPlayBuffer has destroyed that voice.
  if (b.tempo == 1.0f && b.pitch == 0.0f) {
    StopStreamJob();
    SwitchPlayBuffer(b.source, b.source_bytes, 1.0f);
    return;
  }
  const double ms = b.override_set ? b.override_ms : GetBgmPositionMs();
  if (!StartStreamJob(ms)) StartWholeRerender();
}

// A finished thread stays joinable until it is joined, and assigning a new one to m_worker in that
// state would end the process. That is why both start paths come through here first.
void Engine::JoinWorker() {
  if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id()) m_worker.join();
}

// Starts rendering at the given song time and returns at once. False means that no job runs,
// either because the data is not 16-bit PCM with at least one frame or because no thread could be
// started; callers that need sound then choose another way.
bool Engine::StartStreamJob(double ms) {
  const Bgm& b = m_bgm;
  const PcmFormat& f = b.format;
  if (f.bits != 16 || f.channels == 0 || f.rate == 0 || b.source.empty() || b.source_bytes == 0 ||
      b.data_offset > b.source.size())
    return false;
  // The size stated for the samples can exceed what the image holds, so the smaller one counts,
  // and an incomplete last frame is dropped.
  const std::size_t bytes = std::min<std::size_t>(b.source_bytes, b.source.size() - b.data_offset);
  const auto source_frames = static_cast<std::uint32_t>(bytes / (f.channels * 2u));
  if (source_frames == 0) return false;
  StopStreamJob();
  auto job = std::make_shared<BgmStreamJob>();
  job->rate = f.rate;
  job->channels = f.channels;
  job->tempo = static_cast<float>(ClampTempo(b.tempo));
  job->pitch = static_cast<float>(ClampSemitones(b.pitch));
  // A faster tempo gives a shorter song: 441000 source frames at tempo 1.5 make 294000 output
  // frames.
  job->out_frames = static_cast<std::uint32_t>(source_frames / job->tempo);
  if (job->out_frames == 0) return false;
  // At 44100 Hz and tempo 1.5, 4000 ms is output frame 117600, which matches source frame 176400.
  // A time past the end starts at the last output frame.
  const double start = std::max(0.0, f.rate * (ms / 1000.0) / job->tempo);
  job->out_start_frame = start >= job->out_frames ? job->out_frames - 1 : static_cast<std::uint32_t>(start);
  job->in_start_frame =
      std::min(source_frames - 1, static_cast<std::uint32_t>(job->out_start_frame * static_cast<double>(job->tempo)));
  job->source = b.source;
  job->source_offset = job->output_offset = b.data_offset;
  job->source_frames = source_frames;
  // Allocated in full before the worker starts, because queued buffers point into this memory
  // while rendering continues; it must not be resized later. The bytes before the samples are
  // copied too, so the image has the layout that SubmitBgmAt expects of b.play.
  job->output.assign(b.data_offset + static_cast<std::size_t>(job->out_frames) * f.channels * 2, 0);
  std::copy(b.source.begin(), b.source.begin() + b.data_offset, job->output.begin());

  m_running_job = job;
  m_job_generation = b.generation;
  m_job_running = true;
  SetStreamBusy(true);
  try {
    // The lambda holds its own reference to the job and does not touch the engine, so the job
    // outlives a reset of m_running_job.
    m_worker = std::thread([job] {
      const std::uint64_t began = NowMs();
      job->Render();
      char line[160];
      std::snprintf(line, sizeof line, "[Quavena] BGM stream render %llu ms (tempo %.2f, start frame %u%s)\n",
                    static_cast<unsigned long long>(NowMs() - began), job->tempo, job->out_start_frame,
                    job->cancel.load() != 0 ? ", canceled" : "");
      DebugOutA(line);
    });
  } catch (const std::system_error& error) {
    LogWorkerFailure(error);
    m_running_job.reset();
    m_job_running = false;
    SetStreamBusy(m_playing_from_job);
    return false;
  }
  return true;
}

// Cancels, waits, then clears the shared state, in that order, since the worker may write
// m_result_image until it is joined. m_played_job is left alone because the voice may still be
// reading its output.
void Engine::StopStreamJob() {
  if (m_running_job) m_running_job->cancel.store(1);
  JoinWorker();
  m_running_job.reset();
  m_job_running = false;
  m_rerender_requested = false;
  m_rerender_done.store(0);
  m_result_image.clear();
  SetStreamBusy(m_playing_from_job);
}

void Engine::StartWholeRerender() {
  JoinWorker();
  const Bgm& b = m_bgm;
  // The worker reads this snapshot, so tempo or pitch changes made meanwhile do not reach it; they
  // set m_rerender_requested instead.
  auto settings = std::make_shared<BgmRenderSettings>();
  settings->image = b.source;
  settings->format = b.format;
  settings->data_offset = b.data_offset;
  settings->sample_bytes = b.source_bytes;
  settings->tempo = b.tempo;
  settings->pitch = b.pitch;
  m_job_generation = b.generation;
  m_job_running = true;
  SetStreamBusy(true);
  // Must be reset before the thread starts, or a fast worker's 1 could be overwritten and the poll
  // would wait forever.
  m_rerender_done.store(0);
  try {
    m_worker = std::thread([this, settings] {
      const std::uint64_t began = NowMs();
      std::vector<std::uint8_t> image;
      std::uint32_t bytes = 0;
      float tempo = 1.0f;
      if (RenderWhole(*settings, &image, &bytes) && bytes != 0) {
        tempo = static_cast<float>(ClampTempo(settings->tempo));
      } else {
        // An empty image is how the worker reports failure; PollBgmStream checks for it.
        image.clear();
        bytes = 0;
      }
      m_result_image = std::move(image);
      m_result_bytes = bytes;
      m_result_tempo = tempo;
      char line[160];
      std::snprintf(line, sizeof line, "[Quavena] BGM tempo/pitch re-render %llu ms (background, tempo %.2f)\n",
                    static_cast<unsigned long long>(NowMs() - began), tempo);
      DebugOutA(line);
      // Stored last, with release order, so that the main thread sees the complete result once its
      // acquire load reads 1.
      m_rerender_done.store(1, std::memory_order_release);
    });
  } catch (const std::system_error& error) {
    LogWorkerFailure(error);
    m_job_running = false;
    SetStreamBusy(m_playing_from_job);
    // Music that waits for data plays unchanged rather than not at all.
    if (m_bgm.override_set && m_bgm.active && m_bgm.voice != 0) SwitchPlayBuffer(m_bgm.source, m_bgm.source_bytes, 1.0f);
  }
}

bool Engine::PollBgmStream() {
  // Stream jobs come first: StreamPoll may itself fall back to a whole-song render, which later
  // polls then pick up below.
  if (m_running_job || m_playing_from_job) {
    const bool busy = StreamPoll();
    if (busy || m_job_running) {
      SetStreamBusy(true);
      if (busy) return true;
    } else {
      SetStreamBusy(false);
    }
    return m_job_running;
  }
  if (!m_job_running) {
    SetStreamBusy(false);
    return false;
  }
  if (m_rerender_done.load(std::memory_order_acquire) == 0) return true;
  JoinWorker();
  m_job_running = false;
  // Taken out before anything below can start another worker, which would write the same members.
  std::vector<std::uint8_t> result = std::move(m_result_image);
  m_result_image.clear();
  const bool requested = m_rerender_requested;
  m_rerender_requested = false;
  Bgm& b = m_bgm;
  // The result counts only if the same song is still active. If settings changed during the
  // render, it is still switched in and then rendered again, so the music changes in two steps.
  if (b.generation == m_job_generation && b.active && b.voice != 0) {
    if (!result.empty()) {
      SwitchPlayBuffer(std::move(result), m_result_bytes, m_result_tempo);
      if (requested) ApplyTempoPitch();
    } else if (b.override_set) {
      // The voice has no data and the render failed: either try again with the newer settings or
      // play the source unchanged.
      if (requested) ApplyTempoPitch();
      else SwitchPlayBuffer(b.source, b.source_bytes, 1.0f);
    } else if (requested) {
      ApplyTempoPitch();
    }
  } else if (requested) {
    ApplyTempoPitch();
  }
  SetStreamBusy(m_job_running);
  return m_job_running;
}

// Returns true while the stream needs more polls. A job goes through switch-over, feeding and
// FinishStream, and one poll can do several of these.
bool Engine::StreamPoll() {
  Bgm& b = m_bgm;
  // The job was cancelled or its song is gone, so the worker is joined and the job dropped here.
  if (m_running_job && (m_job_generation != b.generation || !b.active || b.voice == 0 ||
                        m_running_job->cancel.load() != 0)) {
    StopStreamJob();
    if (!b.active) {
      m_playing_from_job = false;
      return false;
    }
  }
  // The two pointers differ until the voice has moved onto the running job.
  if (m_running_job && m_running_job != m_played_job) {
    // Switch-over: once enough of the tail is rendered, the voice plays it.
    BgmStreamJob& job = *m_running_job;
    // At 44100 Hz this is about 13230 frames, or the whole tail if that is shorter.
    const std::uint32_t needed =
        std::min(static_cast<std::uint32_t>(job.rate * 0.3), job.out_frames - job.out_start_frame);
    const std::uint32_t rendered = job.frames_rendered.load(std::memory_order_acquire);
    if (rendered < needed && job.tail_done.load(std::memory_order_acquire) == 0) return true;
    // The tail ended without a single frame, so the whole-song render takes over.
    if (rendered == 0) {
      StopStreamJob();
      StartWholeRerender();
      return true;
    }
    const bool paused = b.paused;
    // Read again rather than taken from the job's start, because the old buffer may have played on
    // during the render.
    const double position = b.override_set ? b.override_ms : GetBgmPositionMs();
    const double wanted = position / 1000.0 * job.rate / job.tempo;
    // The start is kept within the rendered frames. With a job start of 117600 and 13230 frames
    // rendered, it lies between 117600 and 130829; a position before the job start, as after a
    // loop, begins at 117600.
    std::uint32_t o = job.out_start_frame;
    if (wanted > job.out_start_frame)
      o = static_cast<std::uint32_t>(std::min(wanted, static_cast<double>(job.out_start_frame + rendered - 1)));
    // The old voice reads b.play or the previous job, so it is destroyed before both are let go
    // below.
    if (b.voice != 0) m_mixer->DestroyVoice(b.voice);
    b.voice = m_mixer->CreateVoice(b.format);
    if (b.voice == 0) {
      b.active = false;
      b.override_set = false;
      m_playing_from_job = false;
      StopStreamJob();
      m_played_job.reset();
      return false;
    }
    m_played_job = m_running_job;
    std::vector<std::uint8_t>().swap(b.play);
    b.play_bytes = job.channels * job.out_frames * 2;
    b.play_tempo = job.tempo;
    b.override_set = false;
    m_playing_from_job = true;
    // The buffer frame at which this voice begins; FinishStream adds the played samples to it to
    // find where the voice is reading.
    m_stream_base = m_submitted_up_to = o;
    SubmitStreamChunk();
    b.played_base = m_mixer->GetState(b.voice).samples_played;
    b.position_base = static_cast<double>(job.tempo) * o * 1000.0 / job.rate;
    m_mixer->SetVolume(b.voice, m_bgm_volume * m_master);
    if (b.pan != 0.0f) SetBgmPan(b.pan);
    if (!paused) m_mixer->Start(b.voice);
  }
  if (m_playing_from_job && m_played_job && b.voice != 0) {
    SubmitStreamChunk();
    // False from FinishStream means that the seam cannot be written yet, so the next poll tries
    // again.
    if (m_played_job == m_running_job && m_running_job->complete.load(std::memory_order_acquire) != 0)
      return !FinishStream();
    return true;
  }
  return m_running_job != nullptr;
}

// Queues the frames rendered since the last call as one buffer into the job's output, with at most
// three buffers waiting.
void Engine::SubmitStreamChunk() {
  const Bgm& b = m_bgm;
  const BgmStreamJob& job = *m_played_job;
  const AudioVoiceState state = m_mixer->GetState(b.voice);
  if (state.buffers_queued >= 3) return;
  std::int64_t limit = job.out_frames;
  if (b.loop) {
    std::int64_t region_start = 0;
    // Chunks run straight up to the loop end and stop there; FinishStream queues the endless part
    // once the render is complete.
    ComputeLoopRegion(job.out_frames, job.tempo, &region_start, &limit);
    if (m_submitted_up_to >= limit) return;
  }
  const bool tail_done = job.tail_done.load(std::memory_order_acquire) != 0;
  const std::int64_t rendered = job.frames_rendered.load(std::memory_order_acquire);
  const std::int64_t available = std::min(limit, job.out_start_frame + rendered);
  if (available <= m_submitted_up_to) return;
  // Less than a fifth of a second, 8820 frames at 44100 Hz, waits for more while something is
  // still queued, which avoids many tiny buffers. With an empty queue or a finished tail even a
  // short piece goes out.
  if (available - m_submitted_up_to < job.rate / 5 && state.buffers_queued > 0 && !tail_done) return;
  AudioBuffer buffer;
  buffer.data = job.output.data() + job.output_offset;
  buffer.bytes = job.out_frames * job.channels * 2;
  buffer.play_begin = m_submitted_up_to;
  buffer.play_length = static_cast<std::uint32_t>(available - m_submitted_up_to);
  // Moves on only after success, so refused frames are offered again at the next poll.
  if (m_mixer->Submit(b.voice, buffer)) m_submitted_up_to = static_cast<std::uint32_t>(available);
}

// Smooths the seam, queues what remains and retires the job. False means that nothing was changed
// and the call has to be repeated.
bool Engine::FinishStream() {
  Bgm& b = m_bgm;
  BgmStreamJob& job = *m_played_job;
  const std::size_t ch = job.channels;
  if (!job.seam.empty() && ch > 0) {
    // The head's continuation fades into the start of the tail, written
    // only where the voice is not reading.
    const auto n = static_cast<std::uint32_t>(job.seam.size() / ch);
    const std::uint64_t now = m_mixer->GetState(b.voice).samples_played;
    const std::uint64_t played = now < b.played_base ? 0 : now - b.played_base;
    // The seam may be written if the voice started behind it or has passed it by a tenth of a
    // second. This comes before the loop is queued, since a looping voice could return to these
    // frames.
    const bool before = static_cast<std::uint64_t>(job.out_start_frame) + n <= m_stream_base;
    const bool past = m_stream_base + played > static_cast<std::uint64_t>(job.out_start_frame) + n + job.rate / 10;
    if (!before && !past) return false;
    std::uint8_t* out = job.output.data() + job.output_offset;
    for (std::uint32_t i = 0; i < n; ++i) {
      // Weights lie at the middle of each step: with n = 4 they are 0.125, 0.375, 0.625 and 0.875,
      // fading the seam out and the tail in.
      const float w = (static_cast<float>(i) + 0.5f) / static_cast<float>(n);
      for (std::size_t c = 0; c < ch; ++c) {
        std::uint8_t* at = out + ((static_cast<std::size_t>(job.out_start_frame) + i) * ch + c) * 2;
        std::int16_t sample;
        std::memcpy(&sample, at, 2);
        const float mixed = job.seam[i * ch + c] * (1.0f - w) + sample * w;
        const auto v = static_cast<std::int16_t>(std::nearbyint(std::clamp(mixed, -32768.0f, 32767.0f)));
        std::memcpy(at, &v, 2);
      }
    }
    job.seam.clear();
  }
  AudioBuffer base;
  base.data = job.output.data() + job.output_offset;
  base.bytes = job.out_frames * job.channels * 2;
  const std::uint32_t u = m_submitted_up_to;
  bool submitted = true;
  if (b.loop) {
    std::int64_t region_start = 0, region_end = 0;
    ComputeLoopRegion(job.out_frames, job.tempo, &region_start, &region_end);
    // Goes on after the last queued frame, or from the loop start if everything up to the loop end
    // is queued: in 500..1500, 1200 stays 1200 and 1500 becomes 500.
    const auto begin = static_cast<std::uint32_t>(u < region_end ? u : region_start);
    AudioBuffer loop = base;
    loop.play_begin = begin;
    loop.play_length = begin == 0 ? 0 : job.out_frames - begin;
    loop.loop_begin = static_cast<std::uint32_t>(region_start);
    loop.loop_length = static_cast<std::uint32_t>(region_end - region_start);
    loop.loop_count = kAudioLoopInfinite;
    if (!m_mixer->Submit(b.voice, loop)) {
      submitted = false;
      // Same split as in SubmitBgmAt: the first pass to the loop end, then the endless loop.
      if (region_start < begin) {
        AudioBuffer lead = base;
        lead.play_begin = begin;
        lead.play_length = static_cast<std::uint32_t>(region_end - begin);
        AudioBuffer rest = loop;
        rest.play_begin = static_cast<std::uint32_t>(region_start);
        rest.play_length = region_start == 0 ? 0 : job.out_frames - static_cast<std::uint32_t>(region_start);
        submitted = m_mixer->Submit(b.voice, lead) && m_mixer->Submit(b.voice, rest);
      }
    }
  } else if (u < job.out_frames) {
    AudioBuffer last = base;
    last.play_begin = u;
    last.play_length = job.out_frames - u;
    submitted = m_mixer->Submit(b.voice, last);
  }
  if (!submitted) DebugOutA("[Quavena] BGM stream: final submit failed\n");
  // Retire: the play buffer takes over the very memory the voice reads.
  b.play = std::move(job.output);
  // The voice and its sample counter carry on, so played_base and position_base stay as they are.
  b.play_bytes = job.channels * job.out_frames * 2;
  b.play_tempo = job.tempo;
  m_playing_from_job = false;
  m_played_job.reset();
  JoinWorker();
  m_running_job.reset();
  m_job_running = false;
  SetStreamBusy(false);
  return true;
}

// Puts the voice on another image at the same song time and keeps it stopped if the music was
// paused. When no voice or no playable data results, the music becomes inactive.
void Engine::SwitchPlayBuffer(std::vector<std::uint8_t> image, std::uint32_t sample_bytes, float tempo) {
  Bgm& b = m_bgm;
  const bool paused = b.paused;
  // Must be read before the new tempo and the new voice are in place, because the position is
  // computed from both.
  const double position = b.override_set ? b.override_ms : GetBgmPositionMs();
  std::vector<std::uint8_t> old = std::move(b.play);  // released once the voice reading it is gone
  b.play = std::move(image);
  b.play_bytes = sample_bytes;
  b.play_tempo = tempo;
  b.override_set = false;
  if (b.voice != 0) m_mixer->DestroyVoice(b.voice);
  b.voice = m_mixer->CreateVoice(b.format);
  if (b.voice == 0) {
    b.active = false;
    return;
  }
  m_played_job.reset();
  m_playing_from_job = false;
  const std::int64_t frame_bytes = static_cast<std::int64_t>(b.format.bits / 8) * b.format.channels;
  const std::int64_t frames = frame_bytes > 0 ? sample_bytes / frame_bytes : 0;
  if (b.play.empty() || b.format.rate == 0 || frames == 0) {
    b.active = false;
    return;
  }
  // Song time to frames of the new buffer, so a position of 4000 ms at 44100 Hz and tempo 2 lands
  // on frame 88200.
  const double wanted = std::max(0.0, position / 1000.0 * b.format.rate / (tempo > 0.0f ? tempo : 1.0f));
  const std::int64_t frame = std::min<std::int64_t>(frames - 1, static_cast<std::int64_t>(wanted));
  if (!SubmitBgmAt(frame)) {
    b.active = false;
    return;
  }
  m_mixer->SetVolume(b.voice, m_bgm_volume * m_master);
  if (b.pan != 0.0f) SetBgmPan(b.pan);
  if (!paused) m_mixer->Start(b.voice);
}

}  // namespace torvex::QuavenaAudio
