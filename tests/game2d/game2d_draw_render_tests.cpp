// The 2D host's drawing routines on the real sprite batch (lavapipe): a
// sheet's frames tiled as a background, a boss bar from the soft disc and
// a touch button, read back and compared with our own golden; a platform
// run's last frame; the sample's RPG town under the debug view; and a free
// game's debug view over a scaled object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "game2d/doubled_box_fixture.h"
#include "game2d/picture_platform_stub.h"
#include "game2d/platform_kill_fixture.h"
#include "game2d/sample_script_texts.h"
#include "game2d/scripted_game2d_platform.h"
#include "game2d/sprite_batch_golden.h"
#include "platform/image_codec.h"
#include "render/render_test_support.h"
#include "runtime/core/pcg32.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/game2d/input/touch_pad.h"
#include "runtime/game2d/modes/platform_mode_host.h"
#include "runtime/game2d/worlds/platform_world.h"
#include "runtime/game2d/sprites/sheet_list.h"
#include "runtime/game2d/sprites/sprite_drawing.h"
#include "runtime/game2d/tools/debug_overlay.h"
#include "runtime/genres/genre_host_set.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/render/render_core.h"

namespace torvex {
namespace {

// An 8 x 4 picture: a red square beside a green one with a blue corner.
testing::PicturePlatformStub::Picture TwoSquares() {
  testing::PicturePlatformStub::Picture picture{8, 4, std::vector<std::uint8_t>(8 * 4 * 4, 255)};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 8; ++x) {
      std::uint8_t* p = &picture.rgba[static_cast<std::size_t>((y * 8 + x) * 4)];
      const bool corner = x >= 4 && x < 6 && y < 2;
      p[0] = x < 4 ? 220 : 30;
      p[1] = x < 4 ? 40 : corner ? 60 : 200;
      p[2] = corner ? 230 : 40;
    }
  }
  return picture;
}

TEST(Game2DDrawRender, BackgroundTilesBossBarAndTouchButtonReadBackAsTheGolden) {
  if (!test::AnyVulkanDevice()) GTEST_SKIP() << "no Vulkan device";
  RenderCore core;
  ASSERT_TRUE(core.InitializeOffscreen(64, 36));
  {
    std::unique_ptr<vk2d::ISpriteBatch2D> batch = vk2d::CreateDx12SpriteBatch2D(&core);
    ASSERT_NE(batch, nullptr);
    ASSERT_TRUE(batch->SetTargetSize(48, 32));
    testing::PicturePlatformStub platform;
    platform.pictures["tiles.png"] = TwoSquares();
    platform.files["tiles.png.txt"] = "filter point\nrect red 0 0 4 4\nrect green 4 0 4 4\n";
    Game2DSheetList sheets;
    sheets.SetSources(&platform, nullptr);
    std::string error;
    ASSERT_TRUE(sheets.LoadAtlas("tiles", "tiles.png", "", batch.get(), &error)) << error;
    const std::vector<std::uint8_t> disc = MakeDiscPixels();
    const int disc_texture = batch->CreateTexture(disc.data(), kDiscSize, kDiscSize, false);
    ASSERT_NE(disc_texture, 0);
    const DrawTools2D tools{batch.get(), &sheets, static_cast<std::uint32_t>(disc_texture)};
    WellKnownSprites2D sprites;
    sprites.Refresh(sheets);

    batch->Begin(0xFF201008u);
    batch->SetView({});
    // The green tile over the screen, scrolled 2 px right; a boss at 20 of
    // 100 hit points; one touch button from the disc.
    const BackgroundTile2D layers[] = {{sheets.FindSheetFrame("green"), 1.0f}};
    DrawBackgroundLayers2D(tools, layers, 0, 0, -2, 0, 48, 32);
    const BossBarSource2D boss[] = {{20, 100}};
    DrawBossBars2D(tools, sprites, boss, 48);
    TouchPad2D pad;
    pad.enabled = true;
    pad.SetLayoutSize(48, 32);
    pad.SetStick(-100, -100, 1);
    pad.AddButton({"a", 7, 36, 24, 6});
    DrawTouchControls2D(tools, sprites, pad);
    vk2d::SpriteInstance2D red;
    std::uint32_t texture = 0;
    ASSERT_TRUE(ResolveSprite2D(sheets, sheets.FindSheetFrame("tiles:red"), 0, 10, 24, 0, 2, &red, &texture));
    batch->Draw(6, static_cast<int>(texture), 0, red);
    batch->End();

    testing::ExpectSpriteBatchMatchesGolden(batch.get(), 48, 32, TORVEX_GAME2D_TEST_DATA_DIR, TORVEX_GAME2D_DIFF_DIR,
                                            "draw_routines");
    EXPECT_EQ(core.GetDevice()->ValidationMessageCount(), 0u);
  }
  core.Finalize();
}

// The scripted platform of the host's tests with the real sprite batch, so
// that the host's frames are drawn on the device.
class RealBatchPlatform : public testing::ScriptedPlatform {
 public:
  explicit RealBatchPlatform(RenderCore* core) : m_core(core) {}
  std::unique_ptr<vk2d::ISpriteBatch2D> CreateSpriteBatch() override {
    std::unique_ptr<vk2d::ISpriteBatch2D> batch = vk2d::CreateDx12SpriteBatch2D(m_core);
    real = batch.get();
    return batch;
  }
  void DestroySpriteBatch(std::unique_ptr<vk2d::ISpriteBatch2D> batch) override { m_ended.push_back(std::move(batch)); }
  vk2d::ISpriteBatch2D* real = nullptr;

 private:
  RenderCore* m_core;
  std::vector<std::unique_ptr<vk2d::ISpriteBatch2D>> m_ended;
};

// The last frame of a platform run as the player sees it: a shot of the
// player's flying right and an enemy's flying left, and the spark burst of
// a kill a few frames before, read back from the device.
TEST(Game2DDrawRender, APlatformRunsLastFrameShowsItsShotsAndTheSparksOfAKill) {
  if (!test::AnyVulkanDevice()) GTEST_SKIP() << "no Vulkan device";
  RenderCore core;
  ASSERT_TRUE(core.InitializeOffscreen(64, 36));
  {
    SetGame2DLogSink([](const char*) {});
    RealBatchPlatform platform(&core);
    Game2DHost& host = Game2DHost::Instance();
    host.SetPlatform(&platform);
    host.End();
    host.InstallModeSteps();
    ASSERT_TRUE(host.BeginMode(80, 45, 60, kGame2DPlatform));
    platform.images = {{"fx.png", {32, 16}}};
    platform.files["fx.png.txt"] = "filter point\nrect spark 0 0 8 4\nrect shot 8 0 2 3\n";
    std::string error;
    ASSERT_TRUE(host.LoadAtlas("fx", "fx.png", "", &error)) << error;
    PlatformWorld2D& world = host.PlatformHost().world;
    // A new game keeps the world's generator: the sparks fly as in the
    // first game of a process.
    world.generator = Pcg32{};
    const testing::PlatformKillFixture made = testing::PrepareShotAndSlime(host, world, 40, 20);
    const std::int32_t type = made.shotType, id = made.slimeId;
    ASSERT_GE(type, 0);
    ASSERT_GT(id, 0);
    std::vector<testing::ScriptedDriver::Frame> frames(10);
    frames[6].action = [&world, type, id] {
      world.KillById(id, true);
      world.bullets.Spawn({type, 10, 30, 0, 30, 1, 0});
      world.bullets.Spawn({type, 70, 30, 180, 30, 3, 0});
    };
    platform.next_frames = frames;
    host.Run(0);
    ASSERT_NE(platform.real, nullptr);
    testing::ExpectSpriteBatchMatchesGolden(platform.real, 80, 45, TORVEX_GAME2D_TEST_DATA_DIR,
                                            TORVEX_GAME2D_DIFF_DIR, "platform_shots_and_sparks");
    EXPECT_EQ(core.GetDevice()->ValidationMessageCount(), 0u);
    for (Game2DModeKind kind = 0; kind < 5; ++kind) host.SetModeStep(kind, {});
    host.End();
    host.SetPlatform(nullptr);
    ResetGame2DLogForTest();
  }
  core.Finalize();
}

// The real batch over the sample game's pictures, decoded.
class SampleGamePlatform final : public RealBatchPlatform {
 public:
  using RealBatchPlatform::RealBatchPlatform;
  bool LoadImageFile(const std::string& name, std::vector<std::uint8_t>* pixels, std::int32_t* width,
                     std::int32_t* height) override {
    reads.push_back("image " + name);
    ImageBgra image;
    if (!EnsureImageCodecs() ||
        DecodeImageFile(std::string(TORVEX_SAMPLE_DIR) + "/" + name, &image) != ImageCodecStatus::kOk) {
      return false;
    }
    pixels->clear();
    for (int y = 0; y < image.height; ++y) {
      const std::uint8_t* row = &image.pixels[static_cast<std::size_t>(y * image.stride)];
      for (int x = 0; x < image.width; ++x) {
        const std::uint8_t* bgra = row + x * 4;
        pixels->insert(pixels->end(), {bgra[2], bgra[1], bgra[0], bgra[3]});
      }
    }
    *width = image.width;
    *height = image.height;
    return true;
  }
};

bool RenderTestsAllowTools() { return true; }

// The process's host on the platform with the author tools allowed, as a
// run that plays frames needs it.
Game2DHost& OpenToolsHost(RealBatchPlatform& platform) {
  SetGame2DLogSink([](const char*) {});
  ::setenv("TORVEX_G2D_DEBUG", "1", 1);
  Game2DHost& host = Game2DHost::Instance();
  host.SetPlatform(&platform);
  host.End();
  host.InstallModeSteps();
  host.SetDeveloperGate(&RenderTestsAllowTools);
  return host;
}

// Shuts the debug overlay that F9 opened and gives the host back as a
// fresh process has it.
void CloseToolsHost(Game2DHost& host) {
  Game2DDebugOverlay& overlay = host.DebugOverlay();
  overlay.HandleKeys({}, 0.016);
  overlay.HandleKeys({true, false, false, 0, 0}, 0.016);
  overlay.HandleKeys({}, 0.016);
  EXPECT_FALSE(overlay.IsVisible());
  for (Game2DModeKind kind = 0; kind < 5; ++kind) host.SetModeStep(kind, {});
  host.End();
  host.AttachGenreHosts(nullptr, nullptr);
  host.SetDeveloperGate(nullptr);
  host.SetTextSource(nullptr);
  host.SetPlatform(nullptr);
  ResetGame2DLogForTest();
}

// The sample's town with the author tools on, F9 pressed in the run and the
// pointer on the west wall: over the town's tiles every wall cell is
// tinted, the elder and the player stand in their boxes, the pointer's
// cell is outlined, and the lines count the elder and name the wall's code.
TEST(Game2DDrawRender, TheSampleTownsDebugViewTintsItsWallsAndBoxesTheElder) {
  if (!test::AnyVulkanDevice()) GTEST_SKIP() << "no Vulkan device";
  RenderCore core;
  ASSERT_TRUE(core.InitializeOffscreen(64, 36));
  {
    rpg::RpgState::Instance().Clear();
    SampleGamePlatform platform(&core);
    Game2DHost& host = OpenToolsHost(platform);
    testing::SampleScriptTexts texts;
    host.SetTextSource(&texts);
    GenreHostSet genres;
    host.AttachGenreHosts(&genres.rpg, &genres.tactics);
    ASSERT_TRUE(host.BeginMode(256, 144, 60, kGame2DRpg));
    std::string error;
    ASSERT_TRUE(host.LoadMap("town", "", &error)) << error << ::testing::PrintToString(platform.reads);
    // F9 down in the second frame (the first one's keys are held from
    // before the run); the mouse (in design pixels, five to a game pixel)
    // on the wall cell 0,3 all along.
    std::vector<testing::ScriptedDriver::Frame> frames(8);
    for (testing::ScriptedDriver::Frame& frame : frames) {
      frame.input.mouseX = 5 * 40;
      frame.input.mouseY = 5 * 56;
      frame.input.mouseInside = 1;
    }
    constexpr int kF9 = 0x78;
    frames[1].input.keys[kF9] = 1;
    platform.next_frames = frames;
    host.Run(0);
    Game2DDebugOverlay& overlay = host.DebugOverlay();
    ASSERT_TRUE(overlay.IsVisible());
    const std::vector<std::string>& lines = overlay.StatusLines();
    for (const char* line : {"マップ town・主人公 5,6・NPC 1（動く 0）", "升 0,3 当たり 1"}) {
      EXPECT_TRUE(std::find(lines.begin(), lines.end(), line) != lines.end())
          << line << ::testing::PrintToString(lines);
    }
    ASSERT_NE(platform.real, nullptr);
    testing::ExpectSpriteBatchMatchesGolden(platform.real, 256, 144, TORVEX_GAME2D_TEST_DATA_DIR,
                                            TORVEX_GAME2D_DIFF_DIR, "rpg_town_debug_view");
    EXPECT_EQ(core.GetDevice()->ValidationMessageCount(), 0u);
    CloseToolsHost(host);
    rpg::RpgState::Instance().Clear();
  }
  core.Finalize();
}

// A free game of 1280 x 720 (a game pixel to a design pixel) with the
// author tools on, F9 pressed in the run and the mouse at (320, 340) over a
// 100 x 100 box anchored at its middle and drawn twice as large at
// (400, 420): read back from the device, the box fills 300..500 x
// 320..520, its green outline runs along those edges and the yellow one
// of the object under the pointer 2 pixels outside them; the lines name
// it, and a real click there in the next run is its tap.
TEST(Game2DDrawRender, TheFreeModesDebugViewOutlinesAScaledObjectWhereItIsDrawnAndTapped) {
  if (!test::AnyVulkanDevice()) GTEST_SKIP() << "no Vulkan device";
  RenderCore core;
  ASSERT_TRUE(core.InitializeOffscreen(64, 36));
  {
    RealBatchPlatform platform(&core);
    Game2DHost& host = OpenToolsHost(platform);
    ASSERT_TRUE(host.BeginMode(1280, 720, 60, kGame2DFree));
    ASSERT_NO_FATAL_FAILURE(testing::AddDoubledBox(host, "big", 400, 420, 100));
    // Eight frames with the mouse over the box (F9 down in the second; the
    // first one's keys are held from before the run), then, once the last
    // of them is read back, the left button down three frames and up.
    std::vector<testing::ScriptedDriver::Frame> frames(14);
    for (testing::ScriptedDriver::Frame& frame : frames) {
      frame.input.mouseX = 320;
      frame.input.mouseY = 340;
      frame.input.mouseInside = 1;
    }
    constexpr int kF9 = 0x78;
    frames[1].input.keys[kF9] = 1;
    for (int i = 9; i < 12; ++i) frames[i].input.keys[1] = 1;
    Game2DDebugOverlay& overlay = host.DebugOverlay();
    std::vector<std::string> lines;
    std::vector<std::uint8_t> pixels;
    frames[8].action = [&] {
      lines = overlay.StatusLines();
      ASSERT_NE(platform.real, nullptr);
      ASSERT_TRUE(vk2d::ReadSpriteBatchOutputForTest(platform.real, &pixels));
    };
    platform.next_frames = frames;
    EXPECT_EQ(host.Run(0), "tap:big") << "the click where the view points";
    ASSERT_TRUE(overlay.IsVisible());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "指の下: big"), lines.end()) << ::testing::PrintToString(lines);
    ASSERT_EQ(pixels.size(), 1280u * 720u * 4u);
    // Blue, green and red at a point, as the frame holds them.
    const auto at = [&pixels](int x, int y) {
      const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * 1280 + static_cast<std::size_t>(x)) * 4];
      return std::vector<int>{p[0], p[1], p[2]};
    };
    const std::vector<int> box = {0xA0, 0x40, 0x20}, green = {0x40, 0xFF, 0x40}, yellow = {0x00, 0xFF, 0xFF};
    const std::vector<int> black = at(5, 700);
    const struct {
      int x, y;
      const std::vector<int>& want;
      const char* what;
    } points[] = {
        {301, 421, box, "inside the drawn box's left edge"},
        {350, 421, box, "where an unscaled anchor's outline would run"},
        {297, 421, black, "left of the outlines"},
        {300, 421, green, "the outline's left edge"},
        {499, 421, green, "the outline's right edge"},
        {401, 320, green, "the outline's top edge"},
        {401, 519, green, "the outline's bottom edge"},
        {298, 421, yellow, "the pointer's object, left"},
        {501, 421, yellow, "the pointer's object, right"},
        {401, 521, yellow, "the pointer's object, below"},
        {549, 421, black, "where an unscaled anchor's outline would end"},
    };
    for (const auto& p : points) EXPECT_EQ(at(p.x, p.y), p.want) << p.what << " at " << p.x << "," << p.y;
    EXPECT_EQ(core.GetDevice()->ValidationMessageCount(), 0u);
    CloseToolsHost(host);
  }
  core.Finalize();
}

}  // namespace
}  // namespace torvex
