// The 2D sprite batch on lavapipe: an enlarged scene read back, the draw
// and texture limits, layer order and the end of a batch after a device
// recovery.
#include <gtest/gtest.h>

#include "render_test_support.h"
#include "runtime/render/render_core.h"
#include "runtime/render/sprite_batch_2d.h"

namespace torvex {
namespace {

using vk2d::SpriteInstance2D;

class SpriteBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::AnyVulkanDevice()) GTEST_SKIP() << "no Vulkan device";
    ASSERT_TRUE(m_core.InitializeOffscreen(64, 36));
    m_batch = vk2d::CreateDx12SpriteBatch2D(&m_core);
    ASSERT_NE(m_batch, nullptr);
  }
  void TearDown() override {
    m_batch.reset();
    if (m_core.IsInitialized()) {
      EXPECT_EQ(m_core.GetDevice()->ValidationMessageCount(), 0u);
      m_core.Finalize();
    }
  }
  static SpriteInstance2D Quad(float x, float y, float w, float h, std::uint32_t colour) {
    SpriteInstance2D s;
    s.x = x;
    s.y = y;
    s.w = w;
    s.h = h;
    s.pivotX = s.pivotY = 0;
    s.colour = colour;
    return s;
  }
  RenderCore m_core;
  std::unique_ptr<vk2d::ISpriteBatch2D> m_batch;
};

TEST_F(SpriteBatch, EnlargedSceneReadsBackNearest) {
  EXPECT_FALSE(m_batch->SetScale(0));
  EXPECT_FALSE(m_batch->SetScale(9));
  EXPECT_TRUE(m_batch->SetScale(3));  // stored for the targets
  m_batch->End();                     // no targets yet: nothing drawn
  EXPECT_EQ(m_batch->GetStats().drawCalls, 0);
  EXPECT_FALSE(m_batch->SetTargetSize(2049, 100) && m_batch->SetScale(8));
  ASSERT_TRUE(m_batch->SetTargetSize(4, 2));
  EXPECT_EQ(m_batch->GetOutputWidth(), 12);
  EXPECT_NE(m_batch->GetOutputTextureId(), 0);
  const std::uint8_t green[4] = {0, 255, 0, 255};
  const int tex = m_batch->CreateTexture(green, 1, 1, true);
  ASSERT_NE(tex, 0);
  m_batch->Begin(0x80FF0000u);  // blue, alpha 128
  // Layer 3 first in submission, layer 1 drawn first: green ends on top.
  m_batch->Draw(3, tex, 0, Quad(1, 0, 2, 1, 0xFFFFFFFFu));
  m_batch->Draw(1, 0, 0, Quad(0, 0, 3, 1, 0xFF0000FFu));  // red, white texture
  m_batch->End();
  EXPECT_EQ(m_batch->GetStats().sprites, 2);
  EXPECT_EQ(m_batch->GetStats().drawCalls, 3);
  std::vector<std::uint8_t> px;
  ASSERT_TRUE(vk2d::ReadSpriteBatchOutputForTest(m_batch.get(), &px));
  ASSERT_EQ(px.size(), 12u * 6 * 4);
  auto at = [&](int x, int y) {
    const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * 12 + x) * 4];
    return std::vector<int>{p[0], p[1], p[2], p[3]};  // B G R A
  };
  EXPECT_EQ(at(0, 0), (std::vector<int>{0, 0, 255, 255}));  // red
  EXPECT_EQ(at(2, 2), (std::vector<int>{0, 0, 255, 255}));
  EXPECT_EQ(at(3, 0), (std::vector<int>{0, 255, 0, 255}));  // green from x 1..3 of the scene
  EXPECT_EQ(at(8, 2), (std::vector<int>{0, 255, 0, 255}));
  EXPECT_EQ(at(9, 0), (std::vector<int>{255, 0, 0, 128}));  // the clear colour, straight alpha
  EXPECT_EQ(at(0, 3), (std::vector<int>{255, 0, 0, 128}));
}

// At factor 1 the output holds the scene in straight alpha: over an opaque
// clear, half-transparent and added sprites give their blended colours; a
// clear that lets the frame show through is still taken back from its
// premultiplied form. A texture made for nearest sampling is sampled so,
// the others are filtered.
TEST_F(SpriteBatch, AtFactorOneTheOutputHoldsTheSceneInStraightAlpha) {
  ASSERT_TRUE(m_batch->SetTargetSize(8, 2));
  const std::uint8_t black_white[8] = {0, 0, 0, 255, 255, 255, 255, 255};
  const int nearest = m_batch->CreateTexture(black_white, 2, 1, true);
  const int filtered = m_batch->CreateTexture(black_white, 2, 1, false);
  ASSERT_NE(nearest, 0);
  ASSERT_NE(filtered, 0);
  struct Case {
    const char* name;
    std::uint32_t clear;
    std::vector<int> at0, at1, at7;  // B G R A of pixels (0,0), (1,0) and (7,1)
  };
  const Case cases[] = {
      {"opaque clear", 0xFF000040u, {128, 0, 32, 255}, {255, 0, 255, 255}, {0, 0, 64, 255}},
      {"clear of half alpha", 0x80FF0000u, {255, 0, 0, 192}, {255, 0, 255, 255}, {255, 0, 0, 128}},
  };
  for (const Case& c : cases) {
    m_batch->Begin(c.clear);
    m_batch->Draw(0, 0, 0, Quad(0, 0, 1, 1, 0x80FF0000u));  // blue at half alpha over the clear
    m_batch->Draw(0, 0, 0, Quad(1, 0, 1, 1, 0xFF0000FFu));  // red
    m_batch->Draw(0, 0, 1, Quad(1, 0, 1, 1, 0xFFFF0000u));  // added at full blue: red and blue
    m_batch->Draw(1, nearest, 0, Quad(2, 1, 4, 1, 0xFFFFFFFFu));
    m_batch->Draw(1, filtered, 0, Quad(2, 0, 4, 1, 0xFFFFFFFFu));
    m_batch->End();
    std::vector<std::uint8_t> px;
    ASSERT_TRUE(vk2d::ReadSpriteBatchOutputForTest(m_batch.get(), &px));
    ASSERT_EQ(px.size(), 8u * 2 * 4);
    auto at = [&](int x, int y) {
      const std::uint8_t* p = &px[(static_cast<std::size_t>(y) * 8 + x) * 4];
      return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(at(0, 0)[k], c.at0[k], 1) << c.name << " channel " << k;
    EXPECT_EQ(at(1, 0), c.at1) << c.name;
    EXPECT_EQ(at(7, 1), c.at7) << c.name;
    // Nearest: two black texels, then two white; filtered: a ramp between.
    EXPECT_EQ(at(3, 1)[0], 0) << c.name;
    EXPECT_EQ(at(4, 1)[0], 255) << c.name;
    EXPECT_GT(at(3, 0)[0], 0) << c.name;
    EXPECT_LT(at(3, 0)[0], 255) << c.name;
  }
}

// Many sprites a draw, grouped into instances and blocks of constants, with
// plain (0xFFFFFFFF) and tinted ones mixed: each lands on its own pixel in
// its own colour, in order, and the pixels after the last keep the clear.
TEST_F(SpriteBatch, EverySpriteOfALongRunKeepsItsPlaceAndColour) {
  // A tinted run of 270 (a block of 256 and one of 14: eight an instance
  // and a rest of six) and a plain one of 31 (a rest of seven).
  constexpr int kWidth = 20, kHeight = 16, kSprites = 301, kTinted = 270;
  ASSERT_TRUE(m_batch->SetTargetSize(kWidth, kHeight));
  const std::uint8_t white[4] = {255, 255, 255, 255};
  const int tex = m_batch->CreateTexture(white, 1, 1, true);
  ASSERT_NE(tex, 0);
  auto colour_of = [](int i) {
    return i >= kTinted ? 0xFFFFFFFFu : 0xFF000000u | static_cast<std::uint32_t>(i * 7 % 256) << 8 | (i % 255);
  };
  m_batch->Begin(0xFF102030u);
  for (int i = 0; i < kSprites; ++i) {
    ASSERT_TRUE(m_batch->Draw(0, tex, 0, Quad(static_cast<float>(i % kWidth), static_cast<float>(i / kWidth), 1, 1,
                                              colour_of(i))));
  }
  // The last sprite drawn again over the first pixel, tinted: order holds.
  m_batch->Draw(0, tex, 0, Quad(0, 0, 1, 1, 0xFF0000FFu));
  m_batch->End();
  std::vector<std::uint8_t> px;
  ASSERT_TRUE(vk2d::ReadSpriteBatchOutputForTest(m_batch.get(), &px));
  ASSERT_EQ(px.size(), static_cast<std::size_t>(kWidth) * kHeight * 4);
  for (int i = 0; i < kWidth * kHeight; ++i) {
    std::uint32_t c = i < kSprites ? colour_of(i) : 0xFF102030u;
    if (i == 0) c = 0xFF0000FFu;
    const std::uint8_t* p = &px[static_cast<std::size_t>(i) * 4];
    const std::vector<int> want = {static_cast<int>((c >> 16) & 255), static_cast<int>((c >> 8) & 255),
                                   static_cast<int>(c & 255), 255};  // B G R A
    ASSERT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), want) << "pixel " << i;
  }
}

TEST_F(SpriteBatch, DrawAndTextureLimits) {
  ASSERT_TRUE(m_batch->SetTargetSize(8, 8));
  m_batch->Begin(0);
  for (int i = 0; i < 16384; ++i) ASSERT_TRUE(m_batch->Draw(0, 0, 0, Quad(0, 0, 1, 1, 0xFFFFFFFFu)));
  EXPECT_FALSE(m_batch->Draw(0, 0, 0, Quad(0, 0, 1, 1, 0xFFFFFFFFu)));
  m_batch->End();
  EXPECT_EQ(m_batch->GetStats().sprites, 16384);
  EXPECT_EQ(m_batch->GetStats().dropped, 1);
  const std::uint8_t px[4] = {1, 2, 3, 255};
  std::vector<int> ids;
  for (int i = 0; i < 256; ++i) {
    ids.push_back(m_batch->CreateTexture(px, 1, 1, false));
    ASSERT_NE(ids.back(), 0) << i;
  }
  EXPECT_EQ(m_batch->CreateTexture(px, 1, 1, false), 0);
  EXPECT_EQ(m_batch->CreateTexture(px, 16385, 1, false), 0);
  m_batch->DestroyTexture(ids[10]);
  EXPECT_NE(m_batch->CreateTexture(px, 1, 1, false), 0);
}

TEST_F(SpriteBatch, NotReadyAfterADeviceChange) {
  ASSERT_TRUE(m_batch->SetTargetSize(8, 8));
  const std::uint32_t generation = m_core.GetDeviceGeneration();
  m_core.SetPresentOverrideForTest([](std::uint32_t, std::uint32_t) { return kGpuDeviceRemoved; });
  m_core.Present();
  m_core.SetPresentOverrideForTest(nullptr);
  ASSERT_EQ(m_core.GetDeviceGeneration(), generation + 1);
  EXPECT_TRUE(m_batch->IsReady());  // noticed by the next locked call
  const std::uint8_t px[4] = {1, 2, 3, 255};
  EXPECT_EQ(m_batch->CreateTexture(px, 1, 1, false), 0);
  EXPECT_FALSE(m_batch->IsReady());
  EXPECT_EQ(m_batch->GetOutputTextureId(), 0);
  EXPECT_EQ(m_batch->GetDeviceGeneration(), generation + 1);
  EXPECT_FALSE(m_batch->SetTargetSize(8, 8));
  m_batch->Begin(0);
  m_batch->Draw(0, 0, 0, Quad(0, 0, 1, 1, 0xFFFFFFFFu));
  m_batch->End();
  EXPECT_EQ(m_batch->GetStats().sprites, 0);
}

// The output is opaque to the render core after a clear of full alpha
// (sprites half transparent or not), and not after a clear that lets the
// frame show through.
TEST_F(SpriteBatch, AClearOfFullAlphaShowsTheOutputAsOpaque) {
  ASSERT_TRUE(m_batch->SetTargetSize(8, 4));
  ASSERT_TRUE(m_batch->SetScale(2));
  const int output = m_batch->GetOutputTextureId();
  ASSERT_NE(output, 0);
  m_core.SetSystemUiFadeInMs(0);
  m_core.SetSystemUiVisible(true);
  SystemUiSprite shown = MakeSystemUiSprite(output, 0, 0, 16, 8, 1.0f, 1);
  m_core.SetSystemUiSprites(&shown, 1);
  struct Case {
    std::uint32_t clear;
    std::uint8_t opaque;
  };
  for (const Case c : {Case{0xFF203040u, 1}, Case{0xFE203040u, 0}, Case{0xFF000000u, 1}, Case{0u, 0}}) {
    m_batch->Begin(c.clear);
    m_batch->Draw(0, 0, 0, Quad(1, 1, 3, 2, 0x80FFFFFFu));
    m_batch->End();
    m_core.DrawFrame();
    const std::vector<ScalerSprite> drawn = m_core.LastFrameListForTest();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0].opaqueTexture, c.opaque) << std::hex << c.clear;
  }
}

// A batch made before the core has a device fails and leaves no listener
// behind: the end of the device would otherwise call into the freed batch.
TEST(SpriteBatchWithoutDevice, FailsAndLeavesNoListenerBehind) {
  RenderCore core;
  EXPECT_EQ(vk2d::CreateDx12SpriteBatch2D(&core), nullptr);
  EXPECT_EQ(core.DeviceReleaseListenerCountForTest(), 0u);
  core.Finalize();
}

TEST(SpriteBatchBuilder, LayersRunsAndTransforms) {
  vk2d::SpriteBatchBuilder2D b;
  auto add = [&](int layer, int texture, std::uint8_t blend) {
    vk2d::SpriteDraw2D d;
    d.layer = static_cast<std::uint8_t>(layer);
    d.textureId = texture;
    d.blend = blend;
    d.instance.x = static_cast<float>(b.draws.size());
    b.draws.push_back(d);
  };
  add(3, 1, 0);
  add(1, 1, 0);
  add(3, 1, 0);
  add(12, 1, 0);
  add(12, 1, 2);
  b.Build();
  ASSERT_EQ(b.sorted.size(), 5u);
  EXPECT_EQ(b.sorted[0].x, 1.0f);
  EXPECT_EQ(b.sorted[1].x, 0.0f);
  EXPECT_EQ(b.sorted[2].x, 2.0f);
  ASSERT_EQ(b.runs.size(), 3u);  // world run of 3, screen runs split by the blend byte
  EXPECT_EQ(b.runs[0].count, 3);
  EXPECT_EQ(b.runs[0].plain, 1);
  EXPECT_EQ(b.runs[1].world, 0);
  // A tinted sprite between plain ones of one texture is a run of its own.
  b.draws.clear();
  add(0, 1, 0);
  add(0, 1, 0);
  b.draws.back().instance.colour = 0xFFFFFF80u;
  add(0, 1, 0);
  b.Build();
  ASSERT_EQ(b.runs.size(), 3u);
  EXPECT_EQ(b.runs[1].plain, 0);
  EXPECT_EQ(b.runs[1].count, 1);
  EXPECT_EQ(b.runs[2].plain, 1);
  vk2d::SpriteView2D view;
  view.scrollX = 10;
  view.zoom = 2;
  const vk2d::SpriteRunConstants2D c = vk2d::BuildSpriteTransform2D(100, 50, &view);
  // World x 10 is shown at the centre-left: S = z (P - C) + O = 2 (10 - 60) + 50 = -50.
  EXPECT_NEAR(c.m[0] * 10 + c.t[0], 2 * -50.0f / 100 - 1, 1e-5);
  const vk2d::SpriteRunConstants2D s = vk2d::BuildSpriteTransform2D(100, 50, nullptr);
  EXPECT_FLOAT_EQ(s.m[3], -0.04f);
  EXPECT_FLOAT_EQ(s.t[1], 1.0f);
}

}  // namespace
}  // namespace torvex
