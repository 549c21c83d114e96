// Restore after a load: resuming an edited scenario at the same command,
// the choice list rebuilt, the display journals replayed, and the message
// text mapped from a save of another language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "runtime/text/message_window.h"
#include "runtime/api/api_host_settings.h"
#include "runtime/app/subsystem_list.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/core/localization.h"
#include "runtime/core/run_mode.h"
#include "runtime/game2d/state/game_state.h"
#include "runtime/save/read_flags.h"
#include "runtime/render/cutin_filter_state.h"
#include "runtime/save/visual/visual_state.h"
#include "runtime/scenario/display_journal.h"
#include "runtime/scenario/novel_text.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/service_calls.h"
#include "runtime/scenario/scenario_macros.h"
#include "runtime/scenario/scenario_restore.h"
#include "runtime/scenario/scenario_ui.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/text/choice_settings.h"

namespace torvex {
namespace {

// A save taken while a line or a choice waits.
struct SavePoint {
  // False until Save runs, so a test can assert that its first run reached the save point before
  // it reads the other fields.
  bool taken = false;
  ScenarioVarMap variables;
  // The place of the waiting command itself, not of the one after it. Labels count as commands, so
  // in a script that starts with *top the first message has index 1.
  std::size_t index = 0;
  std::string label;
};

// What one run shows, plus the switches that tell it when to save. The lambdas in RecordingOps
// capture nothing and reach this through g_rec. Tests replace it with a fresh Recorder between
// runs and must then set engine again, because Save reads through that pointer.
struct Recorder {
  ScenarioScriptEngine* engine = nullptr;
  std::string saveAtText;  ///< save and quit when this line shows
  bool saveAtChoice = false;
  SavePoint save;
  std::vector<std::string> texts;
  std::vector<SelectItem> items;
  // One copy of items per call to showSelect, so its size tells how often a list was put on
  // screen.
  std::vector<std::vector<SelectItem>> shown;
};
Recorder* g_rec = nullptr;

// Copies the variables, index and label by value while the line or choice is still waiting, then
// asks for the quit that stops the run there. The quit request outlives the run, so a test must
// clear it before it runs the engine again.
void Save() {
  g_rec->save = SavePoint{true, g_rec->engine->variables, g_rec->engine->currentIndex, g_rec->engine->currentLabel};
  RequestQuit();
}

// Starts from the default operations and replaces those that would show, wait or write a save. The
// replacements answer at once, so a run goes through without input.
ScenarioUiOps RecordingOps() {
  ScenarioUiOps ops = DefaultScenarioUiOps();
  ops.clearSelect = [] { g_rec->items.clear(); };
  ops.appendSelectItem = [](const SelectItem& item) { g_rec->items.push_back(item); };
  ops.setSelectItemReadByLabel = [](const std::string&, bool) {};
  ops.showSelect = [] {
    // Pushed as a copy, since the next clearSelect empties items.
    g_rec->shown.push_back(g_rec->items);
    if (g_rec->saveAtChoice) Save();
    // An empty answer stands for no pick. Tests that reach a choice set saveAtChoice, so the run
    // quits here and does not go on with that answer.
    return std::string();
  };
  ops.selectWasTimedOut = [] { return false; };
  ops.showText = [](const std::string& text) {
    g_rec->texts.push_back(text);
    return true;
  };
  ops.setMessageButtonEnabled = [](const std::string&, bool) {};
  ops.saveQuickResume = [](const std::string&, const std::string&, const ScenarioVarMap&, std::size_t) {};
  ops.saveSeries = [](const std::string&, const std::string&, const std::string&, const ScenarioVarMap&,
                      std::size_t) {};
  ops.clickWait = [] {
    // back() needs at least one text. showText has pushed the line by the time its click wait
    // comes, and an empty saveAtText ends the test before back() is called.
    if (!g_rec->saveAtText.empty() && g_rec->texts.back() == g_rec->saveAtText) Save();
  };
  return ops;
}

// Owns the operations, the recorder and the engine for one test. Much of what restoring touches is
// process-wide, so both SetUp and TearDown put it back; a test that changes further shared state
// has to add it there or undo it itself.
class RestoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearRestoreRecords();  // tests before may have run commands that record
    ResetMacrosForTesting();
    ClearQuitRequest();
    SetRunMode("debug");
    ReadFlags::Set().clear();
    SetTextSpeed(0);  // text shows at once
    m_ops = RecordingOps();
    m_rec.engine = &m_engine;
    // Set before the operations are installed, because each recording lambda follows g_rec without
    // a null check. TearDown goes the other way round: operations out first, then the pointer.
    g_rec = &m_rec;
    // The address of the member is handed over, so m_ops has to stay alive until TearDown passes
    // nullptr.
    SetScenarioUiOpsForTesting(&m_ops);
    m_engine.scriptPath = "scenario/restore.txt";
  }
  void TearDown() override {
    SetScenarioUiOpsForTesting(nullptr);
    g_rec = nullptr;
    ClearQuitRequest();
    ReadFlags::Set().clear();
    GetChoiceSettings().reevaluateOnLoad = false;
    ClearRestoreRecords();
    ClearBacklog();
    ClearNameBoxText();
    ClearMessageWindow();
    SetOverlayDirSetting("");
    GetLocalization().SetLanguage("");
    ResetRunModeForTests();
    ResetMacrosForTesting();
  }
  // What a run recorded for the next save, as at a start.
  static void ClearRestoreRecords() {
    // Assigning a fresh value resets the whole record, the pending part and its flag as well as
    // the live part, so nothing waiting for a replay reaches the next test.
    GetAnimeMotionState() = AnimeMotionState{};
    GetFxRecordState() = FxRecordState{};
    GetSceneTransitionState() = SceneTransitionState{};
    GetResumeTextRecord() = ResumeTextRecord{};
  }
  ScenarioUiOps m_ops{};
  Recorder m_rec;
  ScenarioScriptEngine m_engine;
};

// Saved at index 2, since *top is 0 and message A is 1. In the edited script bg is 0, New 1, *top
// 2, Z 3, A 4 and B 5, so the resume has to move from 2 to 5. Keeping the old index would land on
// the label.
TEST_F(RestoreTest, ResumeLandsOnTheSameMessageAfterLinesWereInserted) {
  m_rec.saveAtText = "B";
  std::string errors;
  m_engine.Execute("*top\nmessage A\nmessage B\nmessage C\n", errors);
  ASSERT_TRUE(m_rec.save.taken);
  const SavePoint save = m_rec.save;
  EXPECT_EQ(save.index, 2u);
  ClearQuitRequest();
  // The fresh recorder has an empty saveAtText, so the resumed run does not save and quit at B
  // again, and texts holds only what this run shows.
  m_rec = Recorder{};
  m_rec.engine = &m_engine;
  m_engine.ReceiveVarSnapshot(save.label, save.variables, save.index, 0);
  DebugCapture log;
  m_engine.Execute("bg 0 room\nmessage New\n*top\nmessage Z\nmessage A\nmessage B\nmessage C\n", errors);
  ASSERT_FALSE(m_rec.texts.empty());
  EXPECT_EQ(m_rec.texts.front(), "B");
  EXPECT_TRUE(log.Contains("[シナリオ実行] 再開位置の照合: found 保存 2 → 5")) << log.Text();
}

// Both edited scripts put a bg line in front, so the saved index no longer fits. In the first the
// entries are unchanged and the recorded list is used. In the second Yes became Sure, the record
// no longer matches, and the list is built again from select_clear, which is command 3 after bg,
// *top and the message.
TEST_F(RestoreTest, ChoiceListIsRebuiltFromFingerprintsOrFromTheBlockStart) {
  const std::string v1 = "*top\nmessage A\nselect_clear\nselect_add Yes *y\nselect_add No *n\nselect_show\n*y\n*n\n";
  m_rec.saveAtChoice = true;
  std::string errors;
  m_engine.Execute(v1, errors);
  ASSERT_TRUE(m_rec.save.taken);
  const SavePoint save = m_rec.save;
  // The record of the list travels inside the saved variables under __resume. names, so handing
  // the variables to ReceiveVarSnapshot brings it back too. The 2 here matches the two select_add
  // lines.
  EXPECT_EQ(save.variables.at("__resume.chn"), 2);

  struct Case {
    std::string scenario;
    std::string log;
    std::string first;
  } cases[] = {
      {"bg 0 x\n" + v1, "[シナリオ実行] 選択肢の一覧を控えから積み直し: 2 行", "Yes"},
      {"bg 0 x\n*top\nmessage A\nselect_clear\nselect_add Sure *y\nselect_add No *n\nselect_show\n*y\n*n\n",
       "[シナリオ実行] 選択肢の一覧を行 3 から積み直し（控えなし）", "Sure"},
  };
  for (const Case& c : cases) {
    ClearQuitRequest();
    m_rec = Recorder{};
    m_rec.engine = &m_engine;
    // Makes the resumed run quit as soon as the list is shown, so exactly one list is recorded per
    // case.
    m_rec.saveAtChoice = true;
    m_engine.ReceiveVarSnapshot(save.label, save.variables, save.index, 0);
    DebugCapture log;
    m_engine.Execute(c.scenario, errors);
    EXPECT_TRUE(log.Contains(c.log)) << log.Text();
    ASSERT_EQ(m_rec.shown.size(), 1u) << c.scenario;
    ASSERT_EQ(m_rec.shown[0].size(), 2u) << "the list is shown once, rebuilt, not doubled";
    EXPECT_EQ(m_rec.shown[0][0].text, c.first);
    EXPECT_EQ(m_rec.shown[0][1].text, "No");
  }
}

// A save at a choice whose entries hang on a game variable read by gs_get
// just before the list, loaded after the variable changed: with the
// script's Select.setReevaluateOnLoad on the list is worked out from
// today's value, with it off the recorded list comes back.
TEST_F(RestoreTest, ReevaluateOnLoadFromTheScriptRebuildsAConditionalListFromTodaysValues) {
  // gs_get puts the game's gold into the scenario variable g, which the block then tests. With 150
  // the test g >= 100 holds and Buy is added; with 50 it fails and only Leave remains.
  const std::string scenario =
      "*top\nmessage A\ngs_get gold g\nselect_clear\nif_block \"g >= 100\"\nselect_add Buy *buy\n"
      "endif_block\nselect_add Leave *leave\nselect_show\n*buy\n*leave\n";
  m_engine.SetModules(&TorvexSubsystemModules());
  GameState::Instance().Clear();
  GameState::Instance().SetInteger("gold", 150);
  m_rec.saveAtChoice = true;
  std::string errors;
  m_engine.Execute(scenario, errors);
  ASSERT_TRUE(m_rec.save.taken) << errors;
  ASSERT_EQ(m_rec.shown.size(), 1u);
  ASSERT_EQ(m_rec.shown[0].size(), 2u) << "150 gold: both entries";
  const SavePoint save = m_rec.save;
  GameState::Instance().SetInteger("gold", 50);  // spent after the save

  struct Case {
    const char* call;
    std::vector<std::string> list;
    std::string log;
  } cases[] = {
      {"Select.setReevaluateOnLoad(1)", {"Leave"}, "[シナリオ実行] 選択肢の一覧を今の値で決め直した: 行 3 から（ゲートの行 1）"},
      {"Select.setReevaluateOnLoad(0)", {"Buy", "Leave"}, "[シナリオ実行] 選択肢の一覧を控えから積み直し: 2 行"},
  };
  // Lives across both cases, so the setting is changed through the script call that a game would
  // use and not by writing to the choice settings directly.
  SystemScriptEngine system;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    ClearQuitRequest();  // the save above ended its run with one
    std::string answer;
    // Has to come before Execute, because the resume inside that run is what reads the setting. On
    // failure the answer is printed with the assertion.
    ASSERT_TRUE(system.ExecuteString(c.call, answer)) << answer;
    m_rec = Recorder{};
    m_rec.engine = &m_engine;
    m_rec.saveAtChoice = true;
    // Both cases load the same save, made with 150 gold, while the game now holds 50. The
    // difference between the two lists therefore comes from the setting alone.
    m_engine.ReceiveVarSnapshot(save.label, save.variables, save.index, 0);
    DebugCapture log;
    m_engine.Execute(scenario, errors);
    EXPECT_TRUE(log.Contains(c.log)) << log.Text();
    ASSERT_EQ(m_rec.shown.size(), 1u);
    std::vector<std::string> texts;
    for (const SelectItem& item : m_rec.shown[0]) texts.push_back(item.text);
    EXPECT_EQ(texts, c.list);
  }
  // The game state is a singleton that TearDown does not reset, so the test empties it here.
  GameState::Instance().Clear();
}

// With index 0 no command lies before the resume point, so the select_add at index 0 must not be
// run into the list. The stale entry and the stale target put in by hand have to go all the same.
TEST_F(RestoreTest, ResumeAtZeroStillEmptiesTheChoiceList) {
  m_rec.items = {SelectItem{}};
  m_engine.choiceTargets["x"] = "y";
  m_engine.calls = ParseScenarioText("select_add A a\nmessage x\n");
  m_engine.RebuildChoiceLists(0, true);
  EXPECT_TRUE(m_rec.items.empty());
  EXPECT_TRUE(m_engine.choiceTargets.empty());
}

// Builds a recorded command whose arguments were all unquoted. flags runs parallel to args, with 1
// for a quoted argument, and is sized from e.args because args has been moved from by then.
RecordedCommand Entry(const std::string& name, std::vector<std::string> args) {
  RecordedCommand e;
  e.name = name;
  e.args = std::move(args);
  e.flags.assign(e.args.size(), 0);
  return e;
}

// An instance gets a new number each time it is created, so follow-up commands that were recorded
// with the old one must be rewritten during the replay. Here 3 becomes 5, both in saved_id and in
// the first argument of animepos.
TEST_F(RestoreTest, ModelReplayGivesFollowUpsTheNewInstanceId) {
  AnimeMotionState& models = GetAnimeMotionState();
  // As recorded before the save: create answered 3, then a move of 3.
  RecordModelCommand(models.live, Entry("animecreate", {"hero", "h"}), 0, 3);
  RecordModelCommand(models.live, Entry("animepos", {"3", "100", "200"}), 3, 0);
  RecordModelCommand(models.live, Entry("animepos", {"3", "110", "200"}), 3, 0);
  ASSERT_EQ(models.live.instances.size(), 1u);
  ASSERT_EQ(models.live.instances[0].follow_ups.size(), 1u) << "one follow-up per key";
  // Imitates a load: what was recorded becomes the pending part and live starts empty. The replay
  // records again into live, which is what the checks below read.
  models.pending = models.live;
  models.pending_flag = true;
  models.live = AnimeMotionPart{};
  // The replayed create gives id 5; the model library answers in its place.
  SetServiceCallHookForTesting([](const std::string& call) -> std::optional<std::string> {
    // rfind with position 0 is a prefix test. Only the create call is answered with the new id 5;
    // any other service call gets a plain 1.
    return call.rfind("AnimeCreateInstance(", 0) == 0 ? "5" : "1";
  });
  DebugCapture log;
  m_engine.ReshowSavedModels();
  SetServiceCallHookForTesting(nullptr);
  EXPECT_TRUE(log.Contains("セーブのモデルを出し直す: モデル 0・インスタンス 1"));
  ASSERT_EQ(models.live.instances.size(), 1u);
  EXPECT_EQ(models.live.instances[0].saved_id, 5);
  ASSERT_EQ(models.live.instances[0].follow_ups.size(), 1u);
  // The later position 110 replaced 100 when it was recorded, so one move is replayed, now
  // addressed to instance 5.
  EXPECT_EQ(models.live.instances[0].follow_ups[0].command.args, (std::vector<std::string>{"5", "110", "200"}));
  EXPECT_FALSE(models.pending_flag);
}

// The pending records come from a save and could name any command. The replay runs a command only
// if it belongs to the family of its record, logs the name of one it turns down and goes on with
// the next, so animeload and fx_rect still run beside sysscript and setvar.
TEST_F(RestoreTest, ReplayRunsOnlyTheRecordedFamilies) {
  AnimeMotionState& models = GetAnimeMotionState();
  models.pending.loads = {Entry("sysscript", {"evil", "x"}), Entry("animeload", {"hero", "anime/hero"})};
  models.pending_flag = true;
  FxRecordState& fx = GetFxRecordState();
  fx.pending.items = {FxRecordedItem{"s", {Entry("fx_rect", {"s"}), Entry("setvar", {"s", "1"})}}};
  fx.pending_flag = true;
  SetServiceCallHookForTesting([](const std::string&) -> std::optional<std::string> { return "1"; });
  DebugCapture log;
  m_engine.ReshowSavedModels();
  m_engine.ReshowSavedShapeEffects();
  SetServiceCallHookForTesting(nullptr);
  EXPECT_TRUE(log.Contains("出し直せませんでした: sysscript")) << log.Text();
  EXPECT_TRUE(log.Contains("出し直せませんでした: setvar")) << log.Text();
  EXPECT_EQ(m_engine.variables.count("s"), 0u) << "a refused command is not run";
  ASSERT_EQ(models.live.loads.size(), 1u);
  EXPECT_EQ(models.live.loads[0].name, "animeload");
  ASSERT_EQ(fx.live.items.size(), 1u);
  // The shape item itself is kept, holding fx_rect alone, so the next save no longer carries the
  // refused command.
  EXPECT_EQ(fx.live.items[0].commands.size(), 1u);
}

// What a run records is what the next save writes: a command run by the
// scenario lands in the save's live record with its quoted flags.
TEST_F(RestoreTest, RunRecordsIntoTheSaveRecords) {
  std::string errors;
  // The shape and particle services answer in place of the missing owners.
  SetServiceCallHookForTesting([](const std::string&) -> std::optional<std::string> { return "1"; });
  m_engine.Execute("fx_rect \"box\" 1 2\nfx_anim box 3\nparticle_play slot=rain\n", errors);
  SetServiceCallHookForTesting(nullptr);
  const FxRecordPart& fx = GetFxRecordState().live;
  ASSERT_EQ(fx.items.size(), 1u);
  EXPECT_EQ(fx.items[0].name, "box");
  ASSERT_EQ(fx.items[0].commands.size(), 2u);
  // fx_rect was written with "box" in quotes and fx_anim with a bare box. Both fall under the one
  // item named box, in script order, and differ only in this flag.
  EXPECT_EQ(fx.items[0].commands[0].flags[0], 1);
  EXPECT_EQ(fx.items[0].commands[1].flags[0], 0);
  ASSERT_EQ(GetAnimeMotionState().live.slots.size(), 1u);
  EXPECT_EQ(GetAnimeMotionState().live.slots[0].name, "rain");
}

// The pending transition is used up even when its cover cannot be shown, so a failed attempt is
// logged once and is not tried again later.
TEST_F(RestoreTest, ResumeTakesThePendingSceneTransition) {
  SceneTransitionState& transition = GetSceneTransitionState();
  transition.pending = true;
  transition.pending_definition = "wipe";
  DebugCapture log;
  m_engine.ReshowSavedSceneTransition();
  EXPECT_FALSE(transition.pending);
  // No render core here: the cover's pictures cannot be made.
  EXPECT_TRUE(log.Contains("[画面遷移] セーブの覆いを戻せません: 画面遷移の絵を作れませんでした"));
}

// Checks how the records stay small: a repeated load is kept once, a newer command replaces the
// older one with the same key, and commands that undo something remove its record.
TEST_F(RestoreTest, RecordRules) {
  AnimeMotionPart live;
  RecordModelCommand(live, Entry("animeload", {"a"}), 0, 0);
  RecordModelCommand(live, Entry("animeload", {"a"}), 0, 0);
  EXPECT_EQ(live.loads.size(), 1u);
  RecordModelCommand(live, Entry("motioncreate", {"m"}), 0, 2);
  RecordModelCommand(live, Entry("motionparam", {"2", "eye", "1"}), 2, 0);
  RecordModelCommand(live, Entry("motionparam", {"2", "eye", "0"}), 2, 0);
  RecordModelCommand(live, Entry("motionparam", {"2", "mouth", "1"}), 2, 0);
  RecordModelCommand(live, Entry("motionmotion", {"2", "idle"}), 2, 0);
  RecordModelCommand(live, Entry("motionmotionex", {"2", "walk"}), 2, 0);
  // The second eye value replaces the first, mouth has a key of its own, and motionmotionex
  // replaces motionmotion because both set the motion. Five commands leave three follow-ups.
  ASSERT_EQ(live.instances[0].follow_ups.size(), 3u);
  RecordModelCommand(live, Entry("motionstop", {"2"}), 2, 0);
  RecordModelCommand(live, Entry("motionresetparams", {"2"}), 2, 0);
  EXPECT_TRUE(live.instances[0].follow_ups.empty());
  // Eight different slot names are played and seven are kept, which is the limit of the list.
  for (int i = 0; i < 8; ++i) RecordParticleCommand(live, Entry("particle_play", {"slot=s" + std::to_string(i)}));
  EXPECT_EQ(live.slots.size(), 7u);
  RecordParticleCommand(live, Entry("particle_load", {"rain"}));
  RecordParticleCommand(live, Entry("stopparticle", {"all"}));
  EXPECT_TRUE(live.slots.empty());
  // Stopping all particles empties the slots but leaves the recorded load in place.
  EXPECT_EQ(live.particle_load.name, "particle_load");
  RecordModelLayerCommand(live, Entry("animelayer", {"front"}));
  // Going back to the default layer needs no replay, so it clears the record instead of storing a
  // new command.
  RecordModelLayerCommand(live, Entry("animelayer", {"default"}));
  EXPECT_TRUE(live.anime_layer.name.empty());

  FxRecordPart shapes;
  RecordFxCommand(shapes, Entry("fx_rect", {"box"}));
  RecordFxCommand(shapes, Entry("fx_anim", {"box", "1"}));
  RecordFxCommand(shapes, Entry("fx_anim", {"box", "2"}));
  ASSERT_EQ(shapes.items[0].commands.size(), 2u);
  EXPECT_EQ(shapes.items[0].commands[1].args[1], "2");
}

// The script exists as Japanese in the base folder and as English under "en", with the same
// commands in the same order. That lets a text be carried over by its place: name is command 0,
// message is 1, and the restore at index 2 looks back to both.
TEST_F(RestoreTest, SaveOfAnotherLanguageComesBackInTheCurrentOne) {
  const std::string ja = "name 太郎\nmessage \"こんにちは\"\nbg 0 room\n";
  const std::string en = "name Taro\nmessage \"Hello\"\nbg 0 room\n";
  std::vector<std::string> asked;
  m_engine.scenarioFileResolver = [&](const std::string& path, const std::string& folder, std::string& out) {
    asked.push_back(folder);
    if (path != m_engine.scriptPath) return false;
    if (folder == "en") out = en;
    else if (folder.empty()) out = ja;
    else return false;
    return true;
  };
  SetOverlayDirSetting("en");
  GetLocalization().SetLanguage("en");
  m_engine.calls = ParseScenarioText(en);
  ClearBacklog();
  // The last argument is the index of the message command. It ties the backlog line to a place in
  // the script, so the line can be swapped for the English text.
  Backlog::Push("太郎", "こんにちは", m_engine.scriptPath, "", {}, 1);
  ResumeTextRecord& record = GetResumeTextRecord();
  record = ResumeTextRecord{true, "ja", "", 0, "こんにちは", "太郎", true, true};
  DebugCapture log;
  m_engine.RestoreTextAfterLoad(2, true);
  EXPECT_EQ(GetSpeakerName(), "Taro");
  EXPECT_EQ(GetDisplayedMessageText(), "Hello");
  EXPECT_EQ(GetBacklogText(0), "Hello");
  EXPECT_EQ(GetBacklogSpeaker(0), "Taro");
  EXPECT_TRUE(log.Contains("[多言語] 言語の違うセーブ（ja → en）: 名前=0 本文=1")) << log.Text();
  EXPECT_TRUE(log.Contains("[多言語] バックログを今の言語へ: 1 行"));

  // A folder from the save that leaves the game is never handed to the resolver.
  asked.clear();
  record = ResumeTextRecord{true, "ja", "../../elsewhere", 0, "こんにちは", "太郎", true, true};
  m_engine.RestoreTextAfterLoad(2, true);
  // Holds for each folder asked for, and also when the resolver is not asked at all.
  for (const std::string& folder : asked) EXPECT_EQ(folder.find(".."), std::string::npos);
}

// The base script has four commands and the translated one two, so an index in one says nothing
// about the other. The restore then leaves the text alone, which shows in the name box that stays
// empty.
TEST_F(RestoreTest, DifferentCommandSequencesAreNotMapped) {
  m_engine.scenarioFileResolver = [](const std::string&, const std::string& folder, std::string& out) {
    out = folder.empty() ? "name 太郎\nmessage \"こんにちは\"\nbg 0 x\nbg 0 y\n" : "name Taro\nmessage Hello\n";
    return true;
  };
  SetOverlayDirSetting("en");
  m_engine.calls = ParseScenarioText("name Taro\nmessage Hello\n");
  GetResumeTextRecord() = ResumeTextRecord{true, "ja", "", 0, "こんにちは", "太郎", true, true};
  DebugCapture log;
  m_engine.RestoreTextAfterLoad(1, true);
  EXPECT_TRUE(log.Contains("命令の並びが違うので出し直さない"));
  EXPECT_TRUE(GetSpeakerName().empty());
}

TEST_F(RestoreTest, LanguageChangesChainBeforeTheNextCommand) {
  const std::string ja = "name 太郎\nmessage \"こんにちは\"\nbg 0 room\n";
  const std::string en = "name Taro\nmessage \"Hello\"\nbg 0 room\n";
  const std::string fr = "name Tarô\nmessage \"Bonjour\"\nbg 0 room\n";
  m_engine.scenarioFileResolver = [&](const std::string&, const std::string& folder, std::string& out) {
    out = folder == "en" ? en : folder == "fr" ? fr : ja;
    return true;
  };
  m_engine.calls = ParseScenarioText(ja);
  m_engine.currentIndex = 2;
  // Set by hand to imitate a change in the middle of a run. The shown name and message change at
  // once, while the new commands wait in pendingLanguageCalls and do not replace calls under the
  // running loop.
  m_engine.running = true;
  SetNameBoxText("太郎");
  SetMessageText("こんにちは");
  m_engine.OnLanguageChanged("", "en");
  EXPECT_TRUE(m_engine.languageSwapPending);
  EXPECT_EQ(GetSpeakerName(), "Taro");
  m_engine.OnLanguageChanged("en", "fr");  // compares against the pending English calls
  EXPECT_EQ(GetSpeakerName(), "Tarô");
  EXPECT_EQ(GetDisplayedMessageText(), "Bonjour");
  ASSERT_EQ(m_engine.pendingLanguageCalls.size(), 3u);
  EXPECT_EQ(m_engine.pendingLanguageCalls[1].args[0].text, "Bonjour");
  m_engine.running = false;
}

// The search goes from strict to loose: the exact text, then both sides without tags, then a
// prefix. "<i>Hi</i> there" and "<b>Hi</b> there" both reduce to "Hi there", and "Long text"
// begins "Long text here". The answer is an index into the table, or -1.
TEST_F(RestoreTest, TextTableFindsTaggedAndPrefixTexts) {
  const std::vector<TextEntry> table =
      ScenarioScriptEngine::BuildTextTable(ParseScenarioText("message \"<b>Hi</b> there\"\nmessage \"Long text here\"\n"));
  EXPECT_EQ(FindTextEntry(table, 1, 1, "<i>Hi</i> there", 512), 0) << "second pass: without tags";
  EXPECT_EQ(FindTextEntry(table, 1, 1, "Long text", 512), 1) << "third pass: a prefix";
  EXPECT_EQ(FindTextEntry(table, 1, 1, "nothing", 512), -1);
  // The closed tag <b> is removed, and the unclosed < drops the rest of the string, d included.
  EXPECT_EQ(StripTextTags("a<b>c<d"), "ac");
}

}  // namespace
}  // namespace torvex
