/*
 * Mixes queued PCM buffers into interleaved float, on SDL's audio thread or on the thread that
 * calls Pull. A voice is created stopped, gets buffers through Submit and advances only while
 * running; the mix resamples it to the output rate by linear interpolation, applies volume and
 * matrix, and drops each buffer once it has played out. Public calls and the audio thread share
 * the voices under one mutex. The queue keeps only pointers to the sample memory, so that memory
 * has to outlive its place in the queue.
 */
#include "platform/audio_mixer.h"
#include "platform/audio_library_errors.h"
#include "platform/audio_output.h"
#include "platform/debug_output.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

namespace torvex {
namespace {

std::atomic<bool> g_device_start_fails{false};
std::atomic<bool> g_refuse_loop_before_play{false};

// Positions are in source frames and both ends are exclusive. With play range 0 to 8, loop 2 to 5
// and a loop count of 2, the frames heard are 0-4, 2-4, 2-4 and 5-7: loops_left counts the jumps
// back, not the passes.
struct QueuedBuffer {
  AudioBuffer buffer;
  std::uint32_t cursor = 0;
  std::uint32_t play_end = 0;
  std::uint32_t loop_end = 0;
  std::uint32_t loops_left = 0;
};

// samples_played counts source frames, so each pass of a loop adds to it, and Flush does not reset
// it.
struct Voice {
  PcmFormat format;
  std::deque<QueuedBuffer> queue;
  bool running = false;
  float volume = 1.0f;
  std::vector<float> matrix;
  std::uint64_t samples_played = 0;
  double phase = 0.0;  // fraction of a source frame already consumed
};

float ReadSample(const std::uint8_t* p, int bits) {
  switch (bits) {
    // 8-bit PCM is unsigned with silence at 128: 0 becomes -1.0 and 255 about 0.992.
    case 8: return (static_cast<int>(p[0]) - 128) / 128.0f;
    case 16: {
      std::int16_t v;
      std::memcpy(&v, p, 2);
      return v / 32768.0f;
    }
    case 24: {
      // The three bytes, lowest first, go into the top of the word so that the sample's sign bit
      // becomes the word's: 00 00 80 gives 0x80000000, which is -1.0.
      std::int32_t v = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) << 8 |
                                                 static_cast<std::uint32_t>(p[1]) << 16 |
                                                 static_cast<std::uint32_t>(p[2]) << 24);
      return static_cast<float>(v / 2147483648.0);
    }
    case 32: {
      std::int32_t v;
      std::memcpy(&v, p, 4);
      return static_cast<float>(v / 2147483648.0);
    }
    default: return 0.0f;
  }
}

// Mono goes at full gain to the first two outputs; otherwise channel c feeds output c. Stereo into
// four outputs sets m[0] and m[3] and leaves the last two outputs silent.
std::vector<float> DefaultMatrix(int dst, int src) {
  std::vector<float> m(static_cast<std::size_t>(dst) * src, 0.0f);
  if (src == 1) {
    for (int d = 0; d < std::min(dst, 2); ++d) m[static_cast<std::size_t>(d)] = 1.0f;
    return m;
  }
  for (int c = 0; c < std::min(dst, src); ++c) m[static_cast<std::size_t>(c) * src + c] = 1.0f;
  return m;
}

}  // namespace

// The mutex guards voices, next_id and master. channels and rate are fixed before the mixer is
// handed out, so they are read without it.
struct AudioMixer::Impl {
  mutable std::mutex mutex;
  int channels = 2;
  int rate = 48000;
  float master = 1.0f;
  SDL_AudioDeviceID device = 0;
  std::map<AudioVoiceId, Voice> voices;
  AudioVoiceId next_id = 1;

  Voice* Find(AudioVoiceId id) {
    auto it = voices.find(id);
    return it == voices.end() ? nullptr : &it->second;
  }
  const Voice* Find(AudioVoiceId id) const {
    auto it = voices.find(id);
    return it == voices.end() ? nullptr : &it->second;
  }

  // The frame after the current one in play order (for interpolation): the
  // loop start at a loop end, the next buffer's first frame at a buffer end,
  // else the current frame again.
  static const std::uint8_t* NextFrame(const Voice& v) {
    const QueuedBuffer& q = v.queue.front();
    const std::size_t align = v.format.block_align;
    std::uint32_t next = q.cursor + 1;
    if (q.loops_left > 0 && next >= q.loop_end) next = q.buffer.loop_begin;
    if (next < q.play_end || (q.loops_left > 0 && next < q.loop_end)) return q.buffer.data + next * align;
    if (v.queue.size() > 1) {
      // A waiting buffer's cursor still stands at its play begin, so the blend runs across the
      // seam between two buffers.
      const QueuedBuffer& b = v.queue[1];
      return b.buffer.data + static_cast<std::size_t>(b.cursor) * align;
    }
    return q.buffer.data + static_cast<std::size_t>(q.cursor) * align;
  }

  // The caller holds the mutex. The output is cleared first because voices are added onto it, and
  // with nothing running it must still come out as silence.
  void Mix(float* out, int frames) {
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * channels, 0.0f);
    for (auto& [id, v] : voices) {
      if (!v.running) continue;
      const int src = v.format.channels;
      const int bytes_per_sample = v.format.bits / 8;
      const double step = static_cast<double>(v.format.rate) / rate;
      const float gain = v.volume * master;
      for (int f = 0; f < frames && !v.queue.empty(); ++f) {
        QueuedBuffer& q = v.queue.front();
        const std::uint8_t* frame = q.buffer.data + static_cast<std::size_t>(q.cursor) * v.format.block_align;
        const std::uint8_t* next = NextFrame(v);
        const float weight = static_cast<float>(v.phase);
        for (int s = 0; s < src; ++s) {
          const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(s) * bytes_per_sample;
          float sample = ReadSample(frame + at, v.format.bits);
          // At equal rates the phase stays 0 and samples pass through unblended.
          if (weight != 0.0f) sample += (ReadSample(next + at, v.format.bits) - sample) * weight;
          sample *= gain;
          for (int d = 0; d < channels; ++d)
            out[static_cast<std::ptrdiff_t>(f) * channels + d] +=
                sample * v.matrix[static_cast<std::size_t>(d) * src + s];
        }
        v.phase += step;
        // A 44100 Hz voice on a 48000 Hz output has step 0.91875: the phase goes from 0 to
        // 0.91875, then to 1.8375, which uses up one frame and leaves 0.8375. A step above 1 can
        // finish a buffer midway, so the queue is tested again before each front().
        while (v.phase >= 1.0 && !v.queue.empty()) {
          v.phase -= 1.0;
          QueuedBuffer& b = v.queue.front();
          ++b.cursor;
          ++v.samples_played;
          if (b.loops_left > 0 && b.cursor >= b.loop_end) {
            b.cursor = b.buffer.loop_begin;
            // The infinite count is a marker and is never used up.
            if (b.loops_left != kAudioLoopInfinite) --b.loops_left;
          } else if (b.cursor >= b.play_end) {
            v.queue.pop_front();
          }
        }
      }
    }
  }
};

namespace {
// The lock is held for the whole mix, so public calls wait for it to end. len is in bytes: 16384
// bytes of stereo float are 2048 frames.
void SdlCallback(void* user, Uint8* stream, int len) {
  auto* impl = static_cast<AudioMixer::Impl*>(user);
  std::lock_guard lock(impl->mutex);
  impl->Mix(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float)) / impl->channels);
}
}  // namespace

AudioMixer::AudioMixer(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

AudioMixer::~AudioMixer() {
  if (m_impl->device != 0) {
    // Closing waits for a running callback to end, so it has to come before m_impl is freed. A
    // pull mixer has device 0 and leaves SDL alone.
    SDL_CloseAudioDevice(m_impl->device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

void AudioMixer::SetDeviceStartFails(bool fails) { g_device_start_fails = fails; }
void AudioMixer::SetRefuseLoopBeforePlayBegin(bool refuse) { g_refuse_loop_before_play = refuse; }

std::unique_ptr<AudioMixer> AudioMixer::OpenDevice(std::string* error) {
  auto fail = [error](std::string text) {
    if (error != nullptr) *error = std::move(text);
    return nullptr;
  };
  const char* forced = std::getenv("TORVEX_AUDIO_DEVICE_FAILS");
  if (g_device_start_fails || (forced != nullptr && forced[0] == '1'))
    return fail("audio device start-up switched off");
  SilenceAudioLibraryErrors();
  // In place of the sound library's own complaints, one line says why
  // nothing is heard.
  auto no_device = [&fail](std::string text) {
    static std::once_flag told;
    std::call_once(told, [] { DebugOut("[Audio] no sound device: the game runs silent\n"); });
    return fail(std::move(text));
  };
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return no_device(SDL_GetError());
  auto impl = std::make_unique<Impl>();
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  // About 43 ms a period: the device thread wakes once a period, also
  // while nothing plays, and a sound effect starts within a period.
  want.samples = 2048;
  want.callback = &SdlCallback;
  want.userdata = impl.get();
  SDL_AudioSpec have{};
  // The sample format is not among the allowed changes, so the callback can rely on float; rate
  // and channels may come back different and are taken from `have`.
  const SDL_AudioDeviceID device = OpenAudioOutputDevice(
      "mixer", &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device == 0) {
    // Copied before the subsystem shuts down, since later SDL calls can replace the error text.
    std::string text = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return no_device(text);
  }
  impl->device = device;
  impl->channels = have.channels;
  impl->rate = have.freq;
  std::unique_ptr<AudioMixer> mixer(new AudioMixer(std::move(impl)));
  // SDL opens a device paused: the callback starts here, after channels and rate are set.
  SDL_PauseAudioDevice(device, 0);
  return mixer;
}

std::unique_ptr<AudioMixer> AudioMixer::OpenPull(int channels, int rate) {
  auto impl = std::make_unique<Impl>();
  impl->channels = std::max(1, channels);
  impl->rate = std::max(1, rate);
  return std::unique_ptr<AudioMixer>(new AudioMixer(std::move(impl)));
}

int AudioMixer::OutputChannels() const { return m_impl->channels; }
int AudioMixer::OutputRate() const { return m_impl->rate; }

void AudioMixer::SetMasterVolume(float volume) {
  std::lock_guard lock(m_impl->mutex);
  m_impl->master = volume;
}
float AudioMixer::MasterVolume() const {
  std::lock_guard lock(m_impl->mutex);
  return m_impl->master;
}

AudioVoiceId AudioMixer::CreateVoice(const PcmFormat& format) {
  const int bits = format.bits;
  // Samples must be packed: 24-bit stereo needs a block_align of 6. Refusing zero channels also
  // keeps block_align from being 0, which Submit divides by.
  if (format.channels == 0 || format.rate == 0 || (bits != 8 && bits != 16 && bits != 24 && bits != 32) ||
      format.block_align != format.channels * (bits / 8))
    return 0;
  std::lock_guard lock(m_impl->mutex);
  const AudioVoiceId id = m_impl->next_id++;
  Voice& v = m_impl->voices[id];
  v.format = format;
  v.matrix = DefaultMatrix(m_impl->channels, format.channels);
  return id;
}

void AudioMixer::DestroyVoice(AudioVoiceId voice) {
  std::lock_guard lock(m_impl->mutex);
  // Once this returns, the mix no longer reads the voice's buffers and the caller may free them.
  m_impl->voices.erase(voice);
}

bool AudioMixer::Submit(AudioVoiceId voice, const AudioBuffer& buffer) {
  std::lock_guard lock(m_impl->mutex);
  Voice* v = m_impl->Find(voice);
  if (v == nullptr || buffer.data == nullptr) return false;
  // A trailing partial frame is dropped: 10 bytes at 4 a frame are 2 frames.
  const std::uint32_t frames = buffer.bytes / v->format.block_align;
  QueuedBuffer q;
  q.buffer = buffer;
  q.cursor = buffer.play_begin;
  q.play_end = buffer.play_length != 0 ? buffer.play_begin + buffer.play_length : frames;
  if (frames == 0 || buffer.play_begin >= frames || q.play_end > frames || q.play_end <= buffer.play_begin)
    return false;
  if (buffer.loop_count != 0) {
    q.loop_end = buffer.loop_length != 0 ? buffer.loop_begin + buffer.loop_length : q.play_end;
    if (buffer.loop_begin >= q.loop_end || q.loop_end > frames) return false;
    if (g_refuse_loop_before_play && buffer.loop_begin < buffer.play_begin) return false;
    q.loops_left = buffer.loop_count;
  }
  v->queue.push_back(q);
  return true;
}

void AudioMixer::Start(AudioVoiceId voice) {
  std::lock_guard lock(m_impl->mutex);
  if (Voice* v = m_impl->Find(voice)) v->running = true;
}
void AudioMixer::Stop(AudioVoiceId voice) {
  std::lock_guard lock(m_impl->mutex);
  if (Voice* v = m_impl->Find(voice)) v->running = false;
}
void AudioMixer::Flush(AudioVoiceId voice) {
  std::lock_guard lock(m_impl->mutex);
  if (Voice* v = m_impl->Find(voice)) {
    v->queue.clear();
    // The next buffer then begins exactly on its first frame; the running flag is kept.
    v->phase = 0.0;
  }
}

AudioVoiceState AudioMixer::GetState(AudioVoiceId voice) const {
  std::lock_guard lock(m_impl->mutex);
  const Voice* v = m_impl->Find(voice);
  if (v == nullptr) return {};
  // The buffer being played counts as queued until its last frame is used up.
  return {static_cast<std::uint32_t>(v->queue.size()), v->samples_played, v->running};
}

void AudioMixer::SetVolume(AudioVoiceId voice, float volume) {
  std::lock_guard lock(m_impl->mutex);
  if (Voice* v = m_impl->Find(voice)) v->volume = volume;
}
float AudioMixer::GetVolume(AudioVoiceId voice) const {
  std::lock_guard lock(m_impl->mutex);
  const Voice* v = m_impl->Find(voice);
  return v == nullptr ? 0.0f : v->volume;
}

void AudioMixer::SetOutputMatrix(AudioVoiceId voice, const std::vector<float>& matrix) {
  std::lock_guard lock(m_impl->mutex);
  Voice* v = m_impl->Find(voice);
  // A matrix of the wrong size is ignored, as the mix indexes it without a bounds check.
  if (v != nullptr && matrix.size() == v->matrix.size()) v->matrix = matrix;
}
std::vector<float> AudioMixer::GetOutputMatrix(AudioVoiceId voice) const {
  std::lock_guard lock(m_impl->mutex);
  const Voice* v = m_impl->Find(voice);
  return v == nullptr ? std::vector<float>{} : v->matrix;
}
int AudioMixer::VoiceChannels(AudioVoiceId voice) const {
  std::lock_guard lock(m_impl->mutex);
  const Voice* v = m_impl->Find(voice);
  return v == nullptr ? 0 : v->format.channels;
}

void AudioMixer::Pull(float* out, int frames) {
  // On an open device the callback alone advances the voices, so a pull there leaves `out`
  // untouched.
  if (m_impl->device != 0 || out == nullptr || frames <= 0) return;
  std::lock_guard lock(m_impl->mutex);
  m_impl->Mix(out, frames);
}

}  // namespace torvex
