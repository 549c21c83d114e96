// The scripted input of test runs: the steps file's grammar and the runner's
// frame-by-frame play against recording services.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/game_controller.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/core/exit_codes.h"
#include "runtime/input/test_steps.h"

namespace torvex {
namespace {

TEST(TestStepsParse, ReadsEveryStepKind) {
  std::vector<TestStep> steps;
  std::string error;
  ASSERT_TRUE(ParseTestSteps("# comment\n\nclick 10 20\r\nright-click 1279 719  # trailing\nkey return\n"
                             "wheel -3\nchoose 2\nwait-frames 5\nwait-log [Title] Show() 開始\n"
                             "checkpoint title\ncheckpoint roll 40\nmeasure idle 60\nframe-after load [Q] Load\nquit\nwait-text\n",
                             &steps, &error))
      << error;
  ASSERT_EQ(steps.size(), 13u);
  EXPECT_EQ(steps[0].kind, TestStepKind::kClick);
  EXPECT_EQ(steps[0].x, 10);
  EXPECT_EQ(steps[0].y, 20);
  EXPECT_EQ(steps[0].line, 3);
  EXPECT_EQ(steps[1].kind, TestStepKind::kRightClick);
  EXPECT_EQ(steps[2].value, 0x0D);
  EXPECT_EQ(steps[3].value, -3);
  EXPECT_EQ(steps[4].value, 2);
  EXPECT_EQ(steps[6].text, "[Title] Show() 開始");
  EXPECT_EQ(steps[7].name, "title");
  EXPECT_EQ(steps[7].tolerance, 0);
  EXPECT_EQ(steps[8].tolerance, 40);
  EXPECT_EQ(steps[9].value, 60);
  EXPECT_EQ(steps[10].name, "load");
  EXPECT_EQ(steps[10].text, "[Q] Load");
  EXPECT_EQ(steps[11].kind, TestStepKind::kQuit);
  EXPECT_EQ(steps[12].kind, TestStepKind::kWaitText);
}

TEST(TestStepsParse, RefusesBadLinesWithTheirNumber) {
  const struct {
    const char* text;
    const char* error;
  } kCases[] = {
      {"click 1280 5", "line 1: a click"},         {"click 5", "line 1: a click"},
      {"quit\nkey Hyper", "line 2: unknown key"},  {"wheel 0", "line 1: wheel"},
      {"choose 0", "line 1: choose"},              {"wait-frames -1", "line 1: wait-frames"},
      {"wait-ms 0", "line 1: wait-ms"},             {"wait-ms 600001", "line 1: wait-ms"},
      {"wait-log   ", "line 1: wait-log"},         {"checkpoint ../x", "line 1: a checkpoint name"},
      {"checkpoint a 101", "line 1: a tolerance"}, {"measure idle", "line 1: measure"},
      {"frame-after x", "line 1: frame-after"},    {"quit now", "line 1: unexpected text"},
      {"jump 3", "line 1: unknown step"},           {"move 5", "line 1: a click"},
      {"press 5", "line 1: a click"},               {"release 1 920", "line 1: a click"},
      {"press 1 720", "line 1: a click"},           {"click 1 720", "line 1: a click"},
      {"move 1 920", "line 1: a click"},           {"release 1580 1", "line 1: a click"},
      {"click 1280 1", "line 1: a click"},          {"tilt 0", "line 1: wheel or tilt needs"},
      {"key Hyper+A", "line 1: unknown modifier"},  {"key Alt+", "line 1: unknown key"},
      {"confirm 1 2 Q maybe", "line 1: confirm needs a window title"},
      {"confirm 1 2", "line 1: confirm needs a window title"},
      {"confirm 1 720 Q no", "line 1: confirm needs X"},
      {"dismiss A", "line 1: dismiss needs a key and a window title"},
      {"dismiss Hyper About", "line 1: unknown key"},
      {"pad X", "line 1: unknown pad button"},    {"key-down Hyper", "line 1: unknown key"},    {"pad", "line 1: unknown pad button"},
      {"pad-stick 2 0", "line 1: pad-stick needs"}, {"pad-stick 1", "line 1: pad-stick needs"},
      {"pad-stick 1 0 Z", "line 1: unknown pad button"},
  };
  for (const auto& c : kCases) {
    std::vector<TestStep> steps;
    std::string error;
    EXPECT_FALSE(ParseTestSteps(c.text, &steps, &error)) << c.text;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    EXPECT_TRUE(steps.empty());
  }
}

TEST(TestStepsParse, MovesAndKeysWithModifiers) {
  std::vector<TestStep> steps;
  std::string error;
  ASSERT_TRUE(ParseTestSteps(
      "move 640 4\nkey Alt+G\nkey ctrl+shift+F5\nmove 1 919\nrelease 1579 919\ntilt -2\n", &steps, &error))
      << error;
  ASSERT_EQ(steps.size(), 6u);
  EXPECT_EQ(steps[3].y, 919) << "a move may leave the window downwards";
  EXPECT_EQ(steps[4].kind, TestStepKind::kRelease);
  EXPECT_EQ(steps[4].x, 1579) << "a release may leave the window to the right";
  EXPECT_EQ(steps[5].kind, TestStepKind::kTilt);
  EXPECT_EQ(steps[5].value, -2);
  EXPECT_EQ(steps[0].kind, TestStepKind::kMove);
  EXPECT_EQ(steps[0].y, 4);
  EXPECT_EQ(steps[1].value, 'G');
  EXPECT_EQ(steps[1].modifiers, kModAlt);
  EXPECT_EQ(steps[2].value, 0x74);
  EXPECT_EQ(steps[2].modifiers, kModControl | kModShift);
}

TEST(TestStepsParse, KeyNamesAndLetterboxedPoints) {
  EXPECT_EQ(TestKeyCode("Escape"), 0x1B);
  EXPECT_EQ(TestKeyCode("a"), 'A');
  EXPECT_EQ(TestKeyCode("7"), '7');
  EXPECT_EQ(TestKeyCode("F5"), 0x74);
  EXPECT_EQ(TestKeyCode("Alt"), 0x12);  // alone: the menu bar's key
  EXPECT_EQ(TestKeyCode("F25"), 0);
}

// A player's run never plays steps, whatever TORVEX_TEST_STEPS names.
TEST(TestStepsStart, StaysOffWithoutTheTestSwitch) {
  if (std::getenv("TORVEX_TEST_NO_ACTIVATE") != nullptr) GTEST_SKIP() << "the test switch is set";
  const std::string path = ::testing::TempDir() + "/steps.txt";
  ASSERT_TRUE(WriteWholeFile(path, "quit\n", 5));
  setenv("TORVEX_TEST_STEPS", path.c_str(), 1);
  bool quit = false;
  TestStepServices services;
  services.quit = [&](int) { quit = true; };
  EXPECT_EQ(StartTestStepsFromEnvironment(services), nullptr);
  EXPECT_FALSE(quit);
  unsetenv("TORVEX_TEST_STEPS");
}

class TestStepRunnerTest : public ::testing::Test {
 protected:
  TestStepRunner Make(const char* text, bool capture_ok = true) {
    std::vector<TestStep> steps;
    std::string error;
    EXPECT_TRUE(ParseTestSteps(text, &steps, &error)) << error;
    TestStepServices services;
    services.inject = [this](const InputEvent& e) {
      m_events.push_back(e);
      return true;
    };
    services.client_size = [](int* w, int* h) {
      *w = 640;
      *h = 360;
    };
    services.capture = [this, capture_ok](const std::string& name) {
      m_captures.push_back(name);
      return capture_ok;
    };
    services.quit = [this](int code) { m_quit = code; };
    services.log = [this](const std::string& line) { m_log.push_back(line); };
    services.presented_frames = [this] { return m_presented; };
    services.text_complete = [this] { return m_text_complete; };
    services.close_window = [this] { ++m_closes; };
    return TestStepRunner(std::move(steps), std::move(services));
  }

  std::vector<InputEvent> m_events;
  std::vector<std::string> m_captures, m_log;
  int m_quit = -1, m_closes = 0;
  std::uint32_t m_presented = 0;
  bool m_text_complete = false;
};

// A pad step holds the button of a virtual pad for a while, then lets go and
// goes on; the pad's own state shows it.
TEST_F(TestStepRunnerTest, PadStepHoldsTheVirtualPadsButtonThenReleasesIt) {
  TestStepRunner runner = Make("pad Down\ncheckpoint after\n");
  GamePadState state;
  runner.OnFrame();
  ASSERT_TRUE(PollGamePads());
  ASSERT_TRUE(ReadGamePad(0, &state));
  EXPECT_EQ(state.buttons, pad_button::kDpadDown);
  EXPECT_TRUE(m_captures.empty());
  const std::uint64_t start = RealNowUs();
  while (m_captures.empty() && RealNowUs() - start < 2'000'000) {
    SleepMs(10);
    runner.OnFrame();
  }
  EXPECT_GE(RealNowUs() - start, 90'000u);
  EXPECT_EQ(m_captures, std::vector<std::string>{"after"});
  ASSERT_TRUE(PollGamePads());
  ASSERT_TRUE(ReadGamePad(0, &state));
  EXPECT_EQ(state.buttons, 0);
  EXPECT_TRUE(m_events.empty());  // nothing went through the window seam
}

// The stick stays where a pad-stick step left it; its button is held with it.
TEST_F(TestStepRunnerTest, PadStickStepsLeaveTheStickWhereTheyPutIt) {
  TestStepRunner runner = Make("pad-stick 0 -1\npad-stick 1 0 A\ncheckpoint after\n");
  GamePadState state;
  std::vector<GamePadState> seen;
  const std::uint64_t start = RealNowUs();
  while (m_captures.empty() && RealNowUs() - start < 2'000'000) {
    runner.OnFrame();
    if (PollGamePads() && ReadGamePad(0, &state)) {
      if (seen.empty() || seen.back().left_x != state.left_x || seen.back().left_y != state.left_y ||
          seen.back().buttons != state.buttons) {
        seen.push_back(state);
      }
    }
    SleepMs(10);
  }
  EXPECT_EQ(m_captures, std::vector<std::string>{"after"});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].left_y, -32767) << "down (Y up positive, as XInput reports it)";
  EXPECT_EQ(seen[0].buttons, 0);
  EXPECT_EQ(seen[1].left_x, 32767);
  EXPECT_EQ(seen[1].left_y, 0);
  EXPECT_EQ(seen[1].buttons, pad_button::kA) << "still held after the step";
}

// A key held over several steps: its press and its release each on its own,
// as injected events or as requests to the driver.
TEST_F(TestStepRunnerTest, KeyDownAndKeyUpSendOneEdgeEach) {
  TestStepRunner runner = Make("key-down Control\nwait-frames 2\nkey-up control\n");
  runner.OnFrame();
  ASSERT_EQ(m_events.size(), 1u);
  EXPECT_EQ(m_events[0].kind, InputKind::kKeyDown);
  EXPECT_EQ(m_events[0].key, 0x11);
  runner.OnFrame();
  runner.OnFrame();
  ASSERT_EQ(m_events.size(), 2u);
  EXPECT_EQ(m_events[1].kind, InputKind::kKeyUp);
  EXPECT_EQ(m_events[1].key, 0x11);
}

TEST_F(TestStepRunnerTest, PlaysInputAndWaitsFramesThenQuits) {
  TestStepRunner runner = Make("click 200 100\nwait-frames 2\nchoose 2\nkey Escape\ncheckpoint a\nquit\n");
  runner.OnFrame();  // click, then the first waited frame
  ASSERT_EQ(m_events.size(), 2u);
  EXPECT_EQ(m_events[0].kind, InputKind::kMouseDown);
  EXPECT_EQ(m_events[1].kind, InputKind::kMouseUp);
  EXPECT_EQ(m_events[0].button, MouseButton::kLeft);
  EXPECT_EQ(m_events[0].x, 100);  // half-size client
  EXPECT_EQ(m_events[0].y, 50);
  runner.OnFrame();  // second frame: the wait ends, keys go, the capture ends the turn
  ASSERT_EQ(m_events.size(), 2u + 2 * 3 + 2);
  EXPECT_EQ(m_events[2].key, 0x28);
  EXPECT_EQ(m_events[4].key, 0x28);
  EXPECT_EQ(m_events[6].key, 0x0D);
  EXPECT_EQ(m_events[8].key, 0x1B);
  EXPECT_EQ(m_captures, std::vector<std::string>{"a"});
  EXPECT_EQ(m_quit, -1);
  runner.OnFrame();
  EXPECT_EQ(m_quit, 0);
  EXPECT_TRUE(runner.Finished());
}

// A real-time wait lets frames go on until the wall clock has moved, even
// when the frame clock (which a test run's drawing advances) runs ahead.
TEST_F(TestStepRunnerTest, WaitMsHoldsTheNextStepUntilRealTimeHasPassed) {
  StartFrameClock(16);
  TestStepRunner runner = Make("wait-ms 60\nkey Escape\n");
  const std::uint64_t start = RealNowUs();
  int frames = 0;
  while (m_events.empty() && frames < 5000) {
    runner.OnFrame();
    AdvanceFrameClock();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ++frames;
  }
  ASSERT_EQ(m_events.size(), 2u);
  EXPECT_GE(RealNowUs() - start, 60000u);
  EXPECT_GT(frames, 1);
  StartFrameClock(0);
}

// A close step asks the window to close once, as its close button would, and
// the steps go on.
TEST_F(TestStepRunnerTest, CloseAsksTheWindowOnceAndGoesOn) {
  TestStepRunner runner = Make("close\ncheckpoint after\n");
  runner.OnFrame();
  EXPECT_EQ(m_closes, 1);
  EXPECT_EQ(m_captures, std::vector<std::string>{"after"});
  EXPECT_TRUE(m_events.empty());
}

// A line written before its wait is reached counts; a line an earlier wait
// consumed does not count again.
TEST_F(TestStepRunnerTest, LogWaitsConsumeLinesInOrder) {
  TestStepRunner runner = Make("wait-log click wait\nkey A\nwait-log click wait\nkey B\n");
  runner.NoteLogLine("[Message] click wait");
  runner.OnFrame();
  ASSERT_EQ(m_events.size(), 2u);
  EXPECT_EQ(m_events[0].key, 'A');
  runner.OnFrame();
  EXPECT_EQ(m_events.size(), 2u);
  runner.NoteLogLine("[Message] click wait again");
  runner.OnFrame();
  ASSERT_EQ(m_events.size(), 4u);
  EXPECT_EQ(m_events[2].key, 'B');
  EXPECT_TRUE(runner.Finished());
}

// Real input: each input step becomes one request per press (client
// coordinates), and the next step waits until the driver answered them all.
TEST_F(TestStepRunnerTest, RealInputGoesToTheDriverAndWaitsForItsAnswers) {
  std::vector<TestStep> steps;
  std::string error;
  ASSERT_TRUE(ParseTestSteps(
      "click 200 100\nmove 0 0\nchoose 1\nkey Alt+G\nright-click 2 2\nwheel -2\nconfirm 300 610 終了確認 no\nclose\n"
      "drag-resize 960 540\ndismiss Shift+A バージョン情報\nquit\n",
      &steps, &error))
      << error;
  std::vector<std::string> requests;
  int answers = 0;
  TestStepServices services;
  services.inject = [this](const InputEvent& e) {
    m_events.push_back(e);
    return true;
  };
  services.drive = [&](const std::string& request) {
    requests.push_back(request);
    return true;
  };
  services.driven = [&] { return std::exchange(answers, 0); };
  services.client_size = [](int* w, int* h) {
    *w = 640;
    *h = 360;
  };
  services.quit = [this](int code) { m_quit = code; };
  TestStepRunner runner(std::move(steps), std::move(services));
  runner.OnFrame();
  EXPECT_EQ(requests, std::vector<std::string>{"click 100 50 1"});
  runner.OnFrame();  // not answered yet: nothing more
  EXPECT_EQ(requests.size(), 1u);
  answers = 1;
  runner.OnFrame();
  EXPECT_EQ(requests.back(), "move 0 0");
  answers = 1;
  runner.OnFrame();  // the choice: Down and Return, both asked at once
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[2], "key 40 0");
  EXPECT_EQ(requests[3], "key 13 0");
  answers = 1;
  runner.OnFrame();
  EXPECT_EQ(requests.size(), 4u) << "one of the two answers is still out";
  answers = 1;
  runner.OnFrame();
  EXPECT_EQ(requests.back(), "key 71 4");
  answers = 1;
  runner.OnFrame();
  EXPECT_EQ(requests.back(), "click 1 1 3");
  answers = 1;
  runner.OnFrame();
  EXPECT_EQ(requests.back(), "wheel 320 180 -2");
  answers = 1;
  runner.OnFrame();
  EXPECT_EQ(requests.back(), "confirm 150 305 終了確認 no");
  answers = 1;
  runner.OnFrame();
  EXPECT_EQ(requests.back(), "close");
  answers = 1;
  runner.OnFrame();
  EXPECT_EQ(requests.back(), "drag 960 540");
  answers = 1;
  runner.OnFrame();
  EXPECT_EQ(requests.back(), "dismiss 65 1 バージョン情報");
  EXPECT_EQ(m_quit, -1);
  answers = 1;
  runner.OnFrame();
  EXPECT_EQ(m_quit, 0);
  EXPECT_TRUE(m_events.empty()) << "real input never injects";
}

// Under the frame clock the frames drawn while the driver works do not move
// time, nor does the one after its answer, whose pump takes an event that
// came in late; then the steps go on.
TEST_F(TestStepRunnerTest, FrameClockHoldsWhileTheDriverWorks) {
  std::vector<TestStep> steps;
  std::string error;
  ASSERT_TRUE(ParseTestSteps("click 200 100\nclick 10 10\n", &steps, &error)) << error;
  std::vector<std::string> requests;
  int answers = 0;
  TestStepServices services;
  services.drive = [&](const std::string& request) {
    requests.push_back(request);
    return true;
  };
  services.driven = [&] { return std::exchange(answers, 0); };
  services.client_size = [](int* w, int* h) {
    *w = 1280;
    *h = 720;
  };
  StartFrameClock(16);
  const std::uint64_t start = NowUs();
  TestStepRunner runner(std::move(steps), std::move(services));
  // A frame: the runner's turn, then the end of the frame.
  auto frame = [&runner] {
    runner.OnFrame();
    AdvanceFrameClock();
  };
  frame();
  frame();
  EXPECT_EQ(NowUs(), start) << "held while the driver works";
  answers = 1;
  frame();
  EXPECT_EQ(requests.size(), 1u) << "one more frame before the next step";
  EXPECT_EQ(NowUs(), start);
  frame();
  EXPECT_EQ(requests.size(), 2u);
  EXPECT_EQ(NowUs(), start) << "held again for the second click";
  answers = 1;
  frame();
  frame();
  EXPECT_EQ(NowUs(), start + 16'000);
  StartFrameClock(0);
}

// A move is a pointer move at the seam (no button); a dismiss needs the
// real modal window.
TEST_F(TestStepRunnerTest, MoveIsAPointerMoveAndDismissNeedsRealInput) {
  TestStepRunner moves = Make("move 300 330\nquit\n");
  moves.OnFrame();
  EXPECT_EQ(m_quit, 0);
  ASSERT_EQ(m_events.size(), 1u);
  EXPECT_EQ(m_events[0].kind, InputKind::kMouseMove);
  EXPECT_EQ(m_events[0].button, MouseButton::kNone);
  EXPECT_EQ(std::make_pair(m_events[0].x, m_events[0].y), std::make_pair(150, 165));  // half-size client
  m_events.clear();
  m_quit = -1;
  TestStepRunner runner = Make("dismiss A About\nquit\n");
  runner.OnFrame();
  EXPECT_EQ(m_quit, kExitTestStepFailed);
  EXPECT_TRUE(m_events.empty());
}

// A synthetic confirm clicks, and answers the question window of its
// caption that the click opens in its place (another question gets a no);
// the step goes on once it is answered, and fails when no such question
// comes. The answer hook goes with the step.
TEST_F(TestStepRunnerTest, SyntheticConfirmAnswersItsQuestionInItsPlace) {
  for (const bool yes : {true, false}) {
    m_events.clear();
    m_log.clear();
    m_quit = -1;
    TestStepRunner runner = Make(yes ? "confirm 640 510 終了確認 yes\nquit\n" : "confirm 640 510 終了確認 no\nquit\n");
    runner.OnFrame();
    runner.OnFrame();
    EXPECT_EQ(m_quit, -1) << "waits for the question";
    ASSERT_EQ(m_events.size(), 2u);
    EXPECT_EQ(m_events[0].kind, InputKind::kMouseDown);
    EXPECT_EQ(std::make_pair(m_events[1].x, m_events[1].y), std::make_pair(320, 255));
    EXPECT_FALSE(ShowTwoButtonDialog(nullptr, "確認", "やめますか", "OK", "キャンセル", false));
    EXPECT_EQ(ShowTwoButtonDialog(nullptr, "終了確認", "本当に終了しますか？", "OK", "キャンセル", false), yes);
    runner.OnFrame();
    EXPECT_EQ(m_quit, 0);
    EXPECT_EQ(m_log, (std::vector<std::string>{"[TestSteps] 待っていない問いの窓「確認」にいいえで答えます",
                                               std::string("[TestSteps] 問いの窓「終了確認」に") + (yes ? "はい" : "いいえ") +
                                                   "で答えます",
                                               "[TestSteps] 終わりまで進みました"}));
    EXPECT_FALSE(ShowTwoButtonDialog(nullptr, "終了確認", "本当に終了しますか？", "OK", "キャンセル", false));
    EXPECT_EQ(m_log.size(), 3u) << "the step's answers end with it";
  }
  m_quit = -1;
  TestStepRunner unanswered = Make("confirm 640 510 終了確認 yes\nquit\n");
  for (int frame = 0; frame <= TestStepRunner::kLogWaitFrames && m_quit < 0; ++frame) unanswered.OnFrame();
  EXPECT_EQ(m_quit, kExitTestStepFailed);
  EXPECT_EQ(m_log.back(), "[TestSteps] 失敗: 1 行目: 問いの窓「終了確認」が出ません");
  EXPECT_FALSE(ShowTwoButtonDialog(nullptr, "終了確認", "本当に終了しますか？", "OK", "キャンセル", false));
}

// A drag: the button goes down at the first point, the pointer moves with it
// held, and it comes up at the second; real input asks the driver for each
// half alone.
TEST_F(TestStepRunnerTest, PressAndReleaseAreTheTwoHalvesOfADrag) {
  TestStepRunner drag = Make("press 200 100\nmove 400 100\nrelease 400 100\nquit\n");
  drag.OnFrame();
  EXPECT_EQ(m_quit, 0);
  ASSERT_EQ(m_events.size(), 3u);
  const std::pair<InputKind, MouseButton> kinds[] = {{InputKind::kMouseDown, MouseButton::kLeft},
                                                     {InputKind::kMouseMove, MouseButton::kNone},
                                                     {InputKind::kMouseUp, MouseButton::kLeft}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(std::make_pair(m_events[i].kind, m_events[i].button), kinds[i]) << i;
    EXPECT_EQ(std::make_pair(m_events[i].x, m_events[i].y), std::make_pair(i == 0 ? 100 : 200, 50)) << i;
  }

  std::vector<TestStep> steps;
  std::string error;
  ASSERT_TRUE(ParseTestSteps("press 200 100\nrelease 400 100\n", &steps, &error)) << error;
  std::vector<std::string> requests;
  TestStepServices services;
  services.drive = [&](const std::string& request) {
    requests.push_back(request);
    return true;
  };
  services.driven = [] { return 1; };
  services.client_size = [](int* w, int* h) {
    *w = 640;
    *h = 360;
  };
  TestStepRunner real(std::move(steps), std::move(services));
  for (int frame = 0; frame < 4; ++frame) real.OnFrame();
  EXPECT_EQ(requests, (std::vector<std::string>{"press 100 50 1", "release 200 50 1"}));
}

TEST_F(TestStepRunnerTest, TextWaitLastsUntilTheTextIsOut) {
  TestStepRunner runner = Make("wait-text\nkey A\n");
  runner.OnFrame();
  runner.OnFrame();
  EXPECT_TRUE(m_events.empty());
  m_text_complete = true;
  runner.OnFrame();
  EXPECT_EQ(m_events.size(), 2u);
}

TEST_F(TestStepRunnerTest, FailuresEndTheRunWithCodeThree) {
  TestStepRunner capture = Make("checkpoint a\nquit\n", false);
  capture.OnFrame();
  EXPECT_EQ(m_quit, kExitTestStepFailed);
  EXPECT_TRUE(capture.Finished());
  ASSERT_FALSE(m_log.empty());
  EXPECT_NE(m_log.back().find("1 行目"), std::string::npos) << m_log.back();

  m_quit = -1;
  TestStepRunner log_wait = Make("wait-log never\n");
  for (int i = 0; i < TestStepRunner::kLogWaitFrames - 1; ++i) log_wait.OnFrame();
  EXPECT_EQ(m_quit, -1);
  log_wait.OnFrame();
  EXPECT_EQ(m_quit, kExitTestStepFailed);
}

TEST_F(TestStepRunnerTest, MeasurementsLogTheirNameAfterTheirFrames) {
  TestStepRunner runner = Make("measure idle 3\nframe-after load [Q] LoadState\nquit\n");
  for (int i = 0; i < 3; ++i) runner.OnFrame();
  EXPECT_TRUE(m_log.empty() || m_log.back().find("[計測] idle") == std::string::npos);
  runner.OnFrame();
  ASSERT_FALSE(m_log.empty());
  EXPECT_EQ(m_log.back().rfind("[計測] idle: フレーム 3 回", 0), 0u) << m_log.back();
  EXPECT_NE(m_log.back().find("RSS "), std::string::npos);
  EXPECT_NE(m_log.back().find("MB PSS "), std::string::npos) << m_log.back();
  runner.NoteLogLine("[Q] LoadState: ok");
  runner.OnFrame();  // the line is seen; no frame presented yet
  runner.OnFrame();
  EXPECT_EQ(m_log.back().find("[計測] load"), std::string::npos);
  ++m_presented;
  runner.OnFrame();  // the time is logged, then the run ends
  ASSERT_GE(m_log.size(), 2u);
  EXPECT_EQ(m_log[m_log.size() - 2].rfind("[計測] load: 最初の画面まで ", 0), 0u) << m_log[m_log.size() - 2];
  EXPECT_EQ(m_quit, 0);
}

// The total comes from the rollup's "Pss:" line alone; the driver's share
// sums only the mappings of its two libraries, whatever their field order.
TEST(PssFiguresTest, TotalFromTheRollupAndTheDriversMappingsApart) {
  const std::string rollup =
      "55d0c0000000-7ffd00000000 ---p 00000000 00:00 0                          [rollup]\n"
      "Rss:              146000 kB\nPss:               51200 kB\nPss_Anon:          20480 kB\n"
      "Pss_File:          30720 kB\n";
  const std::string smaps =
      "7f0000000000-7f0000100000 r-xp 00000000 08:01 11 /usr/lib/x86_64-linux-gnu/libLLVM-15.so.1\n"
      "Size:               1024 kB\nRss:                1024 kB\nPss:                1536 kB\nPss_Dirty:   9 kB\n"
      "7f0000100000-7f0000200000 rw-p 00000000 00:00 0\n"
      "Pss:                4096 kB\nVmFlags: rd wr mr mw me ac sd\n"
      "7f0000200000-7f0000300000 r--p 00010000 08:01 12 /usr/lib/x86_64-linux-gnu/libvulkan_lvp.so\n"
      "Rss:                 512 kB\nPss:                 512 kB\n"
      "7f0000300000-7f0000400000 r-xp 00000000 08:01 13 /usr/lib/x86_64-linux-gnu/libvulkan.so.1\n"
      "Pss:                 256 kB\n";
  const PssFigures pss = ParsePssFigures(rollup, smaps);
  EXPECT_DOUBLE_EQ(pss.total_mb, 50.0);
  EXPECT_DOUBLE_EQ(pss.driver_mb, 2.0);
  const PssFigures none = ParsePssFigures("", "");
  EXPECT_EQ(none.total_mb, 0);
  EXPECT_EQ(none.driver_mb, 0);
}

}  // namespace
}  // namespace torvex
