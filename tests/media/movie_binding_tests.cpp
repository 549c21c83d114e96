// The movie library binding: rejection of an incomplete library, the Theora
// fallback of the optional entries, the asynchronous start and its watchdog,
// and the kept volume.
#include <atomic>
#include <thread>

#include "media/movie_test_fixture.h"
#include "platform/clock.h"
#include "platform/debug_output.h"

namespace torvex::testing {
namespace {

using SetPlayFn = void (*)(int, int);
using IntFn = int (*)();

// Waits (at most 5 s) until a start that was ended has come back from the
// library with its late success and been stopped.
void WaitForLateReturn(const DebugCapture& log) {
  const std::uint64_t until = RealNowUs() + 5000000;
  while (!log.Contains("Movie_Play returned after the start was ended; stopped") && RealNowUs() < until) SleepMs(10);
}

TEST_F(MovieTest, ALibraryWithoutMovieStopIsRejectedAndNothingStaysBound) {
  PutLibrary(TORVEX_FAKE_TXMOVIE_NOSTOP, "txmovie.dll");
  DebugCapture log;
  MovieDllBinding& binding = MovieDllBinding::Instance();
  binding.SetDllName("txmovie.dll");
  EXPECT_FALSE(binding.Bind());
  EXPECT_EQ(binding.Module(), nullptr);
  EXPECT_EQ(binding.GetPositionMs(), 0) << "no entry point survives the rejection";
  EXPECT_TRUE(log.Contains("[Quenmovie] Movie_Play/Movie_Stop not exported -- DLL rejected"));
  EXPECT_FALSE(binding.PlayMovie(m_game.Sub("op.mp4"), 0, 0, false));
}

// What comes before any start (the menu bar's first show updates the
// viewport, the settings set the volume, shutdown stops) loads no library:
// only a start does, and it takes the kept volume.
TEST_F(MovieTest, QuestionsBeforeAnyStartLoadNoLibrary) {
  const std::string name = "txmovie_first_start.dll";  // loaded by no other test
  PutLibrary(TORVEX_FAKE_TXMOVIE, name);
  m_game.Put("op.mp4", "movie");
  MovieDllBinding& binding = MovieDllBinding::Instance();
  binding.SetDllName(name);
  ASSERT_EQ(GetLoadedModule(name), nullptr);
  binding.UpdateViewport(0, 0, 1280, 720);
  EXPECT_TRUE(binding.SetVolume(40));
  EXPECT_FALSE(binding.IsMoviePlaying());
  EXPECT_FALSE(binding.Stop()) << "nothing to stop";
  EXPECT_EQ(binding.Module(), nullptr);
  EXPECT_EQ(GetLoadedModule(name), nullptr);
  ASSERT_TRUE(binding.PlayMovie(m_game.Sub("op.mp4"), 0, 0, false));
  EXPECT_NE(binding.Module(), nullptr);
  EXPECT_EQ(Fake<IntFn>("FakeMovie_VolumeAtPlay")(), 40);
  EXPECT_TRUE(binding.Stop());
}

TEST_F(MovieTest, DurationComesFromTheTheoraExportWhenTheMovieOneIsMissing) {
  PutLibrary(TORVEX_FAKE_TXMOVIE, "txmovie.dll");
  MovieDllBinding& binding = MovieDllBinding::Instance();
  binding.SetDllName("txmovie.dll");
  ASSERT_TRUE(binding.Bind());
  EXPECT_EQ(binding.GetDurationMs(), 6000);
}

TEST_F(MovieTest, VolumeSetWhileUnboundIsClampedKeptAndAppliedAtTheNextStart) {
  MovieDllBinding& binding = MovieDllBinding::Instance();
  binding.SetDllName("txmovie.dll");
  EXPECT_TRUE(binding.SetVolume(250)) << "no library: the value waits for the next start";
  EXPECT_EQ(binding.Volume(), 100);
  PutLibrary(TORVEX_FAKE_TXMOVIE, "txmovie.dll");
  m_game.Put("op.mp4", "movie");
  ASSERT_TRUE(binding.PlayMovie(m_game.Sub("op.mp4"), 0, 0, false));
  EXPECT_EQ(Fake<IntFn>("FakeMovie_VolumeAtPlay")(), 100);
  EXPECT_TRUE(binding.SetVolume(-5));
  EXPECT_EQ(binding.Volume(), 0);
}

TEST_F(MovieTest, AnAsyncStartAnswersAtOnceAndPlayingFollowsTheStart) {
  PutLibrary(TORVEX_FAKE_TXMOVIE, "txmovie.dll");
  m_game.Put("op.mp4", "movie");
  MovieDllBinding& binding = MovieDllBinding::Instance();
  binding.SetDllName("txmovie.dll");
  ASSERT_TRUE(binding.Bind());
  struct Case {
    int result;
    bool playing_after;
  };
  for (const Case& c : {Case{0, false}, Case{1, true}}) {
    SCOPED_TRACE(c.result);
    Fake<SetPlayFn>("FakeMovie_SetPlay")(c.result, 300);
    const std::uint64_t before = RealNowUs();
    EXPECT_TRUE(binding.PlayMovie(m_game.Sub("op.mp4"), 0, 0, true));
    EXPECT_LT(RealNowUs() - before, 250000u) << "the start does not wait for the library";
    EXPECT_TRUE(binding.IsMoviePlaying()) << "opening counts as playing";
    EXPECT_FALSE(binding.PlayMovie(m_game.Sub("op.mp4"), 0, 0, true)) << "a second start is refused";
    const std::uint64_t until = RealNowUs() + 3000000;
    while (binding.IsMoviePlaying() != c.playing_after && RealNowUs() < until) SleepMs(10);
    SleepMs(50);
    EXPECT_EQ(binding.IsMoviePlaying(), c.playing_after);
  }
  EXPECT_TRUE(binding.Stop());
  EXPECT_FALSE(binding.IsMoviePlaying());
}

TEST_F(MovieTest, ABlockingStartIsReportedTwiceAndNothingAfterTheStop) {
  PutLibrary(TORVEX_FAKE_TXMOVIE, "txmovie.dll");
  m_game.Put("op.mp4", "movie");
  MovieDllBinding& binding = MovieDllBinding::Instance();
  binding.SetDllName("txmovie.dll");
  ASSERT_TRUE(binding.Bind());
  binding.SetTimingForTest(200, 2000);  // 5 s scaled to 200 ms: the start blocks "12 s"
  Fake<SetPlayFn>("FakeMovie_SetPlay")(1, 480);
  DebugCapture log;
  ASSERT_TRUE(binding.PlayMovie(m_game.Sub("op.mp4"), 0, 0, true));
  SleepMs(800);
  std::string text = log.Text();
  int lines = 0;
  for (std::size_t at = text.find("still blocking"); at != std::string::npos; at = text.find("still blocking", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 2) << text;

  Fake<SetPlayFn>("FakeMovie_SetPlay")(1, 600);
  ASSERT_TRUE(binding.PlayMovie(m_game.Sub("op.mp4"), 0, 0, true));
  log.Clear();
  EXPECT_TRUE(binding.Stop()) << "Stop waits for the worker";
  SleepMs(300);
  EXPECT_FALSE(log.Contains("still blocking"));
  EXPECT_FALSE(binding.IsMoviePlaying()) << "the late worker does not write over the stop";
}

// A synchronous start runs on the worker and gets the watchdog time: one
// that blocks past it is logged and given up, the library's late success is
// stopped, and no second start enters the library meanwhile. The wait step
// gives a start up at once when it answers false (the player skipped).
TEST_F(MovieTest, ASynchronousStartThatBlocksIsGivenUpAtTheWatchdogOrOnASkip) {
  PutLibrary(TORVEX_FAKE_TXMOVIE, "txmovie.dll");
  m_game.Put("op.mp4", "movie");
  MovieDllBinding& binding = MovieDllBinding::Instance();
  binding.SetDllName("txmovie.dll");
  ASSERT_TRUE(binding.Bind());
  binding.SetTimingForTest(200, 2000);
  auto set_play = Fake<SetPlayFn>("FakeMovie_SetPlay");
  auto plays = Fake<IntFn>("FakeMovie_Plays");
  {
    set_play(1, 1000);
    DebugCapture log;
    const std::uint64_t before = RealNowUs();
    EXPECT_FALSE(binding.PlayMovie(m_game.Sub("op.mp4"), 0, 0, false));
    EXPECT_LT(RealNowUs() - before, 800000u) << "the start did not wait for the library";
    EXPECT_TRUE(log.Contains("Movie_Play still blocking: 0s path=")) << log.Text();
    EXPECT_TRUE(log.Contains("given up (watchdog)"));
    const int entered = plays();
    EXPECT_FALSE(binding.PlayMovie(m_game.Sub("op.mp4"), 0, 0, false)) << "the library is still busy";
    EXPECT_FALSE(binding.PlayMovie(m_game.Sub("op.mp4"), 0, 0, true));
    EXPECT_EQ(plays(), entered);
    WaitForLateReturn(log);
    EXPECT_TRUE(log.Contains("Movie_Play returned after the start was ended; stopped")) << log.Text();
    EXPECT_FALSE(binding.IsMoviePlaying()) << "the late success plays nothing";
  }
  {
    int steps = 0;
    binding.SetStartWaitStep([&steps] { return ++steps < 3; });
    DebugCapture log;
    const std::uint64_t before = RealNowUs();
    EXPECT_FALSE(binding.PlayMovie(m_game.Sub("op.mp4"), 0, 0, false));
    EXPECT_LT(RealNowUs() - before, 150000u);
    EXPECT_EQ(steps, 3);
    EXPECT_TRUE(log.Contains("given up (skipped)"));
    EXPECT_FALSE(log.Contains("still blocking"));
    WaitForLateReturn(log);
    binding.SetStartWaitStep(nullptr);
  }
  set_play(1, 0);
  EXPECT_TRUE(binding.PlayMovie(m_game.Sub("op.mp4"), 0, 0, false)) << "a start that answers plays as before";
  EXPECT_TRUE(binding.IsMoviePlaying());
}

// A start given up tells the library to stop it. A shutdown while that start
// is still inside the library waits for it a bounded time and then leaves
// the library loaded rather than shut it down under the start; the start's
// late success is stopped.
TEST_F(MovieTest, AShutdownWhileAStartIsStillInsideTheLibraryKeepsTheLibrary) {
  PutLibrary(TORVEX_FAKE_TXMOVIE, "txmovie.dll");
  m_game.Put("op.mp4", "movie");
  MovieDllBinding& binding = MovieDllBinding::Instance();
  binding.SetDllName("txmovie.dll");
  ASSERT_TRUE(binding.Bind());
  binding.SetTimingForTest(200, 100);
  Fake<SetPlayFn>("FakeMovie_SetPlay")(1, 1200);
  auto stops = Fake<IntFn>("FakeMovie_Stops");
  DebugCapture log;
  const int stops_before = stops();
  EXPECT_FALSE(binding.PlayMovie(m_game.Sub("op.mp4"), 0, 0, false));
  EXPECT_EQ(stops(), stops_before + 1) << "the give-up stops the start inside the library";
  binding.Shutdown();
  EXPECT_TRUE(log.Contains("[Quenmovie] Shutdown: a start is still inside Movie_Play; skipping FreeLibrary"))
      << log.Text();
  WaitForLateReturn(log);
  EXPECT_TRUE(log.Contains("Movie_Play returned after the start was ended; stopped")) << log.Text();
  Fake<SetPlayFn>("FakeMovie_SetPlay")(1, 0);
}

}  // namespace
}  // namespace torvex::testing
