// Cut-in and battle-shatter composition: timings, fits, drawing order and
// colour caches, through a recording render core.
#include <gtest/gtest.h>

#include <cmath>

#include "render/recording_frame_target.h"
#include "runtime/render/battle_shatter.h"
#include "runtime/render/cutin_composition.h"
#include "runtime/render/draw_canvas.h"
#include "runtime/render/nvl_page_image.h"
#include "runtime/render/ui_helpers.h"

namespace torvex {
namespace {

using testing::RecordingFrameTarget;

// Puts a recording target in place of the real one and resets the shared cut-in and shatter state
// around each test. The target pointer is dropped last in TearDown, while m_target, a member of
// the fixture, still exists.
class CutinComposition : public ::testing::Test {
 protected:
  void SetUp() override {
    SetComposedFrameTargetForTest(&m_target);
    GetCutInState() = CutInState{};
    GetCutinDrawState() = CutinDrawState{};
    GetBattleFxScreenState() = BattleFxScreenState{};
    GetBattleFxScreenMap().clear();
  }
  void TearDown() override {
    GetCutInState() = CutInState{};
    GetCutinDrawState() = CutinDrawState{};
    GetBattleFxScreenState() = BattleFxScreenState{};
    GetBattleFxScreenMap().clear();
    SetComposedFrameTargetForTest(nullptr);
  }
  // Reports the same 1000 x 500 picture with texture 42 for every name, so the expected rectangles
  // and ids below follow from these numbers. It is static so that its address can be passed as the
  // loader.
  static int Loader(const std::string&, int* w, int* h) {
    *w = 1000;
    *h = 500;
    return 42;
  }
  // Pass 0 draws the ordinary cut-ins and pass 1 those marked above. The default size equals the
  // 1280 x 720 design area, so sizes are unscaled unless a test asks for another window.
  std::vector<SystemUiSprite> Compose(int pass, double now, int width = 1280, int height = 720) {
    std::vector<SystemUiSprite> list;
    const CompositionFrame frame = BeginCompositionFrame(&list, width, height, 0, 0, 0, 1, 0);
    ComposeCutinsAt(frame, pass, &Loader, now);
    return list;
  }
  RecordingFrameTarget m_target;
};

TEST_F(CutinComposition, EntrySlideZoomAndEasing) {
  // The slot is written directly instead of through StoreCutinSlot, so the phase and its start
  // times must be set by hand.
  CutInSlot& s = GetCutInState().slots[0];
  s.active = true;
  s.state = 0;
  s.start_time = 1000;
  s.in_ms = 400;
  s.in_kind = 2;
  s.ease = 0;
  CutinLook look = ComputeCutinState(1, 1200);
  // 200 of 400 ms with linear pacing is a progress of 0.5: half the opacity, with the picture
  // still 60 left of its place.
  EXPECT_FLOAT_EQ(look.offsetX, -60.0f);
  EXPECT_FLOAT_EQ(look.opacity, 0.5f);
  EXPECT_EQ(ComputeCutinState(1, 999).opacity, 0.0f);
  EXPECT_EQ(ComputeCutinState(2, 1200).opacity, 0.0f);  // not in use
  EXPECT_EQ(ComputeCutinState(9, 1200).opacity, 1.0f);  // out of range: defaults
  // Zoom 1.5 over 2000 ms with smoothstep pacing.
  s.state = 1;
  s.drift_zoom = 1.5f;
  s.drift_ms = 2000;
  s.appear_time = 0;
  EXPECT_FLOAT_EQ(ComputeCutinState(1, 2000).zoom, 1.5f);
  // A quarter of the time under smoothstep is 3 * 0.0625 - 2 * 0.015625 = 0.15625, so the zoom is
  // about 1.078.
  EXPECT_NEAR(ComputeCutinState(1, 500).zoom, 1.0f + 0.5f * 0.15625f, 1e-5);
  struct Case {
    int kind;
    float t, value;
  } easings[] = {{0, 0.5f, 0.5f}, {1, 0.5f, 0.25f}, {2, 0.5f, 0.75f}, {3, 0.25f, 0.15625f}, {1, 2.0f, 1.0f}};
  // The last case passes a time of 2.0 and expects 1.0, so progress past the end is held there and
  // does not overshoot.
  for (const Case& c : easings) EXPECT_FLOAT_EQ(EvaluateEasing(c.kind, c.t), c.value) << c.kind;
}

TEST_F(CutinComposition, CoverFitCropsTheMiddle) {
  CutInSlot s;
  s.active = true;
  s.flag_a = true;
  s.pos_x = 100;
  s.pos_y = 50;
  s.pos_w = 400;
  s.pos_h = 400;
  CutinRects r;
  // flag_a selects the covering fit. The frame needs 400 / 1000 = 0.4 in width and 400 / 500 = 0.8
  // in height; the larger scale wins, giving 800 x 400 with 200 px cut off on each side.
  ASSERT_TRUE(ComputeCutinImageRect(s, CutinLook{}, 1000, 500, &r));
  EXPECT_FLOAT_EQ(r.pictureH, 400.0f);
  EXPECT_FLOAT_EQ(r.pictureW, 800.0f);
  EXPECT_FLOAT_EQ(r.pictureX, 100.0f - 200.0f);  // the middle 500 px show in the frame
  s.flag_a = false;
  s.pos_h = 0;  // follows the crop's aspect
  ASSERT_TRUE(ComputeCutinImageRect(s, CutinLook{}, 1000, 500, &r));
  EXPECT_FLOAT_EQ(r.frameH, 200.0f);
  // The crop starts exactly at the right edge of the 1000 px picture, so nothing is left to show
  // and the function reports failure.
  s.crop_x = 1000;
  s.crop_w = 10;
  s.crop_h = 10;
  EXPECT_FALSE(ComputeCutinImageRect(s, CutinLook{}, 1000, 500, &r));
}

TEST_F(CutinComposition, OrderBorderClipAndSplitLines) {
  CutInState& state = GetCutInState();
  for (int k : {3, 1}) {
    CutInSlot& s = state.slots[static_cast<std::size_t>(k - 1)];
    s.active = true;
    s.image = "pic";
    s.z = 5;
    s.pos_w = 200;
    s.pos_h = 100;
    s.border_w = 4;
  }
  state.slots[0].z = 9;
  CutInSplitEntry& line = state.splits[2];
  line.active = true;
  line.z = 5;
  line.x1 = 400;
  line.width = 6;
  line.state = 0;
  line.start_time = 1000;
  line.line_ms = 300;
  // Slot 3 and its line share z 5, so the line follows its slot, and slot 1 comes last with z 9
  // despite its lower number.
  EXPECT_EQ(ListCutinsForPass(0), (std::vector<int>{3, -3, 1}));
  EXPECT_TRUE(ListCutinsForPass(1).empty());
  const std::vector<SystemUiSprite> list = Compose(0, 1150, 1920, 1080);
  // Slot 3: four border bars and the picture; split 3; slot 1 again.
  ASSERT_EQ(list.size(), 11u);
  // A 1920 x 1080 window scales by 1.5: the 200 px picture becomes 300 and the 4 px border 6 on
  // each side, so the bar is 312 wide.
  EXPECT_EQ(list[0].width, 200 * 3 / 2 + 2 * 6);
  EXPECT_EQ(list[0].samplerMode, 0);
  const SystemUiSprite& pic = list[4];
  EXPECT_EQ(pic.textureId, 42);
  EXPECT_EQ(pic.clipRight, 300);
  EXPECT_EQ(pic.clipBottom, 150);
  EXPECT_EQ(pic.samplerMode, 2);
  const SystemUiSprite& bar = list[5];
  // The line is at half its 300 ms, and an ease-out turns 0.5 into 0.75: 400 * 0.75 * 1.5 = 450.
  EXPECT_EQ(bar.width, 450);  // three quarters of 400 design px at 1.5
  EXPECT_EQ(bar.height, 9);
  EXPECT_EQ(bar.samplerMode, 1);
  // A second pass keeps the loaded picture and the colour textures.
  const std::size_t live = m_target.live.size();
  Compose(0, 1150);
  EXPECT_EQ(m_target.live.size(), live);
  // A device change forgets them; the next compose makes them again.
  m_target.deviceGeneration = 7;
  Compose(0, 1150);
  EXPECT_EQ(GetCutinDrawState().deviceGeneration, 7u);
}

TEST_F(CutinComposition, SlantEdgesGoIntoThePicture) {
  CutInSlot& s = GetCutInState().slots[0];
  s.active = true;
  s.image = "pic";
  s.above = true;
  s.pos_w = 200;
  s.pos_h = 100;
  s.clip_count = 1;
  s.clips[0] = CutInClipLine{0, 0, 200, 100};
  const std::vector<SystemUiSprite> list = Compose(1, 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].edgeCount, 1);
  EXPECT_EQ(list[0].aboveOverlay, 1);
  EXPECT_EQ(list[0].colorAdjust, 0);
  // Keeps the side where n . p + c >= 0: below-left of the diagonal.
  const float* e = list[0].edges;
  // One point on each side of the line from (0,0) to (200,100) is tested by sign only, so the
  // length of the edge normal is left open. With y pointing down, (10,90) lies below the diagonal.
  EXPECT_GT(e[0] * 10 + e[1] * 90 + e[2], 0.0f);
  EXPECT_LT(e[0] * 190 + e[1] * 10 + e[2], 0.0f);
}

TEST(BattleShatter, ShardTimings) {
  ShatterShard shard;
  shard.x1 = 100;
  shard.y2 = 100;
  struct Case {
    double t;
    float opacity, edge;
  } cases[] = {{45, 1.0f, 0.5f}, {200, 1.0f, 0.5f}, {310, 0.98f, 0.0f}, {300, 1.0f, 1.0f - 210.0f / 220.0f}};
  // The edge light rises over the first 90 ms and falls over the next 220, so 45 and 200 both give
  // 0.5. The shard itself starts to fade at 300: ten ms later it has lost 10 / 500 = 0.02.
  for (const Case& c : cases) {
    const ComputedShard s = ComputeShardState(shard, c.t, 1000);
    EXPECT_FLOAT_EQ(s.opacity, c.opacity) << c.t;
    EXPECT_NEAR(s.edgeAlpha, c.edge, 1e-5) << c.t;
  }
  // The delay shifts the shard's whole timeline. At 650 its own time is 550, halfway through the
  // fade from 300 to 800, and at 900 it is gone.
  shard.delayMs = 100;
  EXPECT_FLOAT_EQ(ComputeShardState(shard, 400, 1000).opacity, 1.0f);
  EXPECT_NEAR(ComputeShardState(shard, 650, 1000).opacity, 0.5f, 1e-5);
  EXPECT_FLOAT_EQ(ComputeShardState(shard, 900, 1000).opacity, 0.0f);
  BattleFxScreenState state;
  state.active = true;
  state.shardDurationMs = 1000;
  state.shards = {shard};
  std::vector<ComputedShard> out;
  // A shard that has faded out completely is left out of the list, so there is nothing to draw for
  // it at 900, while at 600 it still counts.
  ComputeShards(state, 900, &out);
  EXPECT_TRUE(out.empty());
  ComputeShards(state, 600, &out);
  EXPECT_EQ(out.size(), 1u);
}

TEST_F(CutinComposition, ShatterDrawsBandsEdgesAndFlash) {
  BattleFxScreenState& state = GetBattleFxScreenState();
  state.active = true;
  state.snapshotTexture = 9;
  state.flash = true;
  state.flashColour = 0xFFFFFF;
  state.edgeColour = 0xFF00FF00;
  state.startMs = 0;
  state.endMs = 1000;
  state.shardDurationMs = 1000;
  ShatterShard shard;
  shard.x0 = 0;
  shard.y0 = 0;
  shard.x1 = 200;
  shard.y1 = 50;
  shard.x2 = 50;
  shard.y2 = 200;
  state.shards = {shard};
  std::vector<SystemUiSprite> list;
  ComposeBattleShatterAt(&list, 1280, 720, 0, 30);
  // Flash, two bands of the snapshot, three edge bars.
  ASSERT_EQ(list.size(), 6u);
  EXPECT_FLOAT_EQ(list[0].opacity, 0.5f);
  EXPECT_EQ(list[1].textureId, 9);
  // The triangle is split at the height of its middle corner, y 50. Within each band it has just
  // two slanted sides, so two edges and the top and bottom clip describe it, while the sprite
  // keeps the full snapshot width.
  EXPECT_EQ(list[1].edgeCount, 2);
  EXPECT_EQ(list[1].width, 1280);
  EXPECT_EQ(list[1].clipTop, 0);
  EXPECT_EQ(list[1].clipBottom, 50);
  EXPECT_EQ(list[2].clipTop, 50);
  EXPECT_EQ(list[2].clipBottom, 200);
  EXPECT_NEAR(list[3].opacity, 30.0f / 90.0f, 1e-5);
  // A degenerate shard draws no snapshot band.
  shard.y1 = 0;
  shard.x2 = 400;
  shard.y2 = 0;
  // The vector holds its own copy of the shard, so it has to be assigned again after the corners
  // change. All three now lie on y 0 and the triangle has no height.
  state.shards = {shard};
  list.clear();
  state.flash = false;
  ComposeBattleShatterAt(&list, 1280, 720, 0, 30);
  for (const SystemUiSprite& s : list) EXPECT_NE(s.textureId, 9);
  EXPECT_TRUE(EndBattleShatter());
  EXPECT_FALSE(state.active);
}

TEST_F(CutinComposition, ShatterColourMapClearsAfterSixteen) {
  // Seventeen colours fit, because the map is emptied only when a new colour finds more than
  // sixteen entries. The eighteenth colour therefore removes all the others, and their textures
  // are released too, which leaves one live.
  for (std::uint32_t c = 0; c < 17; ++c) ASSERT_NE(GetShatterColourTexture(0xFF000000u | c), 0);
  EXPECT_EQ(GetBattleFxScreenMap().size(), 17u);
  ASSERT_NE(GetShatterColourTexture(0xFF0000FFu), 0);
  EXPECT_EQ(GetBattleFxScreenMap().size(), 1u);
  EXPECT_EQ(m_target.live.size(), 1u);
  const int id = GetShatterColourTexture(0xFF0000FFu);
  EXPECT_EQ(GetShatterColourTexture(0xFF0000FFu), id);
}

// Adds the canvas and its texture cache to the reset state. The base is set up first and torn down
// last, so the recording target is in place whenever the canvas state is replaced.
class Canvas : public CutinComposition {
 protected:
  void SetUp() override {
    CutinComposition::SetUp();
    GetDrawCanvas() = DrawCanvas{};
    GetCanvasTextureCache() = CanvasTextureCache{};
  }
  void TearDown() override {
    GetDrawCanvas() = DrawCanvas{};
    GetCanvasTextureCache() = CanvasTextureCache{};
    CutinComposition::TearDown();
  }
  // The screen canvas rendered at its own size; BGRA of pixel (x, y).
  std::vector<std::uint8_t> Pixel(int x, int y) {
    DrawCanvas& c = GetDrawCanvas();
    std::vector<std::uint8_t> px(static_cast<std::size_t>(c.width) * c.height * 4, 0);
    RasteriseCanvasShapes(c, px.data(), c.width, c.height, 0);
    // Rows are stored one after another with four bytes per pixel, so pixel (x, y) begins at (y *
    // width + x) * 4.
    const std::size_t i = (static_cast<std::size_t>(y) * c.width + x) * 4;
    return {px[i], px[i + 1], px[i + 2], px[i + 3]};
  }
};

TEST_F(Canvas, ShapesClampClearAndBlend) {
  DrawCanvas& c = GetDrawCanvas();
  // Clearing to a fully transparent colour needs no shape at all, while the opaque clear below has
  // to leave something behind that fills the canvas.
  c.Clear(0, 0, 0, 0);
  EXPECT_TRUE(c.shapes.empty());
  c.Clear(0, 0, 0, 255);
  EXPECT_EQ(Pixel(5, 5), (std::vector<std::uint8_t>{0, 0, 0, 255}));
  c.AddShape(1, 10, 10, 4, 4, 1, 255, 0, 0, 255);
  EXPECT_EQ(Pixel(11, 11), (std::vector<std::uint8_t>{0, 0, 255, 255}));
  c.AddShape(4, 100, 100, -5, 0, 1, 255, 255, 255, 255);
  // A negative width is stored as 0, and the shape then covers no pixel, so the black below it
  // stays unchanged.
  EXPECT_EQ(c.shapes.back().v[2], 0.0f);
  EXPECT_EQ(Pixel(100, 100), (std::vector<std::uint8_t>{0, 0, 0, 255}));
  const std::size_t before = c.shapes.size();
  // Coordinates that are not numbers are dropped, as is a line wholly beyond the limit of one
  // million. The line after them only crosses that limit, so it is kept and cut at -1e6 and 1e6.
  c.AddShape(1, NAN, 0, 1, 1, 1, 1, 1, 1, 255);
  c.AddShape(3, 0, 5e6f, 1, 5e6f, 1, 1, 1, 1, 255);  // outside the box
  EXPECT_EQ(c.shapes.size(), before);
  c.AddShape(3, -2e6f, 300, 2e6f, 300, 2, 0, 255, 0, 255);
  EXPECT_FLOAT_EQ(c.shapes.back().v[0], -1e6f);
  EXPECT_FLOAT_EQ(c.shapes.back().v[2], 1e6f);
  EXPECT_EQ(Pixel(0, 300)[1], 213);  // half a pixel from the centre line: coverage 0.83
  EXPECT_EQ(Pixel(1279, 300)[1], 213);
  std::uint8_t px[4] = {0, 0, 0, 255};
  // Over an opaque pixel the colour mixes, 255 * 0.5 rounded to 128. Over a transparent one the
  // colour stays at 255 and only the alpha becomes 128, because the colour is not premultiplied.
  BlendPixelOver(px, 255, 255, 255, 0.5f);
  EXPECT_EQ(px[0], 128);
  EXPECT_EQ(px[3], 255);
  std::uint8_t clear[4] = {0, 0, 0, 0};
  BlendPixelOver(clear, 255, 0, 0, 0.5f);
  EXPECT_EQ(clear[2], 255);
  EXPECT_EQ(clear[3], 128);
}

TEST_F(Canvas, QueueFlattensAfter65536Shapes) {
  DrawCanvas& c = GetDrawCanvas();
  // The small size keeps the flattened pixel buffer cheap. The 65,537th shape draws the whole
  // queue, itself included, into that buffer and empties the list.
  c.Resize(16, 16);
  for (int i = 0; i < 65536; ++i) c.AddShape(1, 0, 0, 1, 1, 1, 255, 255, 255, 255);
  EXPECT_EQ(c.shapes.size(), 65536u);
  c.AddShape(1, 0, 0, 1, 1, 1, 255, 255, 255, 255);
  EXPECT_TRUE(c.shapes.empty());
  EXPECT_EQ(c.flattenedTotal, 65537u);
  EXPECT_EQ(c.flattened[3], 255);
}

TEST_F(Canvas, RenderTargetLimitsAndActiveTarget) {
  DrawCanvas& c = GetDrawCanvas();
  // No other target exists yet, so this refusal is a limit per target: 4096 * 2048 = 8,388,608
  // pixels pass and one more row does not. Two of that size then use up the shared total.
  EXPECT_EQ(c.CreateTarget(4096, 2049), 0);
  const int big = c.CreateTarget(4096, 2048);
  EXPECT_EQ(big, 1);
  EXPECT_EQ(c.CreateTarget(4096, 2048), 2);
  EXPECT_EQ(c.CreateTarget(1, 1), 0);  // all targets together at most 16,777,216 px
  c.DestroyTarget(2);
  // With target 2 gone, the big one and these 63 make 64. The pixel total is far from full at this
  // point, so the next refusal comes from the number of targets.
  for (int i = 0; i < 63; ++i) ASSERT_NE(c.CreateTarget(8, 8), 0) << i;
  EXPECT_EQ(c.CreateTarget(8, 8), 0);  // a 65th
  // An unknown id falls back to the screen canvas, the same place to which destroying the active
  // target returns further down.
  c.SetActiveTarget(7000);
  EXPECT_EQ(&c.Active(), &c);
  c.SetActiveTarget(big);
  c.Active().AddShape(1, 0, 0, 2, 2, 1, 255, 255, 255, 255);
  EXPECT_TRUE(c.shapes.empty());
  EXPECT_EQ(GetRenderTargetTexture(big), big + kRenderTargetHandleBase);
  // Resolving the handle yields a real texture. Destroying the target must release it again, which
  // the drop of one in the live count confirms.
  EXPECT_GT(ResolveTextureHandle(big + kRenderTargetHandleBase), 0);
  const std::size_t live = m_target.live.size();
  c.DestroyTarget(big);
  EXPECT_EQ(m_target.live.size(), live - 1);
  EXPECT_EQ(&c.Active(), &c);
  EXPECT_EQ(GetRenderTargetTexture(big), 0);
}

TEST_F(Canvas, ComposedOverTheDesignAreaAndUpdatedInPlace) {
  DrawCanvas& c = GetDrawCanvas();
  std::vector<SystemUiSprite> list;
  ComposeDrawCanvas(&list, 1920, 1080, 0);
  EXPECT_TRUE(list.empty());
  c.AddShape(1, 0, 0, 100, 100, 1, 255, 255, 255, 255);
  // The design area scales by 1.5 to 1920 x 1080, so 120 rows remain and half of them, 60, lie
  // above it.
  ComposeDrawCanvas(&list, 1920, 1200, 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].y, 60);
  EXPECT_EQ(list[0].width, 1920);
  EXPECT_EQ(list[0].samplerMode, -1);
  EXPECT_EQ(list[0].colorAdjust, 0);
  const int texture = list[0].textureId;
  c.AddShape(1, 200, 0, 100, 100, 1, 255, 255, 255, 255);
  list.clear();
  ComposeDrawCanvas(&list, 1920, 1200, 0);
  EXPECT_EQ(list[0].textureId, texture);
  // The size is unchanged, so the new shape is uploaded into the existing texture instead of
  // replacing it, and the id stays the same.
  EXPECT_EQ(m_target.updates, 1);
  list.clear();
  ComposeDrawCanvas(&list, 5120, 2880, 0);  // texture halved to 2560x1440
  EXPECT_EQ(list[0].width, 5120);
  EXPECT_EQ(list[0].samplerMode, 2);
  EXPECT_EQ(GetCanvasTextureCache().screen.width, 2560);
}

TEST_F(CutinComposition, UiHelpers) {
  ClearSolidColourCache();
  const int black = GetSolidColourTexture(0xFF000000u);
  EXPECT_EQ(GetSolidColourTexture(0xFF000000u), black);
  EXPECT_EQ(m_target.live.size(), 1u);
  ClearSolidColourCache();
  PopupPanelAnimation anim;
  anim.enabled = true;
  anim.height = 200;
  anim.state = 3;
  anim.effect = 3;
  const PopupLook closing = ComputePopupAnimation(anim, 100);
  // Closing is half done at 100 ms. The alpha follows that directly, but scale and offset use its
  // cube, 0.125: 1 - 0.15 * 0.125 = 0.98125, and 60 * 0.125 = 7.5.
  EXPECT_FLOAT_EQ(closing.alpha, 0.5f);
  EXPECT_FLOAT_EQ(closing.scale, 0.98125f);
  EXPECT_FLOAT_EQ(closing.offset, 60.0f / 8);
  anim.state = 1;
  EXPECT_FLOAT_EQ(ComputePopupAnimation(anim, 300).alpha, 1.0f);
  EXPECT_FLOAT_EQ(ComputePopupAnimation(anim, 0).scale, 0.85f);
  anim.startMs = 50;  // stamped after now: just begun, never below transparent
  EXPECT_FLOAT_EQ(ComputePopupAnimation(anim, 0).alpha, 0.0f);
  EXPECT_FLOAT_EQ(ComputePopupAnimation(anim, 0).scale, 0.85f);
  anim.startMs = 0;
  anim.state = 0;
  EXPECT_EQ(ComputePopupAnimation(anim, 0).alpha, 0.0f);
  anim.enabled = false;
  EXPECT_FALSE(ComputePopupAnimation(anim, 0).active);
}

TEST(NvlPageImage, FitKeyAndTextBand) {
  struct Case {
    int width, height, mode;
    float scale;
    int x, y;
  } fits[] = {{1920, 1200, 0, 1.5f, 0, 60}, {1920, 1200, 1, 1.5f, 0, 120}, {1280, 720, 0, 1.0f, 0, 0},
              {2000, 720, 0, 1.0f, 360, 0}};
  for (const Case& c : fits) {
    // 1920 x 1200 takes the smaller scale, 1.5, and leaves 120 rows over. Mode 0 centres the
    // layout with 60 above, while mode 1 puts all 120 above. At 2000 x 720 the spare 720 columns
    // are halved to 360.
    const MessageLayoutFit f = FitMessageLayout(c.width, c.height, c.mode);
    EXPECT_FLOAT_EQ(f.scale, c.scale);
    EXPECT_EQ(f.offsetX, c.x) << c.width;
    EXPECT_EQ(f.offsetY, c.y) << c.height << " " << c.mode;
  }
  // A spacing of -1 asks for an automatic value, half of 30 here, or 18 when the size is 0. An
  // explicit 0 is kept as it is.
  EXPECT_EQ(NvlSpacing(-1, 30), 15);
  EXPECT_EQ(NvlSpacing(-1, 0), 18);
  EXPECT_EQ(NvlSpacing(0, 30), 0);
  // The first factor is held to 1, so the result is 0.5 * 255 = 127.5, rounded to 128.
  EXPECT_EQ(NvlBackgroundAlpha(2.0f, 0.5f), 128);
  NvlPageKey a, b;
  // The text is not part of the layout comparison, so a page being typed keeps its layout with
  // each new character. A different background alpha does count.
  b.lines.push_back(u"typed one more character");
  EXPECT_TRUE(a.SameLayout(b));
  b.backgroundAlpha = 1;
  EXPECT_FALSE(a.SameLayout(b));
  // Text of the page colour keeps the background alpha; other pixels become opaque.
  BitmapCanvas page;
  ASSERT_TRUE(page.EnsureSize(64, 64));
  for (std::size_t i = 0; i < page.pixels.size(); i += 4) {
    page.pixels[i] = 10;
    page.pixels[i + 3] = 100;
  }
  page.pixels[(10 * 64 + 20) * 4] = 200;  // a glyph pixel
  // The pixel at column 20, row 10 differs from the page colour and turns opaque, while its right
  // neighbour keeps the alpha of 100.
  MakeTextBandOpaque(&page, 1.0f, 0, 0, 8, 12, 20, 10);
  EXPECT_EQ(page.pixels[(10 * 64 + 20) * 4 + 3], 255);
  EXPECT_EQ(page.pixels[(10 * 64 + 21) * 4 + 3], 100);
  BitmapCanvas copy;
  ASSERT_TRUE(copy.EnsureSize(64, 64));
  ASSERT_TRUE(page.CopyPixels(&copy, 64, 64));
  EXPECT_EQ(copy.pixels, page.pixels);
  // A width of 65 does not match the 64 px page, so the copy is refused.
  EXPECT_FALSE(page.CopyPixels(&copy, 65, 64));
}

}  // namespace
}  // namespace torvex
