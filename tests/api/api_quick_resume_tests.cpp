// The QuickResume, QuickSave, Suspend and Scenario objects.
#include <gtest/gtest.h>

#include <string>

#include "api/api_test_util.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/script/system_script_scenario.h"

namespace torvex::testing {
namespace {

// Runs scenarios through script calls against the process-wide ScenarioRunState, so both load fade
// times are set to 0 and a load does not wait for them. TearDown puts back 500 and 500 and
// switches clear-on-end off, because the tests that follow share the same state.
class QuickResumeTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    ScenarioRunState& run = GetScenarioRunState();
    run.loadFadeOutMs = 0;
    run.loadFadeHoldMs = 0;
    // The label stands between the two assignments: a run that enters at mid sets late and skips
    // early, while a run from the top sets both.
    Write("script/scenario/r.txt", "setvar early 1\n*mid\nsetvar late 1");
  }
  void TearDown() override {
    ScenarioRunState& run = GetScenarioRunState();
    run.loadFadeOutMs = 500;
    run.loadFadeHoldMs = 500;
    QuickResume::SetClearOnEnd(false);
    ApiTest::TearDown();
  }
  // Gives -1 for a variable that is not set, so a stored -1 would look the same; the script and
  // the saves here use no such value.
  int Var(const std::string& name) {
    auto it = m_scenario->variables.find(name);
    return it == m_scenario->variables.end() ? -1 : it->second;
  }
};

// A saved position resumes at its label with its variables; the suspend
// file resumes once.
TEST_F(QuickResumeTest, ResumeAndSuspendContinueWhereTheGameWasLeft) {
  ASSERT_TRUE(Call("QuickResume", "exists"));
  EXPECT_EQ(m_result, "0");
  EXPECT_FALSE(Call("QuickResume", "load"));
  EXPECT_EQ(m_result, "[Line 1] QuickResume.load: no data");
  // The two stores get different values for kept, 7 and 8, so each load below shows which one it
  // read.
  ASSERT_TRUE(SaveQuickResumeState("scenario/r.txt", "mid", {{"kept", 7}}, 0));
  ASSERT_TRUE(SaveSuspend("scenario/r.txt", "mid", {{"kept", 8}}, 0));
  ASSERT_TRUE(Call("QuickResume", "exists"));
  EXPECT_EQ(m_result, "1");
  ASSERT_TRUE(Call("Suspend", "exists"));
  EXPECT_EQ(m_result, "1");

  // The scenario runs to its end inside the call, so late is already 1 when it returns.
  EXPECT_TRUE(Call("QuickResume", "load")) << m_result;
  EXPECT_EQ(Var("early"), -1);
  EXPECT_EQ(Var("late"), 1);
  EXPECT_EQ(Var("kept"), 7);
  ClearQuitRequest();  // left by the end's return to the title

  // Cleared so that the values left by the first load cannot satisfy the checks on the second.
  m_scenario->variables.clear();
  EXPECT_TRUE(Call("Suspend", "load")) << m_result;
  EXPECT_EQ(Var("kept"), 8);
  EXPECT_EQ(Var("early"), -1);
  ClearQuitRequest();
  EXPECT_FALSE(Call("Suspend", "load"));
  EXPECT_EQ(m_result, "[Line 1] Suspend.load: no data");
}

// With the clear-on-end switch on, a scenario that ends deletes the resume
// point instead of writing it.
TEST_F(QuickResumeTest, ClearOnEndAndSmallRows) {
  // Without an argument the setter switches on; only the explicit 0 at the end switches it off.
  ASSERT_TRUE(Call("QuickResume", "setClearOnEnd"));
  EXPECT_EQ(m_result, "[Line 1] QuickResume.setClearOnEnd 1");
  ASSERT_TRUE(Call("QuickResume", "getClearOnEnd"));
  EXPECT_EQ(m_result, "1");
  // A resume point has to exist before the run, or its absence afterwards would prove nothing. The
  // empty label names no place in the script.
  ASSERT_TRUE(SaveQuickResumeState("scenario/r.txt", "", {}, 0));
  EXPECT_TRUE(Call("Scenario", "play", {Arg("scenario/r")})) << m_result;
  EXPECT_EQ(Var("late"), 1);
  EXPECT_FALSE(QuickResume::Exists());
  ClearQuitRequest();

  // Clearing when there is nothing to clear still succeeds; only the word none in the answer tells
  // the difference.
  ASSERT_TRUE(Call("QuickResume", "clear"));
  EXPECT_EQ(m_result, "[Line 1] QuickResume.clear none");
  EXPECT_FALSE(Call("Scenario", "play", {Arg("a"), Arg("b")}));
  EXPECT_EQ(m_result, "[Line 1] Scenario.play requires 1 argument");
  ASSERT_TRUE(Call("QuickResume", "setClearOnEnd", {Arg("0", false)}));
  EXPECT_EQ(m_result, "[Line 1] QuickResume.setClearOnEnd 0");
}

}  // namespace
}  // namespace torvex::testing
