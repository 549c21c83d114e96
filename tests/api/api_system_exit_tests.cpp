// System.exit, System.returnToTitle and System.exitAskYesNo over fake
// dialogs, saves, waits and quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/api_test_util.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/system_branching.h"
#include "runtime/api/host/system_exit.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/user_config.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "platform/window.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/script/engine_queries.h"
#include "runtime/script/system_script_scenario.h"

namespace torvex::testing {
namespace {

// Replaces the questions, saves, waits and the quit with fakes that append to one event list, so a
// test compares the full order of side effects. The two answer members decide what the fake player
// replies.
class SystemExitTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    UserConfig::Instance().Reset();
    ApiExitServices& services = GetApiExitServices();
    // Emptied before the fakes go in, so a service not set below, such as
    // quick_resume_clear_on_end, does not carry over from another test.
    services = {};
    services.ask_exit_suspend = [this] {
      m_events.push_back("ask3");
      return m_exit_answer;
    };
    services.ask_confirm = [this](const std::string& kind) {
      m_events.push_back("ask " + kind);
      return m_confirm_answer;
    };
    services.ask_yes_no = [this](const std::string& message, const std::string& caption, const std::string& yes,
                                 const std::string& no) {
      m_events.push_back("yesno " + message + "|" + caption + "|" + yes + "|" + no);
      return m_confirm_answer;
    };
    services.save_quick_resume = [this](const std::string& script, const std::string& label, const ResumeVars& vars,
                                        std::size_t index) {
      // Records script, label, index and the variable v, with -1 standing for a v that is absent,
      // so a test sees that the variables were passed along.
      m_events.push_back("resume " + script + " *" + label + " " + std::to_string(index) + " v=" +
                         std::to_string(vars.count("v") != 0 ? vars.at("v") : -1));
    };
    services.save_suspend = [this](const std::string& script, const std::string&, const ResumeVars&, std::size_t) {
      m_events.push_back("suspend " + script);
    };
    services.delete_quick_resume = [this] { m_events.push_back("delete resume"); };
    services.quit_program = [this] { m_events.push_back("quit"); };
    GetHostScreen().surroundings.apiWait = [this](int ms) { m_events.push_back("wait " + std::to_string(ms)); };
  }
  void TearDown() override {
    // The services and the wait hook capture this fixture and must not outlive it. The run state
    // flags and the quit request are global too, and one left set would change the next test.
    GetApiExitServices() = {};
    GetHostScreen().surroundings.apiWait = nullptr;
    ScenarioRunState& state = GetScenarioRunState();
    state.returnByScenarioEnd = false;
    state.returnByReplayEnd = false;
    ClearQuitRequest();
    UserConfig::Instance().Reset();
    ApiTest::TearDown();
  }
  // Puts the engine in the middle of a scenario at label start, index 7, with v = 3. A successful
  // returnToTitle empties scriptPath, so a test has to call this again before its next round.
  void EnterScenario() {
    m_engine->scenarioEngine = m_scenario.get();
    m_scenario->scriptPath = "scenario/ch1.txt";
    m_scenario->currentLabel = "start";
    m_scenario->currentIndex = 7;
    m_scenario->variables.Set("v", 3);
  }
  std::vector<std::string> m_events;
  // Reply to the three-way question: 0 stays in the game, 2 saves a suspend point and quits.
  int m_exit_answer = 2;
  bool m_confirm_answer = true;
};

TEST_F(SystemExitTest, ExitDuringAScenarioAsksThreeWaySavesFadesAndQuits) {
  EnterScenario();
  ASSERT_TRUE(Call("System", "exit", {Arg("menuExit"), Arg("500", false), Arg("9000", false)}));
  EXPECT_EQ(m_result, "[Line 1] System.exit -> 2");
  // Both saves come before the fade, so the position is stored while the scenario still stands.
  // The fade waits its 500, the hold is cut from 9000 to 3000, and quitting comes last.
  EXPECT_EQ(m_events, (std::vector<std::string>{"ask3", "resume scenario/ch1.txt *start 7 v=3",
                                                "suspend scenario/ch1.txt", "wait 500", "wait 3000", "quit"}));
  EXPECT_TRUE(IsQuitRequested());
}

TEST_F(SystemExitTest, ExitQuestionsByStateAndArguments) {
  m_exit_answer = 0;
  EnterScenario();
  ASSERT_TRUE(Call("System", "exit"));
  EXPECT_EQ(m_result, "[Line 1] System.exit -> 0");
  // Answer 0 stops right after the question: nothing is saved and nothing quits.
  EXPECT_EQ(m_events, (std::vector<std::string>{"ask3"}));

  // The settings screen asks the two-way question but still saves.
  m_events.clear();
  ClearQuitRequest();
  m_engine->SetVarInt("config.running", 1);
  ASSERT_TRUE(Call("System", "exit", {Arg("menuExit")}));
  // The two-way question has no suspend answer, so just the quick resume is saved. Without time
  // arguments there is no wait either.
  EXPECT_EQ(m_events, (std::vector<std::string>{"ask menuExit", "resume scenario/ch1.txt *start 7 v=3", "quit"}));

  // The flag off: no question, no fade even with a hold.
  m_events.clear();
  ClearQuitRequest();
  m_engine->SetVarInt("config.running", 0);
  // An empty script path means that no scenario is running, so no resume is saved in this round.
  m_scenario->scriptPath.clear();
  UserConfig::Instance().SetDialogFlag("exit", false);
  // A fade of 0 drops the hold of 800 as well, which leaves quit as the sole event.
  ASSERT_TRUE(Call("System", "exit", {Arg("exit"), Arg("0", false), Arg("800", false)}));
  EXPECT_EQ(m_result, "[Line 1] System.exit -> 1");
  EXPECT_EQ(m_events, (std::vector<std::string>{"quit"}));

  m_events.clear();
  ClearQuitRequest();
  // Too many arguments are refused before anything is asked, saved or quit.
  EXPECT_FALSE(Call("System", "exit", {Arg("a"), Arg("1", false), Arg("2", false), Arg("3", false)}));
  EXPECT_EQ(m_result, "[Line 1] System.exit requires 0..3 arguments (kind[, fadeOutMs[, holdMs]])");
  EXPECT_TRUE(m_events.empty());
}

TEST_F(SystemExitTest, ReturnToTitleAfterScenarioEndOrReplay) {
  EnterScenario();
  GetScenarioRunState().returnByScenarioEnd = true;
  ASSERT_TRUE(Call("System", "returnToTitle"));
  EXPECT_EQ(m_result, "[Line 1] System.returnToTitle -> accepted");
  // Reaching the end of the scenario skips the question, since the event list starts with the
  // save. The call also uses up the flag, empties the script path and asks the title to fade in
  // from black.
  EXPECT_EQ(m_events, (std::vector<std::string>{"resume scenario/ch1.txt *start 7 v=3"}));
  EXPECT_TRUE(m_scenario->scriptPath.empty());
  EXPECT_FALSE(GetScenarioRunState().returnByScenarioEnd);
  EXPECT_EQ(m_engine->GetVarInt("title.needFadeFromBlack"), 1);

  m_events.clear();
  ClearQuitRequest();
  EnterScenario();
  // When this service answers true, the end of a scenario deletes the quick resume instead of
  // saving one.
  GetApiExitServices().quick_resume_clear_on_end = [] { return true; };
  GetScenarioRunState().returnByScenarioEnd = true;
  ASSERT_TRUE(Call("System", "returnToTitle"));
  EXPECT_EQ(m_events, (std::vector<std::string>{"delete resume"}));

  m_events.clear();
  ClearQuitRequest();
  EnterScenario();
  GetScenarioRunState().returnByReplayEnd = true;
  ASSERT_TRUE(Call("System", "returnToTitle", {Arg("titleExit"), Arg("600", false)}));
  // The end of a replay neither asks nor touches the resume data; just the fade of 600 is waited
  // for.
  EXPECT_EQ(m_events, (std::vector<std::string>{"wait 600"}));
}

// A player who goes back to the title in the middle of a replayed scene
// leaves the replay: the story started next saves again, and its end is not
// taken for the end of a replay.
TEST_F(SystemExitTest, ReturnToTitleDuringAReplayLeavesTheReplay) {
  EnterScenario();
  // A reference to global state, so the checks below see what the call changed.
  ReplayState& replay = GetReplayState();
  replay.active = true;
  replay.scene = "starnight";
  ASSERT_TRUE(Call("System", "returnToTitle", {Arg("titleExit"), Arg("800", false)}));
  EXPECT_EQ(m_result, "[Line 1] System.returnToTitle -> accepted");
  // Accepting must clear the whole replay state: it is inactive, not marked as finished, and its
  // scene name is gone.
  EXPECT_FALSE(IsSceneReplayActive());
  EXPECT_FALSE(replay.finished);
  EXPECT_TRUE(replay.scene.empty());

  // Cancelled, the replay goes on.
  m_events.clear();
  ClearQuitRequest();
  EnterScenario();
  replay.active = true;
  m_confirm_answer = false;
  ASSERT_TRUE(Call("System", "returnToTitle"));
  EXPECT_EQ(m_result, "[Line 1] System.returnToTitle -> cancelled");
  EXPECT_TRUE(IsSceneReplayActive());
  // The cancelled return left the global replay active, so it is ended by hand.
  EndAnyReplay();
}

TEST_F(SystemExitTest, ReturnToTitleQuestionAndYesNoExit) {
  EnterScenario();
  m_confirm_answer = false;
  ASSERT_TRUE(Call("System", "returnToTitle", {Arg("titleExit")}));
  EXPECT_EQ(m_result, "[Line 1] System.returnToTitle -> cancelled");
  EXPECT_EQ(m_events, (std::vector<std::string>{"ask titleExit"}));
  // Cancelling keeps the script path, so the scenario is still in place.
  EXPECT_EQ(m_scenario->scriptPath, "scenario/ch1.txt");
  EXPECT_FALSE(Call("System", "returnToTitle", {Arg("a"), Arg("1", false), Arg("2", false)}));

  m_events.clear();
  ASSERT_TRUE(Call("System", "exitAskYesNo", {Arg("終わりますか")}));
  EXPECT_EQ(m_result, "[Line 1] System.exitAskYesNo -> cancelled");
  // Caption and button labels have defaults; the next call with two arguments replaces the caption
  // and keeps both labels.
  EXPECT_EQ(m_events, (std::vector<std::string>{"yesno 終わりますか|確認|はい|いいえ"}));
  m_confirm_answer = true;
  m_events.clear();
  ASSERT_TRUE(Call("System", "exitAskYesNo", {Arg("m"), Arg("c")}));
  EXPECT_EQ(m_events, (std::vector<std::string>{"yesno m|c|はい|いいえ", "quit"}));
  // exitAskYesNo quits straight through the service and raises no quit request, unlike
  // System.exit.
  EXPECT_FALSE(IsQuitRequested());
  EXPECT_FALSE(Call("System", "exitAskYesNo"));
  EXPECT_EQ(m_result, "[Line 1] System.exitAskYesNo requires message[, caption[, yesLabel[, noLabel]]]");
}

// Without services of their own the questions are the engine's dialogs:
// "No" keeps the game, "Yes" quits.
TEST_F(SystemExitTest, QuestionsAskTheEnginesDialogs) {
  ApiExitServices& services = GetApiExitServices();
  // The three question services are cleared, while the fakes for saving and quitting stay, so a
  // "Yes" is counted as an event and the test program keeps running.
  services.ask_exit_suspend = nullptr;
  services.ask_confirm = nullptr;
  services.ask_yes_no = nullptr;
  std::vector<std::string> asked;
  int button = 1;  // the second button: no
  // The hook replaces the dialog and returns a button index. It refers to local variables, so it
  // has to be removed before the test ends.
  SetDialogAnswerHook([&](const std::string& caption, const std::string& text) {
    asked.push_back(caption + "|" + text);
    return button;
  });
  EXPECT_TRUE(Call("System", "exit", {Arg("menuExit")}));
  EXPECT_EQ(m_result, "[Line 1] System.exit -> 0");
  EXPECT_TRUE(Call("System", "returnToTitle"));
  EXPECT_EQ(m_result, "[Line 1] System.returnToTitle -> cancelled");
  EXPECT_TRUE(Call("System", "exitAskYesNo", {Arg("やめますか")}));
  EXPECT_EQ(m_result, "[Line 1] System.exitAskYesNo -> cancelled");
  // From here a scenario is running, so exit without arguments asks the suspend question, set to
  // dialog type 1 on the next line. It is the fourth text in the list.
  EnterScenario();
  SetDialogType("exitSuspend", 1);
  EXPECT_TRUE(Call("System", "exit"));
  EXPECT_EQ(m_result, "[Line 1] System.exit -> 0");
  // "menuExit" asks with the resource dialog and its own texts.
  EXPECT_EQ(asked, (std::vector<std::string>{"終了確認|本当に終了しますか？", "タイトルへ戻る|タイトル画面へ戻りますか?",
                                             "確認|やめますか", "終了確認|ゲームを終了しますか?"}));
  // Four refusals must not have quit once.
  EXPECT_EQ(std::count(m_events.begin(), m_events.end(), "quit"), 0);

  button = 0;
  EXPECT_TRUE(Call("System", "exit"));
  // With type 1 the first button gives 1, quitting without a suspend save, and not the 2 of the
  // three-way answer.
  EXPECT_EQ(m_result, "[Line 1] System.exit -> 1");
  EXPECT_EQ(std::count(m_events.begin(), m_events.end(), "quit"), 1);
  // Hook and dialog settings are global and TearDown does not reset them, so this test does it
  // itself.
  SetDialogAnswerHook(nullptr);
  ResetConfirmSettingsForTests();
}

}  // namespace
}  // namespace torvex::testing
