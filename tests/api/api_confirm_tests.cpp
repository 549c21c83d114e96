// Confirmation dialogs: per-kind types and texts, the Confirm object's
// answers and result variable, the image dialog's layout numbers.
#include <gtest/gtest.h>

#include "api_host_test_util.h"
#include "platform/window.h"
#include "runtime/core/config_state.h"
#include "runtime/dialogs/confirm_dialog.h"

namespace torvex::testing {
namespace {

class ConfirmTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ResetConfirmSettingsForTests();
  }
  void TearDown() override {
    SetConfirmDialogHookForTests(nullptr);
    SetDialogAnswerHook(nullptr);
    ResetConfirmSettingsForTests();
    HostTest::TearDown();
  }
};

TEST_F(ConfirmTest, TypeNamesQuotedAndUnquoted) {
  struct Case {
    ScriptArg type;
    int stored;
  } cases[] = {
      {Arg("Image"), 3}, {Arg("image", false), 0}, {Arg("2"), 2}, {Arg(" RES "), 2},
      {Arg("system"), 1}, {Arg("off"), 0},        {Arg("7"), 7},  {Arg("word"), 0},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Call("System", "setDialogType", {Arg("save"), c.type}));
    EXPECT_EQ(GetDialogType("save"), c.stored) << c.type.text;
  }
  EXPECT_TRUE(Call("Confirm", "setType", {Arg("exit"), Arg("img")}));
  EXPECT_EQ(m_result, "[Line 1] Confirm.setType: exit -> 3");
  EXPECT_EQ(GetSystemDialogSettings().exit_type, 3);
  EXPECT_TRUE(Call("System", "getDialogType", {Arg("never")}));
  EXPECT_EQ(m_result, "[Line 1] System.getDialogType(never) -> 0");
  EXPECT_FALSE(Call("System", "setDialogType", {Arg("save")}));
  EXPECT_EQ(m_result, "[Line 1] System.setDialogType requires 2 arguments");
}

TEST_F(ConfirmTest, TextsBuiltInCustomAndDefault) {
  EXPECT_TRUE(Call("System", "getDialogText", {Arg("other")}));
  EXPECT_EQ(m_result, "[Line 1] System.getDialogText(other) -> caption='確認' prompt='処理を続行しますか?'");
  EXPECT_TRUE(Call("System", "getDialogText", {Arg("overwrite")}));
  EXPECT_EQ(m_result,
            "[Line 1] System.getDialogText(overwrite) -> caption='上書き確認' prompt='既にデータがあります。上書きしますか?'");
  EXPECT_TRUE(Call("Confirm", "configure", {Arg("other"), Arg("image"), Arg("質問"), Arg("よろしい?")}));
  EXPECT_EQ(m_result, "[Line 1] Confirm.configure: other -> type=3");
  EXPECT_TRUE(Call("System", "getDialogText", {Arg("other")}));
  EXPECT_EQ(m_result, "[Line 1] System.getDialogText(other) -> caption='質問' prompt='よろしい?' (custom)");
  // The plain question shows the kind's texts and answers for the player.
  std::string seen;
  SetDialogAnswerHook([&](const std::string& caption, const std::string& text) {
    seen = caption + "|" + text;
    return 1;
  });
  EXPECT_TRUE(Call("Confirm", "show", {Arg("other")}));
  EXPECT_EQ(m_result, "[Line 1] Confirm.show(other) -> cancelled");
  EXPECT_EQ(seen, "質問|よろしい?");
  EXPECT_EQ(m_engine->GetVarInt("confirm.result"), 0);
}

TEST_F(ConfirmTest, ShowAnswersAndTheSlotContextIsReset) {
  EXPECT_TRUE(Call("Confirm", "show", {Arg("nothingSet")}));
  EXPECT_EQ(m_result, "[Line 1] Confirm.show(nothingSet) -> accepted");
  EXPECT_EQ(m_engine->GetVarInt("confirm.result"), 1);
  // An unknown type answers no without asking.
  EXPECT_TRUE(Call("Confirm", "show", {Arg("x"), Arg("9", false)}));
  EXPECT_EQ(m_engine->GetVarInt("confirm.result"), 0);

  int seen_slot = -2;
  SetConfirmDialogHookForTests([&](const std::string&, const std::string&, int slot) {
    seen_slot = slot;
    return false;
  });
  EXPECT_TRUE(Call("Confirm", "showSlot", {Arg("load"), Arg("4")}));
  EXPECT_EQ(m_result, "[Line 1] Confirm.showSlot(load, 4) -> cancelled");
  EXPECT_EQ(seen_slot, 4);
  EXPECT_EQ(GetConfirmDialogContext().slot, -1);
  EXPECT_FALSE(Call("Confirm", "showSlot", {Arg("load")}));
  EXPECT_EQ(m_result, "[Line 1] Confirm.showSlot requires 2 arguments (kind, slot)");
  EXPECT_TRUE(Call("System", "showDialog", {Arg("0"), Arg("menuExit")}));
  EXPECT_EQ(m_result, "[Line 1] System.showDialog -> cancelled");
}

TEST_F(ConfirmTest, LayoutCursorAnimationAndOptOut) {
  EXPECT_TRUE(Call("Confirm", "setLayout", {Arg("-1"), Arg("10"), Arg("-1")}));
  EXPECT_EQ(m_result, "[Line 1] Confirm.setLayout: gap=-1 bottom=10 dontAsk=-1");
  EXPECT_EQ(GetConfirmLayout().button_gap, 24);
  EXPECT_EQ(GetConfirmLayout().bottom_margin, 10);
  EXPECT_EQ(GetConfirmLayout().dont_ask_height, 30);
  EXPECT_TRUE(Call("Confirm", "setAutoCursorTarget", {Arg("NO")}));
  EXPECT_TRUE(Call("Confirm", "setAutoCursorTarget", {Arg("YES")}));
  EXPECT_EQ(m_result, "[Line 1] Confirm.setAutoCursorTarget: yes");
  EXPECT_EQ(GetImageDialogAutoCursorTarget(), 1);
  EXPECT_TRUE(Call("Confirm", "setAutoCursorTarget", {Arg("left")}));
  EXPECT_EQ(GetImageDialogAutoCursorTarget(), 1);
  EXPECT_TRUE(Call("Confirm", "setImageAnimation", {Arg("save"), Arg("9")}));
  EXPECT_EQ(m_result, "[Line 1] Confirm.setImageAnimation: save -> 9");
  EXPECT_EQ(FindDialogImageSkin("save")->assets.animation, 3);
  EXPECT_TRUE(Call("Confirm", "setOptOutKey", {Arg("save")}));
  EXPECT_EQ(m_result, "[Line 1] Confirm.setOptOutKey: save -> (なし)");
  EXPECT_TRUE(Call("Confirm", "setOptOutLabel"));
  EXPECT_EQ(m_result, "[Line 1] Confirm.setOptOutLabel: (既定)");
  EXPECT_TRUE(Call("Confirm", "setImage", {Arg("save")}));
  EXPECT_EQ(m_result, "[Line 1] Confirm.setImage: save -> (文字)");
  EXPECT_FALSE(Call("Confirm", "nod"));
  EXPECT_EQ(m_result, "[Line 1] Unknown Confirm method: nod");
}

TEST_F(ConfirmTest, DumpImageLayoutFromTheSkinSizes) {
  WritePng("system/dialog/panel.png", 640, 360);
  WritePng("system/dialog/yes.png", 200, 60);
  WritePng("system/dialog/no.png", 180, 60);
  EXPECT_TRUE(Call("Confirm", "setImageDirectory", {Arg(m_dir + "/system/dialog")}));
  EXPECT_FALSE(Call("Confirm", "dumpImageLayout", {Arg("save")}));
  EXPECT_EQ(m_result, "[Line 1] Confirm.dumpImageLayout failed (assets missing?): save");
  std::vector<ScriptArg> assets = {Arg("save"), Arg("panel.png")};
  for (const char* image : {"yes.png", "", "", "", "no.png", "", "", ""}) assets.push_back(Arg(image));
  EXPECT_TRUE(Call("System", "setDialogImageAssets", assets));
  EXPECT_TRUE(Call("System", "dumpDialogImageLayout", {Arg("save")}));
  EXPECT_EQ(m_result, "[Line 1] Confirm.setImageLayout(\"save\", 118, 276, 342, 276);");
  assets[1] = Arg("missing.png");
  EXPECT_TRUE(Call("System", "setDialogImageAssets", assets));
  EXPECT_FALSE(Call("Confirm", "dumpImageLayout", {Arg("save")}));
}

}  // namespace
}  // namespace torvex::testing
