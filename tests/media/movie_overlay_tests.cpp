// The movie overlay pump against the fake movie library and an offscreen
// render core: the I420 path and its BGRA fall-back, copies only for new
// frames, the overlay released when playback stops.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "media/movie_test_fixture.h"
#include "render/render_test_support.h"
#include "runtime/media/movie/movie_overlay.h"

namespace torvex::testing {
namespace {

using OverlaySetFrameFn = void (*)(std::int64_t, int, int);
using OverlaySetFn = void (*)(int);
using OverlayCountFn = int (*)();

// Tests share one offscreen core; the overlay state and the fake library's backend tag and frame
// are set anew before each test.
class MovieOverlayTest : public MovieTest {
 protected:
  // May leave the core null where no device can be made; SetUp then skips each test.
  static void SetUpTestSuite() { s_core.reset(test::NewOffscreenRenderCore(128, 72)); }
  static void TearDownTestSuite() { s_core.reset(); }
  void SetUp() override {
    MovieTest::SetUp();
    // The skip returns from SetUp before anything is bound, but TearDown still runs, hence its own
    // null check.
    if (!s_core) GTEST_SKIP() << "no Vulkan device";
    MovieOverlay::ResetForTest();
    PutLibrary(TORVEX_FAKE_TXMOVIE, "txmovie.dll");
    MovieDllBinding::Instance().SetDllName("txmovie.dll");
    ASSERT_TRUE(MovieDllBinding::Instance().Bind());
    // Starting state for each test: tag 0 and frame index 0 at 64x36, the size OverlayCentre
    // counts on.
    Fake<OverlaySetFn>("FakeMovie_SetBackendTag")(0);
    Fake<OverlaySetFrameFn>("FakeMovie_SetFrame")(0, 64, 36);
  }
  void TearDown() override {
    // The core outlives the test, so an overlay left on it would make the next test's HasOverlay
    // check start out true.
    if (s_core) s_core->ReleaseOverlay();
    MovieOverlay::ResetForTest();
    MovieTest::TearDown();
  }
  /// The overlay texture's centre pixel (B, G, R, A).
  std::vector<std::uint8_t> OverlayCentre() {
    std::vector<std::uint8_t> px;
    EXPECT_FALSE(GpuFailed(
        s_core->GetD3D12Device()->ReadTexture(s_core->GetOverlayTextureForTest(), GpuState::kShaderResource, &px)));
    // A failed or short read yields zeros, so the caller's colour checks fail instead of indexing
    // past the end.
    if (px.size() < 64u * 36u * 4u) return {0, 0, 0, 0};
    // Row 18, column 32 of tightly packed 64-pixel rows: (18 * 64 + 32) * 4 = byte 4736 of 9216.
    const std::size_t at = (18u * 64u + 32u) * 4u;
    return {px[at], px[at + 1], px[at + 2], px[at + 3]};
  }
  static std::unique_ptr<RenderCore> s_core;
};
std::unique_ptr<RenderCore> MovieOverlayTest::s_core;

// The software device (the WARP kind) takes BGRA frames; a hardware one I420.
TEST_F(MovieOverlayTest, CopiesNewFramesOnlyAndReleasesTheOverlayWhenPlaybackStops) {
  const bool software = s_core->IsUsingWarp();
  const char* counter = software ? "FakeMovie_BgraCopies" : "FakeMovie_I420Copies";
  // Copies are checked as differences from this value, so the count need not start at zero.
  const int before = Fake<OverlayCountFn>(counter)();
  MovieOverlay::CopyFrameTo(*s_core);
  EXPECT_FALSE(s_core->HasOverlay()) << "nothing plays";

  Fake<OverlaySetFn>("FakeMovie_SetPlaying")(1);
  MovieOverlay::CopyFrameTo(*s_core);
  ASSERT_TRUE(s_core->HasOverlay());
  EXPECT_STREQ(MovieOverlay::LastPathForTest(), software ? "BGRA" : "I420");
  EXPECT_EQ(Fake<OverlayCountFn>(counter)(), before + 1);
  const std::vector<std::uint8_t> red = OverlayCentre();
  // Bounds rather than exact values, because the I420 path converts colours and may round.
  EXPECT_LE(red[0], 12);
  EXPECT_LE(red[1], 12);
  EXPECT_GE(red[2], 240);
  std::string backend;
  int w = 0, h = 0;
  ASSERT_TRUE(MovieOverlay::GetInfo(&backend, &w, &h));
  EXPECT_EQ(backend, "DirectShow");
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 36);

  MovieOverlay::CopyFrameTo(*s_core);
  EXPECT_EQ(Fake<OverlayCountFn>(counter)(), before + 1) << "same frame: no copy";
  Fake<OverlaySetFrameFn>("FakeMovie_SetFrame")(1, 64, 36);
  MovieOverlay::CopyFrameTo(*s_core);
  EXPECT_EQ(Fake<OverlayCountFn>(counter)(), before + 2);
  // The index stays 1 and only the size changes, so the size alone must trigger this copy.
  Fake<OverlaySetFrameFn>("FakeMovie_SetFrame")(1, 32, 18);
  MovieOverlay::CopyFrameTo(*s_core);
  EXPECT_EQ(Fake<OverlayCountFn>(counter)(), before + 3) << "a new size is a new frame";

  Fake<OverlaySetFn>("FakeMovie_SetPlaying")(0);
  // The pump notices the stop on its next call; that call releases the overlay.
  MovieOverlay::CopyFrameTo(*s_core);
  EXPECT_FALSE(s_core->HasOverlay());
  EXPECT_FALSE(MovieOverlay::GetInfo(&backend, &w, &h));
}

TEST_F(MovieOverlayTest, MediaFoundationFramesTakeTheBgraPath) {
  Fake<OverlaySetFn>("FakeMovie_SetBackendTag")(1);
  Fake<OverlaySetFn>("FakeMovie_SetPlaying")(1);
  // Both counters are read, to show that tag 1 avoids I420 even on a hardware device.
  const int i420_before = Fake<OverlayCountFn>("FakeMovie_I420Copies")();
  const int bgra_before = Fake<OverlayCountFn>("FakeMovie_BgraCopies")();
  MovieOverlay::CopyFrameTo(*s_core);
  ASSERT_TRUE(s_core->HasOverlay());
  EXPECT_STREQ(MovieOverlay::LastPathForTest(), "BGRA");
  EXPECT_EQ(Fake<OverlayCountFn>("FakeMovie_I420Copies")(), i420_before);
  EXPECT_EQ(Fake<OverlayCountFn>("FakeMovie_BgraCopies")(), bgra_before + 1);
  // Exact here, unlike the I420 case: BGRA bytes need no colour conversion.
  EXPECT_EQ(OverlayCentre(), (std::vector<std::uint8_t>{0, 0, 255, 255}));
  Fake<OverlaySetFn>("FakeMovie_SetPlaying")(0);
}

}  // namespace
}  // namespace torvex::testing
