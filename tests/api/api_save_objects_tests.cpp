// The save objects (QuickResume, QuickSave, Suspend, Scenario, SaveSlot) and
// the System fade and saveLoad rows, against a temporary game and save
// folder.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "api_test_util.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/files.h"
#include "platform/pump.h"
#include "platform/image_codec.h"
#include "runtime/api/host/forwarding_setters.h"
#include "runtime/api/host/notifications.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/system_screen_settings.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/save/location/save_location.h"
#include "runtime/save/slots/quick_resume.h"
#include "runtime/save/slots/save_hooks.h"
#include "runtime/save/slots/save_slot_file.h"
#include "runtime/save/slots/slot_operations.h"
#include "runtime/save/visual/visual_state.h"
#include "runtime/screens/action_handlers.h"
#include "runtime/screens/screen_capture.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/script/system_script_wait.h"
#include "runtime/text/message_window_fade.h"

namespace torvex::testing {
namespace {

// A clock that moves 1 ms at every reading, so that pumped waits end.
std::uint64_t g_self_clock_us = 0;
// The counter is in microseconds, so a step of 1000 is 1 ms. It is not set back between tests;
// callers may compare two readings but not rely on a start value.
std::uint64_t SelfAdvancingClock() { return g_self_clock_us += 1000; }

// Gives each test its own home folder, program folder and scenario file, and replaces the fade
// hooks with ones that write down what was asked. Tests put the scenario engine into a state with
// MidStory or Idle, call a script row, then read the answer in m_result and the variables the
// scenario left. Environment, hooks, run state and screen settings belong to the whole process, so
// whatever SetUp or a test changes there has to be put back in TearDown.
class SaveObjects : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    const std::string home = m_dir + "/home";
    std::filesystem::create_directories(home);
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      const char* value = std::getenv(name);
      // The old value is kept as an optional because an unset variable and an empty one differ:
      // TearDown unsets the first and writes the second back.
      m_env.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    }
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ResetSaveLocationForTests();
    SetProgramFolderForTests(m_dir);
    // Taken before the replacement below, as TearDown hands these back.
    m_hooks = GetSaveServiceHooks();
    SaveServiceHooks hooks;
    // Nothing is drawn; a fade becomes a line such as "out 300" or "in 300 0". Both hooks hold
    // this fixture's pointer, so they must be gone before the fixture is.
    hooks.blackFadeOut = [this](int ms) { m_fades.push_back("out " + std::to_string(ms)); };
    hooks.blackFadeIn = [this](int ms, int hold) {
      m_fades.push_back("in " + std::to_string(ms) + " " + std::to_string(hold));
    };
    SetSaveServiceHooks(hooks);
    // With no fade times a load goes straight through; the tests about fading set their own.
    SetLoadFade(0, 0, 0);
    Write("script/scenario/s.txt", "setvar ran 1");
  }
  void TearDown() override {
    SetSaveServiceHooks(m_hooks);
    SetFrameGrabber(nullptr);
    SetFileFaultHook(nullptr);
    SetLoadFade(500, 500, 0);
    QuickResume::SetClearOnEnd(false);
    GetThumbnailOverride() = ThumbnailOverride{};
    ResetSystemScreenSettings();
    ResetMessageWindowFadeForTest();
    ResetSaveLocationForTests();
    for (const auto& [name, value] : m_env) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    ApiTest::TearDown();
  }
  static void SetLoadFade(int out, int hold, int in) {
    ScenarioRunState& run = GetScenarioRunState();
    run.loadFadeOutMs = out;
    run.loadFadeHoldMs = hold;
    run.loadFadeReturnMs = in;
  }
  // The scenario engine as it stands mid-story in scenario/s.
  void MidStory(int value) {
    // Only the engine's fields are filled and no script runs, so the variable ran stays unset
    // until a load really plays s.txt.
    m_scenario->scriptPath = "scenario/s.txt";
    m_scenario->currentLabel = "start";
    m_scenario->currentIndex = 0;
    m_scenario->variables.clear();
    m_scenario->variables.Set("v", value);
  }
  // Empties the script path, which is how these tests stand at the title, and the variables, so
  // that what is read after a load came from that load. A scenario that has ended leaves a quit
  // request, which is dropped here too.
  void Idle() {
    m_scenario->scriptPath.clear();
    m_scenario->variables.clear();
    ClearQuitRequest();
  }
  // Answers -1 for a variable that is not set, which the tests use as the sign that something did
  // not run.
  int Var(const char* name) const {
    const auto it = m_scenario->variables.find(name);
    return it == m_scenario->variables.end() ? -1 : it->second;
  }
  SaveServiceHooks m_hooks;
  std::vector<std::string> m_fades;
  std::vector<std::pair<std::string, std::optional<std::string>>> m_env;
};

TEST_F(SaveObjects, QuickResumeRows) {
  EXPECT_TRUE(Call("QuickResume", "exists"));
  EXPECT_EQ(m_result, "0") << "bare";
  EXPECT_TRUE(Call("QuickResume", "clear"));
  EXPECT_EQ(m_result, "[Line 1] QuickResume.clear none");
  EXPECT_FALSE(Call("QuickResume", "load"));
  EXPECT_EQ(m_result, "[Line 1] QuickResume.load: no data");

  EXPECT_TRUE(Call("QuickResume", "setClearOnEnd"));
  EXPECT_EQ(m_result, "[Line 1] QuickResume.setClearOnEnd 1");
  EXPECT_TRUE(Call("QuickResume", "getClearOnEnd"));
  EXPECT_EQ(m_result, "1");
  EXPECT_TRUE(Call("QuickResume", "setClearOnEnd", {Arg("0")}));
  EXPECT_FALSE(QuickResume::GetClearOnEnd());

  ScenarioScriptEngine* engine = m_engine->scenarioEngine;
  // The pointer is taken away for one call only; the rows after it need the engine again.
  m_engine->scenarioEngine = nullptr;
  EXPECT_FALSE(Call("QuickResume", "save"));
  EXPECT_EQ(m_result, "[Line 1] QuickResume.save: scenarioEngine_ is null");
  m_engine->scenarioEngine = engine;

  MidStory(7);
  EXPECT_TRUE(Call("QuickResume", "save"));
  EXPECT_EQ(m_result, "[Line 1] QuickResume.save ok");
  EXPECT_TRUE(Call("QuickResume", "exists"));
  EXPECT_EQ(m_result, "1");
  Idle();
  EXPECT_TRUE(Call("QuickResume", "load")) << m_result;
  // Two separate proofs: v comes from the saved variables, and ran from s.txt having been played
  // after them.
  EXPECT_EQ(Var("v"), 7);
  EXPECT_EQ(Var("ran"), 1);
  Idle();
  EXPECT_TRUE(Call("QuickResume", "clear"));
  EXPECT_EQ(m_result, "[Line 1] QuickResume.clear ok");

  EXPECT_FALSE(Call("QuickResume", "nope"));
  EXPECT_EQ(m_result, "[Line 1] Unknown QuickResume method: nope");
  EXPECT_TRUE(Call("QuickSave", "exists"));
  EXPECT_EQ(m_result, "0");
  EXPECT_FALSE(Call("Scenario", "play", {Arg("a"), Arg("b")}));
  EXPECT_EQ(m_result, "[Line 1] Scenario.play requires 1 argument");
  // The name is given without its extension and still finds s.txt.
  EXPECT_TRUE(Call("Scenario", "load", {Arg("scenario/s")})) << m_result;
  EXPECT_EQ(Var("ran"), 1);
}

TEST_F(SaveObjects, SuspendResumesOnceAndIsKeptWhileItsScenarioCannotBeRead) {
  MidStory(3);
  ASSERT_TRUE(SaveSuspend("scenario/gone.txt", "start", {{"v", 3}}, 0));
  EXPECT_TRUE(Call("Suspend", "exists"));
  EXPECT_EQ(m_result, "1");
  Idle();
  // The call's own success is not checked, only that the answer names the missing file and that
  // the suspend is still there.
  Call("Suspend", "load");
  EXPECT_NE(m_result.find("gone.txt"), std::string::npos) << m_result;
  EXPECT_TRUE(SuspendExists()) << "a suspend whose scenario is missing stays";

  // Replaces the suspend that was kept, so the next load finds one whose scenario exists and uses
  // it up.
  ASSERT_TRUE(SaveSuspend("scenario/s.txt", "start", {{"v", 3}}, 0));
  Idle();
  EXPECT_TRUE(Call("Suspend", "load")) << m_result;
  EXPECT_EQ(Var("v"), 3);
  EXPECT_EQ(Var("ran"), 1);
  EXPECT_FALSE(SuspendExists());
  Idle();
  EXPECT_FALSE(Call("Suspend", "load"));
  EXPECT_EQ(m_result, "[Line 1] Suspend.load: no data");
}

TEST_F(SaveObjects, LoadsFromTheTitleDropAStaleScenarioRequestAndEndTheTitleWait) {
  // If the stale request were carried out, this script would set other to 1; the loop below
  // expects it to stay unset.
  Write("script/scenario/other.txt", "setvar other 1");
  MidStory(4);
  ASSERT_TRUE(Call("QuickResume", "save"));
  ASSERT_TRUE(Call("SaveSlot", "saveState", {Arg("2")}));
  for (const char* object : {"QuickResume", "SaveSlot"}) {
    Idle();
    ScenarioRunState& run = GetScenarioRunState();
    // Builds what an earlier jump request would leave behind: a script name and the mark that a
    // reload is waiting.
    run.pendingReloadScript = "scenario/other";
    MarkPendingReload();
    GetTitleState().showing = true;
    // Taken once before the load, so that a mark left from before cannot answer for the one
    // checked after it.
    TakeTitleSkipWait();
    const bool slot = std::string(object) == "SaveSlot";
    EXPECT_TRUE(slot ? Call(object, "loadState", {Arg("2")}) : Call(object, "load")) << m_result;
    EXPECT_EQ(Var("v"), 4) << object;
    EXPECT_EQ(Var("other"), -1) << object << ": the stale request ran after the load";
    EXPECT_TRUE(run.pendingReloadScript.empty()) << object;
    // The closed title and the ended wait are checked for the slot load only; dropping the stale
    // request is checked for both objects.
    if (slot) {
      EXPECT_FALSE(GetTitleState().showing);
      EXPECT_TRUE(TakeTitleSkipWait()) << "a title script waiting for the title to close goes on";
    }
  }
  GetTitleState().showing = false;
}

TEST_F(SaveObjects, LoadFadeWaitsItsTimesAndFadesInAfterTheLoad) {
  MidStory(1);
  ASSERT_TRUE(SaveSuspend("scenario/s.txt", "start", {}, 0));
  Idle();
  SetLoadFade(300, 200, 0);
  // With this clock the waits end after a number of readings and not after real time, so the test
  // does not sit through the fades.
  SetClockSource(&SelfAdvancingClock);
  const std::uint64_t start = NowMs();
  EXPECT_TRUE(Call("Suspend", "load")) << m_result;
  const std::uint64_t took = NowMs() - start;
  SetClockSource(nullptr);
  // The lower bound is the two waits together, 300 + 200 = 500 ms. The upper one leaves room for
  // the extra readings, each of which moves the clock by 1 ms.
  EXPECT_GE(took, 500u);
  EXPECT_LT(took, 1500u);
  // No fade-in setting: the screen comes back over the fade-out time.
  EXPECT_EQ(m_fades, (std::vector<std::string>{"out 300", "in 300 0"}));

  m_fades.clear();
  Idle();
  // Out and hold stand at 300 and 200 as above, while the return time goes from 0 to 400.
  EXPECT_TRUE(Call("System", "setLoadFade"));
  EXPECT_EQ(GetScenarioRunState().loadFadeOutMs, 300);
  EXPECT_EQ(GetScenarioRunState().loadFadeHoldMs, 200);
  EXPECT_EQ(GetScenarioRunState().loadFadeReturnMs, 400);
  // A negative time is stored as 0. With both times at 0 the next load must leave the fade list
  // empty, although the return time is still 400.
  EXPECT_TRUE(Call("System", "setLoadFade", {Arg("-5"), Arg("0")}));
  EXPECT_EQ(GetScenarioRunState().loadFadeOutMs, 0);
  EXPECT_EQ(GetScenarioRunState().loadFadeHoldMs, 0);
  MidStory(1);
  ASSERT_TRUE(SaveSuspend("scenario/s.txt", "start", {}, 0));
  Idle();
  EXPECT_TRUE(Call("Suspend", "load"));
  EXPECT_TRUE(m_fades.empty()) << "no fade when fade-out and hold are 0";
  Idle();
  // Without an argument the fade-in time becomes 0, and this getter answers with the line prefix,
  // unlike the bare getters of other objects.
  EXPECT_TRUE(Call("System", "setLoadFadeIn"));
  EXPECT_EQ(m_result, "[Line 1] System.setLoadFadeIn: 0");
  EXPECT_TRUE(Call("System", "getLoadFadeIn"));
  EXPECT_EQ(m_result, "[Line 1] 0");
}

// A save of another game (its data ID is accepted: the game sets none) or
// one whose scenario is gone: the load is refused before the screen fades,
// the title stays or the running story goes on, the player is told once,
// and the slot file is left as it was.
TEST_F(SaveObjects, ASaveWhoseScenarioIsGoneIsRefusedWhereItWasAsked) {
  // Slot 2 is written directly as a blob, since a script row could only save this game's own
  // scenario.
  SaveBlob blob;
  blob.scenarioPath = "scenario/other_game.txt";
  blob.label = "start";
  blob.meta = {{"__dataId__", "OTHER-GAME-0001"}, {"__savedAt__", "2026/01/01 00:00:00"}};
  ASSERT_TRUE(WriteSaveSlotBlob(2, blob));
  std::vector<std::uint8_t> before, after;
  // The raw bytes are kept and compared after all the cases, so any rewriting of the slot by a
  // refused load would show.
  ASSERT_TRUE(ReadWholeFile(GetSaveSlotPath(2), &before));
  MidStory(1);
  // Slot 3 and the resume point are made while s.txt still exists; removing the file afterwards
  // turns them into saves whose scenario is gone.
  ASSERT_TRUE(Call("QuickResume", "save"));
  ASSERT_TRUE(Call("SaveSlot", "saveState", {Arg("3")}));
  std::filesystem::remove(m_dir + "/script/scenario/s.txt");  // an update took it away
  // The fades are given real lengths so that a load which got as far as fading would leave a line
  // in m_fades.
  SetLoadFade(300, 200, 0);
  SetClockSource(&SelfAdvancingClock);
  // Slot 2 is the other game's save and slot 3 this game's own; an empty slot text selects the
  // resume point, whose load takes no number.
  const struct {
    const char* object;
    const char* slot;
    bool in_story;
  } cases[] = {{"SaveSlot", "2", false}, {"SaveSlot", "2", true}, {"SaveSlot", "3", false}, {"QuickResume", "", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.object) + " " + c.slot + (c.in_story ? " in the story" : " at the title"));
    // Cleared for each case, so the queue below must hold exactly the one message of this load.
    ResetNotifications();
    m_fades.clear();
    if (c.in_story) {
      // The running story has v = 9 while the saves made above hold 1, so a 9 after the call shows
      // that the story's variables were not replaced.
      MidStory(9);
    } else {
      Idle();
    }
    GetTitleState().showing = !c.in_story;
    if (*c.slot != 0) {
      EXPECT_FALSE(Call(c.object, "loadState", {Arg(c.slot)}));
      EXPECT_EQ(m_result, "[Line 1] 0");
    } else {
      // The loader's own answer for a missing file, with the screen untouched.
      Call(c.object, "load");
      EXPECT_NE(m_result.find("ファイルが見つかりません"), std::string::npos) << m_result;
    }
    // The text after the check is only evaluated when the check fails, so front() is not reached
    // on an empty list.
    EXPECT_TRUE(m_fades.empty()) << m_fades.front();
    EXPECT_EQ(GetTitleState().showing, !c.in_story);
    EXPECT_TRUE(GetScenarioRunState().pendingReloadScript.empty());
    EXPECT_FALSE(IsQuitRequested());
    EXPECT_EQ(Var("v"), c.in_story ? 9 : -1);
    EXPECT_EQ(GetNotifyState().pending,
              (std::deque<std::u16string>{u"このセーブの場面が見つからないので読み込めません"}));
  }
  SetClockSource(nullptr);
  ASSERT_TRUE(ReadWholeFile(GetSaveSlotPath(2), &after));
  EXPECT_EQ(after, before);
  GetTitleState().showing = false;
  ResetNotifications();
}

TEST_F(SaveObjects, SaveSlotRows) {
  // No scenario is running yet, so there is no state to save: the answer is 0 and no file appears.
  EXPECT_FALSE(Call("SaveSlot", "saveState", {Arg("2")}));
  EXPECT_EQ(m_result, "[Line 1] 0");
  EXPECT_FALSE(FileExists(GetSaveSlotPath(2)));

  MidStory(5);
  EXPECT_TRUE(Call("SaveSlot", "saveState", {Arg("3")}));
  EXPECT_EQ(m_result, "[Line 1] 1");
  EXPECT_TRUE(Call("SaveSlot", "save", {Arg("3"), Arg("name"), Arg("Aki")}));
  EXPECT_EQ(m_result, "[Line 1] SaveSlot.save ok");
  EXPECT_TRUE(Call("SaveSlot", "load", {Arg("3"), Arg("name")}));
  EXPECT_EQ(m_result, "[Line 1] Aki");
  EXPECT_TRUE(Call("SaveSlot", "hasState", {Arg("3")}));
  EXPECT_EQ(m_result, "[Line 1] 1") << "the key/value write keeps the scenario state";
  EXPECT_TRUE(Call("SaveSlot", "getTimestamp", {Arg("3")}));
  // The time itself changes from run to run, so only the length is compared: 9 characters of
  // prefix and 19 of date and time.
  EXPECT_EQ(m_result.size(), std::string("[Line 1] 2026/01/01 00:00:00").size());
  EXPECT_TRUE(Call("SaveSlot", "getNewestSlot"));
  EXPECT_EQ(m_result, "[Line 1] 3");
  // With 4 and 0 as arguments the save in slot 3 is not found, and -1 stands for no slot.
  EXPECT_TRUE(Call("SaveSlot", "getNewestSlot", {Arg("4"), Arg("0")}));
  EXPECT_EQ(m_result, "[Line 1] -1");

  // Loading while a scenario runs reserves the reload.
  MidStory(9);
  EXPECT_TRUE(Call("SaveSlot", "loadState", {Arg("3")}));
  EXPECT_EQ(m_result, "[Line 1] 1");
  // The call answers 1 at once, but the story is not replaced yet: the saved script is only noted
  // for a later reload.
  EXPECT_EQ(GetScenarioRunState().pendingReloadScript, "scenario/s.txt");
  // Nothing here carries out the reservation, so it is dropped by hand together with the visual
  // state before the load from the title.
  GetScenarioRunState().pendingReloadScript.clear();
  GetScenarioRunState().pendingVisualState.clear();
  // From the title it runs the saved scenario with the saved variables.
  Idle();
  EXPECT_TRUE(Call("SaveSlot", "loadState", {Arg("3")})) << m_result;
  // The saved 5 and not the 9 that the story held a moment ago.
  EXPECT_EQ(Var("v"), 5);
  EXPECT_EQ(Var("ran"), 1);
  Idle();
  EXPECT_FALSE(Call("SaveSlot", "loadState", {Arg("4")}));
  EXPECT_EQ(m_result, "[Line 1] 0");

  EXPECT_TRUE(Call("SaveSlot", "swapSlot", {Arg("3"), Arg("6")}));
  EXPECT_EQ(m_result, "[Line 1] 1");
  EXPECT_FALSE(SaveSlotExists(3));
  EXPECT_TRUE(SaveSlotExists(6)) << "swapping with an empty slot moves the save";
  EXPECT_TRUE(Call("SaveSlot", "copySlot", {Arg("6"), Arg("7")}));
  EXPECT_EQ(m_result, "[Line 1] 1");
  EXPECT_TRUE(Call("SaveSlot", "delete", {Arg("7")}));
  EXPECT_EQ(m_result, "[Line 1] SaveSlot.delete ok");
  EXPECT_TRUE(Call("SaveSlot", "exists", {Arg("7")}));
  EXPECT_EQ(m_result, "[Line 1] 0");

  // Wrong argument counts, an unknown kind and an unknown method. Each has to fail with its own
  // text, which states the arguments the method wants.
  const struct {
    const char* method;
    std::vector<const char*> args;
    const char* error;
  } errors[] = {
      {"save", {"1", "k"}, "SaveSlot.save requires 3 args (slot, key, value)"},
      {"load", {"1"}, "SaveSlot.load requires 2 args (slot, key)"},
      {"copySlot", {"1"}, "SaveSlot.copySlot requires 2 arguments (from, to)"},
      {"swapSlot", {"1", "2", "3"}, "SaveSlot.swapSlot requires 2 arguments (a, b)"},
      {"setSeries", {"a", "1"}, "SaveSlot.setSeries requires 3 arguments (name, base, max)"},
      {"setFailText", {}, "SaveSlot.setFailText requires text[, kind]"},
      {"setFailText", {"x", "other"}, "SaveSlot.setFailText: unknown kind other"},
      {"nope", {}, "Unknown SaveSlot method: nope"},
  };
  for (const auto& e : errors) {
    std::vector<ScriptArg> args;
    for (const char* a : e.args) args.push_back(Arg(a));
    EXPECT_FALSE(Call("SaveSlot", e.method, args)) << e.method;
    EXPECT_EQ(m_result, std::string("[Line 1] ") + e.error);
  }
  EXPECT_TRUE(Call("SaveSlot", "setSeries", {Arg("q"), Arg("40"), Arg("3")}));
  EXPECT_TRUE(Call("SaveSlot", "getSeriesBase", {Arg("q")}));
  EXPECT_EQ(m_result, "[Line 1] 40");
  // A series that was not set up has a maximum of 0 and is not an error.
  EXPECT_TRUE(Call("SaveSlot", "getSeriesMax", {Arg("unknown")}));
  EXPECT_EQ(m_result, "[Line 1] 0");
}

// A slot that is not a whole number fails the call and touches no slot (it
// once read as slot 0).
TEST_F(SaveObjects, SlotThatIsNotAWholeNumberTouchesNothing) {
  MidStory(5);
  // Slot 0 is filled on purpose: a bad number that fell back to 0 would then change or delete
  // something that can be seen.
  ASSERT_TRUE(Call("SaveSlot", "saveState", {Arg("0")}));
  ASSERT_TRUE(Call("SaveSlot", "save", {Arg("0"), Arg("who"), Arg("Aki")}));
  // Reads the whole file again at each call, so a comparison with before covers the state, the key
  // and everything else in the slot.
  const auto slot_zero = [] {
    std::string text;
    EXPECT_TRUE(ReadWholeFileText(GetSaveSlotPath(0), &text));
    return text;
  };
  const std::string before = slot_zero();
  // Besides plain words there is a prefix without digits (0x), a fraction (0.5), and values too
  // large for a slot number such as 99999999999, which is beyond a 32-bit integer. An argument is
  // counted from 1 in the error text.
  const struct {
    const char* method;
    std::vector<const char*> args;
    const char* error;
  } cases[] = {
      {"save", {"../../etc/x", "who", "EVIL"}, "SaveSlot.save: argument 1 is not a usable number: ../../etc/x"},
      {"delete", {"oops"}, "SaveSlot.delete: argument 1 is not a usable number: oops"},
      {"delete", {"0x"}, "SaveSlot.delete: argument 1 is not a usable number: 0x"},
      {"delete", {"1e300"}, "SaveSlot.delete: argument 1 is not a usable number: 1e300"},
      {"delete", {"99999999999"}, "SaveSlot.delete: argument 1 is not a usable number: 99999999999"},
      {"deleteThumbnail", {"0.5"}, "SaveSlot.deleteThumbnail: argument 1 is not a usable number: 0.5"},
      {"saveState", {"x"}, "SaveSlot.saveState: argument 1 is not a usable number: x"},
      {"copySlot", {"3", "zero"}, "SaveSlot.copySlot: argument 2 is not a usable number: zero"},
      {"swapSlot", {"a", "0"}, "SaveSlot.swapSlot: argument 1 is not a usable number: a"},
  };
  for (const auto& e : cases) {
    std::vector<ScriptArg> args;
    for (const char* a : e.args) args.push_back(Arg(a));
    EXPECT_FALSE(Call("SaveSlot", e.method, args)) << e.method << " " << e.args[0];
    EXPECT_EQ(m_result, std::string("[Line 1] ") + e.error);
    EXPECT_EQ(slot_zero(), before) << e.method << " " << e.args[0];
  }
  // The copy from 3 to "zero" and the refused saves must not have made slot 3 either.
  EXPECT_FALSE(SaveSlotExists(3));
  // Blanks and a plus sign around a whole number still name the slot.
  EXPECT_TRUE(Call("SaveSlot", "load", {Arg(" +0 "), Arg("who")}));
  EXPECT_EQ(m_result, "[Line 1] Aki");
}

TEST_F(SaveObjects, SystemFadeRows) {
  // Without a veil up, fadeFromBlack does nothing.
  EXPECT_TRUE(Call("System", "fadeFromBlack", {Arg("500")}));
  EXPECT_EQ(m_result, "[Line 1] System.fadeFromBlack -> skip (no veil)");
  // No render core here: the veil cannot be drawn, the fade answers failed.
  EXPECT_FALSE(Call("System", "fadeToBlack", {Arg("-100")}));
  EXPECT_EQ(m_result, "[Line 1] System.fadeToBlack -> failed");
  // The curtain counts as held even though the fade answered failed, so the two must not be taken
  // for the same thing.
  EXPECT_TRUE(IsBlackCurtainHeld());
  EXPECT_FALSE(Call("System", "fadeToBlack"));
  EXPECT_EQ(m_result, "[Line 1] System.fadeToBlack requires 1 argument (fadeInMs)");
  EXPECT_FALSE(Call("System", "fadeToColor", {Arg("300"), Arg("1"), Arg("2")}));
  EXPECT_EQ(m_result, "[Line 1] System.fadeToColor requires 4 arguments (fadeInMs, r, g, b)");

  // What the curves do to the fades: api_title_pointer_tests.
  EXPECT_TRUE(Call("System", "setFadeEasing", {Arg("7"), Arg("-1")}));
  EXPECT_EQ(m_result, "[Line 1] System.setFadeEasing(7, -1) ok");
  EXPECT_FALSE(Call("System", "setFadeEasing", {Arg("3")}));
  EXPECT_EQ(m_result, "[Line 1] System.setFadeEasing requires (fadeInMode, fadeOutMode)");
  EXPECT_TRUE(Call("System", "setCloseFade", {Arg("-4")}));
  EXPECT_EQ(m_result, "[Line 1] System.setCloseFade: 0");
  // The row above stored 0 for -4; the close fade is set to 800 again here.
  SetCloseFadeMs(800);
  EXPECT_FALSE(Call("System", "setSceneVeilText", {Arg("a")}));
  EXPECT_EQ(m_result, "[Line 1] System.setSceneVeilText requires (jumpText, backText)");
  EXPECT_TRUE(Call("System", "setSceneVeilImage", {Arg("jump.png"), Arg("back.png")}));
  EXPECT_EQ(m_result, "[Line 1] System.setSceneVeilImage ok");
}

TEST_F(SaveObjects, SaveLoadRows) {
  EXPECT_TRUE(Call("System.saveLoad", "setThumbnailOverride", {Arg("bg/*"), Arg("a.png")}));
  EXPECT_EQ(m_result, "[Line 1] System.saveLoad.setThumbnailOverride bg/* a.png");
  EXPECT_TRUE(Call("System.saveLoad", "setThumbnailOverride", {Arg("ev?"), Arg("b.png")}));
  EXPECT_TRUE(Call("System.saveLoad", "setThumbnailOverride", {Arg("bg/*"), Arg("c.png")}));
  using Rules = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(GetThumbnailOverride().rules, (Rules{{"bg/*", "c.png"}, {"ev?", "b.png"}}));
  EXPECT_FALSE(Call("System.saveLoad", "setThumbnailOverride", {Arg(""), Arg("c.png")}));
  EXPECT_EQ(m_result, "[Line 1] System.saveLoad.setThumbnailOverride: pattern and image must not be empty");
  // With a pattern only that rule goes; without an argument, as below, all of them do.
  EXPECT_TRUE(Call("System.saveLoad", "clearThumbnailOverride", {Arg("ev?")}));
  EXPECT_EQ(GetThumbnailOverride().rules, (Rules{{"bg/*", "c.png"}}));
  EXPECT_TRUE(Call("System.saveLoad", "clearThumbnailOverride"));
  EXPECT_EQ(m_result, "[Line 1] System.saveLoad.clearThumbnailOverride (all)");
  EXPECT_TRUE(GetThumbnailOverride().rules.empty());

  EXPECT_TRUE(Call("System.saveLoad", "setCustomDialog"));
  EXPECT_EQ(m_result, "[Line 1] System.saveLoad.setCustomDialog 1");
  // The getter answers bare, while the setter's answer carries the line prefix.
  EXPECT_TRUE(Call("System.saveLoad", "getCustomDialog"));
  EXPECT_EQ(m_result, "1");
  // The blanks around the name are dropped and eight digits are read as alpha first: #80112233
  // gives 0x80112233, alpha 80 and colour 112233.
  EXPECT_TRUE(Call("System.saveLoad", "setDialogColor", {Arg(" title "), Arg("#80112233")}));
  EXPECT_EQ(GetSaveLoadDialogLook().colours.at("title"), 0x80112233u);
  EXPECT_FALSE(Call("System.saveLoad", "setDialogColor", {Arg("title"), Arg("red")}));
  EXPECT_EQ(m_result, "[Line 1] System.saveLoad.setDialogColor: color must be #RRGGBB or #AARRGGBB: red");
  // The refused word left the earlier colour in place.
  EXPECT_EQ(GetSaveLoadDialogLook().colours.at("title"), 0x80112233u);
  // An empty colour removes the entry, so the map ends up empty and holds no blank value.
  EXPECT_TRUE(Call("System.saveLoad", "setDialogColor", {Arg("title"), Arg("")}));
  EXPECT_EQ(m_result, "[Line 1] System.saveLoad.setDialogColor title ");
  EXPECT_TRUE(GetSaveLoadDialogLook().colours.empty());
}

// A one-pixel-high frame whose first pixel's blue byte is `blue`.
FrameGrabber Frame(std::uint8_t blue) {
  // The blue value is copied into the function that is returned, so it stays valid after Frame
  // ends. The frame is two pixels wide with four bytes each in blue, green, red, alpha order.
  return [blue](int* width, int* height, std::vector<std::uint8_t>* bgra) {
    *width = 2;
    *height = 1;
    *bgra = {blue, 2, 3, 255, 4, 5, 6, 255};
    return true;
  };
}

// A file that cannot be decoded fails the test without ending it, and an image without pixels
// gives 0; the callers expect values other than 0.
std::uint8_t FirstBlue(const std::string& path) {
  ImageBgra image;
  EXPECT_EQ(DecodeImageFile(path, &image), ImageCodecStatus::kOk) << path;
  return image.pixels.empty() ? 0 : image.pixels[0];
}

// What the flush of a slot file saw: whether it ran off the main thread and
// whether a frame was presented while it waited (it waits up to 3 s for
// one, or until a quit is pending, under which no frame is drawn); a flush
// may be refused.
struct SlotFlushWatch {
  std::thread::id main;
  // The worker that flushes counts here while the main thread resets and reads, hence the atomics.
  // The thread id is a plain field, as it is written before the hook is installed.
  std::atomic<int> flushes{0}, off_main{0}, with_frame{0};
  std::atomic<bool> refuse{false};
};
SlotFlushWatch g_flush_watch;

// Called at the steps of a file write; answering false makes the step fail. Steps other than the
// flush, and files without save00 in their path, pass at once and are not counted.
bool WatchSlotFlush(FileStep step, std::string_view path) {
  if (step != FileStep::kFlush || path.find("save00") == std::string_view::npos) return true;
  ++g_flush_watch.flushes;
  if (std::this_thread::get_id() != g_flush_watch.main) ++g_flush_watch.off_main;
  // The count is taken before the wait, so only a frame presented during this flush can end it.
  const std::uint32_t before = GetPresentedFrameCount();
  // Up to 3000 rounds of 1 ms. If the flush ran on the main thread no frame could come, and the
  // wait would run out instead of hanging for good.
  for (int i = 0; i < 3000 && GetPresentedFrameCount() == before && !IsQuitPending(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Compared once more because the loop also ends on its time limit or on a quit, and neither of
  // those counts as a frame.
  if (GetPresentedFrameCount() != before) ++g_flush_watch.with_frame;
  return !g_flush_watch.refuse.load();
}

// The save menu's three calls after its question: each slot write is flushed
// by a worker while the main thread goes on presenting frames, and each call
// answers its own write, which a read right after it sees; a quit raised in
// the middle of a write still has it done and answered, and a write that
// fails answers so and leaves the slot as it was.
TEST_F(SaveObjects, SlotWritesRunWhileFramesGoOnAndEachCallAnswersItsOwnWrite) {
  MidStory(5);
  // Saved before the hook is installed, so slot 1 exists and this write is not among those
  // counted.
  ASSERT_TRUE(Call("SaveSlot", "saveState", {Arg("1")}));
  // Starts from the hooks in force, so the fixture's fade recorders stay while the frame reader is
  // added.
  SaveServiceHooks hooks = GetSaveServiceHooks();
  hooks.readFrame = [](std::uint32_t, const std::function<void(const ShownFramePixels&)>& use) {
    // The pixels are a local array and are valid only during the use call: one row of two pixels,
    // 8 bytes long.
    const std::uint8_t pixels[] = {10, 2, 3, 255, 4, 5, 6, 255};
    use(ShownFramePixels{pixels, 2, 1, 8, false});
    return true;
  };
  SetSaveServiceHooks(hooks);
  KeepAliveProbes probes;
  // Reports a window that exists, is visible and is not minimised, as there is no real one in this
  // test.
  probes.window_state = [](bool* exists, bool* visible, bool* minimised) {
    *exists = *visible = true;
    *minimised = false;
  };
  SetKeepAliveProbes(probes);
  bool quit_at_frame = false;
  FrameDrawHooks draw;
  draw.draw_frame = [] { return true; };
  draw.present = [&quit_at_frame] {
    // The exchange clears the flag as it reads it, so a quit is raised once, by the first frame
    // presented in the call. The hook holds a reference to a local variable and is removed before
    // the test ends.
    if (std::exchange(quit_at_frame, false)) PostQuit(0);
    return true;
  };
  SetFrameDrawHooks(draw);
  // Set before the hook, which compares it with the thread it runs on.
  g_flush_watch.main = std::this_thread::get_id();
  SetFileFaultHook(&WatchSlotFlush);

  // The rows build on each other: k goes from empty to first to second, and the refused write of
  // third leaves second in place. The thumbnail appears with the second row and has to survive all
  // the later writes, failed ones included.
  const struct {
    const char* method;
    std::vector<const char*> args;
    bool quit, refuse;
    const char* answer;
    const char* key_after;  // SaveSlot.load(1, "k") right after the call
    const char* thumbnail;  // SaveSlot.hasThumbnail(1) right after it
  } calls[] = {
      {"saveState", {"1"}, false, false, "1", "", "0"},
      {"saveThumbnail", {"1"}, false, false, "1", "", "1"},
      {"save", {"1", "k", "first"}, false, false, "SaveSlot.save ok", "first", "1"},
      {"save", {"1", "k", "second"}, true, false, "SaveSlot.save ok", "second", "1"},
      {"save", {"1", "k", "third"}, false, true, "SaveSlot.save failed", "second", "1"},
      {"saveState", {"1"}, false, true, "0", "second", "1"},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(std::string(c.method) + " " + c.args.back());
    g_flush_watch.flushes = g_flush_watch.off_main = g_flush_watch.with_frame = 0;
    g_flush_watch.refuse = c.refuse;
    // Armed anew for each row. If it is still true after a quit row, no frame was presented during
    // the call.
    quit_at_frame = c.quit;
    std::vector<ScriptArg> args;
    for (const char* a : c.args) args.push_back(Arg(a));
    Call("SaveSlot", c.method, args);
    EXPECT_EQ(m_result, std::string("[Line 1] ") + c.answer);
    // One write means one flush, also for the refused rows: a failure is not tried again.
    EXPECT_EQ(g_flush_watch.flushes.load(), 1);
    EXPECT_EQ(g_flush_watch.off_main.load(), 1) << "the flush ran on the main thread";
    if (c.quit) {
      // The frame that raised the quit may come before the worker reaches
      // the flush or while it waits there: either way the write is done and
      // answered (above and below) with the quit still standing.
      EXPECT_FALSE(quit_at_frame) << "no frame was presented during the call";
      EXPECT_TRUE(IsQuitPending()) << "the call took the quit away";
    } else {
      // Without a quit the flush must have seen a new frame, which shows that the main thread kept
      // presenting while the worker waited.
      EXPECT_EQ(g_flush_watch.with_frame.load(), 1) << "no frame was presented while the flush waited";
    }
    // Taken away after the check, so the reads below and the next row start without a quit
    // pending.
    ClearQuit();
    EXPECT_TRUE(Call("SaveSlot", "load", {Arg("1"), Arg("k")}));
    EXPECT_EQ(m_result, std::string("[Line 1] ") + c.key_after);
    EXPECT_TRUE(Call("SaveSlot", "hasThumbnail", {Arg("1")}));
    EXPECT_EQ(m_result, std::string("[Line 1] ") + c.thumbnail);
  }
  SetFileFaultHook(nullptr);
  SetFrameDrawHooks({});
  SetKeepAliveProbes({});
}

TEST_F(SaveObjects, CapturesUseTheHeldFrameAndNumberTheirFiles) {
  EnsureImageCodecs();
  const std::string base = m_dir + "/data";
  // The folder is the same with or without a slash at the end of the base.
  EXPECT_EQ(CaptureFolderOf(base), base + "/capture/");
  EXPECT_EQ(CaptureFolderOf(base + "/"), base + "/capture/");

  SetFrameGrabber(nullptr);
  // A capture that fails still lets the call succeed; the script learns of it from the answer
  // only.
  EXPECT_TRUE(Call("System", "captureGrab"));
  EXPECT_EQ(m_result, "[Line 1] System.captureGrab failed");
  EXPECT_TRUE(Call("System", "captureScreen"));
  EXPECT_EQ(m_result, "[Line 1] System.captureScreen failed");

  SetFrameGrabber(Frame(10));
  EXPECT_TRUE(Call("System", "captureGrab"));
  EXPECT_EQ(m_result, "[Line 1] System.captureGrab ok");
  // The screen changes from 10 to 20 after the grab, so the blue byte in the file tells which
  // frame was saved.
  SetFrameGrabber(Frame(20));
  std::string path;
  // The empty base in front is passed over and the next one is used.
  ASSERT_TRUE(CaptureScreenToFolder({"", base}, &path));
  EXPECT_EQ(path, base + "/capture/capture_0001.png");
  EXPECT_EQ(FirstBlue(path), 10) << "the held frame, not the screen now";
  ASSERT_TRUE(CaptureScreenToFolder({base}, &path));
  EXPECT_EQ(path, base + "/capture/capture_0002.png");
  // The held frame served one capture only: this second file shows the current frame, 20.
  EXPECT_EQ(FirstBlue(path), 20);
  // A base that cannot take a folder is passed over.
  Write("blocked", "a file, not a folder");
  // Numbering goes on from the files already in the folder that is finally used, so the third
  // capture is 0003.
  ASSERT_TRUE(CaptureScreenToFolder({m_dir + "/blocked", base}, &path));
  EXPECT_EQ(path, base + "/capture/capture_0003.png");
  SetFrameGrabber(nullptr);

  ImageBgra image;
  image.width = 2;
  image.height = 1;
  image.pixels = {1, 2, 3, 255, 4, 5, 6, 255};
  // The extension picks the format whatever its case. A PNG file begins with byte 0x89, while BMP
  // and dib files begin with the letter B.
  for (const char* name : {"/a.BMP", "/a.PNG", "/a.dib"}) {
    ASSERT_TRUE(SaveImageFile(m_dir + name, image)) << name;
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(m_dir + name, &bytes));
    const bool png = std::string(name) == "/a.PNG";
    EXPECT_EQ(bytes.at(0), png ? 0x89 : 'B') << name;
    EXPECT_EQ(FirstBlue(m_dir + name), 1) << name;
  }
  // A 2 x 1 image needs 8 bytes; with 4 the save is refused.
  image.pixels.resize(4);
  EXPECT_FALSE(SaveImageFile(m_dir + "/short.png", image));
}

// Without a frame of the renderer nothing is captured: the screen is never
// copied, as it would take whatever window lies over the game.
TEST_F(SaveObjects, CaptureFailsWithoutARenderedFrame) {
  EnsureImageCodecs();
  DebugCapture debug;
  SetFrameGrabber([](int* width, int* height, std::vector<std::uint8_t>* bgra) {
    *width = 4;  // more rows than pixels: not a frame
    *height = 4;
    // A 4 x 4 frame would need 64 bytes and gets 8, so it is rejected even though the grabber
    // itself answers true.
    bgra->assign(8, 0);
    return true;
  });
  ImageBgra image;
  EXPECT_FALSE(GrabFrame(&image));
  // A rejected frame leaves the image empty, so its claimed size does not reach the caller.
  EXPECT_EQ(image.width, 0);
  EXPECT_TRUE(image.pixels.empty());
  std::string path;
  EXPECT_FALSE(CaptureScreenToFolder({m_dir}, &path));
  EXPECT_NE(debug.Text().find("[画面保存] 画面を取り込めませんでした"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(m_dir + "/capture/capture_0001.png"));
}

// A folder that does not take the file sends the capture to the next one;
// the PNG holds the frame's colours without alpha and a BMP is 32-bit rows
// from the top.
TEST_F(SaveObjects, CaptureGoesToTheNextFolderWhenWritingFails) {
  EnsureImageCodecs();
  const std::string first = m_dir + "/exe", second = m_dir + "/save";
  // Both folders already hold files: in the second, 0001 and 0002 are taken, so the capture has to
  // land on 0003 there.
  Write("exe/capture/capture_0001.png", "taken");
  Write("save/capture/capture_0001.png", "taken");
  Write("save/capture/capture_0002.png", "taken");
  SetFrameGrabber([](int* width, int* height, std::vector<std::uint8_t>* bgra) {
    *width = 3;
    *height = 2;
    bgra->clear();
    // Each pixel is different, pixel i being {10 * i, i, 200, 7}, so swapped rows or channels
    // would show. The alpha of 7 is there to tell a dropped alpha from a kept one.
    for (int i = 0; i < 6; ++i) bgra->insert(bgra->end(), {std::uint8_t(10 * i), std::uint8_t(i), 200, 7});
    return true;
  });
  // Every file step under /exe/ fails while other paths go through, which makes the first folder
  // unwritable without touching its permissions.
  SetFileFaultHook([](FileStep, std::string_view path) { return path.find("/exe/") == std::string_view::npos; });
  DebugCapture debug;
  std::string path;
  ASSERT_TRUE(CaptureScreenToFolder({first, second}, &path));
  SetFileFaultHook(nullptr);
  EXPECT_EQ(path, second + "/capture/capture_0003.png");
  EXPECT_NE(debug.Text().find("[画面保存] " + path), std::string::npos);
  ImageBgra decoded;
  ASSERT_EQ(DecodeImageFile(path, &decoded), ImageCodecStatus::kOk);
  ASSERT_EQ(decoded.width, 3);
  ASSERT_EQ(decoded.height, 2);
  for (int i = 0; i < 6; ++i) {
    // Rows are found by the decoder's stride, not by width times four. For i = 4 this is row 1,
    // column 1, with {40, 4, 200, 255} expected: alpha comes back as 255 and not 7.
    const std::uint8_t* px = decoded.pixels.data() + (i / 3) * decoded.stride + (i % 3) * 4;
    EXPECT_EQ(std::vector<int>(px, px + 4), (std::vector<int>{10 * i, i, 200, 255})) << i;
  }

  ImageBgra image;
  ASSERT_TRUE(GrabFrame(&image));
  ASSERT_TRUE(SaveImageFile(m_dir + "/shot.BMP", image));
  std::vector<std::uint8_t> bmp;
  ASSERT_TRUE(ReadWholeFile(m_dir + "/shot.BMP", &bmp));
  // 54 bytes of headers and 3 x 2 pixels of 4 bytes each make 78; rows of 32-bit pixels need no
  // padding.
  ASSERT_EQ(bmp.size(), 54u + 4u * 3u * 2u);
  // The height is a little-endian signed number at byte 22, and a negative one means that the rows
  // are stored from the top.
  EXPECT_EQ(static_cast<std::int32_t>(bmp[22] | bmp[23] << 8 | bmp[24] << 16 | bmp[25] << 24), -2) << "top-down";
  EXPECT_EQ(bmp[28], 32);
  // The first pixel follows the headers directly. Its alpha is still 7, so the BMP keeps what the
  // PNG above dropped.
  EXPECT_EQ(std::vector<int>(bmp.begin() + 54, bmp.begin() + 58), (std::vector<int>{0, 0, 200, 7}));

  // Every folder refusing: nothing written, the reason on the debug output.
  SetFileFaultHook([](FileStep, std::string_view) { return false; });
  EXPECT_FALSE(CaptureScreenToFolder({first, second}, &path));
  // Lifted before the output is examined, so later file work is not refused as well.
  SetFileFaultHook(nullptr);
  EXPECT_NE(debug.Text().find("[画面保存] 保存できませんでした（capture フォルダに書けない）"), std::string::npos);
}

}  // namespace
}  // namespace torvex::testing
