/*
 * Runs script commands through the dispatcher and checks the returned flag, the result text and
 * the state they leave behind in the engine, the scenario and the global settings. Each Call
 * replaces m_result, so a text has to be checked before the next call. Many commands write to
 * globals such as the splash state, the effect volume, the message window and the storage
 * resolver, so tests put back what they change. The last part runs a copy of the sample game from
 * its start-up scripts into its story, and searches the collected results and the debug log for
 * calls that reached no object.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "api/api_host_test_util.h"
#include "api/api_test_util.h"
#include "platform/pump.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/host/window_menus.h"
#include "runtime/core/shell/main_window.h"
#include "runtime/api/host/splash_and_text.h"
#include "runtime/core/localization.h"
#include "runtime/media/movie/movie_playback.h"
#include "runtime/scenario/novel_text.h"
#include "runtime/screens/unlock_objects.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_services.h"
#include "runtime/storage/storage_resolver.h"

namespace torvex::testing {
namespace {

using GlobalCommands = ApiTest;

// The outcome goes to "common.skipped" and also to the variable named in the third argument. A
// "flag." name is stored among the integer variables, while a "config." name leaves nothing there.
TEST_F(GlobalCommands, WaitLogoSkipStoresItsOutcome) {
  EXPECT_TRUE(Call("", "WaitLogoSkip", {Arg("0"), Arg("3"), Arg("flag.logo")}, 2));
  EXPECT_EQ(m_result, "[Line 2] WaitLogoSkip 0ms (skipped=false)");
  // The count is checked first because operator[] would create a missing entry with the value 0,
  // and the next line would then pass without anything having been stored.
  ASSERT_EQ(m_engine->intVars.count("common.skipped"), 1u);
  EXPECT_EQ(m_engine->intVars["common.skipped"], 0);
  EXPECT_EQ(m_engine->intVars.count("flag.logo"), 1u);
  EXPECT_TRUE(Call("", "waitLogoSkip", {Arg("0"), Arg("3"), Arg("config.logo")}));
  EXPECT_EQ(m_engine->intVars.count("config.logo"), 0u);
}

// With no movie playing, the 3000 in the first argument is not waited out, and the end counts as
// finished, not as cancelled. Only this part of the text is compared.
TEST_F(GlobalCommands, WaitMovieEndWithoutAMovieFinishesAtOnce) {
  EXPECT_TRUE(Call("Common", "WaitMovieEnd", {Arg("3000"), Arg("0")}));
  EXPECT_NE(m_result.find("(finished=true, cancelled=false)"), std::string::npos) << m_result;
}

// The failure text tells which way was taken: a fade of -5 counts as no fade and gives the plain
// message, 500 gives the "fadein" one. Stopping succeeds even though nothing plays.
TEST_F(GlobalCommands, MediaCommandsReportFailureWithoutAnAudioEngine) {
  EXPECT_FALSE(Call("", "bgm_play", {Arg("title.ogg"), Arg("-5")}));
  EXPECT_EQ(m_result, "[Line 1] bgm_play failed: title.ogg");
  EXPECT_FALSE(Call("", "bgm_play", {Arg("title.ogg"), Arg("500")}));
  EXPECT_EQ(m_result, "[Line 1] bgm_play fadein failed: title.ogg");
  EXPECT_FALSE(Call("", "bgm_play"));
  EXPECT_EQ(m_result, "[Line 1] bgm_play requires at least 1 argument (fileName [, fadeInMs])");
  EXPECT_TRUE(Call("", "bgm_stop"));
  EXPECT_FALSE(Call("", "PlayMovie", {Arg("op.mp4")}));
  EXPECT_EQ(m_result, "[Line 1] PlayMovie failed");
}

// The fade may lower the effect volume on its way, but the 40 set before must be back once the
// command returns, or later effects would play too quietly.
TEST_F(GlobalCommands, SeStopWithAFadeRestoresTheVolume) {
  SetSeVolume(40);
  EXPECT_TRUE(Call("", "se_stop", {Arg("20")}));
  EXPECT_EQ(GetSeVolume(), 40);
  // The volume is a global setting, so the 40 must not reach the next test.
  ResetSoundSettingsAndApply();
}

// The splash state is one global record shared by the System methods and the global commands, so
// the test starts from a default one and leaves a default one.
TEST_F(GlobalCommands, SplashAndVersionTexts) {
  // A hide that sets only the fade-out keeps the fade-in, 300 ms until set.
  GetSplashState() = SplashState{};
  EXPECT_TRUE(Call("System", "hideImage", {Arg("120")}));
  EXPECT_EQ(m_result, "[Line 1] System.hideImage");
  EXPECT_EQ(GetCommonImageFadeInMs(), 300);
  EXPECT_EQ(GetSplashState().fadeOutMs, 120);
  EXPECT_EQ(GetSplashState().holdMs, 1800);
  // Fades of 200 and 400 are set, then a hide with 300 replaces only the second, leaving 200 and
  // 300.
  EXPECT_TRUE(Call("", "setSplashFade", {Arg("200"), Arg("400")}));
  EXPECT_TRUE(Call("", "HideImage", {Arg("300")}));
  EXPECT_EQ(GetCommonImageFadeInMs(), 200);
  EXPECT_EQ(GetSplashState().fadeOutMs, 300);
  EXPECT_FALSE(Call("", "setSplashFade", {Arg("200")}));
  EXPECT_EQ(m_result, "[Line 1] setSplashFade requires 2 arguments (fadeInMs, fadeOutMs)");
  // Negative times are raised to 0 and the call still succeeds, unlike the call with one argument
  // above, which is refused.
  EXPECT_TRUE(Call("System", "setSplashFade", {Arg("-1"), Arg("-2")}));
  EXPECT_EQ(GetSplashState().fadeInMs, 0);
  EXPECT_EQ(GetSplashState().fadeOutMs, 0);
  EXPECT_TRUE(Call("System", "setVersion", {Arg("1.2.3")}));
  EXPECT_EQ(m_result, "[Line 1] System.setVersion: 1.2.3");
  EXPECT_EQ(GetAppVersion(), "1.2.3");
  EXPECT_TRUE(Call("", "showImage", {Arg("logo.png")}));
  EXPECT_EQ(m_result, "[Line 1] showImage: logo.png");
  EXPECT_TRUE(Call("System", "wait", {Arg("0")}));
  EXPECT_EQ(m_result, "[Line 1] System.wait 0ms");
  GetSplashState() = SplashState{};
}

using ScenarioEntry = ApiTest;

// The line before the label sets "skipped", so its absence proves that the run began at "*top" and
// not at the head of the file.
TEST_F(ScenarioEntry, JumpScenarioSplitsTheLabelFromThePath) {
  Write("script/scenario/ch2.txt", "setvar skipped 1\n*top\nsetvar top 1");
  EXPECT_TRUE(Call("System", "jumpScenario", {Arg("scenario/ch2.txt *top")})) << m_result;
  EXPECT_EQ(m_scenario->variables.count("skipped"), 0u);
  EXPECT_EQ(m_scenario->variables.count("top"), 1u);
  // With a label given, the path keeps its " *top" part and is not found.
  m_scenario->variables.clear();
  // The returned flag is left unchecked here. The empty variables show that no line of the file
  // ran, and they were cleared just above so that "top" from the first run cannot hide it.
  Call("System", "jumpScenario", {Arg("scenario/ch2.txt *top"), Arg("x")});
  EXPECT_TRUE(m_scenario->variables.empty());
  ClearQuitRequest();  // the scenario's end returned to the title
  EXPECT_FALSE(Call("System", "jumpScenario"));
  EXPECT_EQ(m_result, "[Line 1] System.jumpScenario requires 1 to 4 arguments (path[, label[, restore[, snapName]]])");
}

// "system/part" finds script/system/part.txt, so the folder and the extension are filled in. The
// recorded "part()" proves that the file's line was really run. Preloading a missing file is no
// error: it answers true and reports a skip.
TEST_F(ScenarioEntry, ScriptsRunAndPreload) {
  Write("script/system/part.txt", "Rec.part()");
  EXPECT_TRUE(Call("Scripts", "execStorage", {Arg("system/part")})) << m_result;
  EXPECT_EQ(m_calls, (std::vector<std::string>{"part()"}));
  EXPECT_TRUE(Call("Scripts", "preload", {Arg("system/none")}));
  EXPECT_EQ(m_result, "[Line 1] Scripts.preload skipped: system/none");
  EXPECT_FALSE(Call("Scripts", "execStorage", {Arg("a"), Arg("b")}));
  EXPECT_EQ(m_result, "[Line 1] Scripts.execStorage requires 1 argument");
  EXPECT_TRUE(Call("System", "loadStartPosition"));
  EXPECT_EQ(m_result, "[Line 1] System.loadStartPosition: no start position");
}

// The effect volume is lowered to 10 first, and the scenario only sets a variable, so the 100
// found afterwards comes from the resets of the load.
TEST_F(ScenarioEntry, LoadScenarioRunsTheFileAfterItsResets) {
  Write("script/scenario/s.txt", "setvar s 1");
  SetSeVolume(10);
  EXPECT_TRUE(Call("System", "loadScenario", {Arg("scenario/s")})) << m_result;
  EXPECT_EQ(m_scenario->variables.count("s"), 1u);
  EXPECT_EQ(GetSeVolume(), 100);
  ClearQuitRequest();  // the scenario's end returned to the title
  EXPECT_FALSE(Call("System", "loadScenario"));
  EXPECT_EQ(m_result, "[Line 1] System.loadScenario requires 1 argument");
}

// The line number 4 is passed in and must come back in the refusal, so that a script writer can
// find the call.
TEST_F(ScenarioEntry, UnknownSystemRowsAreRefused) {
  EXPECT_FALSE(Call("System", "noSuchRow", {}, 4));
  EXPECT_EQ(m_result, "[Line 4] Unknown System method: noSuchRow");
}

using UtilityObjects = ApiTest;

TEST_F(UtilityObjects, InputUtilityHelpers) {
  struct Case {
    const char* method;
    std::vector<const char*> args;
    const char* expected;
  };
  // The click times differ by 0.2, 0.4 and -1.0 against an interval of 0.3, so a clock that went
  // backwards still counts as a double click. A press held for exactly the limit of 0.5 is already
  // long, and one that is not down never is. A key without a remap answers -1.
  const Case cases[] = {
      {"isDoubleClick", {"1.0", "1.2", "0.3"}, "InputUtility.isDoubleClick -> true"},
      {"isDoubleClick", {"1.0", "1.4", "0.3"}, "InputUtility.isDoubleClick -> false"},
      {"isDoubleClick", {"2.0", "1.0", "0.3"}, "InputUtility.isDoubleClick -> true"},
      {"isLongPress", {"true", "0.5", "0.5"}, "InputUtility.isLongPress -> true"},
      {"isLongPress", {"0", "9", "0.5"}, "InputUtility.isLongPress -> false"},
      {"getRemap", {"77"}, "InputUtility.getRemap -> -1"},
      {"getTextBuffer", {}, "InputUtility.getTextBuffer -> ''"},
  };
  for (const Case& c : cases) {
    std::vector<ScriptArg> args;
    for (const char* a : c.args) args.push_back(Arg(a));
    EXPECT_TRUE(Call("InputUtility", c.method, args));
    EXPECT_EQ(m_result, std::string("[Line 1] ") + c.expected);
  }
  // A remap is read back by the same key, in contrast to key 77 in the table, which has none.
  EXPECT_TRUE(Call("InputUtility", "setRemap", {Arg("3"), Arg("42")}));
  EXPECT_TRUE(Call("InputUtility", "getRemap", {Arg("3")}));
  EXPECT_EQ(m_result, "[Line 1] InputUtility.getRemap -> 42");
  EXPECT_FALSE(Call("InputUtility", "isDoubleClick", {Arg("1.0"), Arg("1.2")}));
  EXPECT_EQ(m_result, "[Line 1] InputUtility.isDoubleClick requires 3 arguments (lastClickTime, nowTime, intervalSec)");
}

// Storages.setOverlay while a scenario runs: the running file is read through
// the new folder, the text on screen follows at once and the calls are
// swapped in at the next command; back to the base folder it follows again.
TEST_F(UtilityObjects, OverlaySwitchReachesTheRunningScenario) {
  // Both files have the same relative path and parse to three calls each, so a position in one
  // means the same in the other, although the spoken line is plain text here and a message command
  // in the other.
  Write("script/scenario/s.txt", "name 案内役\nようこそ。\nbg 0 room\n");
  Write("script/lang/en/scenario/s.txt", "name Guide\nmessage \"Welcome.\"\nbg 0 room\n");
  ScenarioScriptEngine& scenario = *m_scenario;
  // The run is set up by hand: with the index at 2, the name and the message have been carried out
  // and stand on screen, and "bg" is next.
  scenario.scriptPath = "scenario/s.txt";
  scenario.calls = ParseScenarioText("name 案内役\nようこそ。\nbg 0 room\n");
  scenario.currentIndex = 2;
  SetNameBoxText("案内役");
  SetMessageText("ようこそ。");
  // The message is completed at once so that the displayed text is the whole sentence and not a
  // part still being typed out.
  CompleteMessageText();
  // Without a run in progress the overlay changes, but no swap is queued and the screen text
  // stays. The overlay is then taken back so that the second half starts from the base folder.
  EXPECT_TRUE(Call("Storages", "setOverlay", {Arg("script/lang/en")}));
  EXPECT_FALSE(scenario.languageSwapPending) << "no run in progress";
  EXPECT_EQ(GetDisplayedMessageText(), "ようこそ。");
  EXPECT_TRUE(Call("Storages", "setOverlay", {Arg("")}));

  scenario.running = true;
  EXPECT_TRUE(Call("Storages", "setOverlay", {Arg("script/lang/en")}));
  EXPECT_EQ(m_result, "[Line 1] SetOverlay: script/lang/en");
  EXPECT_TRUE(scenario.languageSwapPending);
  EXPECT_EQ(GetSpeakerName(), "Guide");
  EXPECT_EQ(GetDisplayedMessageText(), "Welcome.");
  ASSERT_EQ(scenario.pendingLanguageCalls.size(), 3u);
  // Index 1 is the message after the name, and its first argument must hold the new language's
  // words.
  EXPECT_EQ(scenario.pendingLanguageCalls[1].args[0].text, "Welcome.");
  EXPECT_TRUE(Call("Storages", "setOverlay", {Arg("")}));
  EXPECT_EQ(GetSpeakerName(), "案内役");
  EXPECT_EQ(GetDisplayedMessageText(), "ようこそ。");
  // The scenario was only marked as running, so the flag, the calls and the message window are
  // cleared by hand.
  scenario.running = false;
  scenario.calls.clear();
  ClearMessageWindow();
}

TEST_F(UtilityObjects, StoragesTextAndVersionDialog) {
  // The resolver is reset after each change of its directory, here and further down, so that the
  // lookups start afresh from the new folder.
  StorageResolver::SetExeDirectoryForTesting(m_dir);
  StorageResolver::Instance().Reset();
  // This answer is a bare "0" or "1" without the line prefix, and a call with no argument is not
  // an error but answers "0".
  EXPECT_TRUE(Call("Storages", "isExistentStorage"));
  EXPECT_EQ(m_result, "0");
  Write("data/found.txt", "x");
  EXPECT_TRUE(Call("Storages", "isExistentStorage", {Arg("data/found.txt")}));
  EXPECT_EQ(m_result, "1");
  EXPECT_TRUE(Call("Storages", "isExistentStorage", {Arg("data/lost.txt")}));
  EXPECT_EQ(m_result, "0");
  StorageResolver::SetExeDirectoryForTesting("");
  StorageResolver::Instance().Reset();
  EXPECT_TRUE(Call("Storages", "setOverlay", {Arg("lang_en")}));
  EXPECT_EQ(m_result, "[Line 1] SetOverlay: lang_en");
  EXPECT_TRUE(Call("Storages", "setOverlay"));
  EXPECT_EQ(m_result, "[Line 1] SetOverlay: ");
  EXPECT_TRUE(Call("Storages", "clearAutoPath"));
  EXPECT_EQ(m_result, "[Line 1] Auto paths cleared");
  // The number in the answer is the count of entries read: two lines of key and value give 2.
  EXPECT_TRUE(Call("Text", "loadText", {Arg("en"), Arg("a=Apple\nb=Bee\n")}));
  EXPECT_EQ(m_result, "[Line 1] Text.loadText 2");
  EXPECT_FALSE(Call("Text", "set", {Arg("en"), Arg("k")}));
  EXPECT_EQ(m_result, "[Line 1] Text.set requires (langId, key, value)");
  EXPECT_TRUE(Call("Text", "clear"));
  EXPECT_TRUE(Call("VersionDialog", "addTab", {Arg("About")}));
  EXPECT_EQ(m_result, "1");
  EXPECT_FALSE(Call("VersionDialog", "explode"));
  EXPECT_EQ(m_result, "[Line 1] Unknown VersionDialog method: explode");
}

}  // namespace
}  // namespace torvex::testing

namespace torvex::testing {
namespace {

// The sample's scripts run as in the program: the initialise script builds
// its menus on a (hidden) main window.
class SampleGame : public HostTest {
 protected:
  // The order matters: the pump is started before the window is created, and the window is made
  // the main one before the menus are installed, so the initialise script finds a place to build
  // its own.
  void SetUp() override {
    HostTest::SetUp();
    GetHostScreen().surroundings.hasMainWindow = [] { return true; };
    // Time moves on, so the ending's staff roll runs to its end.
    GetHostScreen().surroundings.UseClock([this] { return m_now += 20.0; });
    // This has to be read before InitPump, since afterwards the pump is ready in any case and the
    // earlier state is lost.
    m_pump_was_ready = IsPumpReady();
    ASSERT_TRUE(InitPump(nullptr, nullptr));
    ASSERT_TRUE(m_window.Create(WindowCreateInfo{}, nullptr));
    SetMainWindow(&m_window);
    m_window.InstallDefaultMenu();
    InstallWindowMenus();
  }
  // CloseWindow runs here even if the test has already closed the window, so each step in it must
  // bear a second call.
  void TearDown() override {
    CloseWindow();
    GetHostScreen().surroundings.hasMainWindow = nullptr;
    HostTest::TearDown();
    // The tests that ran before find the pump as they left it.
    if (m_pump_was_ready) EnsureTestPump();
  }
  // The story's click waits go on by themselves only without a window and
  // event pump, whichever test started the pump.
  void CloseWindow() {
    // Menus go first, while their window still exists, and the global pointer is cleared before
    // the window is destroyed so that nothing can reach a dead one. The pump is stopped last.
    ClearSystemMenu();
    Menu::Clear();
    SetMainWindow(nullptr);
    m_window.Destroy();
    ShutdownPump();
  }
  MainWindow m_window;
  bool m_pump_was_ready = false;
};

// The sample game's scripts, run in start-up order, then the story started
// from the title, reach only known objects.
TEST_F(SampleGame, EveryCallReachesAKnownObject) {
  std::error_code ec;
  // The scripts run on a copy in the test's own folder, so whatever they write there leaves the
  // sample itself unchanged.
  std::filesystem::copy(TORVEX_SAMPLE_GAME_DIR, m_dir, std::filesystem::copy_options::recursive, ec);
  ASSERT_FALSE(ec) << ec.message();
  // These objects are added by a separate call, and that has to come before the first script that
  // may use them.
  AddUnlockScriptObjects();
  std::string all;
  for (const char* script : {"system/Config", "system/PreInitialize", "system/Initialize", "startup"}) {
    // The window is needed up to "system/Initialize", which builds the menus, and must be gone
    // before "startup", or the story would stop at its first wait for a click.
    if (std::string_view(script) == "startup") CloseWindow();
    std::string result;
    EXPECT_TRUE(m_engine->ExecFile(script, result)) << script << ": " << result;
    all += result + "\n";
  }
  // A fresh game waits on the title; its start button plays the story.
  EXPECT_EQ(m_scenario->commandCount, 0u);
  m_engine->OnTitleAction("start");
  // Simple-mode failures come back in the results, full-language ones in the
  // debug log.
  EXPECT_EQ(all.find("Unknown"), std::string::npos) << all;
  // System.loadPlugin fails by design here: this folder holds no run-time
  // libraries, and the sample shows a refusal by its allow list.
  std::istringstream lines(ReadDebugLog());
  for (std::string line; std::getline(lines, line);) {
    // Each failure in the log must name System.loadPlugin, so a failure of any other call ends up
    // here with its whole line printed.
    if (line.find("実行失敗") != std::string::npos) {
      EXPECT_NE(line.find("System.loadPlugin"), std::string::npos) << line;
    }
  }
  // Without this check the test would also pass if the start button did nothing, because a story
  // that never runs logs no failures.
  EXPECT_GT(m_scenario->commandCount, 0u);
}

}  // namespace
}  // namespace torvex::testing
