// System variables, persistent flags, arithmetic, random numbers, local time
// and the config.* settings.
#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <string>

#include "api/api_test_util.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/system_variables.h"
#include "runtime/core/user_config.h"

namespace torvex::testing {
namespace {

// UserConfig and its hooks are shared by the whole process, so they are reset on both sides of
// each case. The extra reset in SetUp also covers what tests outside this fixture have left
// behind.
class SystemVarsTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    UserConfig::Instance().Reset();
    GetUserConfigHooks() = {};
  }
  void TearDown() override {
    // The fake clock goes back to none, so later cases do not read a fixed time. The hooks below
    // may hold references to locals of the finished case and are emptied for that reason.
    GetHostScreen().surroundings.localTime = nullptr;
    GetUserConfigHooks() = {};
    UserConfig::Instance().Reset();
    ApiTest::TearDown();
  }
  // This reads the engine directly and not through a System row, so m_result still holds the
  // answer of the last call.
  int Var(const std::string& name) { return m_engine->GetVarInt(name); }
};

TEST_F(SystemVarsTest, SystemFlagsClampButAnswerTheValuePassed) {
  ASSERT_TRUE(Call("System", "setSystemFlag", {Arg("route"), Arg("15", false)}));
  EXPECT_EQ(m_result, "[Line 1] System.setSystemFlag: route=15");
  // Flags are held within 0 to 9, so 15 is stored as 9 although the answer says 15. Below, 9 - 20
  // gives -11, which is stored as 0.
  EXPECT_EQ(m_engine->sysFlags["route"], 9);
  EXPECT_TRUE(m_engine->persistDirty);
  ASSERT_TRUE(Call("System", "addSystemFlag", {Arg("route"), Arg("-20", false)}));
  EXPECT_EQ(m_engine->sysFlags["route"], 0);
  ASSERT_TRUE(Call("System", "addFlowchartFlag", {Arg("f"), Arg(std::to_string(INT_MAX), false)}));
  // The first add has brought the flag to 9, so this sum would go beyond the range of int. It must
  // still end at 9 and not wrap to a negative number that clamps to 0.
  ASSERT_TRUE(Call("System", "addFlowchartFlag", {Arg("f"), Arg(std::to_string(INT_MAX), false)}));
  EXPECT_EQ(m_engine->flowFlags["f"], 9);
  ASSERT_TRUE(Call("System", "setClearFlag", {Arg("end"), Arg("3", false)}));
  // Clear flags are plain yes or no: any 3 passed in becomes true.
  EXPECT_TRUE(m_engine->clearFlags["end"]);
  ASSERT_TRUE(Call("System", "clearAllClearFlags"));
  EXPECT_TRUE(m_engine->clearFlags.empty());

  EXPECT_FALSE(Call("System", "setSystemFlag", {Arg(""), Arg("1", false)}));
  EXPECT_EQ(m_result, "[Line 1] System.setSystemFlag: name is empty");
  EXPECT_FALSE(Call("System", "setFlowchartFlag", {Arg("x")}));
  EXPECT_EQ(m_result, "[Line 1] System.setFlowchartFlag requires name, value");
}

TEST_F(SystemVarsTest, ArithmeticCases) {
  // ok is the answer of the row, and expected is the variable afterwards. For a refused call the
  // variable keeps its start value, as in the two cases with a zero operand.
  struct Case {
    const char* method;
    int start;
    std::string operand;
    bool ok;
    int expected;
  };
  // Division cuts towards zero, so -7 / 2 is -3, and the remainder takes the sign of the dividend,
  // so -7 mod 3 is -1. Overflow wraps: 65536 * 65536 is 2^32 and leaves 0. INT_MIN / -1 has no int
  // result and is undefined in C++, so the row must handle it apart.
  const Case cases[] = {
      {"addVarInt", 5, "3", true, 8},
      {"subVarInt", 5, "7", true, -2},
      {"mulVarInt", 6, "7", true, 42},
      {"divVarInt", -7, "2", true, -3},
      {"modVarInt", -7, "3", true, -1},
      {"divVarInt", 9, "0", false, 9},
      {"modVarInt", 9, "0", false, 9},
      {"divVarInt", 9, "abc", true, 9},  // not a number: divides by 1
      {"addVarInt", INT_MAX, "1", true, INT_MIN},
      {"mulVarInt", 65536, "65536", true, 0},
      {"divVarInt", INT_MIN, "-1", true, INT_MIN},
      {"modVarInt", INT_MIN, "-1", true, 0},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(std::string(tc.method) + " " + std::to_string(tc.start) + " " + tc.operand);
    // The variable is set anew for each case, so no result is carried into the next one.
    m_engine->SetVarInt("v", tc.start);
    EXPECT_EQ(Call("System", tc.method, {Arg("v"), Arg(tc.operand, false)}), tc.ok);
    EXPECT_EQ(Var("v"), tc.expected);
  }
  EXPECT_FALSE(Call("System", "divVarInt", {Arg("v"), Arg("0", false)}));
  EXPECT_EQ(m_result, "[Line 1] System.divVarInt: division by zero");
  EXPECT_FALSE(Call("System", "addVarInt", {Arg("v")}));
  EXPECT_EQ(m_result, "[Line 1] System.addVarInt requires name, value");
}

TEST_F(SystemVarsTest, RandomIntSwapsBoundsAndRepeatsAfterSeed) {
  for (int i = 0; i < 200; ++i) {
    // The bounds are passed the wrong way round on purpose, 10 before 1; the draws must still fall
    // within 1 to 10.
    ASSERT_TRUE(Call("System", "randomInt", {Arg("r"), Arg("10", false), Arg("1", false)}));
    ASSERT_GE(Var("r"), 1);
    ASSERT_LE(Var("r"), 10);
  }
  ASSERT_TRUE(Call("System", "randomInt", {Arg("r"), Arg("4", false), Arg("4", false)}));
  // Both bounds belong to the range, so 4 to 4 is valid and can only give 4.
  EXPECT_EQ(Var("r"), 4);
  EXPECT_FALSE(Call("System", "randomInt", {Arg("r"), Arg("4", false)}));
  EXPECT_EQ(m_result, "[Line 1] System.randomInt requires name, min, max");

  int first[5];
  // Five draws from a range of a million make it very unlikely that a generator which ignored the
  // seed would repeat them by chance.
  ASSERT_TRUE(Call("System", "randomSeed", {Arg("77", false)}));
  for (int& value : first) {
    Call("System", "randomInt", {Arg("r"), Arg("0", false), Arg("1000000", false)});
    value = Var("r");
  }
  ASSERT_TRUE(Call("System", "randomSeed", {Arg("77", false)}));
  for (int value : first) {
    Call("System", "randomInt", {Arg("r"), Arg("0", false), Arg("1000000", false)});
    EXPECT_EQ(Var("r"), value);
  }
}

TEST_F(SystemVarsTest, LocalTimeUnitsUnderAFakeClock) {
  // Sunday 2026-03-01 13:45:30.
  GetHostScreen().surroundings.localTime = [](std::tm* out) {
    *out = std::tm{};
    // std::tm counts years from 1900 and months from 0, so 126 stands for 2026 and the 2 below for
    // March. The row has to add both back, as the answers "2026" and "3" show.
    out->tm_year = 126;
    out->tm_mon = 2;
    out->tm_mday = 1;
    out->tm_hour = 13;
    out->tm_min = 45;
    out->tm_sec = 30;
    out->tm_wday = 0;
    return true;
  };
  // "minutes" counts from midnight, 13 * 60 + 45 = 825, and is also what an empty unit gives.
  // Units respect case, so "Weekday" is unknown and gives -1.
  const std::pair<const char*, const char*> cases[] = {
      {"weekday", "0"}, {"minutes", "825"}, {"", "825"},    {"hour", "13"}, {"minute", "45"},
      {"second", "30"}, {"day", "1"},       {"month", "3"}, {"year", "2026"}, {"Weekday", "-1"},
  };
  for (const auto& [unit, expected] : cases) {
    ASSERT_TRUE(Call("System", "getLocalTime", {Arg(unit)}));
    EXPECT_EQ(m_result, expected) << unit;
  }
  ASSERT_TRUE(Call("System", "getLocalTime", {Arg("hour"), Arg("h")}));
  EXPECT_EQ(Var("h"), 13);
  m_engine->SetVarInt("config.autoSave", 1);
  ASSERT_TRUE(Call("System", "getLocalTime", {Arg("hour"), Arg("config.autoSave")}));
  // A config.* name is not accepted as the target: the hour, 13, is not stored and the setting
  // stays 1.
  EXPECT_EQ(Var("config.autoSave"), 1);
  GetHostScreen().surroundings.localTime = [](std::tm*) { return false; };
  ASSERT_TRUE(Call("System", "getLocalTime", {Arg("hour")}));
  // When the clock gives no time the call still succeeds, and -1 is the only sign of it.
  EXPECT_EQ(m_result, "-1");
}

TEST_F(SystemVarsTest, TextVariablesAndTake) {
  ASSERT_TRUE(Call("System", "setVarStr", {Arg("s"), Arg("ab")}));
  ASSERT_TRUE(Call("System", "concatVarStr", {Arg("s"), Arg("c")}));
  EXPECT_EQ(m_result, "[Line 1] System.concatVarStr: s='abc'");
  ASSERT_TRUE(Call("System", "getVarStr", {Arg("missing")}));
  // Reading a text variable that does not exist is a success with empty text.
  EXPECT_EQ(m_result, "[Line 1] System.getVarStr: missing=''");

  m_engine->SetVarInt("n", 4);
  ASSERT_TRUE(Call("System", "takeVarInt", {Arg("n")}));
  EXPECT_EQ(m_result, "[Line 1] System.takeVarInt: n=4");
  EXPECT_EQ(Var("n"), 0);
  // The value goes straight into the map, past SetVarInt. Taking a normal variable sets it to 0,
  // as with n above, but a config.* setting must survive being read.
  m_engine->intVars["config.msgSkipMode"] = 3;
  ASSERT_TRUE(Call("System", "takeVarInt", {Arg("config.msgSkipMode")}));
  EXPECT_EQ(Var("config.msgSkipMode"), 3);

  ASSERT_TRUE(Call("System", "clearVars"));
  EXPECT_TRUE(m_engine->intVars.empty());
  EXPECT_TRUE(m_engine->stringVars.empty());
  EXPECT_FALSE(Call("System", "saveData"));
  EXPECT_NE(m_result.find("System.saveData は使えません"), std::string::npos);
}

TEST_F(SystemVarsTest, SetVarIntAppliesSettingsAndMarksConfigDirty) {
  int read_skip_calls = 0;
  GetUserConfigHooks().reapply_read_skip = [&] { ++read_skip_calls; };
  m_engine->configDirty = false;
  ASSERT_TRUE(Call("System", "setVarInt", {Arg("config.skip"), Arg("5", false)}));
  // The answer repeats the 5, while the record keeps the setting as a plain true. The hook runs
  // once and the settings are marked for saving.
  EXPECT_EQ(m_result, "[Line 1] System.setVarInt: config.skip=5");
  EXPECT_TRUE(UserConfig::Instance().skip);
  EXPECT_EQ(read_skip_calls, 1);
  EXPECT_TRUE(m_engine->configDirty);

  m_engine->configDirty = false;
  ASSERT_TRUE(Call("System", "setVarInt", {Arg("plain"), Arg("2", false)}));
  // A variable without the config. prefix is not a setting and must not cause the settings to be
  // written.
  EXPECT_FALSE(m_engine->configDirty);

  ASSERT_TRUE(Call("System", "setVarInt", {Arg("config.autoSave"), Arg("0", false)}));
  EXPECT_FALSE(UserConfig::Instance().autoSave);
  // The record wins over a stale variable on read, and the variable follows.
  UserConfig::Instance().autoSave = true;
  ASSERT_TRUE(Call("System", "getVarInt", {Arg("config.autoSave")}));
  EXPECT_EQ(m_result, "[Line 1] System.getVarInt: config.autoSave=1");
  EXPECT_EQ(Var("config.autoSave"), 1);
}

TEST_F(SystemVarsTest, SeedingReplacesValuesWithAuthorDefaults) {
  // The store answers only for seeding, one author default of 2 and one saved value of 11; the
  // flag methods accept what they get and keep nothing.
  class FakeStore final : public ApiVariableStore {
   public:
    bool SetSysFlag(const std::string&, std::int32_t) override { return true; }
    bool AddSysFlag(const std::string&, std::int32_t) override { return true; }
    bool SetFlowFlag(const std::string&, std::int32_t) override { return true; }
    bool AddFlowFlag(const std::string&, std::int32_t) override { return true; }
    bool SetClearFlag(const std::string&, bool) override { return true; }
    void ClearClearFlags() override {}
    void MarkFlagsDirty() override {}
    void MarkConfigDirty() override { ++config_dirty; }
    bool IsSeeding() const override { return seeding; }
    void SetSeeding() override { seeding = true; }
    bool FindAuthorConfigDefault(const std::string& name, std::int32_t* value) const override {
      if (name != "config.msgSkipMode") return false;
      *value = 2;
      return true;
    }
    bool LoadSavedConfigVar(const std::string& name, std::int32_t* value) const override {
      if (name != "config.saved") return false;
      *value = 11;
      return true;
    }
    bool GetScenarioVar(const std::string&, std::int32_t*) const override { return false; }
    void ApplyAuthorConfigDefaults() override { seeding = false; }
    bool seeding = false;
    int config_dirty = 0;
  } store;
  // The row functions now hold a pointer to a local object, so it has to be taken back before
  // store goes out of scope.
  SetApiVariableStore(&store);
  ASSERT_TRUE(Call("System", "setVarInt", {Arg("config.msgSkipMode"), Arg("7", false)}));
  // Before seeding starts the script's own 7 is kept, although an author default exists for this
  // name.
  EXPECT_EQ(Var("config.msgSkipMode"), 7);
  // Setting config.initialized is what turns seeding on, so this call must come before the same
  // assignment is tried again.
  ASSERT_TRUE(Call("System", "setVarInt", {Arg("config.initialized"), Arg("1", false)}));
  EXPECT_TRUE(store.seeding);
  ASSERT_TRUE(Call("System", "setVarInt", {Arg("config.msgSkipMode"), Arg("7", false)}));
  // During seeding the author default takes the place of the value passed, and here the answer
  // shows the 2 that was stored, not the 7.
  EXPECT_EQ(m_result, "[Line 1] System.setVarInt: config.msgSkipMode=2");
  EXPECT_EQ(UserConfig::Instance().msgSkipMode, 2);

  ASSERT_TRUE(Call("System", "getSavedVarInt", {Arg("config.saved"), Arg("3", false)}));
  // The saved value wins over the 3 given as fallback. The next call names a value that was not
  // saved and gets that 3 back.
  EXPECT_EQ(m_result, "11");
  ASSERT_TRUE(Call("System", "getSavedVarInt", {Arg("config.other"), Arg("3", false)}));
  EXPECT_EQ(m_result, "3");
  ASSERT_TRUE(Call("System", "getDefaultInt", {Arg("config.msgSkipMode")}));
  EXPECT_EQ(m_result, "2");
  SetApiVariableStore(nullptr);
}

TEST_F(SystemVarsTest, ScenarioVariablesNeedAScenario) {
  // No scenario has been loaded, so the variable counts as absent with a successful answer, and
  // the next row hands back its fallback of 5.
  ASSERT_TRUE(Call("System", "hasScenarioVar", {Arg("x")}));
  EXPECT_EQ(m_result, "[Line 1] System.hasScenarioVar: x=0");
  ASSERT_TRUE(Call("System", "getScenarioVar", {Arg("x"), Arg("5", false)}));
  EXPECT_EQ(m_result, "[Line 1] System.getScenarioVar: x=5");
  EXPECT_FALSE(Call("System", "getScenarioVar"));
  EXPECT_EQ(m_result, "[Line 1] System.getScenarioVar requires name");
}

TEST(UserConfigVars, KeysDialogFlagsWheelAndWindowSizes) {
  UserConfig& config = UserConfig::Instance();
  config.Reset();
  GetUserConfigHooks() = {};
  // value starts at -5, which no setting here holds, so the 0 read below must have been written by
  // the call.
  std::int32_t value = -5;
  // Wheel actions end at 12. A number outside the range is replaced by the default of that
  // direction, 1 for up and 2 for down, yet true is returned because the name is known.
  EXPECT_TRUE(config.SetFromVar("config.wheelUp", 13));
  EXPECT_EQ(config.wheelUp, 1);
  EXPECT_TRUE(config.SetFromVar("config.wheelUp", 12));
  EXPECT_EQ(config.wheelUp, 12);
  EXPECT_TRUE(config.SetFromVar("config.wheelDown", -1));
  EXPECT_EQ(config.wheelDown, 2);

  EXPECT_FALSE(config.SetFromVar("config.dlg.", 1));
  EXPECT_TRUE(config.SetFromVar("config.gesture.up", 5));
  // A gesture name is accepted when written but cannot be read back through this way.
  EXPECT_FALSE(config.GetFromVar("config.gesture.up", &value));
  EXPECT_TRUE(config.GetFromVar("config.dlg.delete", &value));
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(config.GetFromVar("config.dlg.custom", &value));
  // A dialog that was never set has no variable to read, but its flag counts as on. Only after a
  // write does GetFromVar find it.
  EXPECT_TRUE(config.GetDialogFlag("custom"));
  EXPECT_TRUE(config.SetFromVar("config.dlg.custom", 0));
  EXPECT_TRUE(config.GetFromVar("config.dlg.custom", &value));
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(config.SetFromVar("config.", 1));
  EXPECT_FALSE(config.SetFromVar("other.skip", 1));
  // Names respect case: "config.Skip" is not "config.skip".
  EXPECT_FALSE(config.SetFromVar("config.Skip", 1));

  int locked = -1;
  int resizable_calls = 0;
  GetUserConfigHooks().set_buttons_locked = [&](bool on) { locked = on ? 1 : 0; };
  GetUserConfigHooks().set_window_resizable = [&](bool) { ++resizable_calls; };
  EXPECT_TRUE(config.SetFromVar("config.sysBtnAutoHide", 1));
  // The hook gets the opposite of the setting: auto-hide on means that the buttons are not locked.
  EXPECT_EQ(locked, 0);
  EXPECT_TRUE(config.SetFromVar("config.windowResizable", 0));
  // The count covers both settings above, two calls in all.
  EXPECT_EQ(resizable_calls, 2);
  EXPECT_FALSE(config.windowResizable);
  // The lambdas refer to locals of this test, and without a fixture there is no TearDown to drop
  // them.
  GetUserConfigHooks() = {};

  EXPECT_EQ(WindowSizeIndex(1024, 768), 3);
  EXPECT_EQ(WindowSizeIndex(1280, 720), 2);
  // Both sides must match a listed size exactly; anything else gives -1, not the nearest entry.
  EXPECT_EQ(WindowSizeIndex(1000, 700), -1);
  config.Reset();
}

// A full-language expression reads a config.* variable as the System row
// does: from the player's settings, even before the variable exists.
TEST_F(SystemVarsTest, FullLanguageGetVarIntReadsThePlayersSettings) {
  std::string output;
  ASSERT_TRUE(m_engine->ExecuteString("// @torvex\nSystem.setVarInt(\"probe\", System.getVarInt(\"config.wheelUp\"));",
                                      output))
      << output;
  EXPECT_EQ(Var("probe"), 1);
  // Reading the setting has also created the variable, with the default of 1 from the record.
  EXPECT_EQ(Var("config.wheelUp"), 1);
  m_engine->SetVarInt("plain", 5);
  ASSERT_TRUE(m_engine->ExecuteString("// @torvex\nSystem.setVarInt(\"probe\", System.getVarInt(\"plain\"));", output));
  // A name without the prefix is read from the engine's own variables as usual.
  EXPECT_EQ(Var("probe"), 5);
}

}  // namespace
}  // namespace torvex::testing
