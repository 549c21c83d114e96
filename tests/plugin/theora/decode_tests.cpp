// The demuxer and the Theora decoder on movies from our writer and from
// Debian's ffmpeg: frame numbers and times, the keyframe gate after a seek,
// byte ranges and streams without Theora.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/debug_output.h"
#include "test_media.h"

namespace veltheora::test {
namespace {

using torvex::testing::OggTheoraMovie;
using torvex::testing::WriteOggTheoraMovie;

// Writes or encodes small movies into a temporary directory, decodes them and compares frame
// numbers and times. Our writer draws each frame's number into its picture, so a lost, repeated or
// misplaced frame shows up as a wrong number. OpenedMovie holds the demuxer, the Ogg stream state
// and the decoder together, and DecodeAllFrames opens a byte range and collects the frames; offset
// 0 with length 0 takes the whole file. Tests of seeking or failure call the parts themselves, and
// then the order of the calls matters.
TEST(TheoraDecode, EveryFrameComesBackWithItsNumberAndTime) {
  TempDir dir;
  OggTheoraMovie movie;
  movie.frames = 70;
  const std::string path = dir.File("numbers.ogv");
  WriteBytes(path, WriteOggTheoraMovie(movie));
  std::unique_ptr<OpenedMovie> opened;
  std::vector<DecodedFrame> frames;
  ASSERT_TRUE(DecodeAllFrames(path, 0, 0, &frames, &opened));
  const TheoraDecoder& decoder = opened->decoder;
  EXPECT_EQ(decoder.info().keyframe_granule_shift, 6);
  EXPECT_EQ(decoder.info().pic_width, 320u);
  EXPECT_EQ(decoder.info().pic_height, 240u);
  EXPECT_DOUBLE_EQ(decoder.GetFps(), 30.0);
  ASSERT_EQ(frames.size(), 70u);
  for (int n = 0; n < 70; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(frames[n].number, n);
    // libtheora's granule time is the end of the frame's display interval.
    EXPECT_NEAR(frames[n].pts, (n + 1) / 30.0, 1e-9);
  }
  // The last frame ends at 70 / 30 s; the integer division cuts 2333.33 to 2333 ms.
  EXPECT_EQ(decoder.lastPtsMs(), 70 * 1000 / 30);
}

TEST(TheoraDecode, AfterASeekDeltaFramesAreDroppedUntilAKeyframe) {
  TempDir dir;
  OggTheoraMovie movie;
  movie.frames = 64;
  const std::string path = dir.File("seek.ogv");
  const std::vector<std::uint8_t> bytes = WriteOggTheoraMovie(movie);
  WriteBytes(path, bytes);

  OpenedMovie opened;
  ASSERT_TRUE(opened.Open(path));
  // Between two keyframes; the stream state starts over.
  ASSERT_FALSE(opened.demuxer.SeekToOffset(-1));
  // Five eighths of the bytes lie near frame 40 of 64, between the keyframes 32 and 48, so
  // decoding cannot start where reading does.
  ASSERT_TRUE(opened.demuxer.SeekToOffset(static_cast<std::int64_t>(bytes.size() * 5 / 8)));
  // Drops packet data gathered before the jump, which must not be joined to pages from the new
  // place. This and PrepareForSeek both have to come before the next packet is decoded.
  ogg_stream_reset(&opened.stream);
  opened.decoder.PrepareForSeek();
  std::vector<DecodedFrame> frames;
  opened.DecodeRest(&frames);
  ASSERT_FALSE(frames.empty());
  EXPECT_GT(opened.decoder.droppedFrameCount(), 0);
  // Keyframes are every 16 frames; the first frame shown is one of them.
  EXPECT_EQ(frames[0].number % 16, 0);
  // The frames from about 40 to 47 need a keyframe that was never read, so they are dropped and 48
  // is the first one shown. From there nothing may be missing up to 63.
  EXPECT_EQ(frames[0].number, 48);
  for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i].number, frames[0].number + static_cast<int>(i));
  EXPECT_EQ(frames.back().number, 63);
}

TEST(TheoraDecode, AMovieInsideAJunkFileOpensByItsByteRange) {
  TempDir dir;
  OggTheoraMovie movie;
  movie.frames = 10;
  const std::vector<std::uint8_t> ogg = WriteOggTheoraMovie(movie);
  // The filler puts the movie at offset 5000000, so the demuxer has to add the range's start to
  // its file positions.
  std::vector<std::uint8_t> file(5000000, 0x5A);
  file.insert(file.end(), ogg.begin(), ogg.end());
  // A second movie right after the range must not be read.
  const std::vector<std::uint8_t> tail = WriteOggTheoraMovie(movie);
  file.insert(file.end(), tail.begin(), tail.end());
  const std::string path = dir.File("pack.bin");
  WriteBytes(path, file);

  std::unique_ptr<OpenedMovie> opened;
  std::vector<DecodedFrame> frames;
  ASSERT_TRUE(DecodeAllFrames(path, 5000000, ogg.size(), &frames, &opened));
  // Reading on into the second movie would bring more than 10 frames, with the numbers starting
  // over at 0.
  ASSERT_EQ(frames.size(), 10u);
  for (int n = 0; n < 10; ++n) EXPECT_EQ(frames[n].number, n);

  // Cut one byte short: the last page is never completed.
  std::vector<DecodedFrame> shortFrames;
  // The file itself goes on after the cut, so the limit must come from the length and not from the
  // end of the file. A cut movie still opens and decodes; it only ends early.
  ASSERT_TRUE(DecodeAllFrames(path, 5000000, ogg.size() - 1, &shortFrames, &opened));
  EXPECT_LT(shortFrames.size(), 10u);
}

TEST(TheoraDecode, FilesWithoutTheoraFailToParse) {
  TempDir dir;
  const std::string junk = dir.File("junk.ogv");
  WriteBytes(junk, std::vector<std::uint8_t>(20000, 0x11));
  torvex::DebugCapture capture;
  OggTheoraDemuxer demuxer;
  TheoraDecoder decoder;
  // Zeroed so that ogg_stream_clear at the end is valid even when ReadHeaders fails before it sets
  // the stream up.
  ogg_stream_state stream{};
  ogg_packet first{};
  // Open succeeds on junk because it does not judge the contents; the failure belongs to
  // ReadHeaders.
  ASSERT_TRUE(demuxer.Open(torvex::Utf8ToWide(junk), 0, 0));
  EXPECT_FALSE(demuxer.ReadHeaders(&stream, &first, &decoder));
  EXPECT_TRUE(capture.Contains("[ERROR] ReadHeaders: Failed to parse headers"));
  ogg_stream_clear(&stream);

  // Empties the capture so that the lines checked below come from the missing file alone.
  capture.Clear();
  EXPECT_FALSE(demuxer.Open(torvex::Utf8ToWide(dir.File("missing.ogv")), 0, 0));
  // A failed open is tried again, and the third attempt is logged with its errno; 2 is ENOENT, no
  // such file.
  EXPECT_TRUE(capture.Contains("OggTheoraDemuxer::Open: fopen failed (attempt 3) errno=2 msg="));
  EXPECT_TRUE(capture.Contains("[ERROR] OggTheoraDemuxer::Open: fopen failed\n"));
}

TEST(TheoraDecode, DecoderEdgeCases) {
  // The rate is held between 1 and 120 fps: 240 counts as 120 and 0.5 as 1. Zero means no usable
  // rate and falls back to 30.
  EXPECT_DOUBLE_EQ(TheoraDecoder::NominalFrameInterval(240.0), 1.0 / 120.0);
  EXPECT_DOUBLE_EQ(TheoraDecoder::NominalFrameInterval(0.5), 1.0);
  EXPECT_DOUBLE_EQ(TheoraDecoder::NominalFrameInterval(0.0), 1.0 / 30.0);
  TheoraDecoder decoder;
  EXPECT_FALSE(decoder.SetGranulePos(-1));
  ogg_packet packet{};
  th_ycbcr_buffer buffer;
  double pts = 0;
  // No headers were parsed, so there is no decoder to hand the packet to; the call must refuse it,
  // not crash.
  EXPECT_FALSE(decoder.DecodePacket(packet, &buffer, &pts));

  // Rising page granules score the same for every shift; ties go to 1.
  decoder.ProvidePageGranuleBatch({0, 1, 2, 67, 68, 69});
  decoder.AutoDetectKeyframeGranuleShift();
  EXPECT_EQ(decoder.detectedGranuleShift(), 1);
}

TEST(TheoraDecode, SecondInitWithoutNewHeadersFails) {
  TempDir dir;
  const std::string path = dir.File("init.ogv");
  OggTheoraMovie movie;
  movie.frames = 2;
  WriteBytes(path, WriteOggTheoraMovie(movie));
  OpenedMovie opened;
  ASSERT_TRUE(opened.Open(path));
  torvex::DebugCapture capture;
  // Open has already set the decoder up from the parsed headers, so this is the second call and
  // finds none to use.
  EXPECT_FALSE(opened.decoder.InitFromHeaders());
  EXPECT_TRUE(capture.Contains("[ERROR] Failed to allocate Theora decoder"));
}

TEST(TheoraDecode, FfmpegMoviesDecodeAndOurMoviesDecodeInFfmpeg) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  TempDir dir;
  // Debian's ffmpeg with libtheora: a test pattern of 12 frames.
  const std::string theirs = dir.File("testsrc.ogv");
  // With -nostdin and -y ffmpeg neither reads the test's input nor stops to ask about an existing
  // file.
  ASSERT_EQ(RunTool({"ffmpeg", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=30", "-frames:v",
                     "12", "-c:v", "libtheora", "-q:v", "6", theirs}),
            0);
  std::unique_ptr<OpenedMovie> opened;
  std::vector<DecodedFrame> frames;
  ASSERT_TRUE(DecodeAllFrames(theirs, 0, 0, &frames, &opened));
  EXPECT_EQ(frames.size(), 12u);
  EXPECT_DOUBLE_EQ(opened->decoder.GetFps(), 30.0);
  // Only the order of the times is checked for a movie from another encoder, not their exact
  // values.
  for (std::size_t i = 1; i < frames.size(); ++i) EXPECT_GT(frames[i].pts, frames[i - 1].pts);

  // Our writer's movie through ffmpeg's decoder: the same frame numbers.
  OggTheoraMovie movie;
  movie.frames = 20;
  const std::string ours = dir.File("ours.ogv");
  WriteBytes(ours, WriteOggTheoraMovie(movie));
  const std::string raw = dir.File("ours.gray");
  ASSERT_EQ(RunTool({"ffmpeg", "-nostdin", "-y", "-i", ours, "-f", "rawvideo", "-pix_fmt", "gray", raw}), 0);
  const std::vector<std::uint8_t> gray = ReadBytes(raw);
  // Gray raw video has one byte per pixel and no headers, so frame n starts at n * 76800 and 20
  // frames make 1536000 bytes. A dropped or doubled frame already changes the size.
  ASSERT_EQ(gray.size(), 20u * 320 * 240);
  for (int n = 0; n < 20; ++n) {
    EXPECT_EQ(torvex::testing::ReadFrameNumber(gray.data() + static_cast<std::size_t>(n) * 320 * 240, 320), n);
  }
}

}  // namespace
}  // namespace veltheora::test
