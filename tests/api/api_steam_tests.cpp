// The Steam object: answers without the bridge, answers and result variables
// through the test Steam bridge library, and the user's id and name kept out
// of every answer and log line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "api/api_test_util.h"
#include "platform/debug_output.h"
#include "plugins/steam_test_support.h"
#include "runtime/plugins/steam_bridge.h"

namespace torvex::testing {
namespace {

// One call and what it must give. The return value and the answer text are separate expectations,
// since a method may return true and still answer "failed".
struct SteamRow {
  const char* method;
  std::vector<ScriptArg> args;
  bool ok;
  const char* answer;
};

class SteamObjectTest : public ApiTest {
 protected:
  // Runs the rows in order on one engine, so a later row sees what an earlier one left: cloudRead
  // gets back the text that cloudWrite stored. The answers are compared whole, and those of known
  // Steam methods carry no line prefix.
  void RunRows(const std::vector<SteamRow>& rows) {
    for (const SteamRow& row : rows) {
      // Names the method in each failure, as the rows share the same two checks.
      SCOPED_TRACE(row.method);
      EXPECT_EQ(Call("Steam", row.method, row.args), row.ok);
      EXPECT_EQ(m_result, row.answer);
    }
  }
  // Holds the game folder the bridge is put into. As a member it is built before SetUp and
  // destroyed after TearDown.
  SteamGameFixture m_steam;
};

TEST_F(SteamObjectTest, WithoutTheBridgeEveryMethodAnswersNeutrally) {
  // Must exist before the calls, because the log text checked at the end is written while they
  // run.
  DebugCapture debug;
  // Three kinds of outcome are covered. Missing arguments return false and name what is required.
  // Queries return true with a neutral value such as 0. Actions differ: setAchievement and
  // storeStats return false, while cloudWrite and updateAvgRateStat return true with "failed" in
  // the text. A script that tests the return value depends on this split.
  RunRows({
      {"init", {Arg("480")}, false, "Steam.init failed"},
      {"init", {}, false, "Steam.init requires appId"},
      {"shutdown", {}, true, "Steam.shutdown ok"},
      {"runCallbacks", {}, true, "Steam.runCallbacks ok"},
      {"isInitialized", {}, true, "Steam.isInitialized -> 0"},
      {"getSteamId", {Arg("sid")}, true, "Steam.getSteamId -> 0"},
      {"getPersonaName", {}, true, "Steam.getPersonaName -> (空)"},
      {"getNumAchievements", {}, true, "Steam.getNumAchievements -> 0"},
      {"setAchievement", {Arg("a")}, false, "Steam.setAchievement failed"},
      {"setAchievement", {}, false, "Steam.setAchievement requires name"},
      {"getAchievement", {Arg("a")}, true, "Steam.getAchievement -> 0"},
      {"storeStats", {}, false, "Steam.storeStats failed"},
      {"setStatInt", {Arg("kills")}, false, "Steam.setStatInt requires name, value"},
      {"getStatFloat", {Arg("x")}, true, "Steam.getStatFloat -> 0"},
      {"updateAvgRateStat", {Arg("x"), Arg("1"), Arg("0")}, true, "Steam.updateAvgRateStat failed"},
      {"activateOverlayToStore", {Arg("0")}, true, "Steam.activateOverlayToStore failed"},
      {"activateOverlayToWebPage", {}, false, "Steam.activateOverlayToWebPage requires url"},
      {"cloudWrite", {Arg("save1.dat"), Arg("x")}, true, "Steam.cloudWrite failed"},
      {"cloudWrite", {Arg("save1.dat")}, false, "Steam.cloudWrite requires filename, text"},
      {"cloudRead", {Arg("save1.dat")}, false, "Steam.cloudRead requires filename, varName"},
      {"cloudDelete", {Arg("save1.dat")}, false, "Steam.cloudDelete failed"},
      {"setRichPresence", {}, false, "Steam.setRichPresence requires key[, value]"},
      {"downloadLeaderboardEntries", {}, true, "Steam.downloadLeaderboardEntries failed"},
      {"getDownloadedEntryRank", {}, true, "Steam.getDownloadedEntryRank -> 0"},
      {"isLeaderboardFound", {}, true, "Steam.isLeaderboardFound -> 0"},
      {"getLastError", {Arg("why")}, true, "Steam.getLastError ok"},
      {"nosuch", {}, false, "[Line 1] Unknown Steam method: nosuch"},
  });
  EXPECT_EQ(m_engine->intVars["sid"], 0);
  // The stronger of the two checks on sid: reading a missing integer through operator[] also gives
  // 0, but the text "0" must have been written by the call.
  EXPECT_EQ(m_engine->stringVars["sid"], "0");
  EXPECT_EQ(m_engine->stringVars["why"], "");
  // Only Steam.init says why it could not start; nothing answers as a stand-in.
  EXPECT_TRUE(debug.Contains("[Steam] 初期化できません: "));
  EXPECT_FALSE(debug.Contains("未実装")) << debug.Text();
}

TEST_F(SteamObjectTest, ThroughTheBridgeAnswersFillTheVariablesButNeverShowTheUser) {
  // The bridge library has to be in the game folder before init, which is the call that needs it.
  PutSteamTestBridge(m_steam.game(), TORVEX_STEAM_TEST_BRIDGE);
  DebugCapture debug;
  ASSERT_TRUE(Call("Steam", "init", {Arg("480")}));
  EXPECT_EQ(m_result, "Steam.init ok");
  // Asserted before the call below, since calling a null function pointer would crash the whole
  // test program.
  ASSERT_NE(SteamTestExport<void (*)(std::uint64_t, const char*)>("SteamTest_SetUser"), nullptr);
  SteamTestExport<void (*)(std::uint64_t, const char*)>("SteamTest_SetUser")(76561198000000001ull, "Player One");
  // The id and the name answer with a fixed text that says they were obtained but are not shown;
  // the real values go into the variables checked below.
  RunRows({
      {"isInitialized", {Arg("on")}, true, "Steam.isInitialized -> 1"},
      {"getSteamId", {Arg("sid")}, true, "Steam.getSteamId -> (取れた。記録には出さない)"},
      {"getPersonaName", {Arg("who")}, true, "Steam.getPersonaName -> (取れた。記録には出さない)"},
      {"getCurrentGameLanguage", {}, true, "Steam.getCurrentGameLanguage -> japanese"},
      {"getStatFloat", {Arg("x"), Arg("f")}, true, "Steam.getStatFloat -> 0.1"},
      {"getStatInt", {Arg("x")}, true, "Steam.getStatInt -> 41"},
      {"setAchievement", {Arg("a")}, true, "Steam.setAchievement ok"},
      {"cloudWrite", {Arg("slot.dat"), Arg("hello"), Arg("wrote")}, true, "Steam.cloudWrite ok"},
      {"cloudRead", {Arg("slot.dat"), Arg("text")}, true, "Steam.cloudRead ok"},
      {"getUploadedRank", {Arg("rank")}, true, "Steam.getUploadedRank -> 17"},
      {"getDownloadedEntryScore", {Arg("1")}, true, "Steam.getDownloadedEntryScore -> 2000"},
      {"isDownloadedEntryMe", {Arg("1")}, true, "Steam.isDownloadedEntryMe -> 0"},
      {"getFriendCount", {}, true, "Steam.getFriendCount -> 0"},
  });
  EXPECT_EQ(m_engine->intVars["on"], 1);
  // The id does not fit an int, so the integer variable gets its low 31 bits, here 39734273. The
  // text variable on the next line holds the full number.
  EXPECT_EQ(m_engine->intVars["sid"], static_cast<int>(76561198000000001ull & 0x7FFFFFFFu));
  EXPECT_EQ(m_engine->stringVars["sid"], "76561198000000001");
  EXPECT_EQ(m_engine->stringVars["who"], "Player One");
  // A float result fills both variables: 0.1 is cut to 0 as an integer and kept as "0.1" in the
  // text.
  EXPECT_EQ(m_engine->intVars["f"], 0);
  EXPECT_EQ(m_engine->stringVars["f"], "0.1");
  EXPECT_EQ(m_engine->intVars["wrote"], 1);
  EXPECT_EQ(m_engine->stringVars["text"], "hello");
  // cloudRead uses one name twice: the text variable gets the content, the integer variable 1 for
  // success.
  EXPECT_EQ(m_engine->intVars["text"], 1);
  EXPECT_EQ(m_engine->intVars["rank"], 17);
  // The answers were checked row by row; this covers the log, where the id and the name must not
  // appear either.
  EXPECT_FALSE(debug.Contains("76561198000000001")) << debug.Text();
  EXPECT_FALSE(debug.Contains("Player One"));
  // The full list of calls the test bridge logged, in order. The 5 after slot.dat is the length of
  // "hello" in bytes, written and read back.
  EXPECT_EQ(TakeSteamTestLog(),
            "Steam_Init 480\nSteam_SetAchievement a\nSteam_CloudWrite slot.dat 5\nSteam_CloudRead slot.dat 5\n"
            "Steam_GetFriendCount 4\n");
}

TEST_F(SteamObjectTest, AllowListWithoutTheBridgeEndsTheEarlyStartAndInitFails) {
  PutSteamTestBridge(m_steam.game(), TORVEX_STEAM_TEST_BRIDGE);
  m_steam.game().Put("steam_appid.txt", "");
  // An id inherited from the environment could change how the early start behaves, so it is
  // removed first.
  unsetenv("SteamAppId");
  DebugCapture debug;
  ASSERT_TRUE(StartSteamEarly(m_steam.game().path()));
  // The list names two other plugins, which shuts down the bridge that was already running.
  EXPECT_TRUE(Call("System", "setAllowedPlugins", {Arg("[velaudio, txmovie]")}));
  EXPECT_FALSE(Call("Steam", "init", {Arg("480")}));
  EXPECT_EQ(m_result, "Steam.init failed");
  EXPECT_TRUE(debug.Contains("[Steam] 初期化できません: dunsteam.dll が読めません"));
  // The log ends with the shutdown of the early start, which was made with id 0. No "Steam_Init
  // 480" follows, so the refused init did not reach the library.
  EXPECT_EQ(TakeSteamTestLog(), "Steam_Init 0\nSteam_Shutdown\n");
}

}  // namespace
}  // namespace torvex::testing
