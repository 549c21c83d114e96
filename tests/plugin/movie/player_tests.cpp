// The decode engine and its two personalities: range play equals whole-file
// play frame for frame, colour matrices, row order, volume scales, and the
// failures a caller sees.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "movie_media.h"
#include "platform/debug_output.h"
#include "plugin/movie/frame_copy_players.h"
#include "plugin/movie/media_reader.h"
#include "plugin/movie/range_stream.h"

namespace txmovie {
namespace {

using txmovie_test::WaitFor;
using txmovie_test::Wide;

// Reads until the first result that is not a frame, so an error ends the list just as the end of
// the movie does. Callers therefore need to check the count or compare with a list known to be
// whole.
std::vector<std::uint64_t> FrameHashes(MediaReader* reader) {
  std::vector<std::uint64_t> hashes;
  std::vector<std::uint8_t> bgra;
  while (reader->NextVideoFrame() == MediaReader::ReadResult::kFrame) {
    EXPECT_TRUE(reader->LastFrameBgra(false, false, &bgra));
    hashes.push_back(txmovie_test::Hash(bgra));
  }
  return hashes;
}

TEST(MediaReaderTest, RangeInsideAPackDecodesLikeTheWholeFile) {
  for (const std::string& movie : {txmovie_test::Mp4(), txmovie_test::Avi()}) {
    ASSERT_FALSE(movie.empty());
    // 4099 is 4096 + 3, so the movie starts off any even or page boundary, and a reader that
    // ignores or rounds the offset gets other bytes.
    const txmovie_test::Pack pack = txmovie_test::MakePack(movie, 4099, 777);
    MediaReader whole;
    ASSERT_EQ(whole.OpenFile(movie), MediaReader::OpenResult::kOk);
    const auto expected = FrameHashes(&whole);
    // 1 s at 30 fps. Without this check two empty lists would pass as equal.
    EXPECT_EQ(expected.size(), 30u) << movie;

    MediaReader from_stream;
    // The AVI clip is opened under the name movie.mp4 as well, so the name must not decide how the
    // bytes are read.
    ASSERT_EQ(from_stream.OpenStream(CreateRangeStream(pack.path, pack.offset, pack.length), "movie.mp4"),
              MediaReader::OpenResult::kOk);
    EXPECT_EQ(FrameHashes(&from_stream), expected) << movie;

    MediaReader from_filter;
    ASSERT_EQ(from_filter.OpenFilter(CreateRangeSourceFilter(pack.path, pack.offset, pack.length, nullptr), nullptr),
              MediaReader::OpenResult::kOk);
    EXPECT_EQ(FrameHashes(&from_filter), expected) << movie;
  }
}

TEST(MediaReaderTest, AudioOnlyHasNoVideo) {
  MediaReader reader;
  EXPECT_EQ(reader.OpenFile(txmovie_test::AudioOnly()), MediaReader::OpenResult::kNoVideo);
  // The same reader is used again after a refusal, and a missing file must be told apart from one
  // without video.
  EXPECT_EQ(reader.OpenFile(txmovie_test::AudioOnly() + ".missing"), MediaReader::OpenResult::kOpenFailed);
}

TEST(MediaFoundationPersonalityTest, FirstFrameLimitAndDeviceManagerSwitch) {
  // The extension decides, in upper or lower case: mp4, m4v and mov wait 15 s, and other names,
  // even one without an extension, 3 s.
  EXPECT_EQ(FirstFrameLimitMs(u"a.mp4"), 15000);
  EXPECT_EQ(FirstFrameLimitMs(u"A.MP4"), 15000);
  EXPECT_EQ(FirstFrameLimitMs(u"a.m4v"), 15000);
  EXPECT_EQ(FirstFrameLimitMs(u"a.mov"), 15000);
  EXPECT_EQ(FirstFrameLimitMs(u"a.avi"), 3000);
  EXPECT_EQ(FirstFrameLimitMs(u"movie"), 3000);
  struct Case {
    const char* value;
    bool on;
  } cases[] = {{nullptr, true}, {"", true}, {"OFF", false}, {"0", false}, {"False", false}, {"no", false},
               {"1", true},     {"yes", true}, {"maybe", true}};
  // The variable changes between rounds without a reset, so the switch must be read anew on each
  // call. The words for off match in mixed case; an unset, empty or unknown value leaves it on.
  for (const Case& c : cases) {
    if (c.value == nullptr) {
      ::unsetenv("TORVEX_MF_DXGI_MANAGER");
    } else {
      ::setenv("TORVEX_MF_DXGI_MANAGER", c.value, 1);
    }
    EXPECT_EQ(IsDxgiManagerEnabled(), c.on) << (c.value ? c.value : "(unset)");
  }
  ::unsetenv("TORVEX_MF_DXGI_MANAGER");
}

TEST(MediaFoundationPersonalityTest, ColourMatrixFromTagElseSize) {
  // These sources have no duration, so the limit of two frames is what ends the encoding.
  const std::string x264 = "-frames:v 2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p";
  // The first two cases set the tag against what the size alone would give; the last two have no
  // tag and fall on either side of 720 rows. The 719-row clip uses ffv1 because x264 refuses odd
  // heights in 4:2:0.
  struct Case {
    std::string movie;
    int matrix;
  } cases[] = {
      {txmovie_test::Movie("tag709_64.mp4", "testsrc2=size=64x48:rate=30", x264 + " -colorspace bt709"), 1},
      {txmovie_test::Movie("tag601_720.mp4", "testsrc2=size=1280x720:rate=30", x264 + " -colorspace smpte170m"), 0},
      {txmovie_test::Movie("plain_720.mp4", "testsrc2=size=1280x720:rate=30", x264), 1},
      {txmovie_test::Movie("plain_719.mkv", "testsrc2=size=1280x719:rate=30", "-frames:v 2 -c:v ffv1"), 0},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(c.movie.empty());
    MediaFoundationFrameCopyMoviePlayer player;
    // Preload alone must be enough to know the matrix; the movie is not started.
    ASSERT_TRUE(player.Preload(Wide(c.movie).c_str())) << c.movie;
    EXPECT_EQ(player.GetCurrentFrameColorSpace(), c.matrix) << c.movie;
    player.Finalize();
  }
}

TEST(MediaFoundationPersonalityTest, AudioOnlyFileIsRefused) {
  MediaFoundationFrameCopyMoviePlayer player;
  // Must exist before Play, as it has to catch what Play logs.
  torvex::DebugCapture capture;
  EXPECT_FALSE(player.Play(Wide(txmovie_test::AudioOnly()).c_str(), nullptr, 0, 0, 1, 1, false));
  EXPECT_TRUE(capture.Contains("[Quenmovie][MF(FrameCopy)] No video stream found\n"));
  int w = 1, h = 1;
  EXPECT_FALSE(player.GetCurrentFrameSize(&w, &h));
}

TEST(MediaFoundationPersonalityTest, PlaysARangeOnceAndKeepsTheLastFrameAfterStop) {
  const txmovie_test::Pack pack = txmovie_test::MakePack(txmovie_test::Mp4(), 1000, 1000);
  MediaFoundationFrameCopyMoviePlayer player;
  torvex::DebugCapture capture;
  // The range has to be set before Play. The extension is given separately because the pack's own
  // path ends in .pack.
  player.SetSourceRange(pack.offset, pack.length, u".mp4");
  ASSERT_TRUE(player.Play(Wide(pack.path).c_str(), nullptr, 0, 0, 1, 1, false));
  EXPECT_TRUE(capture.Contains("[Quenmovie][MF(FrameCopy)] 入れ物の中から直接読み込み\n"));
  std::uint64_t index = 0;
  // Asked without waiting: the first picture must be there when Play returns.
  ASSERT_TRUE(player.GetCurrentFrameIndex(&index));
  player.Stop();
  std::vector<std::uint8_t> y(64 * 48), u(32 * 24), v(32 * 24);
  int w, h, ys, us, vs;
  // Stop must leave the last picture readable. 64x48 in 4:2:0 needs a luma plane of 64 * 48 and
  // two chroma planes of 32 * 24.
  EXPECT_TRUE(player.CopyCurrentFrameYuv420(y.data(), 64, u.data(), 32, v.data(), 32, &w, &h, &ys, &us, &vs));
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  // The range was spent: the pack itself is no movie.
  EXPECT_FALSE(player.Play(Wide(pack.path).c_str(), nullptr, 0, 0, 1, 1, false));
}

TEST(MediaFoundationPersonalityTest, LoopingMovieRestartsWithoutEnding) {
  MediaFoundationFrameCopyMoviePlayer player;
  ASSERT_TRUE(player.Play(Wide(txmovie_test::Mp4(0.3)).c_str(), nullptr, 0, 0, 1, 1, true));
  // Nine frames a pass: index 20 means the movie restarted twice.
  EXPECT_TRUE(WaitFor([&] {
    std::uint64_t index = 0;
    return player.GetCurrentFrameIndex(&index) && index >= 20;
  }));
  EXPECT_TRUE(player.IsPlaying());
  // Turned off in the middle of a pass, looping must stop at the next end; otherwise the wait
  // below would time out.
  player.SetLoop(false);
  EXPECT_TRUE(WaitFor([&] { return !player.IsPlaying(); }));
}

TEST(MediaFoundationPersonalityTest, MovieWithSoundPlaysThroughTheAudioDevice) {
  // The two labels make lavfi deliver a picture and a sound stream from one input.
  const std::string movie = txmovie_test::Movie(
      "with_sound.mp4", "testsrc2=size=64x48:rate=30:duration=0.5[out0];sine=duration=0.5[out1]",
      "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest");
  ASSERT_FALSE(movie.empty());
  MediaFoundationFrameCopyMoviePlayer player;
  ASSERT_TRUE(player.Play(Wide(movie).c_str(), nullptr, 0, 0, 1, 1, false));
  EXPECT_TRUE(player.SetVolume(40));
  EXPECT_TRUE(WaitFor([&] { return !player.IsPlaying(); }));
  std::uint64_t index = 0;
  ASSERT_TRUE(player.GetCurrentFrameIndex(&index));
  // 0.5 s at 30 fps is 15 pictures, so the last index is 14: playing in time with the sound must
  // still reach the final picture.
  EXPECT_EQ(index, 14u);
}

// The audio device of a movie closes when the movie is stopped (skipped)
// and when it ends: SDL's disk driver keeps writing silence into its file
// for as long as a device stays open, paused or not. An open device is a
// descriptor of this process on a file of the capture folder.
TEST(MediaFoundationPersonalityTest, StoppedOrEndedMovieClosesItsAudioDevice) {
  namespace fs = std::filesystem;
  const std::string movie = txmovie_test::Movie(
      "with_long_sound.mp4", "testsrc2=size=64x48:rate=30:duration=3[out0];sine=duration=3[out1]",
      "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest");
  // The same name and arguments as in the test before, so both share one cached file; change them
  // together.
  const std::string short_movie = txmovie_test::Movie(
      "with_sound.mp4", "testsrc2=size=64x48:rate=30:duration=0.5[out0];sine=duration=0.5[out1]",
      "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest");
  ASSERT_FALSE(movie.empty());
  ASSERT_FALSE(short_movie.empty());
  const fs::path dir = fs::path(TXMOVIE_TEST_TMP) / "closing_audio";
  // Files of an earlier run are removed, and the folder has to exist before a device opens its
  // file in it.
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Both variables must be set before Play opens the device.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("TORVEX_AUDIO_CAPTURE_DIR", dir.c_str(), 1);
  // Each descriptor of the process is a link to its target, and one whose target lies directly in
  // `dir` is an open output. The paths are compared as text, so `dir` must be absolute and free of
  // links. Descriptors that cannot be read are passed over.
  auto output_open = [&dir] {
    std::error_code error;
    for (const fs::directory_entry& fd : fs::directory_iterator("/proc/self/fd", error)) {
      const fs::path target = fs::read_symlink(fd.path(), error);
      if (!error && target.parent_path() == dir) return true;
    }
    return false;
  };
  {
    MediaFoundationFrameCopyMoviePlayer player;
    ASSERT_TRUE(player.Play(Wide(movie).c_str(), nullptr, 0, 0, 1, 1, false));
    // Shows that the probe can see an open device; without it the checks for a closed one would
    // prove nothing.
    EXPECT_TRUE(output_open()) << "the movie's sound plays";
    player.Stop();
    // No waiting here: the device must be closed by the time Stop returns, long before the 3 s of
    // sound are over.
    EXPECT_FALSE(output_open()) << "the skipped movie's output is still open";
  }
  {
    MediaFoundationFrameCopyMoviePlayer player;
    ASSERT_TRUE(player.Play(Wide(short_movie).c_str(), nullptr, 0, 0, 1, 1, false));
    EXPECT_TRUE(WaitFor([&] { return !player.IsPlaying(); }));
    // The player is still alive, so the close must come from the end of the movie and not from the
    // destructor. It may follow a little after IsPlaying turns false, hence the wait.
    EXPECT_TRUE(WaitFor([&] { return !output_open(); }, 5)) << "the ended movie's output is still open";
  }
  // The environment belongs to the whole process, so later tests need the silent driver back.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  unsetenv("TORVEX_AUDIO_CAPTURE_DIR");
}

TEST(DirectShowPersonalityTest, BottomUpRowsCopyTopRowFirst) {
  // White in the top eight rows alone, so a picture copied upside down cannot pass.
  const std::string movie = txmovie_test::Movie(
      "white_top.avi", "color=c=black:size=64x48:rate=30:duration=0.5,drawbox=x=0:y=0:w=64:h=8:color=white:t=fill",
      "-c:v mpeg4 -q:v 2");
  ASSERT_FALSE(movie.empty());
  DirectShowFrameCopyMoviePlayer player;
  ASSERT_TRUE(player.Play(Wide(movie).c_str(), nullptr, 0, 0, 1, 1, false));
  // Unlike the range test above, this one waits for the first picture after Play instead of
  // expecting it at once.
  ASSERT_TRUE(WaitFor([&] {
    std::uint64_t index = 0;
    return player.GetCurrentFrameIndex(&index);
  }));
  std::vector<std::uint8_t> bgra(64 * 4 * 48);
  int w, h, s;
  ASSERT_TRUE(player.CopyCurrentFrameBgra32(bgra.data(), 64 * 4, &w, &h, &s));
  // The byte read is the blue of pixel 1. In a flipped copy row 2 would come from row 45, which is
  // black, and row 40 from row 7, which is white, so both checks would fail. The loose limits
  // allow for lossy coding.
  EXPECT_GT(bgra[2 * 64 * 4 + 4], 200);            // row 2: white
  EXPECT_LT(bgra[40 * 64 * 4 + 4], 40);            // row 40: black
  EXPECT_EQ(player.GetCurrentFrameColorSpace(), 0);
  // One byte under the 64 * 4 * 48 = 12288 that the picture needs.
  EXPECT_FALSE(player.CopyCurrentFrameBgra32Cap(bgra.data(), 64 * 4, bgra.size() - 1, &w, &h, &s));
}

TEST(DirectShowPersonalityTest, VolumeInHundredthsOfADecibel) {
  DirectShowFrameCopyMoviePlayer player;
  // The volume is first held to 0 to 100, then the level is (volume - 100) * 100: 50 gives -5000.
  // No movie is loaded, so the setting must work without one.
  struct Case {
    int volume, stored, level;
  } cases[] = {{150, 100, 0}, {100, 100, 0}, {50, 50, -5000}, {0, 0, -10000}, {-5, 0, -10000}};
  for (const Case& c : cases) {
    EXPECT_TRUE(player.SetVolume(c.volume));
    EXPECT_EQ(player.Volume(), c.stored);
    EXPECT_EQ(player.VolumeLevel(), c.level);
  }
}

TEST(DirectShowPersonalityTest, EndIsHandledOnlyWhenPolled) {
  DirectShowFrameCopyMoviePlayer player;
  ASSERT_TRUE(player.Play(Wide(txmovie_test::Mp4(0.3)).c_str(), nullptr, 0, 0, 1, 1, true));
  std::uint64_t index = 0;
  // Unpolled, the end neither loops nor stops: the frame index stays put.
  ASSERT_TRUE(WaitFor([&] { return player.GetCurrentFrameIndex(&index) && index == 8; }));
  // As long as a whole pass, so a restart without polling would have moved the index on.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(player.GetCurrentFrameIndex(&index));
  EXPECT_EQ(index, 8u);
  // Polling restarts the looping movie.
  EXPECT_TRUE(WaitFor([&] {
    // Called for its effect, not its answer: this is the poll that handles the end and restarts
    // the movie. The index counts on past 8 instead of starting again at 0.
    player.IsPlaying();
    return player.GetCurrentFrameIndex(&index) && index > 8;
  }));
}

// Polled, a looping movie restarts at its end but not at a picture it
// cannot decode: there it stops, after its four good pictures.
TEST(DirectShowPersonalityTest, LoopingMovieStopsAtAPictureItCannotDecode) {
  const std::string movie = txmovie_test::BrokenAfterFourPicturesMov();
  ASSERT_FALSE(movie.empty());
  DirectShowFrameCopyMoviePlayer player;
  // Looping is on, so an ordinary end would restart the movie; a stop can come only from the
  // picture that fails to decode.
  ASSERT_TRUE(player.Play(Wide(movie).c_str(), nullptr, 0, 0, 1, 1, true));
  EXPECT_TRUE(WaitFor([&] { return !player.IsPlaying(); }, 5));
  std::uint64_t index = 0;
  ASSERT_TRUE(player.GetCurrentFrameIndex(&index));
  // Four good pictures, 0 to 3: the index stays on the last one that was decoded.
  EXPECT_EQ(index, 3u);
}

TEST(DirectShowPersonalityTest, UnreadableRangeIsLoggedForBothAttempts) {
  DirectShowFrameCopyMoviePlayer player;
  torvex::DebugCapture capture;
  // The range reaches far beyond the end of the small clip, so no source can be made for it.
  player.SetSourceRange(10, 1000000, u".avi");
  EXPECT_FALSE(player.Play(Wide(txmovie_test::Avi()).c_str(), nullptr, 0, 0, 1, 1, false));
  const std::string text = capture.Text();
  const std::string line = "[Quenmovie][DirectShow(FrameCopy)] 範囲つきソースを作れませんでした\n";
  const std::size_t first = text.find(line);
  ASSERT_NE(first, std::string::npos);
  // Searching from one past the first hit finds the line a second time, as Play must log it for
  // both of its attempts.
  EXPECT_NE(text.find(line, first + 1), std::string::npos);
  // The range source gives its own reason as well, that the range points outside the container.
  EXPECT_NE(text.find("[RangeSource] 範囲が入れ物の外を指しています\n"), std::string::npos);
}

}  // namespace
}  // namespace txmovie
