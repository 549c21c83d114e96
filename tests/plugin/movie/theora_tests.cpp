// The Theora movie player against a fake Theora library: it binds only a
// library the process already loaded, and drives it as the facade asks.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <vector>

#include "fake_veltheora.h"
#include "movie_media.h"
#include "platform/debug_output.h"
#include "plugin/include/txmovie.h"
#include "plugin/movie/movie_facade.h"
#include "plugin/movie/theora_player.h"

namespace txmovie {
namespace {

// Drives TheoraMoviePlayer, directly and through the facade, and reads back what reached the fake
// library. The fake records its calls in one FakeTheoraState, which the fixture looks up once for
// the suite and resets before each test. Tests set failure flags in that state before the call
// they affect, then compare counters such as creates and destroys. Facade state also outlasts a
// single call, so each test ends with a reset of it. kWindow only has to be non-null.
void* const kWindow = reinterpret_cast<void*>(0x1);

class TheoraTest : public ::testing::Test {
 protected:
  // The order matters: the unbound player must be tried before dlopen, because the library stays
  // loaded for the rest of the suite and Initialize would then succeed.
  static void SetUpTestSuite() {
    torvex::DebugCapture capture;
    TheoraMoviePlayer unbound;
    EXPECT_FALSE(unbound.Initialize());  // not loaded yet
    EXPECT_TRUE(capture.Contains("[Quenmovie][Theora] veltheora.dll is not loaded\n"));
    s_library = dlopen(FAKE_VELTHEORA_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    ASSERT_NE(s_library, nullptr) << dlerror();
    // The looked-up function is called at once and its result kept, whereas s_end keeps the
    // function itself for a test to call later.
    s_state = reinterpret_cast<FakeTheoraState* (*)()>(dlsym(s_library, "FakeTheora_State"))();
    s_end = reinterpret_cast<void (*)(void*)>(dlsym(s_library, "FakeTheora_EndOfStream"));
  }
  // Overwrites the contents in place, so the pointer stays valid and creates, destroys and
  // fail_range start from their defaults in every test.
  void SetUp() override { *s_state = FakeTheoraState(); }
  void TearDown() override { ResetFacade(); }
  static void* s_library;
  static FakeTheoraState* s_state;
  static void (*s_end)(void*);
};
void* TheoraTest::s_library = nullptr;
FakeTheoraState* TheoraTest::s_state = nullptr;
void (*TheoraTest::s_end)(void*) = nullptr;

TEST_F(TheoraTest, PlayChecksItsArgumentsAndPlacesThePicture) {
  TheoraMoviePlayer player;
  torvex::DebugCapture capture;
  ASSERT_TRUE(player.Initialize());
  EXPECT_TRUE(capture.Contains("[Quenmovie][Theora] API resolved\n"));
  // A null window is refused before the library is asked for a handle, hence no create.
  EXPECT_FALSE(player.Play(u"a.ogv", nullptr, 0, 0, 10, 10, false));
  EXPECT_EQ(s_state->creates, 0);
  ASSERT_TRUE(player.Play(u"a.ogv", kWindow, 5, 6, 0, 10, true));
  EXPECT_EQ(s_state->loaded_path, "a.ogv");
  EXPECT_EQ(s_state->start_x, 0);  // no width: placed at 0, 0
  EXPECT_EQ(s_state->start_w, 1);
  EXPECT_EQ(s_state->start_scale, 1);
  EXPECT_EQ(s_state->start_loop, 1);
  EXPECT_FLOAT_EQ(s_state->volume, 1.0f);
  // A zero width is raised to 1 here as well, for both the target and the resize call.
  player.UpdateViewport(0, 0, 0, 20);
  EXPECT_EQ(s_state->target_w, 1);
  EXPECT_EQ(s_state->resize_w, 1);
  // No Theora_GetColorSpace: the size rule, either side large enough.
  EXPECT_EQ(player.GetCurrentFrameColorSpace(), 1);
  // Exactly enough for 536 rows at a stride of 1280 * 4 = 5120 bytes, 2744320 in all. One byte
  // less in the stated capacity must be refused.
  std::vector<std::uint8_t> dst(1280 * 4 * 536);
  int w, h, s;
  EXPECT_FALSE(player.CopyCurrentFrameBgra32Cap(dst.data(), 1280 * 4, dst.size() - 1, &w, &h, &s));
  EXPECT_TRUE(player.CopyCurrentFrameBgra32Cap(dst.data(), 1280 * 4, dst.size(), &w, &h, &s));
  player.Finalize();
  EXPECT_EQ(s_state->destroys, 1);
}

TEST_F(TheoraTest, PreloadThenPlayUsesOneHandle) {
  TheoraMoviePlayer player;
  ASSERT_TRUE(player.Initialize());
  player.SetSourceRange(100, 200, u".ogv");
  ASSERT_TRUE(player.Preload(u"pack.dat"));
  EXPECT_EQ(s_state->range_offset, 100u);
  EXPECT_EQ(s_state->range_length, 200u);
  // Starts after Preload, so the line it catches can only come from Play.
  torvex::DebugCapture capture;
  ASSERT_TRUE(player.Play(u"pack.dat", kWindow, 0, 0, 64, 48, false));
  EXPECT_EQ(s_state->creates, 1);
  EXPECT_TRUE(capture.Contains("[Quenmovie][Theora] Play: 読み込み済みのもので開始\n"));
  // Another path shuts the prepared handle down and loads that one.
  ASSERT_TRUE(player.Preload(u"b.ogv"));
  // Third create: one for pack.dat, one for the preloaded b.ogv, one for c.ogv.
  ASSERT_TRUE(player.Play(u"c.ogv", kWindow, 0, 0, 64, 48, false));
  EXPECT_EQ(s_state->creates, 3);
  EXPECT_EQ(s_state->loaded_path, "c.ogv");
}

TEST_F(TheoraTest, UnreadableRangeFallsBackToTheWholeFile) {
  // Set after SetUp has reset the state and before Play, which tries the range first and then
  // loads the same path without it.
  s_state->fail_range = true;
  TheoraMoviePlayer player;
  ASSERT_TRUE(player.Initialize());
  player.SetSourceRange(1, 2, nullptr);
  torvex::DebugCapture capture;
  ASSERT_TRUE(player.Play(u"whole.ogv", kWindow, 0, 0, 64, 48, false));
  EXPECT_TRUE(capture.Contains("[Quenmovie][Theora] 範囲指定の読み込みに失敗 → 全体読みへ\n"));
  EXPECT_EQ(s_state->loaded_path, "whole.ogv");
}

TEST_F(TheoraTest, FacadePlaysOggAndDeliversItsEnd) {
  // The callback is a plain function pointer, so its lambda cannot capture and needs a static
  // counter, set back to zero on every run.
  static int completions = 0;
  completions = 0;
  Movie_SetCompletionCallback([](void*, int32_t) { ++completions; }, nullptr);
  EXPECT_EQ(Movie_CanPlayRange(u".ogv"), 1);
  ASSERT_EQ(Movie_Play(u"movie.ogv", kWindow, 0, 0, 64, 48, 0), 1);
  int tag = -1;
  Movie_GetActiveBackendTag(&tag);
  EXPECT_EQ(tag, 2);
  EXPECT_EQ(Movie_GetDurationMs(), 4000);
  // The end of stream arrives as the library's callback.
  s_end(s_state->last_handle);
  Movie_Update(16);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Movie_IsPlaying(), 0);
  // The callback belongs to the facade, not to this test, so it is taken out before other tests
  // play movies.
  Movie_SetCompletionCallback(nullptr, nullptr);
}

TEST_F(TheoraTest, AnMp4AfterAnOggReplacesTheTheoraPlayer) {
  ASSERT_EQ(Movie_Play(u"movie.ogv", kWindow, 0, 0, 64, 48, 0), 1);
  // The result is cast to IMoviePlayer first so that dynamic_cast can ask for the object's real
  // type.
  EXPECT_NE(dynamic_cast<TheoraMoviePlayer*>(static_cast<IMoviePlayer*>(CreateMoviePlayer())), nullptr);
  ASSERT_EQ(Movie_Play(txmovie_test::Wide(txmovie_test::Mp4()).c_str(), kWindow, 0, 0, 64, 48, 0), 1);
  int tag = -1;
  Movie_GetActiveBackendTag(&tag);
  EXPECT_EQ(tag, 1);
  EXPECT_EQ(dynamic_cast<TheoraMoviePlayer*>(static_cast<IMoviePlayer*>(CreateMoviePlayer())), nullptr);
  // Switching the backend must also release the Theora handle, exactly once.
  EXPECT_EQ(s_state->destroys, 1);
}

}  // namespace
}  // namespace txmovie
