// Confirmation dialogs: per-kind types and texts, the Confirm object's
// answers and result variable, the image dialog's layout numbers.
#include <gtest/gtest.h>

#include "api_host_test_util.h"
#include "platform/debug_output.h"
#include "platform/window.h"
#include "runtime/core/config_state.h"
#include "runtime/core/user_config.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "runtime/dialogs/slot_confirm.h"
#include "runtime/text/backlog.h"
#include "runtime/text/message_window.h"

namespace torvex::testing {
namespace {

class ConfirmTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ResetConfirmSettingsForTests();
    // A message window an earlier test left shown would turn closing the
    // window outside play into the question of leaving with a suspend.
    ResetMessageWindowForTest();
  }
  void TearDown() override {
    SetConfirmDialogHookForTests(nullptr);
    SetConfirmLookHookForTests(nullptr);
    SetDialogAnswerHook(nullptr);
    ResetConfirmSettingsForTests();
    UserConfig::Instance().Reset();
    HostTest::TearDown();
  }
  // Every look answers `answer` (with the don't-ask box as `tick`) and is
  // written down as "look kind key caption|prompt" plus " check" when the
  // box is offered.
  void RecordLooks(int answer, bool tick = false) {
    SetConfirmLookHookForTests([this, answer, tick](const ConfirmAsked& a, bool* dont_ask) {
      static const char* const kLooks[] = {"box", "resource", "image", "slot", "backlog"};
      asked.push_back(std::string(kLooks[static_cast<int>(a.look)]) + " " + a.kind + " " + a.key + " " + a.caption +
                      "|" + a.prompt + (a.showDontAsk ? " check" : ""));
      *dont_ask = tick;
      return answer;
    });
  }
  // An image skin for the kinds, in the folder the image look reads.
  void SkinKinds(std::initializer_list<const char*> kinds) {
    WritePng("skin/panel.png", 640, 360);
    WritePng("skin/yes.png", 200, 60);
    WritePng("skin/no.png", 180, 60);
    SetDialogImageDirectory(m_dir + "/skin");
    for (const char* kind : kinds) {
      const std::string yes[4] = {"yes.png"}, no[4] = {"no.png"};
      SetDialogImageAssets(kind, "panel.png", yes, no);
    }
  }
  std::vector<std::string> asked;
};

// Which look a question comes up in, with which key and texts.
TEST_F(ConfirmTest, EachQuestionInTheLookOfItsKind) {
  SkinKinds({"copy", "qsave"});
  RecordLooks(1);
  DebugCapture log;
  EXPECT_TRUE(ShowConfirmDialog(2, "", ""));
  EXPECT_TRUE(log.Contains("[Dialog] kind=exit key=exit enabled=1\n"));
  // Exit questions are not asked while they are switched off; leaving with
  // the game's suspend question still is.
  GetSystemDialogSettings().exit_dialogs_enabled = false;
  for (const char* kind : {"exit", "menuExit", "titleExit"}) EXPECT_TRUE(ShowConfirmDialog(1, kind, "")) << kind;
  EXPECT_TRUE(ShowConfirmDialog(1, "exitSuspend", ""));
  GetSystemDialogSettings().exit_dialogs_enabled = true;
  // "backlogJump" borrows the type of "sceneJump" until it has its own.
  SetDialogType("sceneJump", 1);
  EXPECT_TRUE(ShowConfirmDialog(0, "backlogJump", ""));
  SetDialogType("backlogJump", 0);
  EXPECT_TRUE(ShowConfirmDialog(0, "backlogJump", ""));
  // No built-in key: always asked and no check box, unless one is passed.
  EXPECT_TRUE(ShowConfirmDialog(3, "copy", ""));
  EXPECT_TRUE(ShowConfirmDialog(3, "qsave", ""));
  EXPECT_TRUE(ShowConfirmDialog(3, "qsave", "mine"));
  // An override without prompt: the message box's general prompt, the
  // other looks' exit prompt (the image look falls back to the box here).
  SetDialogText("odd", "問い", "");
  EXPECT_TRUE(ShowConfirmDialog(1, "odd", ""));
  EXPECT_TRUE(ShowConfirmDialog(3, "odd", ""));
  // An unknown type answers no and shows nothing.
  EXPECT_FALSE(ShowConfirmDialog(5, "save", ""));
  EXPECT_EQ(asked, (std::vector<std::string>{
                       "resource exit exit |",  // the resource dialog has texts of its own
                       "box exitSuspend exitSuspend 終了確認|ゲームを終了しますか?",
                       "box backlogJump jump シーンジャンプ|このシーンへジャンプしますか?",
                       "image copy  コピー確認|このデータをコピーしますか?",
                       "image qsave  クイックセーブ|クイックセーブしますか?",
                       "image qsave mine クイックセーブ|クイックセーブしますか? check",
                       "box odd  問い|処理を続行しますか?",
                       "box odd  問い|終了しますか?",
                   }));
}

// A ticked don't-ask box is kept only with a yes: stored in the player's
// flags and the "config.dlg." variable, after which the question answers
// yes by itself. With a no the next question is asked again.
TEST_F(ConfirmTest, DontAskIsStoredOnlyWithAYes) {
  SkinKinds({"overwrite", "load"});
  RecordLooks(0, true);
  EXPECT_FALSE(ShowConfirmDialog(3, "load", ""));
  EXPECT_TRUE(UserConfig::Instance().GetDialogFlag("load"));
  EXPECT_FALSE(ShowConfirmDialog(3, "load", ""));
  EXPECT_EQ(asked.size(), 2u);

  RecordLooks(1, true);
  asked.clear();
  EXPECT_TRUE(ShowConfirmDialog(3, "overwrite", ""));
  EXPECT_FALSE(UserConfig::Instance().GetDialogFlag("overwrite"));
  EXPECT_EQ(m_engine->GetVarInt("config.dlg.overwrite"), 0);
  EXPECT_TRUE(ShowConfirmDialog(3, "overwrite", ""));
  EXPECT_EQ(asked.size(), 1u);
  // A key of its own replaces the built-in one; an empty one asks always.
  SetOptOutKey("overwrite", "");
  RecordLooks(0);
  EXPECT_FALSE(ShowConfirmDialog(3, "overwrite", ""));
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked.back(), "image overwrite  上書き確認|既にデータがあります。上書きしますか?");
}

// The three-answer question of leaving: its suspend answer comes only from
// the picture look; the other looks ask as a plain question. Closing the
// window outside play asks "exit" in its configured look.
TEST_F(ConfirmTest, LeavingQuestionsAndTheWindowClose) {
  SkinKinds({"exitSuspend"});
  RecordLooks(2);
  EXPECT_EQ(ShowExitConfirm(3, "exitSuspend", ""), 2);
  RecordLooks(1);
  EXPECT_EQ(ShowExitConfirm(1, "exitSuspend", ""), 1);
  GetSystemDialogSettings().exit_dialogs_enabled = false;
  EXPECT_EQ(ShowExitConfirm(3, "exit", ""), 1);
  GetSystemDialogSettings().exit_dialogs_enabled = true;
  RecordLooks(0);
  EXPECT_EQ(AskBeforeMainWindowCloses(), 0);
  EXPECT_EQ(asked, (std::vector<std::string>{"image exitSuspend exitSuspend 終了確認|ゲームを終了しますか? check",
                                             "box exitSuspend exitSuspend 終了確認|ゲームを終了しますか?",
                                             "resource exit exit |"}));
}

// With "bl.confirmStyle" "detail" a backlog jump about an entry shows the
// entry's details; an entry beyond the backlog, or no entry, asks in the
// kind's own look.
TEST_F(ConfirmTest, BacklogJumpInDetailForAnEntryOfTheBacklog) {
  Backlog::Clear();
  Backlog::Push("<color=#FF0000>Aki</color>", "はじめの行", "scenario/a.txt", "s", {}, 1);
  m_engine->SetVarString("bl.confirmStyle", "detail");
  SetDialogType("sceneJump", 1);
  RecordLooks(1);
  for (int entry : {0, 5, -1}) {
    GetConfirmDialogContext().backlog_entry = entry;
    EXPECT_TRUE(ShowConfirmDialog(0, "backlogJump", ""));
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"backlog backlogJump jump | check",
                                             "box backlogJump jump シーンジャンプ|このシーンへジャンプしますか?",
                                             "box backlogJump jump シーンジャンプ|このシーンへジャンプしますか?"}));
  const BacklogJumpDetailContent content = BuildBacklogJumpDetailContent(0, true);
  EXPECT_EQ(content.values[1], "Aki");
  EXPECT_EQ(content.message, "はじめの行");
  EXPECT_EQ(content.title, "シーンジャンプ");
  EXPECT_EQ(content.parts.panelPart, "dialog/bldlg_panel");
  EXPECT_EQ(content.titleInk, 0xFFDDEEFFu);
  m_engine->SetVarString("bl.dlg.ink", "#80FF0000");
  EXPECT_EQ(BuildBacklogJumpDetailContent(0, true).titleInk, 0x80FF0000u);
  Backlog::Clear();
}

TEST_F(ConfirmTest, ScriptQuestionsAskInTheLookTheyName) {
  SkinKinds({"overwrite"});
  SetDialogType("overwrite", 1);
  RecordLooks(1);
  EXPECT_TRUE(Call("Confirm", "show", {Arg("overwrite"), Arg("Image")}));
  EXPECT_EQ(m_result, "[Line 1] Confirm.show(overwrite) -> accepted");
  EXPECT_TRUE(Call("System", "showDialog", {Arg("1", false)}));
  EXPECT_EQ(m_result, "[Line 1] System.showDialog -> accepted");
  EXPECT_EQ(asked, (std::vector<std::string>{"image overwrite overwrite 上書き確認|既にデータがあります。上書きしますか? check",
                                             "box exit exit 終了確認|終了しますか?"}));
  EXPECT_TRUE(Call("System", "getDialogText", {Arg("save")}));
  EXPECT_EQ(m_result, "[Line 1] System.getDialogText(save) -> caption='セーブ' prompt='この場所にセーブしますか?'");
  EXPECT_TRUE(Call("Confirm", "setText", {Arg("save"), Arg("保存")}));
  EXPECT_TRUE(Call("System", "getDialogText", {Arg("save")}));
  EXPECT_EQ(m_result, "[Line 1] System.getDialogText(save) -> caption='保存' prompt='' (custom)");
  EXPECT_TRUE(Call("Confirm", "setLayout", {Arg("-1"), Arg("40"), Arg("-1")}));
  EXPECT_EQ(GetConfirmLayout().button_gap, 24);
  EXPECT_EQ(GetConfirmLayout().bottom_margin, 40);
  EXPECT_EQ(GetConfirmLayout().dont_ask_height, 30);
  struct Wrong {
    const char* object;
    const char* method;
    std::size_t count;
    const char* text;
  } wrong[] = {
      {"Confirm", "setText", 1, "Confirm.setText requires kind, caption[, prompt]"},
      {"Confirm", "configure", 2, "Confirm.configure requires kind, type, caption[, prompt]"},
      {"Confirm", "setLayout", 2, "Confirm.setLayout requires 3 arguments (buttonGap, bottomMargin, dontAskH)"},
      {"Confirm", "askYesNo", 0, "Confirm.askYesNo requires message[, caption[, yesLabel[, noLabel]]]"},
      {"Confirm", "show", 0, "Confirm.show requires at least 1 argument"},
      {"System", "showDialog", 0, "System.showDialog requires at least 1 argument"},
      {"System", "getDialogText", 2, "System.getDialogText requires 1 argument"},
      {"System", "setExitDialog", 0, "System.setExitDialog requires 1 argument"},
  };
  for (const Wrong& w : wrong) {
    std::vector<ScriptArg> args(w.count, Arg("x"));
    EXPECT_FALSE(Call(w.object, w.method, args)) << w.method;
    EXPECT_EQ(m_result, std::string("[Line 1] ") + w.text);
  }
  EXPECT_EQ(GetConfirmLayout().bottom_margin, 40);
}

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
