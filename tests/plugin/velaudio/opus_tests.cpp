// The Opus decoder, the playback-rate and repeat-segment controllers and the
// Opus player on a fake device; media made with opusenc.
#include <gtest/gtest.h>
#include <opus/opusfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/text.h"
#include "plugin/velaudio/opus_player.h"
#include "plugin/velaudio/rate_repeat.h"
#include "tests/plugin/velaudio/fake_audio_system.h"
#include "tests/plugin/velaudio/media_tools.h"

namespace velaudio::test {
namespace {

class OpusTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = new TempDir();
    ASSERT_TRUE(MakeSineOpus(s_dir->File("ten.opus"), 2, 480000, {"LOOPSTART=48000", "LOOPLENGTH=96000"}));
    ASSERT_TRUE(MakeSineOpus(s_dir->File("start.opus"), 2, 480000, {"LOOPSTART=48000"}));
    ASSERT_TRUE(MakeSineOpus(s_dir->File("late.opus"), 2, 480000, {"LOOPSTART=500000"}));
    ASSERT_TRUE(MakeSineOpus(s_dir->File("short.opus"), 2, 24000, {"TITLE=Tone", "artist=lower"}));
    // A chained stream: a mono link made from 22.05 kHz (one second), then a
    // stereo link made from 44.1 kHz (0.75 s).
    const std::string mono_wav = s_dir->File("link1.wav"), stereo_wav = s_dir->File("link2.wav");
    ASSERT_TRUE(MakeSineWavFrames(mono_wav, 22050, 1, 22050, 440));
    ASSERT_TRUE(MakeSineWavFrames(stereo_wav, 44100, 2, 33075, 660));
    ASSERT_EQ(RunTool({"opusenc", "--quiet", mono_wav, s_dir->File("link1.opus")}), 0);
    ASSERT_EQ(RunTool({"opusenc", "--quiet", stereo_wav, s_dir->File("link2.opus")}), 0);
    auto chained = ReadBytes(s_dir->File("link1.opus"));
    const auto second = ReadBytes(s_dir->File("link2.opus"));
    chained.insert(chained.end(), second.begin(), second.end());
    ASSERT_TRUE(WriteBytes(s_dir->File("chained.opus"), chained));
  }
  static void TearDownTestSuite() {
    delete s_dir;
    s_dir = nullptr;
  }
  static std::u16string Path(const std::string& name) { return torvex::Utf8ToWide(s_dir->File(name)); }
  static TempDir* s_dir;
};

TempDir* OpusTest::s_dir = nullptr;

TEST_F(OpusTest, LoopTagsAndCallerLoopPoints) {
  struct Case {
    const char* file;
    std::int64_t start, end;
  };
  for (const Case& c : {Case{"ten.opus", 48000, 144000}, Case{"start.opus", 48000, 480000},
                        Case{"late.opus", -1, -1}}) {
    OpusDecoder d;
    ASSERT_TRUE(d.Load(Path(c.file))) << c.file;
    EXPECT_EQ(d.TotalSamples(), 480000) << c.file;
    EXPECT_EQ(d.loop_start(), c.start) << c.file;
    EXPECT_EQ(d.loop_end(), c.end) << c.file;
  }
  OpusDecoder d;
  ASSERT_TRUE(d.Load(Path("ten.opus")));
  EXPECT_TRUE(d.SetLoopPoints(1000, -1));
  EXPECT_EQ(d.loop_end(), 480000);
  EXPECT_FALSE(d.SetLoopPoints(500000, -1));
  EXPECT_FALSE(d.LoopValid());
  EXPECT_TRUE(d.SetLoopPoints(-1, 0));  // back to the tag loop
  EXPECT_EQ(d.loop_start(), 48000);
  EXPECT_EQ(d.loop_end(), 144000);
}

TEST_F(OpusTest, DecodeWrapsAtTheLoopEndInOneCall) {
  OpusDecoder d;
  ASSERT_TRUE(d.Load(Path("ten.opus")));
  d.set_loop_enabled(true);
  ASSERT_TRUE(d.SeekMs(2500));  // frame 120000: 24000 frames before the loop end
  std::vector<std::int16_t> out;
  ASSERT_TRUE(d.Decode(&out, 2 * 48000));
  EXPECT_GE(out.size(), 2u * 48000);
  EXPECT_EQ(d.wrap_count(), 1);
  EXPECT_FALSE(d.IsEndReached());
}

// After the first wrap the loop is decoded once more, then copied: the later
// passes repeat that pass, each wrap is counted, and with the loop switched
// off the stream goes on from the frame served next to its end.
TEST_F(OpusTest, ShortLoopIsCopiedAfterOneDecodedPass) {
  OpusDecoder d;
  ASSERT_TRUE(d.Load(Path("ten.opus")));
  const std::size_t ch = static_cast<std::size_t>(d.Channels());
  const std::size_t loop = 96000 * ch;
  d.set_loop_enabled(true);
  ASSERT_TRUE(d.SeekMs(2500));  // 24000 frames before the loop end
  std::vector<std::int16_t> all, chunk;
  while (all.size() < 24000 * ch + 3 * loop + 1000 * ch) {
    ASSERT_TRUE(d.Decode(&chunk, 4099 * ch));
    all.insert(all.end(), chunk.begin(), chunk.end());
  }
  EXPECT_TRUE(d.ServingCachedLoop());
  EXPECT_EQ(d.wrap_count(), 4);
  const auto pass = all.begin() + static_cast<std::ptrdiff_t>(24000 * ch);
  for (std::size_t p = 1; p < 3; ++p)
    EXPECT_TRUE(std::equal(pass, pass + static_cast<std::ptrdiff_t>(loop), pass + static_cast<std::ptrdiff_t>(p * loop)))
        << p;

  const std::size_t into = (all.size() / ch - 24000) % 96000;
  d.set_loop_enabled(false);
  std::size_t rest = 0;
  while (d.Decode(&chunk, 4096 * ch)) rest += chunk.size();
  EXPECT_EQ(rest, (480000 - 48000 - into) * ch);
  EXPECT_TRUE(d.IsEndReached());
  EXPECT_FALSE(d.ServingCachedLoop());
}

TEST_F(OpusTest, ClosedDecoderAndBadInput) {
  OpusDecoder d;
  EXPECT_EQ(d.Dump(), "OpusDecoder { path=, rate=48000, inputRate=0, ch=0, pos=0, total=0, eos=false }");
  std::vector<std::int16_t> out{1, 2};
  EXPECT_FALSE(d.Decode(&out, 100));
  EXPECT_TRUE(out.empty());
  const std::uint8_t junk[64] = {'O', 'g', 'g', 'S'};
  EXPECT_FALSE(d.LoadFromMemory(junk, sizeof junk));
  EXPECT_FALSE(d.Load(u"/nonexistent/x.opus"));
  EXPECT_EQ(d.Channels(), 0);
}

/// opusfile's own decode of a whole single-link file, the reference.
std::vector<std::int16_t> ReferenceDecode(const std::vector<std::uint8_t>& bytes, int* channels) {
  std::vector<std::int16_t> all;
  int error = 0;
  OggOpusFile* of = op_open_memory(bytes.data(), bytes.size(), &error);
  if (of == nullptr) return all;
  *channels = op_channel_count(of, -1);
  std::vector<opus_int16> buffer(5760 * 8);
  for (int n; (n = op_read(of, buffer.data(), static_cast<int>(buffer.size()), nullptr)) > 0;)
    all.insert(all.end(), buffer.begin(), buffer.begin() + n * *channels);
  op_free(of);
  return all;
}

TEST_F(OpusTest, ChainedLinkWithAnotherChannelCountComesInTheFirstLinksFormat) {
  // A mono link made from 22.05 kHz followed by a stereo link made from
  // 44.1 kHz (Opus decodes both at 48 kHz): the output stays mono and the
  // stereo link is mixed to it, at its own length.
  const auto link1 = ReadBytes(s_dir->File("link1.opus"));
  const auto link2 = ReadBytes(s_dir->File("link2.opus"));
  int c1 = 0, c2 = 0;
  const std::vector<std::int16_t> ref1 = ReferenceDecode(link1, &c1);
  const std::vector<std::int16_t> ref2 = ReferenceDecode(link2, &c2);
  ASSERT_EQ(c1, 1);
  ASSERT_EQ(c2, 2);
  ASSERT_EQ(ref1.size(), 48000u);
  ASSERT_EQ(ref2.size(), 2u * 36000);
  const std::vector<std::uint8_t> chained = ReadBytes(s_dir->File("chained.opus"));

  OpusDecoder d;
  ASSERT_TRUE(d.LoadFromMemory(chained.data(), chained.size()));
  EXPECT_EQ(d.Channels(), 1);
  std::vector<std::int16_t> all, chunk;
  while (!d.IsEndReached() && d.Decode(&chunk, 48000)) all.insert(all.end(), chunk.begin(), chunk.end());
  EXPECT_EQ(d.Channels(), 1);
  ASSERT_EQ(all.size(), 48000u + 36000u);
  // opusfile dithers its 16-bit output, and the dither carries on across the
  // link boundary: allow a few steps.
  for (std::size_t i = 0; i < 48000; ++i) ASSERT_NEAR(all[i], ref1[i], 4) << i;
  for (std::size_t i = 0; i < 36000; ++i)
    ASSERT_NEAR(all[48000 + i], (ref2[2 * i] + ref2[2 * i + 1]) / 2.0, 4) << i;
}

TEST(PlaybackRateController, LinearAndOverlapAdd) {
  PlaybackRateController r;
  r.SetRate(3.0f);
  EXPECT_EQ(r.rate(), 2.0f);
  r.SetRate(0.1f);
  EXPECT_EQ(r.rate(), 0.5f);
  std::vector<std::int16_t> chunk{0, 100, 200, 300};
  r.Apply(&chunk, 1, 48000);
  EXPECT_EQ(chunk, (std::vector<std::int16_t>{0, 50, 100, 150, 200, 250, 300, 300}));

  r.SetRate(1.0005f);
  chunk = {1, 2, 3};
  r.Apply(&chunk, 1, 48000);
  EXPECT_EQ(chunk, (std::vector<std::int16_t>{1, 2, 3}));

  r.SetRate(2.0f);
  std::vector<std::int16_t> stereo(2 * 1920);
  for (std::size_t i = 0; i < stereo.size(); ++i) stereo[i] = static_cast<std::int16_t>(i);
  const auto in = stereo;
  r.Apply(&stereo, 2, 48000);
  ASSERT_EQ(stereo.size(), 2u * 960);
  for (std::size_t f = 0; f < 960; ++f) {
    ASSERT_EQ(stereo[2 * f], in[4 * f]);
    ASSERT_EQ(stereo[2 * f + 1], in[4 * f + 1]);
  }

  PlaybackRateController ola;
  ola.SetMode(1);
  ola.SetRate(2.0f);
  std::vector<std::int16_t> mono(1920, 1000);
  ola.Apply(&mono, 1, 48000);
  EXPECT_EQ(mono.size(), 1440u);  // windows at output frames 0, 240 and 480
}

TEST(RepeatSegmentController, RangesAndStateText) {
  RepeatSegmentController s;
  s.SetMs(2000, 1000);
  EXPECT_FALSE(s.MsActive());
  s.SetMs(1000, 2000);
  EXPECT_FALSE(s.PassedMs(1999));
  EXPECT_TRUE(s.PassedMs(2000));
  s.Clear();
  EXPECT_EQ(s.Dump(),
            "RepeatSegmentController { msA=-1, msB=-1, sA=-1, sB=-1, active=false, lengthMs=0, lengthSamples=0, "
            "seamless=false, zeroCross=false }");
}

struct Events {
  std::mutex mutex;
  std::vector<std::string> seen;
  void Add(const std::string& e) {
    std::lock_guard lock(mutex);
    seen.push_back(e);
  }
  std::vector<std::string> Get() {
    std::lock_guard lock(mutex);
    return seen;
  }
};

void Started(void* u) { static_cast<Events*>(u)->Add("started"); }
void Stopped(void* u) { static_cast<Events*>(u)->Add("stopped"); }
void Ended(void* u) { static_cast<Events*>(u)->Add("end"); }
void Cue(int id, void* u) { static_cast<Events*>(u)->Add("cue" + std::to_string(id)); }

TEST_F(OpusTest, NaturalEndFiresEndOfStreamThenStopped) {
  FakeAudioSystem sys(true);
  Events ev;
  OpusPlayer p(&sys);
  ASSERT_TRUE(p.Load(Path("short.opus")));
  p.SetCallbacks(Started, Stopped, Ended, Cue, &ev);
  EXPECT_TRUE(p.AddCuePoint(200, 7));
  EXPECT_FALSE(p.AddCuePoint(-1, 5));
  ASSERT_TRUE(p.Play());
  ASSERT_TRUE(WaitFor([&] { return ev.Get().size() >= 4; }));
  EXPECT_EQ(ev.Get(), (std::vector<std::string>{"started", "cue7", "end", "stopped"}));
  EXPECT_EQ(p.state(), OpusPlayerState::kStopped);
  EXPECT_EQ(p.last_event(), 2);
  // Tags are read at the first Play; keys match case-sensitively.
  EXPECT_EQ(p.TagValue(u"TITLE="), u"Tone");
  EXPECT_EQ(p.TagValue(u"ARTIST="), u"");
  p.Stop();  // a Stop after the natural end reports once more
  EXPECT_EQ(ev.Get().back(), "stopped");
  EXPECT_EQ(ev.Get().size(), 5u);
}

TEST_F(OpusTest, PlayerSettersSeekAndStateText) {
  FakeAudioSystem sys(true);
  OpusPlayer p(&sys);
  EXPECT_FALSE(p.Play());  // nothing loaded
  EXPECT_EQ(p.GetPositionMs(), 0);
  EXPECT_NE(p.DumpState().find("  state=Stopped\n"), std::string::npos);
  p.SetVolume(2.0f);
  EXPECT_EQ(p.volume(), 1.0f);
  p.SetPan(std::nanf(""));
  EXPECT_EQ(p.pan(), 0.0f);
  p.SetTempoPitch(0.0f, 30.0f);
  EXPECT_EQ(p.tempo(), 1.0f);
  EXPECT_EQ(p.pitch(), 24.0f);

  ASSERT_TRUE(p.Load(Path("ten.opus")));
  p.SetLoop(true);
  ASSERT_TRUE(p.SetLoopPoints(48000, 240000));
  ASSERT_TRUE(p.SeekMs(7000));  // wraps into the loop: 1 s + (7 s - 1 s) mod 4 s
  EXPECT_EQ(p.GetPositionMs(), 3000);
  ASSERT_TRUE(p.Play());
  EXPECT_TRUE(p.IsPlaying());
  ASSERT_TRUE(WaitFor([&] { return p.GetPositionMs() > 100; }));
  p.Pause(true);
  EXPECT_TRUE(p.IsPaused());
  EXPECT_EQ(p.GetLevel(), 0.0f);
  p.Pause(false);
  p.Stop();
  const std::string text = p.DumpState();
  EXPECT_EQ(text.rfind("OpusPlayer {\n  path=", 0), 0u);
  EXPECT_NE(text.find("  vol=1, mute=0, pan=0\n  loop=1, rate=1\n  OpusDecoder { path="), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 2), "\n}");
}

TEST_F(OpusTest, LoopSwitchWithTagLoopWrapsWithoutEndOfStream) {
  FakeAudioSystem sys(true);
  Events ev;
  OpusPlayer p(&sys);
  ASSERT_TRUE(p.Load(Path("ten.opus")));
  p.SetCallbacks(nullptr, nullptr, Ended, nullptr, &ev);
  p.SetLoop(true);
  ASSERT_TRUE(p.SeekMs(2900));
  ASSERT_TRUE(p.Play());
  ASSERT_TRUE(WaitFor([&] { return p.decoder().wrap_count() >= 2; }));
  EXPECT_TRUE(p.IsPlaying());
  const std::int64_t pos = p.GetPositionMs();
  EXPECT_GE(pos, 1000);
  EXPECT_LT(pos, 3000);
  p.Stop();
  EXPECT_TRUE(ev.Get().empty());
}

std::vector<float> Heard(FakeAudioSystem* sys) {
  std::lock_guard lock(sys->state.mutex);
  std::vector<float> all;
  for (const auto& client : sys->state.releases)
    for (const auto& r : client) {
      const auto f = AsFloats(r);
      all.insert(all.end(), f.begin(), f.end());
    }
  return all;
}

TEST_F(OpusTest, PanOneSilencesTheLeftChannelAndTheLevelFollowsTheSound) {
  FakeAudioSystem sys(true);
  OpusPlayer p(&sys);
  ASSERT_TRUE(p.Load(Path("ten.opus")));
  p.SetPan(1.0f);
  ASSERT_TRUE(p.Play());
  // The loudest sample of each channel that the output has played so far.
  float left = 0.0f, right = 0.0f;
  const auto peaks = [&] {
    const auto heard = Heard(&sys);
    left = right = 0.0f;
    for (std::size_t i = 0; i + 1 < heard.size(); i += 2) {
      left = std::max(left, std::fabs(heard[i]));
      right = std::max(right, std::fabs(heard[i + 1]));
    }
  };
  float level = 0.0f;
  // Stopped only once the output has played some of the sound: a stop
  // drops what was still queued.
  ASSERT_TRUE(WaitFor([&] {
    level = p.GetLevel();
    peaks();
    return level > 0.1f && right > 0.3f;  // a sine at half scale
  }));
  EXPECT_LE(level, 1.0f);
  p.Stop();
  EXPECT_EQ(p.GetLevel(), 0.0f);
  peaks();
  EXPECT_EQ(left, 0.0f);
  EXPECT_GT(right, 0.3f);
}

TEST_F(OpusTest, ChainedLinkWithAnotherChannelCountPlaysForItsOwnDuration) {
  // 1 s of mono and 0.75 s of stereo: 84000 frames of sound (a stereo link
  // read as mono would last twice as long).
  FakeAudioSystem sys(true);
  OpusPlayer p(&sys);
  ASSERT_TRUE(p.Load(Path("chained.opus")));
  ASSERT_TRUE(p.Play());
  ASSERT_TRUE(WaitFor([&] { return p.state() == OpusPlayerState::kStopped; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the device plays out what is queued
  const auto heard = Heard(&sys);
  std::size_t sounding = 0;
  for (std::size_t i = 0; i < heard.size(); i += 2)
    if (heard[i] != 0.0f) ++sounding;
  EXPECT_NEAR(static_cast<double>(sounding), 84000.0, 2000.0);
}

}  // namespace
}  // namespace velaudio::test
