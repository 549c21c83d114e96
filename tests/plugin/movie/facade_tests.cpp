// The movie facade: backend choice, preload and adoption, fades, and the
// completion notice. The Movie_* functions are called as the runtime calls
// them; the facade is process-wide, so every test resets it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "movie_media.h"
#include "platform/debug_output.h"
#include "plugin/include/txmovie.h"
#include "plugin/movie/movie_facade.h"

namespace txmovie {
namespace {

using txmovie_test::WaitFor;
using txmovie_test::Wide;

void* const kWindow = reinterpret_cast<void*>(0x1);

class FacadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_completions = 0;
    Movie_SetCompletionCallback(nullptr, nullptr);
    Movie_SetOpacity(1.0f);
  }
  void TearDown() override {
    Movie_SetCompletionCallback(nullptr, nullptr);
    ResetFacade();
  }
  static void OnComplete(void* user, int32_t code) {
    EXPECT_EQ(user, &s_completions);
    EXPECT_EQ(code, 1);
    ++s_completions;
  }
  static int s_completions;
};
int FacadeTest::s_completions = 0;

TEST(BackendChoiceTest, ByExtensionByHintAndTheOggTest) {
  struct Ext {
    const char16_t* path;
    int kind;
  } by_extension[] = {{u"movie", 1},      {u"movie.", 1},    {u"a.mp4", 1},  {u"a.M4V", 1}, {u"a.mov", 1},
                      {u"a.avi", 0},      {u"a.MPG", 0},     {u"a.mpeg", 0}, {u"a.wmv", 0}, {u"a.mkv", 0},
                      {u"a.m1v", 1},      {u"a.webm", 1}};
  for (const Ext& e : by_extension) EXPECT_EQ(ChooseBackendByExtension(e.path), e.kind);
  struct Hint {
    const char16_t* hint;
    int kind;
  } by_hint[] = {{nullptr, 1}, {u"", 1},     {u".AVI", 0}, {u".mpg", 0},  {u".mpeg", 0},
                 {u".m1v", 0}, {u".mpv", 0}, {u".wmv", 1}, {u".mkv", 1},  {u".mp4", 1}};
  for (const Hint& h : by_hint) EXPECT_EQ(ChooseBackendByKindHint(h.hint), h.kind);
  EXPECT_TRUE(IsOggMovie(u".OGV", u"pack.dat"));
  EXPECT_FALSE(IsOggMovie(u".mp4", u"movie.ogv"));
  EXPECT_TRUE(IsOggMovie(u"", u"Movie.Ogv"));
  EXPECT_FALSE(IsOggMovie(u"", u"movie.ogv.mp4"));
}

TEST_F(FacadeTest, FadesMoveTheRemainingWay) {
  EXPECT_EQ(Movie_FadeOpacity(0.0f, 1000), 1);
  Movie_Update(500);
  EXPECT_FLOAT_EQ(Movie_GetOpacity(), 0.5f);
  Movie_Update(500);
  EXPECT_EQ(Movie_GetOpacity(), 0.0f);
  Movie_Update(500);
  EXPECT_EQ(Movie_GetOpacity(), 0.0f);
  EXPECT_EQ(Movie_FadeOpacity(2.0f, 0), 1);
  EXPECT_EQ(Movie_GetOpacity(), 1.0f);
}

TEST_F(FacadeTest, BackendTagBeforeAnythingPlayed) {
  int tag = -1;
  EXPECT_EQ(Movie_GetActiveBackendTag(&tag), 1);
  EXPECT_EQ(tag, 1);
  EXPECT_EQ(Movie_GetActiveBackendTag(nullptr), 0);
}

TEST_F(FacadeTest, CompletionIsDeliveredOnceAndWaitsForACallback) {
  ASSERT_EQ(Movie_Play(Wide(txmovie_test::Mp4(0.3)).c_str(), kWindow, 0, 0, 64, 48, 0), 1);
  EXPECT_EQ(Movie_IsPlaying(), 1);
  ASSERT_TRUE(WaitFor([] { return Movie_IsPlaying() == 0; }));
  uint64_t index = 0;
  EXPECT_EQ(Movie_GetCurrentFrameIndex(&index), 0);  // the finished player was reaped
  Movie_Update(16);  // no callback yet: stays pending
  Movie_SetCompletionCallback(&FacadeTest::OnComplete, &s_completions);
  Movie_Update(16);
  Movie_Update(16);
  EXPECT_EQ(s_completions, 1);
}

// A start whose movie never brings a picture waits for its first frame. A
// stop from another thread (the runtime's, while its start worker is inside
// Movie_Play) ends that wait at once: the start fails, no other backend is
// tried, nothing plays, and the movie's end (its samples are read through
// at once) is reported to nobody. A shutdown during a start ends it the same
// way and deletes the player only after the start has left it.
TEST_F(FacadeTest, AStopOrAShutdownDuringAStartEndsItsWaitForAFirstFrame) {
  const std::string movie = txmovie_test::NoPictureMp4();
  ASSERT_FALSE(movie.empty());
  const std::u16string path = Wide(movie);
  Movie_SetCompletionCallback(&FacadeTest::OnComplete, &s_completions);
  for (const bool shutdown : {false, true}) {
    SCOPED_TRACE(shutdown ? "ResetFacade (TXMovie_Shutdown)" : "Movie_Stop");
    torvex::DebugCapture capture;
    std::atomic<int> result{-1};
    std::thread start([&] { result = Movie_Play(path.c_str(), kWindow, 0, 0, 64, 48, 0); });
    EXPECT_TRUE(WaitFor([&] { return capture.Contains("Video size detected"); }, 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(result.load(), -1) << "the start waits for a first frame";
    const auto before = std::chrono::steady_clock::now();
    if (shutdown) {
      ResetFacade();
    } else {
      Movie_Stop();
    }
    EXPECT_TRUE(WaitFor([&] { return result.load() != -1; }, 5));
    start.join();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(Movie_IsPlaying(), 0);
    EXPECT_TRUE(capture.Contains("[Quenmovie][MF(FrameCopy)] Play failed before first frame (hr=0x80004004)\n"))
        << capture.Text();
    EXPECT_FALSE(capture.Contains("recreate backend"));
    // The decoder's complaints come through the library's log, not the terminal.
    EXPECT_TRUE(capture.Contains("[h264 @ ")) << capture.Text();
    Movie_Update(16);
    EXPECT_EQ(s_completions, 0) << "a movie that never showed a picture reports no end";
  }
  ASSERT_EQ(Movie_Play(Wide(txmovie_test::Mp4()).c_str(), kWindow, 0, 0, 64, 48, 0), 1) << "the next start plays";
  EXPECT_EQ(Movie_IsPlaying(), 1);
}

TEST_F(FacadeTest, LoopingMovieNeverCompletes) {
  Movie_SetCompletionCallback(&FacadeTest::OnComplete, &s_completions);
  ASSERT_EQ(Movie_Play(Wide(txmovie_test::Mp4(0.3)).c_str(), kWindow, 0, 0, 64, 48, 1), 1);
  ASSERT_TRUE(WaitFor([] {
    uint64_t index = 0;
    Movie_Update(16);
    return Movie_GetCurrentFrameIndex(&index) == 1 && index >= 20;
  }));
  Movie_Update(16);
  EXPECT_EQ(s_completions, 0);
  EXPECT_EQ(Movie_IsPlaying(), 1);
  Movie_Stop();
  EXPECT_EQ(Movie_IsPlaying(), 0);
}

// A looping movie whose pictures stop decoding part-way ends there and
// reports its end, instead of starting again and failing at the same place.
TEST_F(FacadeTest, LoopingMovieThatCannotBeDecodedFurtherCompletes) {
  const std::string movie = txmovie_test::BrokenAfterFourPicturesMov();
  ASSERT_FALSE(movie.empty());
  Movie_SetCompletionCallback(&FacadeTest::OnComplete, &s_completions);
  ASSERT_EQ(Movie_Play(Wide(movie).c_str(), kWindow, 0, 0, 64, 48, 1), 1);
  EXPECT_TRUE(WaitFor([] { return Movie_IsPlaying() == 0; }, 5));
  Movie_Update(16);
  EXPECT_EQ(s_completions, 1);
}

TEST_F(FacadeTest, PlayAdoptsThePreloadedPlayer) {
  const std::u16string path = Wide(txmovie_test::Mp4());
  ASSERT_EQ(Movie_Preload(path.c_str()), 1);
  {
    torvex::DebugCapture capture;
    EXPECT_EQ(Movie_Preload(path.c_str()), 1);
    EXPECT_EQ(capture.Text(), "");  // nothing opened the second time
  }
  torvex::DebugCapture capture;
  ASSERT_EQ(Movie_Play(path.c_str(), kWindow, 0, 0, 64, 48, 0), 1);
  EXPECT_TRUE(capture.Contains("[Quenmovie] Play: 用意しておいたプレイヤーへ差し替え\n"));
  EXPECT_TRUE(capture.Contains("[Quenmovie][MF(FrameCopy)] Play: 用意済みのセッションで開始\n"));
  int w = 0, h = 0;
  EXPECT_EQ(Movie_GetCurrentFrameSize(&w, &h), 1);
  EXPECT_EQ(w, 64);
}

TEST_F(FacadeTest, PreloadOfAnotherMovieIsKeptOnMismatch) {
  ASSERT_EQ(Movie_Preload(Wide(txmovie_test::Avi()).c_str()), 1);
  torvex::DebugCapture capture;
  ASSERT_EQ(Movie_Play(Wide(txmovie_test::Mp4()).c_str(), kWindow, 0, 0, 64, 48, 0), 1);
  EXPECT_TRUE(capture.Contains("[Quenmovie] Adopt: 別のものを用意していた（用意="));
  capture.Clear();
  EXPECT_EQ(Movie_Preload(Wide(txmovie_test::Avi()).c_str()), 1);
  EXPECT_EQ(capture.Text(), "");
}

TEST_F(FacadeTest, RangeWithAviHintPlaysThroughDirectShowOnce) {
  const txmovie_test::Pack pack = txmovie_test::MakePack(txmovie_test::Avi(), 333, 44);
  torvex::DebugCapture capture;
  Movie_SetNextSourceRange(pack.offset, pack.length, u".avi");
  ASSERT_EQ(Movie_Play(Wide(pack.path).c_str(), kWindow, 0, 0, 64, 48, 0), 1);
  EXPECT_TRUE(capture.Contains("[Quenmovie][DirectShow(FrameCopy)] 入れ物の中から直接読み込み\n"));
  int tag = -1;
  Movie_GetActiveBackendTag(&tag);
  EXPECT_EQ(tag, 0);
  ASSERT_TRUE(WaitFor([] {
    int w = 0, h = 0;
    return Movie_GetCurrentFrameSize(&w, &h) == 1;
  }));
}

TEST_F(FacadeTest, OggNeedsTheTheoraLibrary) {
  torvex::DebugCapture capture;
  EXPECT_EQ(Movie_Play(u"movie.ogv", kWindow, 0, 0, 64, 48, 0), 0);
  EXPECT_TRUE(capture.Contains("[Quenmovie] Play: .ogv requested but veltheora.dll is not loaded (disabled)\n"));
  EXPECT_EQ(Movie_CanPlayRange(u".OGV"), 0);
  EXPECT_EQ(Movie_CanPlayRange(u".mp4"), 1);
  EXPECT_EQ(Movie_CanPlayRange(u""), 0);
  EXPECT_EQ(Movie_Play(nullptr, kWindow, 0, 0, 1, 1, 0), 0);
  EXPECT_EQ(Movie_Play(u"a.mp4", nullptr, 0, 0, 1, 1, 0), 0);
}

TEST_F(FacadeTest, DestroyingTheCurrentPlayerLeavesNone) {
  void* player = CreateMoviePlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(CreateMoviePlayer(), player);
  DestroyMoviePlayer(player);
  int w = 0, h = 0;
  EXPECT_EQ(Movie_GetCurrentFrameSize(&w, &h), 0);
  EXPECT_NE(CreateMoviePlayer(), nullptr);
}

}  // namespace
}  // namespace txmovie
