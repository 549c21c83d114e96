// The script's plain yes/no question: its default texts, its size from the
// text, and the owner window disabled while it waits (offscreen: the
// shown-dialog seam receives it in place of the wait).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/key_state.h"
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

// Labels wider than the 70-pixel buttons widen their button, and the dialog
// widens to hold both, still centred.
TEST(YesNoDialogLayout, AButtonIsAtLeastAsWideAsItsLabel) {
  const struct {
    int text_width, yes, no;
    int client, yes_x, yes_width, no_x, no_width;
  } cases[] = {
      {60, 40, 69, 200, 25, 70, 105, 70},    // short labels keep 70
      {60, 118, 70, 238, 20, 118, 148, 70},  // a wide yes label
      {60, 200, 150, 400, 20, 200, 230, 150},
      {520, 118, 90, 560, 171, 118, 299, 90},
  };
  for (const auto& c : cases) {
    const YesNoDialogLayout layout = LayoutYesNoDialog(c.text_width, 16, c.yes, c.no);
    EXPECT_EQ(layout.clientWidth, c.client) << c.yes;
    EXPECT_EQ(layout.yes, (DesktopRect{c.yes_x, 48, c.yes_width, 25})) << c.yes;
    EXPECT_EQ(layout.no, (DesktopRect{c.no_x, 48, c.no_width, 25})) << c.yes;
  }
}

// A key held down since before the question opened (the story's Return)
// answers nothing, also while it repeats; once released, a new press does.
TEST(FreshKeyGate, OnlyPressesThatBeginWhileOpenCount) {
  ClearKeyStates();
  SetKeyStateDown(kVkReturn, true);
  {
    FreshKeyGate gate;
    EXPECT_FALSE(gate.Press(kVkReturn, false));  // queued from before
    EXPECT_FALSE(gate.Release(kVkReturn, true));
    EXPECT_FALSE(gate.Press(kVkReturn, true));
    EXPECT_FALSE(gate.Release(kVkReturn, false));
    EXPECT_TRUE(gate.Press(kVkReturn, false));
    EXPECT_TRUE(gate.Press(kVkReturn, true));  // its own repeat
    EXPECT_TRUE(gate.Release(kVkReturn, true));
    EXPECT_TRUE(gate.Release(kVkReturn, false));
    // A key first seen repeating was down before the gate saw it.
    EXPECT_FALSE(gate.Press(kVkSpace, true));
    EXPECT_FALSE(gate.Release(kVkSpace, false));
    EXPECT_TRUE(gate.Press(kVkSpace, false));
    EXPECT_TRUE(gate.Press(kVkEscape, false));
    EXPECT_FALSE(gate.Release(kVkTab, false));
  }
  ClearKeyStates();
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

// The update question's labels fit their buttons: "アップデートする" is
// eight full-width characters, far wider than 70 pixels.
TEST_F(YesNoDialogTest, TheUpdateLabelsFitTheirButtons) {
  std::vector<ShownDialogItem> items;
  DesktopRect frame;
  SetDialogShownHook([&](const ShownDialog& shown) {
    items = shown.items;
    frame = shown.geometry;
  });
  EXPECT_TRUE(ShowYesNoDialog("新しい版があります。", "アップデート", "アップデートする", "後で"));
  ASSERT_EQ(items.size(), 3u);
  const DesktopRect text = items[0].rect, yes = items[1].rect, no = items[2].rect;
  EXPECT_EQ(items[1].text, "アップデートする");
  // A full-width character is about as wide as a line is high.
  EXPECT_GE(yes.width, 8 * text.height * 3 / 4) << yes.width << " for a line " << text.height << " high";
  EXPECT_GE(no.width, 70);
  EXPECT_GE(no.x, yes.x + yes.width);
  EXPECT_GE(yes.x, 20);
  EXPECT_LE(no.x + no.width, frame.width - 20);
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
