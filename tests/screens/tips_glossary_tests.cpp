// The tips glossary: the data script, tags, unlock flags, notices and the
// line breaker.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "runtime/api/host/notifications.h"
#include "runtime/core/localization.h"
#include "runtime/scenario/simple_script_parse.h"
#include "runtime/screens/tips_glossary.h"
#include "runtime/screens/unlock_objects.h"
#include "runtime/script/system_script_persist.h"
#include "script/system/system_script_test_util.h"

namespace torvex::testing {
namespace {

class TipsTest : public ScriptGameTest {
 protected:
  void SetUp() override {
    ScriptGameTest::SetUp();
    GetTipsData() = TipsData{};
    ResetNotifications();
    AddUnlockScriptObjects();
  }
  void TearDown() override {
    GetTipsData() = TipsData{};
    ResetNotifications();
    ScriptGameTest::TearDown();
  }
  void WriteDataScript() {
    Write("script/system/TipsData.txt",
          "// @torvex\n"
          "Tips.define(\"kagi\", \"鍵\", \"かぎ\", \"古い鍵。\\\\n二行目\");\n"
          "Tips.define(\"mon\", \"門\", \"もん\", \"a\\\\qb\");\n");
  }
  static BuiltinValue Call(std::string_view method, BuiltinArgs args = {}) {
    BuiltinValue result = BuiltinValue::Number(1);
    EXPECT_TRUE(CallTipsMethod("Tips", method, args, &result)) << method;
    return result;
  }
  static BuiltinValue N(double n) { return BuiltinValue::Number(n); }
  static BuiltinValue T(std::string t) { return BuiltinValue::Text(std::move(t)); }
  static std::size_t Notices() { return GetNotifyState().pending.size() + (GetNotifyState().active ? 1 : 0); }
};

TEST_F(TipsTest, TagUnlocksOnceAndShowsOneNotice) {
  WriteDataScript();
  TipsData& tips = GetTipsData();
  EXPECT_EQ(ExpandTipTags(tips, "<tip=kagi>鍵</tip>"), "<color=#FFD45A>鍵</color>");
  EXPECT_TRUE(tips.loaded);
  EXPECT_EQ(tips.entries.size(), 2u);
  EXPECT_TRUE(IsTipUnlocked("kagi"));
  EXPECT_EQ(GetScriptSysFlag("tips.kagi"), 1);
  ASSERT_EQ(Notices(), 1u);
  EXPECT_EQ(GetNotifyState().pending.front(), u"TIPS「鍵」を記録しました");
  EXPECT_EQ(ExpandTipTags(tips, "again <tip=kagi>鍵</tip>"), "again <color=#FFD45A>鍵</color>");
  EXPECT_EQ(Notices(), 1u);

  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"<tip=mon>門 open", "<color=#FFD45A>門 open</color>"},
      {"<tip=mon>x</tip> stray</tip> close", "<color=#FFD45A>x</color> stray close"},
      {"stray</tip> alone", "stray</tip> alone"},  // no tag: the text is left as it is
      {"<tip=no close", "<tip=no close"},
      {"<tip", "<tip"},
      {"<tip=a><tip=b>x</tip>", "<color=#FFD45A><color=#FFD45A>x</color></color>"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandTipTags(tips, c.in), c.out) << c.in;
  // Undefined words are unlocked, reported, never announced.
  EXPECT_TRUE(IsTipUnlocked("a"));
  EXPECT_EQ(Notices(), 2u);  // kagi and mon
}

TEST_F(TipsTest, ScriptObjectDefinesListsAndUnlocks) {
  WriteDataScript();
  EXPECT_EQ(Call("count").number, 2);  // the first getter runs the data script
  EXPECT_EQ(Call("title", {N(0)}).text, "鍵");
  EXPECT_EQ(Call("reading", {N(1)}).text, "もん");
  EXPECT_EQ(Call("id", {N(2)}).text, "");
  EXPECT_EQ(Call("id").text, "");
  EXPECT_EQ(Call("lineCount", {N(0)}).number, 2);  // "\n" became a line break
  EXPECT_EQ(Call("line", {N(0), N(1)}).text, "二行目");
  EXPECT_EQ(Call("line", {N(1), N(0)}).text, "a\\qb");
  EXPECT_EQ(Call("line", {N(0), N(-1)}).text, "");
  EXPECT_EQ(Call("lineCount", {N(-1)}).number, 0);

  // Redefining keeps the index and the unlock state.
  Call("unlock", {T("mon")});
  Call("define", {T("mon"), T("門2")});
  EXPECT_EQ(Call("title", {N(1)}).text, "門2");
  EXPECT_EQ(Call("isUnlocked", {N(1)}).number, 1);
  EXPECT_EQ(Call("unlock", {T("mon")}).number, 0);
  EXPECT_EQ(Call("unlock", {T("ghost")}).number, 1);
  EXPECT_EQ(Call("isUnlockedId", {T("ghost")}).number, 1);
  EXPECT_EQ(Call("unlockedCount").number, 1);
  EXPECT_EQ(Notices(), 1u);

  Call("setNotify", {N(0)});
  EXPECT_EQ(Call("unlock", {T("kagi")}).number, 1);
  EXPECT_EQ(Notices(), 1u);

  Call("setTagColor", {T("bad colour!")});
  Call("setTagColor", {T("#12345678901234567")});
  EXPECT_EQ(GetTipsData().tagColor, "#FFD45A");
  Call("setTagColor", {T("#00FF00")});
  EXPECT_EQ(GetTipsData().tagColor, "#00FF00");

  Call("define", {T(""), T("x")});
  EXPECT_EQ(Call("reload").number, 2);  // the data script's two words again
  BuiltinValue unused;
  EXPECT_FALSE(CallTipsMethod("Tips", "nosuch", {}, &unused));
}

TEST_F(TipsTest, ScenarioCommandUnlocksDefinedAndUnknownWords) {
  WriteDataScript();
  const SimpleScript::ParseResult parsed = SimpleScript::Parse("tips kagi ghost");
  ASSERT_EQ(parsed.calls.size(), 1u);
  std::string result;
  EXPECT_TRUE(m_scenario->HandleCommand(parsed.calls[0], result));
  EXPECT_EQ(result, "[Line 1] tips: kagi ghost");
  EXPECT_TRUE(IsTipUnlocked("kagi"));
  EXPECT_TRUE(IsTipUnlocked("ghost"));
  const std::string log = ReadDebugLog();
  EXPECT_NE(log.find("[TIPS] 登録されていない言葉: ghost"), std::string::npos) << log;
  EXPECT_EQ(log.find("[TIPS] 登録されていない言葉: kagi"), std::string::npos) << log;
  EXPECT_EQ(Notices(), 1u);
}

TEST_F(TipsTest, MissingDataScriptIsReportedOnce) {
  DebugCapture capture;
  EXPECT_EQ(Call("count").number, 0);
  EXPECT_EQ(Call("count").number, 0);
  const std::string text = capture.Text();
  const std::string line = "[TIPS] system/TipsData を読めませんでした";
  ASSERT_NE(text.find(line), std::string::npos) << text;
  EXPECT_EQ(text.find(line, text.find(line) + 1), std::string::npos);
}

TEST_F(TipsTest, LocalisedNoticeWithoutPlaceholderIsShownAsIs) {
  GetTipsData().loaded = true;
  GetTipsData().Define("w", "Word", "", "");
  SetLocalizedText("ja", "tips.notify", "New word");
  EXPECT_TRUE(UnlockTip("w"));
  ASSERT_EQ(Notices(), 1u);
  EXPECT_EQ(GetNotifyState().pending.front(), u"New word");
  GetLocalization().Clear();
}

TEST(WrapTipText, BreaksByUnitsAndKeepsCharactersWhole) {
  struct Case {
    const char* text;
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {"ABCDEFGH", 3, {"ABCDEF", "GH"}},
      {"AB CDEFG", 3, {"AB ", "CDEFG"}},
      {"あいう。", 3, {"あいう。"}},
      {"あいうえ", 3, {"あいう", "え"}},
      {"ab\r\n\ncd\n", 3, {"ab", "", "cd"}},
      {"", 3, {""}},
      {"A", 0, {"A"}},
      {"AあB", 1, {"A", "あ", "B"}},
      // Malformed bytes count singly and never take the following byte with them.
      {"\xE3\x81\nx", 30, {"\xE3\x81", "x"}},
      {"ABCDE\xE3", 3, {"ABCDE\xE3"}},
      {"ABCDEF\xF0\x9F\x98\x80", 3, {"ABCDEF", "\xF0\x9F\x98\x80"}},
      {"\x80\x80\x80\x80\x80\x80\x80", 3, {"\x80\x80\x80\x80\x80\x80", "\x80"}},
      {"AAAAA\xE3\x81\x82", 3, {"AAAAA", "\xE3\x81\x82"}},
      {"AAAAA\xC3", 3, {"AAAAA\xC3"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WrapTipText(c.text, c.width), c.lines) << c.text << " / " << c.width;
  }
}

}  // namespace
}  // namespace torvex::testing
