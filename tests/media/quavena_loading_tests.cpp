// Sound loading and the two caches of the audio engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "image/image_test_util.h"
#include "platform/scratch_dir.h"
#include "quavena_test_data.h"
#include "runtime/media/quavena/engine.h"

namespace torvex {
namespace {

using QuavenaAudio::CachedAudioData;
using QuavenaAudio::DecodedSoundCache;
using QuavenaAudio::Engine;
using QuavenaAudio::WavData;
using testing::MakeWav;
using testing::WavSpec;

// Feeds the WAV parser, the sound loader, the Ogg decoder and the engine's caches with inputs made
// on the spot, and checks the results against numbers that follow from those inputs. WAV images
// come from MakeWav and go straight to the parser or into a scratch folder that an Engine reads by
// path. Ogg files come from running oggenc, so both oggenc and oggdec must be installed. The file
// cache and the decoded cache are filled together but emptied separately, which the cache tests
// rely on. The last test uses mounted packs, state shared by the whole process, and resets it
// itself.
TEST(QuavenaWavParse, AcceptsAndRefuses) {
  struct Case {
    const char* name;
    WavSpec spec;
    bool ok;
  };
  WavSpec odd;
  odd.extra_chunk = "abc";  // 3 bytes + pad before "fmt "
  WavSpec past_end;
  // The header declares 1602 data bytes while 800 mono 16-bit frames give only 1600, so the
  // declared size runs past the end of the file.
  past_end.data_size_bonus = 2;
  WavSpec float_tag;
  // Tag 3 is IEEE float in the WAV format; the rest of the header stays that of 16-bit PCM, so the
  // tag alone decides.
  float_tag.format_tag = 3;
  const std::vector<Case> cases = {
      {"plain", WavSpec{}, true}, {"odd chunk before fmt", odd, true}, {"data past the end", past_end, false},
      {"not integer PCM", float_tag, false}};
  for (const Case& c : cases) {
    WavData wav;
    const bool ok = QuavenaAudio::ParseWav(MakeWav(c.spec), &wav);
    EXPECT_EQ(ok, c.ok) << c.name;
    if (ok) {
      EXPECT_EQ(wav.sample_bytes, c.spec.frames * 2) << c.name;
      // Samples are little-endian, so the ramp starts 0 0 1 0; a data offset one byte off in
      // either direction would read 0 here.
      EXPECT_EQ(wav.bytes[wav.data_offset + 2], 1) << c.name;  // frame 1 of the ramp
    }
  }
  std::vector<std::uint8_t> data_first = MakeWav(WavSpec{});
  // Forty bytes end right after the word "data" and before its size: 12 of RIFF, 24 of "fmt " and
  // 4 more.
  data_first.resize(40);
  WavData wav;
  EXPECT_FALSE(QuavenaAudio::ParseWav(data_first, &wav)) << "shorter than a header";
}

TEST(QuavenaSoundCache, LengthAndFileCacheSpellings) {
  testing::ScratchDir dir;
  WavSpec stereo;
  stereo.channels = 2;
  stereo.rate = 44100;
  stereo.frames = 44100;  // 176400 sample bytes
  dir.Put("se/One.wav", testing::AsText(MakeWav(stereo)));
  Engine engine;
  EXPECT_FLOAT_EQ(engine.GetSoundLength(dir.Sub("se/One.wav")), 1.0f);
  // A file that cannot be found gives -1, which no real length can equal.
  EXPECT_FLOAT_EQ(engine.GetSoundLength(dir.Sub("se/missing.wav")), -1.0f);

  std::string back = dir.Sub("SE\\one.WAV");
  EXPECT_TRUE(engine.PreloadSe(dir.Sub("se/One.wav")));
  EXPECT_TRUE(engine.PreloadSe(back));
  EXPECT_EQ(engine.FileCache().Size(), 1U) << "slash and case spellings share one entry";
  // Unloading by the second spelling must remove the entry that the first spelling made.
  engine.UnloadSe(back);
  EXPECT_EQ(engine.FileCache().Size(), 0U);
  EXPECT_TRUE(engine.DecodedCache().Contains(dir.Sub("se/One.wav"))) << "the decoded cache keeps its entry";
  // Unlike UnloadSe, this empties the decoded cache as well.
  engine.UnloadAllSe();
  EXPECT_EQ(engine.DecodedCache().TotalBytes(), 0);
}

// Makes a sound of the given size with every other field at its default; the eviction test needs
// only the byte count.
std::shared_ptr<CachedAudioData> Sized(std::int64_t bytes) {
  auto data = std::make_shared<CachedAudioData>();
  data->bytes.resize(static_cast<std::size_t>(bytes));
  return data;
}

TEST(QuavenaSoundCache, DecodedCacheEvictsLeastRecent) {
  constexpr std::int64_t kMiB = 1024 * 1024;
  DecodedSoundCache cache;
  cache.Insert("a", Sized(30 * kMiB));
  cache.Insert("b", Sized(30 * kMiB));
  ASSERT_NE(cache.Find("a"), nullptr);  // "b" is now the least recent
  // With "c" the total would be 90 MiB, so one entry has to go and 60 MiB remain. The Find above
  // counted as a use of "a", which leaves "b" as the one to drop.
  cache.Insert("c", Sized(30 * kMiB));
  EXPECT_TRUE(cache.Contains("a"));
  EXPECT_FALSE(cache.Contains("b"));
  EXPECT_TRUE(cache.Contains("c"));
  EXPECT_EQ(cache.TotalBytes(), 60 * kMiB);

  // Both 30 MiB entries leave, yet the new one is kept: an insertion does not evict the sound it
  // has just added.
  cache.Insert("huge", Sized(70 * kMiB));
  EXPECT_EQ(cache.Size(), 1U) << "a larger sound stays alone";
  EXPECT_TRUE(cache.Contains("huge"));
  EXPECT_EQ(cache.TotalBytes(), 70 * kMiB);
}

// The command runs through the shell, so a tool that is not installed gives a non-zero status and
// false, like a tool that fails.
bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

// Writes m.wav after `spec`, encodes it with oggenc into m.ogg and decodes
// that with oggdec into raw 16-bit samples; the path of m.ogg.
std::string OggWithReference(const testing::ScratchDir& dir, const WavSpec& spec, std::vector<std::uint8_t>* raw) {
  dir.Put("m.wav", testing::AsText(MakeWav(spec)));
  const std::string ogg = dir.Sub("m.ogg");
  // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
  // value; callers check the outcome. The single quotes mean that the scratch path must hold none
  // itself.
  EXPECT_TRUE(RunCommand("oggenc -Q -o '" + ogg + "' '" + dir.Sub("m.wav") + "'"));
  // The -R option leaves out any header, so the file can be compared with the decoded bytes from
  // its first byte.
  EXPECT_TRUE(RunCommand("oggdec -Q -R -o '" + dir.Sub("m.raw") + "' '" + ogg + "'"));
  EXPECT_TRUE(ReadWholeFile(dir.Sub("m.raw"), raw));
  return ogg;
}

// Files made by Debian's oggenc decode to what its oggdec writes raw, for
// mono, stereo and six channels and a length that is no whole block.
TEST(QuavenaSoundCache, OggDecodesLikeOggdecForEachLayout) {
  struct Case {
    std::uint16_t channels;
    std::uint32_t rate, frames;
  };
  for (const Case& c : {Case{1, 44100, 44117}, Case{2, 48000, 9600}, Case{6, 32000, 3203}}) {
    SCOPED_TRACE(c.channels);
    // The helper uses the same three file names each time, so a new folder keeps one layout's
    // files from standing in for the next one's.
    testing::ScratchDir dir;
    WavSpec spec;
    spec.channels = c.channels;
    spec.rate = c.rate;
    spec.frames = c.frames;
    std::vector<std::uint8_t> reference;
    const std::string ogg = OggWithReference(dir, spec, &reference);
    // Makes sure the tools really ran before anything is compared: 3203 frames of six channels
    // must give 38436 bytes.
    ASSERT_EQ(reference.size(), static_cast<std::size_t>(c.frames) * c.channels * 2);
    Engine engine;
    auto data = engine.LoadSound(ogg);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->channels, c.channels);
    EXPECT_EQ(data->rate, c.rate);
    EXPECT_EQ(data->bits_per_sample, 16);
    EXPECT_EQ(data->bytes, reference);
  }
}

TEST(QuavenaSoundCache, OggDecodesLikeOggdecAndKeepsCase) {
  testing::ScratchDir dir;
  WavSpec spec;
  spec.channels = 2;
  spec.rate = 22050;
  spec.frames = 22050;
  std::vector<std::uint8_t> reference;
  const std::string ogg = OggWithReference(dir, spec, &reference);

  Engine engine;
  auto data = engine.LoadSound(ogg);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->channels, 2);
  EXPECT_EQ(data->rate, 22050U);
  EXPECT_EQ(data->bytes, reference);
  // The file on disk is m.ogg, and the upper-case spelling still finds it, but it is stored under
  // a key of its own.
  EXPECT_NE(engine.LoadSound(dir.Sub("M.OGG")), nullptr);
  EXPECT_EQ(engine.DecodedCache().Size(), 2U) << "Ogg paths keep their case";
  // Preloading refuses an Ogg file even though LoadSound has just decoded the same path.
  EXPECT_FALSE(engine.PreloadSe(ogg));

  std::vector<std::uint8_t> bytes;
  ASSERT_TRUE(ReadWholeFile(ogg, &bytes));
  bytes.resize(bytes.size() / 3);
  dir.Put("cut.ogg", testing::AsText(bytes));
  std::vector<std::int16_t> pcm;
  int channels = 0, rate = 0;
  // The return value is left open, as only the amount of output matters for a stream cut to a
  // third of its bytes.
  QuavenaAudio::DecodeOggVorbis(bytes.data(), bytes.size(), &pcm, &channels, &rate);
  EXPECT_LT(pcm.size() * 2, reference.size()) << "a cut stream yields at most what it holds";
  EXPECT_FALSE(QuavenaAudio::DecodeOggVorbis(bytes.data(), 0, &pcm, &channels, &rate));
}

// A chained file whose second link is mono at another rate: the whole file
// in the first link's layout and rate, the second link on both channels.
TEST(QuavenaSoundCache, ChainedOggKeepsLaterLinksInTheFirstLinksFormat) {
  testing::ScratchDir dir;
  WavSpec first;
  first.channels = 2;
  first.rate = 48000;
  first.frames = 72000;  // 1.5 s
  WavSpec second;
  second.channels = 1;
  second.rate = 22050;
  second.frames = 44100;  // 2 s
  dir.Put("a.wav", testing::AsText(MakeWav(first)));
  dir.Put("b.wav", testing::AsText(MakeWav(second)));
  ASSERT_TRUE(RunCommand("oggenc -Q -o '" + dir.Sub("a.ogg") + "' '" + dir.Sub("a.wav") + "'"));
  ASSERT_TRUE(RunCommand("oggenc -Q -o '" + dir.Sub("b.ogg") + "' '" + dir.Sub("b.wav") + "'"));
  std::vector<std::uint8_t> bytes, tail;
  ASSERT_TRUE(ReadWholeFile(dir.Sub("a.ogg"), &bytes));
  ASSERT_TRUE(ReadWholeFile(dir.Sub("b.ogg"), &tail));
  // Ogg allows whole streams to follow one another, so joining the bytes of two files makes a
  // chained file.
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  std::vector<std::int16_t> pcm;
  int channels = 0, rate = 0;
  ASSERT_TRUE(QuavenaAudio::DecodeOggVorbis(bytes.data(), bytes.size(), &pcm, &channels, &rate));
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(rate, 48000);
  const std::size_t frames = pcm.size() / 2;
  // The second link's 44100 frames last 2 s at 22050, which is 96000 frames at 48000; 16 frames
  // are allowed for rounding in the conversion.
  EXPECT_NEAR(static_cast<double>(frames), 72000.0 + 96000.0, 16.0) << "3.5 s";
  // The second link, widened: left and right alike, and not silent.
  int loud = 0;
  // The links meet at frame 72000; starting 8000 frames later keeps clear of the join.
  for (std::size_t f = 80000; f < frames; ++f) {
    ASSERT_EQ(pcm[2 * f], pcm[2 * f + 1]) << f;
    if (std::abs(pcm[2 * f]) > 100) ++loud;
  }
  // About 88000 frames are looked at, so nearly half of them must be loud.
  EXPECT_GT(loud, 40000);
}

TEST(QuavenaSoundCache, OpusWithoutAudioLibraryIsNull) {
  testing::ScratchDir dir;
  dir.Put("v.opus", "OggS not really");
  Engine engine;
  EXPECT_EQ(engine.LoadSound(dir.Sub("v.opus")), nullptr);
  // A load that fails must not leave an empty entry behind.
  EXPECT_EQ(engine.DecodedCache().Size(), 0U);
}

}  // namespace
}  // namespace torvex

namespace torvex {
namespace {

TEST(QuavenaSoundRead, PackPathsAndExecutableFolderFallback) {
  testing::ScratchDir dir;
  const std::vector<std::uint8_t> wav = testing::MakeWav(testing::WavSpec{});
  ASSERT_TRUE(testing::MountPack(dir.Sub("packs"), {testing::BytesEntry(u"se/a.wav", wav)}));
  QuavenaAudio::WavData loaded;
  EXPECT_TRUE(QuavenaAudio::LoadWavFile("pack:///se/a.wav", &loaded));
  EXPECT_EQ(loaded.bytes, wav);
  // The scheme alone names no entry, so there is nothing to load.
  EXPECT_FALSE(QuavenaAudio::LoadWavFile("pack:///", &loaded));
  EXPECT_TRUE(QuavenaAudio::LoadWavFile(GetExeDirectory() + "/se/a.wav", &loaded))
      << "a missing file under the executable's folder is looked up in the packs";
  // The same relative name under another folder gets no such lookup, although the pack is still
  // mounted.
  EXPECT_FALSE(QuavenaAudio::LoadWavFile(dir.Sub("se/a.wav"), &loaded));
  // With the packs gone the path that worked before fails, which shows that its bytes came from
  // the pack and not from a file on disk.
  testing::ResetStorage();
  EXPECT_FALSE(QuavenaAudio::LoadWavFile(GetExeDirectory() + "/se/a.wav", &loaded));
}

}  // namespace
}  // namespace torvex
