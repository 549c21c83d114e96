// The RPG field drawn by its host on the real sprite batch (lavapipe): a
// ground layer of two tiles, a half-faded front layer, the player and an
// NPC as placeholder boxes on their feet, and a fade over it all, read back
// and compared with our own golden.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game2d/sprite_batch_golden.h"
#include "render/render_test_support.h"
#include "runtime/game2d/game2d_log.h"
#include "runtime/genres/rpg/game2d_rpg_host.h"
#include "runtime/genres/rpg/rpg_state.h"
#include "runtime/render/render_core.h"

namespace torvex::game2d {
namespace {

// A 32 x 16 tileset: tile 1 dark teal with a light top-left quarter, tile
// 2 orange.
std::vector<std::uint8_t> RpgRenderTiles() {
  // Every byte starts at 255 and the loop below writes only the first three of each pixel, so the
  // fourth, alpha, stays opaque.
  std::vector<std::uint8_t> rgba(32 * 16 * 4, 255);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 32; ++x) {
      std::uint8_t* p = &rgba[static_cast<std::size_t>((y * 32 + x) * 4)];
      // The light corner belongs to the first tile alone and is off centre, so a flipped or
      // shifted tile shows up in the picture. For example x=3, y=3 gives 150, 200, 190, while
      // x=19, y=3 is in the second tile and gives 240, 140, 30.
      const bool second = x >= 16, corner = !second && x < 8 && y < 8;
      p[0] = second ? 240 : corner ? 150 : 20;
      p[1] = second ? 140 : corner ? 200 : 90;
      p[2] = second ? 30 : corner ? 190 : 100;
    }
  }
  return rgba;
}

// The host's services over one real batch: the tileset as map image 1,
// a plain white texture, and its draw services for the scenes.
class RpgRenderServices final : public IGame2DRpgServices, public IRpgDrawServices {
 public:
  explicit RpgRenderServices(vk2d::ISpriteBatch2D* batch) : m_batch(batch) {
    const std::vector<std::uint8_t> tiles = RpgRenderTiles();
    m_tiles = static_cast<std::uint32_t>(batch->CreateTexture(tiles.data(), 32, 16, false));
    const std::vector<std::uint8_t> white(4 * 4 * 4, 255);
    m_white = static_cast<std::uint32_t>(batch->CreateTexture(white.data(), 4, 4, false));
  }
  // A texture id of 0 counts as a failed upload, so the test asks this before it draws.
  bool Ready() const { return m_tiles != 0 && m_white != 0; }

  bool ReadDataText(const std::string&, std::string& text) override {
    text.clear();
    return false;
  }
  // Sheet 1 is the number LoadMapImage hands out below; the two must agree or the map's tiles find
  // no texture.
  std::uint32_t SheetTexture(std::int32_t sheet) override { return sheet == 1 ? m_tiles : 0; }
  std::int32_t SheetGeneration() override { return 0; }
  float ShakeScale() override { return 1; }
  std::int32_t TextureGeneration() override { return 0; }
  bool ReadConfigInt(const std::string&, std::int32_t&) override { return false; }
  // Every path gets the same image, whose reported size has to match the 32 x 16 upload: at 16
  // pixels a tile that makes exactly the two tiles the map uses.
  std::int32_t LoadMapImage(const std::string&, bool, std::int32_t* width, std::int32_t* height) override {
    *width = 32;
    *height = 16;
    return 1;
  }
  std::int32_t FindSheetFrame(const std::string&) override { return 0; }
  // No image is ever resolved, which is what makes the player and the NPC fall back to placeholder
  // boxes.
  bool ResolveSprite(std::int32_t, double, float, float, float, float, vk2d::SpriteInstance2D*,
                     std::uint32_t*) override {
    return false;
  }
  std::uint32_t WhiteTexture(float rect[4]) override {
    rect[0] = rect[1] = 0.45f;
    rect[2] = rect[3] = 0.55f;
    return m_white;
  }
  // The same object answers both interfaces, so the host and the scenes draw into one batch.
  IRpgDrawServices* UiDrawServices() override { return this; }
  // What the scenes' draw context asks.
  bool RasterizeText(std::string_view, std::int32_t, std::vector<std::uint8_t>* pixels, std::int32_t* width,
                     std::int32_t* height) override {
    pixels->clear();
    *width = *height = 0;
    return false;
  }
  vk2d::ISpriteBatch2D* SpriteBatch() override { return m_batch; }
  std::int32_t FindSheetFrame(std::string_view) override { return 0; }
  bool ResolveSprite(std::int32_t, float, float, float, float, float, vk2d::SpriteInstance2D*,
                     std::uint32_t*) override {
    return false;
  }
  using IGame2DRpgServices::PlaySe;
  // Declaring this overload would hide the PlaySe inherited from IGame2DRpgServices; the using
  // line above keeps it visible.
  void PlaySe(std::string_view) override {}

 private:
  // Borrowed, not owned: the batch has to outlive this object, and the test declares it first for
  // that.
  vk2d::ISpriteBatch2D* m_batch;
  std::uint32_t m_tiles = 0, m_white = 0;
};

void RpgRenderQuietLog(const char*) {}

// The map is 64 x 48 pixels, as wide as the 64 x 40 view and 8 pixels taller. The roof puts tile 2
// in the last column of the upper two rows, so its half-faded orange blends over ground tile 1
// there. Both characters stand at y 32, the bottom edge of the only open row.
constexpr const char* kRpgRenderMap =
    "tmap 1\nsize 4 3 tile 16 16\n[tileset t]\nimage t.png\nend\n"
    "[layer ground]\ntileset t\ndata csv\n1,1,1,1\n1,2,2,1\n1,1,1,1\nend\n"
    "[layer roof]\ntileset t\nz front\nalpha 0.5\ndata csv\n0,0,0,2\n0,0,0,2\n0,0,0,0\nend\n"
    "[collision]\ndata csv\n1,1,1,1\n1,0,0,1\n1,1,1,1\nend\n"
    "[objects]\nplayer_start 24 32\nnpc guard 40 32\nend\n";

TEST(RpgFieldRender, TileLayersCharactersAndTheFadeReadBackAsTheGolden) {
  if (!test::AnyVulkanDevice()) GTEST_SKIP() << "no Vulkan device";
  SetGame2DLogSink(&RpgRenderQuietLog);
  // The state is one instance shared by the whole process, so it is emptied before the run and
  // again at the end.
  rpg::RpgState::Instance().Clear();
  RenderCore core;
  ASSERT_TRUE(core.InitializeOffscreen(64, 36));
  {
    // The inner block destroys the host, the services and the batch before core.Finalize() takes
    // down the device they use.
    std::unique_ptr<vk2d::ISpriteBatch2D> batch = vk2d::CreateDx12SpriteBatch2D(&core);
    ASSERT_NE(batch, nullptr);
    // The target, the host's view and the golden comparison all use 64 x 40 and have to change
    // together.
    ASSERT_TRUE(batch->SetTargetSize(64, 40));
    RpgRenderServices services(batch.get());
    ASSERT_TRUE(services.Ready());
    Game2DRpgHost host;
    host.SetServices(&services);
    host.Begin(64, 40);
    std::string error;
    ASSERT_TRUE(host.LoadMapText("yard", kRpgRenderMap, {}, &error)) << error;
    // The fade is set by hand and no update runs, so the frame catches it at 0.0625 / 0.25, a
    // quarter of its way, on every run.
    host.fadeMode = 1;
    host.fadeSeconds = 0.25f;
    host.fadeElapsed = 0.0625f;

    batch->Begin(0xFF201008u);
    host.DrawFrame(*batch, 1, 1, 1, 0, 0);
    batch->End();

    testing::ExpectSpriteBatchMatchesGolden(batch.get(), 64, 40, std::string(TORVEX_GENRES_DATA_DIR) + "/render",
                                            std::string(TORVEX_GENRES_DIFF_DIR), "rpg_field");
    // Asked after the readback, so messages raised by drawing and by reading back both count.
    EXPECT_EQ(core.GetDevice()->ValidationMessageCount(), 0u);
  }
  core.Finalize();
  rpg::RpgState::Instance().Clear();
  SetGame2DLogSink(nullptr);
  ResetGame2DLogForTest();
}

}  // namespace
}  // namespace torvex::game2d
