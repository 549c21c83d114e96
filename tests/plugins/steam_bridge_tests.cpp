// The Steam bridge against the test bridge library: the early start and its
// conditions, Steam.init, shutdown, the allow-list stop, the callback pump
// and the checks the operations make before they call the bridge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "plugins/steam_test_support.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/plugins/steam_bridge.h"

namespace torvex::testing {
namespace {

// Runs the Steam operations against a test bridge library that logs the calls it receives, and
// compares that log, the answers and the captured debug text. An early start looks for the bridge,
// the client library and an app id source, connects, and holds its log line back until the flush.
// Later operations share that one connection until a shutdown or an allow list without the bridge
// ends it. Taking the bridge's log empties it, so each expectation covers only the calls since the
// last take.
constexpr const char* kDevSource = "開発中: exe の横の steam_appid.txt";

// SteamAppId as a test sets it; unset again at the end.
class ScopedAppIdVariable final {
 public:
  explicit ScopedAppIdVariable(const char* value) {
    if (value != nullptr) {
      setenv("SteamAppId", value, 1);
    } else {
      // A null value removes the variable, so one inherited from the environment of the test run
      // cannot act as an app id source.
      unsetenv("SteamAppId");
    }
  }
  ~ScopedAppIdVariable() { unsetenv("SteamAppId"); }
};

// Builds the whole expected line, with the app id source in the brackets, so a wrong source fails
// the comparison.
std::string StartLine(const char* source) {
  return std::string("[Steam] 起動の頭で初期化しました（") + source +
         "）。ウィンドウと描画の装置より先なので、オーバーレイが掛かります。\n";
}

// The search moves on by one byte, not by the needle's length, so overlapping hits count too: "aa"
// in "aaa" is found at 0 and 1 and gives 2.
int Occurrences(const std::string& text, const std::string& needle) {
  int n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

TEST(SteamEarlyStart, NeedsBothLibrariesAndAnAppIdSource) {
  struct Case {
    const char* name;
    bool bridge;
    bool client;
    const char* variable;
    bool app_id_file;
    const char* calls;   // what the bridge saw
    const char* source;  // of the start line; null: no early start
  };
  // An id of 32 characters is treated as no id and is not cut short. The row keeps a pointer into
  // this string, so it must outlive the table.
  const std::string long_id(32, '4');
  // The id in the variable is passed on as a number, while a start from steam_appid.txt calls
  // Steam_Init with 0. With both present the variable wins, as the fourth row shows. The last two
  // rows take away one library each, and neither reaches the bridge.
  const Case cases[] = {
      {"SteamAppId of 32 characters, no file", true, true, long_id.c_str(), false, "", nullptr},
      {"only steam_appid.txt", true, true, nullptr, true, "Steam_Init 0\n", kDevSource},
      {"SteamAppId of 3 characters", true, true, "480", false, "Steam_Init 480\n", "Steam から起動"},
      {"SteamAppId beats the file", true, true, "480", true, "Steam_Init 480\n", "Steam から起動"},
      {"no client library", true, false, nullptr, true, "", nullptr},
      {"no bridge library", false, true, "480", true, "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each row keeps a connection made by one row from answering for the next.
    SteamGameFixture fixture;
    ScopedAppIdVariable variable(c.variable);
    if (c.bridge) {
      PutSteamTestBridge(fixture.game(), TORVEX_STEAM_TEST_BRIDGE, c.client);
    } else {
      // Only the client's file name is put in place, so the bridge is the one thing this row
      // lacks.
      fixture.game().Put("DLL/" + MapLibraryFileName("steam_api64.dll"), "client");
    }
    if (c.app_id_file) fixture.game().Put("steam_appid.txt", "480\n");
    DebugCapture debug;
    EXPECT_EQ(StartSteamEarly(fixture.game().path()), c.source != nullptr);
    EXPECT_EQ(IsSteamConnected(), c.source != nullptr);
    EXPECT_EQ(TakeSteamTestLog(), c.calls);
    EXPECT_FALSE(debug.Contains("[Steam]")) << "the start line waits for the flush";
    // The flush writes the line held back by an early start. After a start that did not happen it
    // has nothing to write, and the whole captured text must be empty.
    FlushEarlySteamStart();
    if (c.source != nullptr) {
      EXPECT_TRUE(debug.Contains(StartLine(c.source))) << debug.Text();
    } else {
      EXPECT_EQ(debug.Text(), "") << "an early start that cannot happen is silent";
    }
  }
}

TEST(SteamEarlyStart, OldOrFailingBridgesAreLoggedAndStayUnconnected) {
  {
    SteamGameFixture fixture;
    // This bridge lacks exports the engine needs, so it is refused while they are looked up,
    // before any call into it.
    PutSteamTestBridge(fixture.game(), TORVEX_STEAM_TEST_OLD_BRIDGE);
    // An empty file will do: what counts for the early start is that the file is there.
    fixture.game().Put("steam_appid.txt", "");
    DebugCapture debug;
    EXPECT_FALSE(StartSteamEarly(fixture.game().path()));
    EXPECT_TRUE(debug.Contains("[Steam] 起動の頭の初期化: dunsteam.dll の版が古いので使いません\n"));
    EXPECT_TRUE(debug.Contains("[ScriptSystemAPI] dunsteam.dll resolve FAILED (missing exports)\n"));
    EXPECT_FALSE(IsSteamAvailable());
    EXPECT_EQ(TakeSteamTestLog(), "") << "Steam_Init is not called";
  }
  struct Failure {
    const char* last_error;
    const char* reason;
  };
  // The bridge's own reason is copied into the line, and a null reason becomes a fixed text that
  // says it is unknown.
  for (const Failure& f : {Failure{"クライアントがありません", "クライアントがありません"},
                           Failure{nullptr, "理由は不明"}}) {
    SteamGameFixture fixture;
    PutSteamTestBridge(fixture.game(), TORVEX_STEAM_TEST_BRIDGE);
    fixture.game().Put("steam_appid.txt", "");
    // The library has to be loaded before its test exports can be reached. The early start then
    // uses the same loaded copy and meets the answer set here.
    ASSERT_NE(EnsurePluginLoaded("dunsteam"), nullptr);
    // The export is found by name only, so the pointer type given here must match the library's
    // function; nothing checks it.
    SteamTestExport<void (*)(int)>("SteamTest_SetInitAnswer")(0);
    SteamTestExport<void (*)(const char*)>("SteamTest_SetLastError")(f.last_error);
    DebugCapture debug;
    EXPECT_FALSE(StartSteamEarly(fixture.game().path()));
    EXPECT_TRUE(debug.Contains(std::string("[Steam] 起動の頭の初期化に失敗しました: ") + f.reason + "\n"))
        << debug.Text();
    EXPECT_FALSE(IsSteamConnected());
  }
}

class SteamConnectionTest : public ::testing::Test {
 protected:
  // Hooks in these tests capture local counters by reference. Left in place, a hook would refer to
  // a variable that ended with the test body.
  void TearDown() override { SetSteamReadyHook(nullptr); }
  void PutBridge(const char* file = TORVEX_STEAM_TEST_BRIDGE) { PutSteamTestBridge(m_fixture.game(), file); }
  // An early start from steam_appid.txt, its calls taken.
  void ConnectEarly() {
    PutBridge();
    m_fixture.game().Put("steam_appid.txt", "");
    ASSERT_TRUE(StartSteamEarly(m_fixture.game().path()));
    ASSERT_EQ(TakeSteamTestLog(), "Steam_Init 0\n");
  }
  SteamGameFixture m_fixture;
  // Keeps SteamAppId unset for the whole test, so steam_appid.txt is the only source and
  // Steam_Init gets 0.
  ScopedAppIdVariable m_no_variable{nullptr};
};

TEST_F(SteamConnectionTest, InitAfterAnEarlyStartReusesItAndShutdownCallsTheBridgeEachTime) {
  ConnectEarly();
  int ready = 0;
  // The hook is set after the connection was made, so it missed that moment. It must still have
  // run once when the flush returns, and the later SteamInit must not run it again.
  SetSteamReadyHook([&ready] { ++ready; });
  FlushEarlySteamStart();
  EXPECT_EQ(ready, 1) << "the ready hook runs once connected";
  DebugCapture debug;
  // SteamInit succeeds on the early connection without calling the bridge; the 480 in the line is
  // the id passed here.
  EXPECT_TRUE(SteamInit(480));
  EXPECT_TRUE(debug.Contains("[Steam] Steam.init: 起動の頭で初期化してあるので、そのまま使います（AppID 480）\n"));
  EXPECT_EQ(TakeSteamTestLog(), "") << "no second Steam_Init";
  EXPECT_EQ(ready, 1);

  debug.Clear();
  SteamShutdown();
  // The second shutdown still reaches the bridge, but the line about closing is written only when
  // a connection really ended, hence two calls and one line.
  SteamShutdown();
  EXPECT_EQ(TakeSteamTestLog(), "Steam_Shutdown\nSteam_Shutdown\n");
  EXPECT_EQ(Occurrences(debug.Text(), "[Steam] 片付けました（SteamAPI_Shutdown）\n"), 1);
  EXPECT_FALSE(IsSteamConnected());
  debug.Clear();
  // Unlike SteamShutdown, the step at exit calls the bridge only while a connection is open.
  ShutdownSteamAtExit();
  EXPECT_EQ(TakeSteamTestLog(), "") << "nothing left to close at exit";
  EXPECT_EQ(debug.Text(), "");
}

TEST_F(SteamConnectionTest, InitConnectsOrSaysWhyNot) {
  DebugCapture debug;
  // No bridge file exists yet, so the reason is logged. The failure is not remembered, which lets
  // the same test go on to connect.
  EXPECT_FALSE(SteamInit(480));
  EXPECT_TRUE(debug.Contains(
      "[Steam] 初期化できません: dunsteam.dll が読めません（DLL\\ に無い・許可一覧に無い・版が古い）\n"));

  PutBridge();  // the next call asks the loader again
  int ready = 0;
  SetSteamReadyHook([&ready] { ++ready; });
  ASSERT_NE(EnsurePluginLoaded("dunsteam"), nullptr);
  // Makes Steam_Init fail without setting a reason, so the line for id 7 carries the text for an
  // unknown one.
  SteamTestExport<void (*)(int)>("SteamTest_SetInitAnswer")(0);
  EXPECT_FALSE(SteamInit(7));
  EXPECT_TRUE(debug.Contains("[Steam] 初期化に失敗しました（AppID 7）: 理由は不明\n"));
  SteamTestExport<void (*)(int)>("SteamTest_SetInitAnswer")(1);
  debug.Clear();
  EXPECT_TRUE(SteamInit(480));
  // The log was not taken after the failed attempt, so both calls appear in order: a failed
  // SteamInit does not block the next one.
  EXPECT_EQ(TakeSteamTestLog(), "Steam_Init 7\nSteam_Init 480\n");
  EXPECT_TRUE(debug.Contains("[Steam] 初期化しました（AppID 480）。知らせはエンジンが毎コマ回します。\n"));
  // Two attempts were made, but only the successful one runs the hook.
  EXPECT_EQ(ready, 1);
  debug.Clear();
  // With a connection open, the exit step writes its own line first and then goes through the
  // normal closing, so the two lines must follow each other directly.
  ShutdownSteamAtExit();
  EXPECT_TRUE(debug.Contains("[Steam] 閉じるので片付けます\n[Steam] 片付けました（SteamAPI_Shutdown）\n"))
      << debug.Text();
  EXPECT_EQ(TakeSteamTestLog(), "Steam_Shutdown\n");
}

TEST_F(SteamConnectionTest, AllowListWithoutTheBridgeEndsTheEarlyConnectionForTheRun) {
  ConnectEarly();
  DebugCapture debug;
  // Setting the list is what ends the connection: the shutdown has already reached the bridge when
  // this call returns, with no pump or flush in between.
  SetPluginAllowList({"velaudio"});
  EXPECT_TRUE(debug.Contains("[Steam] 許可一覧（setAllowedPlugins）に dunsteam.dll が無いので、起動の頭で始めた "
                             "Steam を片付けます\n"));
  EXPECT_EQ(TakeSteamTestLog(), "Steam_Shutdown\n");
  EXPECT_FALSE(IsSteamConnected());
  EXPECT_FALSE(IsSteamAvailable());
  EXPECT_FALSE(SteamInit(480));
  EXPECT_TRUE(debug.Contains("[Steam] 初期化できません: "));
  // Operations now answer false without a bridge call, although the library file is still in the
  // game folder.
  EXPECT_FALSE(SteamSetAchievement("a"));
  EXPECT_FALSE(PumpSteamCallbacks());
  EXPECT_EQ(TakeSteamTestLog(), "") << "the bridge is off for the rest of the run";
}

TEST_F(SteamConnectionTest, AllowListNamingTheBridgeKeepsTheConnection) {
  ConnectEarly();
  // The entry is matched after normalizing, so capitals and the ".dll" ending make no difference.
  SetPluginAllowList({"velaudio", "DunSteam.dll"});
  EXPECT_TRUE(IsSteamConnected());
  EXPECT_TRUE(SteamSetAchievement("a"));
  EXPECT_EQ(TakeSteamTestLog(), "Steam_SetAchievement a\n");
}

TEST_F(SteamConnectionTest, CallbacksRunAtMostOncePerEightMilliseconds) {
  ManualClock clock;
  // Starts at one second, which leaves room to set the clock back later in the test.
  clock.SetUs(1'000'000);
  EXPECT_FALSE(PumpSteamCallbacks()) << "not connected";
  ConnectEarly();
  EXPECT_TRUE(PumpSteamCallbacks());
  clock.AdvanceMs(5);
  // A refused pump does not move the time of the last one. If the tries at 5 and 7 ms counted, the
  // one at 8 ms would come too soon and be refused as well.
  EXPECT_FALSE(PumpSteamCallbacks()) << "5 ms after the last";
  clock.AdvanceMs(2);
  EXPECT_FALSE(PumpSteamCallbacks()) << "7 ms after the last";
  clock.AdvanceMs(1);
  EXPECT_TRUE(PumpSteamCallbacks()) << "8 ms after the last";
  clock.AdvanceMs(8);
  EXPECT_TRUE(PumpSteamCallbacks());
  // The clock falls from 1.016 s to 0.5 s. A plain "less than 8 ms since the last" test would then
  // hold the callbacks back for more than half a second.
  clock.SetUs(500'000);
  EXPECT_TRUE(PumpSteamCallbacks()) << "a clock that went back does not stop the pump";
  // Four lines for seven tries while connected or not: only the pumps that answered true reached
  // the bridge.
  EXPECT_EQ(TakeSteamTestLog(), "Steam_RunCallbacks\nSteam_RunCallbacks\nSteam_RunCallbacks\nSteam_RunCallbacks\n");
}

// Each operation with the bridge calls it saw ("" when refused before the
// bridge) and, for refusals, the line it logged.
TEST_F(SteamConnectionTest, OperationsCheckTheirArgumentsBeforeCallingTheBridge) {
  ConnectEarly();
  struct Case {
    const char* name;
    std::function<bool()> run;
    bool answer;
    std::string calls;
    // Compared with the whole debug text of the row; null means that the operation must log
    // nothing, even when it refuses.
    const char* log;
  };
  // Exactly 1024 x 1024 bytes, the largest text accepted; one byte more is refused. The rows
  // capture it by reference to avoid copies, so it must stay alive while they run.
  const std::string mb(1048576, 'x');
  // The rows keep only pointers to these two strings, so they are locals that outlive the table.
  const std::string cloud_name_line =
      "[Steam] cloudWrite: 名前が使えません（英数字と . _ - だけ・120 字まで・先頭は . 以外・.. を含まない）";
  const std::string range_line =
      "[Steam] downloadLeaderboardEntries: 範囲が使えません（0=全体は 1 から 100 行まで・1=自分の周りは "
      "-100〜100・2=友だち）";
  const char* presence_line = "[Steam] setRichPresence: 鍵は 1〜63 バイト、値は 255 バイトまでです";
  const char* page_line = "[Steam] activateOverlayToWebPage: http:// か https:// で始まるページだけ開けます";
  const Case cases[] = {
      {"cloud name save1.dat", [] { return SteamCloudWrite("save1.dat", "x"); }, true,
       "Steam_CloudWrite save1.dat 1\n", nullptr},
      {"cloud name of 120 bytes", [] { return SteamCloudWrite(std::string(120, 'a'), "x"); }, true,
       "Steam_CloudWrite " + std::string(120, 'a') + " 1\n", nullptr},
      {"cloud name of 121 bytes", [] { return SteamCloudWrite(std::string(121, 'a'), "x"); }, false, "",
       cloud_name_line.c_str()},
      {"cloud name with a leading dot", [] { return SteamCloudWrite(".save", "x"); }, false, "",
       cloud_name_line.c_str()},
      {"cloud name with ..", [] { return SteamCloudWrite("a..b", "x"); }, false, "", cloud_name_line.c_str()},
      {"cloud name with a slash", [] { return SteamCloudWrite("dir/save", "x"); }, false, "",
       cloud_name_line.c_str()},
      {"cloud name with non-ASCII letters", [] { return SteamCloudWrite("セーブ.dat", "x"); }, false, "",
       cloud_name_line.c_str()},
      {"cloud exists with a bad name", [] { return SteamCloudFileExists("../x"); }, false, "", nullptr},
      {"cloud text empty", [] { return SteamCloudWrite("a", ""); }, false, "",
       "[Steam] cloudWrite: 中身が空か、大きすぎます（1MB まで）"},
      {"cloud text of 1 MiB", [&mb] { return SteamCloudWrite("a", mb); }, true, "Steam_CloudWrite a 1048576\n",
       nullptr},
      {"cloud text one byte over", [&mb] { return SteamCloudWrite("a", mb + "x"); }, false, "",
       "[Steam] cloudWrite: 中身が空か、大きすぎます（1MB まで）"},
      {"presence 63/255", [] { return SteamSetRichPresence(std::string(63, 'k'), std::string(255, 'v')); }, true,
       "Steam_SetRichPresence 63 255\n", nullptr},
      {"presence key of 64", [] { return SteamSetRichPresence(std::string(64, 'k'), "v"); }, false, "",
       presence_line},
      {"presence value of 256", [] { return SteamSetRichPresence("k", std::string(256, 'v')); }, false, "",
       presence_line},
      {"presence empty key", [] { return SteamSetRichPresence("", "v"); }, false, "", presence_line},
      {"web page https", [] { return SteamActivateOverlayToWebPage("https://example.com/"); }, true,
       "Steam_ActivateOverlayToWebPage https://example.com/\n", nullptr},
      {"web page in capitals", [] { return SteamActivateOverlayToWebPage("HTTPS://example.com/"); }, false, "",
       page_line},
      {"web page of another scheme", [] { return SteamActivateOverlayToWebPage("file:///etc/passwd"); }, false, "",
       page_line},
      {"board (0, 1, 100)", [] { return SteamDownloadLeaderboardEntries(0, 1, 100); }, true,
       "Steam_DownloadLeaderboardEntries 0 1 100\n", nullptr},
      {"board (0, 1, 101)", [] { return SteamDownloadLeaderboardEntries(0, 1, 101); }, false, "",
       range_line.c_str()},
      {"board (1, -100, 100)", [] { return SteamDownloadLeaderboardEntries(1, -100, 100); }, true,
       "Steam_DownloadLeaderboardEntries 1 -100 100\n", nullptr},
      {"board (1, -101, 0)", [] { return SteamDownloadLeaderboardEntries(1, -101, 0); }, false, "",
       range_line.c_str()},
      {"board (2, 50, 1)", [] { return SteamDownloadLeaderboardEntries(2, 50, 1); }, true,
       "Steam_DownloadLeaderboardEntries 2 50 1\n", nullptr},
      {"board (3, 1, 10)", [] { return SteamDownloadLeaderboardEntries(3, 1, 10); }, false, "",
       range_line.c_str()},
      {"rate stat over 0 s", [] { return SteamUpdateAvgRateStat("x", 1, 0); }, false, "", nullptr},
      {"rate stat of NaN", [] { return SteamUpdateAvgRateStat("x", std::nanf(""), 1); }, false, "", nullptr},
      {"rate stat", [] { return SteamUpdateAvgRateStat("x", 1, 2); }, true,
       "Steam_UpdateAvgRateStat x 1.000000 2.000000\n", nullptr},
      {"store page of app 0", [] { return SteamActivateOverlayToStore(0, 1); }, false, "", nullptr},
      {"store flag 3 sent as 0", [] { return SteamActivateOverlayToStore(480, 3); }, true,
       "Steam_ActivateOverlayToStore 480 0\n", nullptr},
      {"notice position 4", [] { return SteamSetOverlayNotificationPosition(4); }, false, "", nullptr},
      {"notice position 3", [] { return SteamSetOverlayNotificationPosition(3); }, true,
       "Steam_SetOverlayNotificationPosition 3\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each row keeps a line logged by one operation out of the next comparison.
    DebugCapture debug;
    EXPECT_EQ(c.run(), c.answer);
    // Taken in every row, refused ones included, because all rows share one connection and one
    // bridge log.
    EXPECT_EQ(TakeSteamTestLog(), c.calls);
    if (c.log != nullptr) {
      EXPECT_EQ(debug.Text(), std::string(c.log) + "\n");
    } else {
      EXPECT_EQ(debug.Text(), "");
    }
  }
}

TEST_F(SteamConnectionTest, AnswersOfTheBridgeComeBackAsTheOperationsPromise) {
  ConnectEarly();
  EXPECT_EQ(SteamGetFriendCount(), 0) << "a negative count becomes 0";
  EXPECT_EQ(TakeSteamTestLog(), "Steam_GetFriendCount 4\n");
  // The 127 letters fit a buffer of 128 bytes that the bridge fills to the end; without the forced
  // end mark the name would run on past it.
  EXPECT_EQ(SteamGetCurrentBetaName(), std::string(127, 'b')) << "the last byte is forced to 0";
  EXPECT_EQ(SteamGetPersonaName(), "") << "a null name";
  // The text written here is what the read below gets back, so both directions are tested with the
  // same five bytes.
  ASSERT_TRUE(SteamCloudWrite("slot.dat", "hello"));
  std::string text;
  EXPECT_TRUE(SteamCloudRead("slot.dat", &text));
  EXPECT_EQ(text, "hello");
  // A refused read empties the text, so the "hello" from the read before cannot pass for a fresh
  // result.
  EXPECT_FALSE(SteamCloudRead("..", &text));
  EXPECT_EQ(text, "");
  SteamTestExport<void (*)(std::uint64_t, const char*)>("SteamTest_SetUser")(76561198000000001ull, "Player");
  // The entry belongs to the same 64-bit id as the user set above; that match is what makes is_me
  // true.
  SteamTestExport<void (*)(std::uint64_t)>("SteamTest_SetEntryUser")(76561198000000001ull);
  int rank = 0;
  int score = 0;
  bool is_me = false;
  EXPECT_TRUE(SteamGetDownloadedEntry(2, &rank, &score, &is_me));
  EXPECT_EQ(rank, 3);
  EXPECT_EQ(score, 3000);
  EXPECT_TRUE(is_me);
  // From here the bridge refuses. The outputs still hold 3, 3000 and true, so the checks below
  // show that a failed call clears them.
  SteamTestExport<void (*)(int)>("SteamTest_SetAnswer")(0);
  EXPECT_FALSE(SteamGetDownloadedEntry(2, &rank, &score, &is_me));
  EXPECT_EQ(rank + score, 0);
  EXPECT_FALSE(is_me);
}

TEST(SteamWithoutBridge, OperationsAnswerNeutrallyAndLogNothing) {
  SteamGameFixture fixture;
  // Opened before the first call and read after the last, so the one check at the end covers every
  // operation in between, both shutdowns included.
  DebugCapture debug;
  EXPECT_FALSE(IsSteamAvailable());
  EXPECT_FALSE(SteamIsInitialized());
  EXPECT_FALSE(SteamSetAchievement("a"));
  EXPECT_FALSE(SteamStoreStats());
  // With no bridge, numbers come back as 0 and texts as "", so callers can use the answers without
  // asking first whether Steam is there.
  EXPECT_EQ(SteamGetSteamId(), 0u);
  EXPECT_EQ(SteamGetPersonaName(), "");
  EXPECT_EQ(SteamGetLastError(), "");
  EXPECT_EQ(SteamGetNumAchievements(), 0);
  EXPECT_EQ(SteamGetStatFloat("x"), 0.0f);
  EXPECT_FALSE(PumpSteamCallbacks());
  SteamShutdown();
  ShutdownSteamAtExit();
  EXPECT_EQ(debug.Text(), "");
}

}  // namespace
}  // namespace torvex::testing
