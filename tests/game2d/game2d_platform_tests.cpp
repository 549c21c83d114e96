// The engine platform of the 2D games: images and text files of the game's
// data found on disk and in a pack, with and without their data folder, and
// the process-wide sound-effect player.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/image_test_util.h"
#include "platform/image_codec.h"
#include "runtime/game2d/input/frame_driver.h"
#include "runtime/game2d/platform/game2d_platform.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/storage/storage_resolver.h"
#include "storage/storage_test_util.h"

namespace torvex {
namespace {

// A 2 x 1 PNG: opaque red-ish, then half-transparent blue-ish (B G R A in
// memory).
std::vector<std::uint8_t> TwoPixelPng() {
  ImageBgra image;
  image.width = 2;
  image.height = 1;
  image.stride = 8;
  image.pixels = {10, 20, 200, 255, 220, 30, 40, 128};
  std::vector<std::uint8_t> png;
  EXPECT_TRUE(EncodePng(image, &png));
  return png;
}

class Game2DPlatformFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetStorage();
    ResetExtensionsOfKinds();
    StorageResolver::Instance().SetBaseDir(m_dir.path());
  }
  void TearDown() override {
    testing::ResetStorage();
    ResetExtensionsOfKinds();
  }
  testing::TempDir m_dir;
  game2d::Game2DPlatformWin& m_platform = game2d::GetGame2DPlatform();
};

TEST_F(Game2DPlatformFilesTest, ImagesComeAsRgbaAndDottedNamesAreTakenAsWritten) {
  m_dir.Write("chara/hero.png", TwoPixelPng());
  m_dir.Write("v1.b.png", TwoPixelPng());
  std::vector<std::uint8_t> pixels;
  std::int32_t width = -1, height = -1;
  for (const char* name : {"data2/chara/hero", "chara/hero", "data2\\chara\\hero.png"}) {
    ASSERT_TRUE(m_platform.LoadImageFile(name, &pixels, &width, &height)) << name;
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{200, 20, 10, 255, 40, 30, 220, 128})) << name;
  }
  EXPECT_EQ(game2d::ResolveGame2DImageName("data2/chara/hero"), "chara/hero");
  // A '.' anywhere: never extended, so v1.b finds nothing beside v1.b.png.
  for (const char* name : {"v1.b", "data0/v1.b", "chara/nobody", ""}) {
    EXPECT_FALSE(m_platform.LoadImageFile(name, &pixels, &width, &height)) << name;
    EXPECT_TRUE(pixels.empty());
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
  }
  m_dir.Write("broken.png", std::string("not a picture"));
  EXPECT_FALSE(m_platform.LoadImageFile("broken", &pixels, &width, &height));

  // The same from a pack.
  testing::TempDir packs;
  ASSERT_TRUE(testing::MountPack(packs.path(), {testing::BytesEntry(u"stage\\boss.png", TwoPixelPng())}));
  ASSERT_TRUE(m_platform.LoadImageFile("data1/stage/boss", &pixels, &width, &height));
  EXPECT_EQ(pixels.size(), 8u);
  EXPECT_EQ(pixels[0], 200);
}

TEST_F(Game2DPlatformFilesTest, TextFilesLoseTheirByteOrderMarkOnly) {
  m_dir.Write("game2d/a.txt", std::string("\xEF\xBB\xBFline\r\nnext"));
  m_dir.Write("game2d/bom.txt", std::string("\xEF\xBB\xBF"));
  m_dir.Write("game2d/plain.txt", std::string("\xEF\xBBx"));
  const std::pair<const char*, const char*> cases[] = {{"game2d/a.txt", "line\r\nnext"},
                                                       {"data3/game2d/a.txt", "line\r\nnext"},
                                                       {"game2d/bom.txt", ""},
                                                       {"game2d/plain.txt", "\xEF\xBBx"}};
  for (const auto& [name, want] : cases) {
    std::string text = "old";
    ASSERT_TRUE(m_platform.ReadTextFile(name, &text)) << name;
    EXPECT_EQ(text, want) << name;
  }
  std::string text = "old";
  EXPECT_FALSE(m_platform.ReadTextFile("game2d/missing.txt", &text));
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(m_platform.ReadTextFile("data/game2d/a.txt", &text)) << "data without digits is a folder";

  testing::TempDir packs;
  ASSERT_TRUE(testing::MountPack(packs.path(), {testing::BytesEntry(u"table\\enemy.csv", {0xEF, 0xBB, 0xBF, 'i', 'd'})}));
  ASSERT_TRUE(m_platform.ReadTextFile("data1/table/enemy.csv", &text));
  EXPECT_EQ(text, "id");
}

TEST(Game2DPlatform, OneSoundEffectPlayerForTheProcess) {
  game2d::Game2DPlatformWin& platform = game2d::GetGame2DPlatform();
  EXPECT_EQ(&platform, &game2d::GetGame2DPlatform());
  game2d::Game2DSePlayerWin* player = platform.SePlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player, platform.SePlayer());
  EXPECT_NE(platform.CreateFrameDriver(), nullptr);
}

}  // namespace
}  // namespace torvex
