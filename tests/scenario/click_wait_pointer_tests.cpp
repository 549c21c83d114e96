// The click wait under the pointer: wheel steps, right clicks, gestures and
// their ring, a press dragged off a button, and the menu bar's band.

#include "scenario/scenario_wait_fixture.h"

namespace torvex {
namespace {

using namespace scenario_wait;

TEST_F(ScenarioWaitTest, ClickWaitWheelStepsAndGuards) {
  ResetMessageWindowForTest();
  SetMessageWindowVisible(true);
  UserConfig& config = UserConfig::Instance();
  const int saved_down = config.wheelDown;
  auto steps = [this](const std::map<std::uint64_t, std::vector<InputEvent>>& inputs) {
    m_inputs = inputs;
    m_inputs[400].push_back(WaitKey(0x0D));
    DebugCapture log;
    m_passes = 0;
    ScenarioClickWait();
    return CountOf(log.Text(), "[クリック待ち] ホイール下: none");
  };
  config.wheelDown = 0;
  EXPECT_EQ(steps({{10, {WaitWheel(-120)}}, {100, {WaitWheel(-120)}}}), 2);
  EXPECT_EQ(steps({{10, {WaitWheel(-240)}}}), 1) << "one step per message";
  // A high-resolution sequence steps once until it pauses over 220 ms.
  std::map<std::uint64_t, std::vector<InputEvent>> fine;
  for (std::uint64_t t = 10; t <= 80; t += 10) fine[t] = {WaitWheel(-30)};
  fine[310] = {WaitWheel(-30)};
  fine[320] = {WaitWheel(-30)};
  fine[330] = {WaitWheel(-30)};
  fine[340] = {WaitWheel(-30)};
  EXPECT_EQ(steps(fine), 2);
  // Stamped before the wait began (held from then on, like input that
  // arrives during the previous line's command).
  {
    InputHoldScope hold;
    InjectInputEvent(WaitWheel(-120));
    while (PumpPendingMessages() > 0) {
    }
    ASSERT_EQ(HeldInputCount(), 1u);
    m_clock->AdvanceMs(kStepMs);
    EXPECT_EQ(steps({}), 0);
  }

  // Wheel up opens the backlog; a notch within 300 ms after it closed is
  // ignored, a later one steps.
  Backlog::Push("", "line", "scenario/a.txt", "s", {}, 1);
  SetBacklogViewIdleHookForTest([] { BacklogUI::Close(); });
  EXPECT_EQ(steps({{10, {WaitWheel(120)}}, {200, {WaitWheel(-120)}}}), 0);
  EXPECT_EQ(steps({{10, {WaitWheel(120)}}, {350, {WaitWheel(-120)}}}), 1);
  // PageUp opens it without the quiet time.
  EXPECT_EQ(steps({{10, {WaitKey(0x21)}}, {100, {WaitWheel(-120)}}}), 1);
  SetBacklogViewIdleHookForTest(nullptr);
  Backlog::Clear();
  config.wheelDown = saved_down;
  ResetMessageWindowForTest();
}

// Right drags: a gesture (bound to "advance") ends the wait through its
// flag; with gestures off the same drag neither hides the window nor runs
// anything; a plain right click hides and a second one restores.
TEST_F(ScenarioWaitTest, ClickWaitRightClicksAndGestures) {
  ResetMessageWindowForTest();
  SetMessageWindowVisible(true);
  UserConfig& config = UserConfig::Instance();
  const bool saved_gesture = config.mouseGesture;
  const std::string saved_right = config.GetGestureAction("right");
  config.SetGestureAction("right", "advance");
  const InputEvent right_down = WaitButton(MouseButton::kRight, true, 100, 100);
  const InputEvent drag_up = WaitButton(MouseButton::kRight, false, 148, 100);
  const InputEvent short_up = WaitButton(MouseButton::kRight, false, 147, 100);
  auto run = [this](const std::map<std::uint64_t, std::vector<InputEvent>>& inputs) {
    m_inputs = inputs;
    m_inputs[400].push_back(WaitKey(0x0D));
    m_passes = 0;
    const std::uint64_t start = NowMs();
    ScenarioClickWait();
    return NowMs() - start;
  };
  {
    config.mouseGesture = true;
    DebugCapture log;
    EXPECT_EQ(run({{10, {right_down, drag_up}}}), 10u);
    EXPECT_TRUE(log.Contains("[ジェスチャー] right -> advance"));
    EXPECT_EQ(GetMessageWindowState().visible, 1);
  }
  {
    config.mouseGesture = false;
    DebugCapture log;
    EXPECT_EQ(run({{10, {right_down, drag_up}}}), 400u);
    EXPECT_FALSE(log.Contains("[ジェスチャー]"));
    EXPECT_FALSE(log.Contains("右クリック"));
    EXPECT_EQ(GetMessageWindowState().visible, 1);
  }
  {
    config.mouseGesture = true;
    DebugCapture log;
    // 47 pixels stays a click: it hides; the second click restores.
    bool hidden_between = false;
    SetScenarioWaitPassHookForTesting([this, &hidden_between] {
      ++m_passes;
      m_clock->AdvanceMs(kStepMs);
      if (m_passes * kStepMs == 100) hidden_between = GetMessageWindowState().visible == 0;
      auto it = m_inputs.find(m_passes * kStepMs);
      if (it != m_inputs.end()) {
        for (const InputEvent& e : it->second) InjectInputEvent(e);
      }
    });
    EXPECT_EQ(run({{10, {right_down, short_up}}, {200, {right_down, short_up}}}), 400u);
    EXPECT_TRUE(hidden_between);
    EXPECT_TRUE(log.Contains("[クリック待ち] 右クリック: メッセージ非表示"));
    EXPECT_TRUE(log.Contains("[クリック待ち] 右クリック: メッセージ復帰"));
    EXPECT_EQ(GetMessageWindowState().visible, 1);
  }
  config.mouseGesture = saved_gesture;
  config.SetGestureAction("right", saved_right);
  ResetMessageWindowForTest();
}

// Every gesture picture loads as a texture of 32 x 32.
GestureTextureService GestureTexturesOfSize32() {
  GestureTextureService textures;
  textures.load = [](const std::string&, GestureImage* out) {
    out->texture = 7;
    out->width = out->height = 32;
    return true;
  };
  textures.release = [](std::int32_t) {};
  textures.beginBatch = [] {};
  textures.endBatch = [] {};
  return textures;
}

// The ring: a move out of the 48-pixel square shows it and lights the
// direction under the pointer; a release or the window losing the focus
// closes it. Without a picture for the direction the ring stays hidden and
// the drag is still a gesture. Each case records the ring at 30 ms (after
// the move at 20).
TEST_F(ScenarioWaitTest, ClickWaitGestureRingFollowsThePointer) {
  ResetMessageWindowForTest();
  SetMessageWindowVisible(true);
  UserConfig& config = UserConfig::Instance();
  const bool saved_gesture = config.mouseGesture;
  const std::string saved_down = config.GetGestureAction("down");
  const std::string saved_down_image = config.GetGestureImage("down");
  config.SetGestureAction("down", "advance");
  SetGestureTextureServiceForTest(GestureTexturesOfSize32());
  const InputEvent right_down = WaitButton(MouseButton::kRight, true, 100, 100);
  const InputEvent left_down = WaitButton(MouseButton::kLeft, true, 100, 100);
  struct Case {
    const char* name;
    bool gestures;
    bool picture;
    std::map<std::uint64_t, std::vector<InputEvent>> inputs;
    bool ring_at_30;
    const char* highlight_at_30;
    std::uint64_t ends_at;
    const char* reason;
    const char* never_logged;
  } cases[] = {
      {"a drag down shows the ring and its release advances",
       true, true, {{10, {right_down}}, {20, {WaitMove(100, 160)}}, {40, {WaitButton(MouseButton::kRight, false, 100, 160)}}},
       true, "down", 40, "[クリック待ち] ジェスチャー: 文字送り", "右クリック"},
      {"a drag down without its picture advances with the ring hidden",
       true, false, {{10, {right_down}}, {20, {WaitMove(100, 160)}}, {40, {WaitButton(MouseButton::kRight, false, 100, 160)}}},
       false, "", 40, "[ジェスチャー] down -> advance", "[クリック待ち] ジェスチャー: 文字送り"},
      {"47 pixels keep the ring hidden",
       true, true, {{10, {right_down}}, {20, {WaitMove(147, 100)}}}, false, "", 400, "[クリック待ち] 入力受付", ""},
      {"focus lost closes the ring without a gesture",
       true, true, {{10, {right_down}}, {20, {WaitMove(100, 160)}}, {40, {WaitFocusOut()}}}, true, "down", 400,
       "[クリック待ち] 入力受付", "[ジェスチャー]"},
      {"a left drag back inside the square advances on release",
       true, true, {{10, {left_down}}, {20, {WaitMove(100, 200)}}, {25, {WaitMove(110, 110)}},
              {40, {WaitButton(MouseButton::kLeft, false, 110, 110)}}},
       true, "", 40, "[クリック待ち] 入力受付(輪を閉じて送り)", "[ジェスチャー]"},
      {"gestures off: no ring", false, true, {{10, {right_down}}, {20, {WaitMove(100, 160)}}}, false, "", 400,
       "[クリック待ち] 入力受付", "[ジェスチャー]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config.mouseGesture = c.gestures;
    config.SetGestureImage("down", c.picture ? "g/down.png" : "");
    InvalidateGestureImages();
    m_inputs = c.inputs;
    m_inputs[400].push_back(WaitKey(0x0D));
    bool ring_at_30 = false;
    std::string highlight_at_30;
    SetScenarioWaitPassHookForTesting([this, &ring_at_30, &highlight_at_30] {
      ++m_passes;
      m_clock->AdvanceMs(kStepMs);
      if (m_passes * kStepMs == 30) {
        ring_at_30 = IsGestureDecorationShown();
        highlight_at_30 = GetGestureRing().highlight;
      }
      auto it = m_inputs.find(m_passes * kStepMs);
      if (it != m_inputs.end()) {
        for (const InputEvent& e : it->second) InjectInputEvent(e);
      }
    });
    DebugCapture log;
    m_passes = 0;
    const std::uint64_t start = NowMs();
    ScenarioClickWait();
    const std::uint64_t took = NowMs() - start;
    EXPECT_EQ(ring_at_30, c.ring_at_30);
    EXPECT_EQ(highlight_at_30, c.highlight_at_30);
    EXPECT_GE(took, c.ends_at);
    EXPECT_LE(took, c.ends_at + kStepMs);
    EXPECT_TRUE(log.Contains(c.reason)) << log.Text();
    if (*c.never_logged != '\0') {
      EXPECT_FALSE(log.Contains(c.never_logged));
    }
    EXPECT_FALSE(IsGestureDecorationShown());
    EXPECT_EQ(GetMessageWindowState().visible, 1);
    // A right button the case left down is released before the next one.
    InjectInputEvent(WaitButton(MouseButton::kRight, false, 100, 100));
    while (PumpPendingMessages() > 0) {
    }
  }
  config.mouseGesture = saved_gesture;
  config.SetGestureAction("down", saved_down);
  config.SetGestureImage("down", saved_down_image);
  InvalidateGestureImages();
  SetGestureTextureServiceForTest({});
  GetGestureRing() = GestureRingRecord{};
  ResetMessageWindowForTest();
}

// A press on a button of the message window is the button's: dragged far
// off it, it shows no gesture ring, runs no gesture and its release there
// advances nothing; the button goes back to its plain look.
TEST_F(ScenarioWaitTest, ClickWaitPressOnAButtonDraggedOffStartsNoGesture) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("torvex_wait_button_" + std::to_string(::getpid()));
  StorageResolver::Instance().SetBaseDir(dir.string());
  SetMessageWindowClientSizeSource([](int* w, int* h) {
    *w = 1280;
    *h = 720;
    return true;
  });
  ResetMessageWindowForTest();
  SetMessageWindowPosition(0, 500);
  SetMessageTextArea(0, 0, 1280, 200);
  SetMessageWindowVisible(true);
  ASSERT_TRUE(AddMessageButton("backlog", 0, 0, testing::WritePicture(dir, "log", 40, 20, 0xFFFF0000), "", "", ""));
  UserConfig& config = UserConfig::Instance();
  const bool saved_gesture = config.mouseGesture;
  const std::string saved_down = config.GetGestureAction("down");
  config.mouseGesture = true;
  config.SetGestureAction("down", "advance");
  SetGestureTextureServiceForTest(GestureTexturesOfSize32());
  InvalidateGestureImages();
  m_inputs = {{10, {WaitButton(MouseButton::kLeft, true, 10, 510)}},
              {20, {WaitMove(10, 610)}},
              {40, {WaitButton(MouseButton::kLeft, false, 10, 610)}},
              {400, {WaitKey(0x0D)}}};
  bool ring_at_30 = false;
  m_on_pass = [this, &ring_at_30] {
    if (m_passes * kStepMs == 30) ring_at_30 = IsGestureDecorationShown();
  };
  DebugCapture log;
  m_passes = 0;
  const std::uint64_t start = NowMs();
  ScenarioClickWait();
  EXPECT_GE(NowMs() - start, 400u) << "the release advanced";
  EXPECT_FALSE(ring_at_30);
  EXPECT_FALSE(log.Contains("[ジェスチャー]")) << log.Text();
  ASSERT_EQ(GetMessageWindowState().buttons.size(), 1u);
  EXPECT_EQ(GetMessageWindowState().buttons[0].state, 0);
  EXPECT_EQ(GetMessageWindowState().visible, 1);
  m_on_pass = nullptr;
  config.mouseGesture = saved_gesture;
  config.SetGestureAction("down", saved_down);
  SetGestureTextureServiceForTest({});
  InvalidateGestureImages();
  SetMessageWindowClientSizeSource(nullptr);
  ResetMessageWindowForTest();
  StorageResolver::Instance().Reset();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// The menu bar is offered the clicks before the message window: a click on
// its button whose action switches skip mode on ends the wait that way; a
// click below the bar advances as usual.
TEST_F(ScenarioWaitTest, ClickWaitMenuBarTakesClicksOnTheBar) {
  m_window.reset();
  MainWindow main;
  WindowCreateInfo info;
  info.title = "wait";
  info.client_width = 1280;
  info.client_height = 720;
  ASSERT_TRUE(main.Create(info, nullptr));
  SetMainWindow(&main);
  main.platform()->Show();
  while (PumpPendingMessages() > 0) {
  }
  ResetMessageWindowForTest();
  SetMessageWindowVisible(true);
  MenuBarLook& look = GetMenuBarLook();
  look.active = true;
  look.applied = true;
  look.backgroundWidth = 1280;
  look.backgroundHeight = 64;
  look.buttons.resize(1);
  look.buttons[0].actionId = "skip";
  look.hitRects = {{100, 10, 200, 50}};
  GetMenuBarState().slide = 1.0f;
  SetMenuBarActionHandler([](const std::string&) { SetSkipMode(true); });
  const struct {
    int y;
    std::uint64_t ends_at;
    const char* reason;
  } cases[] = {{20, 10, "[クリック待ち] メニューバー経由スキップモードON"},
               {300, 10, "[クリック待ち] 入力受付(ジェスチャー判定後)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    m_inputs = {{10, {WaitButton(MouseButton::kLeft, true, 150, c.y), WaitButton(MouseButton::kLeft, false, 150, c.y)}},
                {400, {WaitKey(0x0D)}}};
    DebugCapture log;
    m_passes = 0;
    const std::uint64_t start = NowMs();
    ScenarioClickWait();
    const std::uint64_t took = NowMs() - start;
    EXPECT_GE(took, c.ends_at);
    EXPECT_LE(took, c.ends_at + kStepMs);
    EXPECT_TRUE(log.Contains(c.reason)) << log.Text();
    SetSkipMode(false);
  }
  SetMenuBarActionHandler(nullptr);
  look = MenuBarLook{};
  GetMenuBarState() = MenuBarState{};
  SetMainWindow(nullptr);
  main.Destroy();
  while (PumpPendingMessages() > 0) {
  }
  ResetMessageWindowForTest();
}

// A window closed during the wait: the wait ends at the end of that pass,
// and the outer loop still sees the quit with its exit code.

}  // namespace
}  // namespace torvex
