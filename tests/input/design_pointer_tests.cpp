// The design-space mapping, the pointer queries and the cursor placement
// against a stand-in window.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/debug_output.h"
#include "platform/key_state.h"
#include "runtime/api/host/title_screen.h"
#include "runtime/core/user_config.h"
#include "runtime/input/cursor_target.h"
#include "runtime/input/design_pointer.h"
#include "runtime/input/input_manager.h"
#include "runtime/text/choice_settings.h"

namespace torvex {
namespace {

// Checks the conversion between the 1280x720 design space and client pixels, then the pointer
// queries, the cursor moves and the warp onto a choice button built on it. The mapping tests pass
// the client size directly. The fixture tests instead install a probe whose callbacks read the
// fixture's members, so a test changes the window, the focus or the cursor by assigning a member,
// and finds the accepted moves in a list. Pointer state, key states, settings and choice entries
// are shared by the whole process, hence the resets around each test.
TEST(DesignMappingTest, ScalesCentresAndLetterboxesOnlyInScaleModeZero) {
  struct Case {
    int width, height, mode, x, y, cx, cy;
  };
  const Case cases[] = {
      {1920, 1080, 0, 640, 360, 960, 540},
      {1000, 1000, 0, 0, 0, 0, 218},     // content 1000x563 (562.5 + 0.5 truncated)
      {1000, 1000, 1, 0, 0, 0, 0},       // other scale modes keep the picture at the top
      {1280, 739, 0, 640, 0, 640, 9},    // bars above and below
      {1920, 720, 0, 0, 719, 320, 719},  // bars left and right
      {640, 360, 0, 1000, 500, 500, 250},
      {0, 0, 0, 640, 360, 640, 360},     // an empty client counts as the design size
      {-5, 360, 0, 10, 20, 325, 10},     // only the empty side: 1280 x 360
  };
  // The smaller ratio sets the scale, and the space left over is halved and truncated. For 1000 x
  // 1000 the scale is 0.78125 and the bar (1000 - 563) / 2 = 218. For -5 x 360 the width counts as
  // 1280, the scale is 0.5, the side bar (1280 - 640) / 2 = 320, and x = 10 lands on 325.
  for (const Case& c : cases) {
    int cx = 0, cy = 0;
    DesignToClientIn(c.width, c.height, c.mode, c.x, c.y, &cx, &cy);
    EXPECT_EQ(std::make_pair(cx, cy), std::make_pair(c.cx, c.cy)) << c.width << "x" << c.height << " mode " << c.mode;
  }
  EXPECT_EQ(ComputeDesignMapping(1000, 1000, 0).offsetY, 218);
  EXPECT_EQ(ComputeDesignMapping(1000, 1000, 2).offsetY, 0);
  int x = 0, y = 0;
  ClientToDesignIn(1000, 1000, 0, 0, 218, &x, &y);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(0, 0));
  // The scale is 1.5 and the content 1080 high, so each bar is 60: (30 - 60) / 1.5 = -20. Callers
  // can get negative positions and must test for them.
  ClientToDesignIn(1920, 1200, 0, 960, 30, &x, &y);  // over the top bar: outside, unchanged
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(640, -20));
}

// Counts how often the refusal text occurs, going on one byte after each hit; text without it
// gives 0.
std::size_t RefusalLines(const std::string& text) {
  std::size_t lines = 0;
  for (std::size_t at = text.find("[Cursor] カーソルを動かしません"); at != std::string::npos;
       at = text.find("[Cursor] カーソルを動かしません", at + 1)) {
    ++lines;
  }
  return lines;
}

class DesignPointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Needed before each test because two tests below each expect three refusal lines of their
    // own.
    ResetDesignPointerForTest();
    ClearKeyStates();
    UserConfig::Instance().mouseAutoMove = true;
    PointerWindowProbe probe;
    probe.clientSize = [this](int* w, int* h) {
      *w = m_width;
      *h = m_height;
      // The size is written even when there is no window, so the code under test has to go by the
      // result and not by the numbers.
      return m_window;
    };
    probe.cursorPos = [this](int* x, int* y) {
      *x = m_cursor.first;
      *y = m_cursor.second;
      return m_window;
    };
    probe.setCursorPos = [this](int x, int y) {
      if (!m_set_allowed) return false;
      // Only moves that were let through are recorded, so an empty list means that the pointer was
      // never moved.
      m_moves.emplace_back(x, y);
      return true;
    };
    probe.inFront = [this] { return m_in_front; };
    SetPointerWindowForTest(probe);
  }
  void TearDown() override {
    // The callbacks hold a pointer to this fixture and must be gone before it is destroyed.
    SetPointerWindowForTest({});
    ResetDesignPointerForTest();
    ClearKeyStates();
    GetChoiceEntries().clear();
    GetChoiceSettings().choiceShown = false;
    GetCursorWarpRequest() = CursorWarpRequest{};
  }
  // 1920 x 1080 is 1.5 times the design size without bars, so the cursor's start at 960,540 is
  // design 640,360.
  int m_width = 1920, m_height = 1080;
  bool m_window = true, m_in_front = true, m_set_allowed = true;
  std::pair<int, int> m_cursor{960, 540};
  std::vector<std::pair<int, int>> m_moves;
};

// In front and inside the client area (its right and bottom edges are
// outside); a window behind another, or none, never has the cursor.
TEST_F(DesignPointerTest, TheCursorIsInTheMainClientOnlyInFrontAndInsideIt) {
  const struct {
    bool window, in_front;
    int x, y;
    bool inside;
  } cases[] = {{true, true, 960, 540, true},  {true, true, 0, 0, true},      {true, true, 1919, 1079, true},
               {true, true, 1920, 540, false}, {true, true, 960, 1080, false}, {true, true, -1, 540, false},
               {true, false, 960, 540, false}, {false, true, 960, 540, false}};
  for (const auto& c : cases) {
    m_window = c.window;
    m_in_front = c.in_front;
    m_cursor = {c.x, c.y};
    EXPECT_EQ(IsCursorInMainClient(), c.inside) << c.x << "," << c.y << " window " << c.window << " front " << c.in_front;
  }
}

TEST_F(DesignPointerTest, PointerReadsInDesignSpaceAndKeepsTheLastAnswerWithoutAWindow) {
  EXPECT_EQ(GetMouseDesignX(), 640);
  EXPECT_EQ(GetMouseDesignY(), 360);
  EXPECT_TRUE(IsMouseInDesignRect(640, 360, 1, 1));
  // The rectangle ends at 600 + 40 = 640 and 300 + 60 = 360, exactly where the pointer is.
  EXPECT_FALSE(IsMouseInDesignRect(600, 300, 40, 60)) << "right and bottom edges are outside";
  m_window = false;
  // Moved as well, so that a query which ignored the missing window would answer 0 and not 640.
  m_cursor = {0, 0};
  EXPECT_EQ(GetMouseDesignX(), 640);
  EXPECT_EQ(GetMouseDesignY(), 360);
}

TEST_F(DesignPointerTest, ClickedOncePerPress) {
  EXPECT_FALSE(WasLeftButtonPressed());
  SetKeyStateDown(kVkLeftButton, true);
  EXPECT_TRUE(WasLeftButtonPressed());
  EXPECT_FALSE(WasLeftButtonPressed()) << "still held";
  // Asking for the press uses up only the press; the button still counts as held.
  EXPECT_TRUE(IsLeftButtonDown());
  EXPECT_FALSE(IsRightButtonDown());
  ClearKeyStates();  // released
  EXPECT_FALSE(WasLeftButtonPressed());
  SetKeyStateDown(kVkLeftButton, true);
  EXPECT_TRUE(WasLeftButtonPressed());
}

TEST_F(DesignPointerTest, MovesOnlyWhenAllowedAndLogsTheRefusalThreeTimes) {
  int cx = 0, cy = 0;
  ASSERT_TRUE(DesignToClient(640, 360, &cx, &cy));
  EXPECT_TRUE(MoveCursorTo(cx, cy));
  EXPECT_EQ(m_moves, (std::vector<std::pair<int, int>>{{960, 540}}));

  DebugCapture capture;
  m_in_front = false;
  // Four refusals here and one more with the setting off make five, but only three lines are
  // logged: the count is shared by the reasons and does not start again when the reason changes.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(MoveCursorTo(1, 1));
  m_in_front = true;
  UserConfig::Instance().mouseAutoMove = false;
  EXPECT_FALSE(MoveCursorTo(1, 1));
  UserConfig::Instance().mouseAutoMove = true;
  EXPECT_EQ(RefusalLines(capture.Text()), 3u);
  EXPECT_EQ(m_moves.size(), 1u);

  m_window = false;
  EXPECT_FALSE(DesignToClient(10, 20, &cx, &cy));
  // Without a window the point comes back unscaled, so the result has to be checked before the
  // values are used as client pixels.
  EXPECT_EQ(std::make_pair(cx, cy), std::make_pair(10, 20));
}

// A window system that refuses to move the pointer (Wayland) while
// everything else allows it: the same refusal line, counted with the others.
TEST_F(DesignPointerTest, AMoveTheWindowSystemRefusesIsLoggedAsARefusal) {
  DebugCapture capture;
  m_set_allowed = false;
  EXPECT_FALSE(MoveCursorTo(5, 5));
  EXPECT_NE(capture.Text().find("[Cursor] カーソルを動かしません"), std::string::npos);
  // With the call above this makes four refusals, one more than is logged.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(MoveCursorTo(5, 5));
  EXPECT_EQ(RefusalLines(capture.Text()), 3u);
  EXPECT_TRUE(m_moves.empty());
}

TEST_F(DesignPointerTest, ChoiceButtonCentresNeedAShownLaidOutEntry) {
  ChoiceEntry entry;
  entry.x = 100;
  entry.y = 200;
  // Odd sizes show whether half pixels survive until the scaling: cutting 25.5 to 25 would give y
  // = 337 instead of 338.
  entry.w = 301;
  entry.h = 51;
  GetChoiceEntries() = {entry};
  EXPECT_FALSE(MoveCursorToButton(0)) << "no choice shown";
  GetChoiceSettings().choiceShown = true;
  // There is one entry, so 1 is just past the end and -1 just before the start; both must be
  // refused without touching the list.
  EXPECT_FALSE(MoveCursorToButton(1));
  EXPECT_FALSE(MoveCursorToButton(-1));
  ASSERT_TRUE(MoveCursorToButton(0));
  // (100 + 150.5) * 1.5 = 375.75 and (200 + 25.5) * 1.5 = 338.25, truncated.
  EXPECT_EQ(m_moves.back(), std::make_pair(375, 338));
  // A warp onto the choice waits until its button is laid out.
  m_moves.clear();
  // A width of zero stands for a button that has not been laid out yet.
  GetChoiceEntries()[0].w = 0;
  RequestChoiceCursorWarp(0);
  // Too early, so the request has to survive this tick; dropping it would lose the warp.
  TickCursorWarp();
  EXPECT_TRUE(GetCursorWarpRequest().pending);
  GetChoiceEntries()[0].w = 301;
  TickCursorWarp();
  EXPECT_FALSE(GetCursorWarpRequest().pending);
  // Exactly one move: none while waiting, and one on the tick that also clears the request.
  EXPECT_EQ(m_moves, (std::vector<std::pair<int, int>>{{375, 338}}));
}

}  // namespace
}  // namespace torvex
