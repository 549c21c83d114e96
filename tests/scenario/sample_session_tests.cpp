// The sample game played under Qt's offscreen platform: synthetic clicks
// advance its story from the title to either ending and back to the title,
// the window is closed in the middle of it, and the next start continues at
// the same line.
#include <gtest/gtest.h>

#include "platform/input_events.h"
#include <filesystem>
#include <memory>
#include <string>

#include "platform/pump.h"
#include "runtime/api/host/choice_wait.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/staff_roll.h"
#include "runtime/screens/staff_roll_fit.h"
#include "runtime/api/host/system_exit.h"
#include "runtime/screens/action_handlers.h"
#include "platform/window.h"
#include "scenario/sample_game_folder.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/media/media_folders.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/scenario/choice_commands.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/scenario_macros.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_files.h"
#include "runtime/script/system_script_scenario.h"

namespace torvex {
namespace {

using test::Key;

InputEvent LeftClick() { return test::Mouse(InputKind::kMouseDown, MouseButton::kLeft, 10, 10); }

class SampleSession : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(InitPump(nullptr, nullptr, &error)) << error;
    m_window = CreatePlatformWindow(WindowCreateInfo{"sample", 320, 240, true}, {});
    ASSERT_NE(m_window, nullptr);
    m_game = CopySampleGame("sample-session");
    ASSERT_FALSE(m_game.empty());
    ScenarioRunState& run = GetScenarioRunState();
    run.loadFadeOutMs = run.loadFadeHoldMs = 0;
    ClearQuit();
    ClearQuitRequest();
  }
  void TearDown() override {
    SetScenarioWaitPassHookForTesting(nullptr);
    GetHostScreen().surroundings.choiceWait.idle = nullptr;
    GetChoiceTimeLimit().scale = 1.0;
    ScenarioRunState& run = GetScenarioRunState();
    run.loadFadeOutMs = run.loadFadeHoldMs = 500;
    QuickResume::SetClearOnEnd(false);
    ClearQuit();
    ClearQuitRequest();
    m_window.reset();
    while (PumpPendingMessages() > 0) {
    }
    RemoveSampleGame(m_game);
  }

  // Starts the game as the program does (Config, then the start-up script)
  // on fresh engines, then presses はじめから on the title until `starts`
  // stories were played (a start-up that went on with the story counts as
  // one); `before_start` sees the number of each. Every fifth pass of a click
  // wait clicks, and `on_wait` sees each wait with the running scenario. At
  // a choice `keys_at` names the keys to press (none lets its time run out);
  // by default the arrow key focuses the first item and Return takes it.
  void Play(const std::function<void(ScenarioScriptEngine&)>& on_wait, int starts = 1,
            const std::function<std::vector<int>(const ScenarioScriptEngine&)>& keys_at = nullptr,
            const std::function<void(int)>& before_start = nullptr) {
    ScenarioScriptEngine scenario;
    SystemScriptEngine system;
    system.SetScenarioEngine(&scenario);
    int passes = 0;
    SetScenarioWaitPassHookForTesting([&] {
      if (on_wait) on_wait(scenario);
      if (++passes % 5 == 0) {
        InjectInputEvent(LeftClick());
        InjectInputEvent(test::Mouse(InputKind::kMouseUp, MouseButton::kLeft, 10, 10));
      }
    });
    int choice_passes = 0;
    GetHostScreen().surroundings.choiceWait.idle = [&] {
      if (++choice_passes % 5 != 0) return;
      for (int key : keys_at ? keys_at(scenario) : std::vector<int>{0x28, 0x0D}) InjectInputEvent(Key(key));
    };
    m_endings.clear();
    const bool resumes = QuickResume::Exists();
    if (before_start && resumes) before_start(0);
    std::string result;
    system.ExecuteString("Scripts.execStorage(\"system/Config\");", result);
    system.ExecuteString("Scripts.execStorage(\"startup\");", result);
    if (resumes) m_endings.push_back(EndingOf(scenario));
    for (int n = resumes ? 1 : 0; n < starts && !IsQuitPending(); ++n) {
      if (before_start) before_start(n);
      ASSERT_TRUE(scenario.scriptPath.empty()) << "back on the title";
      system.OnTitleAction("start");
      m_endings.push_back(EndingOf(scenario));
    }
    SetScenarioWaitPassHookForTesting(nullptr);
    GetHostScreen().surroundings.choiceWait.idle = nullptr;
    m_variables = scenario.variables;
    m_back_on_title = scenario.scriptPath.empty();
  }
  // The ending a finished story reached (0 for none).
  static int EndingOf(const ScenarioScriptEngine& scenario) {
    const auto it = scenario.variables.find("ending");
    return scenario.scriptPath.empty() && it != scenario.variables.end() ? it->second : 0;
  }

  std::unique_ptr<PlatformWindow> m_window;
  std::string m_game;
  ScenarioVarMap m_variables;
  std::vector<int> m_endings;  ///< per story played
  bool m_back_on_title = false;
};

// Two stories from the title: the timed choice of chapter 3 left alone runs
// out into the first ending; picking its second item leads to the second.
// Each ends with the staff roll and comes back to the title.
TEST_F(SampleSession, TimedChoiceLeadsToEitherEndingAndBackToTheTitle) {
  // The staff roll's script sets its ending time (no pictures load here).
  std::vector<int> rolled;
  int waited = 0;
  auto took_roll = [&] {
    rolled.push_back(GetStaffRollLayout().ending_ms);
    GetStaffRollLayout().ending_ms = 0;
  };
  Play(
      nullptr, 2,
      [&](const ScenarioScriptEngine& scenario) {
        if (scenario.scriptPath != "scenario/chapter3.txt") return std::vector<int>{0x28, 0x0D};
        // The walk on the hill comes before the town: 先へ進む.
        const auto town = scenario.labels.find("town");
        if (town != scenario.labels.end() && scenario.currentIndex < town->second) {
          return std::vector<int>{0x28, 0x28, 0x0D};
        }
        // Left alone (a choice that never runs out is ended by the second item).
        if (m_endings.empty() && ++waited < 400) return std::vector<int>{};
        return std::vector<int>{0x28, 0x28, 0x0D};
      },
      [&](int n) {
        // The first story's 8 seconds pass in a blink (below the scale a
        // script may set).
        GetChoiceTimeLimit().scale = n == 0 ? 0.01 : 1.0;
        took_roll();
      });
  took_roll();
  EXPECT_EQ(m_endings, (std::vector<int>{1, 2}));
  ASSERT_EQ(rolled.size(), 3u);
  EXPECT_EQ(rolled[1], 1500) << "the first ending's staff roll";
  EXPECT_EQ(rolled[2], 1500) << "the second ending's staff roll";
  EXPECT_TRUE(m_back_on_title);
  EXPECT_EQ(m_variables["page_shown"], 2) << "chapter 2 on the way";
}

TEST_F(SampleSession, ClosingInMidStoryContinuesAtTheSameLineNextTime) {
  // First start: play into chapter 1, then close the window at its first
  // line (the window's close posts the quit).
  std::size_t closed_at = 0;
  Play([&](ScenarioScriptEngine& scenario) {
    if (closed_at == 0 && scenario.scriptPath == "scenario/chapter1.txt") {
      closed_at = scenario.currentIndex;
      PostQuit(0);
    }
  });
  ASSERT_NE(closed_at, 0u);
  ResumeState resume;
  ASSERT_TRUE(LoadQuickResume(&resume));
  EXPECT_EQ(resume.scriptPath, "scenario/chapter1.txt");
  EXPECT_EQ(resume.label, "begin");
  EXPECT_EQ(resume.variables.at("visits"), 2) << "the opening's variables";

  // Second start: the first line shown is the one the window closed on, and
  // the story then plays to its end, which removes the resume point.
  ClearQuit();
  ClearQuitRequest();
  std::string first_file;
  std::size_t first_line = 0;
  Play([&](ScenarioScriptEngine& scenario) {
    if (first_file.empty()) {
      first_file = scenario.scriptPath;
      first_line = scenario.currentIndex;
    }
  });
  EXPECT_EQ(first_file, "scenario/chapter1.txt");
  EXPECT_EQ(first_line, closed_at);
  EXPECT_EQ(m_variables["steps"], 3);
  EXPECT_EQ(m_variables["visits"], 2);
  EXPECT_EQ(m_variables["rested"], 0) << "the first item of chapter 1's choice was taken";
  EXPECT_EQ(m_endings, std::vector<int>{1});
  EXPECT_FALSE(QuickResume::Exists()) << "a story played to its end starts afresh";
}

// Quitting from inside the story with the message window's exit button and
// the answer "suspend and exit" writes the resume point and the suspend file
// at the same line, once, and quits the program.
TEST_F(SampleSession, ExitWithSuspendFromInsideTheStory) {
  std::vector<std::string> asked;
  GetApiExitServices().ask_exit_suspend = [&asked] {
    asked.push_back("exitSuspend");
    return 2;
  };
  bool pressed = false;
  Play([&](ScenarioScriptEngine& scenario) {
    if (!pressed && scenario.scriptPath == "scenario/chapter1.txt") {
      pressed = true;
      DeliverMessageWindowAction("exit");
    }
  });
  GetApiExitServices().ask_exit_suspend = nullptr;
  EXPECT_EQ(asked, std::vector<std::string>{"exitSuspend"});
  EXPECT_TRUE(IsQuitPending());
  ResumeState resume, suspend;
  ASSERT_TRUE(LoadQuickResume(&resume));
  ASSERT_TRUE(LoadSuspend(&suspend));
  EXPECT_EQ(suspend.scriptPath, "scenario/chapter1.txt");
  EXPECT_EQ(suspend.label, resume.label);
  EXPECT_EQ(suspend.lineIndex, resume.lineIndex);
  EXPECT_EQ(GetScenarioRunState().pendingReload.load(), 0) << "the quit save saw the mark and cleared it";
}

}  // namespace
}  // namespace torvex
