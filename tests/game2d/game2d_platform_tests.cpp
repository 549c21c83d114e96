// The engine platform of the 2D games: images and text files of the game's
// data found on disk and in a pack, with and without their data folder, and
// the process-wide sound-effect player, over a recording sound system and
// over the real audio engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "image/image_test_util.h"
#include "platform/debug_output.h"
#include "platform/image_codec.h"
#include "platform/audio_mixer.h"
#include "platform/pump.h"
#include "tests/plugin/velaudio/media_tools.h"
#include "platform/text_canvas.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/core/localization.h"
#include "runtime/game2d/screen_pick.h"
#include "runtime/game2d/input/frame_driver.h"
#include "runtime/game2d/platform/game2d_platform.h"
#include "runtime/media/media_folders.h"
#include "runtime/media/quavena/quavena.h"
#include "runtime/render/image/image_loader.h"
#include "runtime/script/game2d_sound_hooks.h"
#include "runtime/storage/storage_resolver.h"
#include "storage/storage_test_util.h"

namespace torvex {
namespace {

// A 2 x 1 PNG: opaque red-ish, then half-transparent blue-ish (B G R A in
// memory).
std::vector<std::uint8_t> TwoPixelPng() {
  // Two pixels of four bytes make the stride 8. The red and blue bytes trade places on loading, so
  // 10, 20, 200 here is expected back as 200, 20, 10 in the tests below.
  ImageBgra image;
  image.width = 2;
  image.height = 1;
  image.stride = 8;
  image.pixels = {10, 20, 200, 255, 220, 30, 40, 128};
  std::vector<std::uint8_t> png;
  // EXPECT and not ASSERT, because a fatal gtest assertion may only be used in a function that
  // returns void.
  EXPECT_TRUE(EncodePng(image, &png));
  return png;
}

// Gives a test an empty game folder on disk. The storage and the platform are process-wide, so
// what one test changes would reach the next without the resets on both sides.
class Game2DPlatformFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::ResetStorage();
    ResetExtensionsOfKinds();
    // Set after the resets, so that nothing they clear can take the new folder away again.
    StorageResolver::Instance().SetBaseDir(m_dir.path());
  }
  void TearDown() override {
    // gtest calls TearDown before it destroys the fixture's members, so the storage is reset while
    // the temp folder still exists.
    testing::ResetStorage();
    ResetExtensionsOfKinds();
  }
  testing::TempDir m_dir;
  // A reference to the process-wide object, not a fresh one for each test.
  game2d::Game2DPlatformWin& m_platform = game2d::GetGame2DPlatform();
};

// Loads one picture under several spellings, then names that must fail, then a damaged file, and
// last an entry of a pack. The outputs are shared by all steps, so a later step starts with what
// the earlier one left.
TEST_F(Game2DPlatformFilesTest, ImagesComeAsRgbaAndDottedNamesAreTakenAsWritten) {
  m_dir.Write("chara/hero.png", TwoPixelPng());
  m_dir.Write("v1.b.png", TwoPixelPng());
  std::vector<std::uint8_t> pixels;
  std::int32_t width = -1, height = -1;
  // Three spellings of one file: with a numbered data folder, which is dropped, without it, and
  // with backslashes and a written extension.
  for (const char* name : {"data2/chara/hero", "chara/hero", "data2\\chara\\hero.png"}) {
    ASSERT_TRUE(m_platform.LoadImageFile(name, &pixels, &width, &height)) << name;
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 1);
    // The second pixel keeps 40, 30, 220 beside its alpha of 128, which shows that the colour is
    // not multiplied by the alpha.
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{200, 20, 10, 255, 40, 30, 220, 128})) << name;
  }
  EXPECT_EQ(game2d::ResolveGame2DImageName("data2/chara/hero"), "chara/hero");
  // A '.' anywhere: never extended, so v1.b finds nothing beside v1.b.png.
  for (const char* name : {"v1.b", "data0/v1.b", "chara/nobody", ""}) {
    // On the first pass the outputs still hold the 2 x 1 picture loaded above, so the checks below
    // prove that a failed load empties them and does not merely leave them alone.
    EXPECT_FALSE(m_platform.LoadImageFile(name, &pixels, &width, &height)) << name;
    EXPECT_TRUE(pixels.empty());
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
  }
  // Here the name does resolve to a file and it is the decoding that fails, a different path from
  // the missing names above.
  m_dir.Write("broken.png", std::string("not a picture"));
  EXPECT_FALSE(m_platform.LoadImageFile("broken", &pixels, &width, &height));

  // The same from a pack.
  testing::TempDir packs;
  // The pack lies in a folder of its own and the disk folder has no stage/boss, so the answer can
  // come from the pack alone. The entry is stored with a backslash and asked for with a slash.
  ASSERT_TRUE(testing::MountPack(packs.path(), {testing::BytesEntry(u"stage\\boss.png", TwoPixelPng())}));
  ASSERT_TRUE(m_platform.LoadImageFile("data1/stage/boss", &pixels, &width, &height));
  // 2 x 1 pixels of 4 bytes are 8 bytes, and the leading 200 is red, so pictures from a pack get
  // the same channel order as those on disk.
  EXPECT_EQ(pixels.size(), 8u);
  EXPECT_EQ(pixels[0], 200);
}

// Reads files with a whole mark, with nothing but a mark and with a broken one, first from disk
// and then from a pack. Line ends must come through untouched, CR LF included.
TEST_F(Game2DPlatformFilesTest, TextFilesLoseTheirByteOrderMarkOnly) {
  m_dir.Write("game2d/a.txt", std::string("\xEF\xBB\xBFline\r\nnext"));
  // A file of just the mark reads as an empty text and still succeeds. The return value is thus
  // what tells an empty file from a missing one.
  m_dir.Write("game2d/bom.txt", std::string("\xEF\xBB\xBF"));
  // The first two bytes of the mark followed by an x are not a mark, so all three bytes stay in
  // the text.
  m_dir.Write("game2d/plain.txt", std::string("\xEF\xBBx"));
  const std::pair<const char*, const char*> cases[] = {{"game2d/a.txt", "line\r\nnext"},
                                                       {"data3/game2d/a.txt", "line\r\nnext"},
                                                       {"game2d/bom.txt", ""},
                                                       {"game2d/plain.txt", "\xEF\xBBx"}};
  for (const auto& [name, want] : cases) {
    // Filled beforehand, to show that reading replaces the text and does not append to it.
    std::string text = "old";
    ASSERT_TRUE(m_platform.ReadTextFile(name, &text)) << name;
    EXPECT_EQ(text, want) << name;
  }
  std::string text = "old";
  // A failed read must clear the caller's text as well; "old" may not survive it.
  EXPECT_FALSE(m_platform.ReadTextFile("game2d/missing.txt", &text));
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(m_platform.ReadTextFile("data/game2d/a.txt", &text)) << "data without digits is a folder";

  testing::TempDir packs;
  // The mark is taken off a pack entry too, so the rule does not depend on where the bytes came
  // from.
  ASSERT_TRUE(testing::MountPack(packs.path(), {testing::BytesEntry(u"table\\enemy.csv", {0xEF, 0xBB, 0xBF, 'i', 'd'})}));
  ASSERT_TRUE(m_platform.ReadTextFile("data1/table/enemy.csv", &text));
  EXPECT_EQ(text, "id");
}

// The picture on the engine's image layers, wired as the program wires it:
// out-of-range layers and texture 0 are refused, the layer shows the
// host's texture without owning it, and a layer the story has taken since
// is left alone.
TEST(Game2DPlatformLayers, AttachDetachAndALayerTheStoryTookBack) {
  // The hooks are the platform's way to the image layers. They are process-wide, so they are taken
  // out again at the end of the test.
  game2d::Game2DLayerHooks hooks;
  hooks.show = &ShowGame2DPictureOnLayer;
  hooks.hide = &HideGame2DPictureOnLayer;
  hooks.refresh = &RefreshGame2DPictureOnLayer;
  game2d::SetGame2DLayerHooks(std::move(hooks));
  game2d::Game2DPlatformWin& platform = game2d::GetGame2DPlatform();
  // The layers belong to the process-wide host screen and may carry leftovers of other tests.
  for (auto& layer : GetHostScreen().layers) layer = ImageLayer{};

  EXPECT_FALSE(platform.AttachLayer(20, 7, 320, 180));
  EXPECT_FALSE(platform.AttachLayer(-1, 7, 320, 180));
  EXPECT_FALSE(platform.AttachLayer(3, 0, 320, 180));
  // A refused call must not have touched the layer either; layer 3 was a valid number with an
  // invalid texture.
  EXPECT_FALSE(GetHostScreen().layers[3].shown);

  DebugCapture capture;
  ImageLayer& five = GetHostScreen().layers[5];
  // Values a story could have left on the layer. Attaching has to wipe them, otherwise the picture
  // would appear shifted, half transparent or still moving.
  five.x = 40;
  five.opacity = 0.5f;
  five.moving = true;
  ASSERT_TRUE(platform.AttachLayer(5, 7, 320, 180));
  EXPECT_TRUE(capture.Contains("[Game2D] 層 5 へ載せた（テクスチャ 7 / 320x180）\n"));
  EXPECT_TRUE(five.shown);
  // This name marks the layer as holding the game's picture. Detaching and refreshing below leave
  // the layer alone once its name, texture and borrowed flag have been changed.
  EXPECT_EQ(five.name, "<g2d>");
  EXPECT_EQ(five.texture, 7);
  EXPECT_TRUE(five.textureBorrowed);
  // Both sizes in one comparison: 320 * 1000 + 180 = 320180.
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
  // Changes the layer directly, as another user of it would, without telling the platform. The
  // shown flag stays true from the attach, so a detach that still acted would be seen by it
  // turning false.
  three.name = "image/room";
  three.texture = 0;
  three.textureBorrowed = false;
  platform.DetachLayer(3);
  platform.RefreshLayer(3);
  EXPECT_TRUE(three.shown);
  EXPECT_EQ(three.name, "image/room");
  // A number out of range is passed over quietly here; there is no result to check.
  platform.DetachLayer(25);
  three = ImageLayer{};
  // With empty hooks the platform refuses a layer and texture that would otherwise be fine.
  game2d::SetGame2DLayerHooks({});
  EXPECT_FALSE(platform.AttachLayer(4, 7, 320, 180)) << "no layers to show on";
}

// Around a run the message window is hidden only when it shows, and only
// then shown again; a defined screen answers the item picked in it.
TEST(Game2DPlatformScreens, SystemUiOffAndOnKeepTheMessageWindowsStateAndScreensAnswerThePick) {
  // Stands in for the message window: the hooks read and write this flag, and calls keeps the
  // order in which they ran. Both are captured by reference, so the hooks must be removed before
  // the test returns.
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
    // The screen hook returns nothing. The picked item travels through the process-wide pick
    // index, which ShowScreen answers once the hook has run.
    SetScreenPickIndex(2);
  };
  game2d::SetGame2DScreenHooks(std::move(hooks));
  game2d::Game2DPlatformWin& platform = game2d::GetGame2DPlatform();
  platform.SystemUiOff();
  EXPECT_FALSE(visible);
  platform.SystemUiOn();
  EXPECT_TRUE(visible);
  // The off and on pair redraws the screen once, and the window is back only after that.
  EXPECT_EQ(calls, (std::vector<std::string>{"hide", "recompose", "show"}));
  calls.clear();
  // Now the window is hidden before the run begins. The platform has to remember that from
  // SystemUiOff, since at SystemUiOn the window looks hidden in both cases.
  visible = false;
  platform.SystemUiOff();
  platform.SystemUiOn();
  EXPECT_FALSE(visible) << "hidden by the story: stays hidden";
  EXPECT_EQ(calls, std::vector<std::string>{"recompose"});
  calls.clear();
  // Set to 0 first, so that the 2 can only have come from the hook.
  SetScreenPickIndex(0);
  EXPECT_EQ(platform.ShowScreen("pause"), 2);
  EXPECT_EQ(calls, std::vector<std::string>{"screen pause"});
  game2d::SetGame2DScreenHooks({});
  SetScreenPickIndex(0);
  // Without hooks no screen opens and the answer is the index that was just set to 0.
  EXPECT_EQ(platform.ShowScreen("pause"), 0);

  EXPECT_EQ(platform.Language(), "ja");
  // An unknown key gives the caller's fallback text.
  EXPECT_EQ(platform.Localize("g2d.none", "fallback"), "fallback");
  // The language is process-wide too, so it is changed for one check and then put back for the
  // tests that follow.
  GetLocalization().SetLanguage("en");
  EXPECT_EQ(platform.Language(), "en");
  GetLocalization().SetLanguage("");
}

// Text pixels: the outline measures, white inside a black outline with
// straight alpha, and the cut of a very long text.
class Game2DPlatformTextTest : public ::testing::Test {
 protected:
  // Drawing text needs the pump to be initialised. A fatal failure in SetUp makes gtest skip the
  // test body, so a failed start is reported once, with its error text.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(InitPump(nullptr, nullptr, &error)) << error;
  }
};

// Checks the measures first, then a small letter for its size and clear margin, a large one for
// its colours, the refused inputs, and last the cut of texts wider than a picture may be.
TEST_F(Game2DPlatformTextTest, OneLetterIsWhiteInABlackOutlineAndALongTextIsCut) {
  // Size 6 expects the same measures as size 12, so they stop shrinking for small text, while size
  // 30 gets larger ones.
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
  // Four bytes a pixel with no padding between rows; the loops below rely on it when they turn an
  // index into a pixel.
  ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  // Offset 3 is the alpha byte. A clear top row means the outline is not cut off at the edge of
  // the picture.
  for (int x = 0; x < width; ++x) EXPECT_EQ(pixels[static_cast<std::size_t>(x) * 4 + 3], 0) << "the top row is clear";

  // Large enough for whole white pixels: white inside, a black outline
  // around (what is partly transparent is outline, so black).
  ASSERT_TRUE(platform.RasterizeText("W", 48, &pixels, &width, &height));
  int white = 0, black = 0;
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    const std::uint8_t r = pixels[i], g = pixels[i + 1], b = pixels[i + 2], a = pixels[i + 3];
    EXPECT_TRUE(r == g && g == b) << "grey only";
    // Opaque greys, where the white meets the outline, count as neither. The test needs at least
    // one pure pixel of both kinds.
    if (a == 255 && r == 255) ++white;
    if (a == 255 && r == 0) ++black;
    // With straight alpha a half-covered outline pixel keeps its colour 0 and carries the coverage
    // in alpha alone. A grey here would show as a light fringe around the letter.
    if (a > 0 && a < 255) EXPECT_EQ(r, 0) << "edge at " << i / 4;
  }
  EXPECT_GT(white, 0);
  EXPECT_GT(black, 0);
  // An empty text and a size of 0 are refused. The buffer still holds the large W from above, so
  // the empty result afterwards shows that it was cleared.
  EXPECT_FALSE(platform.RasterizeText("", 12, &pixels, &width, &height));
  EXPECT_FALSE(platform.RasterizeText("W", 0, &pixels, &width, &height));
  EXPECT_TRUE(pixels.empty());
  EXPECT_EQ(width + height, 0);

  const std::string long_text(10000, 'W');
  // 10,000 letters at size 12 would be far wider than 4096 pixels. The call still succeeds and
  // gives a picture cut to that width.
  ASSERT_TRUE(platform.RasterizeText(long_text, 12, &pixels, &width, &height));
  EXPECT_EQ(width, 4096);
  EXPECT_LE(height, 4096);
  // The buffer has to match the cut size, not the size the whole text would have had.
  EXPECT_EQ(pixels.size(), static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);

  // A text of 1 MiB is laid out only as far as the widest picture reaches:
  // the same picture as its first 3,000 letters, made without the rest.
  std::string huge;
  while (huge.size() < (1u << 20)) huge += "ab";
  std::vector<std::uint8_t> head_pixels;
  std::int32_t head_width = 0, head_height = 0;
  ASSERT_TRUE(platform.RasterizeText(huge, 24, &pixels, &width, &height));
  // At size 24 the 3,000 letters need less than 1.4 pixels each to fill 4096, so the short text
  // reaches the cut as well and both pictures can be compared byte for byte.
  ASSERT_TRUE(platform.RasterizeText(huge.substr(0, 3000), 24, &head_pixels, &head_width, &head_height));
  EXPECT_EQ(width, 4096);
  EXPECT_EQ(std::tuple(width, height), std::tuple(head_width, head_height));
  EXPECT_TRUE(pixels == head_pixels);
}

// The text is drawn in the engine's UI font, "Meiryo" when it names none.
TEST_F(Game2DPlatformTextTest, TextTakesTheEnginesUiFont) {
  game2d::Game2DPlatformWin& platform = game2d::GetGame2DPlatform();
  std::string family = "DejaVu Serif";
  game2d::Game2DScreenHooks hooks;
  // The hook reads family anew at each call, so changing the string between the passes changes the
  // answer without installing the hooks again.
  hooks.uiFontFamily = [&family] { return family; };
  game2d::SetGame2DScreenHooks(std::move(hooks));
  for (const char* expected : {"DejaVu Serif", "Meiryo"}) {
    std::vector<std::uint8_t> pixels, wanted;
    std::int32_t width = 0, height = 0, wanted_width = 0, wanted_height = 0;
    ASSERT_TRUE(platform.RasterizeText("Wg", 40, &pixels, &width, &height));
    // The reference picture names its font outright, so it does not depend on the hook under test.
    ASSERT_TRUE(RasterizeOutlinedText(u"Wg", expected, 40, &wanted, &wanted_width, &wanted_height));
    EXPECT_EQ(std::tuple(width, height), std::tuple(wanted_width, wanted_height)) << expected;
    EXPECT_EQ(pixels, wanted) << expected;
    // Empties the name for the second pass, in which the platform has to fall back to the other
    // font. It also shows that the font of the first pass is not kept.
    family.clear();
  }
  // The hook holds a reference to the local string and must not outlive it.
  game2d::SetGame2DScreenHooks({});
}

// The BGM rules over a recording sound system: the same track is not
// started again, a fade starts silent, a stop is at once.
TEST(Game2DPlatformBgm, SameTrackFadesAndStop) {
  // Two names mean the same track when their normalized forms are equal. "Music/Stage1.ogg" is
  // lowercased and loses its extension, backslashes become slashes, and what follows a '|' is
  // dropped. The dot in "v1.2/theme" belongs to the folder and cuts nothing.
  for (const auto& [name, track] : {std::pair{"Music/Stage1.ogg", "music/stage1"}, {"music\\stage1", "music/stage1"},
                                    {"stage1|intro", "stage1"}, {"stage1.opus", "stage1"},
                                    {"v1.2/theme", "v1.2/theme"}, {"", ""}}) {
    EXPECT_EQ(game2d::NormalizeBgmName(name), track) << name;
  }
  // Plays the part of the sound system's memory of the current track. The platform asks for it
  // through the hook, so the test can also set it directly.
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
    // A failed start leaves the remembered name as it was, so a failure does not look like a new
    // track.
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

  // The position hook would answer 1234, yet the result is -1: without a remembered name the
  // platform does not pass the position on.
  EXPECT_EQ(platform.BgmPosition(), -1) << "no BGM";
  EXPECT_FALSE(platform.PlayBgm("", 0));
  // Another spelling of the track asked for next; both normalize to "music/stage1". No hook that
  // acts on the sound may run, not even for the fade of 500 ms.
  remembered = "music\\stage1";
  EXPECT_TRUE(platform.PlayBgm("Music/Stage1.ogg", 500));
  EXPECT_TRUE(calls.empty()) << "the playing track goes on";
  // Answers the name as it was remembered, not its normalized form.
  EXPECT_EQ(platform.CurrentBgm(), "music\\stage1");
  EXPECT_EQ(platform.BgmPosition(), 1234);

  EXPECT_TRUE(platform.PlayBgm("boss", 0));
  EXPECT_EQ(calls, (std::vector<std::string>{"loop", "play boss"})) << "fade 0 starts at full level";
  calls.clear();
  EXPECT_TRUE(platform.PlayBgm("field", 1000));
  // The order matters: the level goes to silent before the start, or the first moment would be
  // heard at full level, and the fade-in needs a track that is already playing.
  EXPECT_EQ(calls, (std::vector<std::string>{"loop", "silent", "play field", "fade-in 1000"}));
  calls.clear();
  EXPECT_FALSE(platform.PlayBgm("missing", 1000));
  EXPECT_EQ(calls, (std::vector<std::string>{"loop", "silent", "play missing"})) << "no fade after a failed start";
  calls.clear();
  // The 2000 ms are accepted but have no effect. The name is forgotten as well, so the same track
  // can be started again later.
  platform.StopBgm(2000);
  EXPECT_EQ(calls, (std::vector<std::string>{"stop", "forget"})) << "at once";
  EXPECT_EQ(platform.CurrentBgm(), "");
  calls.clear();
  // The level is held to 0..100 and the time to 0 or more: 150 becomes 100, -3 becomes 0, and -5
  // ms becomes 0 ms.
  platform.SetBgmVolume(150, -5);
  platform.SetBgmVolume(-3, 250);
  EXPECT_EQ(calls, (std::vector<std::string>{"volume 100 0", "volume 0 250"}));
  game2d::SetGame2DBgmHooks({});
  EXPECT_FALSE(platform.PlayBgm("boss", 0));
}

// The genre plug-ins' music track over a recording sound system and a fake
// clock: one play of the track at tempo 1 and pitch 0, a position held back
// while it still belongs to the old track, and the tempo and pitch given
// back at the end.
TEST(Game2DPlatformMusic, TrackHoldsItsPositionAndGivesBackTempoAndPitch) {
  // The whole state of the fake sound system, which the hooks read and write. It starts as if a
  // looping BGM "field" were playing at tempo 1.5 and pitch 3, the settings that must come back
  // later.
  struct {
    std::vector<std::string> calls;
    std::string remembered = "field";
    bool loop = true;
    double tempo = 1.5;
    int pitch = 3;
    std::int32_t position = 0;
    std::uint64_t now = 10000;
    bool on_engine = true;
    bool starts = true;
  } sound;
  game2d::Game2DBgmHooks hooks;
  hooks.rememberedName = [&] { return sound.remembered; };
  hooks.forgetName = [&] { sound.remembered.clear(); };
  hooks.startSilent = [&] { sound.calls.push_back("silent"); };
  hooks.play = [&](const std::string& name) {
    // Writes down the loop flag, tempo and pitch as they are at the moment of the start. A setting
    // applied too late would therefore show in the recorded text.
    sound.calls.push_back("play " + name + (sound.loop ? " loop" : " once") + " tempo " +
                          std::to_string(sound.tempo) + " pitch " + std::to_string(sound.pitch));
    if (sound.starts) sound.remembered = name;
    return sound.starts;
  };
  hooks.stopPlayer = [&] { sound.calls.push_back("stop"); };
  hooks.positionMs = [&] { return sound.position; };
  hooks.volumeFade = [&](std::int32_t v, std::int32_t ms) {
    sound.calls.push_back("level " + std::to_string(v) + " " + std::to_string(ms));
  };
  hooks.loopFlag = [&] { return sound.loop; };
  hooks.setLoopFlag = [&](bool loop) { sound.loop = loop; };
  hooks.tempo = [&] { return sound.tempo; };
  hooks.pitch = [&] { return sound.pitch; };
  hooks.setTempoPitch = [&](double tempo, int pitch) {
    sound.tempo = tempo;
    sound.pitch = pitch;
    sound.calls.push_back("tempo " + std::to_string(tempo) + " pitch " + std::to_string(pitch));
  };
  hooks.pause = [&] {
    sound.calls.push_back("pause");
    return true;
  };
  hooks.resume = [&] { return true; };
  hooks.seek = [&](std::int32_t ms) {
    sound.calls.push_back("seek " + std::to_string(ms));
    return true;
  };
  hooks.onEngine = [&] { return sound.on_engine; };
  hooks.seekPausedOnEngine = [&](std::int32_t ms) {
    sound.calls.push_back("paused seek " + std::to_string(ms));
    return true;
  };
  hooks.nowMs = [&] { return sound.now; };
  game2d::SetGame2DBgmHooks(std::move(hooks));
  // An object of its own instead of the process-wide one, so it starts with no track.
  game2d::Game2DPlatformWin platform;
  game2d::Game2DMusicStatus status;

  EXPECT_FALSE(platform.MusicStatus(&status)) << "no track";
  EXPECT_FALSE(platform.PlayMusic("", false));
  ASSERT_TRUE(platform.PlayMusic("song", false));
  // The old BGM is stopped before tempo and pitch change, so the change is not heard on it, and
  // the track then starts with the new values.
  EXPECT_EQ(sound.calls, (std::vector<std::string>{"stop", "tempo 1.000000 pitch 0",
                                                   "play song once tempo 1.000000 pitch 0"}));
  EXPECT_TRUE(sound.loop) << "the loop flag is given back";
  // The sound system now remembers "song", but the BGM calls must not report the track as theirs.
  EXPECT_EQ(platform.CurrentBgm(), "") << "a track is no BGM";
  EXPECT_EQ(platform.BgmPosition(), -1);

  // The backend still tells the old track's later position.
  sound.position = 5000;
  // Just 100 ms have passed since the start, so 5000 cannot be a position of the new track. It is
  // answered as -1, while the status itself is valid.
  sound.now += 100;
  ASSERT_TRUE(platform.MusicStatus(&status));
  EXPECT_EQ(status.positionMs, -1);
  EXPECT_EQ(std::tuple(status.ready, status.valid, status.reserved, status.ended), std::tuple(1, 1, 0, 0));
  // 150 is slightly more than the 100 ms that have passed and is still taken as the track's own
  // position, so the comparison leaves some room.
  sound.position = 150;
  ASSERT_TRUE(platform.MusicStatus(&status));
  EXPECT_EQ(status.positionMs, 150) << "within the time since the start";
  // The same 5000 at the same clock time is now believed, because the hold is over and positions
  // are no longer compared with the clock.
  sound.position = 5000;
  ASSERT_TRUE(platform.MusicStatus(&status));
  EXPECT_EQ(status.positionMs, 5000) << "the hold ended with the first own position";

  // After a jump to the start the backend may still tell the position from before, just as after a
  // new start, so the hold is set again.
  EXPECT_TRUE(platform.SeekMusic(0));
  ASSERT_TRUE(platform.MusicStatus(&status));
  EXPECT_EQ(status.positionMs, -1) << "seek 0 holds again";
  EXPECT_TRUE(platform.SeekMusic(5000));
  ASSERT_TRUE(platform.MusicStatus(&status));
  EXPECT_EQ(status.positionMs, 5000) << "a seek elsewhere does not hold";

  // Paused on the audio engine a seek stays paused and silent; on the
  // library's players it is a plain seek.
  sound.calls.clear();
  EXPECT_TRUE(platform.PauseMusic());
  // A negative position is raised to 0.
  EXPECT_TRUE(platform.SeekMusic(-20));
  sound.on_engine = false;
  EXPECT_TRUE(platform.SeekMusic(300));
  EXPECT_EQ(sound.calls, (std::vector<std::string>{"pause", "paused seek 0", "seek 300"}));
  EXPECT_TRUE(platform.ResumeMusic());
  sound.on_engine = true;

  sound.calls.clear();
  // Stops the track first and then restores the 1.5 and 3 saved by PlayMusic, so the track is not
  // heard at the old tempo.
  platform.EndMusic();
  EXPECT_EQ(sound.calls, (std::vector<std::string>{"stop", "tempo 1.500000 pitch 3"}));
  EXPECT_FALSE(platform.MusicStatus(&status));
  sound.calls.clear();
  platform.EndMusic();
  EXPECT_TRUE(sound.calls.empty()) << "ended once";

  // Started paused: silent start, paused at 0, level back to full; a BGM
  // started by someone else meanwhile keeps playing at the end.
  sound.tempo = 1.0;
  // Tempo 1 and pitch 0 are already what a track needs, which is why no tempo entry appears in the
  // calls below, neither at the start nor at the end.
  sound.pitch = 0;
  ASSERT_TRUE(platform.PlayMusic("song", true));
  // The level returns to full only after the pause and the seek. Raised earlier, it would let a
  // scrap of sound through before the track stands still.
  EXPECT_EQ(sound.calls, (std::vector<std::string>{"stop", "silent", "play song once tempo 1.000000 pitch 0",
                                                   "pause", "paused seek 0", "level 100 0"}));
  EXPECT_TRUE(platform.MusicPaused());
  sound.calls.clear();
  // The remembered name is no longer the track's, and EndMusic takes that as the sign that the
  // player now belongs to someone else.
  sound.remembered = "boss";
  platform.EndMusic();
  EXPECT_TRUE(sound.calls.empty()) << "tempo and pitch unchanged, the other BGM left alone";

  // A track that does not start ends the track: tempo and pitch back.
  sound.tempo = 2.0;
  // Values unlike 1 and 0, so PlayMusic must change them before the start fails and then undo the
  // change itself, without a call of EndMusic.
  sound.pitch = -2;
  sound.starts = false;
  sound.calls.clear();
  EXPECT_FALSE(platform.PlayMusic("gone", false));
  EXPECT_FALSE(platform.MusicStatus(&status));
  EXPECT_EQ(sound.tempo, 2.0);
  EXPECT_EQ(sound.pitch, -2);
  game2d::SetGame2DBgmHooks({});
}

// A saved tempo of 0 comes back as 1.
TEST(Game2DPlatformMusic, SavedTempoZeroComesBackAsOne) {
  double tempo = 0.0;
  int pitch = 0;
  game2d::Game2DBgmHooks hooks;
  // The hooks not set here stay empty, and starting and ending a track must manage without them.
  hooks.play = [](const std::string&) { return true; };
  hooks.tempo = [&] { return tempo; };
  hooks.pitch = [&] { return pitch; };
  hooks.setTempoPitch = [&](double t, int p) {
    tempo = t;
    pitch = p;
  };
  game2d::SetGame2DBgmHooks(std::move(hooks));
  game2d::Game2DPlatformWin platform;
  ASSERT_TRUE(platform.PlayMusic("song", false));
  // PlayMusic has already set 1, so the test moves the tempo away. The 1 found at the end can then
  // only come from EndMusic.
  tempo = 0.5;
  platform.EndMusic();
  EXPECT_EQ(tempo, 1.0);
  game2d::SetGame2DBgmHooks({});
}

// The platform and its player keep their addresses from call to call, so a caller may hold on to
// the pointer.
TEST(Game2DPlatform, OneSoundEffectPlayerForTheProcess) {
  game2d::Game2DPlatformWin& platform = game2d::GetGame2DPlatform();
  EXPECT_EQ(&platform, &game2d::GetGame2DPlatform());
  game2d::IGame2DSePlayer* player = platform.SePlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player, platform.SePlayer());
  EXPECT_NE(platform.CreateFrameDriver(), nullptr);
}

// A recording sound system: engine files are .ogg and .wav under "se/";
// the engine answers `voice_answer` for a voice and 500 ms for every length
// but "short.ogg" (0 ms).
struct RecordedSound {
  std::vector<std::string> calls;
  std::int32_t voice_answer = 7;
  bool other_starts = true;

  // The hooks capture this object, so it has to live until they are replaced. The tests do that by
  // setting empty hooks.
  void Install() {
    game2d::Game2DSoundHooks hooks;
    // Engine calls get the resolved path with "se/", whereas playOther gets the bare file name.
    // The recorded text thus shows which of the two ways a sound took.
    hooks.resolveSePath = [](const std::string& file) { return "se/" + file; };
    hooks.engineFile = [](const std::string& path) {
      return path.ends_with(".ogg") || path.ends_with(".wav") || path.ends_with(".opus");
    };
    hooks.prepareCodec = [this](const std::string& path) { calls.push_back("codec " + path); };
    hooks.lengthMs = [](const std::string& path) { return path == "se/short.ogg" ? 0 : 500; };
    hooks.preload = [this](const std::string& path) { calls.push_back("preload " + path); };
    hooks.playVoice = [this](const std::string& path, std::int32_t volume, std::int32_t pan) {
      calls.push_back("voice " + path + " " + std::to_string(volume) + " " + std::to_string(pan));
      // Read at the time of the call, so a test can change the answer between two plays.
      return voice_answer;
    };
    hooks.stopVoice = [this](std::int32_t id) { calls.push_back("stop " + std::to_string(id)); };
    hooks.unload = [this](const std::string& path) { calls.push_back("unload " + path); };
    hooks.unloadAll = [this] { calls.push_back("unload all"); };
    hooks.playOther = [this](const std::string& file) {
      calls.push_back("other " + file);
      return other_starts;
    };
    game2d::SetGame2DSoundHooks(std::move(hooks));
  }
};

// Follows names through definition, redefinition, playing and unloading, and compares the recorded
// calls after each stage.
TEST(Game2DSePlayer, DefinesPlaysAndUnloadsOverTheSoundSystem) {
  RecordedSound sound;
  sound.Install();
  game2d::Game2DSePlayerWin player;
  EXPECT_FALSE(player.Define("", "a.ogg"));
  EXPECT_FALSE(player.Define("jump", ""));
  EXPECT_TRUE(player.Define("jump", "se_jump.ogg"));
  EXPECT_FLOAT_EQ(player.Length("jump"), 0.5f);
  EXPECT_TRUE(player.Define("tiny", "short.ogg"));
  EXPECT_FLOAT_EQ(player.Length("tiny"), -1.0f) << "a length under 1 ms is not known";
  EXPECT_TRUE(player.Define("theme", "theme.opus"));
  EXPECT_TRUE(player.Define("chime", "chime.mid"));
  EXPECT_FLOAT_EQ(player.Length("chime"), -1.0f) << "only the engine's files have a length";
  EXPECT_FLOAT_EQ(player.Length("undefined"), -1.0f);
  // Defining an engine file prepares its codec, while another file such as chime.mid is preloaded.
  // The two refused definitions left no call.
  EXPECT_EQ(sound.calls, (std::vector<std::string>{"codec se/se_jump.ogg", "codec se/short.ogg",
                                                   "codec se/theme.opus", "preload se/chime.mid"}));
  // Redefining the name with a file that is not the engine's must drop the 0.5 s remembered for
  // it.
  EXPECT_TRUE(player.Define("jump", "jump.mid"));
  EXPECT_FLOAT_EQ(player.Length("jump"), -1.0f) << "the old file's length went with it";
  EXPECT_TRUE(player.Define("jump", "se_jump.ogg"));

  // Volume rounded to 0..100, pan cut toward 0 within -100..100.
  const struct {
    // Worked rows: volume 0.996 * 100 = 99.6 rounds to 100 and 0.4 to 0, while pan -0.999 * 100 =
    // -99.9 is cut to -99. Values beyond the range stop at its end, and a NaN becomes 0 for both.
    float volume, pan;
    const char* sent;
  } kLevels[] = {
      {0.996f, 0.0f, "voice se/se_jump.ogg 100 0"},  {1.5f, -0.999f, "voice se/se_jump.ogg 100 -99"},
      {0.004f, 0.5f, "voice se/se_jump.ogg 0 50"},   {-2.0f, 3.0f, "voice se/se_jump.ogg 0 100"},
      {0.5f, -7.0f, "voice se/se_jump.ogg 50 -100"}, {std::nanf(""), std::nanf(""), "voice se/se_jump.ogg 0 0"},
  };
  for (const auto& level : kLevels) {
    sound.calls.clear();
    EXPECT_EQ(player.PlayVoice("jump", level.volume, level.pan), 7);
    EXPECT_EQ(sound.calls, std::vector<std::string>{level.sent}) << level.volume << " " << level.pan;
  }
  sound.calls.clear();
  // The name was never defined, so it is resolved as a file itself and reaches the engine as
  // se/boom.wav.
  EXPECT_EQ(player.PlayVoice("boom.wav", 1.0f, 0.0f), 7) << "an undefined name is a file";
  sound.voice_answer = 0;
  EXPECT_EQ(player.PlayVoice("jump", 1.0f, 0.0f), -1) << "the engine's 0 is no voice";
  EXPECT_FALSE(player.Play("jump", 1.0f, 0.0f));
  sound.voice_answer = 3;
  EXPECT_TRUE(player.Play("jump", 1.0f, 0.0f));
  // Volume and pan do not reach this player, as the recorded "other chime.mid" shows. A result of
  // 0 means that the sound started but cannot be stopped by handle; -1 means that it did not
  // start.
  EXPECT_EQ(player.PlayVoice("chime", 0.3f, 0.3f), 0) << "no handle off the engine";
  sound.other_starts = false;
  EXPECT_EQ(player.PlayVoice("chime", 0.3f, 0.3f), -1);
  EXPECT_FALSE(player.Play("chime", 1.0f, 0.0f));
  // 0 and -1 are results of PlayVoice that name no voice. They are dropped before the sound
  // system, and "stop 3" is the one stop recorded.
  player.StopVoice(0);
  player.StopVoice(-1);
  player.StopVoice(3);
  EXPECT_EQ(sound.calls, (std::vector<std::string>{"voice se/boom.wav 100 0", "voice se/se_jump.ogg 100 0",
                                                   "voice se/se_jump.ogg 100 0", "voice se/se_jump.ogg 100 0",
                                                   "other chime.mid", "other chime.mid", "other chime.mid",
                                                   "stop 3"}));

  sound.calls.clear();
  player.UnloadAll();
  // The names are unloaded in no fixed order, so those entries are sorted. The last entry stays
  // out of the sort, because "unload all" must really come last.
  std::sort(sound.calls.begin(), sound.calls.end() - 1);
  // One entry for each file a name has now. jump.mid is absent because its name was redefined, and
  // boom.wav because it was never defined.
  EXPECT_EQ(sound.calls, (std::vector<std::string>{"unload se/chime.mid", "unload se/se_jump.ogg",
                                                   "unload se/short.ogg", "unload se/theme.opus", "unload all"}));
  EXPECT_FLOAT_EQ(player.Length("jump"), -1.0f);
  EXPECT_TRUE(player.Aliases().empty());

  // Without an audio engine: defined, no length, nothing plays on it.
  game2d::SetGame2DSoundHooks({});
  // Definitions do not need the sound system, so this still succeeds, while length and playing
  // report that nothing is there.
  EXPECT_TRUE(player.Define("jump", "se_jump.ogg"));
  EXPECT_FLOAT_EQ(player.Length("jump"), -1.0f);
  EXPECT_EQ(player.PlayVoice("jump", 1.0f, 0.0f), -1);
  player.StopVoice(5);
  player.UnloadAll();
}

// The same player over the engine's own sound system and audio engine, on
// SDL's dummy output: the length of a 0.5 s Ogg file, a pool voice running
// at the asked volume, and its stop.
TEST(Game2DSePlayer, PlaysOnTheAudioEngine) {
  testing::ResetStorage();
  ResetMediaFolders();
  testing::TempDir game;
  StorageResolver::Instance().SetBaseDir(game.path());
  // A mono sine tone of half a second at 44,100 Hz. Without the tool the test stops here.
  ASSERT_EQ(velaudio::test::RunTool({"sox", "-n", "-r", "44100", "-c", "1", game.File("se_jump.ogg"), "synth", "0.5",
                                     "sine", "440"}),
            0);
  InstallGame2DSoundHooks();
  QuavenaAudio::Engine* engine = GetQuavena();
  ASSERT_TRUE(engine->HasOutput());
  game2d::Game2DSePlayerWin player;
  ASSERT_TRUE(player.Define("jump", "se_jump.ogg"));
  EXPECT_FLOAT_EQ(player.Length("jump"), 0.5f);
  EXPECT_FLOAT_EQ(player.Length("hop"), -1.0f);
  // Defining does not check that the file exists. That shows first in the unknown length and the
  // failed play.
  ASSERT_TRUE(player.Define("missing", "nothing_here.ogg"));
  EXPECT_FLOAT_EQ(player.Length("missing"), -1.0f);
  EXPECT_EQ(player.PlayVoice("missing", 1.0f, 0.0f), -1);

  const std::int32_t handle = player.PlayVoice("jump", 0.5f, 0.0f);
  ASSERT_GT(handle, 0);
  int index = -1;
  // The handle is the id of a pool voice and not its index, so the slot has to be searched for.
  for (int i = 0; i < QuavenaAudio::Engine::kPoolSize; ++i) {
    if (engine->PoolId(i) == handle) index = i;
  }
  ASSERT_GE(index, 0);
  const AudioVoiceId voice = engine->PoolVoice(index);
  EXPECT_TRUE(engine->Mixer()->GetState(voice).running);
  EXPECT_GT(engine->Mixer()->GetState(voice).buffers_queued, 0U);
  // Doubling the level heard at volume 0.5 gives the level expected at 1.0. The test needs no
  // knowledge of any further factor in the mixer this way.
  const float full = engine->Mixer()->GetVolume(voice) * 2.0f;
  const std::int32_t louder = player.PlayVoice("jump", 1.0f, 0.0f);
  // The second play takes a voice of its own with a higher id, so the first handle stays good for
  // the stop below.
  ASSERT_GT(louder, handle);
  for (int i = 0; i < QuavenaAudio::Engine::kPoolSize; ++i) {
    if (engine->PoolId(i) == louder) {
      EXPECT_FLOAT_EQ(engine->Mixer()->GetVolume(engine->PoolVoice(i)), full);
    }
  }
  // Stopping drops the queued buffers too, so nothing of the sound is left to play out.
  player.StopVoice(handle);
  EXPECT_EQ(engine->Mixer()->GetState(voice).buffers_queued, 0U);

  // Playing left decoded sound in the engine's cache. UnloadAll has to empty it and forget the
  // names as well.
  EXPECT_TRUE(engine->DecodedCache().Size() > 0);
  player.UnloadAll();
  EXPECT_EQ(engine->DecodedCache().Size(), 0U);
  EXPECT_FLOAT_EQ(player.Length("jump"), -1.0f);
  game2d::SetGame2DSoundHooks({});
  ResetMediaFolders();
  testing::ResetStorage();
}

// Whether a play of a name finds a sound, over the engine's own sound
// system: a bare name is a file of the sound-effect folder with the
// configured extension (none until the game sets them), a defined name
// always has its file; the answer says where the system looked.
TEST(Game2DSePlayer, FindsANameAsTheSoundSystemWouldOpenIt) {
  testing::ResetStorage();
  ResetMediaFolders();
  testing::TempDir game;
  StorageResolver::Instance().SetBaseDir(game.path());
  // The folder has to exist before the tool writes land.wav into it.
  std::filesystem::create_directories(game.File("sound/se"));
  ASSERT_EQ(velaudio::test::RunTool({"sox", "-n", "-r", "44100", "-c", "1", game.File("sound/se/land.wav"), "synth",
                                     "0.1", "sine", "440"}),
            0);
  InstallGame2DSoundHooks();
  game2d::Game2DSePlayerWin player;
  std::string place;
  // Before the folder and extension are set, the bare name is looked for as it stands, although
  // land.wav already lies in the sound folder.
  EXPECT_FALSE(player.Finds("land", &place));
  EXPECT_EQ(place, "land");
  // From here on a bare name is built from folder, name and extension: "step" becomes
  // sound/se/step.wav, which does not exist, and the answer still names that place.
  SetFolder("se", "sound/se");
  SetKindExtension("se", "wav");
  EXPECT_TRUE(player.Finds("land", &place));
  EXPECT_FALSE(player.Finds("step", &place));
  EXPECT_EQ(place, "sound/se/step.wav");
  // The same name that was not found a moment ago is found now, through the file it is defined
  // with.
  ASSERT_TRUE(player.Define("step", "land.wav"));
  EXPECT_TRUE(player.Finds("step", &place));
  EXPECT_FALSE(player.Finds("", &place));
  game2d::SetGame2DSoundHooks({});
  // The folder and the extension set above are process-wide settings and would change how later
  // tests find their files.
  ResetApiHostSettings();
  ResetMediaFolders();
  testing::ResetStorage();
}

// BGM over the sound system's channel on the audio engine: the same track
// under another spelling does not restart, a stop is at once.
TEST(Game2DPlatformBgm, PlaysOnTheAudioEngine) {
  testing::ResetStorage();
  ResetMediaFolders();
  testing::TempDir game;
  StorageResolver::Instance().SetBaseDir(game.path());
  // Two seconds of stereo sound, long enough for the track still to be playing during the checks.
  ASSERT_EQ(velaudio::test::RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", game.File("theme.wav"),
                                     "synth", "2", "sine", "330"}),
            0);
  // Connects the BGM calls as well as the sound effects, which is why both sets of hooks are
  // removed at the end.
  InstallGame2DSoundHooks();
  QuavenaAudio::Engine* engine = GetQuavena();
  ASSERT_TRUE(engine->HasOutput());
  game2d::Game2DPlatformWin platform;
  ASSERT_TRUE(platform.PlayBgm("theme.wav", 0));
  EXPECT_TRUE(engine->BgmActive());
  // Kept to tell a track that goes on from one that was started again.
  const AudioVoiceId voice = engine->BgmVoice();
  EXPECT_NE(voice, 0U);
  EXPECT_TRUE(engine->Mixer()->GetState(voice).running);
  EXPECT_EQ(platform.CurrentBgm(), "theme.wav");
  EXPECT_GE(platform.BgmPosition(), 0);
  // "THEME|intro" and "theme.wav" both normalize to "theme", so the call succeeds without touching
  // the voice, and the fade of 1000 ms is not used.
  EXPECT_TRUE(platform.PlayBgm("THEME|intro", 1000));
  EXPECT_EQ(engine->BgmVoice(), voice);
  EXPECT_TRUE(engine->Mixer()->GetState(voice).running) << "not started again";
  // A file that does not exist is reported by the return value. The stop after it must leave no
  // name, no position and no active BGM.
  EXPECT_FALSE(platform.PlayBgm("nothing_here.wav", 0));
  platform.StopBgm(2000);
  EXPECT_EQ(platform.CurrentBgm(), "");
  EXPECT_EQ(platform.BgmPosition(), -1);
  EXPECT_FALSE(engine->BgmActive());
  game2d::SetGame2DBgmHooks({});
  game2d::SetGame2DSoundHooks({});
  ResetMediaFolders();
  testing::ResetStorage();
}

}  // namespace
}  // namespace torvex
