// The timed wait under Qt's offscreen platform with a virtual clock: each
// pass of the wait's loop advances the clock and may inject input.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/core/run_mode.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/scenario/simple_script_parse.h"
#include "runtime/screens/speech_engine.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/text/backlog.h"
#include "runtime/text/backlog_view.h"
#include "runtime/text/message_buttons.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_services.h"
#include "runtime/text/reading_settings.h"

namespace torvex {
namespace {

constexpr std::uint64_t kStepMs = 5;

InputEvent WaitKey(int key, bool down = true, bool repeat = false) {
  InputEvent e;
  e.kind = down ? InputKind::kKeyDown : InputKind::kKeyUp;
  e.key = key;
  e.auto_repeat = repeat;
  return e;
}

InputEvent WaitLeftClick() {
  InputEvent e;
  e.kind = InputKind::kMouseDown;
  e.button = MouseButton::kLeft;
  e.x = 10;
  e.y = 10;
  return e;
}

class ScenarioWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(InitPump(nullptr, nullptr, &error)) << error;
    m_window = CreatePlatformWindow(WindowCreateInfo{"wait", 320, 240, true, false, ""}, {});
    ASSERT_NE(m_window, nullptr);
    while (PumpPendingMessages() > 0) {
    }
    ClearQuit();
    ClearQuitRequest();
    SetRunMode("debug");
    SetSkipMode(false);
    SetSkipDelay(0);
    skipCancelRequested = false;
    m_clock = std::make_unique<ManualClock>();
    SetScenarioWaitPassHookForTesting([this] {
      ++m_passes;
      m_clock->AdvanceMs(kStepMs);
      const std::uint64_t at = m_passes * kStepMs;
      auto it = m_inputs.find(at);
      if (it != m_inputs.end()) {
        for (const InputEvent& e : it->second) InjectInputEvent(e);
      }
    });
  }
  void TearDown() override {
    // Release a Ctrl that a test left down.
    m_inputs = {{kStepMs, {WaitKey(0x11, false)}}};
    m_passes = 0;
    ScenarioWaitMs(3 * static_cast<int>(kStepMs));
    SetScenarioWaitPassHookForTesting(nullptr);
    m_clock.reset();
    SetSkipMode(false);
    SetSkipDelay(0);
    skipCancelRequested = false;
    ClearQuit();
    ClearQuitRequest();
    ResetRunModeForTests();
    m_window.reset();
    while (PumpPendingMessages() > 0) {
    }
  }
  /// Virtual milliseconds the wait took.
  std::uint64_t Wait(int ms) {
    m_passes = 0;
    const std::uint64_t start = NowMs();
    ScenarioWaitMs(ms);
    return NowMs() - start;
  }

  std::unique_ptr<PlatformWindow> m_window;
  std::unique_ptr<ManualClock> m_clock;
  std::uint64_t m_passes = 0;
  std::map<std::uint64_t, std::vector<InputEvent>> m_inputs;  ///< virtual ms -> input
};

TEST_F(ScenarioWaitTest, NothingToWaitForReturnsAtOnce) {
  EXPECT_EQ(Wait(0), 0u);
  EXPECT_EQ(Wait(-5), 0u);
  EXPECT_EQ(m_passes, 0u);
}

TEST_F(ScenarioWaitTest, ClickEndsALongWaitAtOnce) {
  m_inputs[100] = {WaitLeftClick()};
  DebugCapture log;
  const std::uint64_t took = Wait(2000);
  EXPECT_LE(took, 100 + 3 * kStepMs);
  EXPECT_TRUE(log.Contains("[待機] クリックで演出スキップ（進行）"));
  EXPECT_TRUE(log.Contains("[待機] end totalMs=2000"));
}

TEST_F(ScenarioWaitTest, KeysSkipOnlyWhenReturnOrSpaceAndNotRepeated) {
  struct Case {
    InputEvent key;
    bool skips;
  } cases[] = {
      {WaitKey(0x0D), true},
      {WaitKey(0x20), true},
      {WaitKey(0x0D, true, true), false},  // auto-repeat
      {WaitKey(0x41), false},
  };
  for (const Case& c : cases) {
    m_inputs = {{50, {c.key}}};
    const std::uint64_t took = Wait(300);
    if (c.skips) {
      EXPECT_LE(took, 50 + 3 * kStepMs) << c.key.key;
    } else {
      EXPECT_GE(took, 300u) << c.key.key << " repeat=" << c.key.auto_repeat;
    }
  }
}

TEST_F(ScenarioWaitTest, CtrlShortensTheWaitToTheSkipDelay) {
  SetSkipDelay(50);
  m_inputs = {{kStepMs, {WaitKey(0x11)}}};
  const std::uint64_t took = Wait(2000);
  EXPECT_GE(took, 50u);
  EXPECT_LE(took, 50 + 3 * kStepMs);

  SetSkipDelay(5000);  // longer than the wait: no effect
  m_inputs.clear();
  EXPECT_GE(Wait(2000), 2000u);
}

TEST_F(ScenarioWaitTest, QuitEndsTheWaitAndStaysLatchedForTheOuterLoop) {
  m_inputs.clear();
  DebugCapture log;
  SetScenarioWaitPassHookForTesting([this] {
    ++m_passes;
    m_clock->AdvanceMs(kStepMs);
    if (m_passes == 10) PostQuit(7);
  });
  const std::uint64_t took = Wait(2000);
  EXPECT_LE(took, 11 * kStepMs + kStepMs);
  EXPECT_TRUE(IsQuitRequested());
  EXPECT_TRUE(IsQuitPending()) << "the outer loop still sees the quit";
  EXPECT_EQ(QuitExitCode(), 7);
  EXPECT_TRUE(log.Contains("[待機] WM_QUIT 消費、終了要求"));
  // A quit already requested: the next wait returns at once.
  EXPECT_EQ(Wait(500), 0u);
}

TEST_F(ScenarioWaitTest, SkipModeFastPathAbove60Ms) {
  SetSkipMode(true);
  DebugCapture log;
  EXPECT_EQ(Wait(61), 0u);
  EXPECT_EQ(m_passes, 0u) << "61 ms takes the fast path";
  EXPECT_FALSE(log.Contains("[待機] start"));
  EXPECT_GE(Wait(60), 60u);
  EXPECT_GT(m_passes, 0u) << "60 ms runs normally";
  EXPECT_TRUE(log.Contains("[待機] start totalMs=60"));
  // Only waits above 32 ms write their log lines.
  log.Clear();
  Wait(32);
  EXPECT_FALSE(log.Contains("[待機] start"));
}

TEST_F(ScenarioWaitTest, InputWhileSkippingAsksToEndSkipMode) {
  SetSkipMode(true);
  m_inputs = {{10, {WaitKey(0x41)}}};
  Wait(40);
  EXPECT_TRUE(skipCancelRequested);
}

TEST_F(ScenarioWaitTest, ClickWaitEndsOnClickAutoModeOrQuit) {
  auto click_wait = [this] {
    m_passes = 0;
    const std::uint64_t start = NowMs();
    ScenarioClickWait();
    return NowMs() - start;
  };
  m_inputs = {{300, {WaitLeftClick()}}};
  EXPECT_LE(click_wait(), 300 + 3 * kStepMs);

  m_inputs.clear();
  SetAutoMode(true);
  const std::uint64_t took = click_wait();
  SetAutoMode(false);
  EXPECT_GE(took, static_cast<std::uint64_t>(GetAutoDelay()));
  EXPECT_LE(took, GetAutoDelay() + 3 * kStepMs);

  // Input while skipping ends skip mode there.
  SetSkipMode(true);
  SetSkipDelay(1000);
  m_inputs = {{20, {WaitKey(0x41)}}};
  EXPECT_LE(click_wait(), 20 + 3 * kStepMs);
  EXPECT_FALSE(GetSkipMode());
  EXPECT_FALSE(skipCancelRequested);

  SetScenarioWaitPassHookForTesting([this] {
    ++m_passes;
    m_clock->AdvanceMs(kStepMs);
    if (m_passes == 4) PostQuit(0);
  });
  click_wait();
  EXPECT_TRUE(IsQuitRequested());
  EXPECT_TRUE(IsQuitPending());
}

// The auto delay starts only once the line has been read aloud.
TEST_F(ScenarioWaitTest, AutoModeWaitsForTheLineBeingReadAloud) {
  SpeechEngine& engine = GetSpeechEngine();
  ReadingSettings::Instance().speech = true;
  engine.SetBusyForTest(true);
  SetScenarioWaitPassHookForTesting([this, &engine] {
    ++m_passes;
    m_clock->AdvanceMs(kStepMs);
    if (m_passes * kStepMs == 600) engine.SetBusyForTest(false);
  });
  SetAutoMode(true);
  m_passes = 0;
  const std::uint64_t start = NowMs();
  ScenarioClickWait();
  const std::uint64_t took = NowMs() - start;
  SetAutoMode(false);
  ReadingSettings::Instance().speech = false;
  engine.SetBusyForTest(false);
  const std::uint64_t delay = static_cast<std::uint64_t>(GetAutoDelay());
  EXPECT_GE(took, 600 + delay - kStepMs);
  EXPECT_LE(took, 600 + delay + 3 * kStepMs);
}

// Commands wait through the same wait: the virtual time a command took.
TEST_F(ScenarioWaitTest, CommandsWaitTheirTime) {
  ScenarioScriptEngine engine;
  auto took = [&engine, this](const std::string& line) {
    SimpleScript::ParseResult parsed = SimpleScript::Parse(line);
    std::string result;
    m_passes = 0;
    const std::uint64_t start = NowMs();
    EXPECT_TRUE(engine.HandleCommand(parsed.calls.at(0), result)) << result;
    return NowMs() - start;
  };
  EXPECT_NEAR(static_cast<double>(took("chara_move 1 200 0")), 500.0, 2.0 * kStepMs);
  EXPECT_EQ(took("chara_move 1 0 0 nowait"), 0u);
  EXPECT_NEAR(static_cast<double>(took("bgm_stop 1000")), 1100.0, 2.0 * kStepMs);
  EXPECT_NEAR(static_cast<double>(took("wait 250")), 250.0, 2.0 * kStepMs);
}

TEST_F(ScenarioWaitTest, ClickWaitAfterHideShowsTheWindowAndWheelUpOpensTheBacklog) {
  ResetMessageWindowForTest();
  SetMessageWindowVisible(true);
  auto click_wait = [this] {
    m_passes = 0;
    ScenarioClickWait();
  };
  // The hide button during the wait: the first click brings the window back,
  // the second advances.
  SetScenarioWaitPassHookForTesting([this] {
    ++m_passes;
    m_clock->AdvanceMs(kStepMs);
    if (m_passes == 1) {
      HideMessageWindowAction();
      EXPECT_EQ(GetMessageWindowState().visible, 0);
    }
    if (m_passes == 2 || m_passes == 8) InjectInputEvent(WaitLeftClick());
  });
  click_wait();
  EXPECT_GE(m_passes, 8u);
  EXPECT_EQ(GetMessageWindowState().visible, 1);
  SetScenarioWaitPassHookForTesting([this] {
    ++m_passes;
    m_clock->AdvanceMs(kStepMs);
    auto it = m_inputs.find(m_passes * kStepMs);
    if (it != m_inputs.end()) {
      for (const InputEvent& e : it->second) InjectInputEvent(e);
    }
  });

  // Wheel up (action 1, the backlog) opens the view; a jump from it ends the wait.
  Backlog::Clear();
  Backlog::Push("", "line", "scenario/a.txt", "s", {}, 1);
  InputEvent wheel;
  wheel.kind = InputKind::kWheel;
  wheel.wheel_delta = 120;
  m_inputs = {{10, {wheel}}};
  bool opened = false;
  SetBacklogViewIdleHookForTest([&] {
    opened = BacklogUI::IsOpen();
    RequestBacklogJump(0);
    BacklogUI::Close();
  });
  click_wait();
  SetBacklogViewIdleHookForTest(nullptr);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(IsBacklogJumpRequested());
  TakeBacklogJumpRequest();
  Backlog::Clear();
  ResetMessageWindowForTest();
}

// Keys of the click wait: Page Up and L open the backlog (not while it is
// empty), A switches auto mode, S switches skip mode on only while the skip
// button is there; none of them ends the wait, which Return then ends.
TEST_F(ScenarioWaitTest, ClickWaitKeysOpenTheBacklogAndSwitchModes) {
  ResetMessageWindowForTest();
  SetMessageWindowVisible(true);
  int opened = 0;
  SetBacklogViewIdleHookForTest([&] {
    ++opened;
    BacklogUI::Close();
  });
  constexpr int kPageUp = 0x21, kA = 0x41, kL = 0x4C, kS = 0x53, kReturn = 0x0D;
  struct Case {
    std::vector<int> keys;
    bool backlog_filled;
    int opened;
    bool auto_on;
  } cases[] = {
      {{kL}, false, 0, false},
      {{kPageUp}, true, 1, false},
      {{kL}, true, 1, false},
      {{kA}, false, 0, true},
      {{kA, kA}, false, 0, false},
      {{kS}, false, 0, false},  // no skip button
  };
  for (const Case& c : cases) {
    Backlog::Clear();
    if (c.backlog_filled) Backlog::Push("", "line", "scenario/a.txt", "s", {}, 1);
    opened = 0;
    std::vector<InputEvent> keys;
    for (int key : c.keys) {
      keys.push_back(WaitKey(key));
      keys.push_back(WaitKey(key, false));
    }
    m_inputs = {{10, keys}, {100, {WaitKey(kReturn)}}};
    m_passes = 0;
    const std::uint64_t start = NowMs();
    ScenarioClickWait();
    const std::uint64_t took = NowMs() - start;
    EXPECT_GE(took, 100u) << c.keys.front();
    EXPECT_LE(took, 100 + 3 * kStepMs) << c.keys.front();
    EXPECT_EQ(opened, c.opened) << c.keys.front();
    EXPECT_EQ(GetAutoMode(), c.auto_on) << c.keys.front();
    EXPECT_FALSE(GetSkipMode());
    SetAutoMode(false);
  }
  SetBacklogViewIdleHookForTest(nullptr);
  Backlog::Clear();
  ResetMessageWindowForTest();
}

}  // namespace
}  // namespace torvex
