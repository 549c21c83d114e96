// Script-defined screens run modally with synthetic input: how each kind of
// pick closes the screen, scroll buttons, cancel, and the definition setters.
#include <gtest/gtest.h>

#include "platform/input_events.h"
#include <algorithm>
#include <deque>
#include <functional>
#include <memory>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/key_state.h"
#include "platform/pump.h"
#include "platform/window.h"
#include "render/recording_frame_target.h"
#include "runtime/api/api_message_text.h"
#include "runtime/api/host/host_screen.h"
#include "runtime/api/host/screen_object_host.h"
#include "runtime/api/host/screen_show.h"
#include "runtime/api/host/staff_roll.h"
#include "runtime/api/host/view_and_settings.h"
#include "runtime/core/shell/run_loop.h"
#include "runtime/input/cursor_service.h"
#include "runtime/render/render_core.h"
#include "runtime/render/ui_helpers.h"
#include "runtime/screens/screen_definitions.h"
#include "runtime/screens/sim_screen_registry.h"
#include "runtime/script/system_script_engine.h"
#include "runtime/script/system_script_scenario.h"
#include "runtime/text/message_window.h"

namespace torvex::testing {
namespace {

InputEvent Click(MouseButton button, int x, int y) { return test::Mouse(InputKind::kMouseDown, button, x, y); }

using test::Key;

// A loaded button: the texture id stands in for a picture of 100x40.
ScreenButton Button(const std::string& id, int x, int y) {
  ScreenButton b;
  b.id = id;
  b.x = x;
  b.y = y;
  b.normalImage = "btn";
  b.normalTexture = 1;
  b.width = 100;
  b.height = 40;
  return b;
}

class ScreenShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(InitPump(nullptr, nullptr, &error)) << error;
    m_window = CreatePlatformWindow(WindowCreateInfo{"screen", 320, 240, true}, {});
    ASSERT_NE(m_window, nullptr);
    while (PumpPendingMessages() > 0) {
    }
    ClearScreenRegistry();
    ResetMessageWindowForTest();
    GetHostScreen().surroundings.hasMainWindow = [] { return true; };
    GetHostScreen().surroundings.screenShow.SetClientSize(1280, 720);
    // A pass a millisecond: the steps below count passes.
    RunLoop::SetTargetFps(1000);
    GetHostScreen().surroundings.screenShow.idle = [this] {
      if (++m_passes > 2000) PostQuit(0);  // a stuck loop ends
      if (m_steps.empty()) return;
      for (const InputEvent& e : m_steps.front()) ASSERT_TRUE(InjectInputEvent(e));
      m_steps.pop_front();
    };
  }
  void TearDown() override {
    RunLoop::SetTargetFps(60);
    GetHostScreen().surroundings.screenShow.idle = nullptr;
    GetHostScreen().surroundings.screenShow.SetClientSize(0, 0);
    GetHostScreen().surroundings.hasMainWindow = nullptr;
    ClearQuit();
    ClearScreenRegistry();
    m_window.reset();
  }
  // The screen "tabs", whose tab_ picks keep it open, over the message
  // window; the first click lands on its first tab.
  void DefineTabs() {
    ScreenDef* s = FindOrCreateScreen("tabs");
    s->buttons = {Button("tab_2", 0, 0), Button("pick:done", 200, 0)};
    SetScreenKeepOpen("tabs", "tab_");
    GetMessageWindowState().visible = 1;
    m_steps.push_back({Click(MouseButton::kLeft, 10, 10)});
  }
  std::unique_ptr<PlatformWindow> m_window;
  std::deque<std::vector<InputEvent>> m_steps;
  int m_passes = 0;
};

TEST_F(ScreenShowTest, EachActionClosesTheScreenItsOwnWay) {
  const struct {
    const char* action;
    bool messageWindowBack;  // normal close; otherwise faded to black
  } cases[] = {{"pick:3", true}, {"__close__", true}, {"goto_menu", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    ClearScreenRegistry();
    ScreenDef* s = FindOrCreateScreen("menu");
    s->buttons = {Button("other", 0, 0), Button(c.action, 200, 300)};
    GetMessageWindowState().visible = 1;
    m_steps.push_back({Click(MouseButton::kLeft, 50, 500)});  // on no button
    m_steps.push_back({Click(MouseButton::kLeft, 250, 320)});
    EXPECT_EQ(ShowScreen("menu"), c.action);
    EXPECT_EQ(GetLastScreenResultIndex(), 2);
    EXPECT_FALSE(IsScreenShowing());
    EXPECT_EQ(GetMessageWindowState().visible != 0, c.messageWindowBack);
  }
}

// The screen's pointer rows: a move onto a button sets the cursor's
// over-a-button flag and a move off clears it; after the keys, a move puts
// the mouse back in use, so Enter picks the button under the pointer, not
// the keys' pick; the flag goes with the screen.
TEST_F(ScreenShowTest, APointerMoveLightsItsButtonAndTakesOverFromTheKeys) {
  ResetCursorServiceForTest();
  ScreenDef* s = FindOrCreateScreen("menu");
  s->buttons = {Button("pick:a", 0, 0), Button("pick:b", 200, 300)};
  const auto move = [](int x, int y) { return test::Mouse(InputKind::kMouseMove, MouseButton::kNone, x, y); };
  std::vector<bool> over;
  std::deque<std::vector<InputEvent>> rows = {
      {move(250, 320)},  // onto b
      {move(600, 600)},  // off every button
      {Key(0x28)},       // the keys light a
      {move(250, 320)},  // the pointer lights b again
      {Key(0x0D)},
  };
  GetHostScreen().surroundings.screenShow.idle = [&] {
    if (++m_passes > 2000) PostQuit(0);
    over.push_back(IsOverClickable());
    if (rows.empty()) return;
    for (const InputEvent& e : rows.front()) ASSERT_TRUE(InjectInputEvent(e));
    rows.pop_front();
  };
  EXPECT_EQ(ShowScreen("menu"), "pick:b");
  ASSERT_GE(over.size(), 5u);
  EXPECT_EQ(std::vector<bool>(over.begin() + 1, over.begin() + 5), (std::vector<bool>{true, false, false, true}));
  EXPECT_FALSE(IsOverClickable());
}

// With a scroll view a button acts on its release; a press whose release
// went elsewhere ends at the next move with the button up, so a later
// release on the button picks nothing.
TEST_F(ScreenShowTest, APressWhoseReleaseWentElsewhereEndsAtTheNextMove) {
  ScreenDef* s = FindOrCreateScreen("list");
  s->buttons = {Button("row", 100, 300)};
  s->buttons[0].inScroll = true;
  SetScreenScrollArea("list", 0, 100, 1280, 500);
  SetScreenScrollContent("list", 0, 100, 1280, 1100);
  SetScreenCancelAction("list", "back");
  InputEvent up = Click(MouseButton::kLeft, 150, 320);
  up.kind = InputKind::kMouseUp;
  std::deque<std::function<void()>> rows = {
      [] { ASSERT_TRUE(InjectInputEvent(Click(MouseButton::kLeft, 150, 320))); },
      [] {
        ClearKeyStates();  // the release went to another window
        ASSERT_TRUE(InjectInputEvent(test::Mouse(InputKind::kMouseMove, MouseButton::kNone, 152, 322)));
      },
      [up] { ASSERT_TRUE(InjectInputEvent(up)); },
      [] { ASSERT_TRUE(InjectInputEvent(Key(0x1B))); },
  };
  GetHostScreen().surroundings.screenShow.idle = [&] {
    if (++m_passes > 2000) PostQuit(0);
    if (rows.empty()) return;
    rows.front()();
    rows.pop_front();
  };
  EXPECT_EQ(ShowScreen("list"), "back");
  // A move with the button still held keeps the press: its release picks.
  rows = {
      [] { ASSERT_TRUE(InjectInputEvent(Click(MouseButton::kLeft, 150, 320))); },
      [] { ASSERT_TRUE(InjectInputEvent(test::Mouse(InputKind::kMouseMove, MouseButton::kNone, 152, 322))); },
      [up] { ASSERT_TRUE(InjectInputEvent(up)); },
  };
  EXPECT_EQ(ShowScreen("list"), "row");
  // A quick click whose press, move and release are all waiting at once
  // keeps its press too.
  rows = {[up] {
    ASSERT_TRUE(InjectInputEvent(Click(MouseButton::kLeft, 150, 320)));
    ASSERT_TRUE(InjectInputEvent(test::Mouse(InputKind::kMouseMove, MouseButton::kNone, 152, 322)));
    ASSERT_TRUE(InjectInputEvent(up));
  }};
  EXPECT_EQ(ShowScreen("list"), "row");
}

// The minimap is the view's scroll bar: a press on it scrolls the content
// under the point to the middle of the view, a move with the button held
// drags it on, the release ends there, and a later move changes nothing.
// The button under the bar is not pressed through it.
TEST_F(ScreenShowTest, APressOnTheScrollBarScrollsThereAndDragsUntilTheRelease) {
  ScreenDef* s = FindOrCreateScreen("map");
  s->buttons = {Button("under", 1050, 180)};
  SetScreenScrollArea("map", 0, 100, 1280, 500);
  SetScreenScrollContent("map", 0, 100, 1280, 1100);
  // 188 x 188 inside its margin: 0.188 a content pixel down, the content's
  // top at y 87.2.
  s->scroll.minimapX = 1000;
  s->scroll.minimapY = 100;
  s->scroll.minimapWidth = s->scroll.minimapHeight = 200;
  SetScreenCancelAction("map", "back");
  const auto mouse = [](InputKind kind, int y) {
    return test::Mouse(kind, kind == InputKind::kMouseMove ? MouseButton::kNone : MouseButton::kLeft, 1100, y);
  };
  std::vector<double> offsets;
  std::deque<InputEvent> rows = {mouse(InputKind::kMouseDown, 200), mouse(InputKind::kMouseMove, 290),
                                 mouse(InputKind::kMouseUp, 210), mouse(InputKind::kMouseMove, 150), Key(0x1B)};
  GetHostScreen().surroundings.screenShow.idle = [&] {
    if (++m_passes > 2000) PostQuit(0);
    if (m_passes % 2 == 0) return;  // a pass to take each row
    if (m_passes > 1 && offsets.size() < 4) offsets.push_back(s->scroll.offsetY);
    if (rows.empty()) return;
    ASSERT_TRUE(InjectInputEvent(rows.front()));
    rows.pop_front();
  };
  EXPECT_EQ(ShowScreen("map"), "back");
  ASSERT_EQ(offsets.size(), 4u);
  EXPECT_NEAR(offsets[0], 250, 0.5) << "content y 600 to the middle of the view";
  EXPECT_NEAR(offsets[1], 500, 0.5) << "dragged past the end: the last offset";
  EXPECT_NEAR(offsets[2], 303.2, 0.5) << "the release's point";
  EXPECT_NEAR(offsets[3], 303.2, 0.5) << "no drag after the release";
  EXPECT_EQ(s->scroll.offsetX, 0);
}

// The wheel in a screen wider than its view, with the signs of the window
// system's events as the pump gives them: a tilt to the right shows what
// lies to the right, 100 pixels a notch; with Shift the wheel turned towards
// the player does the same; a tilt to the left goes back.
TEST_F(ScreenShowTest, ASidewaysWheelScrollsAHundredPixelsANotch) {
  ScreenDef* s = FindOrCreateScreen("wide");
  s->buttons = {Button("row", 2000, 200)};
  s->buttons[0].inScroll = true;
  SetScreenScrollArea("wide", 0, 100, 1280, 500);
  SetScreenScrollContent("wide", 0, 100, 3000, 600);
  SetScreenCancelAction("wide", "back");
  const auto wheel = [](int vertical, int sideways, std::uint32_t modifiers) {
    InputEvent e = test::Mouse(InputKind::kWheel, MouseButton::kNone, 640, 300);
    e.wheel_delta = vertical;
    e.wheel_delta_x = sideways;
    e.modifiers = modifiers;
    return e;
  };
  const struct {
    InputEvent event;
    double offset;  ///< offsetX once the scroll has run
  } rows[] = {
      {wheel(0, 120, 0), 100},        {wheel(0, 240, 0), 300}, {wheel(0, -120, 0), 200},
      {wheel(-120, 0, kModShift), 300}, {wheel(120, 0, 0), 300}, {wheel(0, -600, 0), 0},
  };
  std::vector<double> offsets;
  std::size_t next = 0;
  GetHostScreen().surroundings.screenShow.idle = [&] {
    if (++m_passes > 4000) PostQuit(0);
    if (m_passes % 300 != 1) return;  // 300 passes of a millisecond: the 180 ms scroll has run
    if (next > 0) offsets.push_back(s->scroll.offsetX);
    if (next < std::size(rows)) {
      ASSERT_TRUE(InjectInputEvent(rows[next++].event));
    } else if (next++ == std::size(rows)) {
      ASSERT_TRUE(InjectInputEvent(Key(0x1B)));
    }
  };
  EXPECT_EQ(ShowScreen("wide"), "back");
  ASSERT_EQ(offsets.size(), std::size(rows));
  for (std::size_t i = 0; i < offsets.size(); ++i) EXPECT_NEAR(offsets[i], rows[i].offset, 0.5) << "row " << i;
  EXPECT_EQ(s->scroll.offsetY, 0);
}

TEST_F(ScreenShowTest, ScrollButtonsScrollAndCancelAnswersTheCancelAction) {
  ScreenDef* s = FindOrCreateScreen("list");
  s->buttons = {Button("__scroll:down", 0, 0), Button("row", 100, 900)};
  s->buttons[1].inScroll = true;
  SetScreenScrollArea("list", 0, 100, 1280, 500);
  SetScreenScrollContent("list", 0, 100, 1280, 1100);
  SetScreenScrollStep("list", 50);
  SetScreenCancelAction("list", "back");
  // With a view a button acts on release; the scroll button does not close.
  InputEvent up = Click(MouseButton::kLeft, 10, 10);
  up.kind = InputKind::kMouseUp;
  m_steps.push_back({Click(MouseButton::kLeft, 10, 10), up});
  for (int i = 0; i < 400; ++i) m_steps.push_back({});  // let the 180 ms scroll run
  m_steps.push_back({Key(0x1B)});
  EXPECT_EQ(ShowScreen("list"), "back");
  EXPECT_EQ(GetLastScreenResultIndex(), 0);
  EXPECT_NEAR(s->scroll.offsetY, 50, 0.5);

  // A press that moves more than 8 px drags the content and picks nothing;
  // a release within 8 px of the press picks.
  s->buttons[1].y = 300;
  SetScreenScroll("list", 0, 0);
  InputEvent row_down = Click(MouseButton::kLeft, 150, 320);
  InputEvent row_up = row_down;
  row_up.kind = InputKind::kMouseUp;
  row_up.y = 290;  // 30 px up
  InputEvent near_up = row_up;
  near_up.y = 296;  // 6 px from the press
  m_steps.push_back({row_down, row_up});
  m_steps.push_back({Click(MouseButton::kLeft, 150, 290), near_up});
  EXPECT_EQ(ShowScreen("list"), "row");
  EXPECT_NEAR(s->scroll.offsetY, 30, 0.5);

  // Right click without a cancel action answers empty.
  SetScreenCancelAction("list", "");
  m_steps.push_back({Click(MouseButton::kRight, 10, 10)});
  EXPECT_EQ(ShowScreen("list"), "");
}

// A sim screen none of whose buttons can be pressed (the picture did not
// read) does not come up, so the planner fails at once; one with a button
// runs until it is picked.
TEST_F(ScreenShowTest, SimScreensComeUpOnlyWithAButtonToPress) {
  ScreenDef* s = FindOrCreateScreen("simplan");
  s->buttons = {Button("pick:status", 200, 300)};
  s->buttons[0].normalImage = "no/such/picture";
  s->buttons[0].normalTexture = 0;
  s->buttons[0].width = s->buttons[0].height = 0;
  RegistrySimScreens screens;
  std::string answer = "unset";
  EXPECT_FALSE(screens.Show("simplan", &answer));
  EXPECT_EQ(answer, "");
  EXPECT_EQ(m_passes, 0);

  FindScreen("simplan")->buttons = {Button("pick:status", 200, 300)};
  m_steps.push_back({Click(MouseButton::kLeft, 250, 320)});
  EXPECT_TRUE(screens.Show("simplan", &answer));
  EXPECT_EQ(answer, "pick:status");
  EXPECT_FALSE(screens.Show("undefined", &answer));
}

// What one composition of a shown screen draws, read from inside the loop.
TEST_F(ScreenShowTest, CompositionDrawsWhatTheViewAndTheValuesAllow) {
  RecordingFrameTarget target;
  SetComposedFrameTargetForTest(&target);
  ClearSolidColourCache();
  ScreenDef* s = FindOrCreateScreen("gauges");
  s->buttons = {Button("inside", 100, 150), Button("sticks_out", 100, 580)};
  for (ScreenButton& b : s->buttons) b.inScroll = true;
  s->buttons[0].normalTexture = 11;
  s->buttons[1].normalTexture = 12;
  SetScreenScrollArea("gauges", 0, 100, 1280, 500);
  s->gauges = {ScreenGauge{"tiny", 0, 0, 200, 16, 0.0024f}, ScreenGauge{"one", 0, 20, 200, 16, 0.003f},
               ScreenGauge{"over", 0, 40, 200, 16, 1.5f}, ScreenGauge{"under", 0, 60, 200, 16, -0.2f}};
  s->scroll.minimapWidth = 100;
  s->scroll.minimapHeight = 100;  // nothing scrolls and not always: hidden
  std::vector<SystemUiSprite> drawn;
  GetHostScreen().surroundings.screenShow.idle = [&] {
    drawn.clear();
    AppendScreenSprites(&drawn);
    ASSERT_TRUE(InjectInputEvent(Key(0x1B)));
  };
  ShowScreen("gauges");
  SetComposedFrameTargetForTest(nullptr);
  ClearSolidColourCache();
  const auto count = [&](int texture) {
    return std::count_if(drawn.begin(), drawn.end(), [&](const SystemUiSprite& x) { return x.textureId == texture; });
  };
  EXPECT_EQ(count(11), 1);
  EXPECT_EQ(count(12), 0);  // partly outside the view, no clip bands
  std::vector<int> fills;
  for (const SystemUiSprite& x : drawn) {
    if (x.height == 16 && x.width < 200) fills.push_back(x.width);
  }
  EXPECT_EQ(fills, std::vector<int>{1});  // 0.48 px rounds to none, 0.6 px to one
  // Four backs and the full fill of 1.5; -0.2 fills nothing.
  EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(), [](const SystemUiSprite& x) { return x.width == 200; }), 5);
  // The backdrop, the button inside, four backs and two fills; no minimap.
  EXPECT_EQ(drawn.size(), 1u + 1u + 4u + 2u);
}

// "開き終わり" is logged once the screen shows whole: while a fade of the
// system UI still runs after the screen's own opening, frames go on first.
TEST_F(ScreenShowTest, OpenedIsLoggedOnceTheFrameShowsTheWholeScreen) {
  RecordingFrameTarget target;
  SetComposedFrameTargetForTest(&target);
  ClearSolidColourCache();
  target.unsettledAnswers = 12;
  int unsettled_at_log = -1;
  const DebugSink previous = SetDebugSink([&](std::string_view text) {
    if (text.find("[Screen] 開き終わり: menu") != std::string_view::npos) {
      unsettled_at_log = target.unsettledAnswers;
    }
  });
  FindOrCreateScreen("menu")->buttons = {Button("pick:slot", 200, 300)};
  GetHostScreen().surroundings.screenShow.idle = [&] { ASSERT_TRUE(InjectInputEvent(Key(0x1B))); };
  ShowScreen("menu");
  SetDebugSink(previous);
  SetComposedFrameTargetForTest(nullptr);
  ClearSolidColourCache();
  // Asked before every frame until it was settled.
  EXPECT_EQ(unsettled_at_log, 0);
}

// A click while the screen fades in belongs to the screen, not to what lies
// under it (the title): the screen picks the button once it is open.
TEST_F(ScreenShowTest, AClickDuringTheOpeningFadeGoesToTheScreen) {
  ScreenDef* s = FindOrCreateScreen("menu");
  s->buttons = {Button("pick:slot", 200, 300)};
  ASSERT_TRUE(InjectInputEvent(Click(MouseButton::kLeft, 250, 320)));
  EXPECT_EQ(ShowScreen("menu"), "pick:slot");
}

TEST_F(ScreenShowTest, SpritesAreDrawnOverTheButtonsUnderTheLabels) {
  ScreenDef* s = FindOrCreateScreen("slots");
  s->buttons = {Button("slot:1", 300, 160)};
  s->sprites = {ScreenSprite{"thumb", 21, 310, 164, 160, 90}};
  s->labels.emplace_back();
  s->labels[0].x = 500;
  s->labels[0].texture = 22;
  std::vector<SystemUiSprite> drawn;
  GetHostScreen().surroundings.screenShow.idle = [&] {
    drawn.clear();
    AppendScreenSprites(&drawn);
    ASSERT_TRUE(InjectInputEvent(Key(0x1B)));
  };
  ShowScreen("slots");
  std::vector<int> order;
  for (const SystemUiSprite& x : drawn) order.push_back(x.textureId);
  const auto at = [&](int texture) { return std::find(order.begin(), order.end(), texture) - order.begin(); };
  ASSERT_LT(at(21), static_cast<long>(order.size()));
  EXPECT_LT(at(1), at(21));
  EXPECT_LT(at(21), at(22));
  const SystemUiSprite& thumb = drawn[static_cast<std::size_t>(at(21))];
  EXPECT_EQ(std::vector<int>({thumb.x, thumb.y, thumb.width, thumb.height}), std::vector<int>({310, 164, 160, 90}));
}

// An open screen waits for the next frame between its passes instead of
// spinning (a slow machine only makes fewer passes).
TEST_F(ScreenShowTest, AnOpenScreenRunsAtTheFrameRate) {
  RunLoop::SetTargetFps(60);
  ScreenDef* s = FindOrCreateScreen("still");
  s->buttons = {Button("pick:done", 400, 300)};
  const std::uint64_t start = NowMs();
  int passes_in_window = -1;
  GetHostScreen().surroundings.screenShow.idle = [&] {
    ++m_passes;
    if (NowMs() - start >= 500 && passes_in_window < 0) {
      passes_in_window = m_passes;
      ASSERT_TRUE(InjectInputEvent(Click(MouseButton::kLeft, 450, 320)));
    }
    if (m_passes > 2000) PostQuit(0);
  };
  EXPECT_EQ(ShowScreen("still"), "pick:done");
  // 500 ms at 60 frames a second, the opening fade included: about 30.
  EXPECT_GT(passes_in_window, 0);
  EXPECT_LE(passes_in_window, 45);
}

TEST_F(ScreenShowTest, APopupIgnoresClicksWhileItOpens) {
  ScreenDef* s = FindOrCreateScreen("panel");
  SetScreenPopup("panel", 300, 200, 680, 320, "fade");
  s->buttons = {Button("pick:early", 400, 300), Button("pick:late", 700, 300)};
  m_steps.push_back({Click(MouseButton::kLeft, 450, 320)});
  for (int i = 0; i < 600; ++i) m_steps.push_back({});
  m_steps.push_back({Click(MouseButton::kLeft, 750, 320)});
  EXPECT_EQ(ShowScreen("panel"), "pick:late");
  EXPECT_EQ(s->popup.phase, 4);
}

// A keep-open pick made while a script runs leaves the screen up for the
// script's next Screen.show, which goes on from it; outside a script run
// the same pick closes the screen.
TEST_F(ScreenShowTest, AKeepOpenPickLeavesTheScreenUpForTheScriptsNextShow) {
  DebugCapture capture;
  SystemScriptEngine engine;
  DefineTabs();
  m_steps.push_back({Click(MouseButton::kLeft, 210, 10)});
  std::string result;
  EXPECT_TRUE(engine.ExecuteString("// @torvex\n"
                                   "var first = Screen.show('tabs');\n"
                                   "System.setVarStr('first', first + ' visible ' + Screen.isVisible());\n"
                                   "System.setVarStr('second', Screen.show('tabs'));\n",
                                   result))
      << result;
  EXPECT_TRUE(capture.Contains("[Screen] Show 終了（開いたまま）: tabs -> \"tab_2\"\n"));
  EXPECT_EQ(engine.GetVarString("first"), "tab_2 visible 1");
  EXPECT_TRUE(capture.Contains("[Screen] Show: tabs buttons=2 (続き)"));
  EXPECT_EQ(engine.GetVarString("second"), "pick:done");
  EXPECT_FALSE(IsScreenShowing());
  EXPECT_EQ(GetMessageWindowState().visible, 1);  // hidden under the first show, back after the last

  DefineTabs();
  EXPECT_EQ(ShowScreen("tabs"), "tab_2");
  EXPECT_TRUE(capture.Contains("[Screen] Show 終了: tabs -> \"tab_2\"\n"));
  EXPECT_FALSE(IsScreenShowing());
}

// A keep-open pick that no later Screen.show goes on from is closed when
// the outermost script run ends. The message window it hid comes back while
// a story still runs; once the story has ended (the title may be back), it
// stays hidden.
TEST_F(ScreenShowTest, AScreenLeftOpenClosesWhenTheOutermostScriptEnds) {
  for (const bool story_runs : {true, false}) {
    SCOPED_TRACE(story_runs);
    DebugCapture capture;
    SystemScriptEngine engine;
    DefineTabs();
    GetScenarioRunState().scenarioRunDepth = story_runs ? 1 : 0;
    std::string result;
    EXPECT_TRUE(engine.ExecuteString("// @torvex\nSystem.setVarStr('picked', Screen.show('tabs'));\n", result))
        << result;
    GetScenarioRunState().scenarioRunDepth = 0;
    EXPECT_EQ(engine.GetVarString("picked"), "tab_2");
    EXPECT_FALSE(IsScreenShowing());
    EXPECT_TRUE(capture.Contains("[Screen] 開いたままの画面を閉じました（続く Screen.show が無かった）\n"));
    EXPECT_EQ(GetMessageWindowState().visible, story_runs ? 1 : 0);
  }
}

// With clip bands a scroll item that sticks out of the view is drawn, and
// the bands, drawn after the scrolled items, repaint the background around
// the view in window pixels.
TEST_F(ScreenShowTest, ClipBandsCoverWhatSticksOutOfTheView) {
  ScreenDef* s = FindOrCreateScreen("banded");
  s->buttons = {Button("sticks_out", 100, 580), Button("below", 100, 700)};
  for (ScreenButton& b : s->buttons) b.inScroll = true;
  s->buttons[0].normalTexture = 12;
  s->buttons[1].normalTexture = 13;
  SetScreenScrollArea("banded", 0, 100, 1280, 500);
  // A loaded background whose bands were made for this view.
  s->backgroundPath = "bg";
  s->backgroundTexture = 50;
  s->bandKey = "bg|0,100,1280,500";
  s->bandCount = MakeScreenBands(0, 100, 1280, 500, s->bands);
  s->bandTextures[0] = 51;
  s->bandTextures[1] = 52;
  GetHostScreen().surroundings.screenShow.SetClientSize(640, 360);  // half size
  std::vector<SystemUiSprite> drawn;
  GetHostScreen().surroundings.screenShow.idle = [&] {
    drawn.clear();
    AppendScreenSprites(&drawn);
    ASSERT_TRUE(InjectInputEvent(Key(0x1B)));
  };
  ShowScreen("banded");
  std::vector<std::vector<int>> rects;
  for (const SystemUiSprite& x : drawn) {
    if (x.textureId >= 12) rects.push_back({x.textureId, x.x, x.y, x.width, x.height});
  }
  // Backdrop and background first; the item overlapping the view, not the
  // one below it; then the top and bottom bands.
  EXPECT_EQ(rects, (std::vector<std::vector<int>>{
                       {50, 0, 0, 640, 360}, {12, 50, 290, 50, 20}, {51, 0, 0, 640, 50}, {52, 0, 300, 640, 60}}));
}

// Script code that runs while the screen is shown may destroy it: the show
// ends at once, answers empty and gives the message window back.
TEST_F(ScreenShowTest, AScreenDestroyedWhileShownEndsTheShow) {
  ScreenDef* s = FindOrCreateScreen("doomed");
  s->buttons = {Button("pick:never", 400, 300)};
  s->labels.emplace_back();
  s->labels[0].texture = 77;
  GetMessageWindowState().visible = 1;
  int passes = 0;
  GetHostScreen().surroundings.screenShow.idle = [&] {
    if (++passes == 3) GetScreenObjectHost().Destroy("doomed");
    if (passes > 100) PostQuit(0);
  };
  EXPECT_EQ(ShowScreen("doomed"), "");
  EXPECT_EQ(passes, 3);
  EXPECT_FALSE(IsQuitPending());
  EXPECT_EQ(FindScreen("doomed"), nullptr);
  EXPECT_FALSE(IsScreenShowing());
  EXPECT_EQ(GetMessageWindowState().visible, 1);
}

TEST_F(ScreenShowTest, UndefinedScreenAnswersEmpty) {
  EXPECT_EQ(ShowScreen("nothing"), "");
  EXPECT_EQ(GetLastScreenResultIndex(), 0);
}

// After a device loss every texture id of a definition is void: the next
// build forgets them (nothing is released) and makes what it can again.
TEST(ScreenTextures, ABuildAfterADeviceLossForgetsTheOldIds) {
  ClearScreenRegistry();
  ScreenDef* s = FindOrCreateScreen("old");
  s->buttons = {Button("b", 0, 0)};
  s->buttons[0].rolloverTexture = 5;
  s->labels.emplace_back();
  s->labels[0].texture = 6;
  s->backgroundTexture = 7;
  s->bandCount = 2;
  s->bandKey = "bg|0,0,10,10";
  s->textureGeneration = GetRenderCore().GetDeviceGeneration() + 1;
  BuildScreenSprites("old");  // "btn" does not load here
  EXPECT_EQ(s->textureGeneration, GetRenderCore().GetDeviceGeneration());
  EXPECT_EQ(std::vector<int>({s->buttons[0].normalTexture, s->buttons[0].rolloverTexture, s->labels[0].texture,
                              s->backgroundTexture, s->bandCount}),
            std::vector<int>({0, 0, 0, 0, 0}));
  EXPECT_TRUE(s->bandKey.empty());
  ClearScreenRegistry();
}

TEST(ScreenSetters, ClampAndCreateAsTheirRulesSay) {
  ClearScreenRegistry();
  SetScreenScroll("fresh", 10, 10);  // only acts on a defined screen
  EXPECT_EQ(FindScreen("fresh"), nullptr);
  SetScreenScrollStep("fresh", 0);
  ASSERT_NE(FindScreen("fresh"), nullptr);
  EXPECT_EQ(FindScreen("fresh")->scroll.step, 1);

  SetScreenScrollContent("fresh", 100, 50, 20, 10);
  const ScreenScroll& sc = FindScreen("fresh")->scroll;
  EXPECT_EQ(sc.contentRight, 100);
  EXPECT_EQ(sc.contentBottom, 50);

  ScreenDef* s = FindOrCreateScreen("pop");
  s->buttons.resize(2);
  SetScreenPopup("pop", 10, 10, 300, 200, "Slide-Scale");
  EXPECT_TRUE(s->popup.on);
  EXPECT_EQ(s->popup.animation, 3);
  EXPECT_EQ(s->popup.buttonStart, 2u);
  SetScreenPopup("pop", 10, 10, 300, 200, "FADE");
  EXPECT_EQ(s->popup.animation, 0);
  SetScreenPopup("pop", 10, 10, 300, 0, "fade");
  EXPECT_FALSE(s->popup.on);

  for (std::size_t i = 0; i < kMaxScreenMapItems + 1; ++i) AddScreenMapItem("pop", 0, 0, 4, 4);
  EXPECT_EQ(s->mapItems.size(), kMaxScreenMapItems);
  AddScreenMapItem("other", 0, 0, 0, 4);
  EXPECT_TRUE(FindScreen("other")->mapItems.empty());

  SetScreenScrollArea("pop", 0, 0, 100, 100);
  SetScreenScrollContent("pop", -100, -100, 200, 200);
  SetScreenScroll("pop", -2.5, 2.5);
  EXPECT_EQ(GetScreenScrollX("pop"), -3);
  EXPECT_EQ(GetScreenScrollY("pop"), 3);
  EXPECT_EQ(GetScreenScrollY("none"), 0);
  ClearScreenRegistry();
}

// A skip (a key or a click of the player) or a quit during the cut pages
// ends the roll at once: the ending is never shown, and the message window
// hidden for the roll comes back.
TEST_F(ScreenShowTest, StaffRollSkipOrQuitDuringTheCutsEndsItAtOnce) {
  RecordingFrameTarget target;
  SetComposedFrameTargetForTest(&target);
  const struct {
    const char* name;
    std::function<void()> end;
  } cases[] = {
      {"Return", [] { ASSERT_TRUE(InjectInputEvent(Key(0x0D))); }},
      {"left click", [] { ASSERT_TRUE(InjectInputEvent(Click(MouseButton::kLeft, 10, 10))); }},
      {"quit", [] { PostQuit(0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StaffRollState& roll = GetStaffRollState();
    roll.pages = {{901, 64, 1000}, {902, 64, 1000}};
    roll.ending = {903, 64, 64};
    SetStaffRollMode(1);
    GetMessageWindowState().visible = 1;
    int frames = 0;
    bool window_hidden = false;
    float ending = 0;
    GetHostScreen().surroundings.staffRollStep = [&](const StaffRollState& st) {
      window_hidden = window_hidden || GetMessageWindowState().visible == 0;
      ending = std::max(ending, st.endingAlpha);
      if (++frames == 3) c.end();
      if (frames > 2000) PostQuit(0);
    };
    EXPECT_FALSE(PlayStaffRoll());
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(ending, 0.0f);
    EXPECT_TRUE(window_hidden);
    EXPECT_EQ(GetMessageWindowState().visible, 1);
    EXPECT_FALSE(roll.running);
    ClearQuit();
    GetHostScreen().surroundings.staffRollStep = nullptr;
    roll = StaffRollState{};  // the fake pictures are not released
  }
  SetStaffRollMode(0);
  SetComposedFrameTargetForTest(nullptr);
}

// Input that is not a skip reaches its window while the roll plays: other
// keys always, and the clicks of a roll that cannot be skipped; the wheel,
// button releases and the pointer's moves and leaves are swallowed.
TEST_F(ScreenShowTest, StaffRollPassesOtherInputToItsWindow) {
  RecordingFrameTarget target;
  SetComposedFrameTargetForTest(&target);
  std::vector<int> keys;
  std::vector<int> buttons;  // button number, negative when released
  int wheels = 0;
  WindowCallbacks callbacks;
  callbacks.key_pressed = [&](int key, std::uint32_t) {
    keys.push_back(key);
    return true;
  };
  callbacks.mouse_button = [&](int, int, int button, bool down) { buttons.push_back(down ? button : -button); };
  callbacks.mouse_wheel = [&](int, int, int) { ++wheels; };
  int moves = 0;
  callbacks.mouse_moved = [&](int, int, bool) { ++moves; };
  m_window.reset();
  m_window = CreatePlatformWindow(WindowCreateInfo{"roll", 320, 240, true}, callbacks);
  ASSERT_NE(m_window, nullptr);
  while (PumpPendingMessages() > 0) {
  }
  InputEvent wheel = test::Mouse(InputKind::kWheel, MouseButton::kNone, 10, 10);
  wheel.wheel_delta = 120;
  const struct {
    bool skippable;
    std::vector<InputEvent> input;
    std::vector<int> keys, buttons;
  } cases[] = {
      {true,
       {Key(0x41), wheel, test::Mouse(InputKind::kMouseUp, MouseButton::kLeft, 10, 10),
        test::Mouse(InputKind::kMouseMove, MouseButton::kNone, 20, 20),
        test::Mouse(InputKind::kMouseLeave, MouseButton::kNone, 0, 0), Key(0x70)},
       {0x41, 0x70},
       {}},
      {false, {Click(MouseButton::kLeft, 10, 10), Key(0x0D)}, {0x0D}, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.skippable ? "skippable" : "not skippable");
    keys.clear();
    buttons.clear();
    wheels = moves = 0;
    SetStaffRollSkippable(c.skippable);
    StaffRollState& roll = GetStaffRollState();
    roll.pages = {{901, 64, 1000}};
    SetStaffRollMode(1);
    int frames = 0;
    GetHostScreen().surroundings.staffRollStep = [&](const StaffRollState&) {
      ++frames;
      if (frames == 2) {
        for (const InputEvent& e : c.input) ASSERT_TRUE(InjectInputEvent(e));
      }
      if (frames == 40) PostQuit(0);
    };
    EXPECT_FALSE(PlayStaffRoll());
    EXPECT_EQ(frames, 40) << "the input ended the roll";
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_EQ(wheels, 0);
    EXPECT_EQ(moves, 0) << "the pointer's moves and leaves reach nothing";
    ClearQuit();
    GetHostScreen().surroundings.staffRollStep = nullptr;
    roll = StaffRollState{};  // the fake pictures are not released
  }
  SetStaffRollSkippable(true);
  SetStaffRollMode(0);
  SetComposedFrameTargetForTest(nullptr);
}

}  // namespace
}  // namespace torvex::testing
