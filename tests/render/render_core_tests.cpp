// The compositor: texture ids, system-UI fades and cover, screen layers,
// overlay timeline and frames, uploads, drawing, capture and device loss.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "render_test_support.h"
#include "runtime/render/render_core.h"

namespace torvex {
namespace {

using test::AnyVulkanDevice;

// The rows are packed, so the matching stride is w * 4. Tests that need padded rows make a wider
// picture and then pass a smaller width with the same stride.
std::vector<std::uint8_t> SolidBgra(int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a) {
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    px[i] = b;
    px[i + 1] = g;
    px[i + 2] = r;
    px[i + 3] = a;
  }
  return px;
}

// Fields not named here keep their defaults, which make a plain textured sprite. Tests that want
// opacity or a filter command set it afterwards.
SystemUiSprite Sprite(int id, int x, int y, int w, int h) {
  SystemUiSprite s;
  s.textureId = id;
  s.x = x;
  s.y = y;
  s.width = w;
  s.height = h;
  return s;
}

// BGRA pixel of a captured frame.
struct Px {
  // The channels are widened to int so that Near can subtract them without wrapping, and so that
  // tests can write computed values such as i * 8.
  int b, g, r;
};
// Expects packed rows of width * 4 bytes, as the capture returns them. There is no bounds check,
// so the caller asserts the capture's size first.
Px At(const std::vector<std::uint8_t>& frame, int width, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
  return {frame[i], frame[i + 1], frame[i + 2]};
}
::testing::AssertionResult Near(Px got, Px want, int tol = 2) {
  // The default tolerance of two levels absorbs rounding in scaling and blending. Returning an
  // AssertionResult rather than a bool lets a failing EXPECT_TRUE print both colours.
  if (std::abs(got.b - want.b) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.r - want.r) <= tol) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got bgr(" << got.b << "," << got.g << "," << got.r << ") want bgr("
                                       << want.b << "," << want.g << "," << want.r << ")";
}

// One core is shared by the tests of a suite, because creating a device is slow compared with a
// test. State therefore carries over from test to test, and SetUp has to bring back whatever a
// test may have changed. The derived clock fixture is a suite of its own, so these suite functions
// run again for it with another core.
class RenderCoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!AnyVulkanDevice()) return;
    s_core = new RenderCore();
    // A core that cannot be initialised is deleted and the pointer left null, so the tests of the
    // suite are skipped rather than failed.
    if (!s_core->InitializeOffscreen(160, 90)) {
      delete s_core;
      s_core = nullptr;
      return;
    }
    ScalingFilterSettings linear;
    linear.kind = 3;
    s_core->SetScalingFilter(linear);
  }
  static void TearDownTestSuite() {
    delete s_core;
    s_core = nullptr;
  }
  void SetUp() override {
    if (!s_core) GTEST_SKIP() << "no Vulkan device";
    core = s_core;
    // Releasing the textures also ends a running cover and lets the ids start again at 1, which
    // several tests rely on.
    core->ReleaseAllTextures();
    core->ReleaseOverlay();
    core->ClearTransitionLayer();
    core->ClearScreenFade();
    core->SetSystemUiFadeInMs(0);
    // The fade-out time goes to 0 before the UI is hidden. With a time left over from an earlier
    // test, hiding would start a fade-out that runs into the next test.
    core->SetSystemUiFadeOutMs(0);
    core->SetSystemUiVisible(false);
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, and core is still null then.
    if (core && core->GetDevice()) {
      EXPECT_EQ(core->GetDevice()->ValidationMessageCount(), 0u) << "validation layer reported messages";
    }
  }
  // Makes a texture of one colour and returns its id. The pixel buffer is gone when the function
  // returns, so the core must have taken its copy by then.
  int Solid(std::uint8_t b, std::uint8_t g, std::uint8_t r, std::uint8_t a = 255, int w = 8, int h = 8) {
    const auto px = SolidBgra(w, h, b, g, r, a);
    return core->CreateSystemUiTextureFromBgra32(px.data(), w, h, w * 4);
  }
  // The drawn frame, 160 x 90 BGRA; false when it could not be read whole
  // (callers assert it before they look at a pixel).
  [[nodiscard]] bool DrawAndCapture(std::vector<std::uint8_t>* frame) {
    core->DrawFrame();
    int w = 0, h = 0;
    return core->CaptureFrameBgra32(&w, &h, frame) && w == 160 && h == 90;
  }

  static RenderCore* s_core;
  // Set from s_core in SetUp, and null for a skipped test. The fixture does not own it;
  // TearDownTestSuite deletes the core.
  RenderCore* core = nullptr;
};
RenderCore* RenderCoreTest::s_core = nullptr;

TEST_F(RenderCoreTest, IdsAreReusedLowestFirstExceptUnderACover) {
  const int a = Solid(1, 2, 3), b = Solid(4, 5, 6);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  core->ReleaseTexture(a);
  // Id 1 was freed and 2 is still taken, so the new texture gets the lowest free number and not 3.
  EXPECT_EQ(Solid(7, 8, 9), 1);

  // Bad ids and a second release change nothing.
  for (int bad : {0, -3, 99}) core->ReleaseTexture(bad);
  core->ReleaseTexture(b);
  core->ReleaseTexture(b);
  // The live texture is the one made again as id 1. If the second release of b were counted, the
  // number would drop to 0.
  EXPECT_EQ(core->LiveTextureCount(), 1);

  // Under a cover the held sprites may still name freed ids: append.
  const SystemUiSprite shown = Sprite(1, 0, 0, 8, 8);
  core->SetSystemUiSprites(&shown, 1);
  core->BeginCover();
  EXPECT_TRUE(core->IsSystemUiFadeActive());
  // Id 2 is free, yet the new texture gets 3. Reusing 2 would let a sprite of the covered list,
  // which may still hold that number, show a picture it was not made for.
  EXPECT_EQ(Solid(1, 1, 1), 3);
  const std::uint32_t generation = core->GetTextureGeneration();
  // Releasing everything drops the covered sprites as well, so nothing can name an old id and
  // numbering may begin at 1 again. The changed generation tells holders of old ids that these are
  // void.
  core->ReleaseAllTextures();
  EXPECT_NE(core->GetTextureGeneration(), generation);
  EXPECT_FALSE(core->IsSystemUiFadeActive());
  EXPECT_EQ(Solid(1, 1, 1), 1);
}

TEST_F(RenderCoreTest, ReleasedTextureLivesUntilTheGpuPassedItsFence) {
  const int id = Solid(1, 2, 3);
  GpuTexture* raw = core->GetTextureResource(id, nullptr, nullptr);
  ASSERT_NE(raw, nullptr);
  core->ReleaseTexture(id);
  // The id stops resolving at once, even though the texture itself may still be in use by the GPU.
  // The pointer taken above serves as proof that the id did resolve; it is not used after the
  // release.
  EXPECT_EQ(core->GetTextureResource(id, nullptr, nullptr), nullptr);
  // Waiting comes first, because the release below lets go of what the GPU has already passed.
  // Without the wait, the count could depend on the GPU's speed.
  core->GetDevice()->WaitForGpu();
  core->ReleaseRetiredResources();
  EXPECT_EQ(core->RetiredCount(), 0u);
}

// An upload does not wait for the GPU: the next frame shows the texture,
// and its staging buffer goes once the GPU has passed the copy (whether it
// is still held right after the upload depends on how fast the GPU is).
TEST_F(RenderCoreTest, UploadIsShownAtOnceAndItsStagingGoesAfterTheGpu) {
  // The picture has the size of the frame, so no scaling takes part and the sampled pixel is a
  // texel of the upload.
  const int id = Solid(40, 80, 120, 255, 160, 90);
  ASSERT_GE(id, 1);
  EXPECT_LE(core->UploadsInFlightCount(), 1u);
  const SystemUiSprite s = Sprite(id, 0, 0, 160, 90);
  core->SetSystemUiSprites(&s, 1);
  core->SetSystemUiVisible(true);
  std::vector<std::uint8_t> drawn;
  ASSERT_TRUE(DrawAndCapture(&drawn));
  EXPECT_TRUE(Near(At(drawn, 160, 80, 45), Px{40, 80, 120}));
  core->GetDevice()->WaitForGpu();
  core->ReleaseRetiredResources();
  EXPECT_EQ(core->UploadsInFlightCount(), 0u);
}

// A still screen makes no texture: the next frame alone lets go of the
// staging buffers of a batch and of a single upload, and of a released
// texture, once the GPU has passed them.
TEST_F(RenderCoreTest, FramesReleaseFinishedStagingAndRetiredTexturesWithoutNewTextures) {
  core->BeginTextureUploadBatch();
  ASSERT_GE(Solid(1, 2, 3, 255, 64, 64), 1);
  core->EndTextureUploadBatch();
  ASSERT_GE(Solid(4, 5, 6, 255, 64, 64), 1);
  const int gone = Solid(7, 8, 9);
  core->ReleaseTexture(gone);
  core->GetDevice()->WaitForGpu();
  // The copy is finished, but waiting alone frees nothing: the staging buffer stays until the core
  // next looks at its fences, which the following DrawFrame does.
  EXPECT_EQ(core->BatchStagingCount(), 1u);
  core->DrawFrame();
  EXPECT_EQ(core->BatchStagingCount(), 0u);
  EXPECT_EQ(core->UploadsInFlightCount(), 0u);
  EXPECT_EQ(core->RetiredCount(), 0u);
}

TEST_F(RenderCoreTest, CreateAndReleaseFromManyThreadsWhileDrawing) {
  std::atomic<bool> failed{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    // Each worker holds its own ids, so no two threads release the same one. Failures go into an
    // atomic flag that the main thread checks after the join.
    workers.emplace_back([&, t] {
      const auto px = SolidBgra(4, 4, static_cast<std::uint8_t>(t * 40), 0, 0, 255);
      std::vector<int> mine;
      for (int i = 0; i < 40; ++i) {
        const int id = core->CreateSystemUiTextureFromBgra32(px.data(), 4, 4, 16);
        if (id < 1) failed = true;
        mine.push_back(id);
        // Every third creation releases the oldest id, 13 times in 40 rounds. The remaining 27 are
        // released after the loop, which lets the final count be exactly 0.
        if (i % 3 == 2) {
          core->ReleaseTexture(mine.front());
          mine.erase(mine.begin());
        }
      }
      for (int id : mine) core->ReleaseTexture(id);
    });
  }
  core->SetSystemUiVisible(true);
  for (int f = 0; f < 30; ++f) {
    std::vector<SystemUiSprite> list;
    // The list names ids 1 to 8 without knowing whether they are alive at that moment. Drawing has
    // to cope with ids that die, or are given to another thread's texture, between the hand-over
    // and the frame.
    for (int id = 1; id <= 8; ++id) list.push_back(Sprite(id, id * 10, 0, 8, 8));
    core->SetSystemUiSprites(list.data(), list.size());
    core->DrawFrame();
    core->Present();
  }
  // The workers use the core through this fixture, so they must end before the counts are read and
  // the test returns.
  for (auto& w : workers) w.join();
  EXPECT_FALSE(failed.load());
  EXPECT_EQ(core->LiveTextureCount(), 0);
}

TEST_F(RenderCoreTest, ThirtyTexturesOfOneBatchGoInOneSubmission) {
  GpuDevice* gpu = core->GetD3D12Device();
  core->BeginTextureUploadBatch();
  core->BeginTextureUploadBatch();  // a second begin keeps the one batch
  // Taken inside the batch, so the comparison shows that creating textures adds no submission
  // until the batch ends. One End closes it, although Begin was called twice.
  const std::uint64_t before = gpu->SubmissionCount();
  std::vector<int> ids;
  for (int i = 0; i < 30; ++i) ids.push_back(Solid(static_cast<std::uint8_t>(i * 8), 100, 200));
  EXPECT_EQ(gpu->SubmissionCount(), before);
  core->EndTextureUploadBatch();
  EXPECT_EQ(gpu->SubmissionCount(), before + 1);
  // An empty batch submits nothing.
  core->BeginTextureUploadBatch();
  core->EndTextureUploadBatch();
  EXPECT_EQ(gpu->SubmissionCount(), before + 1);

  // The batched textures draw correctly.
  core->SetSystemUiFadeInMs(0);
  core->SetSystemUiVisible(true);
  std::vector<SystemUiSprite> list;
  // Ten columns of 16 and three rows of 30 fill the 160x90 frame. Sprite 13, for example, lies at
  // (48, 30).
  for (int i = 0; i < 30; ++i) list.push_back(Sprite(ids[static_cast<std::size_t>(i)], (i % 10) * 16, (i / 10) * 30, 16, 30));
  core->SetSystemUiSprites(list.data(), list.size());
  std::vector<std::uint8_t> frame;
  ASSERT_TRUE(DrawAndCapture(&frame));
  for (int i = 0; i < 30; ++i) {
    // Sampling the middle of a tile keeps the filtering at its borders out of the comparison. The
    // highest blue value, 29 * 8 = 232, still fits in a byte.
    EXPECT_TRUE(Near(At(frame, 160, (i % 10) * 16 + 8, (i / 10) * 30 + 15), Px{i * 8, 100, 200})) << i;
  }
}

// Pictures made together, in a batch or not, are the ones made one by one:
// their pixels and their opaque and one-colour marks. One that cannot be
// made gets no id and leaves the others alone; the batch still submits once.
TEST_F(RenderCoreTest, PicturesMadeTogetherDrawAsMadeOneByOne) {
  const auto red = SolidBgra(16, 30, 0, 0, 200, 255);
  auto two = SolidBgra(16, 30, 0, 160, 0, 255);  // green, its right half blue
  for (int y = 0; y < 30; ++y) {
    for (int x = 8; x < 16; ++x) {
      std::uint8_t* p = &two[static_cast<std::size_t>(y * 16 + x) * 4];
      p[0] = 180;
      p[1] = 0;
    }
  }
  const auto faint = SolidBgra(16, 30, 90, 90, 90, 128);
  // The third picture has no pixels and stands between good ones, so the test sees both its
  // missing id and that the one after it is still made.
  const BgraPixelsView pictures[] = {
      {red.data(), 16, 30, 64}, {two.data(), 16, 30, 64}, {nullptr, 16, 30, 64}, {faint.data(), 16, 30, 64}};
  GpuDevice* gpu = core->GetD3D12Device();
  for (const bool batch : {true, false}) {
    SCOPED_TRACE(batch ? "in a batch" : "alone");
    const std::uint64_t before = gpu->SubmissionCount();
    // The ids start at -1 so that the 0 expected for the failed picture must have been written by
    // the call.
    int ids[4] = {-1, -1, -1, -1};
    if (batch) core->BeginTextureUploadBatch();
    core->CreateSystemUiTexturesFromBgra32(pictures, 4, ids);
    if (batch) {
      EXPECT_EQ(gpu->SubmissionCount(), before);
      core->EndTextureUploadBatch();
      EXPECT_EQ(gpu->SubmissionCount(), before + 1);
    }
    EXPECT_EQ(ids[2], 0);
    for (int i : {0, 1, 3}) ASSERT_GE(ids[i], 1) << i;
    core->SetSystemUiFadeInMs(0);
    core->SetSystemUiVisible(true);
    const SystemUiSprite list[] = {Sprite(ids[0], 0, 0, 16, 30), Sprite(ids[1], 20, 0, 16, 30),
                                   Sprite(ids[3], 40, 0, 16, 30)};
    core->SetSystemUiSprites(list, 3);
    std::vector<std::uint8_t> frame;
    ASSERT_TRUE(DrawAndCapture(&frame));
    EXPECT_TRUE(Near(At(frame, 160, 8, 15), Px{0, 0, 200}));
    // The picture starts at x 20: 23 is its column 3, in the green half, and 32 is its column 12,
    // in the blue half. The grey one has alpha 128, so 90 over black comes out at about 90 * 128 /
    // 255 = 45.
    EXPECT_TRUE(Near(At(frame, 160, 23, 15), Px{0, 160, 0}));
    EXPECT_TRUE(Near(At(frame, 160, 32, 15), Px{180, 0, 0}));
    EXPECT_TRUE(Near(At(frame, 160, 48, 15), Px{45, 45, 45}));
    const struct {
      int id;
      // The two marks are independent. The split picture is opaque but has two colours; the faint
      // one has a single colour but is not opaque.
      std::uint8_t opaque, one;
    } marks[] = {{ids[0], 1, 1}, {ids[1], 1, 0}, {ids[3], 0, 1}};
    const std::vector<ScalerSprite> drawn = core->LastFrameListForTest();
    for (const auto& m : marks) {
      GpuTexture* t = core->GetTextureResource(m.id, nullptr, nullptr);
      // The quad is found by its texture pointer rather than by position, because the frame list
      // can hold quads besides the three sprites.
      const auto q = std::find_if(drawn.begin(), drawn.end(), [&](const ScalerSprite& d) { return d.texture == t; });
      ASSERT_NE(q, drawn.end()) << m.id;
      EXPECT_EQ(q->opaqueTexture, m.opaque) << m.id;
      EXPECT_EQ(q->oneColourTexture, m.one) << m.id;
    }
    for (int i : {0, 1, 3}) core->ReleaseTexture(ids[i]);
  }
}

TEST_F(RenderCoreTest, UpdateSlotsCheckSizeAndSlotNumber) {
  const int id = Solid(0, 0, 0, 255, 4, 4);
  const auto px = SolidBgra(4, 4, 10, 20, 30, 255);
  // Both refused writes, one with slot number 24 and one with a 5x4 picture for a 4x4 texture,
  // answer 2. The same pixels in slot 0 at the right size answer 0.
  EXPECT_EQ(core->UpdateTexturePixelsBgra32(24, id, px.data(), 4, 4, 16), 2);
  EXPECT_EQ(core->UpdateTexturePixelsBgra32(0, id, px.data(), 5, 4, 20), 2);
  EXPECT_EQ(core->UpdateTexturePixelsBgra32(0, id, px.data(), 4, 4, 16), 0);
  core->GetDevice()->WaitForGpu();
  core->SetSystemUiVisible(true);
  const SystemUiSprite s = Sprite(id, 0, 0, 160, 90);
  core->SetSystemUiSprites(&s, 1);
  std::vector<std::uint8_t> drawn;
  ASSERT_TRUE(DrawAndCapture(&drawn));
  // The texture began black, so this colour can only come from the accepted write.
  EXPECT_TRUE(Near(At(drawn, 160, 80, 45), Px{10, 20, 30}));
}

TEST_F(RenderCoreTest, OffscreenFrameEqualsTheComposedSprites) {
  const int bg = Solid(0, 0, 255, 255, 16, 9);   // red, stretched over the frame
  const int box = Solid(255, 0, 0, 255);          // blue box
  const int half = Solid(0, 255, 0, 128);         // half-transparent green
  core->SetSystemUiVisible(true);
  const SystemUiSprite list[] = {Sprite(bg, 0, 0, 160, 90), Sprite(box, 10, 10, 20, 20), Sprite(half, 100, 50, 20, 20)};
  core->SetSystemUiSprites(list, 3);
  std::vector<std::uint8_t> frame;
  ASSERT_TRUE(DrawAndCapture(&frame));
  EXPECT_TRUE(Near(At(frame, 160, 5, 5), Px{0, 0, 255}));
  EXPECT_TRUE(Near(At(frame, 160, 20, 20), Px{255, 0, 0}));
  // Alpha 128 leaves 127/255 of the red beneath: green 255 * 128 / 255 = 128 and red 127. The
  // extra level of tolerance allows for rounding in the blend.
  EXPECT_TRUE(Near(At(frame, 160, 110, 60), Px{0, 128, 127}, 3));
  // A dead id is skipped, the rest still drawn.
  core->ReleaseTexture(box);
  std::vector<std::uint8_t> again;
  ASSERT_TRUE(DrawAndCapture(&again));
  // The sprite list is not handed over again, so the core itself must notice that the held list
  // names a released id. Red shows because the background sprite is still drawn.
  EXPECT_TRUE(Near(At(again, 160, 20, 20), Px{0, 0, 255}));
}

TEST(AllPixelsOpaqueTest, EveryAlphaByteCountsAndPaddingDoesNot) {
  std::vector<std::uint8_t> px = SolidBgra(3, 2, 1, 2, 3, 255);
  EXPECT_TRUE(AllPixelsOpaqueBgra32(px.data(), 3, 2, 12));
  // With three pixels a row, pixel 4 is the second of the second row. An alpha of 254 is the
  // nearest value to opaque and must already count.
  px[4 * 4 + 3] = 254;  // second row, second pixel
  EXPECT_FALSE(AllPixelsOpaqueBgra32(px.data(), 3, 2, 12));
  // Rows of 2 pixels in a stride of 3: the third pixel of each row is padding.
  std::vector<std::uint8_t> padded = SolidBgra(3, 2, 1, 2, 3, 255);
  padded[2 * 4 + 3] = 0;
  padded[5 * 4 + 3] = 0;
  EXPECT_TRUE(AllPixelsOpaqueBgra32(padded.data(), 2, 2, 12));
  EXPECT_FALSE(AllPixelsOpaqueBgra32(padded.data(), 0, 2, 12));
  EXPECT_FALSE(AllPixelsOpaqueBgra32(nullptr, 2, 2, 12));
  // Four pixels need 16 bytes and the stride has 12. The function answers false rather than
  // reading into the next row; for empty or null input it also gives false, the answer that
  // promises nothing.
  EXPECT_FALSE(AllPixelsOpaqueBgra32(padded.data(), 4, 2, 12));  // stride shorter than a row
}

TEST(AllPixelsOneColourTest, EveryByteOfEveryPixelCountsAndPaddingDoesNot) {
  std::vector<std::uint8_t> px = SolidBgra(3, 2, 1, 2, 3, 255);
  EXPECT_TRUE(AllPixelsOneColourBgra32(px.data(), 3, 2, 12));
  for (int byte = 0; byte < 4; ++byte) {
    std::vector<std::uint8_t> one_off = px;
    // Flipping the lowest bit is the smallest possible difference. Trying the four bytes in turn
    // shows that alpha counts like the colours.
    one_off[5 * 4 + byte] ^= 1;  // the last pixel
    EXPECT_FALSE(AllPixelsOneColourBgra32(one_off.data(), 3, 2, 12)) << "byte " << byte;
  }
  std::vector<std::uint8_t> padded = px;
  padded[2 * 4] = 99;  // the third pixel of each row is padding
  padded[5 * 4] = 99;
  EXPECT_TRUE(AllPixelsOneColourBgra32(padded.data(), 2, 2, 12));
  EXPECT_FALSE(AllPixelsOneColourBgra32(padded.data(), 0, 2, 12));
  EXPECT_FALSE(AllPixelsOneColourBgra32(nullptr, 2, 2, 12));
  EXPECT_FALSE(AllPixelsOneColourBgra32(padded.data(), 4, 2, 12));  // stride shorter than a row
}

TEST(ShownBoundsTest, TheRectangleAroundEveryTexelWithAlpha) {
  // Rows of 5 pixels in a stride of 6; every texel coloured, alpha 0 but where set.
  std::vector<std::uint8_t> px = SolidBgra(6, 4, 9, 9, 9, 0);
  // Alpha 1 is the faintest a texel can be and still show, so this also checks that no threshold
  // is applied. The x is counted in a row of 6, padding included.
  auto show = [&](int x, int y) { px[(static_cast<std::size_t>(y) * 6 + x) * 4 + 3] = 1; };
  const GpuRect all{0, 0, 5, 4};
  auto same = [](const GpuRect& a, const GpuRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  EXPECT_TRUE(same(ShownBoundsBgra32(px.data(), 24, all), GpuRect{})) << "nothing shows";
  px[5 * 4 + 3] = 255;  // padding at the end of the first row
  EXPECT_TRUE(same(ShownBoundsBgra32(px.data(), 24, all), GpuRect{})) << "padding is not a texel";
  show(3, 1);
  // Right and bottom are exclusive: the single texel (3, 1) gives a rectangle of one by one.
  EXPECT_TRUE(same(ShownBoundsBgra32(px.data(), 24, all), GpuRect{3, 1, 4, 2}));
  show(1, 3);
  show(4, 2);
  // The texels (3, 1), (1, 3) and (4, 2) give the smallest x 1 and y 1, and the largest x 4 and y
  // 3, each plus one.
  EXPECT_TRUE(same(ShownBoundsBgra32(px.data(), 24, all), GpuRect{1, 1, 5, 4}));
  // The area shuts out (1, 3). The result stays in the picture's coordinates and is not measured
  // from the area's corner.
  EXPECT_TRUE(same(ShownBoundsBgra32(px.data(), 24, GpuRect{2, 0, 5, 3}), GpuRect{3, 1, 5, 3})) << "within an area";
  EXPECT_TRUE(same(ShownBoundsBgra32(px.data(), 24, GpuRect{0, 0, 3, 1}), GpuRect{})) << "an area where nothing shows";
  // Input that cannot be read answers the whole area instead of an empty one. A caller that draws
  // within the bounds then draws too much, and does not lose a texel that shows.
  EXPECT_TRUE(same(ShownBoundsBgra32(px.data(), 16, all), all)) << "a stride shorter than a row is not read";
  EXPECT_TRUE(same(ShownBoundsBgra32(nullptr, 24, all), all));
}

// A picture of one colour is marked as such on its quad (drawn for a copy's
// cost); a write that may give it another colour takes the mark away.
TEST_F(RenderCoreTest, QuadsOfOneColourPicturesAreMarkedUntilTheirTexelsChange) {
  const auto flat = SolidBgra(2, 2, 0, 0, 0, 255);  // the fade's black curtain
  auto checker = flat;
  // Turns the second pixel white and leaves the other three black.
  checker[4] = checker[5] = checker[6] = 255;
  // Draws a frame and collects the mark of each quad that has a texture. Quads without one, such
  // as a clear, would otherwise add entries to the expected lists.
  auto marks = [&] {
    core->DrawFrame();
    std::vector<int> seen;
    for (const ScalerSprite& q : core->LastFrameListForTest()) {
      if (q.texture) seen.push_back(q.oneColourTexture);
    }
    return seen;
  };
  core->SetOverlayWithSystemUi(true);
  ASSERT_TRUE(core->SetOverlayPixelsBgra32(flat.data(), 2, 2, 8));
  EXPECT_EQ(marks(), std::vector<int>{1});
  ASSERT_TRUE(core->SetOverlayPixelsBgra32(checker.data(), 2, 2, 8));
  EXPECT_EQ(marks(), std::vector<int>{0});
  ASSERT_TRUE(core->SetOverlayPixelsBgra32(flat.data(), 2, 2, 8));
  // The overlay is flat and marked again when this writes one white texel into it. The mark has to
  // go because of the part alone; the rest of the picture is not passed through a whole upload.
  ASSERT_TRUE(core->SetOverlayRegionBgra32(checker.data(), 2, 2, 8, GpuRect{1, 0, 2, 1}, core->OverlayContentSerial()));
  EXPECT_EQ(marks(), std::vector<int>{0});
  core->ReleaseOverlay();

  const int id = Solid(10, 20, 30, 255, 16, 9);
  const SystemUiSprite sprite = Sprite(id, 0, 0, 160, 90);
  core->SetSystemUiVisible(true);
  core->SetSystemUiSprites(&sprite, 1);
  EXPECT_EQ(marks(), std::vector<int>{1});
  auto changed = SolidBgra(16, 9, 10, 20, 30, 255);
  // The last pixel's green goes from 20 to 21, so a check that stops early or allows a tolerance
  // would miss it.
  changed[(8 * 16 + 15) * 4 + 1] = 21;  // one byte of the last pixel
  ASSERT_TRUE(core->UpdateTexturePixels(id, changed.data(), 16, 9, 64));
  EXPECT_EQ(marks(), std::vector<int>{0});
}

TEST_F(RenderCoreTest, RewrittenTextureWithTransparentTexelsShowsWhatIsUnder) {
  const int bg = Solid(0, 0, 255, 255, 16, 9);  // red
  const int box = Solid(255, 0, 0, 255, 4, 4);  // opaque blue
  core->SetSystemUiVisible(true);
  const SystemUiSprite list[] = {Sprite(bg, 0, 0, 160, 90), Sprite(box, 10, 10, 4, 4)};
  core->SetSystemUiSprites(list, 2);
  std::vector<std::uint8_t> drawn;
  ASSERT_TRUE(DrawAndCapture(&drawn));
  EXPECT_TRUE(Near(At(drawn, 160, 11, 11), Px{255, 0, 0}));
  const auto clear = SolidBgra(4, 4, 255, 0, 0, 0);
  // The box was uploaded opaque and may be drawn without blending. This write makes its alpha 0,
  // so the core must stop treating it as opaque; otherwise its blue would still cover the red.
  ASSERT_EQ(core->UpdateTexturePixelsBgra32(0, box, clear.data(), 4, 4, 16), 0);
  core->GetDevice()->WaitForGpu();
  ASSERT_TRUE(DrawAndCapture(&drawn));
  EXPECT_TRUE(Near(At(drawn, 160, 11, 11), Px{0, 0, 255}));
}

TEST_F(RenderCoreTest, ScreenFilterWithEveryAmountZeroLeavesTheFrameUnchanged) {
  const int bg = Solid(30, 90, 200, 255, 16, 9);
  const int half = Solid(200, 40, 10, 100);
  core->SetSystemUiVisible(true);
  std::vector<SystemUiSprite> plain = {Sprite(bg, 0, 0, 160, 90), Sprite(half, 40, 20, 60, 40)};
  core->SetSystemUiSprites(plain.data(), plain.size());
  std::vector<std::uint8_t> reference;
  // The frame drawn without brackets is the reference for the filtered one below.
  ASSERT_TRUE(DrawAndCapture(&reference));

  ScreenFilterSlotState slots[4];
  slots[0].enabled = 1;  // enabled, every amount 0
  core->GetScaler()->SetScreenFilterSlots(slots);
  SystemUiSprite begin, end;
  // Command 1 opens a filter slot and command 2 closes it, with the slot number in commandArg. The
  // sprites between the two go through that slot.
  begin.command = 1;
  begin.commandArg = 1;
  end.command = 2;
  end.commandArg = 1;
  std::vector<SystemUiSprite> wrapped = {begin, plain[0], plain[1], end};
  core->SetSystemUiSprites(wrapped.data(), wrapped.size());
  core->DrawFrame();
  // DrawFrame recomputes the slots from its own (empty) filter state; draw
  // the bracketed list again through the scaler with slot 1 enabled.
  std::vector<ScalerSprite> list = core->LastFrameListForTest();
  core->GetScaler()->SetScreenFilterSlots(slots);
  core->GetScaler()->DrawSprites(list.data(), static_cast<int>(list.size()));
  // Confirms that the filter stage ran. If the bracket had been skipped, equal pixels would prove
  // nothing about it.
  EXPECT_EQ(core->GetScaler()->LastCall().stages_applied, 1);
  core->GetScaler()->WaitForIdle();
  int w = 0, h = 0;
  std::vector<std::uint8_t> filtered;
  ASSERT_TRUE(core->CaptureFrameBgra32(&w, &h, &filtered));
  ASSERT_EQ(filtered.size(), reference.size());
  int worst = 0;
  for (std::size_t i = 0; i < filtered.size(); ++i) worst = std::max(worst, std::abs(filtered[i] - reference[i]));
  // The filter pass may round a channel once more, so one level of difference is allowed.
  EXPECT_LE(worst, 1);
}

TEST_F(RenderCoreTest, FilterSlotWrapsTheFrameAndNeutralSlotsCostNothing) {
  const int bg = Solid(30, 90, 200, 255, 16, 9);
  core->SetSystemUiVisible(true);
  const SystemUiSprite s = Sprite(bg, 0, 0, 160, 90);
  core->SetSystemUiSprites(&s, 1);
  FilterState state;
  state.enabled = 1;
  state.to[10] = 1.0f;  // mono
  // The valid slot numbers run from 1 to 4. Both neighbours are tried, and the zero answer below
  // shows that neither write landed in a real slot.
  core->SetScreenFilterSlot(0, state, 0, true);  // ignored
  core->SetScreenFilterSlot(5, state, 0, true);  // ignored
  EXPECT_EQ(core->UpdateScreenFilterState(), 0);
  core->SetScreenFilterSlot(2, state, 0, true);
  EXPECT_EQ(core->UpdateScreenFilterState(), 2);
  std::vector<std::uint8_t> frame;
  ASSERT_TRUE(DrawAndCapture(&frame));
  const auto list = core->LastFrameListForTest();
  // The smallest wrapped frame has three entries: the opening command, the sprite and the closing
  // command. Checking front and back shows that the bracket encloses the whole frame.
  ASSERT_GE(list.size(), 3u);
  EXPECT_EQ(list.front().command, 1);
  EXPECT_EQ(list.front().commandArg, 2);
  EXPECT_EQ(list.back().command, 2);
  EXPECT_EQ(core->GetScaler()->LastCall().stages_applied, 1);
  const Px p = At(frame, 160, 80, 45);
  // The source colour has blue 30 and red 200, so nearly equal channels can only come from the
  // filter.
  EXPECT_LE(std::abs(p.b - p.r), 2) << "grey expected";
  EXPECT_LE(std::abs(p.g - p.r), 2) << "grey expected";
  // A slot whose values are neutral is skipped: no wrap, no stage.
  state.to = NeutralFilterParams();
  core->SetScreenFilterSlot(2, state, 0, true);
  EXPECT_EQ(core->UpdateScreenFilterState(), 0);
  core->DrawFrame();
  EXPECT_EQ(core->LastFrameListForTest().front().command, 0);
  // The core is shared and SetUp does not touch the filter slots, so the test switches its slot
  // off itself.
  state.enabled = 0;
  core->SetScreenFilterSlot(2, state, 0, false);
}

TEST_F(RenderCoreTest, I420LimitedWhiteAndOddSizes) {
  struct Planes {
    // A static member function of a local struct converts to a plain function pointer, and the
    // last argument carries the user data. Rows are stepped by the pitches the core hands in,
    // which may be larger than the visible widths of 641 and 321.
    static bool Fill(std::uint8_t* y, std::uint32_t yp, std::uint8_t* u, std::uint32_t up, std::uint8_t* v,
                     std::uint32_t vp, std::uint32_t* outs, void*) {
      for (int i = 0; i < 5; ++i) EXPECT_EQ(outs[i], 0u);
      // Limited-range luma ends at 235: (235 - 16) * 255 / 219 = 255. Chroma 128 is neutral, so
      // the three colours come out as full white.
      for (int r = 0; r < 361; ++r) std::memset(y + static_cast<std::size_t>(yp) * r, 235, 641);
      for (int r = 0; r < 181; ++r) {
        std::memset(u + static_cast<std::size_t>(up) * r, 128, 321);
        std::memset(v + static_cast<std::size_t>(vp) * r, 128, 321);
      }
      return true;
    }
  };
  ASSERT_TRUE(core->UpdateOverlayTextureFromYuv420WithCallback(641, 361, &Planes::Fill, nullptr, 0));
  int cw = 0, ch = 0;
  core->GetOverlayPlaneSizeForTest(&cw, &ch);
  // Odd sizes round up: (641 + 1) / 2 = 321 and (361 + 1) / 2 = 181. Rounding down would leave the
  // last column and row without chroma.
  EXPECT_EQ(cw, 321);
  EXPECT_EQ(ch, 181);
  std::vector<std::uint8_t> px;
  ASSERT_FALSE(GpuFailed(core->GetD3D12Device()->ReadTexture(core->GetOverlayTextureForTest(), GpuState::kShaderResource, &px)));
  ASSERT_EQ(px.size(), 641u * 361u * 4u);
  for (std::size_t i : {std::size_t{0}, px.size() / 2, px.size() - 4}) {
    EXPECT_EQ(px[i], 255);
    EXPECT_EQ(px[i + 1], 255);
    EXPECT_EQ(px[i + 2], 255);
  }
  // Drawn alone, the overlay fills the frame.
  std::vector<std::uint8_t> frame;
  ASSERT_TRUE(DrawAndCapture(&frame));
  EXPECT_TRUE(Near(At(frame, 160, 80, 45), Px{255, 255, 255}));
}

TEST_F(RenderCoreTest, OverlayUploadsReuseTheFinishedContextAndCopyStridePartOnly) {
  const auto px = SolidBgra(8, 4, 1, 2, 3, 255);
  // Each copy done before the next: the one staging buffer serves them all.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(core->SetOverlayPixelsBgra32(px.data(), 8, 4, 32));
    core->GetD3D12Device()->WaitIdle();
  }
  EXPECT_EQ(core->OverlayStagingCountForTest(), 1u);
  // A refused upload leaves the earlier overlay in place, which the next check shows.
  EXPECT_FALSE(core->SetOverlayPixelsBgra32(nullptr, 8, 4, 32));
  EXPECT_TRUE(core->HasOverlay());
  core->ReleaseOverlay();
  EXPECT_FALSE(core->HasOverlay());
  // The released overlay's context stays for the next one, which fills it
  // again and shows its own picture.
  EXPECT_EQ(core->OverlayContextCountForTest(), 1u);
  const auto next = SolidBgra(8, 4, 40, 50, 60, 255);
  ASSERT_TRUE(core->SetOverlayPixelsBgra32(next.data(), 8, 4, 32));
  core->GetD3D12Device()->WaitIdle();
  EXPECT_EQ(core->OverlayStagingCountForTest(), 1u);
  std::vector<std::uint8_t> texels;
  ASSERT_FALSE(GpuFailed(
      core->GetD3D12Device()->ReadTexture(core->GetOverlayTextureForTest(), GpuState::kShaderResource, &texels)));
  ASSERT_EQ(texels.size(), 8u * 4u * 4u);
  EXPECT_EQ(texels[0], 40);
  // The byte three before the end is the green of the last texel, so the check covers both ends of
  // the new picture.
  EXPECT_EQ(texels[texels.size() - 3], 50);
  core->ReleaseOverlay();
}

TEST_F(RenderCoreTest, DownscaleSamplesTheRowsOfTheQuarterPoints) {
  // A 1920x1080 source whose blue byte is the row and green byte the column (mod 256).
  const int sw = 1920, sh = 1080;
  std::vector<std::uint8_t> src(static_cast<std::size_t>(sw) * sh * 4, 0);
  for (int y = 0; y < sh; ++y) {
    for (int x = 0; x < sw; ++x) {
      std::uint8_t* p = &src[(static_cast<std::size_t>(y) * sw + x) * 4];
      p[0] = static_cast<std::uint8_t>(y);
      p[1] = static_cast<std::uint8_t>(x);
      p[2] = 7;
    }
  }
  std::vector<std::uint8_t> out(160 * 90 * 4, 255);
  ASSERT_TRUE(DownscaleBox2x2(sw, sh, false, false, 160, 90, &out, 0, 90, DownscaleSource{src.data(), sw * 4u}));
  // 1920 / 160 = 12 source pixels for one output pixel, and the quarter points of the first block
  // are 0.25 * 12 = 3 and 0.75 * 12 = 9. The sum is 24, plus 2 for rounding, divided by 4: 6.
  EXPECT_EQ(out[0], (3 + 3 + 9 + 9 + 2) / 4);  // rows 3 and 9
  EXPECT_EQ(out[1], (3 + 9 + 3 + 9 + 2) / 4);  // columns 3 and 9
  EXPECT_EQ(out[3], 255);                      // alpha left alone
  std::vector<std::uint8_t> swapped(160 * 90 * 4, 255);
  // With the channels swapped, the source's constant red 7 lands in the first byte. Just row 0 is
  // asked for.
  ASSERT_TRUE(DownscaleBox2x2(sw, sh, true, false, 160, 90, &swapped, 0, 1, DownscaleSource{src.data(), sw * 4u}));
  EXPECT_EQ(swapped[0], 7);
  std::vector<std::uint8_t> small(10, 0);
  // The output needs 160 * 90 * 4 = 57600 bytes. The function does not grow a buffer of the wrong
  // size; it refuses.
  EXPECT_FALSE(DownscaleBox2x2(sw, sh, false, false, 160, 90, &small, 0, 90, DownscaleSource{src.data(), sw * 4u}));
}

// At the source's own size every pixel is its own four samples: the copy
// keeps each one, swapped, flipped and only in the rows asked for, on a
// source whose rows are padded.
TEST_F(RenderCoreTest, DownscaleAtTheSameSizeKeepsEveryPixel) {
  // Rows are 40 bytes apart, of which 28 hold pixels. The 0xEE filler matches no pixel value
  // below, so reading padding would show up.
  const int w = 7, h = 5, pitch = w * 4 + 12;
  std::vector<std::uint8_t> src(static_cast<std::size_t>(pitch) * h, 0xEE);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &src[static_cast<std::size_t>(y) * pitch + x * 4];
      p[0] = static_cast<std::uint8_t>(10 * y + x);
      p[1] = static_cast<std::uint8_t>(100 + x);
      p[2] = static_cast<std::uint8_t>(200 + y);
      // The source alpha is 0 while the output starts at 255, so a copy that carried alpha across
      // would fail in each pixel.
      p[3] = 0;
    }
  }
  struct Case {
    bool swap, flip;
    int first, end;
  } cases[] = {{false, false, 0, h}, {true, false, 0, h}, {false, true, 0, h}, {true, true, 1, 3}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4, 255);
    ASSERT_TRUE(DownscaleBox2x2(w, h, c.swap, c.flip, w, h, &out, c.first, c.end,
                                DownscaleSource{src.data(), static_cast<std::uint32_t>(pitch)}));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::uint8_t* d = &out[(static_cast<std::size_t>(y) * w + x) * 4];
        const bool written = y >= c.first && y < c.end;
        // A flip mirrors within the full height, not within the requested rows. In the last case
        // output rows 1 and 2 read source rows 3 and 2; rows outside the range keep their 255.
        const int sy = c.flip ? h - 1 - y : y;
        const std::uint8_t* s = &src[static_cast<std::size_t>(sy) * pitch + x * 4];
        const int want[4] = {written ? s[c.swap ? 2 : 0] : 255, written ? s[1] : 255,
                             written ? s[c.swap ? 0 : 2] : 255, 255};
        for (int ch = 0; ch < 4; ++ch) {
          ASSERT_EQ(d[ch], want[ch]) << "swap " << c.swap << " flip " << c.flip << " at " << x << "," << y << " channel "
                                     << ch;
        }
      }
    }
  }
}

// A synchronous read hands out the read-back pixels in the buffer it keeps
// for the next read (the same bytes the BGRA capture converts), and leaves a
// pending asynchronous capture's own copy of an earlier frame alone.
TEST_F(RenderCoreTest, ShownFrameReadKeepsItsBufferApartFromThePendingCapture) {
  const int red = Solid(0, 0, 255, 255, 16, 9), blue = Solid(255, 0, 0, 255, 16, 9);
  core->SetSystemUiVisible(true);
  SystemUiSprite s = Sprite(red, 0, 0, 160, 90);
  core->SetSystemUiSprites(&s, 1);
  core->DrawFrame();
  core->Present();
  // The capture of the red frame is left pending on purpose while a blue frame is drawn and read
  // below.
  ASSERT_TRUE(core->RequestFrameCapture());
  s = Sprite(blue, 0, 0, 160, 90);
  core->SetSystemUiSprites(&s, 1);
  core->DrawFrame();

  std::vector<const std::uint8_t*> buffers;
  std::vector<std::uint8_t> converted;
  for (int read = 0; read < 2; ++read) {
    ASSERT_TRUE(core->ReadShownFrame([&](const ShownFramePixels& frame) {
      // The pointer is kept for comparison alone. The pixels belong to the core and may be
      // overwritten by the next read, so what is needed is copied out inside the callback.
      buffers.push_back(frame.pixels);
      ASSERT_EQ(frame.width, 160u);
      ASSERT_EQ(frame.height, 90u);
      ASSERT_GE(frame.rowPitch, 160u * 4u);
      const std::uint8_t* p = frame.pixels + frame.rowPitch * 45 + 80 * 4;
      // The read hands out the pixels in the target's own channel order, so red and blue are
      // swapped here when the frame is RGBA. The BGRA capture below must then hold the same three
      // bytes.
      converted = {frame.rgba ? p[2] : p[0], p[1], frame.rgba ? p[0] : p[2]};
    }));
  }
  EXPECT_EQ(buffers[0], buffers[1]) << "the second read had a buffer of its own";
  std::vector<std::uint8_t> frame;
  int w = 0, h = 0;
  ASSERT_TRUE(core->CaptureFrameBgra32(&w, &h, &frame));
  EXPECT_TRUE(Near(At(frame, w, 80, 45), Px{255, 0, 0}));
  EXPECT_EQ(std::vector<std::uint8_t>(frame.begin() + (45 * 160 + 80) * 4, frame.begin() + (45 * 160 + 80) * 4 + 3),
            converted);
  std::vector<std::uint8_t> thumb;
  ASSERT_EQ(core->ReadCapturedFrameScaled(40, 20, &thumb, true), 1);
  // The reads above were of a blue frame. A pending capture sharing their buffer would come back
  // blue.
  EXPECT_TRUE(Near(At(thumb, 40, 10, 10), Px{0, 0, 255})) << "the pending capture lost its frame";
}

// A read of the rows a nearest-neighbour scale takes hands out exactly the
// frame's rows i * height / rows, byte for byte as the whole read has them.
TEST_F(RenderCoreTest, ShownFrameReadOfTheScalesRowsHasTheFramesOwnRows) {
  // A frame whose every row differs: 90 bands of one row each.
  core->SetSystemUiVisible(true);
  std::vector<SystemUiSprite> bands;
  for (int y = 0; y < 90; ++y) {
    // Row y has blue 2 * y, at most 178, and green 255 - y, so a row taken from the wrong place
    // differs in two channels. A 1x1 texture stretched along the row keeps it uniform.
    bands.push_back(Sprite(Solid(static_cast<std::uint8_t>(y * 2), static_cast<std::uint8_t>(255 - y), 40, 255, 1, 1),
                           0, y, 160, 1));
  }
  core->SetSystemUiSprites(bands.data(), static_cast<int>(bands.size()));
  core->DrawFrame();
  std::vector<std::uint8_t> whole;
  std::size_t whole_pitch = 0;
  ASSERT_TRUE(core->ReadShownFrame([&](const ShownFramePixels& frame) {
    // The frame is copied out because the reads that follow may reuse the same buffer.
    whole.assign(frame.pixels, frame.pixels + static_cast<std::size_t>(frame.rowPitch) * frame.height);
    whole_pitch = frame.rowPitch;
  }));
  // If the rows were alike, the comparisons below would pass for any choice of rows.
  ASSERT_NE(std::memcmp(whole.data(), whole.data() + whole_pitch * 45, 160 * 4), 0) << "rows 0 and 45 alike";
  for (const std::uint32_t rows : {1u, 17u, 89u}) {
    ASSERT_TRUE(core->ReadShownFrame(
        [&](const ShownFramePixels& frame) {
          ASSERT_EQ(frame.height, rows);
          for (std::uint32_t i = 0; i < rows; ++i) {
            // The integer division rounds down: with 17 rows, row 1 comes from 90 / 17 = 5. With
            // 89 rows, row 88 comes from 7920 / 89 = 88, so the frame's last row is not taken.
            const std::uint8_t* want = whole.data() + whole_pitch * (i * 90 / rows);
            // Just the 160 visible pixels are compared, since the bytes up to the row pitch have
            // no defined content.
            EXPECT_EQ(std::memcmp(frame.pixels + static_cast<std::size_t>(frame.rowPitch) * i, want, 160 * 4), 0)
                << "row " << i << " of " << rows;
          }
        },
        rows));
  }
  ASSERT_TRUE(core->ReadShownFrame([&](const ShownFramePixels& frame) { EXPECT_EQ(frame.height, 90u); }, 90));
}

TEST_F(RenderCoreTest, AsyncCaptureAndSnapshot) {
  const int red = Solid(0, 0, 255, 255, 16, 9);
  core->SetSystemUiVisible(true);
  const SystemUiSprite s = Sprite(red, 0, 0, 160, 90);
  core->SetSystemUiSprites(&s, 1);
  core->DrawFrame();
  core->Present();
  ASSERT_TRUE(core->RequestFrameCapture());
  // One capture can be pending at a time. The refusal leaves the first request intact, as the read
  // below shows.
  EXPECT_FALSE(core->RequestFrameCapture());
  std::vector<std::uint8_t> thumb;
  EXPECT_EQ(core->ReadCapturedFrameScaled(40, 20, &thumb, true), 1);
  ASSERT_EQ(thumb.size(), 40u * 20u * 4u);
  EXPECT_TRUE(Near(At(thumb, 40, 10, 10), Px{0, 0, 255}));
  EXPECT_EQ(core->ReadCapturedFrameScaled(40, 20, &thumb, true), -1);  // nothing pending
  ASSERT_TRUE(core->RequestFrameCapture());
  // A capture is pending again here, so the -1 comes from the width of 5000 and not from a missing
  // request.
  EXPECT_EQ(core->ReadCapturedFrameScaled(5000, 20, &thumb, true), -1);

  // The snapshot becomes an ordinary texture of the frame's size, with an id that can be looked up
  // like an uploaded one.
  const int snap = core->SnapshotFrameToTexture();
  ASSERT_GE(snap, 1);
  std::uint32_t w = 0;
  std::int32_t h = 0;
  ASSERT_NE(core->GetTextureResource(snap, &w, &h), nullptr);
  EXPECT_EQ(w, 160u);
  EXPECT_EQ(h, 90);
}

// Fades and timelines under an injected clock.
class RenderCoreClockTest : public RenderCoreTest {};

TEST_F(RenderCoreClockTest, HideFadesOutAndShowingAgainMakesACover) {
  // While this object lives, time stands still except for AdvanceMs, so the alphas below depend on
  // no real delay.
  ManualClock clock;
  const int id = Solid(0, 0, 255);
  const SystemUiSprite s = Sprite(id, 0, 0, 8, 8);
  core->SetSystemUiFadeInMs(0);
  core->SetSystemUiFadeOutMs(300);
  core->SetSystemUiVisible(true);
  core->SetSystemUiSprites(&s, 1);
  core->StepSystemUiForTest();
  // With a fade-in time of 0 the UI is fully shown at the first step, which gives the fade-out a
  // known start.
  EXPECT_FLOAT_EQ(core->GetSystemUiAlpha(), 1.0f);
  core->SetSystemUiVisible(false);
  clock.AdvanceMs(150);
  core->StepSystemUiForTest();
  EXPECT_NEAR(core->GetSystemUiAlpha(), 1.0f - 0.125f, 1e-4);  // 1 - (0.5)^3
  // Showing again 100 ms into the fade-out: the old sprites become a cover
  // continuing from 2/3 (here, 150 ms in: 1/2).
  core->SetSystemUiVisible(true);
  // The cover is active before a new list is set: the sprites that were fading out have moved into
  // it and the new list starts on its own.
  EXPECT_TRUE(core->IsSystemUiFadeActive());
  core->SetSystemUiSprites(&s, 1);
  core->StepSystemUiForTest();
  // Half of the 300 ms was used up, so the cover goes on from 0.5 instead of jumping back to full.
  // The 150 ms that remain end it below.
  EXPECT_NEAR(core->GetCoverAlpha(), 0.5f, 1e-4);
  clock.AdvanceMs(150);
  core->StepSystemUiForTest();
  EXPECT_FALSE(core->IsSystemUiFadeActive());
  // Hiding with fade-out 0 empties the list at once.
  core->SetSystemUiFadeOutMs(0);
  core->SetSystemUiVisible(false);
  core->DrawFrame();
  const auto list = core->LastFrameListForTest();
  // What is left is a single quad without a texture; the UI sprite is gone without a fade.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].texture, nullptr);
}

TEST_F(RenderCoreClockTest, CoverWaitsThenFadesUnderTheNewSprites) {
  ManualClock clock;
  const int id = Solid(0, 0, 255);
  const SystemUiSprite s = Sprite(id, 0, 0, 8, 8);
  core->SetSystemUiVisible(true);
  core->SetSystemUiSprites(&s, 1);
  core->StepSystemUiForTest();
  core->SetSystemUiFadeInMs(200);
  core->BeginCover();
  core->StepSystemUiForTest();
  // Until StartCoverFade the cover stays at full strength and the new sprites at 0, so the caller
  // has time to prepare them without a half-built screen showing.
  EXPECT_FLOAT_EQ(core->GetCoverAlpha(), 1.0f);
  EXPECT_FLOAT_EQ(core->GetSystemUiAlpha(), 0.0f);
  core->StartCoverFade();
  clock.AdvanceMs(100);
  core->StepSystemUiForTest();
  // 100 of 200 ms is one half, and 1 - 0.5 * 0.5 * 0.5 = 0.875.
  EXPECT_NEAR(core->GetSystemUiAlpha(), 1.0f - 0.125f, 1e-4);  // ease-out cubic at 1/2
  EXPECT_TRUE(core->IsSystemUiFadeActive());
  clock.AdvanceMs(100);
  core->StepSystemUiForTest();
  EXPECT_FALSE(core->IsSystemUiFadeActive());
}

TEST_F(RenderCoreClockTest, ScreenFadeAndColourLayerTimelines) {
  ManualClock clock;
  // A fade whose durations are all 0 has nothing to show and does not become active.
  core->StartScreenFade(0, 0, 0, 0, 0, 0);
  EXPECT_FALSE(core->IsScreenFadeActive());

  core->StartScreenFade(255, 0, 0, 300, 0, 0);
  EXPECT_FLOAT_EQ(core->GetScreenFadeOpacity(), 0.0f);
  core->DrawFrame();  // the start is taken here
  clock.AdvanceMs(150);
  // 150 of 300 ms with the ease-out cubic gives 1 - 0.125. The opacity follows the clock here
  // without another DrawFrame, unlike the colour layer below.
  EXPECT_NEAR(core->GetScreenFadeOpacity(), 0.875f, 1e-4);
  clock.AdvanceMs(150);
  core->DrawFrame();
  // The hold and the fade-out are both 0, so the fade ends as soon as its 300 ms are over.
  EXPECT_FALSE(core->IsScreenFadeActive());

  // Only a layer fully up and staying so hides the picture.
  EXPECT_FALSE(core->ColorLayerCoversScreen());
  core->FadeInColorLayer(0, 0, 0, 500);
  core->DrawFrame();
  clock.AdvanceMs(250);
  core->DrawFrame();
  // The colour layer runs linearly: 250 of 500 ms is exactly one half.
  EXPECT_NEAR(core->GetColorLayerAlpha(), 0.5f, 1e-4);
  EXPECT_FALSE(core->ColorLayerCoversScreen());
  clock.AdvanceMs(300);
  EXPECT_FALSE(core->ColorLayerCoversScreen());  // its alpha comes with the next frame
  core->DrawFrame();
  EXPECT_FLOAT_EQ(core->GetColorLayerAlpha(), 1.0f);
  EXPECT_TRUE(core->ColorLayerCoversScreen());
  // A fade-out while none is running starts; another one meanwhile is ignored.
  core->FadeOutColorLayer(0, 0, 0, 400, 100);
  EXPECT_FALSE(core->ColorLayerCoversScreen());
  core->DrawFrame();
  clock.AdvanceMs(300);
  core->FadeOutColorLayer(255, 255, 255, 0, 0);
  core->DrawFrame();
  // The fade-out takes 400 ms after a delay of 100, so 300 ms in it has run for 200 and stands at
  // 0.5. The white call with no duration would have ended the layer at once had it not been
  // ignored.
  EXPECT_NEAR(core->GetColorLayerAlpha(), 0.5f, 1e-4);
  clock.AdvanceMs(300);
  core->DrawFrame();
  EXPECT_FLOAT_EQ(core->GetColorLayerAlpha(), 0.0f);

  // Faded in and left alone: removed 10 s after the call, and no longer
  // counted as hiding the picture a second before.
  core->FadeInColorLayer(0, 0, 0, 500);
  core->DrawFrame();
  // The times add up from the call: 8990 ms still counts as covering, 9000 does not although the
  // alpha is still 1, and 10100 is past the removal.
  clock.AdvanceMs(8990);
  core->DrawFrame();
  EXPECT_TRUE(core->ColorLayerCoversScreen());
  clock.AdvanceMs(10);
  core->DrawFrame();
  EXPECT_FLOAT_EQ(core->GetColorLayerAlpha(), 1.0f);
  EXPECT_FALSE(core->ColorLayerCoversScreen());
  clock.AdvanceMs(1100);
  core->DrawFrame();
  EXPECT_FLOAT_EQ(core->GetColorLayerAlpha(), 0.0f);
}

TEST_F(RenderCoreClockTest, TransitionLayerWithoutRuleNearTheEndAddsNothing) {
  const int id = Solid(1, 2, 3);
  core->SetTransitionLayer(id, 0, 0.9999f, 0);
  std::vector<ScalerSprite> list;
  core->AppendScreenLayers(&list);
  EXPECT_TRUE(list.empty());
  // The snapshot fades out as progress goes up: 1 - 0.25 = 0.75. The list was left empty by the
  // first call and is not cleared, so the size of 1 counts this layer alone. The negative vague
  // value does not keep it from being drawn.
  core->SetTransitionLayer(id, 0, 0.25f, -1);
  core->AppendScreenLayers(&list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_FLOAT_EQ(list[0].opacity, 0.75f);
  EXPECT_EQ(list[0].clearFirst, 1);
}

// A transition movie's frame masks the snapshot over the design area: the
// snapshot stays where the frame is dark, or inverted where it is bright.
TEST_F(RenderCoreClockTest, TransitionMaskKeepsTheSnapshotByTheFramesBrightness) {
  const int under = Solid(255, 0, 0, 255, 160, 90);
  const SystemUiSprite s = Sprite(under, 0, 0, 160, 90);
  core->SetSystemUiSprites(&s, 1);
  core->SetSystemUiVisible(true);
  const int snapshot = Solid(0, 0, 255, 255, 160, 90);
  std::vector<std::uint8_t> frame(16 * 9 * 4, 0);
  for (int y = 0; y < 9; ++y) {
    // The left 8 of 16 columns become opaque white and the right half stays 0.
    for (int x = 0; x < 8; ++x) std::fill_n(frame.begin() + (y * 16 + x) * 4, 4, std::uint8_t{255});
  }
  const int mask = core->CreateSystemUiTextureFromBgra32(frame.data(), 16, 9, 16 * 4);
  ASSERT_GE(mask, 1);
  // Progress 0 keeps the snapshot at full strength, so the mask alone decides where it shows.
  core->SetTransitionLayer(snapshot, 0, 0.0f, 0);
  for (const bool invert : {false, true}) {
    core->SetTransitionMask(mask, invert);
    std::vector<std::uint8_t> shot;
    ASSERT_TRUE(DrawAndCapture(&shot));
    const Px red{0, 0, 255}, blue{255, 0, 0};
    // x 20 lies under the bright half. Without inversion the blue picture beneath shows there and
    // the red snapshot stays at x 140; inversion exchanges the two.
    EXPECT_TRUE(Near(At(shot, 160, 20, 45), invert ? red : blue)) << invert;
    EXPECT_TRUE(Near(At(shot, 160, 140, 45), invert ? blue : red)) << invert;
  }
  core->ClearTransitionLayer();
  core->SetTransitionLayer(snapshot, 0, 0.25f, 0);
  std::vector<ScalerSprite> list;
  core->AppendScreenLayers(&list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].maskMode, 0);  // clearing the layer ended the mask
  EXPECT_FLOAT_EQ(list[0].opacity, 0.75f);
}

TEST_F(RenderCoreClockTest, OverlayTimelineAndRelease) {
  ManualClock clock;
  const auto px = SolidBgra(8, 8, 0, 255, 0, 255);
  ASSERT_TRUE(core->SetOverlayPixelsBgra32(px.data(), 8, 8, 32));
  core->SetOverlayWithSystemUi(true);
  core->SetOverlayRect(0, 0, 80, 45);
  core->SetOverlayTiming(500, 300, 1000, 300);
  // Draws a frame and returns the opacity of the overlay's quad. The -1 for an overlay that is not
  // in the list keeps it apart from one drawn fully transparent.
  auto overlay_opacity = [&]() -> float {
    core->DrawFrame();
    for (const ScalerSprite& q : core->LastFrameListForTest()) {
      if (q.texture == core->GetOverlayTextureForTest() && q.texture) return q.opacity;
    }
    return -1.0f;  // not drawn
  };
  EXPECT_EQ(overlay_opacity(), -1.0f);  // in the delay
  // The timeline is delay to 500, fade-in to 800, hold to 1800 and fade-out to 2100 ms. The steps
  // land on 650, 1300, 1950 and 2100, and the fades are read at their midpoint, 0.875 opaque.
  clock.AdvanceMs(500 + 150);
  EXPECT_NEAR(overlay_opacity(), 0.875f, 1e-4);
  clock.AdvanceMs(150 + 500);
  EXPECT_FLOAT_EQ(overlay_opacity(), 1.0f);
  clock.AdvanceMs(500 + 150);
  EXPECT_NEAR(overlay_opacity(), 0.875f, 1e-4);  // 1 - (1/2)^3
  clock.AdvanceMs(150);
  // The result is not needed: the call draws the frame in which the core sees that the timeline is
  // over and releases the overlay.
  overlay_opacity();
  EXPECT_FALSE(core->HasOverlay());
}

// A frame is settled once nothing covers the composition any more: the
// black curtain a closing screen leaves (held, then faded out) and the
// system UI's own fade-in both keep it unsettled until they end.
TEST_F(RenderCoreClockTest, AFrameIsSettledOnceNoCurtainOrFadeCoversIt) {
  ManualClock clock;
  const SystemUiSprite sprite = Sprite(Solid(0, 0, 255), 0, 0, 8, 8);
  core->SetSystemUiFadeInMs(200);
  core->SetSystemUiSprites(&sprite, 1);
  core->SetSystemUiVisible(true);
  EXPECT_FALSE(core->IsFrameSettled());  // its fade-in starts with the next frame
  core->DrawFrame();
  clock.AdvanceMs(100);
  core->DrawFrame();
  EXPECT_FALSE(core->IsFrameSettled());
  clock.AdvanceMs(150);
  core->DrawFrame();
  EXPECT_TRUE(core->IsFrameSettled());

  const std::uint8_t black[16] = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  ASSERT_TRUE(core->SetOverlayPixelsBgra32(black, 2, 2, 8));
  core->SetOverlayWithSystemUi(true);
  core->SetOverlayTiming(0, 0, 500, 550);
  // The curtain holds for 500 ms and fades for 550, 1050 in all. The steps add up to 0, 400 and
  // 900 ms, the last one inside the fade-out; the 200 after the loop pass the end at 1100.
  for (int ms : {0, 400, 500}) {
    clock.AdvanceMs(static_cast<std::uint64_t>(ms));
    core->DrawFrame();
    EXPECT_FALSE(core->IsFrameSettled()) << ms;
  }
  clock.AdvanceMs(200);
  core->DrawFrame();
  EXPECT_TRUE(core->IsFrameSettled());
  core->SetSystemUiFadeInMs(300);
}

TEST(RenderSettingsTest, PacerRestartsTheCadenceAfterALateFrame) {
  RenderSettings& settings = RenderSettings::Get();
  // The settings are one object for the whole process, so the old rate is put back at the end and
  // the pacing is reset for whoever runs next.
  const int old_fps = settings.targetFps.load();
  settings.targetFps = 10;  // 100 ms a frame
  settings.ResetPacing();
  // Reads the steady clock in microseconds since its epoch, the scale that NextDeadlineUs is
  // compared with. This test runs on real time, hence the wide tolerances.
  auto now_us = [] {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  settings.PaceFrame();  // first frame: sets the deadline, no wait
  const std::int64_t first = settings.NextDeadlineUs();
  EXPECT_NEAR(static_cast<double>(first - now_us()), 100000.0, 20000.0);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));  // more than one period late
  const auto before = now_us();
  settings.PaceFrame();
  EXPECT_LT(now_us() - before, 50000) << "a late frame does not wait";
  // After a late frame the next deadline is one period from now. Counting on from the missed
  // deadline would put it in the past and let a burst of frames through without a wait.
  EXPECT_NEAR(static_cast<double>(settings.NextDeadlineUs() - before), 100000.0, 20000.0);
  settings.targetFps = old_fps;
  settings.ResetPacing();
}

// Device loss and recovery on a core of its own.
void OnRecreated();
// The callback is a free function with no argument, so its count has to live outside the test. The
// test sets it to 0 before relying on it.
std::atomic<int> g_recreated{0};
void OnRecreated() { g_recreated.fetch_add(1); }

TEST(RenderCoreDeviceLossTest, SimulatedLossRecreatesTheDeviceAndFailedRecoveryFallsBack) {
  if (!AnyVulkanDevice()) GTEST_SKIP() << "no Vulkan device";
  setenv("TORVEX_SIMULATE_DEVICE_LOST", "1", 1);
  ManualClock clock;
  RenderCore core;
  ASSERT_TRUE(core.InitializeOffscreen(64, 36));
  core.SetDeviceRecreatedCallback(&OnRecreated);
  g_recreated = 0;
  const std::uint32_t device_gen = core.GetDeviceGeneration();
  const std::uint32_t texture_gen = core.GetTextureGeneration();
  const auto px = SolidBgra(4, 4, 1, 2, 3, 255);
  ASSERT_EQ(core.CreateSystemUiTextureFromBgra32(px.data(), 4, 4, 16), 1);
  core.DrawFrame();
  core.Present();  // first present notes the time
  EXPECT_EQ(core.GetDeviceGeneration(), device_gen);
  clock.AdvanceMs(1000);
  core.DrawFrame();
  core.Present();  // fires once: treated as a lost device
  // Cleared right after the loss was fired, so that cores created by later tests in this process
  // do not see the variable.
  unsetenv("TORVEX_SIMULATE_DEVICE_LOST");
  // One recovery raises the device generation by one and calls the callback once. The textures
  // belonged to the old device, so none is alive and their generation has moved on as well.
  EXPECT_EQ(core.GetDeviceGeneration(), device_gen + 1);
  EXPECT_GT(core.GetTextureGeneration(), texture_gen);
  EXPECT_EQ(g_recreated.load(), 1);
  EXPECT_FALSE(core.IsDeviceLostPending());
  EXPECT_EQ(core.LiveTextureCount(), 0);
  ASSERT_EQ(core.CreateSystemUiTextureFromBgra32(px.data(), 4, 4, 16), 1);  // the new device works

  // A failed recovery asks for WARP next time, at most one attempt a second.
  core.SetPresentOverrideForTest([](std::uint32_t, std::uint32_t) { return kGpuDeviceRemoved; });
  core.SetRecoveryFailureForTest(1);
  core.Present();
  EXPECT_TRUE(core.IsDeviceLostPending());
  EXPECT_TRUE(core.IsWarpRequestedForNextRecovery());
  EXPECT_EQ(core.GetDeviceGeneration(), device_gen + 1);
  core.Present();  // within the second: no attempt
  EXPECT_EQ(core.GetDeviceGeneration(), device_gen + 1);
  clock.AdvanceMs(1001);
  // The override must go before the next attempt; otherwise a present on the recovered device
  // would report a loss again.
  core.SetPresentOverrideForTest(nullptr);
  core.Present();  // tries again (WARP) and comes back
  EXPECT_EQ(core.GetDeviceGeneration(), device_gen + 2);
  EXPECT_EQ(g_recreated.load(), 2);
  core.DrawFrame();
  core.Present();
  // Once a normal frame has gone through, both the pending loss and the WARP request are over.
  EXPECT_FALSE(core.IsDeviceLostPending());
  EXPECT_FALSE(core.IsWarpRequestedForNextRecovery());
  EXPECT_EQ(core.GetDevice()->ValidationMessageCount(), 0u);
  core.Finalize();
}

TEST(RenderCoreIdleTest, UnchangedFramesDoNoGpuWorkButEveryChangeIsDrawn) {
  if (!AnyVulkanDevice()) GTEST_SKIP() << "no Vulkan device";
  ManualClock clock;
  RenderCore core;
  ASSERT_TRUE(core.InitializeOffscreen(64, 36));
  core.SetSkipUnchangedFrames(true);
  const auto px = SolidBgra(4, 4, 1, 2, 3, 255);
  const int id = core.CreateSystemUiTextureFromBgra32(px.data(), 4, 4, 16);
  ASSERT_GE(id, 1);
  const SystemUiSprite sprite = Sprite(id, 0, 0, 64, 36);
  core.SetSystemUiFadeInMs(0);
  core.SetSystemUiVisible(true);
  core.SetSystemUiSprites(&sprite, 1);
  GpuDevice* gpu = core.GetD3D12Device();
  // Draws and presents one frame and returns the running number of GPU submissions. Two calls that
  // return the same number mean that the second frame submitted nothing.
  auto frame = [&] {
    core.DrawFrame();
    core.Present();
    EXPECT_TRUE(core.LastPresentSucceeded());
    return gpu->SubmissionCount();
  };
  // Several frames let finished uploads and earlier changes drain before a count is taken as the
  // baseline.
  auto settle = [&] {
    for (int i = 0; i < 3; ++i) frame();
  };
  settle();
  std::uint64_t before = frame();
  EXPECT_EQ(frame(), before) << "an unchanged frame submits nothing";
  EXPECT_TRUE(core.LastFrameSkipped());

  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  // Writing the same pixels again counts as a change, since the core does not compare contents. A
  // full second without a drawn frame also forces one.
  const Change changes[] = {
      {"pixels of a shown texture", [&] { core.UpdateTexturePixels(id, px.data(), 4, 4, 16); }},
      {"a second without a real frame", [&] { clock.AdvanceMs(1000); }},
      {"colour adjustment", [&] { core.SetSepia(0.5f); }},
  };
  for (const Change& c : changes) {
    c.apply();
    EXPECT_GT(frame(), before) << c.what;
    // The frame after a change may still submit work, so it sets the new baseline and the one
    // after it has to be still.
    before = frame();
    EXPECT_EQ(frame(), before) << c.what << ": settles again";
  }
  // Composed again, but nothing on screen would differ: nothing is drawn.
  SystemUiSprite faint = sprite;
  // 0.999 * 255 is 254.7, which rounds to 255 just as 1.0 does, so the picture on screen would be
  // the same.
  faint.opacity = 0.999f;  // the same 1/255 step
  const Change unseen[] = {
      {"same sprites set again", [&] { core.SetSystemUiSprites(&sprite, 1); }},
      {"overlay placement without an overlay", [&] { core.SetOverlayRect(0, 0, 8, 8); }},
      {"opacity within one step", [&] { core.SetSystemUiSprites(&faint, 1); }},
  };
  for (const Change& c : unseen) {
    c.apply();
    EXPECT_EQ(frame(), before) << c.what;
    EXPECT_TRUE(core.LastFrameSkipped()) << c.what;
  }
  // Brings back the full opacity, so that the parts below start from the list used at the
  // beginning.
  core.SetSystemUiSprites(&sprite, 1);

  // Time-driven state draws every frame until it ends.
  core.StartScreenFade(0, 0, 0, 100, 0, 100);
  before = frame();
  clock.AdvanceMs(50);
  EXPECT_GT(frame(), before) << "screen fade running";
  // 50 + 300 ms is past the 200 ms the fade takes in and out.
  clock.AdvanceMs(300);
  settle();
  before = frame();
  EXPECT_EQ(frame(), before) << "screen fade over";

  // A texture its owner draws into is drawn every frame while shown.
  GpuTextureDesc d;
  d.width = 4;
  d.height = 4;
  GpuTexturePtr target;
  ASSERT_FALSE(GpuFailed(gpu->CreateTexture(d, &target)));
  // The core cannot tell when an owner draws into a registered texture, so it draws a frame that
  // shows one without looking for a change.
  const int registered = core.RegisterTexture(target, 4, 4);
  ASSERT_GE(registered, 1);
  const SystemUiSprite shown = Sprite(registered, 0, 0, 64, 36);
  core.SetSystemUiSprites(&shown, 1);
  before = frame();
  EXPECT_GT(frame(), before);
  EXPECT_FALSE(core.LastFrameSkipped());
  // The list stops naming the texture before its id is released, and the local reference goes
  // last. The frames of settle then give the core the chance to drop what it still holds.
  core.SetSystemUiSprites(&sprite, 1);
  core.ReleaseTexture(registered);
  target.reset();
  settle();

  core.SetSkipUnchangedFrames(false);
  before = frame();
  EXPECT_GT(frame(), before) << "skipping off";
  EXPECT_EQ(core.GetDevice()->ValidationMessageCount(), 0u);
  core.Finalize();
}

TEST(RenderCoreDamageTest, AFrameDrawnInPartsEqualsTheWholeFrame) {
  if (!AnyVulkanDevice()) GTEST_SKIP() << "no Vulkan device";
  ManualClock clock;
  RenderCore core;
  ASSERT_TRUE(core.InitializeOffscreen(96, 64));  // default (Lanczos) filter: sub-pixel offsets use it
  test::ExpectPartialFramesMatchWholeOnes(core, 96, 64);
  core.Finalize();
}

// A still picture under the overlay, composed with the system UI as the
// message window is; frames drawn only when something changed.
void ShowOverlayOverAPicture(RenderCore& core, int width, int height) {
  ASSERT_TRUE(core.InitializeOffscreen(width, height));
  core.SetSkipUnchangedFrames(true);
  core.SetSystemUiFadeInMs(0);
  core.SetSystemUiVisible(true);
  const auto back_px = test::PatternBgra(width, height, 255, 1);
  const int back = core.CreateSystemUiTextureFromBgra32(back_px.data(), width, height, width * 4);
  ASSERT_GE(back, 1);
  const SystemUiSprite sprite = Sprite(back, 0, 0, width, height);
  core.SetSystemUiSprites(&sprite, 1);
  core.SetOverlayWithSystemUi(true);
  core.SetOverlaySpriteOption(1);
}

// Returns the frame as packed BGRA. The value return rules out ASSERT here, so a failed capture is
// reported and the caller's comparison then works on whatever was read.
std::vector<std::uint8_t> DrawAndCaptureFrame(RenderCore& core) {
  core.DrawFrame();
  core.Present();
  std::vector<std::uint8_t> shot;
  int w = 0, h = 0;
  EXPECT_TRUE(core.CaptureFrameBgra32(&w, &h, &shot));
  return shot;
}

// An overlay picture that is transparent but for a box is drawn only where
// it shows; a part written in place that shows beyond the box is drawn too,
// and the frames are the ones whole uploads give.
TEST(RenderCoreDamageTest, AnOverlayIsDrawnWhereItShowsAndWhereItsWrittenPartsShow) {
  if (!AnyVulkanDevice()) GTEST_SKIP() << "no Vulkan device";
  ManualClock clock;
  RenderCore core;
  constexpr int kW = 96, kH = 64;
  ShowOverlayOverAPicture(core, kW, kH);
  if (HasFatalFailure()) return;
  // Coloured everywhere, with alpha only in the box and the letters.
  const auto colours = test::PatternBgra(kW, kH, 150, 5);
  std::vector<std::uint8_t> picture = colours;
  auto set_alpha = [&](const GpuRect& r, std::uint8_t alpha) {
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = r.left; x < r.right; ++x) picture[(static_cast<std::size_t>(y) * kW + x) * 4 + 3] = alpha;
    }
  };
  set_alpha(GpuRect{0, 0, kW, kH}, 0);
  set_alpha(GpuRect{10, 40, 50, 60}, 200);
  auto frame = [&] { return DrawAndCaptureFrame(core); };
  // Produces the reference: the same picture uploaded whole and drawn with partial frames off. The
  // switch is turned on again for the frames under test. The upload also renews the content
  // serial, so a later region write has to ask for it again.
  auto whole_upload = [&] {
    EXPECT_TRUE(core.SetOverlayPixelsBgra32(picture.data(), kW, kH, kW * 4));
    core.SetPartialFramesForTest(false);
    const auto shot = frame();
    core.SetPartialFramesForTest(true);
    return shot;
  };
  ASSERT_TRUE(core.SetOverlayPixelsBgra32(picture.data(), kW, kH, kW * 4));
  const auto boxed = frame();
  const std::vector<ScalerSprite> drawn = core.LastFrameListForTest();
  // The list holds the still picture first and the overlay on top, which is why the overlay is
  // read at index 1.
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[1].shownKnown, 1);
  EXPECT_EQ(std::vector<int>({drawn[1].shownLeft, drawn[1].shownTop, drawn[1].shownRight, drawn[1].shownBottom}),
            std::vector<int>({10, 40, 50, 60}));
  EXPECT_TRUE(boxed == whole_upload());

  // Letters appear above the box and at the far right, in one written part.
  const GpuRect part{30, 5, 90, 30};
  set_alpha(GpuRect{30, 5, 34, 9}, 255);
  set_alpha(GpuRect{86, 20, 90, 30}, 90);
  ASSERT_TRUE(core.SetOverlayRegionBgra32(picture.data(), kW, kH, kW * 4, part, core.OverlayContentSerial()));
  const auto lettered = frame();
  EXPECT_TRUE(core.LastFramePartial());
  const std::vector<ScalerSprite> after = core.LastFrameListForTest();
  ASSERT_EQ(after.size(), 2u);
  // The box from (10, 40) to (50, 60) and the letters, which reach up to y 5 and right to x 90,
  // join into one rectangle.
  EXPECT_EQ(std::vector<int>({after[1].shownLeft, after[1].shownTop, after[1].shownRight, after[1].shownBottom}),
            std::vector<int>({10, 5, 90, 60}));
  EXPECT_TRUE(lettered == whole_upload()) << "drawn in part, the letters differ from a whole upload";
  // Guards the comparison above: equal frames would mean little if the letters had not changed the
  // picture.
  EXPECT_FALSE(lettered == boxed);
}

// A part of the overlay picture written in place is drawn again only where
// it lands, and the frame is the one a whole upload of the same picture
// gives; a write from a stale picture is refused.
TEST(RenderCoreDamageTest, AnOverlayPartWrittenInPlaceRedrawsOnlyThatPart) {
  if (!AnyVulkanDevice()) GTEST_SKIP() << "no Vulkan device";
  ManualClock clock;
  RenderCore core;
  constexpr int kW = 96, kH = 64;
  ShowOverlayOverAPicture(core, kW, kH);
  if (HasFatalFailure()) return;
  std::vector<std::uint8_t> picture = test::PatternBgra(kW, kH, 120, 5);
  ASSERT_TRUE(core.SetOverlayPixelsBgra32(picture.data(), kW, kH, kW * 4));
  auto frame = [&] { return DrawAndCaptureFrame(core); };
  for (int i = 0; i < 3; ++i) frame();
  frame();
  EXPECT_TRUE(core.LastFrameSkipped()) << "an overlay nobody wrote is not drawn again";

  const GpuRect part{20, 10, 31, 19};
  const auto letters = test::PatternBgra(kW, kH, 230, 9);
  // The letters are copied into the local picture row by row, so that it holds what the overlay
  // must show afterwards. The region write and the later whole upload both read from it.
  for (int y = part.top; y < part.bottom; ++y) {
    std::memcpy(&picture[(static_cast<std::size_t>(y) * kW + part.left) * 4],
                &letters[(static_cast<std::size_t>(y) * kW + part.left) * 4],
                static_cast<std::size_t>(part.right - part.left) * 4);
  }
  // The serial names the content the caller believes the overlay has. A region write with another
  // serial is refused, because the rest of the overlay would no longer match the caller's picture.
  const std::uint64_t serial = core.OverlayContentSerial();
  ASSERT_TRUE(core.SetOverlayRegionBgra32(picture.data(), kW, kH, kW * 4, part, serial));
  const auto in_part = frame();
  EXPECT_TRUE(core.LastFramePartial());
  EXPECT_FALSE(core.LastFrameSkipped());
  EXPECT_EQ(core.OverlayContentSerial(), serial) << "the picture is still the caller's";

  ASSERT_TRUE(core.SetOverlayPixelsBgra32(picture.data(), kW, kH, kW * 4));
  core.SetPartialFramesForTest(false);
  const auto whole = frame();
  ASSERT_EQ(in_part.size(), whole.size());
  EXPECT_TRUE(in_part == whole) << "drawn in part, the frame differs from a whole upload";
  // A whole upload gives the content a new serial even though the pixels are the same, which makes
  // the old number stale for the first refusal below.
  EXPECT_NE(core.OverlayContentSerial(), serial);

  struct Refused {
    const char* what;
    int width;
    GpuRect region;
    std::uint64_t serial;
  };
  const std::uint64_t now = core.OverlayContentSerial();
  // Each row breaks one condition and keeps the others valid. The third reaches x 97 in a picture
  // 96 wide; the fourth has equal left and right edges.
  const Refused refused[] = {
      {"a picture written over since", kW, part, serial},
      {"another size", kW - 1, GpuRect{0, 0, 4, 4}, now},
      {"a region outside the picture", kW, GpuRect{90, 0, 97, 4}, now},
      {"an empty region", kW, GpuRect{5, 5, 5, 9}, now},
  };
  for (const Refused& r : refused) {
    EXPECT_FALSE(core.SetOverlayRegionBgra32(picture.data(), r.width, kH, kW * 4, r.region, r.serial)) << r.what;
  }
  core.ReleaseOverlay();
  EXPECT_NE(core.OverlayContentSerial(), now);
  // The serial passed is the current one, so the refusal comes from there being no overlay to
  // write into.
  EXPECT_FALSE(core.SetOverlayRegionBgra32(picture.data(), kW, kH, kW * 4, part, core.OverlayContentSerial()))
      << "no overlay";
  EXPECT_EQ(core.GetDevice()->ValidationMessageCount(), 0u);
  core.Finalize();
}

TEST(RenderCoreStartTest, AsyncInitialisationIsWaitedForByTheFirstUseAndLogsItsSplit) {
  if (!AnyVulkanDevice()) GTEST_SKIP() << "no Vulkan device";
  RenderCore core;
  // Starts listening before the worker starts, so that the log line cannot slip past the test.
  DebugCapture capture;
  ASSERT_TRUE(core.InitializeAsync(nullptr));  // no window: an offscreen target
  core.SetScaleMode(1);                        // stored now, given to the scaler when it exists
  const auto px = SolidBgra(4, 4, 1, 2, 3, 255);
  // Called with no explicit wait: the creation itself must block until the device exists and then
  // return a usable id.
  const int id = core.CreateSystemUiTextureFromBgra32(px.data(), 4, 4, 16);
  EXPECT_GE(id, 1) << "the first texture waits for the device";
  EXPECT_TRUE(capture.Contains("[起動] 描画の準備: 装置 "));
  EXPECT_TRUE(core.FinishInitialize());
  EXPECT_TRUE(core.IsInitialized());
  // The value set before the scaler existed is still reported after the start has finished.
  EXPECT_EQ(core.GetScaleMode(), 1);
  core.DrawFrame();
  core.Present();
  EXPECT_TRUE(core.LastPresentSucceeded());
  core.Finalize();

  // Finalize while the worker still runs waits for it.
  RenderCore early;
  ASSERT_TRUE(early.InitializeAsync(nullptr));
  // Ends the core right after the start was requested. Returning before the worker is done would
  // let it go on using a core that is being torn down.
  early.Finalize();
  EXPECT_FALSE(early.IsInitialized());
}

TEST(RenderCoreDeviceLossTest, AnOutOfDateChainIsRebuiltNotTreatedAsALostDevice) {
  // Vulkan's out-of-date result must not share the device-reset code.
  EXPECT_NE(static_cast<std::uint32_t>(kGpuOutOfDate), 0x887A0007u);
  if (!AnyVulkanDevice()) GTEST_SKIP() << "no Vulkan device";
  ManualClock clock;
  RenderCore core;
  ASSERT_TRUE(core.InitializeOffscreen(64, 36));
  const std::uint32_t device_gen = core.GetDeviceGeneration();
  const std::uint32_t texture_gen = core.GetTextureGeneration();
  const auto px = SolidBgra(4, 4, 1, 2, 3, 255);
  const int id = core.CreateSystemUiTextureFromBgra32(px.data(), 4, 4, 16);
  ASSERT_GE(id, 1);
  GpuTexture* before = core.GetDevice()->BackBuffer(0);
  // The present reports an out-of-date chain. The core must answer by rebuilding the buffers
  // alone: the generations stay the same and the texture stays alive, in contrast to a lost
  // device.
  core.SetPresentOverrideForTest([](std::uint32_t, std::uint32_t) { return kGpuOutOfDate; });
  DebugCapture capture;
  core.DrawFrame();
  core.Present();
  // Removed before the final frame, so that its present tests the rebuilt chain instead of
  // reporting out-of-date again.
  core.SetPresentOverrideForTest(nullptr);
  EXPECT_FALSE(core.IsDeviceLostPending());
  EXPECT_EQ(core.GetDeviceGeneration(), device_gen);
  EXPECT_EQ(core.GetTextureGeneration(), texture_gen);
  EXPECT_EQ(core.LiveTextureCount(), 1);
  EXPECT_TRUE(capture.Contains("[RenderCore] Recover: ResizeSwapChain after Present failure succeeded"));
  // Same size, yet new buffers.
  EXPECT_NE(core.GetDevice()->BackBuffer(0), before);
  EXPECT_EQ(core.GetDevice()->SwapChain()->Width(), 64u);
  core.DrawFrame();
  core.Present();
  EXPECT_TRUE(core.LastPresentSucceeded());
  EXPECT_EQ(core.GetDevice()->ValidationMessageCount(), 0u);
  core.Finalize();
}

TEST(RenderCoreDeviceLossTest, SimulatedLossDelayIsAPlainDecimalNumber) {
  struct Case {
    const char* text;
    bool on;
    double seconds;
  };
  // Accepted are digits with at most one dot and a value above 0, up to 15 digits; 16 are refused.
  // Signs, spaces, exponents, hex and trailing letters switch the simulation off instead of being
  // read in part.
  const Case cases[] = {
      {"5", true, 5.0},     {"2.5", true, 2.5},   {"0.25", true, 0.25}, {"123456789012345", true, 123456789012345.0},
      {"1e1", false, 0},    {"0x10", false, 0},   {"-1", false, 0},     {"+1", false, 0},
      {"0", false, 0},      {"", false, 0},       {" 5", false, 0},     {"5s", false, 0},
      {"inf", false, 0},    {"nan", false, 0},    {"1.2.3", false, 0},  {".", false, 0},
      {"1234567890123456", false, 0},
  };
  for (const Case& c : cases) {
    double seconds = -1;
    EXPECT_EQ(ParseSimulatedLossSeconds(c.text, &seconds), c.on) << c.text;
    // The number is looked at just for accepted text, so nothing is demanded of the output for
    // refused input.
    if (c.on) {
      EXPECT_DOUBLE_EQ(seconds, c.seconds) << c.text;
    }
  }
}

// The vertical-sync switch alone decides the sync interval of a present.
TEST(RenderCoreDeviceLossTest, VsyncChoosesThePresentInterval) {
  if (!AnyVulkanDevice()) GTEST_SKIP() << "no Vulkan device";
  RenderCore core;
  ASSERT_TRUE(core.InitializeOffscreen(32, 18));
  std::vector<std::uint32_t> intervals;
  // The override records the interval each present asks for and answers success, so the core goes
  // on as after a normal present. With vertical sync on the interval is 1, with it off 0.
  core.SetPresentOverrideForTest([&](std::uint32_t interval, std::uint32_t) {
    intervals.push_back(interval);
    return kGpuOk;
  });
  for (const bool vsync : {true, false}) {
    core.SetVsyncEnabled(vsync);
    core.Present();
  }
  EXPECT_EQ(intervals, (std::vector<std::uint32_t>{1, 0}));
  core.Finalize();
}

}  // namespace
}  // namespace torvex
