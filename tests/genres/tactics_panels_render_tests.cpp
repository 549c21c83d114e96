// The tactics battle screen's panels laid out at the draw context's own size
// and drawn on the real sprite batch (lavapipe): the attack forecast, the
// command window, the unit panel and the terrain panel, at 640 x 360 with
// texts of 12 pixels and at 1280 x 720 with texts of 24, each read back and
// compared with our own golden.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "render/render_test_support.h"
#include "runtime/game2d/ui/rpg_draw_context.h"
#include "runtime/genres/tactics/tactics_texts.h"
#include "runtime/genres/tactics/tactics_ui.h"
#include "runtime/render/render_core.h"
#include "runtime/render/sprite_batch_2d.h"
#include "tests/genres/block_text_render_services.h"
#include "text/golden_image.h"

namespace torvex::tac {
namespace {

// The text size is a string because it goes to SetParam as it is. `golden` names the reference
// image for that size.
struct PanelScreen {
  int width, height;
  const char* text_size;
  const char* golden;
};

class TacticsPanelsRender : public ::testing::TestWithParam<PanelScreen> {};

TEST_P(TacticsPanelsRender, PanelsSitAtTheScreensEdgesAndReadBackAsTheGolden) {
  if (!test::AnyVulkanDevice()) GTEST_SKIP() << "no Vulkan device";
  const PanelScreen screen = GetParam();
  RenderCore core;
  ASSERT_TRUE(core.InitializeOffscreen(screen.width, screen.height));
  {
    // Everything that uses the device lives in this inner block, so the batch and the context are
    // gone before core.Finalize() runs.
    std::unique_ptr<vk2d::ISpriteBatch2D> batch = vk2d::CreateDx12SpriteBatch2D(&core);
    ASSERT_NE(batch, nullptr);
    ASSERT_TRUE(batch->SetTargetSize(screen.width, screen.height));
    testing::BlockTextRenderServices services;
    services.batch = batch.get();
    // Four by four pixels of four bytes each, all 255: an opaque white texture for the services to
    // draw with. Texture id 0 counts as failure.
    const std::vector<std::uint8_t> white(4 * 4 * 4, 255);
    services.white = static_cast<std::uint32_t>(batch->CreateTexture(white.data(), 4, 4, true));
    ASSERT_NE(services.white, 0u);
    // The context is given the address of this pointer, not of the services, so the pointer has to
    // stay in scope as long as the context is used.
    IRpgDrawServices* place = &services;
    Game2DRpgDrawContext context(&place);
    context.SetSize(screen.width, screen.height);

    TacticsUi ui;
    ASSERT_TRUE(ui.SetParam("font_size", screen.text_size));
    TacticsAttackPreview numbers;
    numbers.valid = true;
    numbers.hit = 0.88;
    numbers.damage = 16;
    numbers.crit = 0.03;
    numbers.counter = true;
    numbers.counter_hit = 0.82;
    ui.preview.Show("Yu", "Slime", numbers, 40, 40, 12, 20);
    ui.command_window.Open({kTacCommandAttack, kTacCommandSkill, kTacCommandWait});
    TacticsUnitInfo unit;
    unit.name = "Yu";
    unit.class_name = "Fighter";
    unit.hp = unit.hp_max = 40;
    unit.move = 5;
    ui.unit_panel.Show(unit);
    ui.terrain_panel.Show({"Plain", 0, 10, 1, 0});
    // One large animation step for each window comes before drawing, so that the image does not
    // depend on frame timing.
    for (UiWindow* window : {&ui.preview.window, &ui.command_window.window, &ui.unit_panel.window,
                             &ui.terrain_panel.window}) {
      window->Animate(1.0f);
    }
    // Order matters here: old commands are cleared, Draw records new ones, the canvases are
    // uploaded before the batch begins, and Submit has to fall between Begin and End.
    context.ClearCommands();
    ui.Draw(&context, false);
    context.UploadCanvases();
    batch->Begin(0xFF000000u);
    batch->SetView({});
    context.Submit(batch.get());
    batch->End();

    // The forecast centred 16 pixels below the top, the commands 16 pixels
    // from the right, the unit and terrain panels in the bottom corners.
    const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
    // Positions are read after Draw has laid the panels out. The margin stays 16 at both sizes
    // although the text doubles: the command window's right edge is at 624 of 640 and at 1264 of
    // 1280.
    EXPECT_FLOAT_EQ(ui.preview.window.x, (w - ui.preview.window.width) / 2);
    EXPECT_FLOAT_EQ(ui.preview.window.y, 16);
    EXPECT_FLOAT_EQ(ui.command_window.window.x + ui.command_window.window.width, w - 16);
    EXPECT_FLOAT_EQ(ui.unit_panel.window.x, 16);
    EXPECT_FLOAT_EQ(ui.unit_panel.window.y + ui.unit_panel.window.height, h - 16);
    EXPECT_FLOAT_EQ(ui.terrain_panel.window.x + ui.terrain_panel.window.width, w - 16);
    EXPECT_FLOAT_EQ(ui.terrain_panel.window.y + ui.terrain_panel.window.height, h - 16);

    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(vk2d::ReadSpriteBatchOutputForTest(batch.get(), &pixels));
    ImageBgra frame;
    frame.width = screen.width;
    frame.height = screen.height;
    frame.stride = screen.width * 4;
    frame.pixels = pixels;
    // Every fourth byte from index 3 is alpha. It is set to 255 so that the comparison rests on
    // colour alone.
    for (std::size_t i = 3; i < frame.pixels.size(); i += 4) frame.pixels[i] = 255;
    const std::string data = TORVEX_GENRES_DATA_DIR;
    const std::string diff = TORVEX_GENRES_DIFF_DIR;
    EXPECT_TRUE(MatchesGoldenIn(frame, data, diff, screen.golden));
    // The same frame moved by one pixel must not match, which shows that the comparison is strict
    // enough to notice a small shift. This is left out while goldens are being updated, and its
    // difference image goes to a folder of its own.
    if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
      EXPECT_FALSE(MatchesGoldenIn(MovedRightByOnePixel(frame), data, diff + "/altered", screen.golden));
    }
    // Cached texts are released through the context while it and the batch still exist. The
    // validation count is read afterwards, so messages caused by the release are counted as well.
    ui.text_cache.ReleaseAll(&context);
    EXPECT_EQ(core.GetDevice()->ValidationMessageCount(), 0u);
  }
  core.Finalize();
}

INSTANTIATE_TEST_SUITE_P(Sizes, TacticsPanelsRender,
                         ::testing::Values(PanelScreen{640, 360, "12", "tactics_panels_640x360"},
                                           PanelScreen{1280, 720, "24", "tactics_panels_1280x720"}),
                         [](const ::testing::TestParamInfo<PanelScreen>& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // suffixes, so the size is joined with an x, as in 640x360.
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace torvex::tac
