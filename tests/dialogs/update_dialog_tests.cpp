// The update dialog: line wrapping of the change list, the texts of the
// modes, the system style and the button layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/dialog_test_pictures.h"
#include "platform/pump.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "runtime/dialogs/dialog_image_skin.h"
#include "runtime/dialogs/markup_tags.h"
#include "runtime/dialogs/update_dialog.h"
#include "runtime/script/system_script_engine.h"
#include "storage/storage_test_util.h"

namespace torvex {
namespace {

using Lines = std::vector<std::string>;

// The arguments are the text, the width in characters and the largest number of lines. Blank lines
// at the start and end are dropped, a run of them inside becomes one, and tabs turn into spaces.
TEST(WrapTextToLinesTest, ParagraphsBlankRunsAndCuts) {
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += "line" + std::to_string(i) + "\n";
  EXPECT_EQ(WrapTextToLines(ten, 46, 6), (Lines{"line0", "line1", "line2", "line3", "line4", "line5…"}));
  EXPECT_EQ(WrapTextToLines(std::string(50, 'x'), 46, 6), (Lines{std::string(46, 'x'), "xxxx"}));
  EXPECT_EQ(WrapTextToLines("\n\nfirst\n\n\n\nsecond\n\n", 46, 6), (Lines{"first", "", "second"}));
  EXPECT_EQ(WrapTextToLines("  a\tb  \r\n", 46, 6), (Lines{"a b"}));
  // 100 characters need three lines of 46, but only two are allowed. The second is already full,
  // so its last character gives way to the mark: 45 letters and "…" make 46 again.
  EXPECT_EQ(WrapTextToLines(std::string(100, 'y'), 46, 2), (Lines{std::string(46, 'y'), std::string(45, 'y') + "…"}));
  EXPECT_TRUE(WrapTextToLines("text", 46, 0).empty());
  EXPECT_TRUE(WrapTextToLines("\n \n", 46, 6).empty());
}

class UpdateDialogTest : public ::testing::Test {
 protected:
  // The dialog settings are shared by the process, so they are reset both before and after each
  // test.
  void SetUp() override { ResetConfirmSettingsForTests(); }
  void TearDown() override {
    ResetConfirmSettingsForTests();
    ResetApiHostSettings();
  }
};

TEST_F(UpdateDialogTest, ModesVersionsAndEmptyChanges) {
  const std::string long_version(45, 'v');
  UpdateDialogContent update = BuildUpdateDialogContent(0, long_version, "", "");
  // A version is held to 40 characters: 39 of the 45 are kept and "…" takes the last place.
  EXPECT_EQ(update.currentVersion, std::string(39, 'v') + "…");
  EXPECT_EQ(update.changeLines, (Lines{"（変更の内容は書かれていません）"}));
  EXPECT_EQ(update.parts.secondButton, "後で");
  EXPECT_FALSE(update.singleButton);
  EXPECT_EQ(update.parts.panelPart, "dialog/upddlg_panel");

  const UpdateDialogContent open = BuildUpdateDialogContent(1, "1", "2", "news");
  EXPECT_EQ(open.parts.firstButton, "開く");
  EXPECT_EQ(open.parts.secondButton, "閉じる");
  EXPECT_FALSE(open.singleButton);
  EXPECT_TRUE(open.note.empty());
  // Mode 2 only informs, so it has one button, and an empty change list stays empty instead of
  // getting the placeholder line that mode 0 shows.
  const UpdateDialogContent close = BuildUpdateDialogContent(2, "1", "2", "");
  EXPECT_EQ(close.parts.firstButton, "閉じる");
  EXPECT_TRUE(close.singleButton);
  EXPECT_TRUE(close.changeLines.empty());
}

TEST_F(UpdateDialogTest, SystemStyleAndSkinLayout) {
  std::string error;
  if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
  SystemScriptEngine engine;
  testing::TempDir dir;
  // The layout is worked out from the sizes of these pictures, so the positions expected below
  // hold only for a panel 840 wide and a button 200 wide.
  dir.Write("dialog/upddlg_panel.png", testing::SolidPngBytes(840, 480));
  dir.Write("dialog/sldlg_btn_normal.png", testing::SolidPngBytes(200, 46));
  SetDialogImageDirectory(dir.path());
  SetKindExtension("image", "png");
  engine.SetVarString("upd.dlg.value", "#12AB3c");
  engine.SetVarString("upd.dlg.valueEdge", "12AB3C");

  engine.SetVarString("upd.confirmStyle", "system");
  // The answer -1 comes even though the skin pictures are there: the style setting decides before
  // they count.
  EXPECT_EQ(ShowUpdateDialog(0, "1", "2", "x"), -1);

  engine.SetVarString("upd.confirmStyle", "System");
  UpdateDialogContent content = BuildUpdateDialogContent(2, "1", "2", "");
  // Mixed-case digits are read and full opacity is added in the top byte. The edge colour was
  // given without "#", so it is not taken and stays 0.
  EXPECT_EQ(content.valueInk, 0xFF12AB3Cu);
  EXPECT_EQ(content.valueEdge, 0u);
  ImageConfirmRequest request;
  ASSERT_TRUE(BuildUpdateDialogRequest(content, &request));
  // The single button runs from 540 to 740, which leaves 100 of the panel's 840 to its right. With
  // two buttons the first one moves left to 420, and the second becomes the default.
  EXPECT_EQ(request.yesPos[0], 540);
  EXPECT_TRUE(request.singleButton);
  EXPECT_FALSE(request.defaultNo);
  content = BuildUpdateDialogContent(1, "1", "2", "");
  ASSERT_TRUE(BuildUpdateDialogRequest(content, &request));
  EXPECT_EQ(request.yesPos[0], 420);
  EXPECT_TRUE(request.defaultNo);
}

}  // namespace
}  // namespace torvex
