#include <gtest/gtest.h>

#include "platform/text.h"
#include "runtime/scenario/var_snapshot.h"
#include "runtime/script/system_script_scenario.h"
#include "script/system/system_script_test_util.h"

namespace torvex::testing {
namespace {

using ScenarioTest = ScriptGameTest;

TEST_F(ScenarioTest, ChainedCrossFileJumpsRunThreeTimes) {
  Write("script/scenario/a.txt", "Rec.a()\njump b *mid");
  Write("script/scenario/b.tsf", "Rec.skipped()\n*mid\nRec.b()\njump scenario/c");
  Write("script/scenario/c.txt", "Rec.c()");
  std::string result;
  EXPECT_TRUE(m_engine->ExecuteString("System.loadScenario(\"scenario/a\")", result)) << result;
  EXPECT_EQ(m_scenario->executeCount, 3);
  EXPECT_EQ(m_calls, (std::vector<std::string>{"a()", "b()", "c()"}));
  EXPECT_EQ(m_scenario->currentScript, "scenario/c.txt");
}

TEST_F(ScenarioTest, JumpInsideARunningScenarioBecomesAPendingReload) {
  Write("script/scenario/a.txt", "Rec.a()\nSystem.jumpScenario(\"scenario/b *go\")\nRec.never()");
  Write("script/scenario/b.txt", "Rec.skipped()\n*go\nRec.b()");
  std::string result;
  EXPECT_TRUE(m_engine->ExecuteString("System.loadScenario(\"scenario/a\")", result)) << result;
  EXPECT_EQ(m_scenario->executeCount, 2);
  EXPECT_EQ(m_calls, (std::vector<std::string>{"a()", "b()"}));
  EXPECT_EQ(GetScenarioRunState().pendingReload.load(), 0);
  EXPECT_FALSE(IsQuitRequested());
}

TEST_F(ScenarioTest, JumpIntoAMissingFileInsideARunKeepsRunning) {
  Write("script/scenario/a.txt", "System.jumpScenario(\"scenario/none\")\nRec.after()");
  std::string result;
  EXPECT_TRUE(m_engine->ExecuteString("System.loadScenario(\"scenario/a\")", result));
  EXPECT_EQ(m_scenario->executeCount, 1);
  EXPECT_NE(ReadDebugLog().find("シナリオが見つかりません（飛びません）: scenario/none"), std::string::npos);
  EXPECT_EQ(m_calls.front(), "after()");
}

TEST_F(ScenarioTest, VariableRestoreModes) {
  Write("script/scenario/t.txt", "*s");
  GetVarSnapStore().table["scenario/t *s"] = ScenarioVarMap{{"a", 1}, {"__sys", 9}};
  struct Case {
    const char* restore;  // third argument
    bool snapshot;
    ScenarioVarMap expected;
  } cases[] = {
      {"0", true, {{"b", 2}, {"__sys", 5}}},
      {"true", true, {{"a", 1}, {"__sys", 5}}},
      {"2", true, {{"a", 1}, {"__sys", 5}}},
      {"1", false, {{"b", 2}, {"__sys", 5}}},
      {"2", false, {{"__sys", 5}}},
      {"3", true, {{"b", 2}, {"__sys", 5}}},
      {"-1", true, {{"b", 2}, {"__sys", 5}}},
  };
  for (const Case& c : cases) {
    m_scenario->vars = {{"b", 2}, {"__sys", 5}};
    std::string key = c.snapshot ? "" : ", \"nosuch\"";
    std::string script = std::string("System.jumpScenario(\"scenario/t\", \"*s\", ") + c.restore + key + ")";
    std::string result;
    m_engine->ExecuteString(script, result);
    EXPECT_EQ(m_scenario->vars, c.expected) << script;
  }
}

TEST_F(ScenarioTest, StartLineIsUsedOnce) {
  Write("script/scenario/s.txt", "Rec.one()\nRec.two()\n" + std::string(117, '\n') + "Rec.at120()\nRec.last()");
  SetStartPosition(nullptr, nullptr, 120);
  std::string result;
  EXPECT_TRUE(m_engine->ExecuteString("System.loadStartPosition()", result));
  EXPECT_EQ(m_scenario->executeCount, 0);  // "no start position" is a success text
  EXPECT_TRUE(m_engine->ExecuteString("System.loadScenario(\"scenario/s\")", result)) << result;
  EXPECT_EQ(m_scenario->lastStartLine, 120);
  EXPECT_EQ(m_calls, (std::vector<std::string>{"at120()", "last()"}));
  m_calls.clear();
  EXPECT_TRUE(m_engine->ExecuteString("System.loadScenario(\"scenario/s\")", result));
  EXPECT_EQ(m_scenario->lastStartLine, 0);
  EXPECT_EQ(m_calls.front(), "one()");
}

TEST_F(ScenarioTest, EmptyPathAndDebugJumpScript) {
  std::string result;
  EXPECT_FALSE(m_engine->ExecuteString("System.loadScenario(\"\")", result));
  EXPECT_EQ(result, "[Line 1] System.loadScenario パスが空です");
  std::string root = m_dir + "/script/";
  std::string script;
  EXPECT_TRUE(BuildDebugJumpScript(Utf8ToWide(m_dir + "/Script/scenario/Ch1.txt"), &script));
  EXPECT_EQ(script, "bgm_stop();\nTitle.hide();\nSystem.jumpScenario(\"scenario/Ch1\");");
  EXPECT_FALSE(BuildDebugJumpScript(Utf8ToWide(root + "scenario/say \"hi\".txt"), &script));
  EXPECT_FALSE(BuildDebugJumpScript(Utf8ToWide(root + "scenario/a\nb.txt"), &script));
  EXPECT_FALSE(BuildDebugJumpScript(Utf8ToWide(m_dir + "/other/a.txt"), &script));
}

}  // namespace
}  // namespace torvex::testing
