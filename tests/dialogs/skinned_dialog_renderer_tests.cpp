// Drawing shared by the skinned dialogs: shield and backdrop, the caption
// picture, the thumbnail crop and fixed-count wrapping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/dialog_test_pictures.h"
#include "platform/image_codec.h"
#include "platform/pump.h"
#include "runtime/api/system_screen_settings.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "runtime/dialogs/dialog_image_skin.h"
#include "runtime/dialogs/markup_tags.h"
#include "runtime/dialogs/skinned_dialog_renderer.h"
#include "runtime/dialogs/slot_confirm.h"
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
  dir.Write("veil.png", testing::SolidPngBytes(640, 360, 0xFF));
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

namespace torvex {
namespace {

std::uint32_t PixelAt(const DialogBitmap& image, int x, int y) {
  const std::size_t at = (static_cast<std::size_t>(y) * image.width + x) * 4;
  return static_cast<std::uint32_t>(image.pixels[at + 3]) << 24 | image.pixels[at + 2] << 16 |
         image.pixels[at + 1] << 8 | image.pixels[at];
}

class SlotDialogDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
    ResetSystemScreenSettings();
  }
  void TearDown() override { ResetSystemScreenSettings(); }
};

TEST_F(SlotDialogDrawingTest, NoImageTextIsCentredInTheDarkArea) {
  SlotDialogContent content;
  content.noImageText = "NO IMAGE";
  DialogBitmap panel;
  ASSERT_TRUE(DrawSlotDialogPanel(content, &panel));
  ASSERT_EQ(panel.width, 820);
  ASSERT_EQ(panel.height, 430);
  EXPECT_EQ(PixelAt(panel, kSlotThumbX + 3, kSlotThumbY + 3), 0xFF040810u);
  // The text's ink: its bounding box is centred in the 432 x 243 area.
  int left = 10000, right = -1, top = 10000, bottom = -1;
  for (int y = kSlotThumbY + 2; y < kSlotThumbY + kSlotThumbHeight - 2; ++y) {
    for (int x = kSlotThumbX + 2; x < kSlotThumbX + kSlotThumbWidth - 2; ++x) {
      if (PixelAt(panel, x, y) == 0xFF040810u) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  ASSERT_GE(right, left);
  EXPECT_NEAR((left + right) / 2.0, kSlotThumbX + kSlotThumbWidth / 2.0, 3.0);
  EXPECT_NEAR((top + bottom) / 2.0, kSlotThumbY + kSlotThumbHeight / 2.0, 6.0);
}

TEST_F(SlotDialogDrawingTest, SquareThumbnailShowsItsCentralBand) {
  SlotDialogContent content;
  content.thumbnailWidth = 400;
  content.thumbnailHeight = 400;
  content.thumbnail.resize(400 * 400 * 4);
  for (int y = 0; y < 400; ++y) {
    // Red above the central 225-row band, green inside it, blue below.
    const std::uint8_t b = y >= 313 ? 0xFF : 0, g = (y >= 88 && y < 312) ? 0xFF : 0, r = y < 87 ? 0xFF : 0;
    for (int x = 0; x < 400; ++x) {
      std::uint8_t* p = &content.thumbnail[(static_cast<std::size_t>(y) * 400 + x) * 4];
      p[0] = b, p[1] = g, p[2] = r, p[3] = 0;  // the fourth byte is ignored
    }
  }
  DialogBitmap panel;
  ASSERT_TRUE(DrawSlotDialogPanel(content, &panel));
  for (int y : {kSlotThumbY + 3, kSlotThumbY + kSlotThumbHeight / 2, kSlotThumbY + kSlotThumbHeight - 4}) {
    SCOPED_TRACE(y);
    EXPECT_EQ(PixelAt(panel, kSlotThumbX + kSlotThumbWidth / 2, y), 0xFF00FF00u);
  }
}

TEST_F(SlotDialogDrawingTest, ButtonFaceColours) {
  DialogBitmap face;
  const struct {
    int state;
    std::uint32_t base;
  } cases[] = {{0, 0xFF2E6EB8u}, {1, 0xFF5292DCu}, {2, 0xFF10509Au}, {3, 0xFF505860u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    ASSERT_TRUE(DrawSlotButtonFace("", c.state, &face));
    EXPECT_EQ(face.width, 180);
    EXPECT_EQ(face.height, 46);
    EXPECT_EQ(PixelAt(face, 90, 23), c.base);
    EXPECT_EQ(PixelAt(face, 0, 0) >> 24, 0u);
  }
  GetSaveLoadDialogLook().colours["button"] = 0xFFF01020u;
  ASSERT_TRUE(DrawSlotButtonFace("", 1, &face));
  EXPECT_EQ(PixelAt(face, 90, 23), 0xFFFF3444u);
}

}  // namespace
}  // namespace torvex

namespace torvex {
namespace {

TEST(SlotDialogTextTest, DefaultsAndScriptTexts) {
  ResetSystemScreenSettings();
  EXPECT_EQ(GetSlotDialogText("yesOverwrite"), "上書き");
  EXPECT_EQ(GetSlotDialogText("other"), "");
  GetSaveLoadDialogLook().texts["yesOverwrite"] = "";
  SlotDialogContent content;
  BuildSlotDialogContent(true, &content);
  EXPECT_EQ(content.title, "上書き");
  EXPECT_EQ(content.firstButton, "");
  EXPECT_EQ(content.secondButton, "キャンセル");
  EXPECT_EQ(content.tags[1], "セーブ日時");
  BuildSlotDialogContent(false, &content);
  EXPECT_EQ(content.firstButton, "ロード");
  bool ticked = true;
  EXPECT_EQ(RunSlotConfirm(-1, true, false, &ticked), -1);
  EXPECT_FALSE(ticked);
  ResetSystemScreenSettings();
}

}  // namespace
}  // namespace torvex
