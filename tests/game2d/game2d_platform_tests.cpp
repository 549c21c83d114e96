// The engine platform of the 2D games: images and text files of the game's
// data found on disk and in a pack, with and without their data folder, and
// the process-wide sound-effect player.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "image/image_test_util.h"
#include "platform/debug_output.h"
#include "platform/image_codec.h"
#include "platform/pump.h"
#include "platform/text_canvas.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/core/localization.h"
#include "runtime/game2d/screen_pick.h"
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

// The picture on the engine's image layers, wired as the program wires it:
// out-of-range layers and texture 0 are refused, the layer shows the
// host's texture without owning it, and a layer the story has taken since
// is left alone.
TEST(Game2DPlatformLayers, AttachDetachAndALayerTheStoryTookBack) {
  game2d::Game2DLayerHooks hooks;
  hooks.show = &ShowGame2DPictureOnLayer;
  hooks.hide = &HideGame2DPictureOnLayer;
  hooks.refresh = &RefreshGame2DPictureOnLayer;
  game2d::SetGame2DLayerHooks(std::move(hooks));
  game2d::Game2DPlatformWin& platform = game2d::GetGame2DPlatform();
  for (auto& layer : GetHostScreen().layers) layer = ImageLayer{};

  EXPECT_FALSE(platform.AttachLayer(20, 7, 320, 180));
  EXPECT_FALSE(platform.AttachLayer(-1, 7, 320, 180));
  EXPECT_FALSE(platform.AttachLayer(3, 0, 320, 180));
  EXPECT_FALSE(GetHostScreen().layers[3].shown);

  DebugCapture capture;
  ImageLayer& five = GetHostScreen().layers[5];
  five.x = 40;
  five.opacity = 0.5f;
  five.moving = true;
  ASSERT_TRUE(platform.AttachLayer(5, 7, 320, 180));
  EXPECT_TRUE(capture.Contains("[Game2D] 層 5 へ載せた（テクスチャ 7 / 320x180）\n"));
  EXPECT_TRUE(five.shown);
  EXPECT_EQ(five.name, "<g2d>");
  EXPECT_EQ(five.texture, 7);
  EXPECT_TRUE(five.textureBorrowed);
  EXPECT_EQ(five.width * 1000 + five.height, 320180);
  EXPECT_EQ(five.x, 0) << "shown afresh";
  EXPECT_EQ(five.opacity, 1.0f);
  EXPECT_FALSE(five.moving);
  platform.DetachLayer(5);
  EXPECT_FALSE(five.shown);
  EXPECT_EQ(five.texture, 0);
  EXPECT_TRUE(five.name.empty());

  // Layer 3 had the picture, then the story showed a background there.
  ASSERT_TRUE(platform.AttachLayer(3, 9, 64, 32));
  ImageLayer& three = GetHostScreen().layers[3];
  three.name = "image/room";
  three.texture = 0;
  three.textureBorrowed = false;
  platform.DetachLayer(3);
  platform.RefreshLayer(3);
  EXPECT_TRUE(three.shown);
  EXPECT_EQ(three.name, "image/room");
  platform.DetachLayer(25);
  three = ImageLayer{};
  game2d::SetGame2DLayerHooks({});
  EXPECT_FALSE(platform.AttachLayer(4, 7, 320, 180)) << "no layers to show on";
}

// Around a run the message window is hidden only when it shows, and only
// then shown again; a defined screen answers the item picked in it.
TEST(Game2DPlatformScreens, SystemUiOffAndOnKeepTheMessageWindowsStateAndScreensAnswerThePick) {
  bool visible = true;
  std::vector<std::string> calls;
  game2d::Game2DScreenHooks hooks;
  hooks.messageWindowVisible = [&visible] { return visible; };
  hooks.showMessageWindow = [&](bool on) {
    visible = on;
    calls.push_back(on ? "show" : "hide");
  };
  hooks.recompose = [&calls] { calls.push_back("recompose"); };
  hooks.showScreen = [&calls](const std::string& name) {
    calls.push_back("screen " + name);
    SetScreenPickIndex(2);
  };
  game2d::SetGame2DScreenHooks(std::move(hooks));
  game2d::Game2DPlatformWin& platform = game2d::GetGame2DPlatform();
  platform.SystemUiOff();
  EXPECT_FALSE(visible);
  platform.SystemUiOn();
  EXPECT_TRUE(visible);
  EXPECT_EQ(calls, (std::vector<std::string>{"hide", "recompose", "show"}));
  calls.clear();
  visible = false;
  platform.SystemUiOff();
  platform.SystemUiOn();
  EXPECT_FALSE(visible) << "hidden by the story: stays hidden";
  EXPECT_EQ(calls, std::vector<std::string>{"recompose"});
  calls.clear();
  SetScreenPickIndex(0);
  EXPECT_EQ(platform.ShowScreen("pause"), 2);
  EXPECT_EQ(calls, std::vector<std::string>{"screen pause"});
  game2d::SetGame2DScreenHooks({});
  SetScreenPickIndex(0);
  EXPECT_EQ(platform.ShowScreen("pause"), 0);

  EXPECT_EQ(platform.Language(), "ja");
  EXPECT_EQ(platform.Localize("g2d.none", "fallback"), "fallback");
  GetLocalization().SetLanguage("en");
  EXPECT_EQ(platform.Language(), "en");
  GetLocalization().SetLanguage("");
}

// Text pixels: the outline measures, white inside a black outline with
// straight alpha, and the cut of a very long text.
class Game2DPlatformTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(InitPump(nullptr, nullptr, &error)) << error;
  }
};

TEST_F(Game2DPlatformTextTest, OneLetterIsWhiteInABlackOutlineAndALongTextIsCut) {
  for (const auto& [size, u, v, pad] : {std::tuple{12, 1.0f, 1, 2}, {6, 1.0f, 1, 2}, {30, 2.5f, 3, 4}}) {
    const OutlinedTextMeasures m = MeasureOutlinedText(size);
    EXPECT_EQ(m.u, u) << size;
    EXPECT_EQ(m.v, v) << size;
    EXPECT_EQ(m.pad, pad) << size;
  }
  game2d::Game2DPlatformWin& platform = game2d::GetGame2DPlatform();
  std::vector<std::uint8_t> pixels;
  std::int32_t width = 0, height = 0;
  ASSERT_TRUE(platform.RasterizeText("W", 12, &pixels, &width, &height));
  // At least the 0.3 em cell with its pad, outline and margins.
  EXPECT_GE(width, static_cast<int>(0.3 * 12 + 2 + 1 + 0.999) + 2);
  EXPECT_GE(height, static_cast<int>(2 + 12 + 0.999) + 2);
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (int x = 0; x < width; ++x) EXPECT_EQ(pixels[static_cast<std::size_t>(x) * 4 + 3], 0) << "the top row is clear";

  // Large enough for whole white pixels: white inside, a black outline
  // around (what is partly transparent is outline, so black).
  ASSERT_TRUE(platform.RasterizeText("W", 48, &pixels, &width, &height));
  int white = 0, black = 0;
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    const std::uint8_t r = pixels[i], g = pixels[i + 1], b = pixels[i + 2], a = pixels[i + 3];
    EXPECT_TRUE(r == g && g == b) << "grey only";
    if (a == 255 && r == 255) ++white;
    if (a == 255 && r == 0) ++black;
    if (a > 0 && a < 255) EXPECT_EQ(r, 0) << "edge at " << i / 4;
  }
  EXPECT_GT(white, 0);
  EXPECT_GT(black, 0);
  EXPECT_FALSE(platform.RasterizeText("", 12, &pixels, &width, &height));
  EXPECT_FALSE(platform.RasterizeText("W", 0, &pixels, &width, &height));
  EXPECT_TRUE(pixels.empty());
  EXPECT_EQ(width + height, 0);

  const std::string long_text(10000, 'W');
  ASSERT_TRUE(platform.RasterizeText(long_text, 12, &pixels, &width, &height));
  EXPECT_EQ(width, 4096);
  EXPECT_LE(height, 4096);
  EXPECT_EQ(pixels.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
}

// The BGM rules over a recording sound system: the same track is not
// started again, a fade starts silent, a stop is at once.
TEST(Game2DPlatformBgm, SameTrackFadesAndStop) {
  for (const auto& [name, track] : {std::pair{"Music/Stage1.ogg", "music/stage1"}, {"music\\stage1", "music/stage1"},
                                    {"stage1|intro", "stage1"}, {"stage1.opus", "stage1"},
                                    {"v1.2/theme", "v1.2/theme"}, {"", ""}}) {
    EXPECT_EQ(game2d::NormalizeBgmName(name), track) << name;
  }
  std::string remembered;
  std::vector<std::string> calls;
  game2d::Game2DBgmHooks hooks;
  hooks.rememberedName = [&remembered] { return remembered; };
  hooks.forgetName = [&] {
    remembered.clear();
    calls.push_back("forget");
  };
  hooks.setLoop = [&calls](bool loop) { calls.push_back(loop ? "loop" : "once"); };
  hooks.startSilent = [&calls] { calls.push_back("silent"); };
  hooks.play = [&](const std::string& name) {
    calls.push_back("play " + name);
    if (name == "missing") return false;
    remembered = name;
    return true;
  };
  hooks.fadeIn = [&calls](std::int32_t ms) { calls.push_back("fade-in " + std::to_string(ms)); };
  hooks.stopPlayer = [&calls] { calls.push_back("stop"); };
  hooks.positionMs = [] { return 1234; };
  hooks.volumeFade = [&calls](std::int32_t v, std::int32_t ms) {
    calls.push_back("volume " + std::to_string(v) + " " + std::to_string(ms));
  };
  game2d::SetGame2DBgmHooks(std::move(hooks));
  game2d::Game2DPlatformWin& platform = game2d::GetGame2DPlatform();

  EXPECT_EQ(platform.BgmPosition(), -1) << "no BGM";
  EXPECT_FALSE(platform.PlayBgm("", 0));
  remembered = "music\\stage1";
  EXPECT_TRUE(platform.PlayBgm("Music/Stage1.ogg", 500));
  EXPECT_TRUE(calls.empty()) << "the playing track goes on";
  EXPECT_EQ(platform.CurrentBgm(), "music\\stage1");
  EXPECT_EQ(platform.BgmPosition(), 1234);

  EXPECT_TRUE(platform.PlayBgm("boss", 0));
  EXPECT_EQ(calls, (std::vector<std::string>{"loop", "play boss"})) << "fade 0 starts at full level";
  calls.clear();
  EXPECT_TRUE(platform.PlayBgm("field", 1000));
  EXPECT_EQ(calls, (std::vector<std::string>{"loop", "silent", "play field", "fade-in 1000"}));
  calls.clear();
  EXPECT_FALSE(platform.PlayBgm("missing", 1000));
  EXPECT_EQ(calls, (std::vector<std::string>{"loop", "silent", "play missing"})) << "no fade after a failed start";
  calls.clear();
  platform.StopBgm(2000);
  EXPECT_EQ(calls, (std::vector<std::string>{"stop", "forget"})) << "at once";
  EXPECT_EQ(platform.CurrentBgm(), "");
  calls.clear();
  platform.SetBgmVolume(150, -5);
  platform.SetBgmVolume(-3, 250);
  EXPECT_EQ(calls, (std::vector<std::string>{"volume 100 0", "volume 0 250"}));
  game2d::SetGame2DBgmHooks({});
  EXPECT_FALSE(platform.PlayBgm("boss", 0));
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
