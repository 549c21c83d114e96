// The deferred texture release queue, the canvas rasteriser and the canvas
// textures with their handle space, against a recording render core.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/recording_frame_target.h"
#include "runtime/render/draw_canvas.h"
#include "runtime/render/texture_registry.h"

namespace torvex::testing {
namespace {

class ReleaseQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    SetComposedFrameTargetForTest(&m_target);
    SetPresentedFrameSource([this] { return m_frames; });
    DropTextureReleases();
  }
  void TearDown() override {
    DropTextureReleases();
    SetPresentedFrameSource(nullptr);
    SetComposedFrameTargetForTest(nullptr);
  }
  int Create() { return m_target.CreateSystemUiTextureFromBgra32(nullptr, 1, 1, 4); }

  RecordingFrameTarget m_target;
  std::uint32_t m_frames = 0;
};

TEST_F(ReleaseQueue, ReleasedAtTheFirstFlushTwoPresentedFramesLater) {
  m_frames = 0xFFFFFFFFu;  // the frame count wraps on the way
  const int id = Create();
  QueueTextureRelease(id);
  ++m_frames;  // frame N+1 presented
  FlushTextureReleases();
  EXPECT_EQ(m_target.live.count(id), 1u);
  ++m_frames;  // frame N+2
  EXPECT_EQ(m_target.live.count(id), 1u);  // nothing happens before the flush
  FlushTextureReleases();
  EXPECT_EQ(m_target.live.count(id), 0u);
  EXPECT_TRUE(GetTextureReleaseQueue().empty());
  FlushTextureReleases();
  EXPECT_EQ(m_target.released, (std::vector<int>{id}));
}

TEST_F(ReleaseQueue, ZeroIgnoredNegativeQueued) {
  QueueTextureRelease(0);
  EXPECT_TRUE(GetTextureReleaseQueue().empty());
  QueueTextureRelease(-5);
  ASSERT_EQ(GetTextureReleaseQueue().size(), 1u);
  m_frames += 2;
  FlushTextureReleases();
  EXPECT_TRUE(GetTextureReleaseQueue().empty());
}

TEST_F(ReleaseQueue, SixtyFiveYoungEntriesFlushDownToSixtyFourOldestFirst) {
  std::vector<int> ids;
  for (int i = 0; i < 65; ++i) ids.push_back(Create());
  for (int i = 0; i < 64; ++i) QueueTextureRelease(ids[static_cast<std::size_t>(i)]);
  EXPECT_TRUE(m_target.released.empty());
  QueueTextureRelease(ids.back());
  EXPECT_EQ(m_target.released, (std::vector<int>{ids.front()}));
  ASSERT_EQ(GetTextureReleaseQueue().size(), 64u);
  EXPECT_EQ(GetTextureReleaseQueue().front().id, ids[1]);
  EXPECT_EQ(GetTextureReleaseQueue().back().id, ids.back());
}

TEST_F(ReleaseQueue, EntriesOfAnEarlierDeviceAreDroppedWithoutARelease) {
  QueueTextureRelease(Create());
  QueueTextureRelease(Create());
  ++m_target.deviceGeneration;  // recovery: the ids died with the old device
  const int young = Create();
  QueueTextureRelease(young);
  ASSERT_EQ(GetTextureReleaseQueue().size(), 1u);
  EXPECT_EQ(GetTextureReleaseQueue().front().id, young);
  m_frames += 5;
  DropTextureReleases();
  FlushTextureReleases();
  EXPECT_TRUE(m_target.released.empty());
}

class CanvasRaster : public ::testing::Test {
 protected:
  DrawCanvas m_canvas;
  std::vector<std::uint8_t> m_pixels;
  CanvasReplayState m_state;

  void SetUp() override { m_canvas.Resize(8, 4); }
  void FillRect(float x, float y, float w, float h, int r, int g, int b) {
    m_canvas.AddShape(1, x, y, w, h, 1, r, g, b, 255);
  }
  // BGRA of pixel (x, y) of a buffer `width` wide.
  std::vector<int> At(int x, int y, int width) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {m_pixels[i], m_pixels[i + 1], m_pixels[i + 2], m_pixels[i + 3]};
  }
};

TEST_F(CanvasRaster, OnlyCommandsNewerThanTheBufferAreDrawn) {
  EXPECT_EQ(RenderCanvasPixels(m_canvas, 0, 0, &m_pixels, &m_state), 0u);
  EXPECT_EQ(m_pixels.size(), 4u);  // 0 x 0 renders 1 x 1
  EXPECT_EQ(m_state.width, 1);

  FillRect(0, 0, 2, 2, 255, 0, 0);
  FillRect(2, 0, 2, 2, 0, 255, 0);
  EXPECT_EQ(RenderCanvasPixels(m_canvas, 8, 4, &m_pixels, &m_state), 2u);
  EXPECT_EQ(m_state.drawn, 2u);
  m_pixels[(3 * 8 + 7) * 4] = 77;  // a mark that only a full render wipes
  EXPECT_EQ(RenderCanvasPixels(m_canvas, 8, 4, &m_pixels, &m_state), 0u);
  FillRect(4, 0, 2, 2, 0, 0, 255);
  EXPECT_EQ(RenderCanvasPixels(m_canvas, 8, 4, &m_pixels, &m_state), 1u);
  EXPECT_EQ(At(4, 0, 8), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(m_pixels[(3 * 8 + 7) * 4], 77);

  // Anything the buffer cannot continue from starts afresh.
  struct Case {
    const char* what;
    void (*change)(DrawCanvas*, CanvasReplayState*);
    int width;
  };
  const Case cases[] = {
      {"another size", [](DrawCanvas*, CanvasReplayState*) {}, 16},
      {"cleared", [](DrawCanvas* c, CanvasReplayState*) { c->Clear(0, 0, 0, 0); }, 8},
      {"commands lost", [](DrawCanvas* c, CanvasReplayState*) { c->shapes.pop_back(); }, 8},
      {"baked beyond the buffer", [](DrawCanvas* c, CanvasReplayState* s) {
         --s->drawn;
         c->Flatten();
       }, 8},
  };
  for (const Case& c : cases) {
    m_canvas.Resize(8, 4);
    m_state = CanvasReplayState{};
    FillRect(0, 0, 2, 2, 255, 0, 0);
    FillRect(2, 0, 2, 2, 0, 255, 0);
    RenderCanvasPixels(m_canvas, 8, 4, &m_pixels, &m_state);
    m_pixels[(3 * 8 + 7) * 4] = 77;
    c.change(&m_canvas, &m_state);
    RenderCanvasPixels(m_canvas, c.width, 4, &m_pixels, &m_state);
    EXPECT_EQ(m_pixels[(3 * c.width + c.width - 1) * 4], 0) << c.what;
  }
}

TEST_F(CanvasRaster, LongListsAreBakedAndNotDrawnAgain) {
  for (int i = 0; i < 4097; ++i) FillRect(static_cast<float>(i % 8), 0, 1, 1, 255, 255, 255);
  EXPECT_EQ(RenderCanvasPixels(m_canvas, 8, 4, &m_pixels, &m_state), 4097u);
  EXPECT_TRUE(m_canvas.shapes.empty());
  EXPECT_EQ(m_canvas.flattenedTotal, 4097u);
  EXPECT_EQ(m_state.drawn, 4097u);
  const std::vector<std::uint8_t> before = m_pixels;
  EXPECT_EQ(RenderCanvasPixels(m_canvas, 8, 4, &m_pixels, &m_state), 0u);
  EXPECT_EQ(m_pixels, before);

  // Under the count, a list that cost more than 8 times the area is baked too.
  DrawCanvas costly;
  costly.Resize(8, 4);
  for (int i = 0; i < 9; ++i) costly.AddShape(1, 0, 0, 8, 4, 1, 1, 2, 3, 255);
  CanvasReplayState state;
  RenderCanvasPixels(costly, 8, 4, &m_pixels, &state);
  EXPECT_TRUE(costly.shapes.empty());
  EXPECT_EQ(state.drawn, 9u);
}

TEST_F(CanvasRaster, BakedImageScalesWithAlphaWeightedColours) {
  m_canvas.Resize(2, 1);
  FillRect(0, 0, 1, 1, 255, 0, 0);  // red on the left, clear on the right
  m_canvas.Flatten();
  m_state = CanvasReplayState{};
  RenderCanvasPixels(m_canvas, 4, 1, &m_pixels, &m_state);
  const int alpha[4] = {255, 191, 64, 0};
  for (int x = 0; x < 4; ++x) {
    const std::vector<int> px = At(x, 0, 4);
    EXPECT_EQ(px[3], alpha[x]) << x;
    if (px[3] > 0) EXPECT_EQ(px, (std::vector<int>{0, 0, 255, alpha[x]})) << x;  // never darkened
  }
}

class CanvasTextures : public ::testing::Test {
 protected:
  void SetUp() override {
    SetComposedFrameTargetForTest(&m_target);
    GetDrawCanvas() = DrawCanvas{};
    GetCanvasTextureCache() = CanvasTextureCache{};
  }
  void TearDown() override {
    GetDrawCanvas() = DrawCanvas{};
    GetCanvasTextureCache() = CanvasTextureCache{};
    SetComposedFrameTargetForTest(nullptr);
  }
  RecordingFrameTarget m_target;
};

TEST_F(CanvasTextures, HandleSpace) {
  const int id = GetDrawCanvas().CreateTarget(4, 4);
  ASSERT_EQ(id, 1);
  struct Case {
    int handle;
    bool texture;  ///< a created canvas texture rather than the handle itself
    int answer;
  };
  const Case cases[] = {
      {0x3FFFFFFF, false, 0x3FFFFFFF}, {5, false, 5}, {0, false, 0}, {-3, false, -3},
      {0x40000000, false, 0},          {0x40000000 + 2, false, 0}, {0x40000000 + 1, true, 0},
  };
  for (const Case& c : cases) {
    const int answer = ResolveTextureHandle(c.handle);
    if (c.texture) {
      EXPECT_EQ(m_target.live.count(answer), 1u) << c.handle;
    } else {
      EXPECT_EQ(answer, c.answer) << c.handle;
    }
  }
  EXPECT_EQ(GetRenderTargetTexture(0), 0);
  EXPECT_EQ(GetRenderTargetTexture(2), 0);
  EXPECT_EQ(GetRenderTargetTexture(id), 0x40000000 + id);
}

TEST_F(CanvasTextures, SyncKeepsInPlaceAndRemakesOnResize) {
  DrawCanvas& canvas = GetDrawCanvas();
  canvas.Resize(256, 256);
  canvas.AddShape(1, 0, 0, 8, 8, 1, 255, 0, 0, 255);
  CanvasTextureEntry entry;
  bool changed = false, busy = true;
  const int first = SyncCanvasTexture(&entry, canvas, 256, 256, &changed, &busy);
  EXPECT_GT(first, 0);
  EXPECT_TRUE(changed);
  EXPECT_FALSE(busy);

  // Unchanged: the same id, nothing rasterised or uploaded.
  entry.pixels[0] = 99;
  EXPECT_EQ(SyncCanvasTexture(&entry, canvas, 256, 256, &changed), first);
  EXPECT_FALSE(changed);
  EXPECT_EQ(entry.pixels[0], 99);
  EXPECT_EQ(m_target.updates, 0);

  // A change at the same size is written in place through slot 1; a busy
  // slot leaves the revision behind so that the next call uploads again.
  canvas.AddShape(1, 8, 8, 8, 8, 1, 0, 255, 0, 255);
  m_target.busyUploads = 1;
  EXPECT_EQ(SyncCanvasTexture(&entry, canvas, 256, 256, &changed, &busy), first);
  EXPECT_TRUE(busy);
  EXPECT_EQ(m_target.lastSlot, 1);
  EXPECT_NE(entry.revision, canvas.revision);
  EXPECT_EQ(SyncCanvasTexture(&entry, canvas, 256, 256, &changed, &busy), first);
  EXPECT_FALSE(busy);
  EXPECT_FALSE(changed);
  EXPECT_EQ(entry.revision, canvas.revision);
  EXPECT_EQ(m_target.updates, 1);

  // Resized target: released and made anew.
  canvas.Resize(512, 256);
  const int second = SyncCanvasTexture(&entry, canvas, 512, 256, &changed);
  EXPECT_NE(second, first);
  EXPECT_TRUE(changed);
  EXPECT_EQ(m_target.released, (std::vector<int>{first}));
  EXPECT_EQ(entry.width, 512);

  // A device recovery voids the id: a new texture without releasing the old.
  ++m_target.deviceGeneration;
  const int third = SyncCanvasTexture(&entry, canvas, 512, 256, &changed);
  EXPECT_NE(third, second);
  EXPECT_EQ(m_target.released.size(), 1u);
  EXPECT_EQ(SyncCanvasTexture(&entry, canvas, 0, 256, &changed), 0);
}

TEST_F(CanvasTextures, FailedCreationAnswersZeroAndTriesAgain) {
  DrawCanvas& canvas = GetDrawCanvas();
  canvas.Resize(4, 4);
  CanvasTextureEntry entry;
  m_target.failCreates = true;
  EXPECT_EQ(SyncCanvasTexture(&entry, canvas, 4, 4), 0);
  m_target.failCreates = false;
  EXPECT_GT(SyncCanvasTexture(&entry, canvas, 4, 4), 0);
}

}  // namespace
}  // namespace torvex::testing
