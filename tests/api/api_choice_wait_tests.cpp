// The choice wait driven by synthetic input: mouse and keyboard picks through
// Select.show, wheel steps, hiding and the time limit, and a jump request.
#include <gtest/gtest.h>

#include "platform/input_events.h"
#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <vector>

#include "api/api_host_test_util.h"
#include "api/api_test_util.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/choice_wait.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/api/host/message_aid_hooks.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/run_mode.h"
#include "runtime/core/user_config.h"
#include "runtime/input/cursor_service.h"
#include "runtime/input/cursor_target.h"
#include "runtime/input/design_pointer.h"
#include "runtime/render/render_core.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/storage/storage_resolver.h"
#include "runtime/text/backlog.h"
#include "runtime/text/backlog_view.h"
#include "runtime/text/choice_layout.h"
#include "runtime/text/choice_model.h"
#include "runtime/text/choice_sprites.h"
#include "runtime/text/face_window.h"
#include "runtime/text/message_window.h"
#include "runtime/text/message_window_services.h"

namespace torvex::testing {
namespace {

using test::Key;
using test::Mouse;

class ChoiceWaitTest : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    std::string error;
    ASSERT_TRUE(InitPump(nullptr, nullptr, &error)) << error;
    m_window = CreatePlatformWindow(WindowCreateInfo{"choice", 320, 240, true}, {});
    ASSERT_NE(m_window, nullptr);
    while (PumpPendingMessages() > 0) {
    }
    ResetChoicesForTest();
    ResetMessageWindowForTest();
    // A fresh run has no backlog: lines an earlier test showed would open
    // the backlog view where the wheel or a key asks for it.
    Backlog::Clear();
    GetHostScreen().surroundings.choiceWait.SetClientSize(1280, 720);
    // Each idle pass of the wait runs the next step.
    GetHostScreen().surroundings.choiceWait.idle = [this] {
      ++m_idle_passes;
      if (m_idle_passes > 500) PostBacklogJumpRequest({});  // a stuck wait ends
      if (m_steps.empty()) return;
      auto step = std::move(m_steps.front());
      m_steps.pop_front();
      step();
    };
  }
  void TearDown() override {
    GetHostScreen().surroundings.choiceWait.idle = nullptr;
    GetHostScreen().surroundings.choiceWait.SetClientSize(0, 0);
    TakeBacklogJumpRequest();
    ResetChoicesForTest();
    Backlog::Clear();
    m_window.reset();
    ApiTest::TearDown();
  }
  void Step(std::vector<InputEvent> events) {
    m_steps.push_back([events] {
      for (const InputEvent& e : events) ASSERT_TRUE(InjectInputEvent(e));
    });
  }
  std::string Show() {
    EXPECT_TRUE(Call("Select", "show")) << m_result;
    return m_result.substr(std::string("[Line 1] ").size());
  }
  std::unique_ptr<PlatformWindow> m_window;
  std::deque<std::function<void()>> m_steps;
  int m_idle_passes = 0;
};

TEST_F(ChoiceWaitTest, MouseAndKeyboardPickInTheTextList) {
  Call("Select", "add", {Arg("Go north"), Arg("north")});
  Call("Select", "add", {Arg("Go south"), Arg("south")});
  // Rows of 50 at y 310 in a band 768 wide from x 256.
  Step({Mouse(InputKind::kMouseDown, MouseButton::kLeft, 300, 200)});  // above the list: nothing
  Step({Mouse(InputKind::kMouseDown, MouseButton::kLeft, 300, 365)});
  EXPECT_EQ(Show(), "south");
  EXPECT_TRUE(Call("Select", "getSelectedIndex"));
  EXPECT_EQ(m_result, "[Line 1] 1");

  Step({Key(0x0D)});  // Enter without a focus picks nothing
  Step({Key(0x28), Key(0x28), Key(0x28), Key(0x0D)});  // down three times wraps to the first
  EXPECT_EQ(Show(), "north");
  EXPECT_FALSE(GetChoiceSettings().choiceShown);
}

// The text list keeps no right click (it stays shown) and moves its focus
// by Up and Down only: Left and Right leave it unfocused, Up from no focus
// starts at the last row, Down wraps from the last to the first.
TEST_F(ChoiceWaitTest, TheTextListTakesUpAndDownOnlyAndNoRightClick) {
  for (const char* v : {"north", "south", "west"}) Call("Select", "add", {Arg(v), Arg(v)});
  Step({Key(0x27), Key(0x25), Key(0x0D)});  // Right, Left, Enter: no focus, no pick
  m_steps.push_back([] { EXPECT_TRUE(GetChoiceSettings().choiceShown); });
  Step({Key(0x26), Key(0x26), Key(0x28), Key(0x28), Key(0x0D)});  // Up to west, Up, Down, Down wraps to north
  EXPECT_EQ(Show(), "north");

  Step({Mouse(InputKind::kMouseDown, MouseButton::kRight, 300, 330),
        Mouse(InputKind::kMouseUp, MouseButton::kRight, 300, 330)});
  m_steps.push_back([] { EXPECT_FALSE(GetChoiceSettings().hiddenByPlayer); });
  Step({Key(0x28), Key(0x28), Key(0x0D)});  // a list hidden would take Enter to show itself again
  EXPECT_EQ(Show(), "south");
}

// The text list's keys are Up, Down, Enter and Space; it hands every key on
// to the window. Page Up and L open no backlog over it, and S, handed on
// too, still ends skip mode there.
TEST_F(ChoiceWaitTest, TheTextListHandsEveryKeyOnAndOpensNoBacklog) {
  std::vector<int> heard;
  WindowCallbacks callbacks;
  callbacks.key_pressed = [&heard](int key, std::uint32_t) {
    heard.push_back(key);
    return false;
  };
  m_window = CreatePlatformWindow(WindowCreateInfo{"choice", 320, 240, true}, callbacks);
  ASSERT_NE(m_window, nullptr);
  while (PumpPendingMessages() > 0) {
  }
  ASSERT_TRUE(Backlog::Push("", "a line before the choice", "scenario/a.txt", "", {}, 0));
  int backlog_passes = 0;
  SetBacklogViewIdleHookForTest([&backlog_passes] {
    ++backlog_passes;
    BacklogUI::Close();
  });
  for (const char* v : {"north", "south"}) Call("Select", "add", {Arg(v), Arg(v)});
  SetSkipMode(true);
  Step({Key(0x21), Key(0x4C), Key(0x53)});  // Page Up, L, S
  m_steps.push_back([] {
    EXPECT_TRUE(GetChoiceSettings().choiceShown);
    EXPECT_FALSE(GetSkipMode());
  });
  Step({Key(0x28), Key(0x0D)});  // Down, Enter
  EXPECT_EQ(Show(), "north");
  EXPECT_EQ(backlog_passes, 0) << "no backlog opened";
  EXPECT_EQ(heard, (std::vector<int>{0x21, 0x4C, 0x53, 0x28, 0x0D}));
  SetBacklogViewIdleHookForTest(nullptr);
  SetSkipMode(false);
}

TEST_F(ChoiceWaitTest, HiddenTimeDoesNotCountAndAJumpEndsTheWaitEmpty) {
  ManualClock clock;
  Call("Select", "setDefaultImages", {Arg("n"), Arg("h"), Arg("p"), Arg("d")});
  for (const char* v : {"a", "b", "c"}) Call("Select", "add", {Arg(v)});
  Call("Select", "setTimeLimit", {Arg("300"), Arg("1")});
  GetMessageWindowState().visible = 1;
  Step({Mouse(InputKind::kMouseDown, MouseButton::kRight, 50, 50),
        Mouse(InputKind::kMouseUp, MouseButton::kRight, 55, 50)});
  m_steps.push_back([&] {
    EXPECT_TRUE(GetChoiceSettings().hiddenByPlayer);
    EXPECT_EQ(GetMessageWindowState().visible, 0);
    clock.AdvanceMs(10000);
  });
  Step({Key(0x1B)});  // a key shows the list again
  m_steps.push_back([&] {
    EXPECT_FALSE(GetChoiceSettings().hiddenByPlayer);
    EXPECT_FALSE(SelectWasTimedOut());
    PostBacklogJumpRequest({});
  });
  EXPECT_EQ(Show(), "");
  EXPECT_FALSE(SelectWasTimedOut());
  EXPECT_TRUE(IsBacklogJumpRequested());
}

TEST_F(ChoiceWaitTest, TimeLimitPicksTheDefaultAndRowsArePlaced) {
  ManualClock clock;
  Call("Select", "setDefaultImages", {Arg("n"), Arg("h"), Arg("p"), Arg("d")});
  for (const char* v : {"a", "b", "c"}) Call("Select", "add", {Arg(v)});
  Call("Select", "setTimeLimit", {Arg("250"), Arg("2")});
  for (int i = 0; i < 10; ++i) m_steps.push_back([&] { clock.AdvanceMs(100); });
  EXPECT_EQ(Show(), "c");
  EXPECT_TRUE(SelectWasTimedOut());
  EXPECT_EQ(GetChoiceEntries()[1].y, 235);
}

TEST_F(ChoiceWaitTest, AWheelMessageOfTwoNotchesIsOneStep) {
  SetRunMode("debug");
  Call("Select", "setDefaultImages", {Arg("n"), Arg("h"), Arg("p"), Arg("d")});
  Call("Select", "add", {Arg("a")});
  DebugCapture capture;
  InputEvent wheel;
  wheel.kind = InputKind::kWheel;
  wheel.wheel_delta = 240;
  m_steps.push_back([] {});
  Step({wheel});
  // A press at the entry (x 260..1020, y 235..289) picks it.
  Step({Mouse(InputKind::kMouseDown, MouseButton::kLeft, 600, 250)});
  EXPECT_EQ(Show(), "a");
  SetRunMode("release");
  const std::string log = capture.Text();
  const std::size_t first = log.find("[選択肢] ホイール上: ");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("[選択肢] ホイール上: ", first + 1), std::string::npos);
}

TEST_F(ChoiceWaitTest, SampleGameChoiceIsPickedWithTheKeyboardOrTheMouse) {
  std::error_code ec;
  std::filesystem::copy(TORVEX_SAMPLE_GAME_DIR "/script", m_dir + "/script", std::filesystem::copy_options::recursive,
                        ec);
  ASSERT_FALSE(ec) << ec.message();
  std::string result;
  Step({Key(0x28), Key(0x28), Key(0x0D)});
  ASSERT_TRUE(m_engine->ExecFile("system/ChoosePath", result)) << result;
  EXPECT_EQ(GetChoiceSettings().lastValue, "south");
  Step({Mouse(InputKind::kMouseDown, MouseButton::kLeft, 640, 315)});
  ASSERT_TRUE(m_engine->ExecFile("system/ChoosePath", result)) << result;
  EXPECT_EQ(GetChoiceSettings().lastValue, "north");
}

// The sample game played with synthetic input: clicks advance the lines, the
// scene back button returns from chapter 1 to the opening, the backlog button
// opens the backlog, its jump button goes back to the first line (in the
// other file), and the choice is then picked with the keyboard; the run
// stops on the line after it.
TEST_F(ChoiceWaitTest, SampleGameBacklogJumpsBackAndTheChoiceIsPicked) {
  std::error_code ec;
  std::filesystem::copy(TORVEX_SAMPLE_GAME_DIR, m_dir,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
                        ec);
  ASSERT_FALSE(ec) << ec.message();
  StorageResolver::SetExeDirectoryForTesting(m_dir);
  StorageResolver::Instance().Reset();
  std::string result;
  ASSERT_TRUE(m_engine->ExecFile("system/MessageWindow", result)) << result;
  ASSERT_EQ(GetMessageWindowState().buttons.size(), 6u);
  SetTextSpeed(0);
  Backlog::Clear();
  SetBacklogViewClientSizeForTest(1280, 720);

  std::vector<std::string> lines;
  int first_face = 0;
  InstallMessageAidHooks();
  std::string last_handled;
  bool jumped = false, went_back = false;
  int backlog_entries_seen = -1;
  const auto click = [](int x, int y) {
    InjectInputEvent(Mouse(InputKind::kMouseDown, MouseButton::kLeft, x, y));
    InjectInputEvent(Mouse(InputKind::kMouseUp, MouseButton::kLeft, x, y));
  };
  int passes = 0;
  SetScenarioWaitPassHookForTesting([&] {
    if (++passes > 100000) RequestQuit();  // a stuck run ends
    const std::string text = GetDisplayedMessageText();
    if (text.empty() || text == last_handled) return;
    last_handled = text;
    lines.push_back(text);
    if (lines.size() == 1) first_face = GetFaceWindowImage().width;
    if (!went_back && text.find("第一章") != std::string::npos) {
      went_back = true;
      click(704 + 20, 520 + 4 + 10);  // the scene back button: to the opening's start
    } else if (!jumped && text.find("三歩") != std::string::npos) {
      jumped = true;
      click(1104 + 20, 520 + 4 + 10);  // the backlog button
    } else if (text == "ひと休みします。") {
      RequestQuit();  // the rest of the story is not needed here
    } else {
      click(400, 660);  // the text area
    }
  });
  SetBacklogViewIdleHookForTest([&] {
    if (backlog_entries_seen >= 0) return;
    backlog_entries_seen = BacklogUI::GetEntryCount();
    BacklogUI::SetScroll(0);  // the view opens at its newest rows
    click(64 + 124 + 10, 22 + 50 + 10);  // row 0's jump button: the first line
  });
  Step({Key(0x28), Key(0x28), Key(0x0D)});  // the second choice: rest
  EXPECT_TRUE(Call("System", "loadScenario", {Arg("scenario/opening")})) << m_result;
  SetScenarioWaitPassHookForTesting(nullptr);
  SetBacklogViewIdleHookForTest(nullptr);
  SetBacklogViewClientSizeForTest(0, 0);
  StorageResolver::SetExeDirectoryForTesting("");
  StorageResolver::Instance().Reset();

  EXPECT_TRUE(jumped);
  EXPECT_GE(backlog_entries_seen, 4);
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "ようこそ、Torvex のサンプルへ。");
  // The guide's face beside the first line; the traveller's default name and
  // the stressed phrase in the third.
  EXPECT_EQ(first_face, 150);
  EXPECT_EQ(lines[2], "旅人さん、<color=#FFD24A>旅の支度</color>はできていますか。");
  EXPECT_TRUE(went_back);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), lines[0]), 3) << "the start, after going back, after the jump";
  const auto again = std::find(lines.begin() + 1, lines.end(), lines[0]);
  ASSERT_NE(again, lines.end());
  EXPECT_NE(std::find(again, lines.end(), "ひと休みします。"), lines.end());
  EXPECT_EQ(GetChoiceSettings().lastValue, "rest");
}

// The text list read back from the render core while the wait runs. The
// message window repaints its overlay on every pass, as the program's
// keep-alive frames do; the list must stay over it.
class ChoiceWaitScreenTest : public ChoiceWaitTest {
 protected:
  static constexpr int kW = 640, kH = 360;
  struct Frame {
    std::vector<std::uint8_t> px;
    bool read = false;  ///< read back whole, kW x kH: assert it before a pixel is looked at
    const std::uint8_t* At(int x, int y) const { return px.data() + (static_cast<std::size_t>(y) * kW + x) * 4; }
    // Bright (text or gauge) pixels in a rectangle.
    int Ink(int x0, int y0, int x1, int y1) const {
      int n = 0;
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) n += At(x, y)[1] > 128 ? 1 : 0;
      }
      return n;
    }
  };
  void SetUp() override {
    ChoiceWaitTest::SetUp();
    RenderCore& core = GetRenderCore();
    if (!core.InitializeOffscreen(kW, kH)) GTEST_SKIP() << "no Vulkan device";
    core.SetSystemUiFadeInMs(0);
    core.SetSystemUiFadeOutMs(0);
    GetHostScreen().surroundings.SetCompositionSize(kW, kH);
    GetHostScreen().surroundings.choiceWait.SetClientSize(kW, kH);
    SetMessageWindowClientSizeSource([](int* w, int* h) {
      *w = kW;
      *h = kH;
      return true;
    });
    // A window of one text line on a dark fill at the bottom (client y 270..350).
    SetMessageTextArea(80, 540, 1120, 160);
    SetMessageBackgroundColour("#102030");
    SetBackgroundOpacity(1.0f);
    SetTextSpeed(0);
    SetMessageWindowVisible(true);
    SetMessageText("WWWW");
    RenderMessageWindowImage(false);
  }
  void TearDown() override {
    SetMessageWindowClientSizeSource(nullptr);
    GetHostScreen().surroundings.SetCompositionSize(0, 0);
    ResetMessageWindowForTest();
    ShutdownApiHost();
    GetRenderCore().Finalize();
    ChoiceWaitTest::TearDown();
  }
  Frame RepaintAndCapture() {
    InvalidateMessageWindow();
    RenderCore& core = GetRenderCore();
    core.StepSystemUiForTest();
    core.DrawFrame();
    Frame f;
    int w = 0, h = 0;
    f.read = core.CaptureFrameBgra32(&w, &h, &f.px) && w == kW && h == kH;
    return f;
  }
};

TEST_F(ChoiceWaitScreenTest, TextListShowsOverTheMessageWindowAndLeavesWithTheWait) {
  Call("Select", "add", {Arg("WWWWWW"), Arg("north")});
  Call("Select", "add", {Arg("WWWWWW"), Arg("south")});
  // Rows 50 high from y 130 in a band 384 wide from x 128.
  std::vector<Frame> frames;
  m_steps.push_back([&] { frames.push_back(RepaintAndCapture()); });
  Step({Key(0x28)});  // focus and highlight on the first row
  m_steps.push_back([&] { frames.push_back(RepaintAndCapture()); });
  Step({Key(0x0D)});
  EXPECT_EQ(Show(), "north");
  ASSERT_EQ(frames.size(), 2u);
  for (const Frame& f : frames) ASSERT_TRUE(f.read);
  for (const Frame& f : frames) {
    EXPECT_GT(f.Ink(144, 134, 496, 176), 50) << "first row's text";
    EXPECT_GT(f.Ink(144, 184, 496, 226), 50) << "second row's text";
    EXPECT_NEAR(f.At(590, 340)[0], 0x30, 3) << "the message window's fill under the list";
  }
  // The highlighted row's band: (40, 80, 160) at alpha 200 over the black clear.
  EXPECT_LT(frames[0].At(132, 135)[0], 10);
  EXPECT_NEAR(frames[1].At(132, 135)[0], 125, 4);
  EXPECT_NEAR(frames[1].At(132, 135)[2], 31, 4);
  EXPECT_LT(frames[1].At(132, 185)[0], 10);

  const Frame after = RepaintAndCapture();
  ASSERT_TRUE(after.read);
  EXPECT_EQ(after.Ink(128, 130, 512, 230), 0) << "the list is gone";
  EXPECT_NEAR(after.At(590, 340)[0], 0x30, 3);
}

// The text list follows the pointer too: the row under it is highlighted
// and the keys' focus is cleared, so Enter picks nothing and Down starts
// from the first row.
TEST_F(ChoiceWaitScreenTest, TextListRowLightsUnderThePointer) {
  Call("Select", "add", {Arg("WWWWWW"), Arg("north")});
  Call("Select", "add", {Arg("WWWWWW"), Arg("south")});
  // Rows 50 high from y 130 in a band 384 wide from x 128.
  std::vector<Frame> frames;
  Step({Key(0x28), Key(0x28)});  // the keys on the second row
  Step({test::Mouse(InputKind::kMouseMove, MouseButton::kNone, 300, 150)});  // the pointer onto the first
  m_steps.push_back([&] { frames.push_back(RepaintAndCapture()); });
  Step({Key(0x0D)});  // no focus: nothing
  Step({Key(0x28)});  // from no focus: the first row
  m_steps.push_back([&] { frames.push_back(RepaintAndCapture()); });
  Step({Key(0x28), Key(0x0D)});
  EXPECT_EQ(Show(), "south");
  ASSERT_EQ(frames.size(), 2u);
  for (const Frame& f : frames) {
    ASSERT_TRUE(f.read);
    EXPECT_NEAR(f.At(132, 135)[0], 125, 4) << "the first row is highlighted";
    EXPECT_LT(f.At(132, 185)[0], 10) << "the second is not";
  }
}

TEST_F(ChoiceWaitScreenTest, TextListTimeGaugeShrinksAboveTheList) {
  ManualClock clock;
  Call("Select", "add", {Arg("a"), Arg("a")});
  Call("Select", "add", {Arg("b"), Arg("b")});
  Call("Select", "setTimeLimit", {Arg("1000"), Arg("1")});
  // The gauge: x 128..511, y 112..117 (18 above the list).
  std::vector<Frame> frames;
  m_steps.push_back([&] { frames.push_back(RepaintAndCapture()); });
  // A pass counts at most 100 ms.
  for (int i = 0; i < 5; ++i) m_steps.push_back([&] { clock.AdvanceMs(100); });
  m_steps.push_back([&] { frames.push_back(RepaintAndCapture()); });
  for (int i = 0; i < 6; ++i) m_steps.push_back([&] { clock.AdvanceMs(100); });
  EXPECT_EQ(Show(), "b");
  ASSERT_EQ(frames.size(), 2u);
  for (const Frame& f : frames) ASSERT_TRUE(f.read);
  EXPECT_GT(frames[0].Ink(128, 112, 512, 118), 380 * 5);
  EXPECT_GT(frames[1].Ink(128, 112, 312, 118), 180 * 5) << "half the time left";
  EXPECT_EQ(frames[1].Ink(330, 112, 512, 118), 0);
}

// The graphical list played through a table of pointer moves, keys and a
// click, each row checked on the screen (which band shows its lit frame),
// on the cursor's over-a-choice flag and by the hover sounds it asked for.
// A band lights under the pointer with one hover sound; a move within it or
// onto a disabled band asks none; a key after a hover starts from no focus.
class ChoiceHoverScreenTest : public ChoiceWaitScreenTest {
 protected:
  static constexpr int kNone = -1;
  // Each play the sound device could not start names its sound so (the
  // missing-file notice names it once, unquoted).
  static constexpr const char* kHover = "\"se/hover\"";
  static constexpr const char* kDecide = "\"se/decide\"";
  enum class Do { kMoveOnto, kMoveWithin, kMoveOff, kDown, kUp, kEnter, kClick, kPressDownArrow };
  struct Row {
    Do what;
    int band;      ///< the band moved onto or clicked (kMoveOnto, kMoveWithin, kClick)
    int lit;       ///< the band that shows its lit frame afterwards
    int hovers;    ///< hover sounds asked for by this row
  };
  void SetUp() override {
    ChoiceWaitScreenTest::SetUp();
    if (IsSkipped()) return;
    // Grey frames, lit ones gold; 400x54 design pixels (200x27 on this client).
    for (auto [name, g] : {std::pair{"image/band.png", 60}, std::pair{"image/band_on.png", 200}}) {
      const std::vector<std::uint8_t> png = SolidPng(400, 54, 40, static_cast<std::uint8_t>(g), 60);
      Write(name, std::string(png.begin(), png.end()));
    }
    StorageResolver::SetExeDirectoryForTesting(m_dir);
    StorageResolver::Instance().Reset();
    Call("Select", "setDefaultImages", {Arg("image/band"), Arg("image/band_on"), Arg("image/band_on"), Arg("image/band")});
    Call("Select", "setSounds", {Arg("se/hover"), Arg("se/decide"), Arg("")});
    MessageWindowState& mw = GetMessageWindowState();
    mw.visible = 0;  // the bands alone on the screen
  }
  void TearDown() override {
    StorageResolver::SetExeDirectoryForTesting("");
    StorageResolver::Instance().Reset();
    ResetCursorServiceForTest();
    ChoiceWaitScreenTest::TearDown();
  }
  // The client point of a band: its middle, or near its right end.
  static InputEvent MoveTo(int band, bool near_end) {
    const ChoiceEntry& e = GetChoiceEntries()[static_cast<std::size_t>(band)];
    const int x = near_end ? e.x + e.w - 30 : e.x + e.w / 2;
    return Mouse(InputKind::kMouseMove, MouseButton::kNone, x / 2, (e.y + e.h / 2) / 2);
  }
  // The bands that show the lit (green-heavy) frame, read at each band's
  // left end, where no label lies.
  static std::vector<int> LitBands(const Frame& f) {
    std::vector<int> lit;
    const std::vector<ChoiceEntry>& entries = GetChoiceEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (!IsSelectEntryOnPage(static_cast<int>(i))) continue;
      const int g = f.At((entries[i].x + 8) / 2, (entries[i].y + entries[i].h / 2) / 2)[1];
      EXPECT_TRUE(std::abs(g - 60) <= 6 || std::abs(g - 200) <= 6) << "band " << i << " not drawn: " << g;
      if (g > 130) lit.push_back(static_cast<int>(i));
    }
    return lit;
  }
  // Plays the rows in one wait; answers the picked id.
  std::string Play(const std::vector<Row>& rows, int* decides) {
    DebugCapture capture;
    std::size_t asked = 0;
    bool over = false;
    for (const Row& row : rows) {
      m_steps.push_back([row] {
        InputEvent e;
        switch (row.what) {
          case Do::kMoveOnto: e = MoveTo(row.band, false); break;
          case Do::kMoveWithin: e = MoveTo(row.band, true); break;
          case Do::kMoveOff: e = Mouse(InputKind::kMouseMove, MouseButton::kNone, 4, 4); break;
          case Do::kDown: e = Key(0x28); break;
          case Do::kUp: e = Key(0x26); break;
          case Do::kEnter: e = Key(0x0D); break;
          case Do::kClick: e = MoveTo(row.band, false), e.kind = InputKind::kMouseDown, e.button = MouseButton::kLeft; break;
          case Do::kPressDownArrow:
            e = Mouse(InputKind::kMouseDown, MouseButton::kLeft, -1, -1);
            for (int at = 0; at < kW * kH && e.x < 0; ++at) {
              if (HitTestSelectArrows(at % kW, at / kW, 0.5, 0, 0) == 1) e.x = at % kW, e.y = at / kW;
            }
            ASSERT_GE(e.x, 0) << "the down arrow is shown";
            break;
        }
        ASSERT_TRUE(InjectInputEvent(e));
      });
      if (row.what == Do::kEnter || row.what == Do::kClick) break;
      m_steps.push_back([this, row, &capture, &asked, &over] {
        const Frame f = RepaintAndCapture();
        ASSERT_TRUE(f.read);
        const std::vector<int> lit = LitBands(f);
        EXPECT_EQ(lit, row.lit == kNone ? std::vector<int>{} : std::vector<int>{row.lit}) << "row of band " << row.band;
        // Moves set the cursor's flag; keys leave it.
        if (row.what == Do::kMoveOnto || row.what == Do::kMoveWithin || row.what == Do::kMoveOff) {
          over = row.lit != kNone;
        }
        EXPECT_EQ(IsOverClickable(), over) << "row of band " << row.band;
        const std::string text = capture.Text();
        std::size_t count = 0;
        for (std::size_t at = text.find(kHover); at != std::string::npos; at = text.find(kHover, at + 1)) ++count;
        EXPECT_EQ(count - asked, static_cast<std::size_t>(row.hovers)) << "row of band " << row.band;
        asked = count;
      });
    }
    const std::string picked = Show();
    const std::string text = capture.Text();
    *decides = 0;
    for (std::size_t at = text.find(kDecide); at != std::string::npos; at = text.find(kDecide, at + 1)) ++*decides;
    EXPECT_FALSE(IsOverClickable()) << "the flag goes with the wait";
    return picked;
  }
};

TEST_F(ChoiceHoverScreenTest, ABandLightsUnderThePointerInAChoiceOfTwo) {
  Call("Select", "add", {Arg("a"), Arg("a")});
  Call("Select", "add", {Arg("b"), Arg("b")});
  int decides = 0;
  EXPECT_EQ(Play({{Do::kMoveOnto, 0, 0, 1},
                  {Do::kMoveOnto, 1, 1, 1},
                  {Do::kDown, kNone, 0, 1},  // from no focus, not from the hovered band
                  {Do::kMoveOnto, 1, 1, 1},
                  {Do::kClick, 1, 1, 0}},
                 &decides),
            "b");
  EXPECT_EQ(decides, 1);
}

TEST_F(ChoiceHoverScreenTest, ABandLightsUnderThePointerInAChoiceOfSevenAndKeysStartFromNoFocus) {
  for (const char* v : {"a", "b", "c", "d", "e", "f", "g"}) Call("Select", "add", {Arg(v), Arg(v)});
  Call("Select", "setEnabled", {Arg("a"), Arg("0")});
  Call("Select", "setEnabled", {Arg("g"), Arg("0")});
  int decides = 0;
  EXPECT_EQ(Play({{Do::kMoveOnto, 3, 3, 1},
                  {Do::kMoveWithin, 3, 3, 0},
                  {Do::kMoveOnto, 0, kNone, 0},  // a disabled band does not light
                  {Do::kMoveOnto, 2, 2, 1},
                  {Do::kDown, kNone, 1, 1},  // the first enabled band
                  {Do::kMoveOnto, 4, 4, 1},
                  {Do::kMoveOff, kNone, kNone, 0},
                  {Do::kMoveOnto, 3, 3, 1},
                  {Do::kUp, kNone, 5, 1},  // the last enabled band
                  {Do::kEnter, kNone, 5, 0}},
                 &decides),
            "f");
  EXPECT_EQ(decides, 1);
}

// A press on the paged list's down arrow scrolls it and takes the light
// from the band that was under the pointer: what lies under the arrow is no
// band.
TEST_F(ChoiceHoverScreenTest, AnArrowThatScrollsThePageTakesTheLightFromTheHoveredBand) {
  for (int i = 0; i < 12; ++i) Call("Select", "add", {Arg("x"), Arg("v" + std::to_string(i))});
  // Centred above the message window, nine at a time.
  GetMessageWindowState().visible = 1;
  GetMessageWindowState().y = 524;
  GetChoiceSettings().anchor.anchor = 2;
  int decides = 0;
  EXPECT_EQ(Play({{Do::kMoveOnto, 1, 1, 1},
                  {Do::kPressDownArrow, kNone, kNone, 0},
                  {Do::kMoveOnto, 2, 2, 1},
                  {Do::kClick, 2, 2, 0}},
                 &decides),
            "v2");
  EXPECT_EQ(GetChoicePaging().firstRow, 0) << "paging ends with the wait";
}

// A sideways tilt is no wheel turn: the paged list stays on its page.
TEST_F(ChoiceHoverScreenTest, ASidewaysTiltLeavesThePagedListWhereItIs) {
  for (int i = 0; i < 12; ++i) Call("Select", "add", {Arg("x"), Arg("v" + std::to_string(i))});
  GetMessageWindowState().visible = 1;
  GetMessageWindowState().y = 524;
  GetChoiceSettings().anchor.anchor = 2;
  InputEvent tilt;
  tilt.kind = InputKind::kWheel;
  tilt.x = 640;
  tilt.y = 300;
  tilt.wheel_delta_x = 120;
  int first_row = -1;
  m_steps.push_back([] {});
  Step({tilt});
  m_steps.push_back([&] { first_row = GetChoicePaging().firstRow; });
  Step({Key(0x28), Key(0x0D)});
  EXPECT_EQ(Show(), "v0");
  EXPECT_EQ(first_row, 0);
}

// The sample's kind of message window with a hide button (a red 72x28
// picture at 624, 4 of the window) under a graphical choice of two; the
// message window's fill shows at client (590, 340).
class ChoiceHideButtonScreenTest : public ChoiceHoverScreenTest {
 protected:
  void SetUp() override {
    ChoiceHoverScreenTest::SetUp();
    if (IsSkipped()) return;
    const std::vector<std::uint8_t> red = SolidPng(72, 28, 40, 40, 220);
    Write("image/hide.png", std::string(red.begin(), red.end()));
    ASSERT_TRUE(Call("System.messageWindow", "addButton",
                     {Arg("hide"), Arg("624"), Arg("4"), Arg("image/hide"), Arg("image/hide"), Arg("image/hide"),
                      Arg("")}))
        << m_result;
    SetMessageWindowVisible(true);
    Call("Select", "add", {Arg("a"), Arg("a")});
    Call("Select", "add", {Arg("b"), Arg("b")});
    SetRunMode("debug");  // the choice log is written
    m_auto_move = UserConfig::Instance().mouseAutoMove;
  }
  void TearDown() override {
    SetRunMode("release");
    SetPointerWindowForTest({});
    GetHostScreen().surroundings.hasMainWindow = nullptr;
    ClearTitle();
    GetCursorWarpRequest() = CursorWarpRequest{};
    UserConfig::Instance().mouseAutoMove = m_auto_move;
    ChoiceHoverScreenTest::TearDown();
  }
  // A left click on the window's hide button (client pixels: half the design).
  static std::vector<InputEvent> ClickHideButton() {
    const MessageWindowState& mw = GetMessageWindowState();
    const int x = (mw.x + 624 + 36) / 2, y = (mw.y + 4 + 14) / 2;
    return {Mouse(InputKind::kMouseDown, MouseButton::kLeft, x, y), Mouse(InputKind::kMouseUp, MouseButton::kLeft, x, y)};
  }
  // The bands drawn (their frames' left ends, where no label lies).
  static int BandsShown(const Frame& f) {
    int shown = 0;
    for (const ChoiceEntry& e : GetChoiceEntries()) {
      const int g = f.At((e.x + 8) / 2, (e.y + e.h / 2) / 2)[1];
      shown += std::abs(g - 60) <= 6 || std::abs(g - 200) <= 6 ? 1 : 0;
    }
    return shown;
  }
  static bool WindowShown(const Frame& f) { return std::abs(f.At(590, 340)[0] - 0x30) <= 3; }
  bool m_auto_move = false;
};

// The hide button at a choice takes both bands away with the window and
// the time limit stops meanwhile; an arrow key does nothing to the hidden
// list, and each way back (Return, a left click, a right click, the window
// shown again by the script) brings bands and window back together. Down
// and Return then pick the first band. With hide-with-message off the
// button takes the window only.
TEST_F(ChoiceHideButtonScreenTest, TheHideButtonTakesTheChoicesWithTheWindowUntilThePlayerBringsThemBack) {
  const struct Case {
    const char* way;
    std::vector<InputEvent> back;
    const char* line;
  } cases[] = {
      {"Return", {Key(0x0D)}, "[選択肢] 戻す（キー）"},
      {"a left click",
       {Mouse(InputKind::kMouseDown, MouseButton::kLeft, 320, 40), Mouse(InputKind::kMouseUp, MouseButton::kLeft, 320, 40)},
       "[選択肢] 戻す（左クリック）"},
      {"a right click",
       {Mouse(InputKind::kMouseDown, MouseButton::kRight, 320, 40),
        Mouse(InputKind::kMouseUp, MouseButton::kRight, 322, 40)},
       "[選択肢] 戻す（右クリック）"},
      {"the script", {}, "[選択肢] 戻す（メッセージウィンドウが出た）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    ManualClock clock;
    Call("Select", "setTimeLimit", {Arg("300"), Arg("1")});
    DebugCapture log;
    std::vector<Frame> frames;
    m_steps.clear();
    m_idle_passes = 0;
    m_steps.push_back([&] { frames.push_back(RepaintAndCapture()); });
    Step(ClickHideButton());
    m_steps.push_back([&] {
      EXPECT_TRUE(GetChoiceSettings().hiddenByPlayer);
      EXPECT_EQ(GetMessageWindowState().visible, 0);
      frames.push_back(RepaintAndCapture());
    });
    Step({Key(0x28)});  // Down: nothing while hidden
    for (int i = 0; i < 20; ++i) m_steps.push_back([&] { clock.AdvanceMs(100); });
    m_steps.push_back([&] {
      EXPECT_TRUE(GetChoiceSettings().hiddenByPlayer) << "an arrow brings nothing back";
      frames.push_back(RepaintAndCapture());
    });
    if (c.back.empty()) {
      m_steps.push_back([this] { ASSERT_TRUE(Call("System.messageWindow", "setVisible", {Arg("1")})) << m_result; });
    } else {
      Step(c.back);
    }
    m_steps.push_back([&] {
      EXPECT_FALSE(GetChoiceSettings().hiddenByPlayer);
      EXPECT_EQ(GetMessageWindowState().visible, 1);
      EXPECT_FALSE(SelectWasTimedOut());
      frames.push_back(RepaintAndCapture());
    });
    Step({Key(0x28), Key(0x0D)});
    EXPECT_EQ(Show(), "a") << "picked by the keys, not by the time limit";
    EXPECT_FALSE(SelectWasTimedOut());
    ASSERT_EQ(frames.size(), 4u);
    for (const Frame& f : frames) ASSERT_TRUE(f.read);
    const int shown[] = {2, 0, 0, 2};
    for (std::size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(BandsShown(frames[i]), shown[i]) << "frame " << i;
      EXPECT_EQ(WindowShown(frames[i]), shown[i] > 0) << "frame " << i;
    }
    const std::string text = log.Text();
    const std::size_t hid = text.find("[選択肢] 隠す（メッセージウィンドウの「隠す」ボタン）\n");
    ASSERT_NE(hid, std::string::npos) << text;
    EXPECT_NE(text.find(std::string(c.line) + "\n", hid), std::string::npos) << text;
  }

  // With hide-with-message off the button takes the window only: both
  // bands stay and take the keys.
  m_steps.clear();
  m_idle_passes = 0;
  ASSERT_TRUE(Call("Select", "setHideWithMessage", {Arg("0")}));
  DebugCapture log;
  std::vector<Frame> frames;
  Step(ClickHideButton());
  m_steps.push_back([&] {
    EXPECT_EQ(GetMessageWindowState().visible, 0);
    EXPECT_FALSE(GetChoiceSettings().hiddenByPlayer);
    frames.push_back(RepaintAndCapture());
  });
  Step({Key(0x28), Key(0x28), Key(0x0D)});
  EXPECT_EQ(Show(), "b");
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_TRUE(frames[0].read);
  EXPECT_EQ(BandsShown(frames[0]), 2);
  EXPECT_FALSE(WindowShown(frames[0]));
  EXPECT_FALSE(log.Contains("[選択肢] 隠す"));
}

// A title screen shown and hidden while the choice waits took the pointer
// away: with the player's automatic cursor setting on, it goes back onto
// the author's entry (ui.autoCursorChoice) once the title is gone.
TEST_F(ChoiceHideButtonScreenTest, AHiddenTitlePutsThePointerBackOnTheAutoCursorEntry) {
  UserConfig::Instance().mouseAutoMove = true;
  m_engine->SetVarInt("ui.autoCursorChoice", 1);
  GetCursorWarpRequest() = CursorWarpRequest{};
  std::vector<std::pair<int, int>> moves;
  std::pair<int, int> cursor{4, 4};
  PointerWindowProbe probe;
  probe.clientSize = [](int* w, int* h) {
    *w = kW;
    *h = kH;
    return true;
  };
  probe.cursorPos = [&cursor](int* x, int* y) {
    *x = cursor.first;
    *y = cursor.second;
    return true;
  };
  probe.setCursorPos = [&](int x, int y) {
    moves.emplace_back(x, y);
    cursor = {x, y};
    return true;
  };
  probe.inFront = [] { return true; };
  SetPointerWindowForTest(probe);
  GetHostScreen().surroundings.hasMainWindow = [] { return true; };
  const std::vector<std::uint8_t> bg = SolidPng(8, 8, 90, 90, 90);
  Write("image/title_bg.png", std::string(bg.begin(), bg.end()));
  ASSERT_TRUE(Call("Title", "setBackground", {Arg("image/title_bg")})) << m_result;
  std::pair<int, int> entry{-1, -1};
  std::size_t before_title = 0;
  m_steps.push_back([&] {
    TickCursorWarp();
    ASSERT_TRUE(GetButtonCenterClient(1, &entry.first, &entry.second));
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{entry})) << "placed when the choice shows";
    cursor = {4, 4};  // the player moves away
    before_title = moves.size();
    ASSERT_TRUE(Call("Title", "show")) << m_result;
  });
  m_steps.push_back([] { TickCursorWarp(); });
  m_steps.push_back([this] { ASSERT_TRUE(Call("Title", "hide")) << m_result; });
  m_steps.push_back([] {});
  m_steps.push_back([] { TickCursorWarp(); });
  m_steps.push_back([&] {
    ASSERT_GT(moves.size(), before_title);
    EXPECT_EQ(moves.back(), entry) << "back on the second entry";
    EXPECT_EQ(cursor, entry);
  });
  Step({Key(0x28), Key(0x0D)});
  EXPECT_EQ(Show(), "a");
}

TEST(WheelAccumulatorTest, WholeNotchesAndFineDeltas) {
  WheelAccumulator wheel;
  EXPECT_EQ(wheel.Feed(240, 1000), 1);
  EXPECT_EQ(wheel.Feed(-120, 1010), -1);
  EXPECT_EQ(wheel.Feed(0, 1020), 0);
  EXPECT_EQ(wheel.Feed(40, 2000), 0);
  EXPECT_EQ(wheel.Feed(40, 2100), 0);
  EXPECT_EQ(wheel.Feed(40, 2200), 1);
  EXPECT_EQ(wheel.Feed(40, 2300), 0);  // the same gesture fired already
  EXPECT_EQ(wheel.Feed(40, 2600), 0);  // a new gesture starts counting again
  wheel.IgnoreBefore(5000);
  EXPECT_EQ(wheel.Feed(120, 4999), 0);
  EXPECT_EQ(wheel.Feed(120, 5000), 1);
}

// The stand shift a system script sets, read off the drawn characters of a
// scenario choice: two stands lowered while the choice is up and back after
// it, by 150 design pixels over 100 ms in 16 ms steps along the eased curve
// 3t^2 - 2t^3, and at once in skip mode.
class StandShiftScreenTest : public ChoiceWaitScreenTest {
 protected:
  void SetUp() override {
    ChoiceWaitScreenTest::SetUp();
    if (IsSkipped()) return;
    // 200x500 and 200x400 design pixels, half that on this client: the tops
    // at y 110 and 160, left (x 56..155) and right (x 483..582) of the list.
    const std::vector<std::uint8_t> red = SolidPng(200, 500, 40, 40, 220);
    const std::vector<std::uint8_t> blue = SolidPng(200, 400, 220, 40, 40);
    Write("stand_red.png", std::string(red.begin(), red.end()));
    Write("stand_blue.png", std::string(blue.begin(), blue.end()));
    Write("script/system/StandShift.txt", "Select.setStandShift(150, 100);\nSystem.loadScenario(\"scenario/stand\");\n");
    Write("script/scenario/stand.txt",
          "chara_show 0 stand_red left 0\nchara_show 1 stand_blue right 0\nwait 20\n"
          "select North *north South *south\n*north\nwait 20\n*south\n");
    StorageResolver::SetExeDirectoryForTesting(m_dir);
    StorageResolver::Instance().Reset();
    SetImageTextureSink(&GetRenderCore());
    m_skip_cancel = UserConfig::Instance().choiceSkipCancel;
  }
  void TearDown() override {
    SetScenarioWaitPassHookForTesting(nullptr);
    SetSkipMode(false);
    UserConfig::Instance().choiceSkipCancel = m_skip_cancel;
    GetChoiceSettings().standShiftDy = 0;
    GetChoiceSettings().standShiftMs = 200;
    GetChoiceSettings().standShiftProgress = 0;
    SetImageTextureSink(nullptr);
    StorageResolver::SetExeDirectoryForTesting("");
    StorageResolver::Instance().Reset();
    ChoiceWaitScreenTest::TearDown();
  }
  // The first row from the top of column x whose pixel is the stand's
  // colour (its strong channel over 128, the other two under 100); -1 none.
  static int TopOf(const Frame& f, int x, int strong) {
    for (int y = 0; y < kH; ++y) {
      const std::uint8_t* p = f.At(x, y);
      bool match = true;
      for (int ch = 0; ch < 3; ++ch) match = match && (ch == strong ? p[ch] > 128 : p[ch] < 100);
      if (match) return y;
    }
    return -1;
  }
  bool m_skip_cancel = true;
};

TEST_F(StandShiftScreenTest, TheScriptsShiftLowersTheDrawnStandsWhileTheChoiceIsUp) {
  struct Case {
    bool skip;
    // How far each stand is drawn below its place, each change once, in
    // client pixels: the design lowering 150 x eased(progress) halved and
    // rounded. Down the progress runs 166, 333, 500, 666, 833 (10, 38, 75,
    // 110, 138 design pixels), up 834, 667, 500, 334, 167.
    std::vector<int> lowered;
  } cases[] = {
      {false, {0, 5, 19, 38, 55, 69, 75, 69, 56, 38, 20, 6, 0}},
      {true, {0, 75, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skip ? "skip mode" : "played");
    ManualClock clock;
    SetSkipMode(c.skip);
    UserConfig::Instance().choiceSkipCancel = false;  // skip mode holds up to the choice
    std::vector<int> red, blue;
    auto look = [&] {
      const Frame f = RepaintAndCapture();
      ASSERT_TRUE(f.read);
      auto note = [](std::vector<int>* seen, int top) {
        if (seen->empty() || seen->back() != top) seen->push_back(top);
      };
      note(&red, TopOf(f, 80, 2));
      note(&blue, TopOf(f, 560, 0));
    };
    int passes = 0;
    SetScenarioWaitPassHookForTesting([&] {
      if (++passes > 1000) RequestQuit();  // a stuck run ends
      look();
      clock.AdvanceMs(16);  // one step of the shift a pass
    });
    m_steps.clear();
    m_idle_passes = 0;
    m_steps.push_back(look);  // the choice is up
    Step({Key(0x28), Key(0x0D)});  // North
    DebugCapture log;
    std::string result;
    ASSERT_TRUE(m_engine->ExecFile("system/StandShift", result)) << result;
    ClearQuitRequest();  // the scenario's end returned to the title
    SetScenarioWaitPassHookForTesting(nullptr);
    EXPECT_EQ(GetChoiceSettings().lastValue, "north");
    EXPECT_TRUE(log.Contains("[シナリオ] 選択肢の間の立ち絵: 下げた 150px")) << log.Text();
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(blue.empty());
    EXPECT_EQ(red.front(), 110);
    EXPECT_EQ(blue.front(), 160);
    for (int& top : red) top -= 110;
    for (int& top : blue) top -= 160;
    EXPECT_EQ(red, c.lowered);
    EXPECT_EQ(blue, c.lowered);
  }
}

}  // namespace
}  // namespace torvex::testing
