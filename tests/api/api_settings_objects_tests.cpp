// The ConfigState and AutoSkip objects.
#include <gtest/gtest.h>

#include <string>

#include "api/api_test_util.h"
#include "runtime/api/host/window_settings.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/config_state.h"
#include "runtime/core/user_config.h"
#include "runtime/scenario/saved_settings.h"
#include "runtime/script/author_config_defaults.h"

namespace torvex::testing {
namespace {

class SettingsObjectsTest : public ApiTest {
 protected:
  // UserConfig is a singleton, so it is put back to defaults on both sides of a test: before, for
  // known starting values, and after, for the suites that follow.
  void SetUp() override {
    ApiTest::SetUp();
    UserConfig::Instance().Reset();
  }
  void TearDown() override {
    UserConfig::Instance().Reset();
    // Author defaults, auto mode, turbo, delay, top speed and skip mode are set through free
    // functions and live outside the engine object. They are put back by hand, since ending the
    // fixture would leave them changed.
    SetAuthorConfigDefaults({});
    SetAutoMode(false);
    SetAutoTurboEnabled(false);
    SetAutoDelay(2000);
    SetAutoMaxSpeed(4);
    SetSkipMode(false);
    ApiTest::TearDown();
  }
};

TEST_F(SettingsObjectsTest, ConfigStateGetSetAndReset) {
  WindowConfig window = GetConfigState().GetWindowConfig();
  window.top_most = true;
  GetConfigState().SetWindowConfig(window);
  ASSERT_TRUE(Call("ConfigState", "get", {Arg("windowTopMost")}));
  // The two reads have different sources. With top_most set in the window config, ConfigState.get
  // still answers 0, while the script variable config.windowTopMost answers 1.
  EXPECT_EQ(m_result, "[Line 1] ConfigState.get: windowTopMost=0");
  ASSERT_TRUE(Call("System", "getVarInt", {Arg("config.windowTopMost")}));
  EXPECT_EQ(m_result, "[Line 1] System.getVarInt: config.windowTopMost=1");
  // Put back by hand, since TearDown does not touch the window config.
  window.top_most = false;
  GetConfigState().SetWindowConfig(window);

  // Text that is no number counts as 0. The new value must reach both the UserConfig field and the
  // config.autoSave variable, which are checked separately.
  ASSERT_TRUE(Call("ConfigState", "set", {Arg("autoSave"), Arg("abc")}));
  EXPECT_EQ(m_result, "[Line 1] ConfigState.set: autoSave=0");
  EXPECT_FALSE(UserConfig::Instance().autoSave);
  EXPECT_EQ(m_engine->GetVarInt("config.autoSave"), 0);
  EXPECT_FALSE(Call("ConfigState", "set", {Arg("autoSave")}));
  EXPECT_EQ(m_result, "[Line 1] ConfigState.set requires key, value");
  ASSERT_TRUE(Call("ConfigState", "set", {Arg("dlg.exit"), Arg("0", false)}));
  // A dialog flag that was not set before answers 1, so an unknown dialog counts as enabled.
  ASSERT_TRUE(Call("ConfigState", "get", {Arg("dlg.never")}));
  EXPECT_EQ(m_result, "[Line 1] ConfigState.get: dlg.never=1");

  // One key that exists and one that does not. Reset must apply the first over the built-in
  // default and skip the second without creating a variable for it.
  SetAuthorConfigDefaults({{"config.msgSkipMode", 2}, {"config.notThere", 5}});
  // Cleared first, so that the check after the reset proves that the reset itself marked the
  // config as changed.
  m_engine->configDirty = false;
  ASSERT_TRUE(Call("ConfigState", "reset"));
  EXPECT_EQ(m_result, "[Line 1] ConfigState.reset: all settings restored to defaults");
  EXPECT_TRUE(UserConfig::Instance().autoSave);
  EXPECT_EQ(m_engine->GetVarInt("config.autoSave"), 1);
  EXPECT_EQ(m_engine->GetVarInt("config.dlg.delete"), 0);
  EXPECT_EQ(UserConfig::Instance().msgSkipMode, 2);
  EXPECT_EQ(m_engine->GetVarInt("config.msgSkipMode"), 2);
  EXPECT_EQ(m_engine->intVars.count("config.notThere"), 0u);
  EXPECT_TRUE(m_engine->configDirty);
  EXPECT_FALSE(m_engine->authorSeedPending);
  ASSERT_TRUE(Call("ConfigState", "get", {Arg("dlg.exit")}));
  // The flag was set to 0 above, so 1 shows that reset covers the dialog flags as well; dlg.delete
  // differs and goes back to 0.
  EXPECT_EQ(m_result, "[Line 1] ConfigState.get: dlg.exit=1");
  ASSERT_TRUE(Call("ConfigState", "get", {Arg("dlg.delete")}));
  EXPECT_EQ(m_result, "[Line 1] ConfigState.get: dlg.delete=0");
  EXPECT_FALSE(Call("ConfigState", "get"));
  EXPECT_EQ(m_result, "[Line 1] ConfigState.get requires key");
}

TEST_F(SettingsObjectsTest, AutoSkipModesDelaysAndTurbo) {
  // No argument switches auto mode on, "1" does too, and an unknown word such as "maybe" switches
  // it off.
  const std::pair<std::vector<ScriptArg>, const char*> modes[] = {
      {{}, "[Line 1] automode on"}, {{Arg("maybe")}, "[Line 1] automode off"}, {{Arg("1", false)}, "[Line 1] automode on"}};
  for (const auto& [args, expected] : modes) {
    ASSERT_TRUE(Call("AutoSkip", "setAutoMode", args));
    EXPECT_EQ(m_result, expected);
  }
  ASSERT_TRUE(Call("AutoSkip", "setAutoTurboEnabled"));
  // The missing argument works the other way round here: turbo goes off, where setAutoMode goes
  // on.
  EXPECT_EQ(m_result, "[Line 1] turbo off");
  ASSERT_TRUE(Call("AutoSkip", "setAutoMaxSpeed", {Arg("1", false)}));
  ASSERT_TRUE(Call("AutoSkip", "getAutoMaxSpeed"));
  // The top speed has a lower bound of 2, so 1 is raised.
  EXPECT_EQ(m_result, "[Line 1] 2");
  ASSERT_TRUE(Call("AutoSkip", "setAutoDelay", {Arg("-5", false)}));
  ASSERT_TRUE(Call("AutoSkip", "getAutoDelay"));
  // A negative delay is raised to 0.
  EXPECT_EQ(m_result, "[Line 1] 0");

  ASSERT_TRUE(Call("AutoSkip", "setAutoMaxSpeed", {Arg("8", false)}));
  ASSERT_TRUE(Call("AutoSkip", "setAutoTurboEnabled", {Arg("true", false)}));
  // Top speed 8 and turbo come first, so that level 4 can take effect. The delay read back is then
  // the one set divided by the level: 3000 / 4 = 750, and 5 / 4 = 1 in whole milliseconds.
  SetAutoSpeedLevel(4);
  const std::pair<const char*, const char*> delays[] = {{"3000", "[Line 1] 750"}, {"5", "[Line 1] 1"}};
  for (const auto& [delay, expected] : delays) {
    ASSERT_TRUE(Call("AutoSkip", "setAutoDelay", {Arg(delay, false)}));
    ASSERT_TRUE(Call("AutoSkip", "getAutoDelay"));
    EXPECT_EQ(m_result, expected);
  }
  ASSERT_TRUE(Call("AutoSkip", "setAutoMode", {Arg("false", false)}));
  ASSERT_TRUE(Call("AutoSkip", "getAutoSpeedLevel"));
  // Leaving auto mode drops the speed level from 4 back to 1.
  EXPECT_EQ(m_result, "[Line 1] 1");

  ASSERT_TRUE(Call("AutoSkip", "setSkipMode"));
  EXPECT_EQ(m_result, "[Line 1] skipmode on");
  ASSERT_TRUE(Call("AutoSkip", "getSkipMode"));
  EXPECT_EQ(m_result, "[Line 1] 1");
  ASSERT_TRUE(Call("AutoSkip", "setSkipDelay", {Arg("x")}));
  // A delay that is no number ends as 50 instead of 0.
  EXPECT_EQ(GetSkipDelay(), 50);
  EXPECT_FALSE(Call("AutoSkip", "nope"));
  EXPECT_EQ(m_result, "[Line 1] Unknown AutoSkip method: nope");
}

// The script's own auto delay and text speed become the defaults that the
// scenario commands given "default" return to, even after a scenario change.
TEST_F(SettingsObjectsTest, ScriptDefaultsOutliveScenarioChanges) {
  ASSERT_TRUE(Call("AutoSkip", "setAutoDelay", {Arg("1500", false)}));
  ASSERT_TRUE(Call("System", "messageWindow.setTextSpeed", {Arg("-3", false)}));
  // Slot 1 already holds the 1500 written by setAutoDelay, so this later 800 is ignored: the first
  // value saved stays.
  SaveSettingOnce(1, 800);
  EXPECT_EQ(GetSavedSetting(1, 0), 1500);
  // The text speed sits in slot 0 and keeps its sign; 99 would be the answer if nothing had been
  // saved.
  EXPECT_EQ(GetSavedSetting(0, 99), -3);
  GetSavedSettingsTable() = SavedSettingsTable{};
  // With the table emptied, the second argument comes back as the fallback. Emptying it also keeps
  // the two saved values out of later tests.
  EXPECT_EQ(GetSavedSetting(1, 42), 42);
}

// A client-size change is recorded as config.windowSize once the scripts
// seeded the window variables, and not while start-up scripts must leave the
// player's settings alone.
TEST_F(SettingsObjectsTest, WindowSizeFollowsTheClient) {
  // OnWindowSized takes no engine and has to find one itself, so the checks below mean something
  // just when the global instance is this fixture's engine.
  ASSERT_EQ(SystemScriptEngine::Instance(), m_engine.get());
  // A start value of 2 tells the cases apart, because 1920x1080 would write 0: a 2 that remains
  // means nothing was written.
  m_engine->SetVarInt("config.windowSize", 2);
  OnWindowSized(1920, 1080);
  EXPECT_EQ(m_engine->GetVarInt("config.windowSize"), 2) << "not seeded";
  m_engine->SetVarInt("config.windowSeeded", 1);
  // Start-up scripts running together with an existing system save is the protected state; the
  // flags are global and are both lowered again before the size table.
  SetStartupScriptsRunning(true);
  SetSystemSaveExisted(true);
  OnWindowSized(1920, 1080);
  EXPECT_EQ(m_engine->GetVarInt("config.windowSize"), 2) << "protected";
  SetStartupScriptsRunning(false);
  SetSystemSaveExisted(false);
  // Known client sizes map to an index, 1920x1080 to 0 and 1024x768 to 3. A size that matches
  // none, or a width of 0, is recorded as -1 and does not keep the previous index.
  const std::pair<std::pair<int, int>, int> sizes[] = {{{1920, 1080}, 0}, {{1024, 768}, 3}, {{1000, 700}, -1},
                                                       {{0, 700}, -1}};
  for (const auto& [size, index] : sizes) {
    OnWindowSized(size.first, size.second);
    EXPECT_EQ(m_engine->GetVarInt("config.windowSize"), index) << size.first << "x" << size.second;
  }
}

}  // namespace
}  // namespace torvex::testing
