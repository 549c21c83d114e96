// The RPG battle screen drawn through the host's draw context onto the real
// sprite batch (lavapipe): a small battle with the target cursor on the
// first slime, the command menu open and a number rising over a member who
// was hit, read back and compared with our own golden.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "render/render_test_support.h"
#include "rpg_battle_test_game.h"
#include "tests/genres/block_text_render_services.h"
#include "runtime/game2d/ui/rpg_draw_context.h"
#include "runtime/genres/rpg/rpg_battle_screen.h"
#include "runtime/render/render_core.h"
#include "runtime/render/sprite_batch_2d.h"
#include "text/golden_image.h"

namespace torvex::rpg {
namespace {

// Steps a battle screen to enemy targeting, starts one damage event, then draws that single frame
// offscreen and compares the pixels read back with a stored image. The order matters: the context
// gets its white texture and size before the first update, and the batch goes out of scope before
// the core is finalized. The helper builds a frame's input from trigger bits alone and leaves the
// other fields at their defaults.
UiInputState BattleRenderKeys(std::uint32_t bits) {
  UiInputState input;
  input.triggers = bits;
  return input;
}

TEST(RpgBattleRender, ASmallBattleReadsBackAsTheGolden) {
  if (!test::AnyVulkanDevice()) GTEST_SKIP() << "no Vulkan device";
  constexpr int kWidth = 480, kHeight = 270;
  RenderCore core;
  ASSERT_TRUE(core.InitializeOffscreen(kWidth, kHeight));
  {
    std::unique_ptr<vk2d::ISpriteBatch2D> batch = vk2d::CreateDx12SpriteBatch2D(&core);
    ASSERT_NE(batch, nullptr);
    ASSERT_TRUE(batch->SetTargetSize(kWidth, kHeight));
    testing::BlockTextRenderServices services;
    services.batch = batch.get();
    const std::vector<std::uint8_t> white(4 * 4 * 4, 255);
    services.white = static_cast<std::uint32_t>(batch->CreateTexture(white.data(), 4, 4, true));
    ASSERT_NE(services.white, 0u);
    IRpgDrawServices* place = &services;
    Game2DRpgDrawContext context(&place);
    context.SetSize(kWidth, kHeight);

    RpgDatabase db = testing_battle::ScreenBattleDatabase();
    RpgState state;
    testing_battle::ScreenBattleParty(db, &state);
    RpgBattleCore battle;
    std::string error;
    ASSERT_TRUE(battle.Setup(db, state, "pair", true, 5, &error)) << error;
    // Member 1 is felled after Setup and before Begin, so the screen shows a fallen member from
    // its first frame without a turn being run.
    battle.party[1].hp = 0;
    RpgBattleScreen screen;
    screen.SetTextSize(10);
    screen.Begin(&db, &battle, "");
    screen.Update(BattleRenderKeys(0), 0.2f, &context);
    screen.BeginActorInput(0);
    screen.Update(BattleRenderKeys(0), 0.2f, &context);
    screen.Update(BattleRenderKeys(kUiNavConfirm), 0.05f, &context);  // attack: the first slime
    ASSERT_EQ(screen.state, RpgBattleScreenState::TargetEnemy);
    RpgBattleEvent hit;
    hit.kind = kRpgEventDamage;
    hit.bSide = 0;
    hit.bIndex = 0;
    hit.amount = 37;
    // Queued only once targeting is reached, because a decide pressed while an event is playing
    // ends the event instead of reaching the menu.
    screen.PushEvents({hit});
    screen.Update(BattleRenderKeys(0), 0.05f, &context);
    screen.Update(BattleRenderKeys(0), 0.1f, &context);

    UiTextCache cache;
    context.ClearCommands();
    screen.Draw(&context, &cache, 13);
    context.UploadCanvases();
    batch->Begin(0xFF000000u);
    batch->SetView({});
    context.Submit(batch.get());
    batch->End();

    std::vector<std::uint8_t> pixels;
    ASSERT_TRUE(vk2d::ReadSpriteBatchOutputForTest(batch.get(), &pixels));
    ImageBgra frame;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.stride = kWidth * 4;
    frame.pixels = pixels;
    // Index 3 is the first pixel's alpha byte and the step is one pixel, so alpha is opaque
    // everywhere and only colour can differ.
    for (std::size_t i = 3; i < frame.pixels.size(); i += 4) frame.pixels[i] = 255;
    const std::string data = TORVEX_GENRES_DATA_DIR;
    const std::string diff = TORVEX_GENRES_DIFF_DIR;
    EXPECT_TRUE(MatchesGoldenIn(frame, data, diff, "battle_screen"));
    // The same frame moved by one pixel must not match, which shows that the comparison notices so
    // small a change.
    if (std::getenv("TORVEX_UPDATE_GOLDEN") == nullptr) {
      EXPECT_FALSE(MatchesGoldenIn(MovedRightByOnePixel(frame), data, diff + "/altered", "battle_screen"));
    }
    // The cached texts are released while the batch still lives, and before the count is read, so
    // messages from the release count too.
    cache.ReleaseAll(&context);
    EXPECT_EQ(core.GetDevice()->ValidationMessageCount(), 0u);
  }
  core.Finalize();
}

}  // namespace
}  // namespace torvex::rpg
