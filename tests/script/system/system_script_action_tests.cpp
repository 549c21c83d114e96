#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/launcher.h"
#include "platform/text.h"
#include "platform/clipboard.h"
#include "platform/clock.h"
#include "runtime/api/host/forwarding_setters.h"
#include "runtime/api/host/notifications.h"
#include "platform/pump.h"
#include "runtime/api/api_dispatcher.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/auto_skip.h"
#include "runtime/api/host/scene_checkpoints.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/user_config.h"
#include "runtime/dialogs/confirm_dialog.h"
#include "runtime/render/menu_bar.h"
#include "runtime/render/render_core.h"
#include "runtime/save/host/screen_visual_host.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/quick_save_services.h"
#include "runtime/save/read_flags.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/save/slots/save_slot_file.h"
#include "runtime/save/slots/slot_operations.h"
#include "runtime/save/system/system_save.h"
#include "runtime/save/system/system_save_files.h"
#include "runtime/save/system/system_save_sections.h"
#include "runtime/save/slots/slot_series.h"
#include "runtime/script/engine_queries.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/script/system_script_wait.h"
#include "runtime/text/backlog.h"
#include "runtime/text/message_buttons.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_fade.h"
#include "runtime/text/message_window_services.h"
#include "runtime/text/scene_history.h"
#include "save/fake_visual_host.h"
#include "script/system/system_script_test_util.h"

namespace torvex::testing {
namespace {

class ActionTest : public ScriptGameTest {
 protected:
  void SetUp() override {
    ScriptGameTest::SetUp();
    EnsureTestPump();
    setenv("HOME", (m_dir + "/home").c_str(), 1);
    setenv("XDG_DATA_HOME", (m_dir + "/home/.local/share").c_str(), 1);
    ResetSaveLocationForTests();
    SetProgramFolderForTests(m_dir);
    ResetSystemSaveStateForTests();
    UserConfig::Instance().Reset();
    Backlog::Clear();
    SetAutoMode(false);
    SetSkipMode(false);
  }
  void TearDown() override {
    GetTitleHandlerScopes().Clear();
    Backlog::Clear();
    UserConfig::Instance().Reset();
    ResetSaveLocationForTests();
    SetProgramFolderForTests("");
    ScriptGameTest::TearDown();
  }
  // Runs `fn` from the pump while a script waits.
  void DuringWait(std::function<void()> fn) {
    PostToPump(std::move(fn));
    PumpWaitMs(30);
  }
};

TEST_F(ActionTest, FileExitDuringAWaitQuitsWithCodeZero) {
  UserConfig::Instance().SetDialogFlag("exit", false);
  SetCloseFadeMs(0);
  m_engine->SetVarInt("config.running", 1);
  DuringWait([this] { m_engine->OnMenuAction("  file.exit\t"); });
  EXPECT_TRUE(IsQuitPending());
  EXPECT_EQ(QuitExitCode(), 0);
  EXPECT_EQ(m_engine->GetVarInt("config.running"), 0);
}

// The window menu's return to the title during a wait: the title's fade
// times become 0 ms in and 300 ms out, in the title and in the render core's
// system-UI fades it shows and hides with; the fade curves stay as they were.
TEST_F(ActionTest, ReturnToTheTitleDuringAWaitFadesTheTitleInAtOnceAndOutOver300Ms) {
  UserConfig::Instance().SetDialogFlag("title", false);
  SetTitleFade(500, 500);
  DuringWait([this] { m_engine->OnMenuAction("file.returnTitle"); });
  EXPECT_EQ(m_engine->GetVarInt("ui.returnToTitle"), 1);
  EXPECT_EQ(GetTitleState().fadeInMs, 0);
  EXPECT_EQ(GetTitleState().fadeOutMs, 300);

  ManualClock clock;
  RenderCore& core = GetRenderCore();
  core.SetSystemUiVisible(false);
  clock.AdvanceMs(1000);
  core.StepSystemUiForTest();
  core.SetSystemUiVisible(true);
  core.StepSystemUiForTest();
  EXPECT_FLOAT_EQ(core.GetSystemUiAlpha(), 1.0f) << "no fade-in";
  core.SetSystemUiVisible(false);
  for (const float q : {0.25f, 0.5f, 0.75f}) {
    clock.AdvanceMs(75);
    core.StepSystemUiForTest();
    EXPECT_NEAR(core.GetSystemUiAlpha(), 1.0f - q * q * q, 1e-4) << "the ease-in fade-out at " << q;
  }
  clock.AdvanceMs(75);
  core.StepSystemUiForTest();
  EXPECT_FLOAT_EQ(core.GetSystemUiAlpha(), 0.0f);
  SetTitleFade(0, 0);
}

TEST_F(ActionTest, MenuHandlersDuringAndOutsideAWait) {
  m_engine->menuHandlers["debug.jump"] = "__debugscenario:Rec.jump()";
  m_engine->menuHandlers["help"] = "Debug.help()";  // always the full language
  DuringWait([this] {
    m_engine->OnMenuAction("debug.jump");
    m_engine->OnMenuAction("help");
    m_engine->OnMenuAction("   ");
    m_engine->OnMenuAction("unknown");
  });
  EXPECT_EQ(PeekDeferredActions(), std::vector<std::string>{"__debugscenario:Rec.jump()"});
  EXPECT_EQ(m_calls, std::vector<std::string>{"help()"});
  ClearDeferredActions();
  m_engine->menuHandlers["debug.jump"] = "Rec.jump()";
  m_engine->OnMenuAction(" debug.jump ");
  EXPECT_EQ(m_calls.back(), "jump()");
}

TEST_F(ActionTest, TitleActionsRefuseReentryAndClosedCancelReceivers) {
  TitleHandlerScopes& scopes = GetTitleHandlerScopes();
  scopes.activeRuns = {41};
  scopes.Bind("title.cancel", false);  // registered by a screen script run
  scopes.activeRuns.clear();
  m_engine->titleHandlers["title.cancel"] = "Debug.cancel();";
  m_engine->OnTitleAction("title.cancel");
  EXPECT_TRUE(m_calls.empty());
  EXPECT_NE(ReadDebugLog().find("閉じた画面の受け口"), std::string::npos);

  scopes.Bind("title.cancel", false);  // no run active: always open
  m_engine->OnTitleAction(" title.cancel ");
  EXPECT_EQ(m_calls, std::vector<std::string>{"cancel()"});

  // A title button pressed while its handler runs is refused.
  int nested_calls = 0;
  ApiObjectHandler nested = [&nested_calls](SystemScriptEngine& engine, const SimpleScript::Call&, std::string&) {
    if (++nested_calls == 1) engine.OnTitleAction("title.cancel");
    return true;
  };
  RegisterApiObject("Debug", nested);
  m_engine->titleHandlers["title.nest"] = "Debug.go();";
  m_engine->OnTitleAction("title.nest");
  EXPECT_EQ(nested_calls, 1);
  EXPECT_NE(ReadDebugLog().find("アクションブロック"), std::string::npos);
  m_engine->OnTitleAction("title.none");
  EXPECT_NE(ReadDebugLog().find("actionId='title.none' 未登録"), std::string::npos);
}

// A title handler may play the whole story while the run loop waits behind
// it: the loop counts as paused meanwhile, so the story's own waits draw.
TEST_F(ActionTest, TitleHandlerRunsWithTheRunLoopPaused) {
  bool ticking_inside = true;
  RegisterApiObject("Debug", [&ticking_inside](SystemScriptEngine&, const SimpleScript::Call&, std::string&) {
    ticking_inside = IsMainLoopTicking();
    return true;
  });
  m_engine->titleHandlers["start"] = "Debug.play();";
  SetMainLoopTicking(true);
  m_engine->OnTitleAction("start");
  EXPECT_FALSE(ticking_inside);
  EXPECT_TRUE(IsMainLoopTicking());
  SetMainLoopTicking(false);
  m_engine->OnTitleAction("start");
  EXPECT_FALSE(IsMainLoopTicking());
}

TEST_F(ActionTest, MessageWindowHandlersReplaceBuiltInsAndUnknownIdsAreLogged) {
  m_engine->messageWindowHandlers["skip"] = "Rec.mySkip()";
  m_engine->messageWindowHandlers["auto"] = "";
  m_engine->messageWindowHandlers["silent"] = "";
  m_engine->OnMessageWindowAction("skip");
  EXPECT_EQ(m_calls, std::vector<std::string>{"mySkip()"});
  EXPECT_FALSE(GetSkipMode());
  m_engine->OnMessageWindowAction("auto");  // empty handler: built-in
  EXPECT_TRUE(GetAutoMode());
  m_engine->messageWindowHandlers.erase("skip");
  m_engine->OnMessageWindowAction("skip");  // skip on turns auto off
  EXPECT_TRUE(GetSkipMode());
  EXPECT_FALSE(GetAutoMode());
  m_engine->OnMessageWindowAction("skip");
  EXPECT_FALSE(GetSkipMode());
  EXPECT_FALSE(GetAutoMode());

  m_engine->OnMessageWindowAction("silent");
  m_engine->OnMessageWindowAction("mystery");
  const std::string log = ReadDebugLog();
  EXPECT_NE(log.find("actionId='mystery' 未登録"), std::string::npos);
  EXPECT_EQ(log.find("actionId='silent'"), std::string::npos);
}

TEST_F(ActionTest, WindowActionsLockCopyMoveAndCycleAuto) {
  ResetMessageWindowForTest();
  ResetMessageWindowFadeForTest();
  ResetSceneHistory();
  // lock: unlocking turns the buttons' auto-hide on, locking turns it off.
  m_engine->OnMessageWindowAction("lock");
  EXPECT_FALSE(GetButtonsLocked());
  EXPECT_EQ(m_engine->GetVarInt("config.sysBtnAutoHide"), 1);
  m_engine->OnMessageWindowAction("lock");
  EXPECT_TRUE(GetButtonsLocked());
  EXPECT_EQ(m_engine->GetVarInt("config.sysBtnAutoHide"), 0);

  // copytext: the shown line, else the newest backlog line; nothing when both are empty.
  CopyTextToClipboard("before");
  m_engine->OnMessageWindowAction("copytext");
  EXPECT_EQ(GetClipboardText(), u"before");
  Backlog::Push("Aki", "<b>hello</b>", "scenario/a.txt", "s", {}, 1);
  m_engine->OnMessageWindowAction("copytext");
  EXPECT_EQ(GetClipboardText(), u"Aki「hello」");

  // forward and forward_last: the veil and scene skip; back needs two checkpoints.
  SetAutoMode(true);
  m_engine->OnMessageWindowAction("forward_last");
  EXPECT_TRUE(IsSceneFastForward());
  EXPECT_FALSE(GetAutoMode());
  SetSceneSkip(false);
  m_engine->OnMessageWindowAction("back");
  EXPECT_FALSE(IsSceneBackRequested());
  SceneCheckpoint first, second;
  first.label = "one";
  second.label = "two";
  second.index = 5;
  SceneCheckpoints::Record(first);
  SceneCheckpoints::Record(second);
  m_engine->OnMessageWindowAction("back_first");
  ASSERT_TRUE(IsSceneBackRequested());
  EXPECT_EQ(TakeSceneBackRequest().label, "one");
  EXPECT_FALSE(IsSceneVeilUp()) << "taking the request ends the veil";

  // auto with turbo: levels 1..max, then off.
  GetAutoSkipState().autoTurboEnabled = true;
  GetAutoSkipState().autoMaxSpeed = 2;
  m_engine->OnMessageWindowAction("auto");
  m_engine->OnMessageWindowAction("auto");
  EXPECT_TRUE(GetAutoMode());
  EXPECT_EQ(GetAutoSkipState().autoSpeedLevel, 2);
  m_engine->OnMessageWindowAction("auto");
  EXPECT_FALSE(GetAutoMode());
  GetAutoSkipState() = AutoSkipState{};
  ResetSceneHistory();
  ResetMessageWindowForTest();
}

// A story waiting in a scenario run (the loads below are asked from its
// waits): the fixture's scenario at a path, one run deep.
struct InAStory {
  explicit InAStory(ScenarioScriptEngine* scenario) : scenario(scenario) {
    scenario->scriptPath = "scenario/ch1";
    GetScenarioRunState().scenarioRunDepth = 1;
  }
  ~InAStory() {
    GetScenarioRunState().scenarioRunDepth = 0;
    scenario->scriptPath.clear();
  }
  ScenarioScriptEngine* scenario;
};

// A screen opened from the game shows the message window again afterwards
// only when it was shown before: a choice drawn without it, or a window the
// player hid, stays as it was.
TEST_F(ActionTest, AScreenFromTheGameShowsTheMessageWindowAgainOnlyWhenItWasShown) {
  ResetMessageWindowForTest();
  const InAStory story(m_scenario.get());
  for (const char* screen : {"SaveMenu", "LoadMenu", "ConfigMenu", "Tips"}) {
    Write(std::string("script/system/") + screen + ".txt",
          std::string("Rec.") + screen + "();");
  }
  const struct {
    const char* id;
    const char* call;
  } kScreens[] = {{"save", "SaveMenu"}, {"load", "LoadMenu"}, {"config", "ConfigMenu"}, {"tips", "Tips"}};
  for (const auto& screen : kScreens) {
    for (const bool shown : {true, false}) {
      SCOPED_TRACE(std::string(screen.id) + (shown ? " shown" : " hidden"));
      m_calls.clear();
      SetMessageWindowVisible(shown);
      m_engine->OnMessageWindowAction(screen.id);
      EXPECT_EQ(m_calls, std::vector<std::string>{std::string(screen.call) + "()"});
      EXPECT_EQ(IsMessageWindowVisible(), shown);
    }
  }
  ResetMessageWindowForTest();
}

// A screen opened from the game switches the in-game menu bar off while it
// runs (pulled up, nothing lit) and on again afterwards when it was on; a
// bar that was off stays off.
TEST_F(ActionTest, AScreenFromTheGameSwitchesTheInGameBarOffWhileItRuns) {
  ResetMessageWindowForTest();
  const InAStory story(m_scenario.get());
  for (const char* screen : {"SaveMenu", "LoadMenu", "ConfigMenu", "Tips"}) {
    Write(std::string("script/system/") + screen + ".txt",
          "// @torvex\nDebug.Bar(MenuBar.isActive() ? \"on\" : \"off\");\n");
  }
  MenuBarLook& look = GetMenuBarLook();
  for (const char* id : {"save", "load", "config", "tips"}) {
    for (const bool active : {true, false}) {
      SCOPED_TRACE(std::string(id) + (active ? " on" : " off"));
      m_calls.clear();
      look.active = active;
      look.hovered = 0;
      GetMenuBarState().slide = 1.0f;
      m_engine->OnMessageWindowAction(id);
      EXPECT_EQ(m_calls, std::vector<std::string>{"Bar(off)"});
      EXPECT_EQ(look.active, active);
      EXPECT_EQ(GetMenuBarState().slide, 0.0f) << "pulled up under the screen";
      EXPECT_EQ(look.hovered, -1);
    }
  }
  look = MenuBarLook{};
  GetMenuBarState() = MenuBarState{};
  ResetMessageWindowForTest();
}

// A slot saved on the save or load screen opened over a line keeps the
// message window as the player saw it there, not as the screen hid it; a
// window the story had hidden is kept hidden. Once the screen has closed,
// a save records the window as it is.
TEST_F(ActionTest, ASlotSavedOnAScreenFromTheWindowKeepsTheWindowSeenBeforeTheScreen) {
  SetMaxSaveSlots(20);
  ASSERT_TRUE(EnsureSaveFolderExists());
  ResetMessageWindowForTest();
  const InAStory story(m_scenario.get());
  SetVisualStateHost(&GetScreenVisualStateHost());
  for (const char* screen : {"SaveMenu", "LoadMenu"}) {
    Write(std::string("script/system/") + screen + ".txt", "// @torvex\nSaveSlot.saveState(1);\n");
  }
  const auto saved_window_visible = [] {
    SaveBlob blob;
    EXPECT_TRUE(LoadSaveSlotBlob(1, &blob));
    bool visible = false;
    {
      test::FakeVisualHost reader;
      EXPECT_TRUE(VisualState::Deserialize(blob.visualBlob));
      visible = reader.Called("SetMessageWindowVisible 1");
    }
    SetVisualStateHost(&GetScreenVisualStateHost());
    return visible;
  };
  for (const char* id : {"save", "load", "bookmarks"}) {
    for (const bool shown : {true, false}) {
      SCOPED_TRACE(std::string(id) + (shown ? " shown" : " hidden"));
      DeleteSaveSlot(1);
      SetMessageWindowVisible(shown);
      m_engine->OnMessageWindowAction(id);
      EXPECT_EQ(saved_window_visible(), shown);
      EXPECT_FALSE(m_engine->menuFromMessageWindow);
      EXPECT_FALSE(m_engine->rememberedMessageWindowVisible);
    }
  }
  // A screen that asks for the title goes there without the marks.
  Write("script/system/SaveMenu.txt", "// @torvex\nSystem.setVarInt(\"ui.returnToTitle\", 1);\n");
  SetMessageWindowVisible(true);
  m_engine->OnMessageWindowAction("save");
  EXPECT_FALSE(m_engine->menuFromMessageWindow);
  EXPECT_FALSE(m_engine->rememberedMessageWindowVisible);
  ClearQuitRequest();
  SetMessageWindowVisible(true);
  ASSERT_TRUE(SaveSlot::SaveState(1, "scenario/ch1", "", {}, 0));
  EXPECT_TRUE(saved_window_visible());
  SetVisualStateHost(nullptr);
  ResetMessageWindowForTest();
}

// A load during a gallery replay plays the loaded story as a story: the
// replay ends with it.
TEST_F(ActionTest, QuickLoadSetsThePendingReloadAndEndsAReplay) {
  Write("script/scenario/ch2.txt", "setvar ran 1");
  const InAStory story(m_scenario.get());
  ScenarioRunState& run = GetScenarioRunState();
  run.loadFadeOutMs = 0;
  run.loadFadeHoldMs = 0;
  run.loadFadeDone = false;
  // The quick save the load reads is a file the quick-save button wrote.
  ASSERT_TRUE(SaveQuickSave("scenario/ch2", "*mid", ResumeVariables{{"f.x", 3}}, std::uint32_t{7}));
  ResumeState saved;
  ASSERT_TRUE(LoadQuickSave(&saved));
  ASSERT_FALSE(saved.visualBlob.empty());
  SetAutoMode(true);
  GetReplayState().active = true;
  GetReplayState().scene = "starnight";
  m_engine->OnMessageWindowAction("qload");
  EXPECT_EQ(run.pendingReloadScript, "scenario/ch2");
  EXPECT_EQ(run.pendingReload.load(), 1);
  EXPECT_TRUE(IsQuitRequested());
  EXPECT_EQ(run.pendingVisualState, saved.visualBlob);
  EXPECT_TRUE(run.quickLoadRestore) << "the genres hear of it once the state is back";
  run.quickLoadRestore = false;
  EXPECT_FALSE(run.loadFadeDone);
  EXPECT_FALSE(GetAutoMode());
  EXPECT_FALSE(IsSceneReplayActive());
  EXPECT_EQ(GetReplayState().scene, "");
  run.loadFadeOutMs = 500;
  run.loadFadeHoldMs = 500;
}

// Where no story waits (no scenario at a path, no scenario run, the title
// or one of its screens up), a load would stop nothing: it does nothing at
// all, not even its black fade.
TEST_F(ActionTest, QuickLoadOutsideAStoryOrOnTheTitleDoesNothing) {
  Write("script/scenario/ch2.txt", "setvar ran 1");
  ScenarioRunState& run = GetScenarioRunState();
  run.loadFadeOutMs = 20;
  run.loadFadeHoldMs = 20;
  ASSERT_TRUE(SaveQuickSave("scenario/ch2", "", ResumeVariables{}, std::uint32_t{0}));
  for (const char* where : {"no scenario path", "no scenario run", "title shown"}) {
    SCOPED_TRACE(where);
    run.pendingReloadScript.clear();
    run.loadFadeDone = false;
    const std::string name = where;
    m_scenario->scriptPath = name == "no scenario path" ? "" : "scenario/ch1";
    run.scenarioRunDepth = name == "no scenario run" ? 0 : 1;
    GetTitleState().showing = name == "title shown";
    m_engine->OnMessageWindowAction("qload");
    EXPECT_TRUE(run.pendingReloadScript.empty());
    EXPECT_FALSE(IsQuitRequested());
    EXPECT_FALSE(run.loadFadeDone);
  }
  GetTitleState().showing = false;
  run.scenarioRunDepth = 0;
  m_scenario->scriptPath.clear();
  run.loadFadeOutMs = 500;
  run.loadFadeHoldMs = 500;
}

TEST_F(ActionTest, QuickLoadWithoutAQuickSaveDoesNothing) {
  GetScenarioRunState().pendingReloadScript.clear();
  std::filesystem::remove(GetQuickSavePath());
  ASSERT_FALSE(QuickSaveExists());
  m_engine->OnMessageWindowAction("qload");
  EXPECT_TRUE(GetScenarioRunState().pendingReloadScript.empty());
  EXPECT_FALSE(IsQuitRequested());
}

// The quick-load button (or menu entry) pressed over a quick save that is
// damaged, or whose scenario is gone: the player is told once, the story
// goes on as it was, and the damaged file is left byte for byte.
TEST_F(ActionTest, ARefusedQuickLoadIsToldAndTheStoryGoesOn) {
  const InAStory story(m_scenario.get());
  ScenarioRunState& run = GetScenarioRunState();
  const struct {
    const char* what;
    const char* script;
    bool damaged;
    const char* notice;
  } cases[] = {{"damaged file", "scenario/ch2", true, "クイックセーブを読み込めませんでした"},
               {"scenario gone", "scenario/gone", false, "このセーブの場面が見つからないので読み込めません"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetNotifications();
    ASSERT_TRUE(SaveQuickSave(c.script, "*mid", ResumeVariables{}, std::uint32_t{7}));
    std::vector<std::uint8_t> bytes, after;
    ASSERT_TRUE(ReadWholeFile(GetQuickSavePath(), &bytes));
    if (c.damaged) {
      bytes[20] ^= 0xFF;
      ASSERT_TRUE(WriteFileAtomically(GetQuickSavePath(), bytes));
    }
    m_engine->OnMessageWindowAction("qload");
    EXPECT_TRUE(run.pendingReloadScript.empty());
    EXPECT_FALSE(IsQuitRequested());
    EXPECT_EQ(GetNotifyState().pending, (std::deque<std::u16string>{Utf8ToWide(c.notice)}));
    ASSERT_TRUE(ReadWholeFile(GetQuickSavePath(), &after));
    EXPECT_EQ(after, bytes);
  }
  ResetNotifications();
}

TEST_F(ActionTest, ExportLogWritesTheBacklogIntoTheExportFolder) {
  Backlog::Push("<b>ミナ</b>", "おはよう<r>", "s", "", {}, 0);
  Backlog::Push("", "<wait>", "s", "", {}, 1);  // empty once the tags go
  Backlog::Push("", "地の文", "s", "", {}, 2);
  ResetNotifications();
  m_engine->OnMessageWindowAction("exportlog");
  const std::string folder = GetSaveFolderPath() + "export";
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  EXPECT_EQ(name.rfind("backlog_", 0), 0u);
  EXPECT_EQ(name.size(), std::string("backlog_20261217-132200.txt").size());
  // The notice names the folder in words and the file by its name.
  EXPECT_EQ(GetNotifyState().pending,
            (std::deque<std::u16string>{Utf8ToWide("会話の記録を書き出しました\nセーブフォルダの export\n" + name)}));
  std::ifstream in(files[0], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string body = text.str();
  // A text file the player opens anywhere: a byte order mark and CR LF lines.
  EXPECT_EQ(body.rfind("\xEF\xBB\xBF会話の記録（", 0), 0u);
  EXPECT_NE(body.find("ミナ「おはよう」\r\n\r\n地の文\r\n\r\n"), std::string::npos);
  EXPECT_EQ(body.find("wait"), std::string::npos);

  ResetNotifications();
}

}  // namespace
}  // namespace torvex::testing

namespace torvex::testing {
namespace {

TEST_F(ActionTest, BookmarkPushesIntoItsSeriesOnlyInGame) {
  SetMaxSaveSlots(20);
  SetSaveSeries("bookmark", 5, 2);
  ASSERT_TRUE(EnsureSaveFolderExists());
  m_engine->OnMessageWindowAction("bookmark");  // not in a scenario run
  EXPECT_FALSE(SaveSlotExists(5));
  m_scenario->scriptPath = "scenario/ch1";
  GetScenarioRunState().scenarioRunDepth = 1;
  m_engine->OnMessageWindowAction("bookmark");
  GetScenarioRunState().scenarioRunDepth = 0;
  m_scenario->scriptPath.clear();
  EXPECT_TRUE(SaveSlotExists(5));
  ClearSaveSeriesForTests();
}

// The menu's open-save-folder command hands the desktop the save folder
// (created when missing) and nothing else.
TEST_F(ActionTest, OpenSaveFolderOpensOnlyTheSaveFolder) {
  struct Launcher final : ProgramLauncher {
    bool StartDetached(const std::string&, const std::vector<std::string>&) override { return false; }
    bool OpenUrl(const std::string&) override { return false; }
    bool OpenDocument(const std::string& path) override {
      opened.push_back(path);
      return true;
    }
    std::vector<std::string> opened;
  } launcher;
  SetProgramLauncher(&launcher);
  m_engine->OnMenuAction("file.openSaveFolder");
  SetProgramLauncher(nullptr);
  ASSERT_EQ(launcher.opened.size(), 1u);
  EXPECT_EQ(launcher.opened[0], CanonicalExistingPath(GetSaveFolderPath()));
  EXPECT_TRUE(std::filesystem::is_directory(launcher.opened[0]));
}

// A quick save and a bookmark keep what the player has read with the backlog
// (a crash after them loses no read mark), and they give the load buttons
// back on the message window and on the in-game menu bar alike, which a game
// keeps disabled while there is nothing to load.
TEST_F(ActionTest, AQuickSaveAndABookmarkKeepTheReadMarksAndEnableTheLoadButtonsOfWindowAndBar) {
  SetMaxSaveSlots(20);
  SetSaveSeries("quicksave", 3, 2);
  SetSaveSeries("bookmark", 5, 2);
  ASSERT_TRUE(EnsureSaveFolderExists());
  UserConfig::Instance().SetDialogFlag("qsave", false);
  MenuBarLook& bar = GetMenuBarLook();
  const std::vector<MenuBarButton> bar_before = bar.buttons;
  const struct {
    const char* action;
    std::vector<std::string> enabled;
  } cases[] = {{"qsave", {"qload", "load"}}, {"bookmark", {"load"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    ClearMessageButtons();
    bar.buttons.clear();
    for (const char* name : {"qload", "load", "config"}) {
      MessageWindowButton window_button;
      window_button.name = name;
      window_button.enabled = 0;
      GetMessageWindowState().buttons.push_back(window_button);
      MenuBarButton button;
      button.actionId = name;
      button.enabled = false;
      bar.buttons.push_back(button);
    }
    const std::string record = std::string("line of ") + c.action;
    ReadFlags::MarkRead("scenario/ch1", record);
    const InAStory story(m_scenario.get());
    m_engine->OnMessageWindowAction(c.action);

    std::vector<std::uint64_t> saved;
    ASSERT_TRUE(LoadReadFlags(&saved));
    EXPECT_NE(std::find(saved.begin(), saved.end(), ReadFlags::Key("scenario/ch1", record)), saved.end());
    for (std::size_t i = 0; i < bar.buttons.size(); ++i) {
      const std::string& name = bar.buttons[i].actionId;
      const bool on = std::find(c.enabled.begin(), c.enabled.end(), name) != c.enabled.end();
      EXPECT_EQ(GetMessageWindowState().buttons[i].enabled != 0, on) << name;
      EXPECT_EQ(bar.buttons[i].enabled, on) << name;
    }
  }
  bar.buttons = bar_before;
  ClearMessageButtons();
  ClearSaveSeriesForTests();
}

// The quick save's confirmation shows the newest quick save of its series;
// the dialog takes the slot and leaves none behind for the next question.
TEST_F(ActionTest, QuickSaveConfirmationShowsTheQuickSaveSlot) {
  SetMaxSaveSlots(20);
  SetSaveSeries("quicksave", 3, 2);
  ASSERT_TRUE(EnsureSaveFolderExists());
  std::vector<int> slots;
  SetConfirmDialogHookForTests([&slots](const std::string& kind, const std::string& key, int slot) {
    EXPECT_EQ(kind, "save");
    EXPECT_EQ(key, "qsave");
    slots.push_back(slot);
    return true;
  });
  m_scenario->scriptPath = "scenario/ch1";
  m_engine->OnMessageWindowAction("qsave");
  m_engine->OnMessageWindowAction("qsave");
  m_scenario->scriptPath.clear();
  SetConfirmDialogHookForTests(nullptr);
  EXPECT_EQ(slots, (std::vector<int>{-1, 3}));
  EXPECT_EQ(GetConfirmDialogContext().slot, -1);
  ClearSaveSeriesForTests();
}

// A confirmed overwrite holds the menu's actions that arrive while its slot
// is written (here in the pump after the question): they run in the order
// they came once the run makes a call that is not one of a slot save's, or
// ends; a refused question holds nothing, and at most 16 wait. Under a quit
// the save's calls still write, and the run's other calls do not run.
TEST_F(ActionTest, MenuActionsWaitForTheConfirmedSlotSaveAndRunInOrder) {
  SetMaxSaveSlots(20);
  ASSERT_TRUE(EnsureSaveFolderExists());
  m_engine->menuHandlers["a"] = "// @torvex\nDebug.a(SaveSlot.load(1, \"k\"));";
  m_engine->menuHandlers["b"] = "// @torvex\nDebug.b(SaveSlot.load(1, \"k\"));";
  bool answer = true;
  int posted = 1;
  SetConfirmDialogHookForTests([&](const std::string& kind, const std::string&, int slot) {
    EXPECT_EQ(kind, "overwrite");
    EXPECT_EQ(slot, 1);
    PostToPump([this, posted] {
      for (int i = 0; i < posted; ++i) {
        m_engine->OnMenuAction("b");
        m_engine->OnMenuAction("a");
      }
    });
    return answer;
  });
  const std::string ask = "// @torvex\nConfirm.showSlot(\"overwrite\", 1);\n";
  struct Row {
    std::string script;
    bool yes;
    int posted;
    std::vector<std::string> calls;
  };
  const Row rows[] = {
      {ask + "SaveSlot.save(1, \"k\", \"one\");\n", true, 1, {"b(one)", "a(one)"}},
      {ask + "SaveSlot.save(1, \"k\", \"two\");\nDebug.next();\nSaveSlot.save(1, \"k\", \"three\");\n", true, 1,
       {"b(two)", "a(two)", "next()"}},
      {ask + "SaveSlot.save(1, \"k\", \"four\");\n", false, 1, {"b(three)", "a(three)"}},
      {ask + "SaveSlot.save(1, \"k\", \"five\");\n", true, 9,
       {"b(five)", "a(five)", "b(five)", "a(five)", "b(five)", "a(five)", "b(five)", "a(five)", "b(five)", "a(five)",
        "b(five)", "a(five)", "b(five)", "a(five)", "b(five)", "a(five)"}},
      // Calls of other kinds before the save (a log line, a variable set)
      // keep the hold: the actions see the slot's new keys.
      {ask + "Debug.first();\nSystem.setVarInt(\"x\", 1);\nSaveSlot.save(1, \"k\", \"seven\");\nDebug.last();\n",
       true, 1, {"first()", "b(seven)", "a(seven)", "last()"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    answer = row.yes;
    posted = row.posted;
    m_calls.clear();
    std::string result;
    EXPECT_TRUE(m_engine->ExecuteScript(row.script, result)) << result;
    EXPECT_EQ(m_calls, row.calls);
  }
  // A quit asked for between the calls is carried out: the save is
  // written and the kept actions are dropped.
  answer = true;
  posted = 1;
  m_calls.clear();
  std::string quit_result;
  EXPECT_TRUE(m_engine->ExecuteScript(ask + "if (true) {\n  Debug.requestQuit();\n  SaveSlot.save(1, \"k\", \"eight\");\n}\n",
                                      quit_result));
  ClearQuitRequest();
  EXPECT_EQ(m_calls, std::vector<std::string>{"requestQuit()"});
  EXPECT_EQ(GetSaveSlotValue(1, "k"), "eight");
  SetConfirmDialogHookForTests(nullptr);
  m_calls.clear();
  std::string result;
  EXPECT_TRUE(m_engine->ExecuteScript(
      "// @torvex\nif (true) {\n  Debug.requestQuit();\n  SaveSlot.save(1, \"k\", \"six\");\n  Debug.after();\n}\n",
      result));
  ClearQuitRequest();
  EXPECT_EQ(m_calls, std::vector<std::string>{"requestQuit()"});
  EXPECT_EQ(GetSaveSlotValue(1, "k"), "six");
  ClearSaveSeriesForTests();
}

// A slot picked on the save screen is the player's word for its save: a
// quit that comes after the pick (SIGTERM, a lost display) lets the save
// menu's run go on past its statements and loop turns to the slot's calls,
// which write. A call the quit passes over on the way (the overwrite
// question of a used slot, never asked) keeps the slot as it was; so does
// a pick outside the save menu, a "pick:" close, and a loop that never gets
// to the save (stopped by the quit a second later). After the question's
// yes the save goes on as behind any yes. Debug.pick stands for the
// screen's pick, Debug.quit for SIGTERM.
TEST_F(ActionTest, APickedSlotIsWrittenUnderAQuitWhenTheRunGoesOnToItsSave) {
  SetMaxSaveSlots(20);
  ASSERT_TRUE(EnsureSaveFolderExists());
  StartDiagLog();
  RegisterApiObject("Debug", [this](SystemScriptEngine&, const SimpleScript::Call& call, std::string& result) {
    m_calls.push_back(call.method);
    if (call.method == "pick") m_engine->OnScreenPicked(call.args.empty() ? "" : call.args[0].text);
    if (call.method == "quit") PostQuit(0);
    result = "ok";
    return true;
  });
  SetConfirmDialogHookForTests([](const std::string&, const std::string&, int) { return true; });
  const std::string on_to_save =
      "Debug.quit();\nvar n = 0;\nfor (var i = 0; i < 2; i++) { n = n + 1; }\nif (n == 2) {\n"
      "  SaveSlot.save(1, \"k\", \"written\");\n}\nDebug.after();\n";
  struct Row {
    const char* file;
    std::string script;
    bool written;
    std::vector<std::string> calls;
  };
  const Row rows[] = {
      {"system/SaveMenu", "Debug.pick(\"slot:1\");\n" + on_to_save, true, {"pick", "quit"}},
      {"system/SaveMenu",
       "Debug.pick(\"slot:1\");\nif (true) {\n  Debug.quit();\n  Confirm.showSlot(\"overwrite\", 1);\n"
       "  SaveSlot.save(1, \"k\", \"written\");\n}\n",
       false, {"pick", "quit"}},
      {"system/LoadMenu", "Debug.pick(\"slot:1\");\n" + on_to_save, false, {"pick", "quit"}},
      {"system/SaveMenu", "Debug.pick(\"pick:close\");\n" + on_to_save, false, {"pick", "quit"}},
      {"system/SaveMenu",
       "Debug.pick(\"slot:1\");\nDebug.quit();\nwhile (true) {}\nSaveSlot.save(1, \"k\", \"written\");\n", false,
       {"pick", "quit"}},
      {"system/SaveMenu",
       "Debug.pick(\"slot:1\");\nConfirm.showSlot(\"overwrite\", 1);\nif (true) {\n  Debug.quit();\n"
       "  Debug.log();\n  SaveSlot.save(1, \"k\", \"written\");\n}\n",
       true, {"pick", "quit"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.script);
    Write(std::string("script/") + row.file + ".txt", "// @torvex\n" + row.script);
    ASSERT_TRUE(SetSaveSlotValue(1, "k", "old"));
    m_calls.clear();
    std::string result;
    m_engine->ExecFile(row.file, result);
    ClearQuit();
    ClearQuitRequest();
    EXPECT_EQ(GetSaveSlotValue(1, "k"), row.written ? "written" : "old");
    EXPECT_EQ(m_calls, row.calls);
  }
  const std::string diag = ReadDiagLog();
  EXPECT_NE(diag.find("[メニュー] 終わりの求めで Confirm.showSlot を飛ばしたので、選んだスロットには書きません"),
            std::string::npos);
  EXPECT_NE(diag.find("[Script] 終わりの求めでループを止めました: system/SaveMenu.txt 4 行目"), std::string::npos);
  SetConfirmDialogHookForTests(nullptr);
  ClearSaveSeriesForTests();
}

// A menu action that comes once the program is to end (the quit asked for,
// its end under way) is dropped, and told: a load run now would start the
// game again under the quit.
TEST_F(ActionTest, AMenuActionAfterAQuitIsDroppedWithALine) {
  StartDiagLog();
  m_engine->menuHandlers["game.qload"] = "// @torvex\nDebug.load();";
  PostQuit(0);
  m_engine->OnMenuAction("game.qload");
  ClearQuit();
  EXPECT_TRUE(m_calls.empty());
  EXPECT_NE(ReadDiagLog().find("[メニュー] 終わりの求めがあるので動かしません id=game.qload"), std::string::npos);
  m_engine->OnMenuAction("game.qload");
  EXPECT_EQ(m_calls, std::vector<std::string>{"load()"});
}

}  // namespace
}  // namespace torvex::testing
