// The input manager on a key table that the test fills: edges per Update,
// the action table, the cursor counter and the answers before the first
// Update.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/cursor_display.h"
#include "platform/key_state.h"
#include "runtime/input/input_manager.h"

namespace torvex {
namespace {

class InputManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearKeyStates();
    InputManager::Instance().Shutdown();
  }
  void TearDown() override {
    ClearKeyStates();
    InputManager::Instance().Shutdown();
  }
  // One frame: exactly these keys are down, then one Update.
  static void Frame(std::initializer_list<int> keys) {
    ClearKeyStates();
    for (int vk : keys) SetKeyStateDown(vk, true);
    InputManager::Instance().Update();
  }
};

constexpr int kCtrl = 17, kAlt = 18, kEnter = 13, kEscape = 27;

TEST_F(InputManagerTest, CtrlHeldAnswersHeldEveryUpdateButRequestedOnce) {
  InputManager& m = InputManager::Instance();
  struct Step {
    std::vector<int> keys;
    bool held, requested;
  };
  const Step steps[] = {{{kCtrl}, true, true}, {{kCtrl}, true, false}, {{kCtrl}, true, false},
                        {{}, false, false},    {{kCtrl}, true, true}};
  int frame = 0;
  for (const Step& s : steps) {
    ClearKeyStates();
    for (int vk : s.keys) SetKeyStateDown(vk, true);
    m.Update();
    EXPECT_EQ(m.IsSkipHeld(), s.held) << "frame " << frame;
    EXPECT_EQ(m.IsSkipRequested(), s.requested) << "frame " << frame;
    ++frame;
  }
}

TEST_F(InputManagerTest, AltEnterRaisesFullscreenSelectAndAdvanceInOneUpdate) {
  InputManager& m = InputManager::Instance();
  Frame({kAlt});
  EXPECT_FALSE(m.IsFullscreenToggleRequested());
  Frame({kAlt, kEnter});
  EXPECT_TRUE(m.IsFullscreenToggleRequested());
  EXPECT_TRUE(m.IsSelectRequested());
  EXPECT_TRUE(m.IsAdvanceTextRequested());
  Frame({});
  Frame({kEnter});  // Enter without Alt: no fullscreen
  EXPECT_FALSE(m.IsFullscreenToggleRequested());
  EXPECT_TRUE(m.IsSelectRequested());
}

TEST_F(InputManagerTest, SecondUpdateInOneFrameHidesThePress) {
  InputManager& m = InputManager::Instance();
  Frame({});
  SetKeyStateDown(kEnter, true);
  SetKeyStateDown(kVkLeftButton, true);
  m.Update();
  EXPECT_TRUE(m.IsAdvanceTextRequested());
  EXPECT_TRUE(m.IsLeftClicked());
  m.Update();  // a script's Input.update after the frame tick
  EXPECT_FALSE(m.IsAdvanceTextRequested());
  EXPECT_FALSE(m.IsLeftClicked());
  EXPECT_TRUE(m.IsLeftPressed());
}

// Each action with its keys and mouse buttons: pressed answers true, the
// other actions that share no key stay false.
TEST_F(InputManagerTest, ActionTableReadsItsKeysAndButtons) {
  using Query = bool (InputManager::*)() const;
  struct Row {
    const char* name;
    Query query;
    std::vector<int> keys;
  };
  const Row rows[] = {
      {"advance", &InputManager::IsAdvanceTextRequested, {13, 32, 90, kVkLeftButton}},
      {"select", &InputManager::IsSelectRequested, {13, 90}},
      {"cancel", &InputManager::IsCancelRequested, {27, 88}},
      {"up", &InputManager::IsUpRequested, {38}},
      {"down", &InputManager::IsDownRequested, {40}},
      {"left", &InputManager::IsLeftRequested, {37}},
      {"right", &InputManager::IsRightRequested, {39}},
      {"skip", &InputManager::IsSkipRequested, {17, 83}},
      {"auto", &InputManager::IsAutoModeRequested, {65}},
      {"backlog", &InputManager::IsBacklogRequested, {33, 76}},
      {"menu", &InputManager::IsSystemMenuRequested, {27, kVkRightButton}},
      {"quicksave", &InputManager::IsQuickSaveRequested, {116}},
      {"quickload", &InputManager::IsQuickLoadRequested, {120}},
      {"fullscreen", &InputManager::IsFullscreenToggleRequested, {122}},
      {"screenshot", &InputManager::IsScreenshotRequested, {44, 123}},
      {"voice", &InputManager::IsVoiceReplayRequested, {86}},
  };
  InputManager& m = InputManager::Instance();
  for (const Row& row : rows) {
    for (int vk : row.keys) {
      Frame({});
      Frame({vk});
      EXPECT_TRUE((m.*row.query)()) << row.name << " key " << vk;
      for (const Row& other : rows) {
        const bool shares = std::find(other.keys.begin(), other.keys.end(), vk) != other.keys.end();
        if (!shares) EXPECT_FALSE((m.*other.query)()) << other.name << " on key " << vk;
      }
    }
  }
  Frame({});
  Frame({kEscape + 1, 'Q', 'B'});  // keys without an action
  for (const Row& row : rows) EXPECT_FALSE((m.*row.query)()) << row.name;
}

// A key pressed and released between two Updates is seen once; a key held
// across an Update goes up at its release.
TEST_F(InputManagerTest, ATapBetweenTwoUpdatesIsSeenOnce) {
  InputManager& m = InputManager::Instance();
  Frame({});
  SetKeyStateDown(122, true);
  EXPECT_TRUE(IsKeyHeldNow(122));
  SetKeyStateDown(122, false);
  EXPECT_FALSE(IsKeyHeldNow(122)) << "the live state has the tap up at once";
  m.Update();
  EXPECT_TRUE(m.IsFullscreenToggleRequested());
  m.Update();
  EXPECT_FALSE(m.IsFullscreenToggleRequested());
  EXPECT_FALSE(m.IsKeyDown(122));
  SetKeyStateDown(kCtrl, true);
  m.Update();
  SetKeyStateDown(kCtrl, false);
  EXPECT_FALSE(IsKeyStateDown(kCtrl));
  m.Update();
  EXPECT_FALSE(m.IsSkipHeld());
}

// A press taken by what it was for (the line it ended) is reported neither
// by the reading that saw it nor by the next, whether that reading came
// before the press was taken or after, and whether the key was let go
// already; the next press is reported again. A click's button the same.
TEST_F(InputManagerTest, ATakenPressIsNotReportedAgainButTheNextIs) {
  InputManager& m = InputManager::Instance();
  auto select_and_advance = [&m] { return std::pair{m.IsSelectRequested(), m.IsAdvanceTextRequested()}; };
  for (const bool read_before_taken : {false, true}) {
    for (const bool let_go : {false, true}) {
      SCOPED_TRACE(std::string(read_before_taken ? "read before taken" : "taken before read") +
                   (let_go ? ", let go" : ", held"));
      Frame({});
      SetKeyStateDown(kEnter, true);
      if (let_go) SetKeyStateDown(kEnter, false);
      if (read_before_taken) m.Update();
      m.TakePress(kEnter);
      EXPECT_EQ(select_and_advance(), std::pair(false, false));
      m.Update();
      EXPECT_EQ(select_and_advance(), std::pair(false, false));
      SetKeyStateDown(kEnter, false);
      m.Update();
      EXPECT_EQ(select_and_advance(), std::pair(false, false));
      SetKeyStateDown(kEnter, true);
      m.Update();
      EXPECT_EQ(select_and_advance(), std::pair(true, true)) << "a new press";
    }
  }
  Frame({});
  SetKeyStateDown(kVkLeftButton, true);
  SetKeyStateDown(kVkLeftButton, false);
  m.Update();
  ASSERT_TRUE(m.IsLeftClicked());
  m.TakePress(kVkLeftButton);
  EXPECT_FALSE(m.IsLeftClicked());
  EXPECT_FALSE(m.IsAdvanceTextRequested());
  m.Update();
  EXPECT_FALSE(m.IsLeftClicked());
  SetKeyStateDown(kVkLeftButton, true);
  m.Update();
  EXPECT_TRUE(m.IsAdvanceTextRequested());
  m.TakePress(0);
  m.TakePress(256);  // outside the table: nothing
}

// The presses that Updates after a count saw are told at the last one too
// (a wait over several frames), once; a taken press is not.
TEST_F(InputManagerTest, PressesSinceACountAreToldAtTheLastUpdate) {
  InputManager& m = InputManager::Instance();
  Frame({});
  const std::uint64_t mark = m.UpdateCount();
  Frame({kEnter});
  Frame({kVkLeftButton});
  Frame({kVkSpace});
  m.TakePress(kVkSpace);
  Frame({});
  ASSERT_FALSE(m.IsSelectRequested());
  m.TellPressesSince(mark);
  EXPECT_TRUE(m.IsSelectRequested());
  EXPECT_TRUE(m.IsLeftClicked());
  EXPECT_FALSE(m.WasKeyPressed(kVkSpace)) << "taken";
  const std::uint64_t next = m.UpdateCount();
  Frame({});
  m.TellPressesSince(next);
  EXPECT_FALSE(m.IsSelectRequested());
  EXPECT_FALSE(m.IsLeftClicked());
  // Told while the key was up again, a press leaves the next its edge.
  const std::uint64_t again = m.UpdateCount();
  Frame({kEnter});
  Frame({});
  m.TellPressesSince(again);
  ASSERT_TRUE(m.IsSelectRequested());
  Frame({kEnter});
  EXPECT_TRUE(m.IsSelectRequested()) << "the next press";
}

TEST_F(InputManagerTest, KeyStatesHoldCurrentThenPrevious) {
  InputManager& m = InputManager::Instance();
  Frame({kEnter});
  Frame({kEscape});
  const auto states = m.GetKeyStates();
  EXPECT_EQ(states[kEscape], 0x80);
  EXPECT_EQ(states[kEnter], 0);
  EXPECT_EQ(states[256 + kEnter], 0x80);
  EXPECT_EQ(states[256 + kEscape], 0);
  EXPECT_TRUE(m.WasKeyPressed(kEscape));
  EXPECT_FALSE(m.WasKeyPressed(-1));
  EXPECT_FALSE(m.IsKeyDown(256));
}

TEST_F(InputManagerTest, CursorHidesAtMostOnceOnTheSystemCounter) {
  InputManager& m = InputManager::Instance();
  m.Update();
  const int start = SystemCursorCounter();
  m.HideCursor();
  m.HideCursor();
  EXPECT_EQ(SystemCursorCounter(), start - 1);
  m.ShowCursor();
  EXPECT_EQ(SystemCursorCounter(), start);  // shown again
  m.SetCursorMode(5);
  EXPECT_EQ(m.GetCursorMode(), 5);
  EXPECT_EQ(SystemCursorCounter(), start);
  m.LockCursor();  // without a window: hides, no confining
  EXPECT_EQ(m.GetCursorMode(), 2);
  EXPECT_EQ(SystemCursorCounter(), start - 1);
  m.EnableRelativeMouseMode();
  m.Update();
  int dx = 7, dy = 7;
  m.GetMouseDelta(&dx, &dy);
  EXPECT_EQ(dx, 0);
  EXPECT_EQ(dy, 0);
  m.UnlockCursor();
  EXPECT_EQ(SystemCursorCounter(), start);
}

TEST_F(InputManagerTest, EveryRowAnswersItsDefaultBeforeTheFirstUpdate) {
  InputManager& m = InputManager::Instance();
  SetKeyStateDown(kEnter, true);
  ASSERT_FALSE(m.IsInitialized());
  EXPECT_FALSE(m.IsAdvanceTextRequested());
  EXPECT_FALSE(m.IsKeyDown(kEnter));
  EXPECT_EQ(m.GetControllerBackend(0), "None");
  EXPECT_EQ(m.GetConnectedControllerCount(), 0);
  EXPECT_EQ(m.GetDevice(0), nullptr);
  EXPECT_FLOAT_EQ(m.GetPinchScale(), 1.0f);
  EXPECT_EQ(m.GetTouchCount(), 0);
  EXPECT_EQ(m.GetTouch(0, false), 0.0f);
  EXPECT_EQ(m.GetCursorMode(), 0);
  const int counter = SystemCursorCounter();
  m.HideCursor();
  m.SetCursorMode(1);
  EXPECT_EQ(SystemCursorCounter(), counter);  // nothing to change yet
  EXPECT_EQ(m.GetCursorMode(), 0);
  float tilt[3] = {1, 1, 1};
  m.GetTilt(0, tilt);
  EXPECT_EQ(tilt[0] + tilt[1] + tilt[2], 0.0f);
  m.Update();
  EXPECT_TRUE(m.IsInitialized());
  EXPECT_TRUE(m.IsAdvanceTextRequested());
}

TEST_F(InputManagerTest, PlayersOutsideTheRangeAnswerDefaults) {
  InputManager& m = InputManager::Instance();
  m.Update();
  for (int player : {-1, 4, 100}) {
    EXPECT_EQ(m.GetDevice(player), nullptr);
    EXPECT_EQ(m.GetControllerBackend(player), "None");
    EXPECT_FALSE(m.IsControllerConnected(player));
    EXPECT_EQ(m.GetLeftStickX(player), 0.0f);
    EXPECT_FALSE(m.IsMotionSensorAvailable(player));
    m.SetVibration(player, 1, 1);  // does nothing
  }
  EXPECT_EQ(m.GetTouch(-1, true), 0.0f);
}

TEST(InputUtility, HelpersAnswerAtTheirEdges) {
  EXPECT_TRUE(input_utility::IsLongPress(true, 0.5f, 0.5f));
  EXPECT_FALSE(input_utility::IsLongPress(false, 9.0f, 0.5f));
  EXPECT_TRUE(input_utility::IsDoubleClick(1.0f, 1.5f, 0.5f));
  EXPECT_FALSE(input_utility::IsDoubleClick(1.0f, 1.75f, 0.5f));
  input_utility::SetRemap(7, 70);
  EXPECT_EQ(input_utility::GetRemap(7), 70);
  EXPECT_EQ(input_utility::GetRemap(8), -1);
  input_utility::SetRemap(7, 71);
  EXPECT_EQ(input_utility::GetRemap(7), 71);
}

}  // namespace
}  // namespace torvex
