// The message and choice commands against a recording message window and
// choice screen: results, read colours, buttons, the quick-resume writes in
// skip mode, time limits, layouts and the auto-save history.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "runtime/api/host/scene_checkpoints.h"
#include "runtime/text/message_window.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/user_config.h"
#include "runtime/save/read_flags.h"
#include "runtime/scenario/choice_commands.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/scenario_macros.h"
#include "runtime/scenario/scenario_ui.h"
#include "runtime/scenario/simple_script_parse.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/text/scene_history.h"

namespace torvex {
namespace {

// What the recording screen saw, in order.
struct Screen {
  // Entries added since the last clear; the callbacks below edit them in place.
  std::vector<SelectItem> items;
  // One copy of `items` for each time the choice was shown, so a test can still look at an earlier
  // display after the list was rebuilt.
  std::vector<std::vector<SelectItem>> shown;
  // Callbacks in call order, written as short words such as "+skip", "text hello" or "emote smile
  // 500"; the tests compare these strings exactly.
  std::vector<std::string> events;
  // The label the show callback answers with; empty means that nothing was picked.
  std::string pick;
  // The answer to the question whether the time ran out. It stays as set, so a test must put it
  // back to false before a choice that is to end normally.
  bool timedOut = false;
  std::int64_t limit = 0;
  // Makes the click wait switch skip mode off, as a player would who stops skipping while the line
  // is up.
  bool endSkipInClickWait = false;
};
// The callbacks capture nothing and reach the running test's screen through this pointer. It is
// null outside a test, so they must not be installed then.
Screen* g_screen = nullptr;

// Filled by position: each lambda has to stand in the order of the members of `ScenarioUiOps`, and
// a new member there needs its callback at the same place here.
const ScenarioUiOps kRecordingUi = {
    [] { g_screen->items.clear(); },
    [](const SelectItem& item) { g_screen->items.push_back(item); },
    [](const std::string& label, bool read) {
      for (SelectItem& item : g_screen->items) {
        // Stops at the first match: of two entries with the same label, just the earlier one takes
        // the read colour.
        if (item.label == label) {
          item.read = read ? 1 : 0;
          break;
        }
      }
    },
    [](int, int x, int y) {
      // The index argument is ignored and the newest entry is placed, so an entry must have been
      // added before. A place sent for an entry that was never added would land on the one before
      // it.
      g_screen->items.back().x = x;
      g_screen->items.back().y = y;
    },
    [](std::int64_t ms, std::int64_t) { g_screen->limit = ms; },
    [] {
      // Copied before the answer is given, with the read colours and places set up to this moment.
      g_screen->shown.push_back(g_screen->items);
      g_screen->events.push_back("show");
      return g_screen->pick;
    },
    [] { return g_screen->timedOut; },
    [](const std::string& text) {
      g_screen->events.push_back("text " + text);
      return true;
    },
    [](const std::string& name, bool on) { g_screen->events.push_back(std::string(on ? "+" : "-") + name); },
    [](const std::string&, const std::string&, const ScenarioVarMap&, std::size_t) {
      g_screen->events.push_back("quickresume");
    },
    [](const std::string& series, const std::string&, const std::string&, const ScenarioVarMap&, std::size_t) {
      g_screen->events.push_back("series " + series);
    },
    [] {
      g_screen->events.push_back("click");
      // Happens inside the wait, so the message command finds skip mode changed when the wait
      // returns.
      if (g_screen->endSkipInClickWait) SetSkipMode(false);
    },
    [](const std::vector<std::string>& items, int delay_ms) {
      std::string event = "emote";
      for (const std::string& item : items) event += " " + item;
      g_screen->events.push_back(event + " " + std::to_string(delay_ms));
    },
};

// Runs single commands on an engine whose user interface is the recording screen. Run mode, skip
// and auto mode, read marks, user settings and choice settings live outside the engine, so they
// are reset on both sides of each test.
class ChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMacrosForTesting();
    ClearQuitRequest();
    SetRunMode("debug");
    ReadFlags::Set().clear();
    ResetSceneHistory();
    UserConfig::Instance().Reset();
    GetChoiceTimeLimit() = ChoiceTimeLimit{};
    GetChoiceSettings() = ChoiceSettings{};
    SetSkipMode(false);
    SetAutoMode(false);
    // Set before the callbacks are installed, since they dereference it; `TearDown` goes the other
    // way round.
    g_screen = &m_screen;
    SetScenarioUiOpsForTesting(&kRecordingUi);
    // Labels a, b and late exist; the run leaves them in the table.
    ASSERT_TRUE(m_engine.Execute("*a\n*b\n*late\n", m_errors)) << m_errors;
    // Read marks are looked up under this path, so tests that mark or query a line pass the same
    // `scriptPath`.
    m_engine.scriptPath = "scenario/choice.txt";
  }
  void TearDown() override {
    SetScenarioUiOpsForTesting(nullptr);
    g_screen = nullptr;
    SetSkipMode(false);
    SetAutoMode(false);
    GetChoiceTimeLimit() = ChoiceTimeLimit{};
    GetChoiceSettings() = ChoiceSettings{};
    UserConfig::Instance().Reset();
    ReadFlags::Set().clear();
    ResetRunModeForTests();
    ResetMacrosForTesting();
  }
  bool Do(const std::string& line) {
    SimpleScript::ParseResult parsed = SimpleScript::Parse(line);
    EXPECT_EQ(parsed.calls.size(), 1u) << line;
    m_engine.jumpPending = false;
    return m_engine.HandleCommand(parsed.calls.at(0), m_result);
  }
  int Count(const std::string& event) const {
    int n = 0;
    for (const std::string& e : m_screen.events) n += e == event ? 1 : 0;
    return n;
  }

  Screen m_screen;
  ScenarioScriptEngine m_engine;
  std::string m_errors;
  std::string m_result;
};

TEST_F(ChoiceTest, ChoicePicksJumpsAndIsReadNextTime) {
  m_screen.pick = "a";
  // The asterisk before a label is optional: "*a" and "b" both reach the screen without one, while
  // the result text puts it back.
  ASSERT_TRUE(Do("choice Yes *a No b")) << m_result;
  EXPECT_EQ(m_result, "[Line 1] select -> Yes (*a)");
  EXPECT_TRUE(m_engine.jumpPending);
  EXPECT_EQ(m_engine.jumpLabel, "a");
  ASSERT_EQ(m_screen.shown.size(), 1u);
  ASSERT_EQ(m_screen.shown[0].size(), 2u);
  EXPECT_EQ(m_screen.shown[0][0].label, "a");
  EXPECT_EQ(m_screen.shown[0][1].label, "b");
  EXPECT_EQ(m_screen.shown[0][0].read, 0);

  ++m_engine.commandCount;
  ASSERT_TRUE(Do("choice Yes *a No b"));
  ASSERT_EQ(m_screen.shown.size(), 2u);
  EXPECT_EQ(m_screen.shown[1][0].read, 1) << "picked before: read colour";
  EXPECT_EQ(m_screen.shown[1][1].read, 0);
}

// Picking nothing counts as success with a "cancelled" result, whereas a picked label that the
// script lacks makes the command fail. Both results begin with the command's name as written.
TEST_F(ChoiceTest, NothingPickedAndMissingLabel) {
  m_screen.pick = "";
  EXPECT_TRUE(Do("select Yes a"));
  EXPECT_EQ(m_result, "[Line 1] select cancelled");
  m_screen.pick = "nowhere";
  EXPECT_FALSE(Do("select_view Go nowhere"));
  EXPECT_EQ(m_result, "[Line 1] select_view failed: label not found: nowhere");
}

TEST_F(ChoiceTest, MalformedChoiceChangesNothingBeforeFailing) {
  UserConfig::Instance().choiceSkipCancel = true;
  SetSkipMode(true);
  SetAutoMode(true);
  GetChoiceSettings().standShiftDy = 40;
  // Three words do not form pairs. The checks after it hold the command to looking at its
  // arguments before it touches skip mode, auto mode, the stand shift, the history or the screen.
  EXPECT_FALSE(Do("select Yes a No"));
  EXPECT_EQ(m_result, "[Line 1] select requires pairs of (text, label)");
  EXPECT_TRUE(GetSkipMode());
  EXPECT_TRUE(GetAutoMode());
  EXPECT_EQ(GetChoiceSettings().standShiftProgress, 0);
  EXPECT_EQ(Count("series autosave"), 0);
  EXPECT_TRUE(m_screen.shown.empty());
}

TEST_F(ChoiceTest, TimeLimitWithLabelJumpsWhenTimeRunsOut) {
  ASSERT_TRUE(Do("select_timeout 5000 *late"));
  EXPECT_EQ(m_result, "[Line 1] select_timeout 5000ms -> *late");
  // The pending limit is also kept among the scenario's variables, from the `select_timeout` line
  // until the choice is over.
  EXPECT_NE(m_engine.variables.count("__resume.cht"), 0u);
  m_screen.timedOut = true;
  m_screen.pick = "";
  ASSERT_TRUE(Do("select Yes a No b"));
  EXPECT_EQ(m_screen.limit, 5000);
  EXPECT_EQ(m_result, "[Line 1] select -> 時間切れ (*late)");
  EXPECT_EQ(m_engine.jumpLabel, "late");
  EXPECT_EQ(m_engine.variables.count("__resume.cht"), 0u) << "the choice record ends with the choice";
  EXPECT_EQ(m_engine.selectTimeout.limitMs, 0) << "one-shot";

  // The time-out label is not checked here but when the choice runs. The screen still reports that
  // time ran out, so the missing label "gone" makes the `select` below fail.
  ASSERT_TRUE(Do("select_timeout 5000 *gone"));
  EXPECT_FALSE(Do("select Yes a"));
  EXPECT_EQ(m_result, "[Line 1] select failed: 時間切れの飛び先が無い (*gone)");
}

// The scale and the switch are the script's (Select.setTimeLimitScale and
// Select.setTimeLimitEnabled, which config.ini's [Select] keys call too).
TEST_F(ChoiceTest, TimeLimitWithEntryPicksItWithoutMarkingIt) {
  // This engine is not connected to the scenario; the scale it sets still applies to the choices
  // of `m_engine`. With 0.5, the 3000 ms below reach the screen as 1500.
  SystemScriptEngine system;
  std::string answer;
  ASSERT_TRUE(system.ExecuteString("Select.setTimeLimitScale(0.5)", answer)) << answer;
  // A number instead of a label names an entry, counted from 1: 2 is "No" with label b.
  ASSERT_TRUE(Do("select_timeout 3000 2"));
  EXPECT_EQ(m_result, "[Line 1] select_timeout 3000ms -> 2");
  m_screen.timedOut = true;
  m_screen.pick = "b";
  ASSERT_TRUE(Do("select Yes a No b"));
  EXPECT_EQ(m_screen.limit, 1500);
  EXPECT_EQ(m_result, "[Line 1] select -> No (*b) 時間切れ");
  m_screen.timedOut = false;
  ASSERT_TRUE(Do("select Yes a No b"));
  // The screen's copy was taken before this second pick, so a read mark here could only come from
  // the timed-out pick, which must leave none.
  EXPECT_EQ(m_screen.shown.back()[1].read, 0);
  ASSERT_TRUE(Do("select_timeout 0"));
  EXPECT_EQ(m_result, "[Line 1] select_timeout off");

  ASSERT_TRUE(system.ExecuteString("Select.setTimeLimitEnabled(0)", answer)) << answer;
  // A value no limit takes: if it is still there after the choice, the limit callback was not
  // called.
  m_screen.limit = -1;
  ASSERT_TRUE(Do("select_timeout 3000 2"));
  DebugCapture log;
  ASSERT_TRUE(Do("select Yes a No b"));
  EXPECT_EQ(m_screen.limit, -1) << "no limit handed to the choice";
  EXPECT_TRUE(log.Contains("[シナリオ] 選択肢の制限時間: 設定で切（制限なし）")) << log.Text();
}

TEST_F(ChoiceTest, IncrementalListAccumulatesPlacesAndHides) {
  ASSERT_TRUE(Do("select_clear"));
  ASSERT_TRUE(Do("select_add First *a 1 -1 200"));
  EXPECT_EQ(m_result, "[Line 1] select_add: First -> *a");
  ASSERT_TRUE(Do("select_layout hide=1"));
  // With `hide=1`, the 0 after the label keeps this entry off the screen. It still counts in
  // `__resume.chn`, which reaches 3 while the screen holds two entries.
  ASSERT_TRUE(Do("select_add Hidden b 0 30 40"));
  ASSERT_TRUE(Do("select_add Again a"));
  ASSERT_EQ(m_screen.items.size(), 2u);
  EXPECT_EQ(m_screen.items[0].x, -1);
  EXPECT_EQ(m_screen.items[0].y, 200) << "the hidden entry's place is not applied to it";
  EXPECT_EQ(m_engine.variables.at("__resume.chn"), 3);
  m_screen.pick = "a";
  ASSERT_TRUE(Do("select_show"));
  EXPECT_EQ(m_result, "[Line 1] select_show -> *a");
  // The mark is stored under the entry's text, not its label. "First" and "Again" share label a,
  // and the text added last is the one marked.
  EXPECT_TRUE(ReadFlags::IsRead(m_engine.scriptPath, "@choice@Again")) << "the later text of the label is marked";
  // A layout set by `select_layout` lasts for one choice; showing it drops the override.
  EXPECT_FALSE(GetChoiceSettings().arrangementOverrideSet);
  EXPECT_EQ(m_engine.variables.count("__resume.chn"), 0u);
}

// Each row runs on top of the row before, yet columns and gap fall back to 1 and 16 when a row
// leaves them out: a `select_layout` replaces the previous one and does not add to it. The gap of
// 900 becomes 400, while columns -5 becomes 1 and 12 becomes 8; 0 is kept as it is. Unknown words
// are reported, and the known ones beside them still apply.
TEST_F(ChoiceTest, LayoutWordsAreClampedOrIgnored) {
  struct Case {
    const char* line;
    const char* result;
    std::int32_t cols;
    std::int32_t colgap;
  } cases[] = {
      {"select_layout cols=3 colgap=900", "select_layout cols=3", 3, 400},
      {"select_layout cols=0", "select_layout cols=0", 0, 16},
      {"select_layout cols=-5", "select_layout cols=1", 1, 16},
      {"select_layout cols=12", "select_layout cols=8", 8, 16},
      {"select_layout big color=red cols=2", "select_layout: 知らない指定を無視しました: big color=red", 2, 16},
      {"select_layout anchor=middle", "select_layout: 知らない指定を無視しました: anchor=middle", 1, 16},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Do(c.line)) << c.line;
    EXPECT_EQ(m_result, std::string("[Line 1] ") + c.result);
    EXPECT_EQ(GetChoiceSettings().EffectiveArrangement().columns, c.cols) << c.line;
    EXPECT_EQ(GetChoiceSettings().EffectiveArrangement().columnGap, c.colgap) << c.line;
  }
  // The anchor word is matched without regard to case, and the margin is cut to 400 like the
  // column gap.
  ASSERT_TRUE(Do("select_layout anchor=Bottom margin=600"));
  EXPECT_EQ(GetChoiceSettings().EffectiveAnchor().anchor, 1);
  EXPECT_EQ(GetChoiceSettings().EffectiveAnchor().margin, 400);
}

TEST_F(ChoiceTest, StandShiftStepsAndSkipMode) {
  GetChoiceSettings().standShiftDy = 40;
  DebugCapture log;
  StandShiftForChoice(true, false);
  // Progress runs in thousandths: 1000 is the full 40 pixels down, 0 the usual place.
  EXPECT_EQ(GetChoiceSettings().standShiftProgress, 1000);
  EXPECT_TRUE(log.Contains("[シナリオ] 選択肢の間の立ち絵: 下げた 40px\n"));
  SetSkipMode(true);
  StandShiftForChoice(false, true);
  EXPECT_EQ(GetChoiceSettings().standShiftProgress, 0);
  EXPECT_TRUE(log.Contains("戻した 40px（すぐ）"));
}

TEST_F(ChoiceTest, JumpstopRecordsACheckpointAndEndsSceneSkip) {
  SetSceneSkip(true);
  // The checkpoint list is not emptied by `SetUp`, so the counts are taken relative to its size
  // here.
  const std::size_t before = SceneCheckpoints::List().size();
  ASSERT_TRUE(Do("jumpstop"));
  EXPECT_EQ(m_result, "[Line 1] jumpstop");
  EXPECT_FALSE(IsSceneFastForward());
  EXPECT_EQ(SceneCheckpoints::List().size(), before + 1);
  ASSERT_TRUE(Do("scenestop"));  // the same position is not recorded twice
  EXPECT_EQ(SceneCheckpoints::List().size(), before + 1);
  // Moving to another command index makes it a new position, so the same command records again.
  m_engine.currentIndex += 1;
  ASSERT_TRUE(Do("scenestop"));
  EXPECT_EQ(SceneCheckpoints::List().size(), before + 2);
  EXPECT_EQ(SceneCheckpoints::List().back().index, m_engine.currentIndex);
}

TEST_F(ChoiceTest, ReadLineInSkipModeDefersTheQuickResume) {
  ReadFlags::MarkRead(m_engine.scriptPath, "hello");
  SetSkipMode(true);
  m_screen.endSkipInClickWait = true;  // the player stops skipping during the wait
  ASSERT_TRUE(Do("message hello"));
  EXPECT_EQ(m_result, "[Line 1] message: hello");
  // The order matters: buttons are set for the line before its text appears, and the quick resume
  // is written after the click because skip mode had ended by then. The buttons that depend on
  // skipping go off last.
  const std::vector<std::string> expected = {
      "+skip", "+forward", "+forward_last", "-back", "-back_first", "text hello", "click", "quickresume",
      "-skip", "-forward", "-forward_last"};
  EXPECT_EQ(m_screen.events, expected);

  // Still skipping after the wait: no quick-resume write at all.
  m_screen.events.clear();
  SetSkipMode(true);
  m_screen.endSkipInClickWait = false;
  ASSERT_TRUE(Do("message hello"));
  EXPECT_EQ(Count("quickresume"), 0);
  EXPECT_TRUE(GetSkipMode());
}

TEST_F(ChoiceTest, UnreadLineEndsSkipModeAndIsMarkedAfterTheClick) {
  SetSkipMode(true);
  DebugCapture log;
  ASSERT_TRUE(Do("message \"new line\""));
  EXPECT_FALSE(GetSkipMode());
  EXPECT_TRUE(log.Contains("[メッセージ] 未読テキスト到達、スキップモード解除\n"));
  EXPECT_EQ(m_screen.events[0], "-skip");
  EXPECT_EQ(m_screen.events[1], "-forward");
  EXPECT_EQ(Count("quickresume"), 1);
  EXPECT_TRUE(ReadFlags::IsRead(m_engine.scriptPath, "new line"));

  // Skip mode itself is off by now, so "+skip" below says that the button can be used, not that
  // the mode is running. Forward stays off because the line is unread.
  UserConfig::Instance().skip = true;  // unread text may be skipped, not forwarded
  m_screen.events.clear();
  ASSERT_TRUE(Do("message other"));
  EXPECT_EQ(m_screen.events[0], "+skip");
  EXPECT_EQ(m_screen.events[1], "-forward");
}

// The log keeps at most 60 bytes of a message: 60 letters appear whole, 61 are cut to 60 and get
// "...".
TEST_F(ChoiceTest, MessageLogCutsLongTexts) {
  DebugCapture log;
  ASSERT_TRUE(Do("message " + std::string(60, 'x')));
  EXPECT_TRUE(log.Contains("\"" + std::string(60, 'x') + "\"\n"));
  log.Clear();
  ASSERT_TRUE(Do("message " + std::string(61, 'y')));
  EXPECT_TRUE(log.Contains("\"" + std::string(60, 'y') + "...\"\n"));
  // The cut never falls inside a character: 21 kana are 63 bytes, 20 fit.
  log.Clear();
  std::string kana;
  for (int i = 0; i < 21; ++i) kana += "あ";
  ASSERT_TRUE(Do("message " + kana));
  EXPECT_TRUE(log.Contains("\"" + kana.substr(0, 60) + "...\"\n")) << log.Text();
  log.Clear();
  // The x moves each kana by one byte: x and 19 kana make 58 bytes, and a twentieth would end at
  // 61, so the cut falls at 58.
  ASSERT_TRUE(Do("message x" + kana));
  EXPECT_TRUE(log.Contains("\"x" + kana.substr(0, 57) + "...\"\n")) << log.Text();
  EXPECT_FALSE(Do("message"));
  EXPECT_EQ(m_result, "[Line 1] message requires 1 argument");
}

// The tag name is matched in either case. Each mark holds the shown text before the tag and the
// pause in milliseconds, here "ab" and 500. A pause of 0, one of nine digits and an unclosed "<"
// stay in the text as they are.
TEST_F(ChoiceTest, WaitTagsAreTakenOutOfTheShownText) {
  std::vector<std::pair<std::string, int>> marks;
  EXPECT_EQ(ExtractWaitTags("ab<WAIT=500>cd<wait=0>e<wait=123456789>f<", &marks), "abcd<wait=0>e<wait=123456789>f<");
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].first, "ab");
  EXPECT_EQ(marks[0].second, 500);
}

TEST_F(ChoiceTest, EmotesStartWhenTheTypewriterReachesThem) {
  const std::string hundred(100, 'a');
  const std::string many(5000, 'b');
  // At text speed 0 only the pauses count.
  SetTextSpeed(0);
  ASSERT_TRUE(Do("message \"" + hundred + "<wait=500><emote=smile>x<EMOTE=sweat>\""));
  EXPECT_EQ(m_result, "[Line 1] message: " + hundred + "x");
  EXPECT_EQ(Count("emote smile 500"), 1);
  EXPECT_EQ(Count("emote sweat 500"), 1);
  std::string tags;
  // Two more than the 16 emotes a message starts; the last two are removed from the text but never
  // reach the screen.
  for (int i = 0; i < 18; ++i) tags += "<emote=e>";
  ASSERT_TRUE(Do("message \"" + tags + "end\""));
  EXPECT_EQ(m_result, "[Line 1] message: end") << "extra tags are still removed";
  EXPECT_EQ(Count("emote e 0"), 16);
  // Eight digits are still accepted as a pause, so it is the emote's delay that is limited, to
  // 60000 ms.
  ASSERT_TRUE(Do("message \"<wait=99999999><emote=late>\""));
  EXPECT_EQ(Count("emote late 60000"), 1) << "the delay is capped";
  ASSERT_TRUE(Do("message \"a<\""));
  EXPECT_EQ(m_result, "[Line 1] message: a<");
  // At 30 ms a character: ten characters before a tag, with a pause among
  // them, and a tag at the very start; the tag's items reach the emote.
  SetTextSpeed(30);
  // Characters are counted, not bytes: five letters and five kana give 10 x 30 = 300 ms, though
  // they take 20 bytes.
  ASSERT_TRUE(Do("message \"<emote=first>abcdeあいうえお<emote=ten chara=alice>\""));
  EXPECT_EQ(Count("emote first 0"), 1);
  EXPECT_EQ(Count("emote ten chara=alice 300"), 1);
  // Typing and pauses add up: 10 characters x 30 ms + 500 ms = 800 ms.
  ASSERT_TRUE(Do("message \"abcde<wait=500>fghij<emote=pause>\""));
  EXPECT_EQ(Count("emote pause 800"), 1);
}

TEST_F(ChoiceTest, AutosaveHistoryAtMostOncePerTwoCommands) {
  ASSERT_TRUE(Do("autosave"));
  EXPECT_EQ(m_result, "[Line 1] autosave");
  // `commandCount` has not moved since the last entry, so this one succeeds without adding to the
  // history.
  ASSERT_TRUE(Do("autosave"));
  EXPECT_EQ(Count("series autosave"), 1) << "two in a row add one";
  ++m_engine.commandCount;  // one other command between
  ASSERT_TRUE(Do("autosave"));
  EXPECT_EQ(Count("series autosave"), 2);
  m_screen.pick = "";
  ASSERT_TRUE(Do("select Yes a"));
  EXPECT_EQ(Count("series autosave"), 2) << "a choice right after autosave adds none";

  // With the setting off the command reports the same result, so a script cannot tell that nothing
  // was stored.
  UserConfig::Instance().autoSave = false;
  ++m_engine.commandCount;
  ASSERT_TRUE(Do("autosave"));
  EXPECT_EQ(m_result, "[Line 1] autosave");
  EXPECT_EQ(Count("series autosave"), 2);
}

TEST_F(ChoiceTest, SceneTitleMakesTheNextMessageAddAnEntry) {
  ASSERT_TRUE(Do("scenetitle 第一章 出会い"));
  EXPECT_EQ(m_result, "[Line 1] scenetitle: 第一章 出会い");
  // The pending mark holds the command's name, not the title itself, and that name is what the
  // history log shows. The next message uses it once and clears it.
  EXPECT_EQ(m_engine.pendingSceneTitle, "scenetitle");
  DebugCapture log;
  ++m_engine.commandCount;
  ASSERT_TRUE(Do("message hello"));
  EXPECT_EQ(Count("series autosave"), 1);
  EXPECT_TRUE(log.Contains("[オートセーブ] 履歴へ追加: scenetitle\n"));
  EXPECT_TRUE(m_engine.pendingSceneTitle.empty());
}

}  // namespace
}  // namespace torvex
