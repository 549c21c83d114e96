// FX shape items: their timing on the engine's manual clock (across the
// 32-bit wrap of the millisecond tick), batches, blend, tweens and spin,
// and the shape commands' scaling, colours and install step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/effects/fx/fx_shape_commands.h"
#include "runtime/effects/fx/fx_shape_core.h"
#include "runtime/effects/fx_items.h"
#include "runtime/effects/screen_effects.h"

namespace torvex::testing {
namespace {

struct FxPicture {
  std::int32_t width = 0, height = 0;
  std::vector<std::uint8_t> bgra;
  std::uint8_t Alpha(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return bgra[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4 + 3];
  }
};

class FxItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Half a second before the millisecond tick wraps at 2^32.
    m_clock.SetUs((4294967296ull - 500) * 1000);
    GetFxShapeCache().Clear();
    SetFxTextureFactory({[this](const std::uint8_t* bgra, std::int32_t w, std::int32_t h) {
                           FxPicture& p = m_pictures[m_next];
                           p.width = w;
                           p.height = h;
                           p.bgra.assign(bgra, bgra + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
                           return m_next++;
                         },
                         {}, [this](std::int32_t id) { m_released.push_back(id); }});
    // The shapes scale to the main window's client area, as in the game.
    ASSERT_TRUE(InitPump(nullptr, nullptr));
    WindowCreateInfo info;
    info.client_width = 1280;
    info.client_height = 720;
    ASSERT_TRUE(m_window.Create(info, nullptr));
    SetMainWindow(&m_window);
    SetFxDesignSize(1280, 720);
  }
  void TearDown() override {
    FxRemoveAllItems();
    SetFxTextureFactory({});
    SetMainWindow(nullptr);
    m_window.Destroy();
    SetFxDesignSize(1280, 720);
    SetFxPreloadMode(false);
    FxEndBatch();
  }
  void SetClient(int w, int h) {
    m_window.platform()->SetClientSize(w, h);
    int cw = 0, ch = 0;
    m_window.platform()->GetClientSize(&cw, &ch);
    ASSERT_EQ(cw, w);
    ASSERT_EQ(ch, h);
  }
  // The sprite of the item now; opacity 0 when it is not drawn.
  SystemUiSprite Sprite(const std::string& name) {
    SystemUiSprite s;
    const FxItem* item = FxItemFind(name);
    if (item == nullptr || !FxTimedItemSprite(*item, FxTickNow(), &s)) s.opacity = 0;
    return s;
  }
  const FxPicture& PictureOf(const std::string& name) { return m_pictures[FxItemFind(name)->texture_id]; }

  ManualClock m_clock;
  MainWindow m_window;
  std::map<std::int32_t, FxPicture> m_pictures;
  std::vector<std::int32_t> m_released;
  std::int32_t m_next = 1;
};

TEST_F(FxItemTest, FadesHoldAndExpireAcrossTheTickWrap) {
  FxShape("FxCircle", "ring", {100, 100, 40, 4, 0xFFFFFFFF, 0.5}, "", "");
  ASSERT_NE(FxItemFind("ring"), nullptr);
  FxShape("FxSetAnim", "ring", {300, 1000, 300, 1, 0}, "", "");
  // {ms since the start, the opacity expected}; steps either side of each
  // phase's end.
  const struct {
    std::uint64_t at;
    float alpha;
  } steps[] = {
      {150, 0.875f},  // ease-out cubic at one half
      {299, 1 - std::pow(1 - 299.0f / 300, 3.0f)},
      {301, 1.0f},
      {1299, 1.0f},
      {1450, 1 - 0.875f},
      {1599, 1 - (1 - std::pow(1 - 299.0f / 300, 3.0f))},
  };
  std::uint64_t now = 0;
  for (const auto& s : steps) {
    m_clock.AdvanceMs(s.at - now);
    now = s.at;
    EXPECT_NEAR(Sprite("ring").opacity, s.alpha, 1e-4f) << s.at;
    FxItemsExpire(FxTickNow());
    EXPECT_NE(FxItemFind("ring"), nullptr) << s.at;
  }
  m_clock.AdvanceMs(2);  // 1601 ms, well past the wrap
  EXPECT_EQ(FxItemsExpire(FxTickNow()), 1);
  EXPECT_EQ(FxItemFind("ring"), nullptr);
  EXPECT_EQ(m_released.size(), 1u);
}

TEST_F(FxItemTest, DelayOnlyAndFadeOutOnlyTimings) {
  FxShape("FxRect", "late", {0, 0, 10, 10, 0xFFFFFFFF, 0}, "", "");
  FxShape("FxSetAnim", "late", {0, 0, 0, 1, 500}, "", "");
  FxShape("FxRect", "going", {0, 0, 10, 10, 0xFFFFFFFF, 0}, "", "");
  FxShape("FxSetAnim", "going", {0, 0, 400, 0, 0}, "", "");
  EXPECT_FALSE(FxItemFind("late")->animated);
  EXPECT_NEAR(Sprite("going").opacity, 1.0f, 1e-6f);
  m_clock.AdvanceMs(200);
  EXPECT_NEAR(Sprite("going").opacity, 0.5f, 1e-6f);  // easing 0: linear
  m_clock.AdvanceMs(299);
  EXPECT_EQ(Sprite("late").opacity, 0.0f);
  EXPECT_EQ(Sprite("going").opacity, 0.0f);  // faded out, gone at the next expiry
  m_clock.AdvanceMs(2);
  EXPECT_EQ(Sprite("late").opacity, 1.0f);
  m_clock.AdvanceMs(100000);
  FxItemsExpire(FxTickNow());
  EXPECT_NE(FxItemFind("late"), nullptr);  // not timed: stays until cleared
  EXPECT_EQ(FxItemFind("going"), nullptr);
  FxShape("FxClear", "late", {}, "", "");
  EXPECT_EQ(FxItemFind("late"), nullptr);
}

TEST_F(FxItemTest, BatchedItemsStartTogetherWhenTheBatchCloses) {
  FxEndBatch();  // without a batch: nothing
  FxBeginBatch();
  FxBeginBatch();  // does not nest
  FxShape("FxCircle", "a", {100, 100, 20, 4, 0xFFFFFFFF, 0.5}, "", "");
  FxShape("FxSetAnim", "a", {0, 100, 0, 1, 0}, "", "");
  m_clock.AdvanceMs(70);
  FxShape("FxCircle", "b", {200, 100, 20, 4, 0xFFFFFFFF, 0.5}, "", "");
  FxShape("FxSetAnim", "b", {0, 100, 0, 1, 0}, "", "");
  m_clock.AdvanceMs(70);
  EXPECT_EQ(Sprite("a").opacity, 0.0f);  // waiting for the batch
  FxItemsExpire(FxTickNow());
  EXPECT_NE(FxItemFind("a"), nullptr);  // and its time does not run out
  FxEndBatch();
  EXPECT_EQ(FxItemFind("a")->startTick, FxItemFind("b")->startTick);
  EXPECT_EQ(Sprite("a").opacity, 1.0f);
  EXPECT_EQ(Sprite("b").opacity, 1.0f);
  m_clock.AdvanceMs(101);
  EXPECT_EQ(FxItemsExpire(FxTickNow()), 2);
}

TEST_F(FxItemTest, BlendTweenSpinAndSmoothPlacement) {
  FxShape("FxRect", "r", {100, 100, 100, 50, 0xFFFFFFFF, 0}, "", "");
  const FxItem& item = *FxItemFind("r");
  const SystemUiSprite still = Sprite("r");
  FxShape("FxSetBlend", "r", {1}, "", "");
  EXPECT_EQ(item.blend, 0);
  FxShape("FxSetBlend", "r", {2}, "", "");
  EXPECT_EQ(item.blend, 2);
  EXPECT_EQ(Sprite("r").blendMode, 4);  // screen in the compositor's numbering

  FxShape("FxTransform", "r", {0.5, 1, 0, 0, 400, 0, 0}, "", "");
  FxShape("FxSetAnim", "r", {0, 0, 0, 1, 0}, "", "");  // restarts its clock
  SystemUiSprite s = Sprite("r");
  EXPECT_EQ(s.width, (still.width + 1) / 2);
  EXPECT_NEAR(s.x + s.width / 2.0, still.x + still.width / 2.0, 1.0);  // about its centre
  m_clock.AdvanceMs(200);
  EXPECT_EQ(Sprite("r").width, static_cast<int>(still.width * 0.75f + 0.5f));
  m_clock.AdvanceMs(201);
  s = Sprite("r");
  EXPECT_EQ(s.width, still.width);
  EXPECT_EQ(s.x, still.x);

  FxShape("FxSpin", "r", {90, 0}, "", "");
  FxShape("FxSetAnim", "r", {0, 0, 0, 1, 0}, "", "");
  m_clock.AdvanceMs(2000);
  EXPECT_NEAR(Sprite("r").rotation, std::numbers::pi_v<float>, 1e-5f);

  FxShape("FxTransform", "r", {1, 1, 0.25, 0, 0, 1, 0}, "", "");
  FxShape("FxSetSmooth", "r", {1}, "", "");
  s = Sprite("r");
  EXPECT_EQ(s.x, still.x);
  EXPECT_NEAR(s.offsetX, 0.25f, 1e-5f);
}

TEST_F(FxItemTest, ShapesScaleFromTheDesignSizeToTheClient) {
  SetClient(1920, 1080);
  FxShape("FxCircle", "c", {640, 360, 100, 4, 0xFFFFFFFF, 0}, "", "");
  const FxItem& c = *FxItemFind("c");
  const FxPicture& ring = PictureOf("c");
  const auto alpha_at = [&](int x, int y) {
    return ring.Alpha(x - static_cast<int>(c.x), y - static_cast<int>(c.y));
  };
  EXPECT_EQ(alpha_at(960 + 150, 540), 255);  // radius 150 ...
  EXPECT_EQ(alpha_at(960 + 152, 540), 255);  // ... 6 wide
  EXPECT_EQ(alpha_at(960 + 154, 540), 0);
  EXPECT_EQ(alpha_at(960 + 146, 540), 0);
  EXPECT_EQ(alpha_at(959, 539), 0);
  EXPECT_EQ(alpha_at(960 - 151, 539), 255);

  SetClient(1280, 960);
  FxShape("FxRect", "r", {0, 0, 100, 100, 0xFFFFFFFF, 0}, "", "");
  const FxPicture& rect = PictureOf("r");
  int columns = 0, rows = 0;
  for (int x = 0; x < rect.width; ++x) columns += rect.Alpha(x, rect.height / 2) > 0;
  for (int y = 0; y < rect.height; ++y) rows += rect.Alpha(rect.width / 2, y) > 0;
  EXPECT_EQ(columns, 100);
  EXPECT_EQ(rows, 133);  // 133.3: no aspect correction

  SetFxDesignSize(0, 720);  // scaling off
  FxShape("FxRect", "r", {0, 0, 100, 100, 0xFFFFFFFF, 0}, "", "");
  rows = 0;
  for (int y = 0; y < PictureOf("r").height; ++y) rows += PictureOf("r").Alpha(50, y) > 0;
  EXPECT_EQ(rows, 100);
}

TEST_F(FxItemTest, ColoursAndReplacingAnItem) {
  EXPECT_EQ(ParseFxColorText("#FF0000", 1), 0x00FF0000u);
  EXPECT_EQ(ParseFxColorText("#FFFF0000", 1), 0xFFFF0000u);
  EXPECT_EQ(ParseFxColorText("0x80ff0000", 1), 0x80FF0000u);
  EXPECT_EQ(ParseFxColorText("0", 7), 7u);  // the integer 0: the default
  EXPECT_EQ(ParseFxColorText("#0", 7), 0u);
  EXPECT_EQ(ParseFxColorText("#1FFFFFFFF", 7), 7u);  // above 32 bits
  EXPECT_EQ(ParseFxColorText("4278190335", 7), 0xFF0000FFu);

  FxShape("FxRect", "red", {0, 0, 4, 4, static_cast<double>(0x00FF0000u), 0}, "", "");
  ASSERT_NE(FxItemFind("red"), nullptr);  // installed, but transparent
  for (std::size_t i = 3; i < PictureOf("red").bgra.size(); i += 4) ASSERT_EQ(PictureOf("red").bgra[i], 0);
  FxShape("FxSetBlend", "red", {2}, "", "");
  FxShape("FxRect", "red", {0, 0, 4, 4, static_cast<double>(0xFFFF0000u), 0}, "", "");
  EXPECT_EQ(FxItems().size(), 1u);
  EXPECT_EQ(FxItemFind("red")->blend, 0);  // the earlier item's settings go with it
  EXPECT_EQ(m_released.size(), 1u);
  const FxPicture& red = PictureOf("red");
  const std::size_t mid = (2 * static_cast<std::size_t>(red.width) + 2) * 4;
  EXPECT_EQ(red.bgra[mid + 0], 0);
  EXPECT_EQ(red.bgra[mid + 1], 0);
  EXPECT_EQ(red.bgra[mid + 2], 255);
  EXPECT_EQ(red.bgra[mid + 3], 255);

  // A shape that cannot be drawn leaves the item as it was.
  FxShape("FxArc", "red", {100, 100, 50, 0, 0, 8, 0xFFFFFFFF, 0.6, 1}, "", "");
  EXPECT_EQ(FxItemFind("red")->texture_id, m_next - 1);
}

TEST_F(FxItemTest, PreloadBuildsIntoTheCacheOnly) {
  SetFxPreloadMode(true);
  FxShape("FxBolt", "b", {0, 0, 300, 100, 40, 12, 3, 4, 0xFFFFFFFF, 0.6}, "", "");
  EXPECT_EQ(FxItemFind("b"), nullptr);
  EXPECT_TRUE(m_pictures.empty());
  EXPECT_EQ(GetFxShapeCacheStats().items, 1u);
  SetFxPreloadMode(false);
  FxShape("FxBolt", "b", {0, 0, 300, 100, 40, 12, 3, 4, 0xFFFFFFFF, 0.6}, "", "");
  EXPECT_NE(FxItemFind("b"), nullptr);
  EXPECT_EQ(GetFxShapeCache().Hits(), 1u);
  // A seed above 2^31, as the battle effects pass them, keeps its bits.
  FxShape("FxBolt", "s", {0, 0, 300, 100, 40, 12, 4294967295.0, 4, 0xFFFFFFFF, 0.6}, "", "");
  FxCoverage coverage;
  FxShapeRect rect;
  ASSERT_TRUE(BuildBoltShape(0, 0, 300, 100, 40, 12, -1, 4, 0.6f, &coverage, &rect));
  EXPECT_EQ(GetFxShapeCache().Hits(), 2u);
  FxClearAll();
  EXPECT_TRUE(FxItems().empty());
}

}  // namespace
}  // namespace torvex::testing

namespace torvex::testing {
namespace {

// Script images and the transition players' manual pictures. Pictures come
// from a fake loader: "pic" is 200 x 100, every other name is missing.
class FxImageTest : public FxItemTest {
 protected:
  void SetUp() override {
    FxItemTest::SetUp();
    FxTextureFactory& f = GetFxTextureFactory();
    f.from_file = [this](const std::string& path, const char* tag, std::int32_t* w, std::int32_t* h) {
      m_tags.push_back(tag);
      if (path != "pic") return 0;
      *w = 200;
      *h = 100;
      return m_next++;
    };
    f.exists = [](const std::string& path) { return path == "pic"; };
  }
  SystemUiSprite Manual(const std::string& name, int cw = 1280, int ch = 720, int aspect = 0,
                        std::int32_t rule = 0) {
    SystemUiSprite s;
    const FxItem* item = FxItemFind(name);
    const auto rules = [rule](const std::string&) { return rule; };
    if (item == nullptr || !DrawFxManualItem(*item, cw, ch, aspect, FxTickNow(), rules, &s)) s.opacity = 0;
    return s;
  }
  std::vector<std::string> m_tags;
};

TEST_F(FxImageTest, ScriptImagesArePlacedAndScaledLikeTheShapes) {
  struct Case {
    int cw, ch;
    double w, h;
    std::int32_t x, y, sw, sh;
  } cases[] = {
      {1920, 1080, 0, 0, 150, 75, 300, 150},
      {1280, 1024, 0, 0, 100, 71, 200, 142},  // 100 x 1.4222 + 0.5, truncated
      {1920, 1080, 400, 0, 150, 75, 600, 150},
  };
  for (const Case& c : cases) {
    SetClient(c.cw, c.ch);
    FxShape("FxImage", "img", {100, 50, c.w, c.h}, "pic", "");
    const SystemUiSprite s = Sprite("img");
    EXPECT_EQ(s.x, c.x) << c.cw << "x" << c.ch;
    EXPECT_EQ(s.y, c.y);
    EXPECT_EQ(s.width, c.sw);
    EXPECT_EQ(s.height, c.sh);
    EXPECT_FLOAT_EQ(s.opacity, 1.0f);
  }
  EXPECT_EQ(m_tags.back(), "FX image");
  // A missing picture leaves the earlier item; preloading loads nothing.
  const std::int32_t texture = FxItemFind("img")->texture_id;
  FxShape("FxImage", "img", {0, 0, 0, 0}, "gone", "");
  EXPECT_EQ(FxItemFind("img")->texture_id, texture);
  SetFxPreloadMode(true);
  const std::size_t loads = m_tags.size();
  FxShape("FxImage", "other", {0, 0, 0, 0}, "pic", "");
  EXPECT_EQ(m_tags.size(), loads);
  EXPECT_EQ(FxItemFind("other"), nullptr);
  SetFxPreloadMode(false);
  // Script images are timed like every item and are not manual pictures.
  FxManualSetParams("img", 1, 50, 50, 2);
  EXPECT_FALSE(FxItemFind("img")->manual);
  EXPECT_EQ(FxItemFind("img")->manualScale, 1.0f);
  FxShape("FxSetAnim", "img", {0, 0, 200, 0, 0}, "", "");
  m_clock.AdvanceMs(100);
  EXPECT_NEAR(Sprite("img").opacity, 0.5f, 1e-5f);
}

TEST_F(FxImageTest, ManualPicturesLiveInTheirOwnDesignSpace) {
  std::vector<std::uint8_t> frame(1280u * 720u * 4u, 0x80);
  ASSERT_TRUE(FxManualImageFromPixels("m", frame.data(), 1280, 720, 0, 0));
  const FxItem& item = *FxItemFind("m");
  EXPECT_EQ(item.designWidth, 1280);
  EXPECT_EQ(item.designHeight, 720);
  EXPECT_EQ(Manual("m").opacity, 0.0f);  // invisible until the player sets it
  FxManualSetParams("m", 1, 0, 0, 2);
  SystemUiSprite s = Manual("m");
  EXPECT_EQ(s.x, -640);
  EXPECT_EQ(s.y, -360);
  EXPECT_EQ(s.width, 2560);
  EXPECT_EQ(s.height, 1440);
  // A taller client letterboxes the frame only while the content aspect is 0.
  FxManualSetParams("m", 0.5f, 10, 0, 1);
  EXPECT_EQ(Manual("m", 1280, 900).y, 90);
  EXPECT_EQ(Manual("m", 1280, 900, 1).y, 0);
  EXPECT_EQ(Manual("m", 1280, 900).x, 10);
  EXPECT_FLOAT_EQ(Manual("m").opacity, 0.5f);
  FxManualSetParams("m", 3, 0, 0, -1);
  EXPECT_FLOAT_EQ(item.manualAlpha, 1.0f);
  EXPECT_FLOAT_EQ(item.manualScale, 0.0001f);
  EXPECT_EQ(Manual("m").opacity, 0.0f);  // drawn smaller than a pixel
  FxManualSetParams("m", 1, 0, 0, 1);
  // A rule picture masks it; without one it cross-fades by the progress.
  FxManualSetRule("m", "@iris", 1.25f, 300, false);
  EXPECT_FLOAT_EQ(item.ruleProgress, 1.0f);
  FxManualSetRule("m", "@iris", 0.25f, 300, false);
  s = Manual("m", 1280, 720, 0, 7);
  EXPECT_EQ(s.ruleTextureId, 7);
  EXPECT_FLOAT_EQ(s.ruleProgress, 0.25f);
  EXPECT_FLOAT_EQ(s.ruleVague, 1.0f);
  EXPECT_FLOAT_EQ(Manual("m").opacity, 0.25f);
  FxManualSetRule("m", "@iris", 0.25f, 64, true);
  EXPECT_FLOAT_EQ(Manual("m").opacity, 0.75f);
  EXPECT_EQ(Manual("m", 1280, 720, 0, 7).ruleInvert, 1);
}

// A picture of one colour is one texel stretched over its size: its sprite
// has the whole size, its texture a single pixel.
TEST_F(FxImageTest, OneColourPictureIsOneTexelShownAtItsSize) {
  FxTextureFactory& f = GetFxTextureFactory();
  std::vector<std::vector<std::uint8_t>> made;
  f.from_pixels = [&](const std::uint8_t* bgra, std::int32_t w, std::int32_t h) {
    made.emplace_back(bgra, bgra + static_cast<std::size_t>(w) * h * 4);
    made.back().push_back(static_cast<std::uint8_t>(w));
    return static_cast<std::int32_t>(made.size() + 40);
  };
  const std::uint8_t colour[4] = {0x30, 0x1A, 0x10, 0xFF};
  ASSERT_TRUE(FxManualImageOfColour("c", colour, 1280, 720, 1280, 720));
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0], (std::vector<std::uint8_t>{0x30, 0x1A, 0x10, 0xFF, 1}));
  FxManualSetParams("c", 1, 0, 0, 1.25f);
  const SystemUiSprite s = Manual("c");
  EXPECT_EQ(s.textureId, 41);
  EXPECT_EQ(s.x, -160);
  EXPECT_EQ(s.y, -90);
  EXPECT_EQ(s.width, 1600);
  EXPECT_EQ(s.height, 900);
  EXPECT_FALSE(FxManualImageOfColour("c2", colour, 4097, 1, 0, 0));
  EXPECT_FALSE(FxManualImageOfColour("", colour, 1, 1, 0, 0));
  EXPECT_EQ(made.size(), 1u);
}

TEST_F(FxImageTest, ManualFramesCycleAndAreBounded) {
  std::vector<std::uint8_t> px(64u * 32u * 4u, 0xFF);
  ASSERT_TRUE(FxManualImageFromPixels("m", px.data(), 64, 32, 1280, 720));
  FxManualSetParams("m", 1, 0, 0, 1);
  const std::int32_t main = FxItemFind("m")->texture_id;
  ASSERT_TRUE(FxManualAddFrame("m", px.data(), 64, 32));
  ASSERT_TRUE(FxManualAddFrame("m", px.data(), 64, 32));
  const std::vector<std::int32_t> frames = FxItemFind("m")->extraFrames;
  EXPECT_FALSE(FxManualAddFrame("m", px.data(), 32, 64));  // another size
  FxManualSetFrameInterval("m", 100);
  const std::int32_t shown[] = {main, frames[0], frames[1], main, frames[0]};
  for (std::int32_t expected : shown) {
    EXPECT_EQ(Manual("m").textureId, expected);
    m_clock.AdvanceMs(100);
  }
  for (int i = 2; i < 15; ++i) ASSERT_TRUE(FxManualAddFrame("m", px.data(), 64, 32)) << i;
  EXPECT_FALSE(FxManualAddFrame("m", px.data(), 64, 32));  // a 16th extra frame
  // Sizes outside the limits, an empty name and frames for a script image are refused.
  EXPECT_FALSE(FxManualImageFromPixels("big", px.data(), 4097, 1, 0, 0));
  EXPECT_FALSE(FxManualImageFromPixels("big", px.data(), 4096, 2049, 0, 0));
  EXPECT_FALSE(FxManualImageFromPixels("", px.data(), 1, 1, 0, 0));
  EXPECT_EQ(FxItemFind("big"), nullptr);
  FxShape("FxImage", "img", {0, 0, 0, 0}, "pic", "");
  EXPECT_FALSE(FxManualAddFrame("img", px.data(), 200, 100));
  // Frames go with their item.
  const std::size_t released = m_released.size();
  FxItemDestroy("m");
  EXPECT_EQ(m_released.size(), released + 16);
}

// Frames made together cycle as added ones do, a frame of another size is
// left out, and past fifteen extra frames the rest are too. Without its
// first picture nothing is installed and what was made is released.
TEST_F(FxImageTest, ManualFramesMadeTogether) {
  std::vector<std::uint8_t> px(64u * 32u * 4u, 0xFF), other(32u * 64u * 4u, 0x10);
  const BgraPixelsView frame{px.data(), 64, 32, 256};
  const std::vector<BgraPixelsView> frames = {frame, frame, {other.data(), 32, 64, 128}, frame};
  ASSERT_TRUE(FxManualImageWithFrames("m", frames, 1280, 720));
  FxManualSetParams("m", 1, 0, 0, 1);
  const FxItem& item = *FxItemFind("m");
  ASSERT_EQ(item.extraFrames.size(), 2u);
  FxManualSetFrameInterval("m", 100);
  const std::int32_t shown[] = {item.texture_id, item.extraFrames[0], item.extraFrames[1], item.texture_id};
  for (std::int32_t expected : shown) {
    EXPECT_EQ(Manual("m").textureId, expected);
    m_clock.AdvanceMs(100);
  }
  ASSERT_TRUE(FxManualImageWithFrames("m", std::vector<BgraPixelsView>(20, frame), 1280, 720));
  EXPECT_EQ(FxItemFind("m")->extraFrames.size(), 15u);

  int calls = 0;
  GetFxTextureFactory().from_pixels_many = [&](const BgraPixelsView*, std::size_t count, std::int32_t* ids) {
    ++calls;
    for (std::size_t i = 0; i < count; ++i) ids[i] = i == 0 ? 0 : static_cast<std::int32_t>(500 + i);
  };
  m_released.clear();
  EXPECT_FALSE(FxManualImageWithFrames("n", frames, 1280, 720));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(FxItemFind("n"), nullptr);
  EXPECT_EQ(m_released, (std::vector<std::int32_t>{501, 502}));
  GetFxTextureFactory().from_pixels_many = nullptr;
}

TEST_F(FxImageTest, ManualPictureFilesMustExist) {
  ASSERT_TRUE(FxManualImage("m", "pic", 640, 360));
  const FxItem* item = FxItemFind("m");
  EXPECT_TRUE(item->manual);
  EXPECT_EQ(item->manualWidth, 200);
  EXPECT_EQ(item->designWidth, 640);
  EXPECT_EQ(m_tags.back(), "FX manual");
  // In a 1280 x 720 client the 640 x 360 design space is doubled.
  FxManualSetParams("m", 1, 0, 0, 1);
  EXPECT_EQ(Manual("m").width, 400);
  const std::size_t loads = m_tags.size();
  EXPECT_FALSE(FxManualImage("m", "gone", 0, 0));
  EXPECT_EQ(m_tags.size(), loads);  // not even tried
  EXPECT_EQ(FxItemFind("m")->texture_id, item->texture_id);
  EXPECT_FALSE(FxManualImage("", "pic", 0, 0));
  // A hit-stop holds the timed items but not the players' pictures.
  FxShape("FxImage", "img", {0, 0, 0, 0}, "pic", "");
  const std::uint32_t manual_start = FxItemFind("m")->startTick, image_start = FxItemFind("img")->startTick;
  DelayFxItemStarts(40);
  EXPECT_EQ(FxItemFind("m")->startTick, manual_start);
  EXPECT_EQ(FxItemFind("img")->startTick, image_start + 40);
}

}  // namespace
}  // namespace torvex::testing
