#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/module.h"
#include "platform/text.h"
#include "runtime/api/host/scene_checkpoints.h"
#include "runtime/plugins/genre_plugin_loader.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/plugins/plugin_unload.h"
#include "runtime/save/host/screen_visual_host.h"
#include "runtime/save/visual/visual_state.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/save/slots/save_hooks.h"
#include "runtime/scenario/scenario_ui.h"
#include "runtime/scenario/var_snapshot.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/text/bg_movie.h"
#include "runtime/text/message_window.h"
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

// A scenario run writes its steps to the debug log in the order it takes
// them.
TEST_F(ScenarioTest, ARunLogsItsStepsInOrder) {
  Write("script/scenario/a.txt", "setvar a 1");
  DebugCapture log;
  std::string result;
  EXPECT_TRUE(m_engine->ExecuteString("System.jumpScenario(\"scenario/a\")", result)) << result;
  ClearQuitRequest();
  const std::string text = log.Text();
  std::size_t at = 0;
  for (const char* line : {"[シナリオ] System.jumpScenario リクエスト: scenario/a",
                           "[シナリオ] System.jumpScenario 読み込み完了: scenario/a.txt (10 バイト)",
                           "[シナリオ] System.jumpScenario BindShowText(true)、HideImage()、実行開始",
                           "[シナリオ] System.jumpScenario 終了要求フラグリセット完了",
                           "[シナリオ] System.jumpScenario BindShowText(true) + MenuBar mode check",
                           "[Scenario] System.jumpScenario clearing all layers before scenario start...",
                           "[Scenario] System.jumpScenario Execute done ok=1"}) {
    at = text.find(line, at);
    ASSERT_NE(at, std::string::npos) << "missing in order: " << line << "\n" << text;
  }
}

// The visual state of a quick load, once the scenario puts it back, is
// followed by the roguelike genre's quick-load entry (the stand-in genre
// library of tests/plugins logs its calls); the state of any other load is
// not.
TEST_F(ScenarioTest, AQuickLoadsRestoreIsToldToTheRoguelikeGenre) {
  namespace fs = std::filesystem;
  ResetPluginRegistryForTest();
  ResetGenrePluginStateForTest();
  SetPluginExeFolderForTest(m_dir);
  fs::create_directories(m_dir + "/DLL");
  fs::copy_file(TORVEX_GENRE_TEST_OK, m_dir + "/DLL/" + MapLibraryFileName("kasgenre2d.dll"),
                fs::copy_options::overwrite_existing);
  ASSERT_NE(LoadGenrePlugin(), nullptr);
  const auto take_log = reinterpret_cast<const char* (*)()>(
      GetProcAddressSafe(PluginRegistry::Instance().modules["kasgenre2d.dll"], "GenreTest_TakeLog"));
  ASSERT_NE(take_log, nullptr);
  take_log();
  Write("script/scenario/q.txt", "setvar ran 1");
  ScenarioRunState& run = GetScenarioRunState();
  for (const bool quick : {true, false}) {
    SCOPED_TRACE(quick ? "quick load" : "other load");
    run.pendingVisualState = VisualState::Serialize();
    run.quickLoadRestore = quick;
    std::string result;
    EXPECT_TRUE(m_engine->ExecuteString("System.loadScenario(\"scenario/q\")", result)) << result;
    ClearQuitRequest();
    const std::string log = take_log();
    EXPECT_EQ(log.find("Dungeon.20 0\n") != std::string::npos, quick) << log;
    EXPECT_FALSE(run.quickLoadRestore);
  }
  RunPluginUnloadHooks();
  ResetGenrePluginStateForTest();
  ResetPluginRegistryForTest();
  SetPluginExeFolderForTest("");
}

// A load hands its saved screen to the story it starts: the scenes of the
// play before it are no longer there to go back to, and the loaded story's
// first scene is the first of its history. A story's own jump to another
// file keeps them.
TEST_F(ScenarioTest, ALoadedPlayGoesBackOnlyThroughItsOwnScenes) {
  Write("script/scenario/q.txt", "setvar ran 1");
  ScenarioRunState& run = GetScenarioRunState();
  for (const bool load : {false, true}) {
    SCOPED_TRACE(load ? "a load" : "a jump");
    SceneCheckpoints::Clear();
    for (std::uint64_t i = 1; i <= 3; ++i) {
      SceneCheckpoint c;
      c.scriptPath = "scenario/before.txt";
      c.index = i;
      SceneCheckpoints::Record(c);
    }
    if (load) run.pendingVisualState = VisualState::Serialize();
    DebugCapture log;
    std::string result;
    EXPECT_TRUE(m_engine->ExecuteString("System.jumpScenario(\"scenario/q\")", result)) << result;
    ClearQuitRequest();
    EXPECT_EQ(Var(*m_scenario, "ran"), 1);
    // The story's first scene, counted on the history it joins.
    const std::string text = log.Text();
    const std::size_t at = text.find("label=\"\" index=0 visual=");
    ASSERT_NE(at, std::string::npos) << text;
    const std::string line = text.substr(at, text.find('\n', at) - at);
    EXPECT_NE(line.find(load ? "(計1)" : "(計4)"), std::string::npos) << line;
  }
  SceneCheckpoints::Clear();
}

// A load whose saved screen plays a background movie has the movie library
// loaded on a worker before its fade, so that the restored movie's start
// finds it mapped; a saved screen without one loads nothing.
TEST_F(ScenarioTest, ALoadOfAScreenWithABackgroundMovieLoadsTheMovieLibraryBeforeItsFade) {
  namespace fs = std::filesystem;
  fs::create_directories(m_dir + "/DLL");
  fs::copy_file(TORVEX_GENRE_TEST_OK, m_dir + "/DLL/" + MapLibraryFileName("txmovie.dll"),
                fs::copy_options::overwrite_existing);
  SetVisualStateHost(&GetScreenVisualStateHost());
  const auto saved = [](const std::string& movie) {
    GetBgMovie().movieName = movie;  // the request alone: nothing starts
    GetBgMovie().layer = 0;
    std::vector<std::uint8_t> blob = VisualState::Serialize();
    GetBgMovie().movieName.clear();
    return blob;
  };
  const std::vector<std::uint8_t> with_movie = saved("movie/pages");
  const std::vector<std::uint8_t> without = saved("");
  SetVisualStateHost(nullptr);
  ScenarioRunState& run = GetScenarioRunState();
  const int fade_out = std::exchange(run.loadFadeOutMs, 0), hold = std::exchange(run.loadFadeHoldMs, 0);
  for (const bool movie : {false, true}) {
    SCOPED_TRACE(movie ? "with a movie" : "without");
    ResetPluginRegistryForTest();
    SetPluginExeFolderForTest(m_dir);
    SetPluginAllowList({"txmovie"});
    DebugCapture log;
    RunLoadFade(movie ? with_movie : without);
    EXPECT_EQ(log.Contains("[プラグイン] txmovie.dll を先に読み込み始めた"), movie);
  }
  run.loadFadeOutMs = fade_out;
  run.loadFadeHoldMs = hold;
  run.loadFadeDone = false;
  ResetPluginRegistryForTest();
  SetPluginExeFolderForTest("");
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

std::size_t CountOf(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// The click wait of each text line runs this (in place of waiting).
std::function<void()> g_on_click;
void ClickHook() {
  if (g_on_click) g_on_click();
}

// Save files under the test folder and the click wait replaced.
class QuitSaveTest : public ScenarioTest {
 protected:
  void SetUp() override {
    ScenarioTest::SetUp();
    m_ops = DefaultScenarioUiOps();
    m_ops.clickWait = &ClickHook;
    SetScenarioUiOpsForTesting(&m_ops);
  }
  void TearDown() override {
    g_on_click = nullptr;
    SetScenarioUiOpsForTesting(nullptr);
    GetScenarioRunState().suspendRequested = 0;
    ScenarioTest::TearDown();
  }
  ScenarioUiOps m_ops{};
};

// A quit in mid-story writes the resume point, and with the suspend choice
// the suspend file at the same position; a reload writes only the suspend.
TEST_F(QuitSaveTest, QuitInMidStoryWritesResumeAndSuspend) {
  Write("script/scenario/q.txt", "*s\nsetvar a 1\n少し話します。\nsetvar never 1");
  for (const bool reload : {false, true}) {
    RemoveFile(GetQuickResumePath());
    RemoveFile(GetSuspendPath());
    g_on_click = [reload] {
      RequestQuit();
      GetScenarioRunState().suspendRequested = 1;
      if (reload) MarkPendingReload();
    };
    ClearQuitRequest();
    std::string result;
    EXPECT_TRUE(m_engine->ExecuteString("System.loadScenario(\"scenario/q\")", result)) << result;
    EXPECT_EQ(Var(*m_scenario, "never"), -1);
    EXPECT_EQ(GetScenarioRunState().suspendRequested.load(), 0);
    EXPECT_EQ(GetScenarioRunState().pendingReload.load(), 0);
    // The click wait writes its own resume point; the quit save logs its own.
    EXPECT_EQ(CountOf(ReadDebugLog(), "中断位置"), 1u) << reload;
    ResumeState resume, suspend;
    ASSERT_TRUE(LoadQuickResume(&resume));
    ASSERT_TRUE(LoadSuspend(&suspend)) << reload;
    EXPECT_EQ(suspend.scriptPath, "scenario/q.txt");
    EXPECT_EQ(suspend.label, "s");
    EXPECT_EQ(suspend.variables.at("a"), 1);
    EXPECT_EQ(suspend.variables.count("never"), 0u);
    if (!reload) {
      EXPECT_EQ(resume.scriptPath, suspend.scriptPath);
      EXPECT_EQ(resume.lineIndex, suspend.lineIndex);
    }
  }
}

// A screen put back by a load whose story never ran leaves no line behind:
// the next story starts with an empty message window, not with that load's
// line.
TEST_F(QuitSaveTest, ANewStoryDoesNotShowTheLineOfALoadThatNeverRan) {
  Write("script/scenario/n.txt", "select 始める go\n*go\nsetvar a 1");
  static std::string shown;
  shown = "(no choice)";
  m_ops.showSelect = [] {
    shown = GetDisplayedMessageText();
    return std::string();
  };
  ResumeTextRecord& left = GetResumeTextRecord();
  left.Reset();
  left.message_text = "前のセーブの台詞";
  ClearMessageWindow();
  std::string result;
  EXPECT_TRUE(m_engine->ExecuteString("System.loadScenario(\"scenario/n\")", result)) << result;
  ClearQuitRequest();
  EXPECT_EQ(Var(*m_scenario, "a"), 1);
  EXPECT_EQ(shown, "");
}

// The debug tools' direct jump works only inside a run and inside the
// script folder; the running file stops and the target runs.
TEST_F(QuitSaveTest, DirectJumpFromAnAbsolutePath) {
  Write("script/scenario/a.txt", "言います。\nsetvar a_after 1");
  Write("script/scenario/b.txt", "*go\nsetvar b 1");
  const std::u16string target = Utf8ToWide(m_dir + "/script/scenario/b.txt");
  EXPECT_FALSE(Torvex_JumpScenarioFromAbsPath(target, "go")) << "no run";
  bool jumped = false;
  g_on_click = [&] {
    if (!jumped) jumped = Torvex_JumpScenarioFromAbsPath(target, "*go");
    EXPECT_FALSE(Torvex_JumpScenarioFromAbsPath(Utf8ToWide(m_dir + "/other/b.txt"), ""));
  };
  std::string result;
  EXPECT_TRUE(m_engine->ExecuteString("System.loadScenario(\"scenario/a\")", result)) << result;
  EXPECT_TRUE(jumped);
  EXPECT_EQ(Var(*m_scenario, "a_after"), -1);
  EXPECT_EQ(Var(*m_scenario, "b"), 1);
  EXPECT_EQ(ReadDebugLog().find("中断位置"), std::string::npos) << "a reload has no quit save";
}

// The save and load menus capture the save thumbnail once, only during a
// scenario and only when the message window has not taken it already.
TEST_F(ScenarioTest, SaveMenuTakesTheThumbnailOnce) {
  int captures = 0;
  SaveServiceHooks hooks;
  hooks.readFrame = [&captures](std::uint32_t, const std::function<void(const ShownFramePixels&)>& use) {
    ++captures;
    const std::uint8_t pixel[4] = {};
    use(ShownFramePixels{pixel, 1, 1, 4, false});
    return true;
  };
  SetSaveServiceHooks(hooks);
  Write("script/system/SaveMenu.txt", "Scripts.execStorage(\"system/LoadMenu\");");
  Write("script/system/LoadMenu.txt", "Rec.menu();");
  struct Case {
    int depth;
    bool taken;
    int captures;
  } cases[] = {{1, false, 1}, {0, false, 0}, {1, true, 0}};
  ScenarioRunState& run = GetScenarioRunState();
  for (const Case& c : cases) {
    captures = 0;
    run.scenarioRunDepth = c.depth;
    run.saveThumbnailTaken = c.taken;
    std::string result;
    EXPECT_TRUE(m_engine->ExecFile("system/SaveMenu", result)) << result;
    EXPECT_EQ(captures, c.captures) << c.depth << c.taken;
    EXPECT_FALSE(run.saveThumbnailTaken);
  }
  run.scenarioRunDepth = 0;
  SetSaveServiceHooks(SaveServiceHooks{});
  EXPECT_EQ(m_calls.size(), 3u);
}

}  // namespace
}  // namespace torvex::testing
