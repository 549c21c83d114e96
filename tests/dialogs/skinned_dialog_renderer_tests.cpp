// Drawing shared by the skinned dialogs: shield and backdrop, the caption
// picture, the thumbnail crop and fixed-count wrapping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image/image_test_util.h"
#include "platform/image_codec.h"
#include "platform/pump.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "runtime/dialogs/dialog_image_skin.h"
#include "runtime/dialogs/markup_tags.h"
#include "runtime/dialogs/skinned_dialog_renderer.h"
#include "storage/storage_test_util.h"

namespace torvex {
namespace {

std::string Repeat(std::string_view character, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += character;
  return text;
}

TEST(WrapByCharacterCountTest, CountsCharactersAndEndsWithEllipsis) {
  const std::vector<std::string> cut = WrapByCharacterCount(Repeat("あ", 90), 21, 4);
  ASSERT_EQ(cut.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cut[i], Repeat("あ", 21));
  EXPECT_EQ(cut[3], Repeat("あ", 20) + "…");

  const std::vector<std::string> full = WrapByCharacterCount(Repeat("a", 84), 21, 4);
  ASSERT_EQ(full.size(), 4u);
  EXPECT_EQ(full[3], Repeat("a", 21));

  const std::vector<std::string> thirty = WrapByCharacterCount(Repeat("い", 30), 21, 3);
  ASSERT_EQ(thirty.size(), 2u);
  EXPECT_EQ(SplitUtf8Characters(thirty[0]).size(), 21u);
  EXPECT_EQ(SplitUtf8Characters(thirty[1]).size(), 9u);

  EXPECT_EQ(WrapByCharacterCount("ab\ncd", 5, 1), std::vector<std::string>{"ab cd"});
  EXPECT_TRUE(WrapByCharacterCount("abc", 2, 0).empty());
  EXPECT_EQ(WrapByCharacterCount("abc", 1, 1), std::vector<std::string>{"…"});
}

TEST(CoverCropSourceTest, TakesTheCentralBandOfTheAreaShape) {
  const DialogSourceRect square = CoverCropSource(400, 400, 432, 243);
  EXPECT_DOUBLE_EQ(square.x, 0.0);
  EXPECT_DOUBLE_EQ(square.width, 400.0);
  EXPECT_NEAR(square.height, 225.0, 1e-9);
  EXPECT_NEAR(square.y, 87.5, 1e-9);
  const DialogSourceRect wide = CoverCropSource(1920, 1080, 432, 243);
  EXPECT_NEAR(wide.x, 0.0, 1e-9);
  EXPECT_NEAR(wide.y, 0.0, 1e-9);
  EXPECT_NEAR(wide.width, 1920.0, 1e-9);
  EXPECT_NEAR(wide.height, 1080.0, 1e-9);
}

TEST(SkinnedDialogDrawingTest, ShieldBackdropAndCaption) {
  std::string error;
  if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
  ResetConfirmSettingsForTests();
  testing::TempDir dir;
  ImageBgra half;
  half.width = 640;
  half.height = 360;
  half.stride = 640 * 4;
  half.pixels.assign(static_cast<std::size_t>(half.stride) * half.height, 0xFF);
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(EncodePng(half, &png));
  dir.Write("veil.png", png);
  SetDialogImageDirectory(dir.path());

  const DialogBitmap shield = MakeDefaultShield();
  ASSERT_EQ(shield.width, 1280);
  ASSERT_EQ(shield.height, 720);
  EXPECT_EQ(shield.pixels[3], 140);
  EXPECT_EQ(shield.pixels[0], 0);

  const DialogBitmap missing = MakeBackdrop("none.png");
  EXPECT_EQ(missing.pixels, shield.pixels);
  const DialogBitmap stretched = MakeBackdrop("veil.png");
  ASSERT_EQ(stretched.width, 1280);
  ASSERT_EQ(stretched.height, 720);
  const std::size_t far_corner = (static_cast<std::size_t>(719) * 1280 + 1279) * 4;
  EXPECT_EQ(stretched.pixels[far_corner + 3], 0xFF);  // the stretch reaches the far corner

  DialogBitmap caption;
  ASSERT_TRUE(RenderCaptionImage("一行目\n二行目\n三行目", &caption));
  EXPECT_EQ(caption.width, 470);
  EXPECT_EQ(caption.height, 114);
  bool drawn = false;
  for (std::size_t i = 3; i < caption.pixels.size(); i += 4) drawn = drawn || caption.pixels[i] != 0;
  EXPECT_TRUE(drawn);
  EXPECT_FALSE(RenderCaptionImage("", &caption));
  EXPECT_EQ(caption.width, 0);
  ResetConfirmSettingsForTests();
}

}  // namespace
}  // namespace torvex
