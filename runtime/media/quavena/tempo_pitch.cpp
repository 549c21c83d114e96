/*
 * Changes the tempo and pitch of PCM music, either for a whole file image in one call
 * (RenderWhole) or piece by piece into a buffer that is already at full size
 * (BgmStreamJob::Render). Both cut the source into blocks and feed them to a TempoPitchProcessor,
 * which turns 16-bit samples into floats, runs the stretcher and converts back. The stretcher
 * holds frames back between calls, so a block rarely yields exactly its own share, and a quarter
 * second of silence is pushed in behind the last block to bring the rest out. The streamed job
 * reports its progress through atomics, while RenderWhole answers only when it is done.
 */
#include "runtime/media/quavena/tempo_pitch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace torvex::QuavenaAudio {
namespace {

constexpr std::uint32_t kStreamBlockFrames = 4096;
constexpr std::uint32_t kWholeBlockFrames = 8192;


}  // namespace

double ClampTempo(double tempo) {
  // The negated test also catches NaN, which std::clamp would hand back unchanged.
  if (!(tempo > 0.0)) tempo = 1.0;
  return std::clamp(tempo, 0.25, 4.0);
}

double ClampSemitones(double semitones) {
  // NaN compares false with both bounds, so the clamp below would let it through.
  if (std::isnan(semitones)) return -24.0;
  return std::clamp(semitones, -24.0, 24.0);
}

TempoPitchProcessor::TempoPitchProcessor() {
  m_core.ties_to_even = false;
  m_core.single_precision_phase = true;
}

void TempoPitchProcessor::Init(std::int32_t rate, std::int32_t channels) { m_core.Configure(rate, channels); }

void TempoPitchProcessor::SetTempoPitch(double tempo, double semitones) {
  m_core.tempo_ratio = ClampTempo(tempo);
  m_core.semitones = ClampSemitones(semitones);
  // Twelve semitones are one octave: 12 gives a factor of 2.0 and -12 gives 0.5. Zero takes
  // exactly 1.0 without calling pow.
  m_core.pitch_factor = m_core.semitones != 0.0 ? std::pow(2.0, m_core.semitones / 12.0) : 1.0;
}

void TempoPitchProcessor::Process(const float* input, std::int32_t frames, std::vector<float>* out) {
  // A negative count becomes 0 here; cast directly it would turn into a huge size.
  m_core.Process(input, frames > 0 ? static_cast<std::size_t>(frames) : 0, out);
}

std::size_t TempoPitchProcessor::ProcessInt16(const std::int16_t* input, std::uint32_t frames,
                                              std::vector<std::int16_t>* out) {
  // Without a window length the stretcher has not been configured, so it is set to 48000 Hz
  // stereo. The input must then hold two samples per frame, because the sample count below uses
  // the stretcher's channel count.
  if (m_core.window_length() <= 0) m_core.Configure(48000, 2);
  const std::size_t samples = static_cast<std::size_t>(frames) * static_cast<std::size_t>(m_core.channels());
  m_float_in.resize(samples);
  // The scale is a power of two, so the conversion is exact: -32768 becomes -1.0 and 16384 becomes
  // 0.5.
  for (std::size_t i = 0; i < samples; ++i) m_float_in[i] = static_cast<float>(input[i]) * (1.0f / 32768.0f);
  m_core.Process(m_float_in.data(), frames, &m_float_out);
  out->resize(m_float_out.size());
  for (std::size_t i = 0; i < m_float_out.size(); ++i) {
    // Full scale +1.0 would give 32768, one more than int16 holds, and casting an out-of-range
    // float is undefined, so the clamp has to come before the cast.
    const float v = std::clamp(m_float_out[i] * 32768.0f, -32768.0f, 32767.0f);
    (*out)[i] = static_cast<std::int16_t>(std::nearbyint(v));
  }
  return out->size();
}

bool RenderWhole(const BgmRenderSettings& settings, std::vector<std::uint8_t>* image, std::uint32_t* sample_bytes) {
  const PcmFormat& f = settings.format;
  const std::vector<std::uint8_t>& src = settings.image;
  // With nothing to change, or with samples that are not whole bytes wide, the image goes out
  // exactly as it came in.
  if (src.empty() || settings.sample_bytes == 0 || (settings.tempo == 1.0f && settings.pitch == 0.0f) ||
      f.bits % 8 != 0 || f.channels == 0) {
    *image = src;
    *sample_bytes = settings.sample_bytes;
    return true;
  }
  // Never read past the image, whatever the header claimed.
  const std::uint32_t offset = std::min<std::uint32_t>(settings.data_offset, static_cast<std::uint32_t>(src.size()));
  // The offset is already limited to the image size, so the subtraction cannot wrap. An image of
  // 1000 bytes with offset 44 and a claimed 2000 sample bytes gives 956, which is 239 frames of 4
  // bytes.
  const std::uint32_t bytes = std::min<std::uint32_t>(settings.sample_bytes, static_cast<std::uint32_t>(src.size()) - offset);
  const std::uint32_t frame_bytes = static_cast<std::uint32_t>(f.channels) * (f.bits / 8u);
  // A width of 0 bits passes the check above and makes the frame size 0; it then ends in the empty
  // result below instead of a division by zero.
  const std::uint32_t frames = frame_bytes > 0 ? bytes / frame_bytes : 0;
  if (frames == 0) {
    image->clear();
    *sample_bytes = 0;
    return true;
  }
  const std::uint8_t* data = src.data() + offset;
  // The header is copied as it stands, so the new data length is reported through `sample_bytes`
  // alone.
  image->assign(src.begin(), src.begin() + offset);
  if (f.bits == 16 && f.rate > 0) {
    TempoPitchProcessor processor;
    processor.Init(static_cast<std::int32_t>(f.rate), f.channels);
    processor.SetTempoPitch(settings.tempo, settings.pitch);
    // Uses the same clamped tempo as the processor. 480000 frames at tempo 1.5 give 320000; a
    // fraction is cut off.
    const auto out_frames = static_cast<std::uint32_t>(frames / ClampTempo(settings.tempo));
    const std::size_t ch = f.channels;
    std::vector<std::int16_t> block, produced, collected;
    collected.reserve(static_cast<std::size_t>(out_frames) * ch + ch * 8192);
    for (std::uint32_t at = 0; at < frames; at += kWholeBlockFrames) {
      const std::uint32_t n = std::min(kWholeBlockFrames, frames - at);
      block.resize(n * ch);
      std::memcpy(block.data(), data + static_cast<std::size_t>(at) * frame_bytes, static_cast<std::size_t>(n) * frame_bytes);
      processor.ProcessInt16(block.data(), n, &produced);
      collected.insert(collected.end(), produced.begin(), produced.end());
    }
    block.assign(static_cast<std::size_t>(f.rate / 4) * ch, 0);
    processor.ProcessInt16(block.data(), f.rate / 4, &produced);
    collected.insert(collected.end(), produced.begin(), produced.end());
    // Cuts the surplus of the silence or pads with zeros, so the length is exactly `out_frames`
    // however much the stretcher delivered.
    collected.resize(static_cast<std::size_t>(out_frames) * ch, 0);
    const std::size_t head = image->size();
    image->resize(head + collected.size() * 2);
    std::memcpy(image->data() + head, collected.data(), collected.size() * 2);
    *sample_bytes = frame_bytes * out_frames;
    return true;
  }
  const double step = settings.tempo > 0.0f ? settings.tempo : 1.0;
  const auto n = static_cast<std::uint32_t>(frames / step);
  if (n == 0) {
    image->clear();
    *sample_bytes = 0;
    return true;
  }
  image->reserve(offset + static_cast<std::size_t>(n) * frame_bytes);
  for (std::uint32_t i = 0; i < n; ++i) {
    // Output frame i copies source frame i * step, rounded down: a step of 1.5 reads 0, 1, 3, 4,
    // 6. The minimum keeps rounding from reaching past the last frame.
    const std::uint32_t from = std::min(static_cast<std::uint32_t>(i * step), frames - 1);
    const std::uint8_t* p = data + static_cast<std::size_t>(from) * frame_bytes;
    image->insert(image->end(), p, p + frame_bytes);
  }
  *sample_bytes = frame_bytes * n;
  return true;
}

// Makes two passes over the source with one processor: first the tail, which is what
// `frames_rendered` counts, then the head. Each release store comes after the samples it
// announces, so a reader that loads the counter with acquire finds those frames written.
// `out_start_frame` must not exceed `out_frames`, since the differences are unsigned.
void BgmStreamJob::Render() {
  const std::size_t ch = channels;
  // No frame can be sized here, so the job ends at once, but still as complete so that nobody
  // waits for it.
  if (ch == 0 || rate == 0) {
    complete.store(1, std::memory_order_release);
    return;
  }
  const std::uint32_t silence_frames = rate / 4;
  const std::vector<std::int16_t> silence(static_cast<std::size_t>(silence_frames) * ch, 0);
  const std::size_t frame_bytes = ch * 2;
  const std::uint8_t* in = source.data() + source_offset;
  std::uint8_t* out = output.data() + output_offset;
  TempoPitchProcessor processor;
  processor.Init(static_cast<std::int32_t>(rate), static_cast<std::int32_t>(ch));
  processor.SetTempoPitch(tempo, pitch);
  std::vector<std::int16_t> block, produced;
  auto read_block = [&](std::uint32_t at) {
    // The last block is shorter. Callers keep `at` below `source_frames`, otherwise the unsigned
    // subtraction would wrap.
    const std::uint32_t n = std::min(kStreamBlockFrames, source_frames - at);
    block.resize(n * ch);
    std::memcpy(block.data(), in + at * frame_bytes, n * frame_bytes);
    return n;
  };

  // The tail: from the start position to the end of the song.
  std::uint32_t o = out_start_frame;
  auto place_tail = [&]() {
    const std::uint32_t got = static_cast<std::uint32_t>(produced.size() / ch);
    const std::uint32_t n = std::min(out_frames - o, got);
    if (n == 0) return;  // nothing produced yet: the buffer may have no storage
    std::memcpy(out + static_cast<std::size_t>(o) * frame_bytes, produced.data(), n * frame_bytes);
    o += n;
  };
  for (std::uint32_t at = in_start_frame; at < source_frames; at += kStreamBlockFrames) {
    if (o >= out_frames) break;
    // A cancelled job leaves without setting `complete`.
    if (cancel.load(std::memory_order_acquire) != 0) return;
    const std::uint32_t n = read_block(at);
    processor.ProcessInt16(block.data(), n, &produced);
    place_tail();
    frames_rendered.store(o - out_start_frame, std::memory_order_release);
  }
  processor.ProcessInt16(silence.data(), silence_frames, &produced);
  place_tail();
  // Counts the whole tail even if the silence brought out less; frames not reached keep what the
  // output buffer held before.
  frames_rendered.store(out_frames - out_start_frame, std::memory_order_release);
  tail_done.store(1, std::memory_order_release);

  // The head: from the song's start up to the start position, and on into
  // the seam that is crossfaded over the start of the tail.
  if (out_start_frame > 0) {
    // Starts the stretcher afresh, so that nothing left over from the end of the song leaks into
    // its beginning.
    processor.Init(static_cast<std::int32_t>(rate), static_cast<std::int32_t>(ch));
    processor.SetTempoPitch(tempo, pitch);
    // A fiftieth of a second, 960 frames at 48000 Hz, or the whole tail if that is shorter.
    const std::uint32_t seam_frames = std::min(out_frames - out_start_frame, rate / 50);
    const std::uint32_t head_end = out_start_frame + seam_frames;
    seam.clear();
    seam.reserve(static_cast<std::size_t>(seam_frames) * ch);
    std::uint32_t j = 0;
    auto place_head = [&]() {
      const std::uint32_t got = static_cast<std::uint32_t>(produced.size() / ch);
      // `j` counts output frames across blocks. With a start of 48000 and a seam of 960, frames 0
      // to 47999 go to the output and 48000 to 48959 to `seam`, so the finished tail is never
      // overwritten.
      for (std::uint32_t k = 0; k < got && j < head_end; ++k, ++j) {
        const std::int16_t* frame = produced.data() + static_cast<std::size_t>(k) * ch;
        if (j < out_start_frame) {
          std::memcpy(out + static_cast<std::size_t>(j) * frame_bytes, frame, frame_bytes);
        } else {
          seam.insert(seam.end(), frame, frame + ch);
        }
      }
    };
    for (std::uint32_t at = 0; at < source_frames && j < head_end; at += kStreamBlockFrames) {
      if (cancel.load(std::memory_order_acquire) != 0) return;
      const std::uint32_t n = read_block(at);
      processor.ProcessInt16(block.data(), n, &produced);
      place_head();
    }
    // The silence is needed only when the source ran out before the seam was full.
    if (j < head_end) {
      processor.ProcessInt16(silence.data(), silence_frames, &produced);
      place_head();
    }
  }
  // Has to stay the last write: its release order is what makes the head and `seam` visible to the
  // thread that sees the flag.
  complete.store(1, std::memory_order_release);
}

}  // namespace torvex::QuavenaAudio
