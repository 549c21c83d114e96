// Tempo/pitch processor, fade controller and cue points.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plugin/velaudio/fade_cue.h"
#include "plugin/velaudio/simd_level.h"
#include "plugin/velaudio/tempo_pitch.h"

namespace velaudio {
namespace {

// Checks the audio helpers on synthetic input with hand-computed results, so no media files are
// needed. The tempo tests generate a sine, push it through a processor in chunks and judge the
// collected length and values. The fade and cue tests step time or position by hand, and their
// later expectations depend on state left by earlier calls. The SIMD test passes raw processor
// bits to a function, so its table gives the same results on any machine.
std::vector<float> Sine(int frames, int channels, double freq, int rate) {
  std::vector<float> v(static_cast<std::size_t>(frames) * channels);
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c)
      v[static_cast<std::size_t>(f) * channels + c] = static_cast<float>(0.5 * std::sin(2 * M_PI * freq * f / rate));
  return v;
}

// Feeds `input` in chunks of 1000 frames and collects the output frames.
std::size_t Feed(TempoPitchProcessor* p, const std::vector<float>& input, int channels, std::vector<float>* all) {
  std::vector<float> out;
  const std::size_t frames = input.size() / channels;
  for (std::size_t at = 0; at < frames; at += 1000) {
    const std::size_t n = std::min<std::size_t>(1000, frames - at);
    // Process must leave only this call's frames in out. If it appended to earlier output, the
    // insert below would collect the first chunks repeatedly and the 5000-frame identity check
    // would fail.
    p->Process(input.data() + at * channels, n, &out);
    all->insert(all->end(), out.begin(), out.end());
  }
  return all->size() / channels;
}

TEST(TempoPitch, WindowAndSearchSizes) {
  struct Case {
    int rate, l, r;
  };
  // Sizes are 15 ms and 8 ms of frames, rounded down: 44100 gives 661.5, so 661, and 352.8, so
  // 352. Low rates hit the minimums of 64 and 16: at 1000 Hz the plain results would be 15 and 8.
  for (const Case& c : {Case{48000, 720, 384}, Case{44100, 661, 352}, Case{8000, 120, 64}, Case{4000, 64, 32},
                        Case{1000, 64, 16}}) {
    TempoPitchProcessor p;
    p.Configure(c.rate, 1);
    EXPECT_EQ(p.window_length(), c.l) << c.rate;
    EXPECT_EQ(p.search_range(), c.r) << c.rate;
  }
}

TEST(TempoPitch, IdentityPassesFramesUnchanged) {
  TempoPitchProcessor p;
  p.Configure(48000, 2);
  const auto in = Sine(5000, 2, 440, 48000);
  std::vector<float> all;
  EXPECT_EQ(Feed(&p, in, 2, &all), 5000u);
  EXPECT_EQ(all, in);
}

TEST(TempoPitch, TempoTwoHalvesTheLength) {
  TempoPitchProcessor p;
  p.Configure(48000, 2);
  p.tempo_ratio = 2.0;
  const int l = p.window_length();
  std::vector<float> out;
  const auto first = Sine(l - 1, 2, 440, 48000);
  p.Process(first.data(), static_cast<std::size_t>(l - 1), &out);
  EXPECT_TRUE(out.empty());  // nothing before one window has arrived
  // A fresh processor is needed because p already holds l - 1 frames, which would add to the
  // counted output.
  TempoPitchProcessor q;
  q.Configure(48000, 2);
  q.tempo_ratio = 2.0;
  std::vector<float> all;
  const std::size_t frames = Feed(&q, Sine(10 * l, 2, 440, 48000), 2, &all);
  // The input is 7200 frames, so tempo 2 ideally gives 3600, which is 5 * l. The lower bound of
  // 2880 leaves room for input still buffered when feeding stops, as nothing flushes it.
  EXPECT_GE(frames, static_cast<std::size_t>(4 * l));
  EXPECT_LE(frames, static_cast<std::size_t>(5 * l));
  // The sine peaks at 0.5, so joining windows must not add up to a louder signal.
  for (float v : all) ASSERT_LE(std::fabs(v), 0.51f);
}

TEST(TempoPitch, PitchFactorTwoKeepsTheDuration) {
  TempoPitchProcessor p;
  p.Configure(48000, 1);
  p.pitch_factor = 2.0;  // tempo 1: the stretch runs at 0.5, the resampler halves again
  std::vector<float> all;
  const std::size_t frames = Feed(&p, Sine(48000, 1, 440, 48000), 1, &all);
  EXPECT_NEAR(static_cast<double>(frames), 48000.0, 48000.0 * 0.05);
}

TEST(TempoPitch, HalfPitchWithoutStretchDoublesFrames) {
  TempoPitchProcessor p;
  p.Configure(8000, 1);
  p.pitch_factor = 0.5;
  p.tempo_ratio = 0.5;  // stretch ratio 1: resampler only
  std::vector<float> in(100);
  for (int i = 0; i < 100; ++i) in[i] = static_cast<float>(i);
  std::vector<float> out;
  p.Process(in.data(), 100, &out);
  // Output frame i reads input position i / 2, so 100 frames ideally give 200. The slack allows
  // for frames held back at the end.
  ASSERT_GE(out.size(), 190u);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[2], 1.0f);
  EXPECT_FLOAT_EQ(out[4], 2.0f);
  EXPECT_FLOAT_EQ(out[5], 2.5f);  // interpolated on a straight line
}

TEST(Fade, LinearRampsAndImmediateStarts) {
  FadeController f;
  EXPECT_EQ(f.Dump(),
            "FadeController { mode=None, volume=1.000, elapsed=0, duration=0, finished=false, curve=Linear }");
  EXPECT_EQ(f.StartFadeIn(1000), 1);
  for (float expected : {0.25f, 0.5f, 0.75f}) {
    f.Advance(250);
    EXPECT_FLOAT_EQ(f.Volume(), expected);
  }
  f.Advance(250);
  EXPECT_FLOAT_EQ(f.Volume(), 1.0f);
  EXPECT_FALSE(f.IsActive());
  EXPECT_TRUE(f.finished());

  EXPECT_EQ(f.StartFadeOut(1000), 2);
  f.Advance(500);
  EXPECT_FLOAT_EQ(f.Volume(), 0.5f);
  // Time runs to 1100 of 1000 ms. The volume stops at 0 instead of going negative, while the
  // elapsed value keeps the overshoot.
  f.Advance(600);
  EXPECT_FLOAT_EQ(f.Volume(), 0.0f);
  EXPECT_EQ(f.mode(), FadeMode::kNone);
  EXPECT_NE(f.Dump().find("elapsed=1100"), std::string::npos);

  // A zero or negative duration jumps straight to the final volume and returns 0 instead of the
  // fade's mode number.
  EXPECT_EQ(f.StartFadeOut(0), 0);
  EXPECT_FLOAT_EQ(f.Volume(), 0.0f);
  EXPECT_TRUE(f.finished());
  EXPECT_EQ(f.StartFadeIn(-5), 0);
  EXPECT_FLOAT_EQ(f.Volume(), 1.0f);

  FadeController ease;
  ease.set_curve(FadeCurve::kEaseIn);
  ease.StartFadeIn(1000);
  ease.Advance(500);
  // Halfway, ease-in gives 0.5 * 0.5 = 0.25 and ease-out gives 1 - 0.25 = 0.75.
  EXPECT_FLOAT_EQ(ease.Volume(), 0.25f);
  ease.set_curve(FadeCurve::kEaseOut);
  // Starting again resets the elapsed time; otherwise the next 500 ms would complete the fade.
  ease.StartFadeIn(1000);
  ease.Advance(500);
  EXPECT_FLOAT_EQ(ease.Volume(), 0.75f);
}

TEST(CuePoints, FireOnceInListOrder) {
  CuePointManager m;
  EXPECT_EQ(m.Dump(), "CuePointManager { count=0, pending=0, ids=[] }");
  // Only the negative position is refused: negative ids and several cues at one position are
  // accepted.
  EXPECT_FALSE(m.Add(-1, 5));
  EXPECT_TRUE(m.Add(1500, 7));
  EXPECT_TRUE(m.Add(1500, 8));
  EXPECT_TRUE(m.Add(0, -3));
  std::vector<int> fired;
  auto record = [&](int id) { fired.push_back(id); };
  // A cue fires when the position equals its own, so the one at 0 fires here.
  m.Fire(0, record);
  EXPECT_EQ(fired, std::vector<int>({-3}));
  m.Fire(1500, record);
  EXPECT_EQ(fired, std::vector<int>({-3, 7, 8}));
  m.Fire(1600, record);
  EXPECT_EQ(fired.size(), 3u);
  EXPECT_EQ(m.Dump(), "CuePointManager { count=3, pending=0, ids=[7,8,-3] }");
  m.ResetFired();
  m.Fire(1600, record);
  // After the reset all three cues are due in one call and fire in the order they were added, not
  // by position.
  EXPECT_EQ(fired, std::vector<int>({-3, 7, 8, 7, 8, -3}));
}

TEST(SimdLevel, FromProcessorBits) {
  constexpr unsigned kSse2 = 1u << 26, kMmx = 1u << 23, kAvx = 1u << 28, kOsxsave = 1u << 27;
  constexpr unsigned kAvx2 = 1u << 5, kAvx512f = 1u << 16;
  struct Case {
    unsigned max_leaf, ecx1, edx1, ebx7;
    bool has_xcr0;
    unsigned long long xcr0;
    int level;
  };
  // A level needs both the processor bit and the matching XCR0 state: 0x7 covers AVX, and 0xE7
  // adds the three AVX-512 bits. The first row shows that feature bits are ignored when leaf 1 is
  // unavailable.
  const Case cases[] = {
      {0, kAvx | kOsxsave, kSse2, kAvx2, true, 0xE7, 0},
      {1, 0, kMmx, 0, false, 0, 1},
      {1, 0, kSse2 | kMmx, 0, false, 0, 2},
      {7, kAvx | kOsxsave, kSse2, kAvx2, true, 0x7, 3},
      {7, kAvx | kOsxsave, kSse2, kAvx2 | kAvx512f, true, 0xE7, 4},
      {7, kAvx | kOsxsave, kSse2, kAvx2 | kAvx512f, true, 0x7, 3},  // AVX-512 state not enabled
      {7, kAvx | kOsxsave, kSse2, kAvx2, true, 0x1, 2},             // AVX state not enabled by the OS
      {6, kAvx | kOsxsave, kSse2, kAvx2, true, 0x7, 2},             // no leaf 7
      {7, kAvx, kSse2, kAvx2, false, 0, 2},                         // no OSXSAVE
  };
  for (const Case& c : cases)
    EXPECT_EQ(SimdLevelFromBits(c.max_leaf, c.ecx1, c.edx1, c.ebx7, c.has_xcr0, c.xcr0), c.level)
        << c.max_leaf << " " << c.ebx7 << " " << c.xcr0;
  // The real level depends on the machine running the test, so only agreement is checked.
  EXPECT_EQ(PcmSimdLevel(), CpuDispatcherLevel());
  EXPECT_STREQ(SimdLevelName(3), "AVX2");
  EXPECT_STREQ(SimdLevelName(5), "Unknown");
}

}  // namespace
}  // namespace velaudio
