// BGM loop points: the point syntax, the precedence of the loop sources, the
// record name, and the Ogg and WAV tag readers behind the log line.
#include <gtest/gtest.h>

#include <string>

#include "platform/debug_output.h"
#include "platform/scratch_dir.h"
#include "runtime/media/sound/bgm_loop.h"
#include "sound_test_data.h"

namespace torvex::testing {
namespace {

// Checks the loop code from the bottom up: points are parsed from text, turned into samples and
// record names, chosen among script, tag and table, read out of Ogg and WAV bytes, and last
// written to the log. The table tests share one BgmLoopData instance, so their fixture resets it
// before and after each test. Statement order matters inside that test, since Resolve uses up a
// pending loop and the table loader runs once. In the results, -1 means that a point is not given.
TEST(LoopPoint, AcceptedAndRefusedForms) {
  // A plain whole number is a sample; a unit, a decimal point or a colon makes it seconds, so
  // "1:02.250" gives 1 * 60 + 2.25 = 62.25. The largest sample accepted here lies 8 below the
  // 64-bit maximum, and the next number up is refused.
  const struct {
    const char* text;
    bool ok;
    std::int64_t sample;
    double seconds;
  } cases[] = {
      {"full", true, 0, -1.0},       {"FULL", true, 0, -1.0},        {"", true, -1, -1.0},
      {"-1", true, -1, -1.0},        {" 44100 ", true, 44100, -1.0}, {"\"12.5s\"", true, -1, 12.5},
      {"12.5s", true, -1, 12.5},     {"3S", true, -1, 3.0},          {"3sec", true, -1, 3.0},
      {"2.25", true, -1, 2.25},      {"1:02.250", true, -1, 62.25},  {"0:00", true, -1, 0.0},
      {"9223372036854775799", true, 9223372036854775799LL, -1.0},
      {"12ab", false, -1, -1.0},     {"1:", false, -1, -1.0},        {":5", false, -1, -1.0},
      {"-2", false, -1, -1.0},       {"-1s", false, -1, -1.0},       {"1:-2", false, -1, -1.0},
      {"fulls", false, -1, -1.0},    {"1e400s", false, -1, -1.0},    {"9223372036854775800", false, -1, -1.0},
      {"'x'", false, -1, -1.0},      {"inf.", false, -1, -1.0},
  };
  for (const auto& c : cases) {
    // Both outputs start at 7, which no accepted case expects, so a parser that returns true
    // without writing one of them fails. After a refusal the outputs are not looked at.
    std::int64_t sample = 7;
    double seconds = 7.0;
    EXPECT_EQ(ParseLoopPoint(c.text, &sample, &seconds), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(sample, c.sample) << c.text;
    EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.text;
  }
}

TEST(LoopPoint, ToSamplesAndRecordNames) {
  LoopSpec spec;
  spec.startSeconds = 1.5;
  spec.endSample = 100000;
  // 1.5 s * 44100 Hz = 66150 samples, while the end is in samples already and passes through
  // unchanged.
  EXPECT_EQ(LoopSpec::ToSamples(spec, 44100).start, 66150);
  EXPECT_EQ(LoopSpec::ToSamples(spec, 44100).end, 100000);
  EXPECT_EQ(LoopSpec::ToSamples(spec, 0).start, -1) << "seconds need a rate";
  // The end is lost along with the start, although 100000 by itself needs no rate.
  EXPECT_EQ(LoopSpec::ToSamples(spec, 0).end, -1);
  spec.startText = "1.5s";
  spec.endText = "";
  // The tag is made from the texts as written, and its comma stays when the end text is empty. A
  // loop from the table leaves the name bare.
  EXPECT_EQ(BgmRecordName("bgm/a.ogg", spec, LoopSource::kScript), "bgm/a.ogg|loop=1.5s,");
  EXPECT_EQ(BgmRecordName("bgm/a.ogg", spec, LoopSource::kTable), "bgm/a.ogg");
  EXPECT_EQ(StripLoopTag("bgm/a.ogg|loop=1.5s,"), "bgm/a.ogg");
  // Cutting a tag at the very start would leave an empty name, so the text stays whole.
  EXPECT_EQ(StripLoopTag("|loop"), "|loop");
  // The key is the lower-case file name after the last separator of either kind, without the tag;
  // the flag tells whether the extension stays. A leading dot does not begin an extension, so
  // ".hidden" does not shrink to an empty key.
  EXPECT_EQ(BgmLoopData::KeyOf("Music\\Sub/Theme.OGG|loop=1", true), "theme.ogg");
  EXPECT_EQ(BgmLoopData::KeyOf("Music/Theme.OGG", false), "theme");
  EXPECT_EQ(BgmLoopData::KeyOf(".hidden", false), ".hidden");
}

class BgmLoopDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data().Reset();
    s_loads = 0;
    // The loader reports failure, so the entries come from Define alone, and the counter shows
    // when the table was asked for.
    data().SetTableLoader([] {
      ++s_loads;
      return false;
    });
  }
  void TearDown() override {
    data().Reset();
    data().SetTableLoader(nullptr);
  }
  static BgmLoopData& data() { return BgmLoopData::Instance(); }
  // Static because the loader lambda captures nothing and can reach only static state; SetUp must
  // therefore set it back to 0.
  static inline int s_loads = 0;
};

TEST_F(BgmLoopDataTest, PrecedenceOfPendingTagAndTable) {
  DebugCapture log;
  // The entries differ in their start, 100 against 0, so startSample tells which of them answered.
  ASSERT_TRUE(data().Define("theme", "100", "200"));
  ASSERT_TRUE(data().Define("theme.ogg", "full", ""));
  // "-1" can be parsed but gives no start, so there is no loop to define.
  EXPECT_FALSE(data().Define("other.ogg", "-1", ""));
  EXPECT_TRUE(log.Contains("[BGM] Sound.defineBgmLoop の書き方が違います: \"other.ogg\" \"-1\" \"\""));
  EXPECT_FALSE(data().Define("", "1", ""));

  // The pending loop beats the tag, for one track only.
  ASSERT_TRUE(data().SetNext("5s", "9s"));
  auto r = data().Resolve("theme|loop=1,2");
  EXPECT_EQ(r.cleanPath, "theme");
  EXPECT_EQ(r.source, LoopSource::kScript);
  EXPECT_DOUBLE_EQ(r.spec.startSeconds, 5.0);
  // The same path now falls back to its own tag, which also counts as a script source.
  r = data().Resolve("theme|loop=1,2");
  EXPECT_EQ(r.source, LoopSource::kScript);
  EXPECT_EQ(r.spec.startSample, 1);
  EXPECT_EQ(r.spec.endSample, 2);
  EXPECT_EQ(s_loads, 0) << "the table is not needed while the script gives the loop";

  // A bad tag is dropped silently and the table answers.
  log.Clear();
  // This is the first lookup that needs the table, so the loader runs here. Its failure does not
  // hide the entries made by Define.
  r = data().Resolve("theme|loop=zz");
  EXPECT_EQ(r.cleanPath, "theme");
  EXPECT_EQ(r.source, LoopSource::kTable);
  EXPECT_EQ(r.spec.startSample, 100);
  EXPECT_EQ(s_loads, 1);
  EXPECT_TRUE(log.Contains("[BGM] system/BgmLoopData が無いか読めませんでした"));

  // theme resolved to a .ogg file prefers the theme.ogg entry.
  data().LookupWithExtension(r.cleanPath, "OGG", &r.spec, &r.source);
  // The lookup replaced the 100 found by Resolve with the "full" entry's 0; the extension may come
  // without a dot and in capitals.
  EXPECT_EQ(r.spec.startSample, 0);
  r = data().Resolve("bgm/theme.ogg");
  EXPECT_EQ(r.spec.startSample, 0);
  // There is no "theme.opus" entry, so the name without its extension answers with 100.
  r = data().Resolve("bgm/theme.opus");
  EXPECT_EQ(r.spec.startSample, 100);
  data().LookupWithExtension(r.cleanPath, ".ogg", &r.spec, &r.source);
  EXPECT_EQ(r.spec.startSample, 100) << "a name with its own extension keeps its entry";
  r = data().Resolve("none");
  EXPECT_EQ(r.source, LoopSource::kNone);
  EXPECT_EQ(s_loads, 1) << "the table script runs once, even after a failure";

  // A pending loop with an unreadable point is cleared and refused.
  ASSERT_TRUE(data().SetNext("7", ""));
  EXPECT_FALSE(data().SetNext("12ab", ""));
  // The earlier "7" is gone too; had it survived, the source would be kScript.
  EXPECT_EQ(data().Resolve("none").source, LoopSource::kNone);
}

TEST(SongLoopTags, OggComments) {
  // LOOPLENGTH counts from the start, so 1000 + 500 ends at 1500. An end not past the start is
  // dropped while the start stays, the later of two equal tags wins, and an end without a start
  // yields nothing.
  const struct {
    std::vector<std::string> comments;
    std::int64_t start;
    std::int64_t end;
  } cases[] = {
      {{"LOOPSTART=1000", "LOOPLENGTH=500"}, 1000, 1500},
      {{"loop_start=1000", "LOOPEND=4000"}, 1000, 4000},
      {{"LOOPSTART=1000", "LOOPEND=1000"}, 1000, -1},
      {{"LOOPSTART= +42 \r\n"}, 42, -1},
      {{"LOOPSTART=1x"}, -1, -1},
      {{"=5", "LOOPEND=9"}, -1, -1},
      {{"LOOPSTART=1", "LOOPSTART=2"}, 2, -1},
      {{}, -1, -1},
  };
  for (const auto& c : cases) {
    const SongLoopTags tags = ReadOggLoopTags(OggWithComments(c.comments));
    EXPECT_EQ(tags.start, c.start) << ::testing::PrintToString(c.comments);
    EXPECT_EQ(tags.end, c.end) << ::testing::PrintToString(c.comments);
  }
  EXPECT_EQ(SampleRateOfSoundData(OggWithComments({})), 44100);
}

TEST(SongLoopTags, WavSmpl) {
  SongLoopTags tags = ReadWavLoopPoints(WavWithLoop(1000, 2999));
  EXPECT_EQ(tags.start, 1000);
  // The chunk stores 2999 and the reader gives 3000, one past it.
  EXPECT_EQ(tags.end, 3000);
  EXPECT_FALSE(ReadWavLoopPoints(WavWithLoop(1000, 2999, 1)).Found()) << "only forward loops";
  EXPECT_EQ(SampleRateOfSoundData(WavWithLoop(1, 2)), 22050);
  // Every truncation of both heads yields no loop and no fault.
  const std::vector<std::uint8_t> wav = WavWithLoop(1000, 2999);
  const std::vector<std::uint8_t> ogg = OggWithComments({"LOOPSTART=5"});
  // The loop stops one byte short of the full size, so even the longest prefix is incomplete. The
  // rate probe is called only to see that it returns; its answer is not checked.
  for (std::size_t n = 0; n < wav.size(); ++n) {
    EXPECT_FALSE(ReadWavLoopPoints(std::span(wav.data(), n)).Found()) << n;
    SampleRateOfSoundData(std::span(wav.data(), n));
  }
  for (std::size_t n = 0; n < ogg.size(); ++n) {
    EXPECT_FALSE(ReadOggLoopTags(std::span(ogg.data(), n)).Found()) << n;
    SampleRateOfSoundData(std::span(ogg.data(), n));
  }
}

TEST(BgmLoopLog, LinesForEachSource) {
  DebugCapture log;
  LoopSpec spec;
  spec.startSample = 10;
  LogBgmLoopPosition("theme", "", spec, LoopSource::kTable, 44100);
  EXPECT_TRUE(log.Contains("[BGM] ループの位置: 設定ファイル 始点=10 終点=-1（44100 Hz） (theme)\n"));

  const std::vector<std::uint8_t> ogg = OggWithComments({"LOOPSTART=100", "LOOPEND=50"}, 48000);
  // Neither a loop nor a rate is passed in, so both come from the bytes: the rate is 48000, and
  // the end 50 is dropped because it is not past the start 100.
  LogBgmLoopPosition("song", "", LoopSpec{}, LoopSource::kNone, 0, &ogg);
  EXPECT_TRUE(log.Contains("[BGM] ループの位置: 曲のタグ 始点=100 終点=-1（48000 Hz） (song)"));

  // A comment header that lies beyond the first 1 MiB of the file.
  ScratchDir dir;
  std::vector<std::uint8_t> big;
  PutOggPage(&big, 7, {VorbisIdHeader(44100)});
  // The padding of 1100000 bytes alone exceeds 1 MiB (1048576), which pushes LOOPSTART beyond it.
  PutOggPacketPages(&big, 7, VorbisComments({"PAD=" + std::string(1100000, 'x'), "LOOPSTART=5"}));
  dir.Put("big.ogg", std::string(big.begin(), big.end()));
  EXPECT_TRUE(ReadOggLoopTags(big).Found()) << "the whole file carries the tag";
  // Only the path is given here, so the log function has to read the file itself, and it reports
  // the whole song although the tag exists further on.
  LogBgmLoopPosition("big", dir.Sub("big.ogg"), LoopSpec{}, LoopSource::kNone, 0);
  EXPECT_TRUE(log.Contains("[BGM] ループの位置: 曲全体（命令・一覧の指定も曲の印も無い） (big)"));
}

}  // namespace
}  // namespace torvex::testing
