// Dialogs composed on skin pictures: the panel size check, the button
// states that fall back to the normal picture, the optional check box.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/dialog_test_pictures.h"
#include "platform/pump.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "runtime/dialogs/dialog_image_skin.h"
#include "runtime/dialogs/skin_image_dialog.h"
#include "storage/storage_test_util.h"

namespace torvex {
namespace {

// Builds the picture-based jump question from PNG files written into a temporary folder and
// inspects the resulting request without opening a dialog. The fixture supplies content whose part
// names are a panel, the stem "art" and a veil; each test then writes some of the pictures and
// calls BuildBacklogJumpDetailRequest. A false result means a required picture is missing or has
// the wrong size, while optional pictures fall back or are left out. The image folder and the
// extension setting outlive a test, so TearDown resets both groups of settings.
class SkinImageDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
    ResetConfirmSettingsForTests();
    SetDialogImageDirectory(m_dir.path());
    SetKindExtension("image", "png");  // the part names carry no extension
    m_content.parts = {"panel.png", "art", "veil.png", "ジャンプ", "キャンセル", "", 0xFFFFFFFFu};
    m_content.title = "シーンジャンプ";
    m_content.message = std::string(30, 'm');
  }
  void TearDown() override {
    ResetConfirmSettingsForTests();
    ResetApiHostSettings();
  }
  void Write(const std::string& name, int width, int height) {
    m_dir.Write(name, testing::SolidPngBytes(width, height, 0x40));
  }
  testing::TempDir m_dir;
  BacklogJumpDetailContent m_content;
};

TEST_F(SkinImageDialogTest, PanelMustBeExactly840By480) {
  Write("art_btn_normal.png", 200, 46);
  ImageConfirmRequest request;
  EXPECT_FALSE(BuildBacklogJumpDetailRequest(m_content, &request));  // no panel
  // A panel one row too high is refused and not scaled; the same file is then written again at the
  // right size.
  Write("panel.png", 840, 481);
  EXPECT_FALSE(BuildBacklogJumpDetailRequest(m_content, &request));
  Write("panel.png", 840, 480);
  ASSERT_TRUE(BuildBacklogJumpDetailRequest(m_content, &request));
  EXPECT_TRUE(request.customLayout);
  EXPECT_EQ(request.yesPos[0], 420);
  // The buttons are 200 wide, so the first ends at 620 and leaves 40 pixels before the second.
  EXPECT_EQ(request.noPos[0], 660);
  // veil.png is named in the content but not written, so the 1280-wide background must come from
  // the default.
  EXPECT_EQ(request.background.width, 1280);  // the default shield without a veil
}

TEST_F(SkinImageDialogTest, OnlyTheNormalButtonServesEveryState) {
  Write("panel.png", 840, 480);
  ImageConfirmRequest request;
  EXPECT_FALSE(BuildBacklogJumpDetailRequest(m_content, &request));  // no normal button
  Write("art_btn_normal.png", 200, 46);
  ASSERT_TRUE(BuildBacklogJumpDetailRequest(m_content, &request));
  // States 1 to 3 have no file of their own and must hold the same pixels as state 0, label
  // included.
  for (int i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(request.yesImages[i].pixels, request.yesImages[0].pixels);
    EXPECT_EQ(request.noImages[i].pixels, request.noImages[0].pixels);
  }
  EXPECT_NE(request.yesImages[0].pixels, request.noImages[0].pixels);  // their labels differ
}

TEST_F(SkinImageDialogTest, CheckBoxNeedsBothPictures) {
  Write("panel.png", 840, 480);
  Write("art_btn_normal.png", 200, 46);
  Write("art_check_off.png", 200, 30);
  m_content.showDontAsk = true;
  m_content.checkLabel = "次回から確認しない";
  ImageConfirmRequest request;
  ASSERT_TRUE(BuildBacklogJumpDetailRequest(m_content, &request));
  // With just the "off" picture there is no check box, but the request is still built: the pair is
  // optional, unlike the panel and the normal button.
  EXPECT_FALSE(request.checkOffImages[0].IsValid());
  Write("art_check_on.png", 200, 30);
  ASSERT_TRUE(BuildBacklogJumpDetailRequest(m_content, &request));
  // One "on" picture was written, and a further state is valid too, so the states share it as the
  // buttons do.
  EXPECT_TRUE(request.checkOnImages[1].IsValid());
  EXPECT_EQ(request.checkPos[0], 516);
  EXPECT_TRUE(request.showDontAsk);
}

}  // namespace
}  // namespace torvex
