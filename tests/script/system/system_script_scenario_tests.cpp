#include <gtest/gtest.h>

#include "platform/text.h"
#include "runtime/scenario/var_snapshot.h"
#include "runtime/script/system_script_scenario.h"
#include "script/system/system_script_test_util.h"

namespace torvex::testing {
namespace {

using ScenarioTest = ScriptGameTest;

std::int32_t Var(const ScenarioScriptEngine& scenario, const std::string& name) {
  auto it = scenario.variables.find(name);
  return it == scenario.variables.end() ? -1 : it->second;
}

TEST_F(ScenarioTest, ChainedCrossFileJumpsRunThreeFiles) {
  Write("script/scenario/a.txt", "setvar a 1\njump b *mid\nsetvar never 1");
  Write("script/scenario/b.tsf", "setvar skipped 1\n*mid\nsetvar b 2\njump scenario/c");
  Write("script/scenario/c.txt", "setvar c 3");
  std::string result;
  EXPECT_TRUE(m_engine->ExecuteString("System.loadScenario(\"scenario/a\")", result)) << result;
  EXPECT_EQ(Var(*m_scenario, "a"), 1);
  EXPECT_EQ(Var(*m_scenario, "b"), 2);
  EXPECT_EQ(Var(*m_scenario, "c"), 3);
  EXPECT_EQ(Var(*m_scenario, "skipped"), -1);
  EXPECT_EQ(Var(*m_scenario, "never"), -1);
  // The end returned to the title: no current file, the runs below unwind.
  EXPECT_EQ(m_scenario->scriptPath, "");
  EXPECT_EQ(GetScenarioRunState().pendingReload.load(), 0);
  EXPECT_TRUE(IsQuitRequested());
  ClearQuitRequest();
}

TEST_F(ScenarioTest, JumpIntoAMissingFileInsideARunKeepsRunning) {
  Write("script/scenario/a.txt", "jump none\nsetvar after 1");
  std::string result;
  EXPECT_TRUE(m_engine->ExecuteString("System.loadScenario(\"scenario/a\")", result));
  EXPECT_NE(ReadDebugLog().find("[Line 1] jump failed: file not found: scenario/none"), std::string::npos);
  EXPECT_EQ(Var(*m_scenario, "after"), 1);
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
    ClearQuitRequest();  // left by the previous run's return to the title
    m_scenario->variables = {{"b", 2}, {"__sys", 5}};
    std::string key = c.snapshot ? "" : ", \"nosuch\"";
    std::string script = std::string("System.jumpScenario(\"scenario/t\", \"*s\", ") + c.restore + key + ")";
    std::string result;
    m_engine->ExecuteString(script, result);
    ScenarioVarMap vars = m_scenario->variables;
    std::erase_if(vars, [](const auto& entry) { return entry.first.rfind("__resume.", 0) == 0; });
    EXPECT_EQ(vars, c.expected) << script;
  }
}

TEST_F(ScenarioTest, StartLineIsUsedOnce) {
  Write("script/scenario/s.txt",
        "setvar one 1\nsetvar two 1\n" + std::string(117, '\n') + "setvar at120 1\nsetvar last 1");
  SetStartPosition(nullptr, nullptr, 120);
  std::string result;
  EXPECT_TRUE(m_engine->ExecuteString("System.loadStartPosition()", result));
  EXPECT_TRUE(m_scenario->variables.empty());  // "no start position" is a success text
  EXPECT_TRUE(m_engine->ExecuteString("System.loadScenario(\"scenario/s\")", result)) << result;
  EXPECT_EQ(Var(*m_scenario, "one"), -1);
  EXPECT_EQ(Var(*m_scenario, "at120"), 1);
  EXPECT_EQ(Var(*m_scenario, "last"), 1);
  ClearQuitRequest();  // left by the return to the title
  EXPECT_TRUE(m_engine->ExecuteString("System.loadScenario(\"scenario/s\")", result));
  EXPECT_EQ(Var(*m_scenario, "one"), 1);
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
