// The script's plain yes/no question: its default texts, its size from the
// text, and the owner window disabled while it waits (offscreen: the
// shown-dialog seam receives it in place of the wait).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/dialogs/confirm_dialog.h"

namespace torvex {
namespace {

TEST(YesNoDialogLayout, ANarrowMessageKeepsTheMinimumWidthAndCentresTheButtons) {
  const YesNoDialogLayout narrow = LayoutYesNoDialog(60, 16);
  EXPECT_EQ(narrow.clientWidth, 200);
  EXPECT_EQ(narrow.clientHeight, 16 + 71);
  EXPECT_EQ(narrow.yes.x, 25);
  EXPECT_EQ(narrow.no.x, 105);
  EXPECT_EQ(narrow.yes.y, 16 + 32);
  EXPECT_EQ(narrow.message, (DesktopRect{20, 14, 160, 16}));
  const YesNoDialogLayout wide = LayoutYesNoDialog(520, 48);
  EXPECT_EQ(wide.clientWidth, 560);
  EXPECT_EQ(wide.yes.x, 205);
  EXPECT_EQ(wide.no.x, 285);
}

class YesNoDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!InitPump(nullptr, nullptr, &error)) GTEST_SKIP() << error;
    ClearQuit();
    WindowCreateInfo info;
    info.title = "owner";
    info.client_width = 320;
    info.client_height = 180;
    m_owner = CreatePlatformWindow(info, {}, &error);
    ASSERT_TRUE(m_owner) << error;
    HostWindow::Set(m_owner->Handle());
  }
  void TearDown() override {
    SetDialogShownHook(nullptr);
    HostWindow::Set(nullptr);
    m_owner.reset();
    ClearQuit();
  }
  std::unique_ptr<PlatformWindow> m_owner;
};

TEST_F(YesNoDialogTest, EmptyTextsGetTheDefaultsAndTheOwnerWaitsDisabled) {
  std::vector<std::string> seen;
  bool owner_enabled_while_shown = true;
  SetDialogShownHook([&](const ShownDialog& shown) {
    owner_enabled_while_shown = IsWindowHandleEnabled(m_owner->Handle());
    seen.push_back(shown.caption);
    for (const ShownDialogItem& item : shown.items) seen.push_back(item.role + " " + item.text);
  });
  EXPECT_TRUE(ShowYesNoDialog("", "", "", ""));
  EXPECT_EQ(seen, (std::vector<std::string>{"確認", "text 処理を続行しますか?", "button はい", "button いいえ"}));
  EXPECT_FALSE(owner_enabled_while_shown);
  EXPECT_TRUE(IsWindowHandleEnabled(m_owner->Handle()));
}

// A quit that comes while the question waits answers no, stays raised for
// the run loop and gives the owner its input back.
TEST_F(YesNoDialogTest, AQuitAnswersNoAndEnablesTheOwnerAgain) {
  SetDialogShownHook([](const ShownDialog&) { PostQuit(3); });
  EXPECT_FALSE(ShowYesNoDialog("続けますか?", "問い", "続ける", "やめる"));
  EXPECT_TRUE(IsQuitPending());
  EXPECT_EQ(QuitExitCode(), 3);
  EXPECT_TRUE(IsWindowHandleEnabled(m_owner->Handle()));
}

}  // namespace
}  // namespace torvex
