// The Movie object against the fake movie library in the game's DLL folder:
// each row's argument checks, answers and result texts, and what reaches the
// window movie.
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "api/api_host_test_util.h"
#include "api/api_test_util.h"
#include "media/movie_test_fixture.h"
#include "platform/clock.h"
#include "runtime/api/host/mask_presenter.h"
#include "runtime/effects/masks/layer_state_chunk.h"
#include "runtime/effects/movie_layers.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/media/sound_settings.h"

namespace torvex::testing {
namespace {

// The step hook is a plain function pointer and cannot capture, so the clock and the step count
// reach it through these two globals. The step dereferences the clock without a check, so it must
// be set before an animation starts.
ManualClock* g_movie_object_clock = nullptr;
int g_movie_object_steps = 0;

// Each step moves the clock by 1000 ms, so the number of steps reads as the length of the
// animation in seconds.
void MovieObjectAnimationStep() {
  ++g_movie_object_steps;
  g_movie_object_clock->AdvanceMs(1000);
}

// The binding, the plugin registry and the movie settings are global and outlive a test, so the
// fixture resets them on both sides of it.
class MovieObject : public HostTest {
 protected:
  // The base set-up comes first because everything here builds on m_dir. The fake library is
  // copied under the name that MapLibraryFileName gives, and the registry and the binding are
  // reset before the DLL name is set, so nothing found by an earlier test is used again.
  void SetUp() override {
    HostTest::SetUp();
    std::filesystem::create_directories(m_dir + "/DLL");
    std::filesystem::copy_file(TORVEX_FAKE_TXMOVIE, m_dir + "/DLL/" + MapLibraryFileName("txmovie.dll"));
    ResetPluginRegistryForTest();
    SetPluginExeFolderForTest(m_dir);
    MovieDllBinding::Instance().ResetForTest();
    MovieDllBinding::Instance().SetDllName("txmovie.dll");  // as once configured
    UseDummyMovieHostWindow();
    Write("op.mp4", "movie");
  }
  // The movie is stopped first, while the binding is still set up. Cancel mode, loop flag and step
  // hook are then put back, since the tests change them and later ones expect the defaults.
  void TearDown() override {
    StopMovie();
    SetMovieCancelMode(0);
    SetMovieLoop(false);
    SetMovieAnimationStepForTest(nullptr);
    MovieDllBinding::Instance().ResetForTest();
    ResetPluginRegistryForTest();
    SetPluginExeFolderForTest({});
    HostTest::TearDown();
  }
  // As one vector, the four numbers compare in a single expectation and a failure prints them all.
  std::vector<int> Viewport() const {
    const MovieViewport v = GetMovieViewport();
    return {v.x, v.y, v.width, v.height};
  }
};

// The returned flag and the text are held apart because they can differ: preloading a missing file
// answers true with "skipped", while playing one answers false with "failed".
struct MovieRow {
  const char* method;
  std::vector<const char*> args;
  bool ok;
  const char* result;  ///< without the line prefix
};

// The rows share one state, so their order matters: "isPlaying" is true after the third row and
// false again after "stop". The last row shows that "Play" with a capital is refused.
TEST_F(MovieObject, RowsCheckTheirArgumentsAndReport) {
  // In order: a movie plays from the third row on.
  const MovieRow rows[] = {
      {"play", {}, false, "Movie.play requires at least 1 argument"},
      {"play", {"missing.mp4"}, false, "Movie.play failed"},
      {"play", {"op.mp4"}, true, "Movie.play ok"},
      {"isPlaying", {}, true, "Movie.isPlaying -> true"},
      {"pause", {}, true, "Movie.pause ok"},
      {"resume", {}, true, "Movie.resume ok"},
      {"seek", {"30000"}, true, "Movie.seek ok"},
      {"seek", {"1", "2"}, false, "Movie.seek requires 1 argument"},
      // The library has no rate control.
      {"setRate", {"1.5"}, false, "Movie.setRate failed"},
      {"setRate", {}, false, "Movie.setRate requires 1 argument"},
      {"setVolume", {"250"}, true, "Movie.setVolume ok"},
      {"setVolume", {}, false, "Movie.setVolume requires 1 argument"},
      {"setCancelMode", {}, false, "Movie.setCancelMode requires 1 argument"},
      {"setLooping", {"1", "2"}, false, "Movie.setLooping requires 1 argument"},
      {"setup", {}, false, "Movie.setup requires 1 argument"},
      {"setup", {"x"}, true, "Movie.setup ok"},
      {"preload", {"op.mp4"}, true, "Movie.preload ok"},
      {"preload", {"missing.mp4"}, true, "Movie.preload skipped"},
      {"preload", {}, false, "Movie.preload requires (path)"},
      {"setViewport", {"1", "2", "3"}, false, "Movie.setViewport requires (x, y, w, h)"},
      {"animateViewport", {"0", "0", "640", "360"}, false, "Movie.animateViewport requires (x, y, w, h, durationMs)"},
      {"stop", {}, true, "Movie.stop ok"},
      {"isPlaying", {}, true, "Movie.isPlaying -> false"},
      {"Play", {"op.mp4"}, false, "Unknown Movie method: Play"},
  };
  for (const MovieRow& row : rows) {
    std::vector<ScriptArg> args;
    for (const char* a : row.args) args.push_back(Arg(a));
    EXPECT_EQ(Call("Movie", row.method, args, 4), row.ok) << row.method;
    EXPECT_EQ(m_result, std::string("[Line 4] ") + row.result) << row.method;
  }
}

TEST_F(MovieObject, ArgumentsReachTheWindowMovie) {
  EXPECT_TRUE(Call("Movie", "play", {Arg("op.mp4"), Arg("0"), Arg("0"), Arg("-1"), Arg("true")}));
  EXPECT_EQ(m_result, "[Line 1] Movie.play ok") << "an asynchronous start answers at once";
  EXPECT_EQ(GetCurrentMovieName(), "op.mp4");

  // The volume is capped at 100, so 250 is stored as 100 and the call still succeeds.
  EXPECT_TRUE(Call("Movie", "setVolume", {Arg("250")}));
  EXPECT_EQ(MovieDllBinding::Instance().Volume(), 100);
  // Modes are clamped to 0 to 3: 9 becomes 3, -2 becomes 0 and 1 stays. Both spellings of the
  // method work, and the result text uses the lower-case one either way.
  for (const auto& [method, given, stored] :
       std::vector<std::tuple<const char*, const char*, int>>{{"setCancelMode", "9", 3},
                                                              {"SetCancelMode", "-2", 0},
                                                              {"SetCancelMode", "1", 1}}) {
    EXPECT_TRUE(Call("Movie", method, {Arg(given)}));
    EXPECT_EQ(m_result, "[Line 1] Movie.setCancelMode ok");
    EXPECT_EQ(GetMovieCancelMode(), stored) << method << " " << given;
  }
  EXPECT_TRUE(Call("Movie", "setLooping", {Arg("")}));
  EXPECT_TRUE(MovieDllBinding::Instance().Looping()) << "an empty argument means true";
  EXPECT_TRUE(Call("Movie", "setLooping", {Arg("false")}));
  EXPECT_FALSE(MovieDllBinding::Instance().Looping());

  EXPECT_TRUE(Call("Movie", "seek", {Arg("30000")}));
  EXPECT_EQ(GetMoviePositionMs(), 30000u) << "the seek holds the position";
}

TEST_F(MovieObject, TheRectangleIsSetAnimatedAndReset) {
  EXPECT_TRUE(Call("Movie", "setViewport", {Arg("10"), Arg("20"), Arg("640"), Arg("360")}));
  EXPECT_EQ(Viewport(), (std::vector<int>{10, 20, 640, 360}));
  // The rectangle set above has to survive this call, so it is compared with the same numbers
  // again.
  EXPECT_TRUE(Call("Movie", "setFullscreen", {Arg("0")}));
  EXPECT_EQ(m_result, "[Line 1] Movie.setFullscreen ok");
  EXPECT_EQ(Viewport(), (std::vector<int>{10, 20, 640, 360})) << "off changes nothing";

  // The clock lives on this test's stack, so the global pointer to it is cleared at the end of the
  // test.
  ManualClock clock;
  g_movie_object_clock = &clock;
  g_movie_object_steps = 0;
  SetMovieAnimationStepForTest(&MovieObjectAnimationStep);
  // 20000 ms are asked for, but at 1000 ms a step the animation ends after 10 steps. The cut still
  // leaves the movie at the full target rectangle, not halfway to it.
  EXPECT_TRUE(Call("Movie", "animateViewport", {Arg("0"), Arg("0"), Arg("1280"), Arg("720"), Arg("20000")}));
  EXPECT_EQ(m_result, "[Line 1] Movie.animateViewport ok");
  EXPECT_EQ(g_movie_object_steps, 10) << "the animation is capped at 10 s";
  EXPECT_EQ(Viewport(), (std::vector<int>{0, 0, 1280, 720}));

  // Without an argument the call means on, and full screen is stored as an all-zero rectangle.
  EXPECT_TRUE(Call("Movie", "setFullscreen"));
  EXPECT_EQ(Viewport(), (std::vector<int>{0, 0, 0, 0}));
  g_movie_object_clock = nullptr;
}

// The explicit movie of the scenario's movie_play is saved while the library
// still plays it, and a restored state starts it again, loop flag and all.
TEST_F(MovieObject, TheFrontMovieIsSavedWhileItPlaysAndStartsAgainOnRestore) {
  // The layer record is global, so the present one is moved aside for an empty one and moved back
  // at the end.
  MovieLayerRecord kept = std::move(GetMovieLayers());
  GetMovieLayers() = MovieLayerRecord();
  InstallMaskPresenter();
  // Playing and marking as front are separate steps: this call starts the library, the next only
  // records the name and the loop flag. The front movie counts as playing when both have been
  // done.
  ASSERT_TRUE(Movie::Play("op.mp4", 0, 0, -1, true));
  MovieLayers::SetFront("op.mp4", true);
  EXPECT_TRUE(MovieLayers::IsFrontMoviePlaying());
  ASSERT_TRUE(HasLayerStateToSave());
  const std::vector<std::uint8_t> saved = WriteLayerState();

  // StopMovie leaves the front record in place, which is why the next two checks show that a
  // recorded name is not enough to be saved.
  StopMovie();
  // The loop flag is cleared here so that the true found after the restore can only come from the
  // saved bytes.
  SetMovieLoop(false);
  EXPECT_FALSE(MovieLayers::IsFrontMoviePlaying()) << "the name alone is no playing movie";
  EXPECT_FALSE(HasLayerStateToSave());
  ASSERT_TRUE(ReadLayerState(saved.data(), saved.size()));
  EXPECT_TRUE(PollQuenmoviePlaying());
  EXPECT_EQ(GetCurrentMovieName(), "op.mp4");
  EXPECT_TRUE(MovieDllBinding::Instance().Looping());
  EXPECT_TRUE(MovieLayers::IsFrontMoviePlaying());
  GetMovieLayers() = std::move(kept);
}

// The movie plays at the player's movie volume times the master volume, and
// no movie gain reaches the library before the first movie volume call.
TEST_F(MovieObject, TheMovieVolumeFollowsTheMasterVolumeOnceSet) {
  // Default volumes also forget any movie volume call made by an earlier test, which the first
  // half of this test depends on.
  GetPlayerVolumes() = PlayerVolumes();
  ASSERT_TRUE(Movie::Play("op.mp4", 0, 0, -1, false));
  MovieDllBinding& binding = MovieDllBinding::Instance();
  // This sets the library's volume directly, past the player's volumes. If the master change below
  // were applied already, 70 would turn into 35.
  ASSERT_TRUE(binding.SetVolume(70));
  ASSERT_TRUE(SetMasterVolume(50));
  EXPECT_EQ(binding.Volume(), 70) << "no movie volume call yet";
  // From this call on the product is sent: 80 at a master of 50 gives 40, and raising the master
  // to 100 gives 80 with no further movie call.
  EXPECT_TRUE(Call("Movie", "setVolume", {Arg("80")}));
  EXPECT_EQ(binding.Volume(), 40);
  ASSERT_TRUE(SetMasterVolume(100));
  EXPECT_EQ(binding.Volume(), 80);
  GetPlayerVolumes() = PlayerVolumes();
}

}  // namespace
}  // namespace torvex::testing
