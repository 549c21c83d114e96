/*
 * Checks the host's text helpers, the clamps on preset numbers, and the splash picture with its
 * timing. The text and clamp tests call functions on fixed inputs and need no set-up. The splash
 * tests work on one global splash state, so they put a fresh one in place before and after use.
 * The picture test also runs the render core offscreen and loads a small PNG from a temporary
 * folder, judging success by how many textures are alive.
 */
#include <atomic>
#include <filesystem>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "api_host_test_util.h"
#include "platform/files.h"
#include "platform/image_codec.h"
#include "runtime/api/host/api_geometry.h"
#include "runtime/api/host/api_text_helpers.h"
#include "runtime/api/host/splash_and_text.h"
#include "runtime/render/render_core.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex::testing {
namespace {

using Pieces = std::vector<std::string>;

TEST(TextHelpers, TrimAndSplit) {
  EXPECT_EQ(TrimWhitespace("\v a b \f\r\n"), "a b");
  EXPECT_EQ(TrimAsciiBlanks("\v a b \t\r\n"), "\v a b");
  EXPECT_EQ(SplitOnPlus("base + smile +"), (Pieces{"base", "smile"}));
  EXPECT_EQ(SplitOnPlus("+"), Pieces{});
  EXPECT_EQ(SplitOnPlus("one"), Pieces{"one"});
  EXPECT_EQ(SplitOnSlash("/a/ b \n//c"), (Pieces{"a", "b", "c"}));
  // Only the part before the first plus names the folder, so the slash in "+smile/x" or "+a/b" has
  // no say.
  EXPECT_EQ(PartFolderName("chara/alice/base.png+smile/x"), "alice");
  EXPECT_EQ(PartFolderName("chara\\bob\\base.png"), "bob");
  EXPECT_EQ(PartFolderName("alice/base.png"), "alice");
  EXPECT_EQ(PartFolderName("base.png+a/b"), "");
  EXPECT_EQ(StripExtension("a.b.png"), "a.b");
  EXPECT_EQ(StripExtension("noext"), "noext");
}

TEST(TextHelpers, OpeningBracketsAndScreenSizeKeys) {
  EXPECT_TRUE(StartsWithOpeningBracket("<color=red>「はい」"));
  EXPECT_TRUE(StartsWithOpeningBracket("\"quoted\""));
  EXPECT_TRUE(StartsWithOpeningBracket("<a><b>（"));
  EXPECT_FALSE(StartsWithOpeningBracket("彼は「はい」"));
  // The tag is never closed, so the bracket after it does not count as the start of the text.
  EXPECT_FALSE(StartsWithOpeningBracket("<open 「"));
  EXPECT_FALSE(StartsWithOpeningBracket(""));
  int w = -1;
  int h = -1;
  EXPECT_TRUE(ParseScreenSizeKey("screen.size.1280x720", &w, &h));
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  for (const char* bad : {"screen.size.1280x720p", "screen.size.0x720", "screen.size.1280x", "screen.size.x720",
                          "screen.size.99999999999x1", "Screen.size.1x1", "screen.size.-1x5"}) {
    EXPECT_FALSE(ParseScreenSizeKey(bad, &w, &h)) << bad;
    // The first bad key runs while w and h still hold 1280 and 720, so these zeros must come from
    // the refusing call.
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
  }
}

TEST(Geometry, PresetClamps) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_FLOAT_EQ(ClampPresetScale(0), 0.01f);
  EXPECT_FLOAT_EQ(ClampPresetScale(std::nanf("")), 1.0f);
  EXPECT_FLOAT_EQ(ClampPresetOffset(-inf), 0);
  EXPECT_FLOAT_EQ(ClampPresetOffset(2500), 2000);
  EXPECT_EQ(ClampPresetInt(150000.7f), 100000);
  EXPECT_EQ(ClampPresetInt(-3.9f), -3);
  EXPECT_EQ(ClampPresetInt(inf), 0);
}

}  // namespace
}  // namespace torvex::testing

namespace torvex::testing {
namespace {

class SplashPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    GetSplashState() = SplashState{};
    if (!GetRenderCore().InitializeOffscreen(64, 36)) GTEST_SKIP() << "no Vulkan device";
    CatchUpWithTheDevice();
    // mkdtemp writes the generated name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/splash-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    ImageBgra image;
    image.width = 4;
    image.height = 2;
    image.stride = 16;
    image.pixels.assign(32, 0xFF);
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(EncodePng(image, &png));
    ASSERT_TRUE(WriteWholeFile(m_dir + "/logo.png", png.data(), png.size()));
    StorageResolver::SetExeDirectoryForTesting(m_dir);
    StorageResolver::Instance().Reset();
  }
  void TearDown() override {
    GetSplashState() = SplashState{};
    GetRenderCore().Finalize();
    StorageResolver::SetExeDirectoryForTesting("");
    StorageResolver::Instance().Reset();
    // TearDown also runs after a skipped SetUp, when no folder was made and the name is still
    // empty.
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir);
  }
  std::string m_dir;
};

TEST_F(SplashPicture, ShowsAndReleasesItsTexture) {
  RenderCore& core = GetRenderCore();
  // Counts are compared with this baseline, since the core may hold textures of its own.
  const int before = core.LiveTextureCount();
  SetSplashFade(0, 0);  // without a fade-out a hidden picture's texture goes at once
  EXPECT_FALSE(Common::ShowImage(""));
  EXPECT_FALSE(Common::ShowImage("missing.png"));
  ASSERT_TRUE(Common::ShowImage("logo.png"));
  EXPECT_GT(GetSplashState().textureId, 0);
  EXPECT_EQ(core.LiveTextureCount(), before + 1);
  // A second picture replaces the first.
  ASSERT_TRUE(Common::ShowImage("logo.png"));
  EXPECT_EQ(core.LiveTextureCount(), before + 1);
  HideCommonImage();
  EXPECT_EQ(GetSplashState().textureId, 0);
  EXPECT_EQ(core.LiveTextureCount(), before);
  // With a fade-out the texture stays until the next picture.
  SetSplashFade(0, 300);
  ASSERT_TRUE(Common::ShowImage("logo.png"));
  HideCommonImage();
  EXPECT_EQ(core.LiveTextureCount(), before + 1);
  ASSERT_TRUE(Common::ShowImage("logo.png"));
  // One above the baseline, not two: showing the new picture released the one left by the
  // fade-out.
  EXPECT_EQ(core.LiveTextureCount(), before + 1);
}

TEST(SplashTimes, FitInTenSeconds) {
  GetSplashState() = SplashState{};
  SetSplashHold(20000);
  EXPECT_EQ(GetSplashState().holdMs, 9400) << "the default fades take 600 ms";
  SetSplashFade(-5, 3000);
  // A negative fade counts as 0. The hold then shrinks to 10000 - 3000 = 7000.
  EXPECT_EQ(GetSplashState().fadeInMs, 0);
  EXPECT_EQ(GetSplashState().holdMs, 7000);
  SetSplashDelay(5000);
  // Fade-out and hold already fill the ten seconds, so a new delay gets nothing and does not
  // shorten the hold.
  EXPECT_EQ(GetSplashState().delayMs, 0);
  SetSplashHold(1000);
  SetSplashDelay(5000);
  EXPECT_EQ(GetSplashState().delayMs, 5000);
  // The hold gives way first, then the delay.
  SetSplashFade(4000, 4000);
  EXPECT_EQ(GetSplashState().holdMs, 0);
  // The times add up to 5000 + 4000 + 1000 + 4000 = 14000, which is 4000 too many: the hold gives
  // up its 1000 and the delay the other 3000.
  EXPECT_EQ(GetSplashState().delayMs, 2000);
  GetSplashState() = SplashState{};
}

}  // namespace
}  // namespace torvex::testing
