// The tempo and pitch processor and the two render procedures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <vector>

#include "runtime/media/quavena/tempo_pitch.h"

namespace torvex {
namespace {

using QuavenaAudio::BgmRenderSettings;
using QuavenaAudio::BgmStreamJob;
using QuavenaAudio::RenderWhole;
using QuavenaAudio::TempoPitchProcessor;

// Checks the tempo and pitch processor by what comes out of it, then the render of a whole song
// and the render of a stream job that starts in the middle of one. The processor tests push
// made-up signals through in blocks, with silence behind them to bring out what is held back, and
// judge length, strongest frequency or exact samples. The render tests compare sizes and headers.
// The stream tests go further and demand the same samples as a second processor run by Reference,
// so its feeding and its flush have to keep matching the job's.
constexpr double kPi = 3.14159265358979323846;

// Frequency of the strongest bin of a Hann-windowed power-of-two FFT over the
// middle of a mono signal.
double PeakFrequency(const std::vector<float>& mono, int rate) {
  // Takes the largest power of two that fits, up to 32768, so the input must hold at least one
  // sample. A bin is rate / n wide: 1.35 Hz at 44100, well inside the 4.4 and 8.8 Hz the tests
  // allow.
  std::size_t n = 1;
  while (n * 2 <= mono.size() && n < 32768) n *= 2;
  const std::size_t from = (mono.size() - n) / 2;
  std::vector<std::complex<double>> a(n);
  for (std::size_t i = 0; i < n; ++i)
    a[i] = mono[from + i] * (0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / static_cast<double>(n)));
  // Puts the samples in bit-reversed order, which the in-place passes below need. j counts with
  // its bits mirrored, and i < j swaps each pair only once: for n = 8, index 1 trades with 4 and 3
  // with 6.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Each pass joins pairs of half-length transforms into one of length len. u and v are copies,
  // because both slots they come from are overwritten.
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2.0 * kPi / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1.0;
      for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
  std::size_t best = 1;
  // Bin 0 is the constant offset and is left out, as is the upper half, which mirrors the lower
  // one for real input.
  for (std::size_t k = 1; k < n / 2; ++k)
    if (std::abs(a[k]) > std::abs(a[best])) best = k;
  return static_cast<double>(best) * rate / static_cast<double>(n);
}

// Interleaved sine of amplitude 0.5 with the same value on every channel, so one channel can be
// judged for all.
std::vector<float> Sine(int rate, int channels, int frames, double hz) {
  std::vector<float> out(static_cast<std::size_t>(frames) * channels);
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c)
      out[static_cast<std::size_t>(f) * channels + c] = static_cast<float>(0.5 * std::sin(2.0 * kPi * hz * f / rate));
  return out;
}

// Feeds `input` in blocks of `block` frames and then a quarter second of
// silence; everything that came out.
std::vector<float> Feed(TempoPitchProcessor* p, const std::vector<float>& input, int channels, int rate,
                       int block) {
  std::vector<float> all, out;
  const int frames = static_cast<int>(input.size()) / channels;
  for (int at = 0; at < frames; at += block) {
    p->Process(input.data() + static_cast<std::size_t>(at) * channels, std::min(block, frames - at), &out);
    // Process replaces the contents of out on each call, so the block's frames are gathered before
    // the next one.
    all.insert(all.end(), out.begin(), out.end());
  }
  // The processor may hold frames back until more input arrives; the silence pushes them out, and
  // adds its own share to the length the tests expect.
  const std::vector<float> silence(static_cast<std::size_t>(rate / 4) * channels, 0.0f);
  p->Process(silence.data(), rate / 4, &out);
  all.insert(all.end(), out.begin(), out.end());
  return all;
}

TEST(TempoPitchProcessor, SegmentAndSearchLengthsAndClamps) {
  struct Case {
    int rate, n, r;
  };
  // The expected values fit 15 ms and 8 ms of the rate, cut to whole frames: 44100 gives 661.5 and
  // 352.8, so 661 and 352. At 3000 the segment would be 45, and the least length 64 takes over
  // while the radius stays 24. Rate 0 gives the lengths of 48000.
  for (const Case& c : {Case{44100, 661, 352}, Case{48000, 720, 384}, Case{8000, 120, 64}, Case{3000, 64, 24},
                        Case{0, 720, 384}}) {
    TempoPitchProcessor p;
    p.Init(c.rate, 2);
    EXPECT_EQ(p.SegmentLength(), c.n) << c.rate;
    EXPECT_EQ(p.SearchRadius(), c.r) << c.rate;
  }
  struct Setting {
    double tempo, semitones, want_tempo, want_semitones;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Zero, negative and NaN tempos count as 1, others are held between 0.25 and 4. Semitones are
  // held between -24 and 24, and a NaN there ends at the lower limit, not at 0.
  for (const Setting& s : {Setting{0, 0, 1, 0}, Setting{-2, 0, 1, 0}, Setting{10, 0, 4, 0}, Setting{0.1, 0, 0.25, 0},
                           Setting{nan, 30, 1, 24}, Setting{1, -30, 1, -24}, Setting{1, nan, 1, -24}}) {
    TempoPitchProcessor p;
    p.SetTempoPitch(s.tempo, s.semitones);
    EXPECT_EQ(p.Tempo(), s.want_tempo) << s.tempo;
    EXPECT_EQ(p.Semitones(), s.want_semitones) << s.semitones;
  }
  TempoPitchProcessor p;
  p.SetTempoPitch(1, 12);
  EXPECT_DOUBLE_EQ(p.PitchRatio(), 2.0);
  p.SetTempoPitch(1, 0);
  // Compared exactly, unlike the octave above: no shift must mean a ratio of precisely 1.
  EXPECT_EQ(p.PitchRatio(), 1.0);
}

TEST(TempoPitchProcessor, NormalSettingsPassFramesThrough) {
  TempoPitchProcessor p;
  // Three channels, so a path that assumes mono or stereo would show.
  p.Init(8000, 3);
  p.SetTempoPitch(1.0, 0.0);
  std::vector<float> input(3 * 1001);
  for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<float>(std::sin(0.37 * i));
  std::vector<float> all, out;
  // 1001 is ten blocks of 97 and a last one of 31, so a short final block is covered too.
  for (int at = 0; at < 1001; at += 97) {
    p.Process(input.data() + at * 3, std::min(97, 1001 - at), &out);
    ASSERT_EQ(out.size(), static_cast<std::size_t>(std::min(97, 1001 - at)) * 3) << "ready at once";
    all.insert(all.end(), out.begin(), out.end());
  }
  // Bit for bit the input, so neutral settings must bypass both the stretch and the resampler.
  EXPECT_EQ(all, input);
}

// A tempo of 1 with a pitch ratio of 2 needs both stages: the resampler alone would halve the
// length.
TEST(TempoPitchProcessor, OctaveUpKeepsLengthAndDoublesFrequency) {
  constexpr int kRate = 44100;
  const std::vector<float> input = Sine(kRate, 2, kRate * 2, 440.0);
  TempoPitchProcessor p;
  p.Init(kRate, 2);
  p.SetTempoPitch(1.0, 12.0);
  const std::vector<float> out = Feed(&p, input, 2, kRate, 4096);
  const double frames = static_cast<double>(out.size()) / 2;
  // The flush adds at most the quarter second of silence, itself kept in time.
  const double expected = kRate * 2 + kRate / 4;
  EXPECT_NEAR(frames, expected, expected * 0.01);
  std::vector<float> left(out.size() / 2);
  for (std::size_t i = 0; i < left.size(); ++i) left[i] = out[i * 2];
  // Cuts off the part that came from the silence, so that the spectrum is taken over the tone.
  left.resize(kRate * 2);
  EXPECT_NEAR(PeakFrequency(left, kRate), 880.0, 8.8);
}

// The resampler keeps its position and the frames around it between calls:
// its output does not depend on how the input was cut into blocks.
TEST(TempoPitchProcessor, ResampledOutputIsTheSameForAnyBlockSize) {
  constexpr int kRate = 44100;
  for (const int channels : {1, 2}) {
    std::vector<float> input(static_cast<std::size_t>(kRate / 4) * channels);
    // The index counts samples and not frames, so in stereo the two channels carry different
    // values, and a mix-up that depends on the block size would show.
    for (std::size_t i = 0; i < input.size(); ++i)
      input[i] = static_cast<float>(std::sin(0.37 * static_cast<double>(i)) * 0.6 + 0.01 * static_cast<double>(i % 7));
    std::vector<std::vector<float>> outs;
    // One frame at a time is the hardest case: the frames around each output position then arrive
    // in separate calls.
    for (const int block : {1, 5, 333, 4096}) {
      TempoPitchProcessor p;
      p.Init(kRate, channels);
      p.SetTempoPitch(std::pow(2.0, 7.0 / 12.0), 7.0);  // a fifth up at the same length: the resampler alone
      outs.push_back(Feed(&p, input, channels, kRate, block));
    }
    // A fifth up reads 1.4983 input frames per output frame.
    EXPECT_NEAR(static_cast<double>(outs[0].size()) / channels, (kRate / 4 + kRate / 4) / 1.4983, 4.0);
    // Exact equality, as the same arithmetic must run on the same frames however they arrive. Each
    // run takes 11025 frames of signal and 11025 of silence and gives about 14717.
    for (std::size_t k = 1; k < outs.size(); ++k) EXPECT_EQ(outs[k], outs[0]) << channels << " channels, case " << k;
  }
}

TEST(TempoPitchProcessor, DoubleTempoHalvesTheFramesAtTheSamePitch) {
  constexpr int kRate = 44100;
  const std::vector<float> input = Sine(kRate, 1, kRate * 2, 440.0);
  TempoPitchProcessor p;
  p.Init(kRate, 1);
  p.SetTempoPitch(2.0, 0.0);
  const std::vector<float> out = Feed(&p, input, 1, kRate, 4096);
  // 88200 frames of tone and 11025 of silence at double tempo make 49612.5 frames, with 1% allowed
  // either way.
  const double expected = (kRate * 2 + kRate / 4) / 2.0;
  EXPECT_NEAR(static_cast<double>(out.size()), expected, expected * 0.01);
  // The tone fills about the first 44100 output frames; what follows is the silence.
  std::vector<float> head(out.begin(), out.begin() + kRate);
  EXPECT_NEAR(PeakFrequency(head, kRate), 440.0, 4.4);
}

TEST(TempoPitchProcessor, SixteenBitOutputSaturates) {
  // A full-scale square wave overshoots in the resampler; tempo equal to the
  // pitch ratio leaves the stretch off.
  const double ratio = std::pow(2.0, 1.0 / 12.0);
  std::vector<std::int16_t> pcm(4000);
  std::vector<float> as_float(pcm.size());
  for (std::size_t i = 0; i < pcm.size(); ++i) {
    pcm[i] = (i / 5) % 2 == 0 ? std::int16_t{32767} : std::int16_t{-32768};
    // Divides by 32768, the factor used to check the output below, so both processors start from
    // the same values.
    as_float[i] = static_cast<float>(pcm[i]) / 32768.0f;
  }
  TempoPitchProcessor a, b;
  // Each processor keeps state between calls, so the 16-bit path and the float path get one each
  // with equal settings.
  for (TempoPitchProcessor* p : {&a, &b}) {
    p->Init(8000, 1);
    p->SetTempoPitch(ratio, 1.0);
  }
  std::vector<std::int16_t> out;
  std::vector<float> reference;
  const std::size_t count = a.ProcessInt16(pcm.data(), 4000, &out);
  EXPECT_EQ(count, out.size());
  b.Process(as_float.data(), 4000, &reference);
  ASSERT_EQ(out.size(), reference.size());
  // About 3775 frames are due from 4000 at this ratio; the check keeps the loop below from passing
  // on next to nothing.
  ASSERT_GT(out.size(), 3000u);
  int high = 0, low = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // 1.0 stands for 32768, one more than 16 bits can hold; without the limit it would wrap to the
    // loudest negative value.
    if (reference[i] >= 1.0f) {
      ++high;
      EXPECT_EQ(out[i], 32767) << i;
    } else if (reference[i] <= -1.0f) {
      ++low;
      EXPECT_EQ(out[i], -32768) << i;
    } else {
      // The limit comes before the rounding: 0.99999 scales to 32767.67, which would round up out
      // of range.
      EXPECT_EQ(out[i], static_cast<std::int16_t>(std::nearbyint(std::clamp(reference[i] * 32768.0f, -32768.0f, 32767.0f))))
          << i;
    }
  }
  // If the resampler did not overshoot in both directions, the saturation would not have been
  // tested at all.
  EXPECT_GT(high, 0);
  EXPECT_GT(low, 0);
}

// Fills the header with a byte value that no test sample uses, so a header that was moved or
// cleared stands out.
std::vector<std::uint8_t> Image(std::size_t header, const std::vector<std::uint8_t>& samples) {
  std::vector<std::uint8_t> image(header + samples.size(), 0xAB);
  std::copy(samples.begin(), samples.end(), image.begin() + static_cast<std::ptrdiff_t>(header));
  return image;
}

TEST(RenderWhole, OtherWidthsTakeTheNearestEarlierFrame) {
  BgmRenderSettings s;
  s.format = {2, 8000, 8, 2, 16000};
  std::vector<std::uint8_t> samples;
  // Frame f holds f on the left and 100 + f on the right, so each output byte tells which frame
  // and channel it came from.
  for (int f = 0; f < 9; ++f) samples.insert(samples.end(), {static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(100 + f)});
  s.image = Image(44, samples);
  s.data_offset = 44;
  s.sample_bytes = 18;
  s.tempo = 2.0f;
  s.pitch = 5.0f;
  std::vector<std::uint8_t> image;
  std::uint32_t bytes = 0;
  ASSERT_TRUE(RenderWhole(s, &image, &bytes));
  EXPECT_EQ(bytes, 8u);
  // 9 / 2 gives 4 whole frames, and output frame i reads source frame 2 * i. The pitch of 5 has no
  // effect at this sample width.
  EXPECT_EQ(image, Image(44, {0, 100, 2, 102, 4, 104, 6, 106})) << "every second frame, pitch unchanged";

  s.tempo = 1.0f;
  s.pitch = 0.0f;
  ASSERT_TRUE(RenderWhole(s, &image, &bytes));
  EXPECT_EQ(image, s.image);
  EXPECT_EQ(bytes, 18u);

  s.tempo = 0.75f;  // no clamp on this path: 9 / 0.75 = 12 frames
  ASSERT_TRUE(RenderWhole(s, &image, &bytes));
  EXPECT_EQ(bytes, 24u);
  // The last of the 12 frames starts 22 bytes into the samples and reads source position 11 * 0.75
  // = 8.25, so frame 8.
  EXPECT_EQ(std::vector<std::uint8_t>(image.begin() + 44 + 22, image.end()), (std::vector<std::uint8_t>{8, 108}));

  // Too little for one frame still counts as success, but the result is wholly empty, without even
  // the header.
  s.sample_bytes = 1;  // less than a frame
  ASSERT_TRUE(RenderWhole(s, &image, &bytes));
  EXPECT_TRUE(image.empty());
  EXPECT_EQ(bytes, 0u);
}

// Expects samples between -1 and 1, since a larger value would not fit 16 bits after scaling. The
// header is filler bytes.
std::vector<std::uint8_t> Pcm16Image(const std::vector<float>& samples, std::size_t header) {
  std::vector<std::uint8_t> bytes(header + samples.size() * 2, 0x11);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto v = static_cast<std::int16_t>(std::lrint(samples[i] * 32767.0f));
    std::memcpy(bytes.data() + header + i * 2, &v, 2);
  }
  return bytes;
}

TEST(RenderWhole, SixteenBitLengthFollowsTheClampedTempo) {
  BgmRenderSettings s;
  s.format = {2, 8000, 16, 4, 32000};
  // A header of 46 bytes instead of the usual 44, so that a render that ignores data_offset would
  // fail.
  s.image = Pcm16Image(Sine(8000, 2, 8000, 300.0), 46);
  s.data_offset = 46;
  s.sample_bytes = 8000 * 4;
  struct Case {
    float tempo, pitch;
    std::uint32_t frames;
  };
  // On the 16-bit path the tempo is limited: 8 acts as 4 and gives 8000 / 4 = 2000 frames, and 0
  // acts as 1. The pitch never changes the length.
  for (const Case& c : {Case{2.0f, 0.0f, 4000}, Case{0.5f, 3.0f, 16000}, Case{8.0f, 0.0f, 2000}, Case{0.0f, -7.0f, 8000}}) {
    s.tempo = c.tempo;
    s.pitch = c.pitch;
    std::vector<std::uint8_t> image;
    std::uint32_t bytes = 0;
    ASSERT_TRUE(RenderWhole(s, &image, &bytes));
    // The frame count is exact here, with none of the slack the processor tests allow.
    EXPECT_EQ(bytes, c.frames * 4) << c.tempo;
    ASSERT_EQ(image.size(), 46 + bytes);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 46, s.image.begin())) << "header kept";
  }
}

// A stream job over the 16-bit image, set up as the engine does.
void SetUpJob(BgmStreamJob* job, const std::vector<std::uint8_t>& image, std::uint32_t offset, std::uint32_t rate,
              std::uint32_t channels, float tempo, float pitch, std::uint32_t out_start) {
  job->source = image;
  job->source_offset = job->output_offset = offset;
  job->source_frames = static_cast<std::uint32_t>((image.size() - offset) / (channels * 2));
  job->rate = rate;
  job->channels = channels;
  job->tempo = tempo;
  job->pitch = pitch;
  job->out_frames = static_cast<std::uint32_t>(job->source_frames / tempo);
  job->out_start_frame = out_start;
  // Maps the start in the output back to the source: frame 6000 at tempo 1.5 is source frame 9000.
  // The limit keeps the start on a real frame when it lies close to the end.
  job->in_start_frame = std::min(job->source_frames - 1, static_cast<std::uint32_t>(out_start * tempo));
  // The output has its full size from the start and is zeroed, so whatever the render leaves out
  // reads as silence.
  job->output.assign(offset + static_cast<std::size_t>(job->out_frames) * channels * 2, 0);
  std::copy(image.begin(), image.begin() + offset, job->output.begin());
}

// The processor's 16-bit output for source frames [from, to) and the flush.
std::vector<std::int16_t> Reference(const std::vector<std::uint8_t>& image, std::uint32_t offset,
                                    std::uint32_t channels, std::uint32_t rate, float tempo, float pitch,
                                    std::uint32_t from, std::uint32_t to) {
  TempoPitchProcessor p;
  p.Init(static_cast<std::int32_t>(rate), static_cast<std::int32_t>(channels));
  p.SetTempoPitch(tempo, pitch);
  std::vector<std::int16_t> in((to - from) * channels), all, out;
  std::memcpy(in.data(), image.data() + offset + from * channels * 2, in.size() * 2);
  // A fresh processor gets blocks of 4096 frames, the last one shorter, and its output runs on
  // without a break across them.
  for (std::uint32_t at = 0; at < to - from; at += 4096) {
    p.ProcessInt16(in.data() + at * channels, std::min<std::uint32_t>(4096, to - from - at), &out);
    all.insert(all.end(), out.begin(), out.end());
  }
  const std::vector<std::int16_t> silence(rate / 4 * channels, 0);
  p.ProcessInt16(silence.data(), rate / 4, &out);
  all.insert(all.end(), out.begin(), out.end());
  return all;
}

std::vector<std::int16_t> OutputFrames(const BgmStreamJob& job, std::uint32_t from, std::uint32_t to) {
  std::vector<std::int16_t> out((to - from) * job.channels);
  std::memcpy(out.data(), job.output.data() + job.output_offset + from * job.channels * 2, out.size() * 2);
  return out;
}

TEST(BgmStreamJobRender, TailThenHeadAndSeam) {
  constexpr std::uint32_t kRate = 8000;
  const std::vector<std::uint8_t> image = Pcm16Image(Sine(kRate, 2, kRate * 3, 250.0), 44);
  struct Case {
    float tempo, pitch;
    std::uint32_t out_start;
  };
  // The source has 24000 frames. Tempo 1.5 makes 16000 of them, 0.5 makes 48000 and 2 makes 12000;
  // in the last case a start at 11990 leaves a tail of only ten frames.
  for (const Case& c : {Case{1.5f, 2.0f, 6000}, Case{0.5f, 0.0f, 0}, Case{2.0f, -3.0f, 11990}}) {
    SCOPED_TRACE(c.out_start);
    BgmStreamJob job;
    SetUpJob(&job, image, 44, kRate, 2, c.tempo, c.pitch, c.out_start);
    // Runs on the test's own thread and returns when the work is over, so the job can be read
    // right away.
    job.Render();
    EXPECT_EQ(job.tail_done.load(), 1);
    EXPECT_EQ(job.complete.load(), 1);
    // Counts only the tail, from the start frame to the end, and not the head rendered after it.
    EXPECT_EQ(job.frames_rendered.load(), job.out_frames - job.out_start_frame);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 44, job.output.begin())) << "header kept";
    // From the out start frame: the continuous render of the song's tail.
    std::vector<std::int16_t> tail = Reference(image, 44, 2, kRate, c.tempo, c.pitch, job.in_start_frame, job.source_frames);
    // The processor's output is cut to the room left in the song, or filled up with zeros if it
    // falls short.
    tail.resize((job.out_frames - job.out_start_frame) * 2, 0);
    EXPECT_EQ(OutputFrames(job, job.out_start_frame, job.out_frames), tail);
    // With a start at frame 0 there is no head, and so nothing to join.
    if (c.out_start == 0) {
      EXPECT_TRUE(job.seam.empty());
      continue;
    }
    // Before it the head, and the head's continuation (at most 20 ms) in the seam.
    const std::vector<std::int16_t> head = Reference(image, 44, 2, kRate, c.tempo, c.pitch, 0, job.source_frames);
    EXPECT_EQ(OutputFrames(job, 0, job.out_start_frame),
              std::vector<std::int16_t>(head.begin(), head.begin() + job.out_start_frame * 2));
    // 8000 / 50 is 160 frames, but the last case has only ten after its start, so its seam is ten
    // frames long. The tail already holds its own samples there, which is why the head's
    // continuation is kept apart.
    const std::uint32_t seam = std::min(job.out_frames - job.out_start_frame, kRate / 50);
    EXPECT_EQ(job.seam, std::vector<std::int16_t>(head.begin() + job.out_start_frame * 2,
                                                  head.begin() + (job.out_start_frame + seam) * 2));
  }
}

TEST(BgmStreamJobRender, CancelLeavesTheDoneFlagsClear) {
  const std::vector<std::uint8_t> image = Pcm16Image(Sine(8000, 1, 20000, 250.0), 44);
  BgmStreamJob job;
  SetUpJob(&job, image, 44, 8000, 1, 1.25f, 0.0f, 100);
  // Set before the render begins, so the job has to look at the flag before it reports any
  // progress.
  job.cancel = 1;
  job.Render();
  EXPECT_EQ(job.tail_done.load(), 0);
  EXPECT_EQ(job.complete.load(), 0);
  EXPECT_EQ(job.frames_rendered.load(), 0u);
}

}  // namespace
}  // namespace torvex
