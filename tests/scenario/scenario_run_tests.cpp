/*
 * Feeds short scenario texts to ScenarioScriptEngine::Execute and checks the variables, the joined
 * error text, the debug log and the flags that tell how the run ended. A start line, a variable
 * snapshot or a jump request is set before the run, and Execute takes it up when it starts. Errors
 * found while parsing carry the tag 行 and stand before those of the commands, which carry Line.
 * Replayed screen commands go to a table that writes them down as strings. Several command
 * families keep process-wide state, and the tests that change it reset it themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "runtime/render/cutin_filter_state.h"
#include "runtime/effects/layers/fx_movie_layers.h"
#include "runtime/render/mask_layers.h"
#include "runtime/effects/emotes/emote_commands.h"
#include "runtime/effects/emotes/emote_model.h"
#include "runtime/scenario/scenario_commands.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/core/run_mode.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/scenario_macros.h"
#include "runtime/scenario/simple_script_parse.h"
#include "runtime/scenario/var_snapshot.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/text/message_window_services.h"

namespace torvex {
namespace {

// The replay functions below capture nothing, so they write through this pointer to the vector of
// the running test. It is null between tests.
std::vector<std::string>* g_replayed = nullptr;

// Filled by position, so the order of the functions must follow the fields of ScreenReplayOps.
// Each one writes a single line and reports success.
const ScreenReplayOps kRecordingOps = {
    [](int layer, const std::string& image, int x, int y) {
      g_replayed->push_back("bg " + std::to_string(layer) + " " + image + " " + std::to_string(x) + "," +
                            std::to_string(y));
      return true;
    },
    [](int layer) {
      // The suffix appears only if the main loop counts as ticking while the replay runs, which
      // lets a test see the flag from inside Execute.
      g_replayed->push_back("hide bg " + std::to_string(layer) + (IsMainLoopTicking() ? " (ticking)" : ""));
      return true;
    },
    [](int, const std::string& image, int, int, double sx, double) {
      // The scale is multiplied by ten and cut to a whole number to keep the text exact: 1.5 is
      // written as 15.
      g_replayed->push_back("scroll " + image + " " + std::to_string(static_cast<int>(sx * 10)));
      return true;
    },
    [](int layer, const std::string& spec, const std::string& position, int) {
      g_replayed->push_back("chara " + std::to_string(layer) + " " + spec + " " + position);
      return true;
    },
    [](int layer, int) {
      g_replayed->push_back("hide chara " + std::to_string(layer));
      return true;
    },
    [](int layer, const std::string& spec, int) {
      g_replayed->push_back("change " + std::to_string(layer) + " " + spec);
      return true;
    },
    [] { g_replayed->push_back("clear"); },
};

// Uses one engine per test, in debug mode, with the replay table pointed at m_replayed. Texts that
// run one after another in a test share that engine, so a test that needs blank variables clears
// them itself.
class ScenarioRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMacrosForTesting();
    ClearQuitRequest();
    SetRunMode("debug");
    g_replayed = &m_replayed;
    SetScreenReplayOpsForTesting(&kRecordingOps);
  }
  void TearDown() override {
    SetScreenReplayOpsForTesting(nullptr);
    g_replayed = nullptr;
    ClearQuitRequest();
    ResetRunModeForTests();
    ResetMacrosForTesting();
    // Called only to remove a request that no run has taken; otherwise it would redirect the first
    // run of the next test.
    TakeSceneBackRequest();
    TakeBacklogJumpRequest();
  }
  // Gives back the answer of Execute, which is false once an error was reported. m_errors holds
  // the text of the latest run only.
  bool Run(const std::string& text) { return m_engine.Execute(text, m_errors); }
  // Answers -1 for a variable that was never set, so a check for -1 means that the line setting it
  // did not run. Tests should not store -1 themselves.
  std::int32_t Var(const std::string& name) const {
    auto it = m_engine.variables.find(name);
    return it == m_engine.variables.end() ? -1 : it->second;
  }

  ScenarioScriptEngine m_engine;
  std::string m_errors;
  std::vector<std::string> m_replayed;
};

TEST_F(ScenarioRunTest, EmptyTextEndsAtOnceAndTheEngineIsCurrent) {
  EXPECT_TRUE(Run(""));
  // ended means that the run went past its last command. An empty text has none, so the run
  // succeeds and the flag stays down.
  EXPECT_FALSE(m_engine.ended);
  EXPECT_EQ(ScenarioScriptEngine::Current(), &m_engine);
  EXPECT_TRUE(Run("setvar a 1"));
  EXPECT_TRUE(m_engine.ended);  // the last line was reached
  // The parsed commands are dropped after the run, so nothing can be looked up in calls once
  // Execute has returned.
  EXPECT_TRUE(m_engine.calls.empty());
  EXPECT_FALSE(m_engine.running);
}

TEST_F(ScenarioRunTest, ReentryIsRefused) {
  // Imitates a call made from inside a run. The refusal has to come before anything is parsed or
  // executed, which is why a stays unset.
  m_engine.running = true;
  EXPECT_FALSE(Run("setvar a 1"));
  EXPECT_EQ(m_errors, "[エラー] ScenarioScriptEngine::Execute 再入をブロック");
  EXPECT_EQ(Var("a"), -1);
  m_engine.running = false;
}

TEST_F(ScenarioRunTest, AuthorErrorsAreReportedAndTheRunGoesOn) {
  std::string text = "setvar a 1\nobj.(1)\n";
  for (int line = 3; line < 12; ++line) text += "\n";
  text += "foo bar\nMovie.Play x\njump *nowhere\nif a == 1 gone\nsetvar b 2\nsetvar\n";
  EXPECT_FALSE(Run(text));
  EXPECT_EQ(m_errors,
            "[行 2] 構文エラー: Missing method name\n"
            "[Line 12] 未知のシナリオコマンド: foo\n"
            "[Line 13] 未知のシナリオオブジェクト: Movie\n"
            "[Line 14] jump failed: label not found: nowhere\n"
            "[Error] Label not found: gone\n"
            "[Line 17] setvar requires name, value");
  EXPECT_EQ(Var("a"), 1);
  EXPECT_EQ(Var("b"), 2);
}

TEST_F(ScenarioRunTest, StoryTextSplitIntoWordsIsShownAsAMessage) {
  SimpleScript::Call call;
  call.method = "こんにちは";
  call.line = 4;
  // The second argument stays empty and is joined all the same, which gives the expected text its
  // trailing space.
  call.args.resize(2);
  call.args[0].text = "世界";
  std::string result;
  EXPECT_TRUE(m_engine.HandleCommand(call, result));
  EXPECT_EQ(result, "[Line 4] message: こんにちは 世界 ");
}

TEST_F(ScenarioRunTest, LabelsJumpsAndSubroutines) {
  // The run jumps to the second start, calls sub, returns to set after_sub, then skips over *a to
  // b and ends. Targets are accepted with or without the star, as in gosub *sub and jump b.
  EXPECT_TRUE(Run("jump start\n"
                  "label start\nsetvar first 1\nend\n"
                  "label start\n"
                  "gosub *sub\nsetvar after_sub 1\n"
                  "jump b\n*a\nsetvar skipped 1\n*b\n"
                  "end\n"
                  "*sub\nsetvar in_sub 1\nreturn"))
      << m_errors;
  EXPECT_EQ(Var("first"), -1);  // the later `label start` wins
  EXPECT_EQ(Var("in_sub"), 1);
  EXPECT_EQ(Var("after_sub"), 1);
  EXPECT_EQ(Var("skipped"), -1);
  EXPECT_TRUE(m_engine.ended);
  // The name of the label reached last. sub was visited earlier, so b is what remains after the
  // final jump.
  EXPECT_EQ(m_engine.currentLabel, "b");
}

TEST_F(ScenarioRunTest, GosubStackHolds256Entries) {
  EXPECT_FALSE(Run("*top\naddvar n 1\ngosub top"));
  // Each pass adds one and then calls itself. 256 calls fit on the stack, the addvar of pass 257
  // still runs, and the gosub after it is refused; the run then goes on past the last line.
  EXPECT_EQ(Var("n"), 257);
  EXPECT_EQ(m_engine.returnStack.size(), 256u);
  EXPECT_EQ(m_errors, "[Line 3] gosub failed: stack depth limit exceeded (256)");
  // The run before left 256 entries behind, yet this return finds the stack empty, so Execute must
  // start each text with a fresh stack.
  EXPECT_FALSE(Run("return\nsetvar a 1"));
  EXPECT_EQ(m_errors, "[Line 1] return failed: gosub stack is empty");
  EXPECT_EQ(Var("a"), 1);
}

TEST_F(ScenarioRunTest, ReturnToAnIndexPastTheEndFails) {
  m_engine.calls.resize(3);
  // The top entry is 7 and there are only three commands, so the first return fails. The entry is
  // popped even so, and the second return uses the 1 below it.
  m_engine.returnStack = {1, 7};
  SimpleScript::Call call;
  call.method = "return";
  std::string result;
  EXPECT_FALSE(m_engine.HandleCommand(call, result));
  EXPECT_EQ(result, "[Line 0] return failed: saved index out of range");
  EXPECT_EQ(m_engine.returnStack.size(), 1u);
  EXPECT_TRUE(m_engine.HandleCommand(call, result));
  EXPECT_EQ(m_engine.currentIndex, 1u);
  m_engine.calls.clear();
}

TEST_F(ScenarioRunTest, ConditionalBlocksPickOneBranch) {
  struct Case {
    const char* text;
    const char* expect;  // the variable that must be set
    const char* never;   // a variable that must stay unset
  } cases[] = {
      {"#if a == 1\n#if b == 0\nsetvar x 1\n#else\nsetvar x 2\n#endif\n#else\nsetvar ok 1\n#endif", "ok", "x"},
      {"#if a == 1\nsetvar x 1\n#elif a == 2\nsetvar x 2\n#else\nsetvar ok 1\n#endif", "ok", "x"},
      {"#if a == 0\nsetvar ok 1\n#elif a == 0\nsetvar x 1\n#else\nsetvar x 2\n#endif\nsetvar after 1", "after",
       "x"},
      {"#if a == 1\n#if b\n#elif bad\n#endif\n#elif a == 0\nsetvar ok 1\n#endif", "ok", "x"},
  };
  for (const Case& c : cases) {
    // Each text relies on a and b being unset, so values from the case before must not remain.
    m_engine.variables.clear();
    EXPECT_TRUE(Run(c.text)) << c.text << "\n" << m_errors;
    EXPECT_EQ(Var(c.expect), 1) << c.text;
    EXPECT_EQ(Var(c.never), -1) << c.text;
  }
  EXPECT_FALSE(Run("setvar a 1\n#if a == 0"));
  EXPECT_EQ(m_errors, "[Line 2] if_block: unclosed #if (missing #endif)");
  // The first condition is false, so the #elif is evaluated and its unknown operator is reported.
  // In a branch that is passed over the same mistake would stay silent.
  EXPECT_FALSE(Run("setvar a 0\n#if a == 1\n#elif a =< 1\n#endif"));
  EXPECT_EQ(m_errors, "[Line 3] elif_block: unknown op: =<");
}

TEST_F(ScenarioRunTest, VariableCommandsClamp) {
  // Adding 1 to the largest 32-bit value leaves it as it is, and a literal too large for the type
  // becomes that same limit. z starts from 0 and becomes -5. random takes its bounds in either
  // order, so 10 1 gives 1 to 10, and equal bounds give that one value.
  EXPECT_TRUE(Run("setvar x 2147483647\naddvar x 1\nsetvar y 99999999999\naddvar z -5\n"
                  "random r 10 1\nrandom s 5 5\nif x >= 2147483647 *done\nsetvar skipped 1\n*done"));
  EXPECT_EQ(Var("x"), 2147483647);
  EXPECT_EQ(Var("y"), 2147483647);
  EXPECT_EQ(Var("z"), -5);
  EXPECT_GE(Var("r"), 1);
  EXPECT_LE(Var("r"), 10);
  EXPECT_EQ(Var("s"), 5);
  EXPECT_EQ(Var("skipped"), -1);
}

TEST_F(ScenarioRunTest, QuitInMidRunLeavesEndedFalse) {
  // The trace of a command is written before the command is handled, so the sink can ask for the
  // quit at exactly that point. The old sink is put back before the checks.
  DebugSink previous = SetDebugSink([](std::string_view text) {
    if (text.find("コマンド[1]") != std::string_view::npos) RequestQuit();
  });
  EXPECT_TRUE(Run("setvar a 1\nsetvar b 1\nsetvar c 1"));
  SetDebugSink(previous);
  EXPECT_FALSE(m_engine.ended);
  EXPECT_EQ(Var("a"), 1);
  EXPECT_EQ(Var("b"), -1);  // handled after the quit request: skipped
  EXPECT_EQ(Var("c"), -1);
  // The index had already moved past command 1 when the quit was noticed, although that command
  // did not run.
  EXPECT_EQ(m_engine.currentIndex, 2u);
}

TEST_F(ScenarioRunTest, StartLineReplaysTheScreenBeforeIt) {
  m_engine.SetStartLine(7);
  EXPECT_TRUE(Run("bg 0 room\nbg 1 cloud 0 0 fadeout 30\nchara_show 1 girl left\nbg_scroll 2 sky 0 0 1.5 0\n"
                  "setvar skipped 1\nchara_change 1 girl2\n\nsetvar here 1"));
  EXPECT_EQ(m_replayed,
            (std::vector<std::string>{"bg 0 room 0,0", "hide bg 1", "chara 1 girl left", "scroll sky 15",
                                      "change 1 girl2"}));
  EXPECT_EQ(Var("skipped"), -1);
  EXPECT_EQ(Var("here"), 1);
  // The start line serves one run and is then reset, so the next Execute begins at the top.
  EXPECT_EQ(m_engine.startLine, 0u);
  m_replayed.clear();
  // A start line past the end of the text is ignored: nothing is replayed and the run begins with
  // the first command.
  m_engine.SetStartLine(99);
  EXPECT_TRUE(Run("setvar first 1"));
  EXPECT_TRUE(m_replayed.empty());
  EXPECT_EQ(Var("first"), 1);
}

// A run started from a frame of the main loop (a title button) waits inside
// that frame: its waits draw through the keep-alive path, which a ticking
// main loop turns away, so the flag is down during the run and back after.
TEST_F(ScenarioRunTest, MainLoopIsNotTickingDuringARun) {
  SetMainLoopTicking(true);
  m_engine.SetStartLine(2);
  EXPECT_TRUE(Run("bg 1 cloud 0 0 fadeout 30\nsetvar here 1"));
  // The line has no ticking suffix, so the flag was down when the replay called the function.
  EXPECT_EQ(m_replayed, (std::vector<std::string>{"hide bg 1"}));
  EXPECT_TRUE(IsMainLoopTicking());
  // The fixture does not touch this flag, so the test lowers it itself.
  SetMainLoopTicking(false);
}

TEST_F(ScenarioRunTest, ResumeFallsBackToTheLabel) {
  // Index 0 names no place to resume at, so the run starts from the label of the snapshot. The
  // variables of the snapshot are in place before the first command.
  m_engine.ReceiveVarSnapshot("*two", ScenarioVarMap{{"kept", 4}}, 0, 1);
  EXPECT_TRUE(Run("setvar one 1\n*two\nsetvar two 1"));
  EXPECT_EQ(Var("one"), -1);
  EXPECT_EQ(Var("two"), 1);
  EXPECT_EQ(Var("kept"), 4);
  EXPECT_FALSE(m_engine.resumePending);
}

TEST_F(ScenarioRunTest, SceneBackToAMissingLabelKeepsTheScreen) {
  m_engine.scriptPath = "scenario/a.txt";
  m_engine.choiceTargets["left"] = "左";
  SceneBackRequest request;
  request.label = "nowhere";
  PostSceneBackRequest(request);
  // The target is looked up before anything is cleared. As nowhere does not exist, the choices
  // stay and the text runs from its first line.
  EXPECT_TRUE(Run("setvar a 1\n*there\nsetvar b 1"));
  EXPECT_EQ(m_engine.choiceTargets.size(), 1u);  // kept, with the screen
  EXPECT_EQ(Var("a"), 1);

  request.label = "there";
  request.variables = {{"v", 3}};
  request.gosubStack = {0, 99};
  PostSceneBackRequest(request);
  EXPECT_TRUE(Run("setvar a 1\n*there\nsetvar b 1"));
  EXPECT_TRUE(m_engine.choiceTargets.empty());
  // The run before set a to 1. It is unset now because a scene jump replaces the variables with
  // those of the request and does not merge the two.
  EXPECT_EQ(Var("a"), -1);
  EXPECT_EQ(Var("b"), 1);
  EXPECT_EQ(Var("v"), 3);
  EXPECT_EQ(m_engine.returnStack.size(), 1u);  // the entry past the end is dropped
}

TEST_F(ScenarioRunTest, JumpsIntoOtherFilesEndTheRun) {
  m_engine.scriptPath = "scenario/a.txt";
  BacklogJumpRequest request;
  request.script = "scenario/b.txt";
  request.label = "mid";
  request.index = 5;
  PostBacklogJumpRequest(request);
  EXPECT_TRUE(Run("setvar a 1"));
  // Only the request ended this run: no command was handled, and the caller learns from
  // crossFileJumpPending that another file should be loaded.
  EXPECT_FALSE(m_engine.ended);
  EXPECT_TRUE(m_engine.crossFileJumpPending);
  // Hands over the target and clears the pending flag, so one request leads to one jump.
  CrossFileJump jump = m_engine.TakeCrossFileJump();
  EXPECT_EQ(jump.script, "scenario/b.txt");
  EXPECT_EQ(jump.label, "mid");
  EXPECT_EQ(jump.index, 5u);
  EXPECT_FALSE(m_engine.crossFileJumpPending);

  // The request still carries index 5, which lies past the three commands of this text, and the
  // run lands on *mid by its label.
  request.script = "scenario/a.txt";  // the running file: a scene jump
  PostBacklogJumpRequest(request);
  EXPECT_TRUE(Run("setvar a 1\n*mid\nsetvar m 1"));
  EXPECT_EQ(Var("a"), -1);
  EXPECT_EQ(Var("m"), 1);
}

TEST_F(ScenarioRunTest, CommandsOfUnbuiltFamiliesSucceedThroughTheirStandIns) {
  // Command names are matched without regard to case, and none of these commands needs its real
  // output device to report success.
  EXPECT_TRUE(Run("MASK_CLEAR\nmessage \"やあ\"\nSound.stop\nsetvar a 1")) << m_errors;
  EXPECT_EQ(Var("a"), 1);
}

TEST_F(ScenarioRunTest, FxMovieCommandsReachTheirLayersThroughTheMaskFamily) {
  EXPECT_TRUE(Run("FXMOVIE 3 spark.mp4 layer=bg\nsetvar b 1")) << m_errors;
  EXPECT_EQ(Var("b"), 1);
  // Layer numbers in a script start at 1 and the slots at 0, so number 3 is slots[2]. The name is
  // kept without its .mp4 extension.
  EXPECT_EQ(FxMovieLayers::Instance().slots[2].name, "spark");
  EXPECT_FALSE(Run("fxmovie 9 spark"));
  EXPECT_EQ(m_errors, "[Line 1] fxmovie: 番号は 1〜8 です");
  FxMovieLayers::Instance().ResetForTest();
}

TEST_F(ScenarioRunTest, EmoteCommandsAnswerWithTheLine) {
  EXPECT_FALSE(Run("EMOTE nosuch"));
  EXPECT_EQ(m_errors, "[Line 1] emote: unknown name: nosuch");
  EXPECT_TRUE(Run("emote_def wink shape=heart time=0\nemote_anchor chara/a 1 2 3 4\nemote_clear all\nsetvar a 1"))
      << m_errors;
  EXPECT_EQ(Var("a"), 1);
  // emote_clear all ran just before and removed neither the definition nor the anchor. Both live
  // in a shared store, hence the clearing below.
  EXPECT_EQ(emote::EmoteDefStore::Instance().defs.count("wink"), 1u);
  EXPECT_EQ(emote::EmoteDefStore::Instance().anchorRects.count("chara/a"), 1u);
  emote::EmoteDefStore::Instance().defs.clear();
  emote::EmoteDefStore::Instance().anchorRects.clear();
  // The engine's family table holds exactly the names of the family.
  ASSERT_EQ(EmoteCommands().size(), 4u);
  for (const ScenarioCommandEntry& entry : EmoteCommands()) {
    EXPECT_TRUE(emote::IsEmoteCommand(entry.name)) << entry.name;
    // Compares handlers as well as names, so a family entry hidden by another command of the same
    // name would be noticed.
    EXPECT_EQ(FindCommandHandler(entry.name), entry.handler) << entry.name;
  }
}

TEST_F(ScenarioRunTest, MaskCommandsReportTheirRefusalsWithTheLine) {
  EXPECT_FALSE(Run("Mask_Image 9 a.png"));
  EXPECT_EQ(m_errors, "[Line 1] mask_image: マスクの番号は 1〜8 です");
  EXPECT_TRUE(Run("mask_shape 2 circle\nmask_bind 2 bg=3\nsetvar a 1")) << m_errors;
  // Read as: background layer 3 is covered by mask 2. The binding is looked up by the layer, not
  // by the mask.
  EXPECT_EQ(GetMaskLayers().GetBinding(MaskBindKind::Bg, 3), 2);
  GetMaskLayers() = MaskLayers{};
}

TEST_F(ScenarioRunTest, FilterCommandsSetTheSlotsAndRefuseBadSlots) {
  GetFilterState() = FilterSlotState{};
  EXPECT_TRUE(Run("filter 2 blur=4 dark=50\nsetvar a 1")) << m_errors;
  // Filter 2 is addressed by its script number here, whereas slots[1] below is the same filter
  // counted from 0. The first parameter holds the blur.
  EXPECT_EQ(GetFilterParams(GetFilterState(), 2)[0], 4.0f);
  EXPECT_FALSE(Run("filter 5 blur=1"));
  EXPECT_EQ(m_errors, "[Line 1] filter: 番号は 1〜4 です");
  EXPECT_TRUE(Run("filter_clear all")) << m_errors;
  EXPECT_FALSE(GetFilterState().slots[1].enabled);
}

TEST_F(ScenarioRunTest, CutinCommandsShowClearAndRefuse) {
  GetCutInState() = CutInState{};
  EXPECT_TRUE(Run("cutin 2 face.png in=none\ncutin_split 5 a.png b.png c.png\nsetvar a 1")) << m_errors;
  EXPECT_TRUE(GetCutInState().slots[1].active);
  EXPECT_EQ(GetCutInState().slots[1].image, "face.png");
  // A split at 5 with three pictures takes the numbers 5 to 7, and slots[6] is the third of them.
  // The split itself is kept under its first number, as splits[4].
  EXPECT_TRUE(GetCutInState().slots[6].active);
  EXPECT_FALSE(Run("cutin 1 ../face.png"));
  EXPECT_EQ(m_errors, "[Line 1] cutin: 絵の名前が書いていないか、使えない名前です");
  EXPECT_TRUE(Run("cutin_clear all out=none")) << m_errors;
  EXPECT_FALSE(GetCutInState().slots[1].active);
  EXPECT_EQ(GetCutInState().splits[4].state, 2);  // the dividers keep their own leave
  // Waiting for a leave of zero milliseconds lets it finish inside the command, so the split is
  // already inactive when the run returns.
  EXPECT_TRUE(Run("cutin_clear 5 wait=1 ms=0")) << m_errors;
  EXPECT_FALSE(GetCutInState().splits[4].active);
  GetCutInState() = CutInState{};
}

TEST_F(ScenarioRunTest, VarsnapClearAndAScreenClosedWithoutAPick) {
  VarSnapshotStore& store = GetVarSnapStore();
  store.table["a"] = ScenarioVarMap{{"x", 1}};
  store.table["b"] = ScenarioVarMap{{"y", 2}};
  // Clearing a name that is not stored counts as success, and entries with other names stay.
  // Without a name, as in the next run, the whole table is emptied.
  EXPECT_TRUE(Run("varsnap_clear a\nvarsnap_clear missing"));
  EXPECT_EQ(store.table.count("a"), 0u);
  EXPECT_EQ(store.table.count("b"), 1u);
  // result is set to 9 first, so the 0 read back must have been written by screen_show.
  EXPECT_TRUE(Run("varsnap_clear\nsetvar result 9\nscreen_show menu result"));
  EXPECT_EQ(Var("result"), 0);  // closed without a pick
  EXPECT_TRUE(store.table.empty());
  store = VarSnapshotStore{};
}

TEST_F(ScenarioRunTest, PersistentFlagsNeedTheSystemScriptEngine) {
  // No SystemScriptEngine exists yet, so there is nothing to hold the flag and the command fails.
  // The object created next makes the same kind of command work without being passed to the
  // scenario engine.
  EXPECT_FALSE(Run("setsysflag f 1"));
  EXPECT_EQ(m_errors, "[Line 1] setsysflag: システム側へ渡せなかった");
  SystemScriptEngine system;
  EXPECT_TRUE(Run("setsysflag \", flag\" 3\naddsysflag flag 2\nsetclearflag c 7\nsetflowflag w 1")) << m_errors;
  // The quoted name loses its leading comma and blank and is stored as flag, so the addsysflag
  // line reaches the same entry: 3 + 2 = 5.
  EXPECT_EQ(system.sysFlags["flag"], 5);
  EXPECT_TRUE(system.clearFlags["c"]);
  EXPECT_EQ(system.flowFlags["w"], 1);
  EXPECT_TRUE(Run("addsysflag flag 2147483647"));
  EXPECT_EQ(system.sysFlags["flag"], 9);  // clamped to 0..9, no overflow
}

TEST_F(ScenarioRunTest, VarsnapStoresTheVariablesUnderItsNameOrTheLabelsKey) {
  VarSnapshotStore& store = GetVarSnapStore();
  VarSnapshotStore& global = GetVarSnapGlobalStore();
  store = VarSnapshotStore{};
  global = VarSnapshotStore{};
  global.enabled = true;
  global.loaded = true;
  m_engine.scriptPath = "data/scenario/ch1.txt";
  // The second varsnap has no name, so its key is made from the script path without data/ and the
  // extension, followed by the current label: "scenario/ch1 *start". It is stored after a became
  // 3.
  EXPECT_TRUE(Run("setvar a 1\nsetvar __resume.x 5\nvarsnap chosen\n*start\nsetvar a 3\nvarsnap")) << m_errors;
  ASSERT_NE(store.Find("chosen"), nullptr);
  // __resume.x was set by the script and is still left out: names with that prefix belong to the
  // engine and would disturb a later resume if they came back with a snapshot.
  EXPECT_EQ(*store.Find("chosen"), (ScenarioVarMap{{"a", 1}}));  // no engine-internal names
  ASSERT_NE(store.Find("scenario/ch1 *start"), nullptr);
  EXPECT_EQ(store.Find("scenario/ch1 *start")->at("a"), 3);
  ASSERT_NE(global.Find("chosen"), nullptr);
  EXPECT_TRUE(global.changed);

  // The answers, each true; a name the store refuses is not stored.
  const std::string long_name(201, 'n');
  // The empty name and the one of 201 characters are both turned down.
  const struct {
    std::string line;
    std::string result;
  } cases[] = {
      {"varsnap named", "[Line 1] varsnap ok named"},
      {"varsnap \"\"", "[Line 1] varsnap failed (名前・変数の数を確かめてください) "},
      {"varsnap " + long_name, "[Line 1] varsnap failed (名前・変数の数を確かめてください) " + long_name},
  };
  for (const auto& c : cases) {
    SimpleScript::ParseResult parsed = SimpleScript::Parse(c.line);
    ASSERT_EQ(parsed.calls.size(), 1u) << c.line;
    std::string result;
    // A refused name still answers true, so it does not count as an error of the run. The refusal
    // shows only in the result text.
    EXPECT_TRUE(m_engine.HandleCommand(parsed.calls[0], result)) << c.line;
    EXPECT_EQ(result, c.result);
  }
  // chosen, the key made from the label, and named; the two refused names added nothing.
  EXPECT_EQ(store.table.size(), 3u);
  store = VarSnapshotStore{};
  global = VarSnapshotStore{};
}

// Stored bytes that do not parse are kept: the store takes new snapshots
// but never writes over the system save's copy in this run.
TEST(GlobalVarSnapStore, UnreadableStoredCopyIsNeverWrittenOver) {
  for (const bool readable : {true, false}) {
    VarSnapshotStore store;
    store.enabled = true;
    // An empty store in serialized form, so the readable case loads without adding entries of its
    // own.
    const std::vector<std::uint8_t> good = SerializeVarSnapStore(VarSnapshotStore{});
    store.loader = [&](std::vector<std::uint8_t>* blob) {
      *blob = readable ? good : std::vector<std::uint8_t>{'b', 'a', 'd'};
      return true;
    };
    int writes = 0;
    // Counts the calls and reports success each time, so a flush that answers false did not get
    // that answer from the saver.
    store.saver = [&](const std::vector<std::uint8_t>&) { return ++writes > 0; };
    VarSnapshotStore::LoadOnce(store);
    EXPECT_TRUE(VarSnapshotStore::Put(store, "route", ScenarioVarMap{{"a", 1}}));
    // The new entry is accepted in both cases. With the unreadable copy the flush answers false
    // and leaves the saver alone, so the stored bytes stay as they were.
    EXPECT_EQ(FlushGlobalVarSnapStore(store), readable);
    EXPECT_EQ(writes, readable ? 1 : 0);
  }
}

// Lines after a macro call are reported as the author wrote them: the macro
// adds four lines for its one.
TEST_F(ScenarioRunTest, LinesAfterAMacroCallAreTheAuthorsLines) {
  ParseMacroDefinitions("[macro name=\"four\"]\nsetvar a 1\nsetvar b 2\nsetvar c 3\nsetvar d 4\n[endmacro]\n");
  DebugCapture capture;
  EXPECT_FALSE(Run("setvar x 1\nfour\nsetvar y 1\nfoo\nobj.(1)\nsetvar"));
  EXPECT_EQ(m_errors,
            "[行 5] 構文エラー: Missing method name\n"
            "[Line 4] 未知のシナリオコマンド: foo\n"
            "[Line 6] setvar requires name, value");
  EXPECT_TRUE(capture.Contains("[シナリオ] 未知: foo (行 4)")) << capture.Text();
  EXPECT_TRUE(capture.Contains("[シナリオ] コマンド[6] foo (行 4)")) << capture.Text();
  EXPECT_TRUE(capture.Contains("引数が足りない命令: setvar ( 行 6)")) << capture.Text();
  EXPECT_EQ(Var("d"), 4);
}

// A misspelt command and jumps to a missing label are told when
// they run, with the file and the line, in the log and on the debug notice,
// and the run goes on at the next line. A line in a loop is told once.
TEST_F(ScenarioRunTest, MistakesAreToldAtOnceWithTheFileAndLine) {
  m_engine.scriptPath = "scenario/start.txt";
  DebugCapture capture;
  EXPECT_FALSE(Run("*top\naddvar n 1\nsetvar a 1\n\nchara_shwo 1 girl\nsetvar b 1\njump *nowhere\nsetvar c 1\n"
                   "gosub *gone\nsetvar d 1\nif n < 3 top\n"));
  // The if goes back while n is below 3, so the mistakes are passed three times. The loop below
  // then requires each notice to appear exactly once.
  EXPECT_EQ(Var("n"), 3);
  EXPECT_EQ(Var("c"), 1);
  const std::string log = capture.Text();
  const struct {
    const char* told;
    const char* next;  // the trace of the line after it
  } cases[] = {
      {"[シナリオ] 未知のシナリオコマンド: chara_shwo（scenario/start.txt 行 5。飛ばして次の行へ進みます）",
       "[シナリオ] コマンド[4] setvar (行 6)"},
      {"[シナリオ] jump failed: label not found: nowhere（scenario/start.txt 行 7。次の行へ進みます）",
       "[シナリオ] コマンド[6] setvar (行 8)"},
      {"[シナリオ] gosub failed: label not found: gone（scenario/start.txt 行 9。次の行へ進みます）",
       "[シナリオ] コマンド[8] setvar (行 10)"},
      {"[System.notify] [Debug] 未知のシナリオコマンド: chara_shwo\n（scenario/start.txt 行 5）",
       "[シナリオ] コマンド[4] setvar (行 6)"},
  };
  for (const auto& c : cases) {
    const std::size_t at = log.find(c.told);
    ASSERT_NE(at, std::string::npos) << c.told << "\n" << log;
    // The notice must stand before the trace of the following command, which shows that it was
    // written when the line ran and not collected for the end of the run.
    EXPECT_LT(at, log.find(c.next)) << c.told;
    EXPECT_EQ(log.find(c.told, at + 1), std::string::npos) << "told twice: " << c.told;
  }
  // The run's own error text still comes at its end, as before.
  EXPECT_NE(m_errors.find("[Line 5] 未知のシナリオコマンド: chara_shwo"), std::string::npos);
  EXPECT_NE(m_errors.find("[Line 7] jump failed: label not found: nowhere"), std::string::npos);
}

// One stray bracket in a command line takes the rest of the file into its
// statement, as the rules say, and the story ends there: the author is told
// the file, the bracket's line and the lines that do not run (the author's
// lines, after a macro too), in the log and on the notice. A `)` that
// closes nothing is read as written and noted.
TEST_F(ScenarioRunTest, AnOpenBracketTellsTheLinesItTookIn) {
  ParseMacroDefinitions("[macro name=\"two\"]\nsetvar a 1\nsetvar b 1\n[endmacro]\n");
  m_engine.scriptPath = "scenario/start.txt";
  DebugCapture capture;
  EXPECT_FALSE(Run("two\nsetvar c 1)\nname (((\nこんにちは。\nsetvar d 1\n\nsetvar e 1\n"));
  EXPECT_EQ(Var("b"), 1);
  EXPECT_EQ(Var("c"), 1);
  EXPECT_EQ(Var("d"), -1);
  EXPECT_EQ(m_errors.substr(0, m_errors.find('\n')), "[行 3] 構文エラー: Missing ')' in statement");
  const std::string log = capture.Text();
  for (const char* told : {
           "[シナリオ実行] 構文エラー 行3: Missing ')' in statement\n",
           "[シナリオ] 構文エラー: Missing ')' in statement。3 行目の ( が閉じていないので、行 4–7 は動きません"
           "（scenario/start.txt 行 3。この行は動きません）\n",
           "[System.notify] [Debug] 構文エラー: Missing ')' in statement。3 行目の ( が閉じていないので、行 4–7 は動きません"
           "\n（scenario/start.txt 行 3）\n",
           "[シナリオ] 構文の注意: 対応する ( のない ) があります（scenario/start.txt 行 2。文はそのまま動きます）\n",
       }) {
    EXPECT_NE(log.find(told), std::string::npos) << told << "\n" << log;
  }
  // The remark about the unmatched ) goes to the log only, because its line runs as written and
  // nothing is lost.
  EXPECT_EQ(log.find("[System.notify] [Debug] 構文の注意"), std::string::npos) << log;
}

// A line that begins with a command's name but has bare Japanese words is
// story text; in debug mode the author is told once, with the file and the
// line. Quoted text, story text and commands with plain words say nothing.
TEST_F(ScenarioRunTest, CommandNamedLinesShownAsProseAreReportedInDebugMode) {
  const std::string text =
      "fx_text bell カーン 1000 330\n"
      "fx_text bell \"カーン\" 1000 330\n"
      "鐘が鳴りました。\n"
      "setvar a 1\n"
      "FX_TEXT bell 鐘\n";
  const std::string said = "[シナリオ] [Debug] 命令の名前で始まる行を本文として表示します";
  m_engine.scriptPath = "scenario/bell.txt";
  DebugCapture capture;
  // The result is left unchecked, as only the log matters here.
  Run(text);
  const std::string log = capture.Text();
  std::size_t told = 0;
  for (std::size_t at = log.find(said); at != std::string::npos; at = log.find(said, at + 1)) ++told;
  EXPECT_EQ(told, 2u) << log;
  EXPECT_TRUE(capture.Contains("scenario/bell.txt 行 1。")) << log;
  EXPECT_TRUE(capture.Contains("scenario/bell.txt 行 5。")) << log;
}

// A loop around a failing command keeps at most 1000 lines of errors and
// counts the rest in one line.
TEST_F(ScenarioRunTest, ErrorTextIsCappedWithACountOfTheRest) {
  EXPECT_FALSE(Run("*top\nfoo\naddvar n 1\nif n < 1500 top\n"));
  EXPECT_EQ(Var("n"), 1500);
  // foo fails in each of 1500 passes. The first 1000 errors end with a line break each, and the
  // count of the other 500 follows as the last line without one.
  EXPECT_EQ(std::count(m_errors.begin(), m_errors.end(), '\n'), 1000);
  EXPECT_EQ(m_errors.substr(0, m_errors.find('\n')), "[Line 2] 未知のシナリオコマンド: foo");
  EXPECT_EQ(m_errors.substr(m_errors.rfind('\n') + 1), "… 500 more");
  EXPECT_FALSE(Run("foo"));
  EXPECT_EQ(m_errors, "[Line 1] 未知のシナリオコマンド: foo");  // under the cap: no count line
}

// A 1000-line macro called 1000 times would be a million statements: the
// run refuses it with the macro and the line named, and runs nothing.
TEST_F(ScenarioRunTest, OversizedMacroExpansionIsRefused) {
  std::string macro = "[macro name=\"big\"]\n";
  for (int i = 0; i < 1000; ++i) macro += "addvar a 1\n";
  ParseMacroDefinitions(macro + "[endmacro]\n");
  std::string text = "setvar first 1\n";
  for (int i = 0; i < 1000; ++i) text += "big\n";
  EXPECT_FALSE(Run(text));
  EXPECT_EQ(m_errors, "[行 202] マクロの展開が大きすぎます（big の呼び出しで、展開した行が 200000 行か 64 MB を越えました）");
  EXPECT_EQ(Var("first"), -1);
  EXPECT_EQ(Var("a"), -1);
  EXPECT_FALSE(m_engine.running);
  EXPECT_TRUE(Run("big\nbig")) << m_errors;  // well within the limits
  // Two calls of 1000 additions each. The refused run left nothing in a, and it did not stop the
  // engine from taking the next text.
  EXPECT_EQ(Var("a"), 2000);
}

// Line ends and byte-order marks: a lone CR ends a line like LF and CRLF; a
// mark at the start is dropped, one further on is an error naming its line.
TEST_F(ScenarioRunTest, LoneCrEndsALineAndAMarkInsideTheTextIsAnError) {
  EXPECT_FALSE(Run("setvar a 1\rsetvar b 2\r\nsetvar c 3\rfoo"));
  EXPECT_EQ(m_errors, "[Line 4] 未知のシナリオコマンド: foo");
  EXPECT_EQ(Var("a"), 1);
  EXPECT_EQ(Var("b"), 2);
  EXPECT_EQ(Var("c"), 3);
  EXPECT_TRUE(Run("\xEF\xBB\xBF" "setvar a 5")) << m_errors;
  EXPECT_EQ(Var("a"), 5);
  m_engine.scriptPath = "scenario/x.txt";
  EXPECT_FALSE(Run("setvar a 6\r\xEF\xBB\xBF" "setvar b 7\n"));
  EXPECT_EQ(m_errors, "[行 2] 行の中に BOM（EF BB BF）があります。ファイルの頭のほかには書けません: scenario/x.txt");
  EXPECT_EQ(Var("a"), 6);
}

}  // namespace
}  // namespace torvex
