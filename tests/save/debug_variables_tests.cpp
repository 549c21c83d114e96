// The variable bridge of the debug-tools library, driven through a stand-in
// library loaded the way the runtime loads the real one.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/game2d/state/game_state.h"
#include "runtime/plugins/debug_tools_bridge.h"
#include "runtime/save/host/debug_variables.h"
#include "runtime/save/read_flags.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/scenario_private.h"
#include "runtime/script/system_script_engine.h"
#include "script/system/system_script_test_util.h"

namespace torvex::testing {
namespace {

class DebugVariables : public ScriptGameTest {
 protected:
  void SetUp() override {
    ScriptGameTest::SetUp();
    // Bound and initialised by the runtime, from beside the test program.
    SetDebugToolsCallbacks(MakeDebugToolsCallbacks());
    ASSERT_TRUE(InitializeDebugTools(nullptr, nullptr, "data0/scenario", "data0/particle", "data0/macro"));
    // RTLD_NOLOAD yields a handle only if the library is already loaded, so a null result means
    // that the runtime bound something else. The handle refers to the same instance, whose globals
    // hold the runtime's callbacks, and takes a reference that TearDown gives back.
    m_module = dlopen(TORVEX_DEBUG_TOOLS_STUB, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    ASSERT_NE(m_module, nullptr) << "the runtime bound another library: " << dlerror();
    m_list = reinterpret_cast<ListFn>(dlsym(m_module, "StubListVariables"));
    m_set = reinterpret_cast<Set>(dlsym(m_module, "StubSetVariable"));
    m_game_state = reinterpret_cast<Run>(dlsym(m_module, "StubGameState"));
    m_by_name = reinterpret_cast<ByName>(dlsym(m_module, "StubSetByName"));
    SetCurrentScenarioEngine(m_scenario.get());
    // Records each command as one line, such as "gs_add gold -5", in place of running it. The
    // lambda holds `this`, so it must be removed before the fixture dies.
    SetGameStateCommandRunner([this](const std::string& command, const std::vector<std::string>& args) {
      std::string line = command;
      for (const std::string& arg : args) line += " " + arg;
      m_commands.push_back(line);
    });
  }
  void TearDown() override {
    SetGameStateCommandRunner(nullptr);
    SetCurrentScenarioEngine(nullptr);
    // The read flags are shared by the whole process; left filled, they would change the read
    // count in later tests.
    ReadFlags::Set().clear();
    // Still null if an assertion stopped SetUp early, since gtest runs TearDown even then.
    if (m_module != nullptr) dlclose(m_module);
    ScriptGameTest::TearDown();
  }
  std::string List(std::int32_t capacity, std::int32_t* count = nullptr) {
    char text[4096];
    const std::int32_t n = m_list(capacity, text, sizeof(text));
    if (count != nullptr) *count = n;
    return text;
  }
  using ListFn = std::int32_t (*)(std::int32_t, char*, std::int32_t);
  using Set = void (*)(std::int32_t, const char*, std::int32_t);
  using Run = void (*)(const char*, const char*, std::int64_t);
  using ByName = void (*)(const char*, std::int32_t);
  ByName m_by_name = nullptr;
  void* m_module = nullptr;
  ListFn m_list = nullptr;
  Set m_set = nullptr;
  Run m_game_state = nullptr;
  std::vector<std::string> m_commands;
};

TEST_F(DebugVariables, ListsScenarioVariablesThenScriptVariablesFlagsAndReadCount) {
  m_scenario->variables = {{"a", 1}, {"__resume.idx", 9}};
  m_engine->intVars.clear();
  m_engine->intVars["config.volume"] = 0;
  m_engine->sysFlags = {{"seen", 2}};
  m_engine->clearFlags = {{"route1", true}};
  m_engine->flowFlags.clear();
  ReadFlags::Set() = {1, 2, 3};
  std::int32_t count = 0;
  // Each line is "kind name=value truth". The value 2 has truth 1 and the value 0 has truth 0;
  // "__resume.idx" is expected to be missing from the list.
  EXPECT_EQ(List(16, &count),
            "0 a=1 1\n6 config.volume=0 0\n1 sysflag.seen=2 1\n1 clearflag.route1=1 1\n5 既読テキスト数=3 1\n");
  EXPECT_EQ(count, 5);

  // Five scenario variables against a capacity of 3: the answer is the number of entries listed,
  // not the number that exist.
  m_scenario->variables = {{"v1", 1}, {"v2", 2}, {"v3", 3}, {"v4", 4}, {"v5", 5}};
  List(3, &count);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(ListDebugVariables(nullptr, 3), 0);
  DebugVariable one = {};
  EXPECT_EQ(ListDebugVariables(&one, 0), 0);
}

TEST_F(DebugVariables, SetsVariablesAndFlagsByName) {
  m_set(0, "hp", 30);
  EXPECT_EQ(m_scenario->variables.at("hp"), 30);
  // Lowered first, so that only the clear flag's write can raise it again.
  m_engine->persistDirty = false;
  m_set(1, "clearflag.route1", 2);
  EXPECT_TRUE(m_engine->GetClearFlag("route1"));
  EXPECT_TRUE(m_engine->persistDirty) << "marked for the next write of the flags";
  m_set(6, "config.volume", 40);
  EXPECT_EQ(m_engine->intVars.at("config.volume"), 40);
  // Unlike the clear flag, which reads back as true after a 2, a flow flag keeps its number.
  m_set(1, "flowflag.day", 3);
  EXPECT_EQ(m_engine->GetFlowFlag("day"), 3);
  // Neither call has an expectation: the test only needs a null name and a null variable to return
  // without a crash.
  m_set(1, nullptr, 1);
  SetDebugVariable(nullptr);
}

TEST_F(DebugVariables, InitialisationHandsOverFoldersAndCallbacks) {
  const auto text = reinterpret_cast<const char* (*)()>(dlsym(m_module, "StubInitText"))();
  const std::string exe = std::string(TORVEX_TEST_PROGRAM_DIR);
  EXPECT_EQ(std::string(text), exe + "/data0/scenario/|" + exe + "/data0/particle/|" + exe + "/data0/macro/|1|exe");
  EXPECT_EQ(reinterpret_cast<std::int32_t (*)()>(dlsym(m_module, "StubGameStateCount"))(), 0);
  // Set by name: a scenario variable of that name, else a script variable.
  m_scenario->variables = {{"hp", 1}};
  m_by_name("hp", 7);
  // No scenario variable has this name and no 2D game key matches, so the value lands in the
  // script variables under its full name, "gs." included.
  m_by_name("gs.gold", 9);
  m_by_name(nullptr, 1);
  EXPECT_EQ(m_scenario->variables.at("hp"), 7);
  EXPECT_EQ(m_engine->intVars.at("gs.gold"), 9);
}

TEST_F(DebugVariables, GameStateCommands) {
  // A value text gives gs_set and the amount is ignored; a null text gives gs_add with the amount.
  m_game_state("gold", "120", 0);
  m_game_state("gold", nullptr, -5);
  // 1 << 40 is 1099511627776, which is limited to 2147483647 and not cut to its low 32 bits, which
  // would give 0.
  m_game_state("gold", nullptr, std::int64_t{1} << 40);  // kept to 32 bits
  // An empty or null name produces no command, so five calls leave three lines.
  m_game_state("", nullptr, 1);
  m_game_state(nullptr, "1", 1);
  EXPECT_EQ(m_commands, (std::vector<std::string>{"gs_set gold 120", "gs_add gold -5", "gs_add gold 2147483647"}));
}

// Without a runner the commands reach the 2D game variables, and the
// library lists them with their kinds and value texts.
TEST_F(DebugVariables, GameStateEditsReachTheStoreAndAreListed) {
  SetGameStateCommandRunner(nullptr);
  GameState& state = GameState::Instance();
  state.Clear();
  m_game_state("gold", "120", 0);
  m_game_state("gold", nullptr, -5);
  m_game_state("rate", "0.5", 0);
  m_game_state("name", "Alice", 0);
  EXPECT_EQ(state.GetInteger("gold", 0), 115);
  EXPECT_EQ(reinterpret_cast<std::int32_t (*)()>(dlsym(m_module, "StubGameStateCount"))(), 3);
  // Three variables are stored but there is room for two, so "rate" is left out. "name" comes
  // before it although it was set later: the list does not follow the order of setting.
  DebugToolsGameStateItem items[2] = {};
  ASSERT_EQ(ListGameStateForTools(items, 2), 2);
  EXPECT_STREQ(items[0].name, "gold");
  EXPECT_EQ(items[0].kind, 0);
  EXPECT_STREQ(items[0].value, "115");
  EXPECT_STREQ(items[1].name, "name");
  EXPECT_EQ(items[1].kind, 2);
  EXPECT_STREQ(items[1].value, "Alice");
  EXPECT_EQ(ListGameStateForTools(nullptr, 2), 0);
  // Set by name: "gs." and a key the 2D game holds sets that variable.
  m_engine->intVars.erase("gs.gold");
  // The script variable was erased just before, so its absence afterwards shows that the value
  // went to the 2D game's store alone.
  m_by_name("gs.gold", 42);
  EXPECT_EQ(state.GetInteger("gold", 0), 42);
  EXPECT_EQ(m_engine->intVars.count("gs.gold"), 0u);
  // The store outlives the test, and InitialisationHandsOverFoldersAndCallbacks expects it to be
  // empty whatever the test order.
  state.Clear();
}

}  // namespace
}  // namespace torvex::testing
