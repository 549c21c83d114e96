// The debug-tools bridge against the stand-in library: binding only in the
// debug run mode, the Debug methods, the forwarded scenario events, the
// callbacks into the scenario and the resource snapshot. The test program
// lives in a folder of its own; each test puts the library beside it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "api/api_test_util.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/text.h"
#include "runtime/api/api_dispatcher.h"
#include "runtime/core/run_mode.h"
#include "runtime/media/media_folders.h"
#include "runtime/media/sound/sound_channels.h"
#include "runtime/media/sound_settings.h"
#include "runtime/plugins/debug_tools_bridge.h"
#include "runtime/plugins/plugin_loader.h"
#include "runtime/render/texture_registry.h"
#include "runtime/save/host/debug_variables.h"
#include "runtime/scenario/scenario_private.h"
#include "runtime/script/system_script_files.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/script/system_script_wait.h"
#include "runtime/text/backlog.h"

namespace torvex::testing {
namespace {

std::string BesideProgram() { return GetExeDirectory() + "/libTorvexDebugTools.so"; }

// Through a rename: rewriting the file in place would change the pages of a
// library that is mapped already.
void PlaceLibrary(const char* built) {
  // The copy is made under a side name in the same folder, so the rename stays within one file
  // system and swaps the directory entry in a single step. A ".new" file left by an interrupted
  // run is overwritten rather than failing the copy.
  const std::string temporary = BesideProgram() + ".new";
  std::filesystem::copy_file(built, temporary, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::rename(temporary, BesideProgram());
}

// Calls run through ApiTest::Call, which leaves its answer in m_result. This fixture places no
// library itself; the derived fixtures and the single tests decide whether one is present and
// which build of it.
class DebugToolsBridgeTest : public ApiTest {
 protected:
  void SetUp() override {
    // The base class goes first, because the following steps replace its Debug registration and
    // use the scenario it owns.
    ApiTest::SetUp();
    // The dispatcher's own Debug object, not the fixture's recorder.
    RegisterApiObject("Debug", nullptr);
    // The library calls back into the engine through this set, which CrossJumpsAndLabelLists
    // exercises. The callbacks act on the current scenario engine, so it is pointed at the
    // fixture's own scenario.
    SetDebugToolsCallbacks(MakeDebugToolsCallbacks());
    SetCurrentScenarioEngine(m_scenario.get());
  }
  void TearDown() override {
    // The current engine is a plain global pointer to the fixture's scenario, so it is cleared
    // before the base class takes that scenario down.
    SetCurrentScenarioEngine(nullptr);
    ApiTest::TearDown();
  }
  // Drops the boolean of Call and returns only the text, so a refused call looks like any other
  // answer. Tests that must tell success from failure use Call directly and then read m_result,
  // which the next call overwrites.
  std::string Answer(const std::string& method, std::vector<ScriptArg> args = {}) {
    Call("Debug", method, std::move(args));
    return m_result;
  }
  // Every event the library recorded since the last call.
  static std::string Journal() {
    // RTLD_NOLOAD gives a handle only when the library is mapped already, so looking at the
    // journal can never load it. That is what makes "(not loaded)" usable as evidence that the
    // bridge left the library alone.
    void* module = dlopen(BesideProgram().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (module == nullptr) return "(not loaded)";
    auto take = reinterpret_cast<const char* (*)()>(dlsym(module, "StubTakeJournal"));
    // The text is copied while the handle is still held, because the returned pointer belongs to
    // the library. Taking also empties the journal, so two checks on the same events must share
    // one result.
    std::string text = take();
    dlclose(module);
    return text;
  }
  // Looks up an export of the mapped library and gives back the extra handle at once. The pointer
  // stays valid only because the bridge holds the library itself; the answer is null when the
  // library is not mapped or has no such name.
  template <typename Fn>
  static Fn Stub(const char* name) {
    void* module = dlopen(BesideProgram().c_str(), RTLD_NOW | RTLD_NOLOAD);
    Fn fn = module != nullptr ? reinterpret_cast<Fn>(dlsym(module, name)) : nullptr;
    if (module != nullptr) dlclose(module);
    return fn;
  }
};

// A fresh process for each case: the bridge never forgets a binding.
class DebugToolsFreshProcess : public DebugToolsBridgeTest {
 protected:
  void SetUp() override {
    // The threadsafe style starts the test program anew for the child instead of only forking it.
    // A fork would inherit a binding that an earlier test made in this process, and the cases
    // below need a bridge that has never bound anything.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DebugToolsBridgeTest::SetUp();
  }
  // Runs `body` in a child; it answers the failures as text.
  template <typename Body>
  void InChild(Body body) {
    // Expectations that fail inside the child are not counted by the parent, so the body returns
    // its failures as text. The child prints them and turns them into its exit code: empty text
    // gives 0, anything else 1. The empty pattern accepts any output, so only the code decides.
    EXPECT_EXIT(
        {
          std::error_code ec;
          std::filesystem::remove(BesideProgram(), ec);
          const std::string failures = body();
          std::fputs(failures.c_str(), stderr);
          std::_Exit(failures.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
  // Gives an empty string on success, so results can simply be added up. The text is taken by
  // reference: when m_result is passed, it shows the answer of the call made in the first
  // argument.
  static std::string Expect(bool ok, const std::string& what) { return ok ? "" : what + "\n"; }
};

TEST_F(DebugToolsFreshProcess, ReleaseModeSuppressesEveryMethodAndLoadsNothing) {
  InChild([this] {
    // The complete library is in place here, so a refusal can come only from the run mode and not
    // from a missing file.
    PlaceLibrary(TORVEX_DEBUG_TOOLS_STUB);
    SetRunMode("release");
    std::string failures = Expect(Answer("open") == "[Line 1] Debug.* suppressed (Release mode)", m_result);
    failures += Expect(Answer("isAvailable") == "[Line 1] Debug.* suppressed (Release mode)", m_result);
    failures += Expect(!IsDebugToolsReady() && Journal() == "(not loaded)", "the library was loaded");
    return failures;
  });
}

// The calls before and after PlaceLibrary run in one process. An absent file must therefore not be
// remembered as a final failure, unlike the incomplete library of the next test.
TEST_F(DebugToolsFreshProcess, AbsentLibraryIsFoundOnceItIsPutInPlace) {
  InChild([this] {
    DebugCapture capture;
    std::string failures = Expect(Answer("isAvailable") == "[Line 1] Debug not available", m_result);
    // Without the library both ways of starting the tools fail the call.
    failures += Expect(!Call("Debug", "open") &&
                           m_result == "[Line 1] Debug.open failed (not debug mode, distribution build or DLL missing)",
                       "open: " + m_result);
    failures += Expect(!Call("Debug", "initialize") &&
                           m_result == "[Line 1] Debug.initialize failed (DLL not loaded or not debug mode)",
                       "initialize: " + m_result);
    failures += Expect(capture.Text().find("[DebugTools] 開けません") != std::string::npos, capture.Text());
    PlaceLibrary(TORVEX_DEBUG_TOOLS_STUB);
    failures += Expect(Answer("isAvailable") == "[Line 1] Debug available", m_result);
    failures += Expect(Call("Debug", "open") && m_result == "[Line 1] Debug.open ok", m_result);
    failures += Expect(capture.Text().find("[DebugTools] 手で開きました（読み込み ") != std::string::npos, capture.Text());
    return failures;
  });
}

TEST_F(DebugToolsFreshProcess, LibraryWithoutEssentialsIsBoundOnceAndStaysInert) {
  InChild([this] {
    PlaceLibrary(TORVEX_DEBUG_TOOLS_STUB_INCOMPLETE);
    DebugCapture capture;
    // The second attempt is evaluated only after the first has failed. The next check compares the
    // whole captured text, so the message may appear just once although binding was asked for
    // twice.
    std::string failures = Expect(!BindDebugToolsDll() && !BindDebugToolsDll(), "bound");
    failures += Expect(capture.Text() == "[DebugTools] TorvexDebugTools.dll: essential exports missing\n", capture.Text());
    failures += Expect(Answer("open").find("Debug.open failed") != std::string::npos, m_result);
    failures += Expect(Answer("isAvailable") == "[Line 1] Debug not available", m_result);
    // An empty journal means more than "(not loaded)" would: the library is mapped, and still none
    // of its recorded functions was called.
    failures += Expect(Journal().empty(), "the library was called");
    return failures;
  });
}

// The logging rows need no library: each answers, writes its line to the
// debug output, and only a false assertion or missing arguments fail; in
// the release run mode nothing is written and every call answers true.
TEST_F(DebugToolsBridgeTest, LoggingRowsWriteTheDebugOutput) {
  // The answer and the debug output are compared whole, not searched. An empty line therefore
  // demands that the call wrote nothing at all, as for an assertion that holds or a call with too
  // few arguments.
  struct Case {
    const char* method;
    std::vector<ScriptArg> args;
    bool ok;
    const char* answer;
    const char* line;  // written to the debug output, or empty
  };
  const Case cases[] = {
      {"log", {Arg("hello")}, true, "[Line 1] Debug.log: hello", "[Script] hello\n"},
      {"log", {}, false, "[Line 1] Debug.log requires 1 argument", ""},
      {"assert", {Arg("1"), Arg("fine")}, true, "[Line 1] Debug.assert ok", ""},
      {"assert", {Arg("0"), Arg("hp < 0")}, false, "[Line 1] Debug.assert FAILED: hp < 0",
       "[Script ASSERT FAILED] hp < 0\n"},
      {"assert", {Arg("0")}, false, "[Line 1] Debug.assert requires 2 arguments (condition, message)", ""},
      {"trace", {Arg("ignored")}, true, "[Line 1] Debug.trace: at Debug.trace", "[Script TRACE] at Debug.trace\n"},
      {"break", {}, true, "[Line 1] Debug.break", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    // A capture for each row keeps the line of one row from being mistaken for output of the next.
    DebugCapture capture;
    EXPECT_EQ(Call("Debug", c.method, c.args), c.ok);
    EXPECT_EQ(m_result, c.answer);
    EXPECT_EQ(capture.Text(), c.line);
  }
  // The run mode is shared by the whole process, so the value found here is put back at the end;
  // the tests after this one would otherwise have their Debug calls suppressed.
  const std::string mode = GetRunMode();
  SetRunMode("release");
  DebugCapture capture;
  EXPECT_TRUE(Call("Debug", "assert", {Arg("0"), Arg("hp < 0")}));
  EXPECT_EQ(m_result, "[Line 1] Debug.* suppressed (Release mode)");
  EXPECT_EQ(capture.Text(), "");
  SetRunMode(mode);
}

class DebugToolsBound : public DebugToolsBridgeTest {
 protected:
  void SetUp() override {
    DebugToolsBridgeTest::SetUp();
    PlaceLibrary(TORVEX_DEBUG_TOOLS_STUB);
    // A fatal failure in SetUp keeps the test body from running, so the bodies may rely on a bound
    // library. From the second test in the same process on, this is a repeated open, because the
    // binding outlives the fixture.
    ASSERT_EQ(Answer("open"), "[Line 1] Debug.open ok");
    // Drops the events of the opening, so each test reads only what it caused itself.
    Journal();
  }
};

TEST_F(DebugToolsBound, OpenOnceThenOnlyUpdatesAndNamedWindows) {
  DebugCapture capture;
  EXPECT_EQ(Answer("open"), "[Line 1] Debug.open ok");
  EXPECT_EQ(capture.Text().find("手で開きました"), std::string::npos) << "opened twice";
  EXPECT_EQ(Journal().find("initialize"), std::string::npos);

  EXPECT_EQ(Answer("hide", {Arg("LogViewer")}), "[Line 1] Debug.hide ok");
  EXPECT_EQ(Journal(), "hide LogViewer\n");
  // An unknown tool name still answers ok, but nothing reaches the library. The toggle below shows
  // that names are matched without regard to case and passed on in their listed spelling:
  // "logviewer" arrives as LogViewer.
  EXPECT_EQ(Answer("hide", {Arg("NoSuchTool")}), "[Line 1] Debug.hide ok");
  EXPECT_EQ(Journal(), "");
  EXPECT_FALSE(Call("Debug", "hide"));
  EXPECT_EQ(m_result, "[Line 1] Debug.hide requires toolName");
  EXPECT_EQ(Answer("toggle", {Arg("logviewer")}), "[Line 1] Debug.toggle ok");
  EXPECT_EQ(Journal(), "toggle LogViewer\n");
  EXPECT_EQ(Answer("hideAll"), "[Line 1] Debug.hideAll ok");
  EXPECT_EQ(Journal(), "hideAll\n");
  EXPECT_EQ(Answer("version"), "[Line 1] version: stub 1");
}

TEST_F(DebugToolsBound, FoldersJoinBelowTheDataRoot) {
  // The script folder given to initialize is joined below this root, and the particle and macro
  // folders lie under its data0. With "game" and "scn" the first path becomes the program's folder
  // followed by /game/scn/, and each path ends with a slash.
  SetDataRoot("game");
  EXPECT_EQ(Answer("initialize", {Arg("scn")}), "[Line 1] Debug.initialize ok");
  const std::string exe = GetExeDirectory();
  EXPECT_EQ(Stub<const char* (*)()>("StubInitText")(),
            exe + "/game/scn/|" + exe + "/game/data0/particle/|" + exe + "/game/data0/macro/|1|exe");
}

TEST_F(DebugToolsBound, ScenarioEventsReachTheLibrary) {
  // Twenty arguments are sent, but the report expected below carries n=16 and the values 1 to 16,
  // so what is passed to the library is cut at sixteen. The command stands on the third script
  // line, hence line=3 with the zero-based index=2.
  std::string command = "Rec.many(";
  for (int i = 1; i <= 20; ++i) command += (i > 1 ? "," : "") + std::to_string(i);
  command += ")";
  m_scenario->scriptPath = "scn/a.txt";
  std::string errors;
  // The scenario has no Rec object: the command fails after it was reported.
  m_scenario->Execute("label top\ngosub sub\n" + command + "\nend\nlabel sub\nreturn", errors);
  // Taking the journal empties it, so all the checks search this one copy. They look for single
  // events and do not fix the order between them, except that a label is followed directly by its
  // position.
  const std::string journal = Journal();
  EXPECT_NE(journal.find("begin scn/a.txt\n"), std::string::npos) << journal;
  EXPECT_NE(journal.find("label top scn/a.txt\nposition scn/a.txt top\n"), std::string::npos) << journal;
  EXPECT_NE(journal.find("gosub 1\n"), std::string::npos) << journal;
  EXPECT_NE(journal.find("return 1\n"), std::string::npos) << journal;
  EXPECT_NE(journal.find("command scn/a.txt Rec.many n=16 line=3 index=2 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"),
            std::string::npos)
      << journal;
  EXPECT_NE(journal.find("end scn/a.txt\n"), std::string::npos) << journal;
}

TEST_F(DebugToolsBound, BacklogGoesOverOnceThenLineByLine) {
  // The backlog is shared by the process. Starting empty makes the first pushed line index 0,
  // which the expected "backlog 0 A:one" depends on.
  Backlog::Clear();
  // The open of SetUp sent the whole (then empty) backlog: new lines follow
  // one by one, and showing the tools sends nothing twice.
  Backlog::Push("A", "one", "s.txt", "l", {}, 1);
  EXPECT_EQ(Journal(), "backlog 0 A:one\n");
  EXPECT_EQ(Answer("showAll"), "[Line 1] Debug.showAll ok");
  EXPECT_EQ(Journal(), "showAll\n");
  Backlog::Push("B", "two", "s.txt", "l", {}, 2);
  EXPECT_EQ(Journal(), "backlog 1 B:two\n");
  // Only two lines exist, so index 9 is out of range. The index is still passed on, with an empty
  // speaker and text, instead of an entry being read.
  PushBacklogEntryToDebugTools(9);
  EXPECT_EQ(Journal(), "backlog 9 :\n");
  Backlog::Clear();
}

TEST_F(DebugToolsBound, CrossJumpsAndLabelLists) {
  // These exports make the library call back into the engine, so the test drives the bridge's
  // callbacks the way the real tools would.
  const auto cross = Stub<void (*)(const char*, const char*)>("StubCrossJump");
  const auto labels = Stub<const char* (*)(std::int32_t)>("StubListLabels");
  // Accepted jumps are queued as deferred actions rather than run at once. The queue is emptied
  // first so that its size shows what these calls added.
  ClearDeferredActions();
  cross("/elsewhere/a.txt", nullptr);
  const std::string log = ReadDebugLog();
  EXPECT_NE(log.find("[DebugTools] CrossJump 受信: path=/elsewhere/a.txt label=(なし)"), std::string::npos) << log;
  EXPECT_NE(log.find("[DebugTools] CrossJump 失敗"), std::string::npos) << log;
  EXPECT_TRUE(PeekDeferredActions().empty());
  cross("", "x");
  EXPECT_EQ(ReadDebugLog(), log) << "an empty path is ignored";

  cross((WideToUtf8(GetScriptRootDir()) + "scn/b.txt").c_str(), "start");
  ASSERT_EQ(PeekDeferredActions().size(), 1u);
  // The script root and the .txt ending are stripped, so the path for scn/b.txt becomes the
  // scenario name scn/b. The label does not travel in the queued call; it is left in resumeLabel.
  EXPECT_NE(PeekDeferredActions()[0].find("System.jumpScenario(\"scn/b\")"), std::string::npos)
      << PeekDeferredActions()[0];
  EXPECT_EQ(m_scenario->resumeLabel, "start");
  ClearDeferredActions();

  // The positions run against the alphabet on purpose: c is at 0 and a at 1, yet the full list
  // must read a,b,c, which shows sorting by name.
  m_scenario->labels = {{"c", 0}, {"a", 1}, {"b", 2}};
  EXPECT_STREQ(labels(5), "") << "no scenario runs";
  m_scenario->running = true;
  EXPECT_STREQ(labels(5), "a,b,c");
  // With a limit of two, which labels are chosen is left open; only their sorted order is
  // required. The text is copied, since the next call may reuse the library callback's buffer.
  const std::string two = labels(2);
  EXPECT_TRUE(two == "a,b" || two == "a,c" || two == "b,c") << two;
  EXPECT_STREQ(labels(0), "");
  m_scenario->running = false;
}

TEST_F(DebugToolsBound, SnapshotListsWhatIsLoaded) {
  EXPECT_EQ(Answer("showAll"), "[Line 1] Debug.showAll ok");
  EXPECT_EQ(Journal(), "showAll\n") << "nothing loaded: no snapshot";

  // One entry of each listed sort is added by hand. The volume setting 50 must show as 0.50 and
  // the cleared loop flag as loop=0, and the snapshot must arrive before showAll.
  PluginRegistry::Instance().loadedNames.push_back("velaudio.dll");
  TrackTextureResource(7, "bg/a.png", 64, 32);
  GetSoundChannels().currentBgmName = "bgm01";
  GetSoundChannels().bgmLoop = false;
  GetSoundSettings().bgm_volume = 50;
  Answer("showAll");
  EXPECT_EQ(Journal(),
            "snapshot [0 bg/a.png #7 64x32 -1] [1 bgm01 vol=0.50 loop=0 -1] [5 velaudio.dll loaded=1 -1]\nshowAll\n");
  UntrackTextureResource(7);
  GetSoundChannels().currentBgmName.clear();
  GetSoundChannels().bgmLoop = true;
  GetSoundSettings().bgm_volume = 100;
  Answer("showAll");
  EXPECT_EQ(Journal(), "snapshot [5 velaudio.dll loaded=1 -1]\nshowAll\n");
  // The registry, texture list and sound state are shared by the process, so everything added
  // above is taken out again.
  PluginRegistry::Instance().loadedNames.pop_back();
}

}  // namespace
}  // namespace torvex::testing
