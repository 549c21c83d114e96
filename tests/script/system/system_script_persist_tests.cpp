#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/clock.h"
#include "platform/pump.h"
#include "runtime/api/host/message_aid_hooks.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/api/host/view_and_settings.h"
#include "platform/files.h"
#include "runtime/core/user_config.h"
#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/game2d/host/game2d_host.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/slots/save_slot_file.h"
#include "runtime/save/slots/slot_operations.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/text/message_buttons.h"
#include "runtime/text/reading_settings.h"
#include "runtime/script/author_config_defaults.h"
#include "runtime/script/game2d_system_hooks.h"
#include "runtime/save/slots/slot_series.h"
#include "runtime/script/system_script_persist.h"
#include "runtime/script/system_script_voice.h"
#include "runtime/script/system_script_wait.h"
#include "script/system/system_script_test_util.h"

namespace torvex::testing {
namespace {

// A game folder with its own save folder under a private home.
class PersistTest : public ScriptGameTest {
 protected:
  void SetUp() override {
    ScriptGameTest::SetUp();
    setenv("HOME", (m_dir + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_dir + "/home/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_dir + "/home/.local/share").c_str(), 1);
    std::filesystem::create_directories(m_dir + "/home");
    ResetSaveLocationForTests();
    SetProgramFolderForTests(m_dir);
    ResetSystemSaveStateForTests();
    ClearSaveSeriesForTests();
    SetAuthorConfigDefaults({});
    UserConfig::Instance().Reset();
    ClearConfigSaveDueForTests();
  }
  void TearDown() override {
    ClearConfigSaveDueForTests();
    ClearSaveSeriesForTests();
    SetAuthorConfigDefaults({});
    UserConfig::Instance().Reset();
    ResetSystemSaveStateForTests();
    ResetSaveLocationForTests();
    SetProgramFolderForTests("");
    ScriptGameTest::TearDown();
  }
  std::vector<SavedVar> SavedFlags() {
    std::vector<SavedVar> list;
    LoadPersistFlags(&list);
    return list;
  }
  std::vector<SavedVar> SavedConfig() {
    std::vector<SavedVar> list;
    LoadGameConfigVars(&list);
    return list;
  }
  static int Find(const std::vector<SavedVar>& list, const std::string& name) {
    for (const SavedVar& v : list) {
      if (v.name == name) return v.value;
    }
    return -999;
  }
};

TEST_F(PersistTest, FlagsClampAddAndCompare) {
  SystemScriptEngine& e = *m_engine;
  e.SetSysFlag("a", 12);
  e.SetFlowFlag("a", -3);
  EXPECT_EQ(e.GetSysFlag("a"), 9);
  EXPECT_EQ(e.GetFlowFlag("a"), 0);
  e.AddSysFlag("b", 4);
  EXPECT_EQ(e.GetSysFlag("b"), 4);
  e.AddSysFlag("b", 7);
  EXPECT_EQ(e.GetSysFlag("b"), 9);
  e.AddSysFlag("b", -20);
  EXPECT_EQ(e.GetSysFlag("b"), 0);
  e.AddFlowFlag("c", INT32_MAX);  // no wrap
  EXPECT_EQ(e.GetFlowFlag("c"), 9);

  EXPECT_FALSE(e.CheckSysFlag("a", "=<", 9));
  EXPECT_FALSE(e.CheckSysFlag("a", " ==", 9));
  EXPECT_TRUE(e.CheckFlowFlag("absent", "==", 0));
  EXPECT_TRUE(e.CheckSysFlag("a", ">=", 9));
  EXPECT_EQ(e.flowFlags.count("absent"), 0u);  // reading never inserts

  EXPECT_FALSE(e.GetClearFlag("r"));
  e.SetClearFlag("r", true);
  e.ClearClearFlags();
  EXPECT_FALSE(e.GetClearFlag("r"));
  EXPECT_EQ(e.GetSysFlag("a"), 9);
  EXPECT_EQ(e.flowFlags.size(), 2u);
}

TEST_F(PersistTest, FlagsRoundTripThroughTheSystemSave) {
  ASSERT_TRUE(SavePersistFlags({{"sys.x", 42}, {"clr.done", 5}, {"flw.f", -4}, {"sys.", 3}, {"abc.q", 1},
                                {"sys.kept", 2}}));
  SystemScriptEngine& e = *m_engine;
  e.SetSysFlag("kept", 7);   // set by the Config script; the save wins
  e.SetSysFlag("early", 5);  // not in the save: stays
  e.persistDirty = true;
  e.FlushPersistFlags();  // not restored yet: nothing written
  EXPECT_EQ(Find(SavedFlags(), "sys.early"), -999);

  e.RestorePersistFlags();
  EXPECT_EQ(e.GetSysFlag("x"), 9);
  EXPECT_TRUE(e.GetClearFlag("done"));
  EXPECT_EQ(e.GetFlowFlag("f"), 0);
  EXPECT_EQ(e.GetSysFlag("kept"), 2);
  EXPECT_EQ(e.GetSysFlag("early"), 5);
  EXPECT_FALSE(e.persistDirty);

  e.SetSysFlag("same", 1);
  e.SetClearFlag("same", true);
  e.SetFlowFlag("same", 3);
  e.persistDirty = true;
  e.FlushPersistFlags();
  const std::vector<SavedVar> expected = {{"sys.early", 5}, {"sys.kept", 2}, {"sys.same", 1}, {"sys.x", 9},
                                          {"clr.done", 1},  {"clr.same", 1}, {"flw.f", 0},    {"flw.same", 3}};
  EXPECT_EQ(SavedFlags(), expected);  // odd entries dropped, values clamped

  ASSERT_TRUE(SavePersistFlags({}));
  e.FlushPersistFlags();  // nothing marked: no second write
  EXPECT_TRUE(SavedFlags().empty());
}

TEST_F(PersistTest, ConfigRestorePrecedenceSavedThenAuthorThenConfigScript) {
  ASSERT_TRUE(SaveGameConfigVars({{"config.skip", 1}, {"config.running", 1}, {"config.own", 5}}));
  SetAuthorConfigDefaults({{"config.skip", 0}, {"config.logJump", 0}, {"config.initialized", 1},
                           {"config.unknownKey", 4}});
  SystemScriptEngine& e = *m_engine;
  // The Config script's values: neither marked nor saved.
  e.SetVarInt("config.skip", 0);
  e.SetVarInt("config.logJump", 1);
  EXPECT_FALSE(e.configDirty);
  EXPECT_EQ(GetConfigSaveDue(), 0u);

  e.RestoreConfigVars();
  EXPECT_TRUE(UserConfig::Instance().skip);       // saved value
  EXPECT_EQ(e.GetVarInt("config.skip"), 1);
  EXPECT_FALSE(UserConfig::Instance().logJump);   // author default over the Config script
  EXPECT_EQ(e.GetVarInt("config.running"), 0);
  EXPECT_EQ(e.GetVarInt("config.own"), 5);
  EXPECT_EQ(e.intVars.count("config.unknownKey"), 0u);

  // The overlay never sets config.initialized, only existing variables.
  e.SetVarInt("config.initialized", 0);
  e.authorSeedPending = true;
  e.OverlayAuthorDefaults();
  EXPECT_EQ(e.GetVarInt("config.initialized"), 0);
  EXPECT_EQ(e.GetVarInt("config.skip"), 0);
  EXPECT_TRUE(e.configDirty);
}

TEST_F(PersistTest, ConfigSaveIsDelayed700MsAfterTheLastChange) {
  ManualClock clock;
  clock.SetUs(5'000'000);
  ASSERT_TRUE(SaveGameConfigVars({{"config.gone", 3}}));
  SystemScriptEngine& e = *m_engine;
  e.RestoreConfigVars();

  e.SetVarInt("config.", 1);       // 7 bytes: no configuration variable
  e.SetVarInt("configX.a", 1);
  EXPECT_EQ(GetConfigSaveDue(), 0u);
  e.SetVarInt("config.fromScenario", 0);  // unchanged
  EXPECT_EQ(GetConfigSaveDue(), 0u);

  e.SetVarInt("config.volume", 40);
  clock.AdvanceMs(500);
  e.SetVarInt("config.volume", 60);
  clock.AdvanceMs(699);
  RunDueConfigSave();
  EXPECT_EQ(Find(SavedConfig(), "config.volume"), -999);
  clock.AdvanceMs(1);
  RunDueConfigSave();
  const std::vector<SavedVar> saved = SavedConfig();
  EXPECT_EQ(Find(saved, "config.volume"), 60);
  EXPECT_EQ(Find(saved, "config.gone"), 3);          // kept
  EXPECT_EQ(Find(saved, "config.skip"), 0);          // UserConfig exported
  EXPECT_EQ(Find(saved, "configX.a"), -999);
  EXPECT_EQ(Find(saved, "config."), -999);
  EXPECT_EQ(GetConfigSaveDue(), 0u);

  ASSERT_TRUE(SaveGameConfigVars({{"config.x", 1}}));
  RunDueConfigSave();  // nothing due, even when dirty
  e.configDirty = true;
  RunDueConfigSave();
  EXPECT_EQ(SavedConfig().size(), 1u);
}

// A scenario's click wait writes a settings change once its delay is up,
// while the player reads the line.
TEST_F(PersistTest, ClickWaitSavesAConfigChangeThatIsDue) {
  EnsureTestPump();  // the wait runs its passes on the pump
  ManualClock clock;
  clock.SetUs(5'000'000);
  SystemScriptEngine& e = *m_engine;
  e.RestoreConfigVars();
  e.SetVarInt("config.volume", 60);
  clock.AdvanceMs(700);
  int passes = 0;
  SetScenarioWaitPassHookForTesting([&] {
    if (++passes == 2) PostQuit(0);
  });
  ScenarioClickWait();
  SetScenarioWaitPassHookForTesting(nullptr);
  ClearQuit();
  ClearQuitRequest();
  EXPECT_EQ(Find(SavedConfig(), "config.volume"), 60);
  EXPECT_EQ(GetConfigSaveDue(), 0u);
}

TEST_F(PersistTest, BridgesMarkAndApplyFlags) {
  struct Mark {
    const char* kind;
    const char* path;
    const char* flag;
  };
  const Mark marks[] = {
      {"bg", "image/bg/Room01.png", "bg.Room01"},
      {"bg", "a\\b.c\\Room.night.png", "bg.Room.night"},
      {"chara", ".png", "chara..png"},
  };
  for (const Mark& m : marks) {
    MarkAssetSeen(m.kind, m.path);
    EXPECT_EQ(GetScriptSysFlag(m.flag), 1) << m.path;
  }
  const std::size_t before = m_engine->sysFlags.size();
  MarkAssetSeen("bg", "image/bg/");
  MarkBgmHeard("bgm/");
  MarkAssetSeen(nullptr, "x.png");
  EXPECT_EQ(m_engine->sysFlags.size(), before);
  MarkVoiceHeard("voice/ch1/001.ogg");
  EXPECT_EQ(GetScriptSysFlag("voice.001"), 1);
  // A voice a scenario command started is marked the same way.
  NotifyVoicePlayed("voice/ch2/002.ogg");
  EXPECT_EQ(GetScriptSysFlag("voice.002"), 1);
  NotifyVoicePlayed("");

  MarkBgmHeard("bgm/theme.ogg");
  m_engine->persistDirty = false;
  MarkBgmHeard("bgm/theme.ogg");
  EXPECT_FALSE(m_engine->persistDirty);

  EXPECT_FALSE(ApplyPersistFlagCommand("SetSysFlag", "f", 1));
  EXPECT_FALSE(m_engine->persistDirty);
  EXPECT_TRUE(ApplyPersistFlagCommand("addsysflag", "f", 15));
  EXPECT_EQ(m_engine->GetSysFlag("f"), 9);
  EXPECT_TRUE(m_engine->persistDirty);
  EXPECT_FALSE(ApplyPersistFlagCommand("setsysflag", "", 1));
  EXPECT_FALSE(RunScriptFile(""));
}

TEST_F(PersistTest, FlushPersistentStateWritesBoth) {
  SystemScriptEngine& e = *m_engine;
  e.RestoreConfigVars();
  e.RestorePersistFlags();
  SetScriptVarInt("config.msgSkipMode", 2);
  ApplyPersistFlagCommand("setflowflag", "ch1", 3);
  FlushScriptPersistentState();
  EXPECT_EQ(Find(SavedConfig(), "config.msgSkipMode"), 2);
  EXPECT_EQ(Find(SavedFlags(), "flw.ch1"), 3);
}

// The GameConfig section keeps every configuration variable and every
// saved entry no variable matches: a new configuration name past the
// section's cap is refused, and the save then holds all that was kept.
TEST_F(PersistTest, ConfigVariablesPastTheSectionsCapAreRefusedAndTheSaveKeepsEveryOne) {
  std::vector<SavedVar> saved;
  for (int i = 0; i < 100; ++i) saved.push_back({"config.old" + std::to_string(i), i});
  ASSERT_TRUE(SaveGameConfigVars(saved));
  SystemScriptEngine& e = *m_engine;
  e.RestoreConfigVars();
  e.ClearVars();  // the saved entries now match no variable
  const StoreCap cap = SystemScriptEngine::kConfigVarCap;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < cap.entries + 10; ++i) {
    const std::string name = "config.v" + std::to_string(i);
    e.SetVarInt(name, 1);
    if (e.GetVarInt(name) == 1) ++kept;
  }
  EXPECT_GT(kept, cap.entries - 200);
  EXPECT_LT(kept + saved.size(), cap.entries);
  // Other integer variables are not the section's.
  e.SetVarInt("plain", 3);
  EXPECT_EQ(e.GetVarInt("plain"), 3);
  e.FlushConfigVars();
  const std::vector<SavedVar> list = SavedConfig();
  EXPECT_LE(list.size(), cap.entries);
  EXPECT_EQ(Find(list, "config.old99"), 99);
  EXPECT_EQ(Find(list, "config.v" + std::to_string(kept - 1)), 1);
  EXPECT_EQ(Find(list, "config.v" + std::to_string(kept)), -999);
}

// A reading aid the settings screen changed (the Reading object) is saved
// with the other settings, and a later start finds it in the system save.
TEST_F(PersistTest, ReadingAidsAreSavedWithTheOtherSettings) {
  InstallMessageAidHooks();
  SystemScriptEngine& e = *m_engine;
  e.RestoreConfigVars();
  ReadingSettings& reading = ReadingSettings::Instance();
  const int before = reading.textScale;
  reading.SetTextScale(3);
  SetScriptVarInt("config.msgSkipMode", 1);
  FlushScriptPersistentState();
  EXPECT_EQ(Find(SavedConfig(), "config.textScale"), 3);
  reading.SetTextScale(before);
  GetUserConfigHooks().export_reading_vars = nullptr;
}

// Turning "skip unread text" off while skip mode runs over an unread line
// ends skip mode at once.
TEST_F(PersistTest, TurningUnreadSkippingOffEndsSkipModeOverAnUnreadLine) {
  SetScriptVarInt("config.skip", 1);
  messageShown = true;
  currentLineRead = false;
  SetSkipMode(true);
  SetScriptVarInt("config.skip", 0);
  EXPECT_FALSE(GetSkipMode());
  messageShown = false;
  SetSkipMode(false);
}

// The settings screen's "hide the system buttons" switch locks and unlocks
// them as the lock button does.
TEST_F(PersistTest, TheButtonsAutoHideSettingLocksAndUnlocksTheSystemButtons) {
  InstallMessageAidHooks();
  SetScriptVarInt("config.sysBtnAutoHide", 0);
  EXPECT_TRUE(GetButtonsLocked());
  SetScriptVarInt("config.sysBtnAutoHide", 1);
  EXPECT_FALSE(GetButtonsLocked());
}

class SeriesTest : public PersistTest {
 protected:
  void SetUp() override {
    PersistTest::SetUp();
    SetMaxSaveSlots(20);
    ASSERT_TRUE(EnsureSaveFolderExists());
  }
  std::string SlotScript(int slot) {
    SaveBlob blob;
    return LoadSaveSlotBlob(slot, &blob) ? blob.scenarioPath : std::string();
  }
};

TEST_F(SeriesTest, QuickSaveSeriesKeepsTheNewestFirst) {
  SetSaveSeries("quicksave", 10, 3);
  const std::string folder = GetSaveFolderPath();
  for (const char* script : {"s1", "s2", "s3", "s4"}) ASSERT_TRUE(SaveSeries("quicksave", script, "", {}, 0));
  EXPECT_EQ(GetSaveSlotPath(10), folder + "quicksave01.dat");
  EXPECT_EQ(GetSaveSlotPath(12), folder + "quicksave03.dat");
  EXPECT_EQ(SlotScript(10), "s4");
  EXPECT_EQ(SlotScript(11), "s3");
  EXPECT_EQ(SlotScript(12), "s2");  // s1 fell off the end
  EXPECT_FALSE(std::filesystem::exists(folder + "quicksave04.dat"));
  EXPECT_EQ(GetQuickSaveSeriesSlot(), 10);

  SetSaveSeries("bookmark", 15, 1);
  ASSERT_TRUE(SaveSeries("bookmark", "b1", "", {}, 0));
  ASSERT_TRUE(SaveSeries("bookmark", "b2", "", {}, 0));
  EXPECT_EQ(SlotScript(15), "b2");
  EXPECT_FALSE(SaveSeries("undeclared", "x", "", {}, 0));
  EXPECT_FALSE(SaveSeries("bookmark", "", "", {}, 0));
}

TEST_F(SeriesTest, NamesThatLeaveTheSaveFolderAreRefused) {
  for (const char* name : {"../up", "a/b", "a\\b", "..", "x..y"}) {
    SetSaveSeries(name, 10, 3);
    EXPECT_EQ(GetSaveSeriesBase(name), -1) << name;
    EXPECT_FALSE(SaveSeries(name, "s", "", {}, 0));
  }
  SetSaveSeries("auto", -5, 0);
  EXPECT_EQ(GetSaveSeriesBase("auto"), -1);
  EXPECT_EQ(GetSaveSeriesMax("auto"), 0);

  // Overlapping ranges: the name that sorts first names the slot.
  SetSaveSeries("b", 2, 3);
  SetSaveSeries("a", 3, 3);
  char buffer[64];
  ASSERT_TRUE(GetSeriesSlotFileName(3, buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "a01.dat");
  EXPECT_FALSE(GetSeriesSlotFileName(3, buffer, 7));  // never truncated
  EXPECT_STREQ(buffer, "a01.dat");
  const std::string long_name(54, 'n');
  SetSaveSeries(long_name, 0, 1);
  EXPECT_EQ(GetSaveSlotPath(0), GetSaveFolderPath() + "save001.dat");
}

}  // namespace
}  // namespace torvex::testing

namespace torvex::testing {
namespace {

TEST_F(PersistTest, Game2DSettingsReadVariablesThenSaveThenAuthor) {
  Game2DSystemHooks::ConfigAccess& access = Game2DSystemHooks::GetConfigAccess();
  ASSERT_TRUE(SaveGameConfigVars({{"config.g2d.shake", 70}, {"config.g2d.old", 5}}));
  SetAuthorConfigDefaults({{"config.g2d.key.jump", 32}});
  std::int32_t value = -1;
  ASSERT_TRUE(access.GetInt("config.g2d.old", value));  // before the restore: from the save
  EXPECT_EQ(value, 5);
  ASSERT_TRUE(access.GetInt("config.g2d.key.jump", value));
  EXPECT_EQ(value, 32);
  value = -1;
  EXPECT_FALSE(access.GetInt("config.g2d.none", value));
  EXPECT_EQ(value, -1);

  m_engine->RestoreConfigVars();
  access.SetInt("config.g2d.shake", 40);
  ASSERT_TRUE(access.GetInt("config.g2d.shake", value));
  EXPECT_EQ(value, 40);
  EXPECT_EQ(Find(SavedConfig(), "config.g2d.shake"), 70);  // only scheduled
  access.SetInt("config.g2d.persist.best", 12);
  EXPECT_EQ(Find(SavedConfig(), "config.g2d.persist.best"), 12);  // saved at once
}

// A persistent 2D variable is saved with the system save on its write: one
// addPersist, one file written.
int g_persist_renames = 0;

TEST_F(PersistTest, OneAddPersistWritesTheSystemSaveOnce) {
  m_engine->RestoreConfigVars();
  Game2DHost::Instance().SetConfigAccess(&Game2DSystemHooks::GetConfigAccess());
  g_persist_renames = 0;
  SetFileFaultHook([](FileStep step, std::string_view) {
    if (step == FileStep::kRename) ++g_persist_renames;
    return true;
  });
  Game2DScriptBinding::Value out;
  const bool called =
      Game2DScriptBinding::Call("GameState", "addPersist", {Game2DScriptBinding::Value::Text("clears")}, out);
  SetFileFaultHook(nullptr);
  Game2DHost::Instance().SetConfigAccess(nullptr);
  ASSERT_TRUE(called);
  EXPECT_EQ(out.ToString(), "1");
  EXPECT_EQ(g_persist_renames, 1);
  EXPECT_EQ(Find(SavedConfig(), "config.g2d.persist.clears"), 1);
}

// A lasting number set while the save folder's disk is full answers 1 and
// stays owed: once there is room again the quit's flush writes it, and the
// next start reads it back.
TEST_F(PersistTest, APersistentNumberSetOnAFullDiskIsWrittenByTheQuitOnceThereIsRoom) {
  m_engine->RestoreConfigVars();
  Game2DHost::Instance().SetConfigAccess(&Game2DSystemHooks::GetConfigAccess());
  const auto call = [](const char* method, std::vector<Game2DScriptBinding::Value> args) {
    Game2DScriptBinding::Value out;
    EXPECT_TRUE(Game2DScriptBinding::Call("GameState", method, std::move(args), out)) << method;
    return out.ToString();
  };
  using V = Game2DScriptBinding::Value;
  EXPECT_EQ(call("setPersist", {V::Text("p1"), V::Number(1)}), "1");
  SetFileFaultHook([](FileStep, std::string_view) { return false; });  // no room on the disk
  EXPECT_EQ(call("setPersist", {V::Text("p2"), V::Number(2)}), "1");
  FlushScriptPersistentState();  // still no room: the value stays owed
  SetFileFaultHook(nullptr);
  EXPECT_EQ(Find(SavedConfig(), "config.g2d.persist.p2"), -999);
  FlushScriptPersistentState();  // the quit, with room again
  EXPECT_EQ(Find(SavedConfig(), "config.g2d.persist.p2"), 2);

  // The next start.
  m_engine.reset();
  UserConfig::Instance().Reset();
  m_engine = std::make_unique<SystemScriptEngine>();
  m_engine->SetScenarioEngine(m_scenario.get());
  m_engine->RestoreConfigVars();
  EXPECT_EQ(call("getPersist", {V::Text("p2"), V::Number(-1)}), "2");
  EXPECT_EQ(call("getPersist", {V::Text("p1"), V::Number(-1)}), "1");
  Game2DHost::Instance().SetConfigAccess(nullptr);
}

// The idle genre's wall-clock shift switch: a signed whole number of
// seconds, at most a year; anything else is no shift.
TEST(Game2DSetUpTest, IdleWallShiftSwitchReadsSignedSecondsUpToAYear) {
  struct Case {
    const char* text;
    std::int64_t seconds;
  };
  const Case cases[] = {{nullptr, 0},       {"", 0},           {"3600", 3600},      {"+90", 90},
                        {"-86400", -86400}, {"31536000", 31536000}, {"31536001", 0}, {"-31536001", 0},
                        {"12a", 0},         {"-", 0},          {" 5", 0},           {"1000000000000", 0},
                        {"00000000000000000000000000000007", 0}};
  for (const Case& c : cases) {
    if (c.text == nullptr) {
      unsetenv("TORVEX_IC_TEST_WALL_SHIFT_S");
    } else {
      setenv("TORVEX_IC_TEST_WALL_SHIFT_S", c.text, 1);
    }
    EXPECT_EQ(ReadIdleWallShiftTestSwitch(), c.seconds) << (c.text == nullptr ? "(unset)" : c.text);
  }
  unsetenv("TORVEX_IC_TEST_WALL_SHIFT_S");
}

// Every full-language run hands the switch to the 2D host and says so in
// the script debug log, sign and all; a switch that is not taken says
// nothing.
TEST_F(PersistTest, EveryScriptRunAnnouncesTheIdleWallShiftItTakes) {
  const struct {
    const char* text;
    const char* line;  // nullptr: no announcement
  } cases[] = {{"-3600", "[Game2D] テストの入口: 放置の壁の時計を -3600 秒ずらします\n"},
               {"+120", "[Game2D] テストの入口: 放置の壁の時計を 120 秒ずらします\n"},
               {"31536001", nullptr},
               {"12a", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    setenv("TORVEX_IC_TEST_WALL_SHIFT_S", c.text, 1);
    const std::size_t before = ReadDebugLog().size();
    std::string output;
    ASSERT_TRUE(m_engine->ExecuteString("// @torvex\nvar x = 1;", output)) << output;
    const std::string log = ReadDebugLog().substr(before);
    if (c.line != nullptr) {
      EXPECT_NE(log.find(c.line), std::string::npos) << log;
    } else {
      EXPECT_EQ(log.find("テストの入口: 放置の壁の時計を"), std::string::npos) << log;
    }
  }
  unsetenv("TORVEX_IC_TEST_WALL_SHIFT_S");
}

}  // namespace
}  // namespace torvex::testing
