// Achievements: definitions from the data script, unlock flags, notices and
// the mirror to Steam through the test Steam bridge library.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "runtime/api/host/notifications.h"
#include "plugins/steam_test_support.h"
#include "runtime/plugins/steam_bridge.h"
#include "runtime/scenario/simple_script_parse.h"
#include "runtime/screens/achievements.h"
#include "runtime/screens/unlock_objects.h"
#include "runtime/script/system_script_persist.h"
#include "script/system/system_script_test_util.h"

namespace torvex::testing {
namespace {

// Calls the achievement methods the way a script would and checks three results of an unlock: the
// system flag, the queued notice and the calls recorded by the test Steam bridge. The registry and
// the notices are global state, so the fixture clears both before and after a test.
// WriteDataScript has to come before the first call that needs definitions. Connecting Steam is a
// separate step, so that a test can unlock before or after it. Taking the Steam log also empties
// it, so a later comparison sees just the calls made since.
class AchievementTest : public ScriptGameTest {
 protected:
  void SetUp() override {
    ScriptGameTest::SetUp();
    GetAchievementRegistry() = AchievementRegistry{};
    ResetNotifications();
    m_steam = std::make_unique<SteamGameFixture>();
    // Placing the bridge does not start Steam. Until SteamInit runs, an unlock leaves the bridge
    // log empty.
    PutSteamTestBridge(m_steam->game(), TORVEX_STEAM_TEST_BRIDGE);
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the Steam fixture goes while the base class's game
    // state still stands.
    m_steam.reset();
    GetAchievementRegistry() = AchievementRegistry{};
    ResetNotifications();
    ScriptGameTest::TearDown();
  }
  void WriteDataScript() {
    // The texts are escaped twice, once for C++ and once for the script. The engine receives a
    // backslash followed by n, which it splits into two lines, and a backslash followed by t,
    // which it keeps as two plain characters.
    Write("script/system/AchievementData.txt",
          "// @torvex\n"
          "Achievement.define(\"a\", \"First\", \"line one\\\\nline two\", 0, \"\");\n"
          "Achievement.define(\"b\", \"Second\", \"x\\\\ty\", 1, \"STEAM_B\");\n"
          "Achievement.define(\"bad id\", \"No\");\n");
    AddUnlockScriptObjects();
  }
  static BuiltinValue Call(std::string_view method, BuiltinArgs args = {}) {
    // Starts as 1, so a method that never sets its result cannot pass for one that answers 0.
    BuiltinValue result = BuiltinValue::Number(1);
    EXPECT_TRUE(CallAchievementMethod("Achievement", method, args, &result)) << method;
    return result;
  }
  static BuiltinValue N(double n) { return BuiltinValue::Number(n); }
  static BuiltinValue T(std::string t) { return BuiltinValue::Text(std::move(t)); }
  std::string Scenario(const std::string& line) {
    const SimpleScript::ParseResult parsed = SimpleScript::Parse(line);
    EXPECT_EQ(parsed.calls.size(), 1u);
    // An EXPECT does not stop the function, so the empty case has to return before calls[0] is
    // read.
    if (parsed.calls.empty()) return {};
    std::string result;
    m_scenario->HandleCommand(parsed.calls[0], result);
    return result;
  }
  // Steam.init through the bridge; the calls of the start are dropped.
  static void ConnectSteam() {
    ASSERT_TRUE(SteamInit(480));
    TakeSteamTestLog();
  }
  std::unique_ptr<SteamGameFixture> m_steam;
};

TEST_F(AchievementTest, DataScriptDefinesAndGettersRead) {
  WriteDataScript();
  DebugCapture log;
  // The capture opens before this first call because the call loads the data script, and the load
  // reports the refused id. That leaves two of the three definitions.
  EXPECT_EQ(Call("count").number, 2);
  EXPECT_NE(log.Text().find("[実績] 使えない id（英数字と _ . - だけ）: bad id"), std::string::npos);
  EXPECT_EQ(Call("title", {N(1)}).text, "Second");
  EXPECT_EQ(Call("isHidden", {N(1)}).number, 1);
  // An index outside the list gives an empty text or 0, but the method still counts as handled.
  // False is kept for unknown method names, as checked below.
  EXPECT_EQ(Call("id", {N(5)}).text, "");
  EXPECT_EQ(Call("lineCount", {N(0)}).number, 2);
  EXPECT_EQ(Call("line", {N(0), N(1)}).text, "line two");
  EXPECT_EQ(Call("line", {N(1), N(0)}).text, "x\\ty");
  EXPECT_EQ(Call("line", {N(0), N(-1)}).text, "");
  EXPECT_EQ(Call("lineCount", {N(-1)}).number, 0);
  BuiltinValue unused;
  EXPECT_FALSE(CallAchievementMethod("Achievement", "nosuch", {}, &unused));

  // An unusable Steam name, too long or with a space, is dropped while its entry stays. An
  // unusable id refuses the whole entry, so two of these three calls add one: 2 + 2 = 4.
  const std::string name65(65, 'S');
  Call("define", {T("c"), T("Third"), T(""), N(0), T(name65)});
  Call("define", {T("d"), T("Fourth"), T(""), N(0), T("with space")});
  Call("define", {T("日本"), T("x")});
  const AchievementRegistry& r = GetAchievementRegistry();
  ASSERT_EQ(r.entries.size(), 4u);
  EXPECT_EQ(r.entries[2].steamName, "");
  EXPECT_EQ(r.entries[3].steamName, "");
  EXPECT_EQ(r.entries[1].steamName, "STEAM_B");
  EXPECT_FALSE(IsValidAchievementId(std::string(65, 'a')));
  EXPECT_TRUE(IsValidAchievementId(std::string(64, 'a')));
}

TEST_F(AchievementTest, UnlockSetsTheFlagMirrorsOnceAndAnnounces) {
  WriteDataScript();
  ConnectSteam();
  // "a" was defined with an empty Steam name, so its own id is sent in its place. "b" sends
  // STEAM_B.
  EXPECT_EQ(Call("unlock", {T("a")}).number, 1);
  EXPECT_EQ(GetScriptSysFlag("achv.a"), 1);
  // One unlock calls the loaded bridge library once, then stores.
  EXPECT_EQ(TakeSteamTestLog(), "Steam_SetAchievement a\nSteam_StoreStats\n");
  ASSERT_EQ(GetNotifyState().pending.size(), 1u);
  EXPECT_EQ(GetNotifyState().pending.front(), u"実績「First」を達成しました");

  EXPECT_EQ(Call("unlock", {T("a")}).number, 0);  // nothing more: no notice, no Steam
  EXPECT_EQ(TakeSteamTestLog(), "");
  EXPECT_EQ(GetNotifyState().pending.size(), 1u);

  EXPECT_EQ(Call("unlock", {T("b")}).number, 1);
  EXPECT_EQ(TakeSteamTestLog(), "Steam_SetAchievement STEAM_B\nSteam_StoreStats\n");
  EXPECT_EQ(Call("unlock", {T("ghost")}).number, 1);  // undefined: its id goes to Steam, no notice
  EXPECT_EQ(TakeSteamTestLog(), "Steam_SetAchievement ghost\nSteam_StoreStats\n");
  EXPECT_EQ(GetNotifyState().pending.size(), 2u);
  EXPECT_EQ(Call("unlock", {T("has space")}).number, 0);
  // "ghost" returned 1 but has no definition, and "has space" was refused, so the count covers
  // just "a" and "b".
  EXPECT_EQ(Call("unlockedCount").number, 2);

  // Locking clears the flag, so the next unlock counts as new and returns 1 again. With the mirror
  // and the notices off it sets the flag and nothing else.
  Call("lock", {T("a")});
  EXPECT_EQ(Call("isUnlockedId", {T("a")}).number, 0);
  Call("setSteamMirror", {N(0)});
  Call("setNotify", {N(0)});
  EXPECT_EQ(Call("unlock", {T("a")}).number, 1);
  EXPECT_EQ(TakeSteamTestLog(), "");
  EXPECT_EQ(GetNotifyState().pending.size(), 2u);
}

TEST_F(AchievementTest, ScenarioCommandListsNewUnlocks) {
  WriteDataScript();
  // "a" is unlocked beforehand, so the command lists both ids but marks just "b" as new.
  UnlockAchievement("a");
  EXPECT_EQ(Scenario("achieve a b"), "[Line 1] achieve a, b(new)");
  EXPECT_EQ(Scenario("achieve"), "[Line 1] achieve requires 1 argument (id)");
}

TEST_F(AchievementTest, UnlocksMadeBeforeSteamStartedAreSentOnce) {
  WriteDataScript();
  UnlockAchievement("a");
  UnlockAchievement("b");
  GetAchievementRegistry().Define("known", "K", "", false, "");
  UnlockAchievement("known");
  EXPECT_EQ(TakeSteamTestLog(), "") << "Steam is not initialised yet";
  // Makes the bridge answer that Steam already has this one, so the hook asks about it but does
  // not set it.
  SteamTestExport<void (*)(const char*)>("SteamTest_SetAchieved")("known");
  // Connecting runs the ready hook, which sends what Steam does not know.
  ASSERT_TRUE(SteamInit(480));
  // Each unlocked entry is queried first and set when Steam lacks it. One store follows the whole
  // batch, not one per entry.
  EXPECT_EQ(TakeSteamTestLog(),
            "Steam_Init 480\nSteam_GetAchievement a\nSteam_SetAchievement a\nSteam_GetAchievement STEAM_B\n"
            "Steam_SetAchievement STEAM_B\nSteam_GetAchievement known\nSteam_StoreStats\n");
  FlushEarlySteamStart();  // runs the hook again: nothing is sent twice
  // The result 2 is the number of valid definitions in the data script. Reloading them must not
  // send their unlocks again either.
  EXPECT_EQ(Call("reload").number, 2);
  EXPECT_EQ(TakeSteamTestLog(), "");
}

}  // namespace
}  // namespace torvex::testing
