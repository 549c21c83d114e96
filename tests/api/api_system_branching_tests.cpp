// System branching rows, timelines and the config.ini switches.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "api/api_test_util.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/system_branching.h"
#include "runtime/core/config_ini.h"

namespace torvex::testing {
namespace {

class SystemBranchingTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    // Replaces the real wait with a note in the event list, so timelines run without delay and
    // their waits can be compared exactly.
    GetHostScreen().surroundings.apiWait = [this](int ms) {
      m_events.push_back("wait " + std::to_string(ms));
    };
  }
  void TearDown() override {
    // The hook captures this fixture, so it has to be gone before the fixture is destroyed. The
    // ini switch is global and goes back on for other tests.
    GetHostScreen().surroundings.apiWait = nullptr;
    SetIniEnabled(true);
    ApiTest::TearDown();
  }
  /// Code that records `name` in the event list through a text variable.
  static std::string Mark(const std::string& name) {
    // Mark("A") gives System.concatVarStr("log", "A;"); as code. The semicolon inside the text
    // separates the marks, so the variable shows which branches ran and in what order.
    return "System.concatVarStr(\"log\", \"" + name + ";\");";
  }
  std::vector<std::string> m_events;
};

TEST_F(SystemBranchingTest, TimelineWaitsRelativeAndAbsolute) {
  // Overrides the fixture's hook to put the log so far in front of each wait, which shows whether
  // a step's code ran before or after it.
  GetHostScreen().surroundings.apiWait = [this](int ms) {
    m_events.push_back(m_engine->GetVarString("log") + "wait " + std::to_string(ms));
  };
  const std::string definition =
      "{ wait: 100, code: '" + Mark("A") + "' }, { at: 150, code: '" + Mark("B") + "' }";
  ASSERT_TRUE(Call("System", "timeline", {Arg(definition)})) << m_result;
  EXPECT_EQ(m_result, "[Line 1] System.timeline ok: steps=2");
  // The first step waits 100 and then runs A. The second is due at 150 from the start, so 50
  // remain, and A is already in the log by then.
  EXPECT_EQ(m_events, (std::vector<std::string>{"wait 100", "A;wait 50"}));
  EXPECT_EQ(m_engine->GetVarString("log"), "A;B;");

  m_events.clear();
  ASSERT_TRUE(Call("System", "timeline", {Arg("{at: 50} {at: 20}")}));
  // Due at 20 after a step at 50, the second step is already late and gets no wait at all. The
  // A;B; comes from the first timeline, since just the events were cleared.
  EXPECT_EQ(m_events, (std::vector<std::string>{"A;B;wait 50"}));

  EXPECT_FALSE(Call("System", "timeline", {Arg("wait: 100, code: x")}));
  EXPECT_EQ(m_result, "[Line 1] System.timeline: no steps parsed");
}

TEST_F(SystemBranchingTest, TimelineStopsAtAFailingStep) {
  // The first step's code fails, so the timeline returns false and drops the rest: no wait of 10
  // is recorded and "late" is not marked.
  ASSERT_FALSE(Call("System", "timeline",
                    {Arg("{code: \"NoSuch.call();\"} {wait: 10, code: \"" + Mark("late") + "\"}")}));
  EXPECT_TRUE(m_result.starts_with("[Line 1] System.timeline step failed")) << m_result;
  EXPECT_EQ(m_engine->GetVarString("log"), "");
  EXPECT_TRUE(m_events.empty());
}

TEST(TimelineParse, QuotedAndUnquotedCodeAndUnclosedSteps) {
  const std::vector<TimelineStep> steps =
      ParseTimeline("{code: \"a(1, {2})\", wait: -5, other: zz} {code: b , at: 7} {wait: 3");
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].code, "a(1, {2})");
  EXPECT_EQ(steps[0].wait, -5);
  EXPECT_FALSE(steps[0].absolute);
  EXPECT_EQ(steps[1].code, "b");
  EXPECT_TRUE(steps[1].absolute);
  EXPECT_EQ(steps[1].at, 7);
  // The parser keeps the -5 as written; the delays are where it becomes 0. The absolute step at 7
  // then has its full 7 left.
  EXPECT_EQ(TimelineDelays(steps), (std::vector<std::int64_t>{0, 7}));
  const std::vector<TimelineStep> unquoted = ParseTimeline("{code: x y, wait: 1}");
  ASSERT_EQ(unquoted.size(), 1u);
  // Unquoted code may contain spaces and ends at the comma.
  EXPECT_EQ(unquoted[0].code, "x y");
}

TEST_F(SystemBranchingTest, SwitchesAndComparisons) {
  ASSERT_TRUE(Call("System", "switch", {Arg("2", false), Arg(Mark("0")), Arg(Mark("1"))}));
  // With two branches the valid indexes are 0 and 1. Index 2 runs nothing, yet the call returns
  // true.
  EXPECT_EQ(m_result, "[Line 1] System.switch: mode out of range -> 2");
  ASSERT_TRUE(Call("System", "switch", {Arg("1", false), Arg(Mark("0")), Arg(Mark("1"))}));
  EXPECT_EQ(m_result, "[Line 1] System.switch -> branch 1 ok");
  ASSERT_TRUE(Call("System", "switchVar", {Arg("never"), Arg(Mark("v0")), Arg(Mark("v1"))}));
  // A variable that was not set counts as 0 and so picks branch 0.
  EXPECT_EQ(m_result, "[Line 1] System.switchVar(never) -> branch 0 ok");
  // The same zero in comparisons: 0 > -1 holds, 0 < 0 does not, and 0 == 1 falls to the else code.
  ASSERT_TRUE(Call("System", "ifVarGreater", {Arg("absent"), Arg("-1", false), Arg(Mark("gt"))}));
  EXPECT_EQ(m_result, "[Line 1] System.ifVarGreater ok");
  ASSERT_TRUE(Call("System", "ifVarStrEquals", {Arg("nothing"), Arg(""), Arg(Mark("se"))}));
  ASSERT_TRUE(Call("System", "ifVarLess", {Arg("absent"), Arg("0", false), Arg(Mark("no"))}));
  // A condition that does not hold is still a successful call, so the script goes on.
  EXPECT_EQ(m_result, "[Line 1] System.ifVarLess -> false (no-op)");
  ASSERT_TRUE(Call("System", "ifVarEquals", {Arg("absent"), Arg("1", false), Arg(Mark("no")), Arg(Mark("else"))}));
  // Checked once for the whole sequence: the marks of the branches taken, in call order, without
  // the "no" of the two that were not.
  EXPECT_EQ(m_engine->GetVarString("log"), "1;v0;gt;se;else;");

  EXPECT_FALSE(Call("System", "ifVarEquals", {Arg("a"), Arg("1", false)}));
  EXPECT_EQ(m_result, "[Line 1] System.ifVarEquals requires name, value, codeIf[, codeElse]");
  // Code that fails makes exec itself return false, unlike a branch that is not taken.
  EXPECT_FALSE(Call("System", "exec", {Arg("NoSuch.call();")}));
  EXPECT_TRUE(m_result.starts_with("[Line 1] System.exec failed -> ")) << m_result;
  EXPECT_FALSE(Call("System", "switchArg", {Arg("0", false), Arg("0", false)}));
  EXPECT_EQ(m_result, "[Line 1] System.switchArg requires index, defaultInt, and at least 1 branch code");
  // Index 0 is the program path: not a number, so the default chooses.
  ASSERT_TRUE(Call("System", "switchArg", {Arg("0", false), Arg("1", false), Arg(Mark("a0")), Arg(Mark("a1"))}));
  EXPECT_EQ(m_result, "[Line 1] System.switchArg -> branch 1 ok");
}

TEST_F(SystemBranchingTest, IniSwitchOffLeavesConfigIniUntouched) {
  const std::filesystem::path ini = GetConfigIniPath();
  const bool existed = std::filesystem::exists(ini);
  // The test runs with or without a config.ini, so it notes the present state first. Later the
  // file must not have appeared, vanished or been written to.
  const auto before = existed ? std::filesystem::last_write_time(ini) : std::filesystem::file_time_type{};
  ASSERT_TRUE(Call("System", "setIniEnabled", {Arg("false", false)}));
  EXPECT_EQ(m_result, "[Line 1] System.setIniEnabled -> OFF");
  // A write while the switch is off returns true and is dropped.
  ASSERT_TRUE(Call("System", "setIniBool", {Arg("Game"), Arg("Flag"), Arg("1", false)}));
  EXPECT_EQ(m_result, "[Line 1] System.setIniBool ignored (ini disabled)");
  EXPECT_EQ(std::filesystem::exists(ini), existed);
  if (existed) {
    EXPECT_EQ(std::filesystem::last_write_time(ini), before);
  }
  // With the ini off the given default, true, decides, so "on" is marked; ifIniEnabled then skips
  // its own code.
  ASSERT_TRUE(Call("System", "ifIniBool", {Arg("Game"), Arg("Flag"), Arg("true", false), Arg(Mark("on"))}));
  ASSERT_TRUE(Call("System", "ifIniEnabled", {Arg(Mark("x"))}));
  EXPECT_EQ(m_result, "[Line 1] System.ifIniEnabled -> false (no-op)");
  EXPECT_EQ(m_engine->GetVarString("log"), "on;");
}

}  // namespace
}  // namespace torvex::testing
