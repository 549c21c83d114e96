// VorbisDecoder on files made by sox and oggenc: loop tags, loop points and
// wrapping, 16-bit output against oggdec, chained streams, damaged input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>

#include "platform/text.h"
#include "tests/plugin/velaudio/log_capture.h"
#include "plugin/velaudio/vorbis_decoder.h"
#include "tests/plugin/velaudio/media_tools.h"

namespace velaudio::test {
namespace {


std::u16string Wide(const std::string& s) { return torvex::Utf8ToWide(s); }

class VorbisDecoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new TempDir();
    ASSERT_TRUE(MakeSineOgg(s_dir->File("stereo.ogg"), 44100, 2, 50000));
    ASSERT_TRUE(MakeSineOgg(s_dir->File("mono.ogg"), 22050, 1, 30000));
    ASSERT_TRUE(MakeSineOgg(s_dir->File("tagged.ogg"), 44100, 1, 50000,
                            {"LOOPSTART=1000", "LOOPLENGTH=500", "LOOPEND=1200"}));
  }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }
  static std::string File(const std::string& name) { return s_dir->File(name); }

  static std::vector<float> DecodeAll(VorbisDecoder* d) {
    std::vector<float> all, chunk;
    while (d->DecodeFloat(&chunk, 8192)) all.insert(all.end(), chunk.begin(), chunk.end());
    return all;
  }

  /// Every sample of stereo.ogg, decoded straight through.
  static std::vector<float> StereoSamples() {
    VorbisDecoder ref;
    EXPECT_TRUE(ref.Load(Wide(File("stereo.ogg"))));
    return DecodeAll(&ref);
  }
  /// stereo.ogg with the loop [1000, 1500) switched on.
  static void LoadStereoLooped(VorbisDecoder* d) {
    ASSERT_TRUE(d->Load(Wide(File("stereo.ogg"))));
    ASSERT_TRUE(d->SetLoopPoints(1000, 1500));
    d->set_loop_enabled(true);
  }

  static TempDir* s_dir;
};

TempDir* VorbisDecoderTest::s_dir = nullptr;

TEST(LoopTagParse, AcceptsAndRefuses) {
  struct Case {
    const char* text;
    std::int64_t start;
  };
  const Case cases[] = {
      {"LOOPSTART=44100", 44100},
      {"loop_start = 44100", 44100},
      {"LoopStart=+44100\r\n", 44100},
      {"LOOPSTART = +1000 ", 1000},
      {"LOOPSTART=\t7", 7},
      {"LOOPSTART=-5", -1},
      {"LOOPSTART=12ab", -1},
      {"LOOPSTART=1.5", -1},
      {"LOOPSTART=", -1},
      {"=1000", -1},
      {"LOOPSTART", -1},
      {"LOOPSTART=9223372036854775799", 9223372036854775799LL},
      {"LOOPSTART=9223372036854775807", -1},  // would pass the last safe value before its last digit
      {"LOOPSTART=99999999999999999999", -1},
      {"L_O_O_P_S_T_A_R_T_____________________=5", -1},  // key part of 32 bytes or more
      {"L_O_O_P_S_T_A_R_T=5", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LoopTagSet set;
    ParseLoopTag(&set, c.text, std::strlen(c.text));
    EXPECT_EQ(set.loop_start, c.start);
  }
  LoopTagSet set;
  ParseLoopTag(&set, "LOOPLENGTH=500", 14);
  ParseLoopTag(&set, "LOOPEND=1200", 12);
  EXPECT_EQ(set.loop_length, 500);
  EXPECT_EQ(set.loop_end, 1200);
}

TEST_F(VorbisDecoderTest, LoopTagsResolveAgainstTheStream) {
  struct Case {
    std::vector<std::string> tags;
    std::int64_t start, end;
  };
  const Case cases[] = {
      {{"LOOPSTART=1000", "LOOPLENGTH=500", "LOOPEND=1200"}, 1000, 1500},
      {{"LOOPSTART=1000"}, 1000, 50000},
      {{"LOOPSTART=60000"}, -1, -1},
      {{"LOOPSTART=1000", "LOOPEND=900"}, 1000, 50000},
      {{"LOOPSTART=1000", "LOOPEND=70000"}, 1000, 50000},
      {{"LOOPSTART=-5"}, -1, -1},
      {{"LOOPSTART=12ab"}, -1, -1},
      {{"LOOPSTART=1.5"}, -1, -1},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string path = File("tags" + std::to_string(n++) + ".ogg");
    SCOPED_TRACE(path);
    ASSERT_TRUE(MakeSineOgg(path, 44100, 1, 50000, c.tags));
    VorbisDecoder d;
    ASSERT_TRUE(d.Load(Wide(path)));
    EXPECT_EQ(d.loop_start(), c.start);
    EXPECT_EQ(d.loop_end(), c.end);
    EXPECT_FALSE(d.loop_enabled());
  }
}

TEST_F(VorbisDecoderTest, ScriptLoopPointsReplaceTheTags) {
  VorbisDecoder d;
  ASSERT_TRUE(d.Load(Wide(File("tagged.ogg"))));
  d.set_loop_enabled(true);
  EXPECT_TRUE(d.SetLoopPoints(100, -1));
  EXPECT_EQ(d.loop_start(), 100);
  EXPECT_EQ(d.loop_end(), 50000);
  EXPECT_TRUE(d.loop_enabled());
  EXPECT_FALSE(d.SetLoopPoints(60000, -1));
  EXPECT_EQ(d.loop_start(), -1);
  EXPECT_FALSE(d.loop_enabled());
  d.set_loop_enabled(true);
  EXPECT_FALSE(d.SetLoopPoints(300, 200));
  d.set_loop_enabled(true);
  EXPECT_TRUE(d.SetLoopPoints(-1, 12345));  // back to the tag loop
  EXPECT_EQ(d.loop_start(), 1000);
  EXPECT_EQ(d.loop_end(), 1500);
  EXPECT_TRUE(d.loop_enabled());  // kept: it was on and the tag loop is valid
}

TEST_F(VorbisDecoderTest, FloatDecodeWrapsAtTheLoopEndInOneCall) {
  const std::vector<float> all = StereoSamples();
  ASSERT_EQ(all.size(), 100000u);
  VorbisDecoder d;
  ASSERT_NO_FATAL_FAILURE(LoadStereoLooped(&d));
  std::vector<float> out;
  ASSERT_TRUE(d.DecodeFloat(&out, 1400 * 2));
  ASSERT_EQ(out.size(), 2800u);
  ASSERT_TRUE(d.DecodeFloat(&out, 8192));
  ASSERT_EQ(out.size(), 8192u);
  for (std::size_t i = 0; i < 200; ++i) ASSERT_NEAR(out[i], all[1400 * 2 + i], 1e-5) << i;
  for (std::size_t i = 200; i < 1200; ++i) ASSERT_NEAR(out[i], all[1000 * 2 + (i - 200)], 1e-5) << i;
  EXPECT_FALSE(d.IsEndReached());
}

// After the first wrap the loop is decoded once more and then copied: every
// later pass gives that pass's samples, a position inside it, and the rest of
// the stream when the loop is switched off.
TEST_F(VorbisDecoderTest, ShortLoopIsCopiedAfterOneDecodedPass) {
  const std::vector<float> all = StereoSamples();
  VorbisDecoder d;
  ASSERT_NO_FATAL_FAILURE(LoadStereoLooped(&d));
  std::vector<float> out;
  ASSERT_TRUE(d.DecodeFloat(&out, 2 * 1500));
  ASSERT_TRUE(d.DecodeFloat(&out, 2 * 500));  // the pass after the first wrap, decoded
  const std::vector<float> decoded_pass = out;
  EXPECT_FALSE(d.ServingCachedLoop());
  for (std::size_t i = 0; i < decoded_pass.size(); ++i) ASSERT_NEAR(decoded_pass[i], all[2000 + i], 1e-5) << i;

  ASSERT_TRUE(d.DecodeFloat(&out, 2 * 250));
  EXPECT_TRUE(d.ServingCachedLoop());
  EXPECT_EQ(d.TellMs(), 1250 * 1000 / 44100);
  std::vector<float> served(out);
  for (int i = 0; i < 4; ++i) {  // 1000 + 250 frames in odd slices, across two wraps
    ASSERT_TRUE(d.DecodeFloat(&out, 2 * 313));
    served.insert(served.end(), out.begin(), out.end());
  }
  ASSERT_EQ(served.size(), 2u * 1502);
  for (std::size_t i = 0; i < served.size(); ++i) ASSERT_EQ(served[i], decoded_pass[i % 1000]) << i;

  // 1502 frames served: 2 frames into the loop. Switched off, the stream
  // goes on from there to its end.
  d.set_loop_enabled(false);
  const std::vector<float> rest = DecodeAll(&d);
  EXPECT_FALSE(d.ServingCachedLoop());
  ASSERT_EQ(rest.size(), 2u * (50000 - 1002));
  for (std::size_t i = 0; i < rest.size(); ++i) ASSERT_NEAR(rest[i], all[2004 + i], 1e-5) << i;
  EXPECT_TRUE(d.IsEndReached());

  // A seek leaves the copy for the stream.
  ASSERT_NO_FATAL_FAILURE(LoadStereoLooped(&d));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(d.DecodeFloat(&out, 2 * 1000));
  EXPECT_TRUE(d.ServingCachedLoop());
  ASSERT_TRUE(d.SeekMs(10));  // frame 441
  EXPECT_FALSE(d.ServingCachedLoop());
  ASSERT_TRUE(d.DecodeFloat(&out, 2 * 100));
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], all[2 * 441 + i], 1e-5) << i;
}

// The copy's limits: a loop over the size limit, a pass that runs long, and
// a stream that ends before the loop's end.
TEST(LoopPcmCacheTest, KeepsOnlyWholePassesThatFit) {
  LoopPcmCache<float> big;
  big.BeginPass(0, 300000, 2);  // 2.4 MB of float
  const float s[4] = {1, 2, 3, 4};
  big.Record(s, 4);
  EXPECT_FALSE(big.FinishPass(false));

  LoopPcmCache<std::int16_t> c;
  const std::int16_t v[6] = {1, 2, 3, 4, 5, 6};
  c.BeginPass(10, 12, 2);
  c.Record(v, 6);  // three frames for a two-frame loop
  EXPECT_FALSE(c.FinishPass(false));

  c.BeginPass(10, 20, 2);
  c.Record(v, 6);
  EXPECT_FALSE(c.FinishPass(false));  // 3 of 10 frames: not a whole pass
  c.BeginPass(10, 20, 2);
  c.Record(v, 6);
  EXPECT_TRUE(c.FinishPass(true));  // the stream ended after 3 frames
  c.StartServing();
  std::vector<std::int16_t> out;
  std::int64_t wraps = 0;
  EXPECT_EQ(c.Take(&out, 4, &wraps), 4u);
  EXPECT_EQ(out, (std::vector<std::int16_t>{1, 2, 3, 4, 5, 6, 1, 2}));
  EXPECT_EQ(wraps, 1);
  EXPECT_EQ(c.Position(), 1);
}

TEST_F(VorbisDecoderTest, S16DecodeMatchesOggdec) {
  for (const char* name : {"stereo.ogg", "mono.ogg"}) {
    SCOPED_TRACE(name);
    std::vector<std::uint8_t> expected;
    ASSERT_TRUE(DecodeReference(File(name), &expected));
    VorbisDecoder d;
    ASSERT_TRUE(d.Load(Wide(File(name))));
    std::vector<std::int16_t> all, chunk;
    while (d.DecodeS16(&chunk, 4096)) all.insert(all.end(), chunk.begin(), chunk.end());
    EXPECT_TRUE(d.IsEndReached());
    ASSERT_EQ(all.size() * 2, expected.size());
    EXPECT_EQ(std::memcmp(all.data(), expected.data(), expected.size()), 0);
  }
}

TEST_F(VorbisDecoderTest, OpensGamePathsAndMemoryImages) {
  std::filesystem::create_directories(File("Music"));
  std::filesystem::copy_file(File("mono.ogg"), File("Music/Theme.ogg"));
  VorbisDecoder d;
  ASSERT_TRUE(d.Load(Wide(s_dir->path() + "\\music\\THEME.OGG")));
  EXPECT_EQ(d.SampleRate(), 22050);
  EXPECT_EQ(d.Channels(), 1);
  EXPECT_EQ(d.TotalSamples(), 30000);
  EXPECT_GT(d.NominalBitrate(), 0);

  const auto bytes = ReadBytes(File("stereo.ogg"));
  ASSERT_TRUE(d.LoadFromMemory(bytes.data(), bytes.size()));
  EXPECT_EQ(d.path(), u"[memory]");
  EXPECT_EQ(d.Channels(), 2);
  EXPECT_FALSE(d.LoadFromMemory(nullptr, 10));
  EXPECT_FALSE(d.LoadFromMemory(bytes.data(), 0));
  EXPECT_EQ(d.TotalSamples(), 50000);  // the previous stream stays open
  EXPECT_TRUE(d.SeekMs(500));
  EXPECT_EQ(d.TellMs(), 500);
}

TEST_F(VorbisDecoderTest, ChainedMonoLinkFillsBothChannels) {
  auto bytes = ReadBytes(File("stereo.ogg"));
  ASSERT_TRUE(MakeSineOgg(File("mono44.ogg"), 44100, 1, 20000));
  const auto mono = ReadBytes(File("mono44.ogg"));
  bytes.insert(bytes.end(), mono.begin(), mono.end());
  VorbisDecoder d;
  ASSERT_TRUE(d.LoadFromMemory(bytes.data(), bytes.size()));
  const std::vector<float> all = DecodeAll(&d);
  ASSERT_EQ(all.size(), 2u * 70000);
  for (std::size_t f = 50000; f < 70000; ++f) ASSERT_EQ(all[f * 2], all[f * 2 + 1]) << f;

  // A chained stream's loop is decoded at every pass, never copied.
  ASSERT_TRUE(d.SetLoopPoints(1000, 1500));
  d.set_loop_enabled(true);
  ASSERT_TRUE(d.SeekMs(0));
  std::vector<float> out;
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(d.DecodeFloat(&out, 2 * 700));
    EXPECT_FALSE(d.ServingCachedLoop()) << i;
  }
}

TEST_F(VorbisDecoderTest, ChainedLinkWithAnotherRateAndChannelCountComesInTheFirstLinksFormat) {
  // A mono 22.05 kHz link followed by a stereo 44.1 kHz link: the output
  // stays mono at 22.05 kHz; the second link is mixed to mono and converted
  // to half its rate (every second frame, as the step is exactly 2).
  auto bytes = ReadBytes(File("mono.ogg"));
  const auto second = ReadBytes(File("stereo.ogg"));
  bytes.insert(bytes.end(), second.begin(), second.end());
  std::vector<std::uint8_t> raw1, raw2;
  ASSERT_TRUE(DecodeReference(File("mono.ogg"), &raw1));
  ASSERT_TRUE(DecodeReference(File("stereo.ogg"), &raw2));
  const auto* ref1 = reinterpret_cast<const std::int16_t*>(raw1.data());
  const auto* ref2 = reinterpret_cast<const std::int16_t*>(raw2.data());
  const std::size_t n1 = raw1.size() / 2, n2 = raw2.size() / 4;
  ASSERT_EQ(n1, 30000u);
  ASSERT_EQ(n2, 50000u);
  auto expected = [&](std::size_t i) {
    if (i < n1) return static_cast<double>(ref1[i]);
    const std::size_t f = 2 * (i - n1);
    return (static_cast<double>(ref2[2 * f]) + ref2[2 * f + 1]) / 2.0;
  };

  VorbisDecoder d;
  ASSERT_TRUE(d.LoadFromMemory(bytes.data(), bytes.size()));
  EXPECT_EQ(d.SampleRate(), 22050);
  EXPECT_EQ(d.Channels(), 1);
  const std::vector<float> all = DecodeAll(&d);
  // The resampler keeps its last input frames back at the end of the stream.
  ASSERT_LE(all.size(), n1 + n2 / 2);
  ASSERT_GE(all.size(), n1 + n2 / 2 - 3);
  for (std::size_t i = 0; i < all.size(); ++i) ASSERT_NEAR(all[i] * 32768.0, expected(i), 1.0) << i;

  ASSERT_TRUE(d.LoadFromMemory(bytes.data(), bytes.size()));
  std::vector<std::int16_t> s16, chunk;
  while (d.DecodeS16(&chunk, 4096)) s16.insert(s16.end(), chunk.begin(), chunk.end());
  ASSERT_EQ(s16.size(), all.size());
  for (std::size_t i = 0; i < s16.size(); ++i) ASSERT_NEAR(s16[i], expected(i), 1.0) << i;
}

TEST_F(VorbisDecoderTest, ClosedDecoderPassesVorbisfileErrors) {
  VorbisDecoder d;
  EXPECT_EQ(d.TotalSamples(), -131);
  EXPECT_EQ(d.TotalMs(), -131000);
  EXPECT_EQ(d.SampleRate(), 0);
  std::vector<float> f;
  std::vector<std::int16_t> s;
  EXPECT_FALSE(d.DecodeFloat(&f, 100));
  EXPECT_FALSE(d.DecodeS16(&s, 100));
  EXPECT_FALSE(d.SeekMs(0));
}

TEST_F(VorbisDecoderTest, DamagedInputIsRefusedWithItsLine) {
  LogCapture log;
  VorbisDecoder d;
  EXPECT_FALSE(d.Load(Wide(File("missing.ogg"))));
  EXPECT_NE(log.Text().find("[VorbisDecoder::Load] failed to open file: " + File("missing.ogg") + " errno=2\n"),
            std::string::npos);

  std::mt19937 rng(7);
  std::vector<std::uint8_t> noise(5000);
  for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
  ASSERT_TRUE(WriteBytes(File("noise.ogg"), noise));
  EXPECT_FALSE(d.Load(Wide(File("noise.ogg"))));
  EXPECT_NE(log.Text().find("[VorbisDecoder::Load] ov_open failed for file: " + File("noise.ogg") + "\n"),
            std::string::npos);
  EXPECT_FALSE(d.LoadFromMemory(noise.data(), noise.size()));
  EXPECT_NE(log.Text().find("[VorbisDecoder::LoadFromMemory] ov_open_callbacks failed\n"), std::string::npos);
  EXPECT_FALSE(d.IsOpen());

  // Cut inside the headers: refused. Cut inside the audio: opens and decodes
  // exactly the frames the shortened stream reports.
  ASSERT_TRUE(MakeSineOgg(File("five.ogg"), 44100, 2, 5 * 44100));
  const auto bytes = ReadBytes(File("five.ogg"));
  for (std::size_t size : {std::size_t{10}, std::size_t{58}, std::size_t{200}, std::size_t{1000}})
    EXPECT_FALSE(d.LoadFromMemory(bytes.data(), size)) << size;
  for (std::size_t size : {bytes.size() * 6 / 10, bytes.size() - 1}) {
    SCOPED_TRACE(size);
    ASSERT_TRUE(d.LoadFromMemory(bytes.data(), size));
    const std::vector<float> all = DecodeAll(&d);
    EXPECT_LT(all.size(), 2u * 5 * 44100);
    EXPECT_EQ(static_cast<std::int64_t>(all.size()), 2 * d.TotalSamples());
    std::vector<std::int16_t> s;
    ASSERT_TRUE(d.SetLoopPoints(0, -1));
    d.set_loop_enabled(true);
    EXPECT_TRUE(d.DecodeS16(&s, 4 * 5 * 44100));  // wraps at the shortened end
  }
}

}  // namespace
}  // namespace velaudio::test
