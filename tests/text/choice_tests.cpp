// The choice model: time-out picks and hiding the list with the message
// window. The Select script methods are tested with the dispatcher.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "runtime/text/choice_model.h"
#include "runtime/text/message_window.h"

namespace torvex {
namespace {

class ChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetChoicesForTest();
    ResetMessageWindowForTest();
  }
  void TearDown() override { ResetChoicesForTest(); }
  static void Add(const char* value, bool enabled) {
    ChoiceEntry entry;
    entry.label = entry.value = value;
    entry.enabled = enabled;
    GetChoiceEntries().push_back(entry);
  }
};

TEST_F(ChoiceTest, TimeOutPicksTheDefaultOrTheFirstEnabledEntry) {
  ManualClock clock;
  Add("a", false);
  Add("b", true);
  ChoiceTimeLimit& t = GetChoiceTimeLimit();
  t.limitMs = 250;
  t.defaultIndex = 0;  // disabled
  // Taken after the manual clock is in place, so that the first tick measures 100 ms.
  t.lastTick = NowMs();
  // Two ticks reach 200 of the 250 ms. The stall adds 100 and makes 300, so the time runs out on
  // the third tick, and entry 1 is picked because the default, entry 0, is disabled.
  for (int i = 0; i < 2; ++i) {
    clock.AdvanceMs(100);
    EXPECT_FALSE(TickSelectTimeLimit());
  }
  clock.AdvanceMs(5000);  // a long stall counts 100 ms at most
  EXPECT_TRUE(TickSelectTimeLimit());
  EXPECT_TRUE(SelectWasTimedOut());
  EXPECT_EQ(GetSelectedIndex(), 1);
  EXPECT_EQ(GetChoiceSettings().lastValue, "b");

  ClearSelect();
  Add("x", false);
  // The limit is passed at once; with no enabled entry the time-out still fires but selects
  // nothing, shown by -1.
  t.elapsedMs = 1000;
  EXPECT_TRUE(TickSelectTimeLimit());
  EXPECT_EQ(GetSelectedIndex(), -1);
}

TEST_F(ChoiceTest, HidingFollowsTheSetting) {
  MessageWindowState& w = GetMessageWindowState();
  ChoiceSettings& s = GetChoiceSettings();
  s.choiceShown = true;
  w.visible = w.drawn = 1;
  s.hideWithMessage = false;
  // With the setting off the call must change neither the flag nor the window; with it on both
  // change together, and unhiding brings both back.
  HideSelectByPlayer("右クリック");
  EXPECT_FALSE(s.hiddenByPlayer);
  EXPECT_EQ(w.visible, 1);
  s.hideWithMessage = true;
  HideSelectByPlayer("右クリック");
  EXPECT_TRUE(s.hiddenByPlayer);
  EXPECT_EQ(w.visible, 0);
  UnhideSelect("クリック");
  EXPECT_FALSE(s.hiddenByPlayer);
  EXPECT_EQ(w.visible, 1);
}

}  // namespace
}  // namespace torvex
