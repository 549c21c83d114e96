#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

#include "platform/clock.h"
#include "platform/key_state.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/core/shell/message_pump.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/save/slots/save_hooks.h"
#include "runtime/api/host/background_layers.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/input/input_manager.h"
#include "runtime/input/input_service.h"
#include "runtime/render/menu_bar.h"
#include "runtime/screens/action_handlers.h"
#include "runtime/text/message_window_services.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/script/system_script_wait.h"
#include "script/system/system_script_test_util.h"

namespace torvex::testing {
namespace {

class WaitTest : public ScriptGameTest {
 protected:
  void SetUp() override {
    ScriptGameTest::SetUp();
    EnsureTestPump();
  }
  void TearDown() override {
    SetFrameDrawHooks({});
    SetKeepAliveProbes({});
    ScriptGameTest::TearDown();
  }
  // A shown window whose drawn frames are counted in m_drawn, each handed
  // to `on_draw` as it is drawn.
  void CountFrames(std::function<void()> on_draw = nullptr) {
    KeepAliveProbes probes;
    probes.window_state = [](bool* exists, bool* visible, bool* minimised) {
      *exists = *visible = true;
      *minimised = false;
    };
    SetKeepAliveProbes(probes);
    FrameDrawHooks draw;
    draw.draw_frame = [this, on_draw = std::move(on_draw)] {
      ++m_drawn;
      if (on_draw) on_draw();
      return true;
    };
    draw.present = [] { return true; };
    SetFrameDrawHooks(draw);
  }
  int m_drawn = 0;
};

TEST_F(WaitTest, WaitKeepsThePumpGoingAndThenRunsDeferredActions) {
  QueueDeferredAction("Rec.deferred()");
  bool served_during_wait = false;
  PostToPump([&] { served_during_wait = m_calls.empty(); });
  const std::uint64_t start = NowMs();
  std::string result;
  EXPECT_TRUE(m_engine->ExecuteString("Wait(50)", result)) << result;
  EXPECT_GE(NowMs() - start, 50u);
  EXPECT_TRUE(served_during_wait);
  EXPECT_EQ(m_calls, std::vector<std::string>{"deferred()"});
  EXPECT_TRUE(PeekDeferredActions().empty());
}

// A script's wait whose time passed without a frame (none was due, or the
// run loop ticks) reads the input once at its end, as a frame would: a loop
// of waits sees a press at the wait after it, once. A wait that drew frames
// read it in those and reads it no more, and tells a press that an early
// one of them saw, though later ones saw the key up.
TEST_F(WaitTest, AWaitReadsTheInputOnceFrameOrNot) {
  ASSERT_TRUE(StartInputService(nullptr));
  struct Stop {
    ~Stop() {
      StopInputService();
      ClearKeyStates();
    }
  } stop;
  InputManager& input = InputManager::Instance();
  ClearKeyStates();
  PumpWaitMs(5);
  SetKeyStateDown(kVkReturn, true);
  SetKeyStateDown(kVkReturn, false);
  const std::uint64_t readings = input.UpdateCount();
  std::string result;
  ASSERT_TRUE(m_engine->ExecuteString("System.wait(16)", result)) << result;
  EXPECT_EQ(input.UpdateCount(), readings + 1);
  EXPECT_TRUE(input.IsSelectRequested()) << "the press made before the wait";
  PumpWaitMs(16);
  EXPECT_FALSE(input.IsSelectRequested()) << "told once";
  CountFrames([this] {
    if (m_drawn != 1) return;
    SetKeyStateDown(kVkSpace, true);
    SetKeyStateDown(kVkSpace, false);
  });
  const std::uint64_t before_frames = input.UpdateCount();
  PumpWaitMs(80);
  ASSERT_GE(m_drawn, 3);
  EXPECT_EQ(input.UpdateCount(), before_frames + static_cast<std::uint64_t>(m_drawn)) << "one reading a frame";
  EXPECT_TRUE(input.IsAdvanceTextRequested()) << "the tap the second frame saw";
  EXPECT_FALSE(input.IsSelectRequested());
  PumpWaitMs(40);
  EXPECT_FALSE(input.IsAdvanceTextRequested()) << "told once";
}

TEST_F(WaitTest, ZeroQuitAndDeferredOnlyItems) {
  QueueDeferredAction("__debugscenario:Rec.debug()");
  PumpWaitMs(0);
  PumpWaitMs(-5);
  EXPECT_EQ(PeekDeferredActions().size(), 1u);
  PumpWaitMs(5);  // title hidden: the deferred-only item stays
  EXPECT_EQ(PeekDeferredActions().size(), 1u);
  EXPECT_TRUE(m_calls.empty());
  PostQuit(0);
  const std::uint64_t start = NowMs();
  PumpWaitMs(2000);
  EXPECT_LT(NowMs() - start, 1000u);
  EXPECT_TRUE(IsQuitRequested());
}

// A wait inside a nested pump draws no frame; under the frame clock it
// still ends, after a stall of passes, by moving the clock itself, also
// while the clock is held for a real-input driver (a key of the ゲーム menu
// taken in a 2D game's poll runs the load's fade so).
TEST_F(WaitTest, NestedWaitUnderTheFrameClockEnds) {
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "moving");
    StartFrameClock(16);
    HoldFrameClock(held);
    const std::uint64_t start = NowUs();
    {
      NestedPump nested;
      PumpWaitMs(160);
    }
    EXPECT_GE(NowUs() - start, 160'000u);
    EXPECT_LT(NowUs() - start, 200'000u);  // one step per pass once stalled
    StartFrameClock(0);
  }
}

// A long wait draws its frames at the run loop's pace, one a target
// interval (17 ms at 60 frames a second) after the last one began; under
// the frame clock of test runs still one on every pass, so that the frames
// are those of any run, each once its interval has gone in real time. Every
// frame begins inside the wait an interval after the one before, so a loaded
// machine draws fewer, never more.
TEST_F(WaitTest, ALongWaitDrawsItsFramesAtTheRunLoopsPace) {
  CountFrames();
  const bool was_ticking = IsMainLoopTicking();
  SetMainLoopTicking(false);
  const double interval_ms = GetTargetFrameIntervalMs();
  for (const bool frame_clock : {false, true}) {
    SCOPED_TRACE(frame_clock ? "frame clock" : "real clock");
    StartFrameClock(frame_clock ? 16 : 0);
    m_drawn = 0;
    const std::uint64_t start = RealNowUs();
    PumpWaitMs(170);
    const double took_ms = static_cast<double>(RealNowUs() - start) / 1000.0;
    if (frame_clock) {
      EXPECT_EQ(m_drawn, 11) << "a frame of 16 ms on every pass until 170 ms have gone";
      EXPECT_GE(took_ms, (m_drawn - 1) * interval_ms) << m_drawn << " frames";
    } else {
      EXPECT_GE(m_drawn, 1);
      EXPECT_LE(m_drawn, took_ms / interval_ms + 1) << m_drawn << " frames in " << took_ms << " ms";
    }
  }
  StartFrameClock(0);
  // The frame clock's time is not the real clock's: a frame on the real one,
  // so that the next test's frames are spaced from it.
  KeepAliveIfStalled();
  SetMainLoopTicking(was_ticking);
}

// A frame between a restore's steps is drawn only while the load's black
// hides the whole screen, and never under the frame clock; the loop's own
// ticking is as it was after it.
TEST_F(WaitTest, AFrameBetweenRestoreStepsOnlyUnderTheBlack) {
  CountFrames();
  const SaveServiceHooks kept = GetSaveServiceHooks();
  const bool was_ticking = IsMainLoopTicking();
  bool covers = false;
  SaveServiceHooks hooks;
  hooks.blackCovers = [&covers] { return covers; };
  SetSaveServiceHooks(hooks);
  struct Cases {
    bool covers, frame_clock, ticking;
    int drawn;
  };
  for (const Cases c : {Cases{false, false, false, 0}, Cases{true, false, false, 1}, Cases{true, false, true, 1},
                        Cases{true, true, false, 0}}) {
    SCOPED_TRACE(::testing::Message() << "covers " << c.covers << " frame clock " << c.frame_clock << " ticking "
                                      << c.ticking);
    covers = c.covers;
    StartFrameClock(c.frame_clock ? 16 : 0);
    SetMainLoopTicking(c.ticking);
    SleepMs(20);  // a frame's time since the last one
    m_drawn = 0;
    DrawFrameUnderCurtain();
    EXPECT_EQ(m_drawn, c.drawn);
    EXPECT_EQ(IsMainLoopTicking(), c.ticking);
  }
  StartFrameClock(0);
  SetMainLoopTicking(was_ticking);
  SetSaveServiceHooks(kept);
}

// A set-up that a scenario command runs goes on over frames: between two of
// its calls a frame is drawn once a frame's time has gone, the loop's
// ticking as it was after it, and the 2D picture the set-up put on a layer
// is held out of that frame (and composed again after); no frame without
// the scope, before one is due, under the frame clock, or once a frame came
// from elsewhere (the game's run).
TEST_F(WaitTest, ASetUpDrawsFramesBetweenItsCallsUntilAFrameComesFromElsewhere) {
  bool held = false;
  CountFrames([&held] {
    const HostScreen& screen = GetHostScreen();
    held = screen.holdNew2DPictures &&
           std::find(screen.kept2DPictures.begin(), screen.kept2DPictures.end(), std::pair<int, std::int32_t>{5, 900}) ==
               screen.kept2DPictures.end();
  });
  const bool was_ticking = IsMainLoopTicking();
  StartFrameClock(0);
  SetMainLoopTicking(true);
  SleepMs(20);
  DrawSetUpFrame();
  EXPECT_EQ(m_drawn, 0) << "no set-up runs";
  {
    const SetUpFrames set_up;
    ASSERT_TRUE(ShowGame2DPictureOnLayer(5, 900, 64, 36));  // the stage's Game2D.attach
    SleepMs(20);
    DrawSetUpFrame();
    EXPECT_EQ(m_drawn, 1);
    EXPECT_TRUE(held) << "the new 2D picture stays out of the set-up's frame";
    EXPECT_FALSE(GetHostScreen().holdNew2DPictures);
    EXPECT_TRUE(IsMainLoopTicking());
    DrawSetUpFrame();
    EXPECT_EQ(m_drawn, 1) << "not due yet";
    StartFrameClock(16);
    SleepMs(20);
    DrawSetUpFrame();
    EXPECT_EQ(m_drawn, 1) << "the frame clock";
    StartFrameClock(0);
    NotePresentedFrame();  // the game's run drew
    SleepMs(20);
    DrawSetUpFrame();
    EXPECT_EQ(m_drawn, 1) << "the set-up is over";
  }
  HideGame2DPictureOnLayer(5);
  SetMainLoopTicking(was_ticking);
}

TEST_F(WaitTest, ScreenModeTexts) {
  std::string arg;
  for (const char* text : {"Window.applyScreenMode('Window')", "Window.applyScreenMode(\"Window\")",
                           "Window.applyScreenMode(Window)"}) {
    ASSERT_TRUE(ParseApplyScreenModeCall(text, &arg)) << text;
    EXPECT_EQ(arg, "Window");
  }
  EXPECT_FALSE(ParseApplyScreenModeCall("Window.applyScreenMode(Window", &arg));
}

// Back at the frame tick no script runs: a quit request left by the runs
// that unwound (the return to the title) no longer blocks script calls,
// while a quit of the program stays.
TEST_F(WaitTest, FrameTickDropsAStaleQuitRequest) {
  RequestQuit();
  std::string result;
  m_engine->ExecuteString("Rec.ignored()", result);
  EXPECT_TRUE(m_calls.empty());
  RunDeferredActionsFromFrame();
  EXPECT_FALSE(IsQuitRequested());
  m_engine->ExecuteString("Rec.served()", result);
  EXPECT_EQ(m_calls, std::vector<std::string>{"served()"});

  RequestQuit();
  PostQuit(0);
  RunDeferredActionsFromFrame();
  EXPECT_TRUE(IsQuitRequested());
}

// The closing fade turns auto and skip off once per process: in a process
// of its own, where no fade has run before.
TEST_F(WaitTest, ClosingFadeRunsOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetCloseFadeMs(-1);
        SetAutoMode(true);
        SetSkipMode(true);
        closeFade();
        const bool first_auto = GetAutoMode();
        const bool first_skip = GetSkipMode();
        SetAutoMode(true);
        closeFade();
        std::fprintf(stderr, "fade %d; first: auto %d skip %d; second: auto %d\n", GetCloseFadeMs(), first_auto,
                     first_skip, GetAutoMode());
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "fade 0; first: auto 0 skip 0; second: auto 1");
}

// The closing fade takes the in-game menu bar away with the message window:
// a bar slid in when the window closes has slid out once the fade is over.
TEST_F(WaitTest, ClosingFadeSlidesTheMenuBarOut) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        GetMenuBarLook().active = true;
        MenuBarState& bar = GetMenuBarState();
        bar.slide = 1.0f;
        bar.slideDirection = 0;
        SetMessageWindowVisible(true);
        SetCloseFadeMs(bar.slideDurationMs + 100);
        closeFade();
        TickScreenAnimations();
        std::fprintf(stderr, "window %d; bar %.2f\n", IsMessageWindowVisible(), bar.slide);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "window 0; bar 0.00");
}

// The open-scenario command runs the jump script of a file inside the
// script folder and refuses one outside it with a warning box; with no
// hook the offscreen platform shows nothing and nothing runs.
TEST_F(WaitTest, OpenScenarioCommand) {
  Write("script/scenario/ch1.txt", "setvar opened 1");
  std::string asked_folder;
  std::string chosen = m_dir + "/script/scenario/ch1.txt";
  SetOpenFileDialogHook([&](const std::string&, const std::string& folder, std::string* path) {
    asked_folder = folder;
    *path = chosen;
    return true;
  });
  std::vector<std::string> boxes;
  SetDialogAnswerHook([&](const std::string& caption, const std::string&) {
    boxes.push_back(caption);
    return 0;
  });
  QueueDeferredAction("__builtin:debug.openScenario");
  GetTitleState().showing = true;
  RunDeferredActionsFromFrame();
  GetTitleState().showing = false;
  EXPECT_NE(asked_folder.find("script/scenario/"), std::string::npos) << asked_folder;
  EXPECT_EQ(m_scenario->variables.at("opened"), 1);
  EXPECT_TRUE(boxes.empty());

  ClearQuitRequest();
  m_scenario->variables.clear();
  chosen = "/elsewhere/ch1.txt";
  std::string script;
  EXPECT_FALSE(OpenScenarioDialog(&script));
  EXPECT_EQ(boxes, std::vector<std::string>{"シナリオを開いて実行"});
  SetOpenFileDialogHook(nullptr);
  SetDialogAnswerHook(nullptr);
  EXPECT_FALSE(OpenScenarioDialog(&script));
  EXPECT_TRUE(m_scenario->variables.empty());
}

}  // namespace
}  // namespace torvex::testing
