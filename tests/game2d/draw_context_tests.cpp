// The host's draw context: canvases, recorded draws and what they become in
// the sprite batch, and the two adapters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/game2d/ui/rpg_draw_context.h"
#include "runtime/render/sprite_batch_2d.h"
#include "game2d/draw_services_fake.h"

namespace torvex {
namespace {

using testing_fakes::DrawnSprite;
using testing_fakes::FakeDrawServices;

TEST(RpgDrawContext, CanvasSizesAndWriteBounds) {
  Game2DRpgDrawContext context(nullptr);
  EXPECT_NE(context.CreateCanvas(4096, 4096), 0);
  EXPECT_EQ(context.CreateCanvas(0, 10), 0);
  EXPECT_EQ(context.CreateCanvas(4097, 1), 0);
  EXPECT_EQ(context.CreateCanvas(1, -5), 0);

  const std::int32_t id = context.CreateCanvas(8, 4);
  const std::vector<std::uint8_t> block(3 * 2 * 4, 0xAB);
  struct Case {
    std::int32_t x, y, w, h;
    bool ok;
  };
  const Case cases[] = {
      {5, 2, 3, 2, true},  // ends exactly on the right and bottom edges
      {6, 2, 3, 2, false}, {5, 3, 3, 2, false},  // one pixel more
      {-1, 0, 3, 2, false}, {0, -1, 3, 2, false}, {0, 0, 0, 2, false}, {0, 0, 3, -2, false},
      {2147483600, 0, 100, 1, false},  // x + width wraps round in 32 bits
      {0, 2147483600, 1, 100, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(context.WriteCanvas(id, c.x, c.y, c.w, c.h, block.data()), c.ok) << c.x << "," << c.y;
  }
  EXPECT_FALSE(context.WriteCanvas(id, 0, 0, 1, 1, nullptr));
  EXPECT_FALSE(context.WriteCanvas(id + 100, 0, 0, 1, 1, block.data()));

  // Only the block at (5, 2) was written, row by row.
  const RpgCanvas* canvas = context.FindCanvas(id);
  ASSERT_NE(canvas, nullptr);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool inside = x >= 5 && y >= 2;
      EXPECT_EQ(canvas->pixels[(y * 8 + x) * 4], inside ? 0xAB : 0) << x << "," << y;
    }
  }
}

TEST(RpgDrawContext, ForgettingTexturesDropsIdsAndChangesTheGeneration) {
  FakeDrawServices services;
  IRpgDrawServices* place = &services;
  Game2DRpgDrawContext context(&place);
  const std::int32_t first = context.CreateCanvas(4, 4), second = context.CreateCanvas(4, 4);
  const std::int32_t before = context.Generation();
  context.FillRect(0, 0, 1, 1, 0xFFFFFFFFu, 0);

  // What the host does when a game ends.
  context.ForgetTextures();
  ++services.generation;
  EXPECT_EQ(context.FindCanvas(first), nullptr);
  EXPECT_EQ(context.FindCanvas(second), nullptr);
  EXPECT_FALSE(context.WriteCanvas(first, 0, 0, 1, 1, std::vector<std::uint8_t>(4).data()));
  EXPECT_TRUE(context.Commands().empty());
  EXPECT_NE(context.Generation(), before);
  EXPECT_GT(context.CreateCanvas(4, 4), second);

  // Without host services the own counter is the generation.
  place = nullptr;
  EXPECT_EQ(context.Generation(), 1);
}

TEST(RpgDrawContext, SubmitTurnsCommandsIntoSprites) {
  FakeDrawServices services;
  IRpgDrawServices* place = &services;
  Game2DRpgDrawContext context(&place);

  // A canvas drawn in the frame it is made, while the batch can make no
  // texture yet: skipped, then drawn once the texture exists.
  services.batch.make_textures = false;
  const std::int32_t canvas = context.CreateCanvas(20, 10);
  context.DrawImageRect(canvas, 5, 0, 10, 5, 30, 40, 100, 50, 0xFFFFFFFFu, 3);
  context.UploadCanvases();
  context.Submit(&services.batch);
  EXPECT_TRUE(services.batch.drawn.empty());

  services.batch.make_textures = true;
  context.UploadCanvases();
  context.Submit(&services.batch);
  ASSERT_EQ(services.batch.drawn.size(), 1u);
  const DrawnSprite& region = services.batch.drawn[0];
  EXPECT_EQ(region.texture, 100);
  EXPECT_EQ(region.layer, 3);
  EXPECT_FLOAT_EQ(region.instance.u0, 0.25f);
  EXPECT_FLOAT_EQ(region.instance.v0, 0.0f);
  EXPECT_FLOAT_EQ(region.instance.u1, 0.75f);
  EXPECT_FLOAT_EQ(region.instance.v1, 0.5f);
  EXPECT_EQ((std::vector<float>{region.instance.x, region.instance.y, region.instance.w, region.instance.h}),
            (std::vector<float>{30, 40, 100, 50}));
  EXPECT_EQ(region.instance.pivotX, 0.0f);

  // A clean canvas keeps its texture; a written one gets a new one.
  context.UploadCanvases();
  EXPECT_TRUE(services.batch.destroyed.empty());
  const std::uint8_t pixel[4] = {1, 2, 3, 4};
  ASSERT_TRUE(context.WriteCanvas(canvas, 0, 0, 1, 1, pixel));
  context.UploadCanvases();
  EXPECT_EQ(services.batch.destroyed, std::vector<int>{100});
  EXPECT_EQ(context.FindCanvas(canvas)->texture, 101u);

  // Layers: the parts-layer adapter's 41 and a direct 15 end on one layer,
  // -3 on 0; a fill's colour reaches the batch byte for byte.
  services.batch.drawn.clear();
  context.ClearCommands();
  Game2DUiPartsLayerDc parts(&context, 41);
  parts.FillRect(0, 0, 4, 4, 0xFF0000FFu, 2);
  context.FillRect(0, 0, 4, 4, 0xFF0000FFu, 15);
  context.FillRect(0, 0, 4, 4, 0xFF0000FFu, -3);
  context.DrawImage(context.ResolveImage("ui:frame"), 8, 9, 32, 16, 0x80FFFFFFu, 5);
  context.DrawImage(context.ResolveImage("missing"), 8, 9, 32, 16, 0x80FFFFFFu, 5);  // id 0: not recorded
  EXPECT_EQ(context.Commands().size(), 4u);
  context.Submit(&services.batch);
  ASSERT_EQ(services.batch.drawn.size(), 4u);
  EXPECT_EQ(services.batch.drawn[0].layer, 15);
  EXPECT_EQ(services.batch.drawn[1].layer, 15);
  EXPECT_EQ(services.batch.drawn[2].layer, 0);
  EXPECT_EQ(services.batch.drawn[0].texture, 9);
  EXPECT_FLOAT_EQ(services.batch.drawn[0].instance.u0, 0.45f);
  std::uint8_t bytes[4];
  std::memcpy(bytes, &services.batch.drawn[0].instance.colour, 4);
  EXPECT_EQ((std::vector<int>{bytes[0], bytes[1], bytes[2], bytes[3]}), (std::vector<int>{255, 0, 0, 255}));
  const DrawnSprite& image = services.batch.drawn[3];
  EXPECT_EQ(image.texture, 55);
  EXPECT_EQ((std::vector<float>{image.instance.x, image.instance.y, image.instance.w, image.instance.h}),
            (std::vector<float>{8, 9, 32, 16}));

  // Releasing destroys the texture; a released id is unknown.
  context.ReleaseCanvas(canvas);
  EXPECT_EQ(services.batch.destroyed.back(), 101);
  EXPECT_EQ(context.FindCanvas(canvas), nullptr);
  context.ReleaseCanvas(canvas);

  context.PlaySound("");
  context.PlaySound("decide");
  EXPECT_EQ(services.sounds, std::vector<std::string>{"decide"});
}

TEST(RpgDrawContext, TacticsViewShiftsDrawsAndHasItsOwnSize) {
  Game2DRpgDrawContext context(nullptr);
  Game2DTacWorldDc view(&context, 100, 50, 640, 360);
  EXPECT_EQ(view.Width(), 640);
  EXPECT_EQ(view.Height(), 360);
  view.FillRect(0, 0, 10, 10, 0xFFFFFFFFu, 4);
  view.DrawImageRect(3, 1, 2, 3, 4, 10, 20, 30, 40, 0xFFFFFFFFu, 6);
  ASSERT_EQ(context.Commands().size(), 2u);
  const RpgDrawCommand& fill = context.Commands()[0];
  EXPECT_EQ((std::vector<float>{fill.x, fill.y, fill.width, fill.height}), (std::vector<float>{100, 50, 10, 10}));
  EXPECT_EQ(fill.layer, 4);
  const RpgDrawCommand& rect = context.Commands()[1];
  EXPECT_EQ((std::vector<float>{rect.srcX, rect.srcY, rect.srcWidth, rect.srcHeight}),
            (std::vector<float>{1, 2, 3, 4}));
  EXPECT_EQ((std::vector<float>{rect.x, rect.y, rect.width, rect.height}), (std::vector<float>{110, 70, 30, 40}));
}

TEST(RpgDrawContext, PackRgbAlphaClampsAndRounds) {
  EXPECT_EQ(PackRgbAlpha(0x102030, 1.0f), 0xFF302010u);
  EXPECT_EQ(PackRgbAlpha(0xFF0000, 0.5f), 0x800000FFu);
  EXPECT_EQ(PackRgbAlpha(0x00FF00, 2.0f), 0xFF00FF00u);
  EXPECT_EQ(PackRgbAlpha(0x0000FF, -1.0f), 0x00FF0000u);
}

}  // namespace
}  // namespace torvex
