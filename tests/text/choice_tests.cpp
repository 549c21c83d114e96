// The choice model: time limit, time-out picks, hiding with the message
// window, adding entries and the Select script methods.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "runtime/api/api_message_text.h"
#include "runtime/text/choice_model.h"
#include "runtime/text/message_window.h"

namespace torvex {
namespace {

class ChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSelectModelForTest();
    ResetMessageWindowForTest();
  }
  ApiAnswer Call(std::string_view method, std::vector<std::string> args = {}) {
    ApiAnswer answer;
    EXPECT_TRUE(CallMessageTextMethod("Select", method, args, &answer)) << method;
    return answer;
  }
};

TEST_F(ChoiceTest, TimeLimitIsScaledAndArmed) {
  EXPECT_EQ(Call("setTimeLimitScale", {"1.5"}).text, "Select.setTimeLimitScale 1.5");
  EXPECT_EQ(Call("setTimeLimit", {"3000", "2"}).text, "Select.setTimeLimit 4500ms default=2");
  EXPECT_EQ(GetSelectModel().timeLimit.armedLimitMs, 4500);
  EXPECT_EQ(GetSelectModel().timeLimit.armedDefaultIndex, 2);
  Call("setTimeLimitEnabled", {"0"});
  GetSelectModel().timeLimit.armedLimitMs = 0;
  EXPECT_EQ(Call("setTimeLimit", {"3000"}).text, "Select.setTimeLimit 0ms default=0");
  EXPECT_EQ(GetSelectModel().timeLimit.armedLimitMs, 0);
  EXPECT_TRUE(Call("setTimeLimit").error);
  const ApiAnswer bad = Call("setTimeLimitScale", {"-1"});
  EXPECT_TRUE(bad.error);
  EXPECT_EQ(bad.text, "Select.setTimeLimitScale: 0 より大きい数を書いてください: -1");
  EXPECT_EQ(GetSelectModel().timeLimitScale, 1.5);
  Call("setTimeLimitScale", {"100"});
  EXPECT_EQ(GetSelectModel().timeLimitScale, 10.0);
}

TEST_F(ChoiceTest, TimeOutPicksTheDefaultOrTheFirstEnabledEntry) {
  ManualClock clock;
  AddSelectEntry("a", "a", false);
  AddSelectEntry("b", "b", true);
  SelectTimeLimit& t = GetSelectModel().timeLimit;
  t.limitMs = 250;
  t.defaultIndex = 0;  // disabled
  t.lastTick = NowMs();
  for (int i = 0; i < 2; ++i) {
    clock.AdvanceMs(100);
    EXPECT_FALSE(TickSelectTimeLimit());
  }
  clock.AdvanceMs(5000);  // a long stall counts 100 ms at most
  EXPECT_TRUE(TickSelectTimeLimit());
  EXPECT_TRUE(SelectWasTimedOut());
  EXPECT_EQ(GetSelectedIndex(), 1);
  EXPECT_EQ(GetSelectModel().selectedId, "b");

  ClearSelect();
  AddSelectEntry("x", "x", false);
  t.elapsedMs = 1000;
  EXPECT_TRUE(TickSelectTimeLimit());
  EXPECT_EQ(GetSelectedIndex(), -1);
}

TEST_F(ChoiceTest, HidingFollowsTheSetting) {
  MessageWindowState& w = GetMessageWindowState();
  SelectHideState& h = GetSelectModel().hide;
  h.active = true;
  w.visible = w.drawn = 1;
  Call("setHideWithMessage", {"0"});
  HideSelectByPlayer("右クリック");
  EXPECT_FALSE(h.hiddenByPlayer);
  EXPECT_EQ(w.visible, 1);
  Call("setHideWithMessage", {"1"});
  HideSelectByPlayer("右クリック");
  EXPECT_TRUE(h.hiddenByPlayer);
  EXPECT_EQ(w.visible, 0);
  UnhideSelect("クリック");
  EXPECT_FALSE(h.hiddenByPlayer);
  EXPECT_EQ(w.visible, 1);
}

TEST_F(ChoiceTest, EntriesAndPerEntrySetters) {
  Call("setHideDisabled", {"1"});
  Call("add", {"skipped", "s", "0"});
  Call("add", {"kept"});
  ASSERT_EQ(GetSelectModel().entries.size(), 1u);
  EXPECT_EQ(GetSelectModel().entries[0].id, "kept");
  EXPECT_TRUE(Call("addImage", {"a", "1"}).error);
  Call("setPosition", {"kept", "10", "20"});
  Call("setPosition", {"nobody", "1", "1"});
  EXPECT_EQ(GetSelectModel().entries[0].x, 10);
  EXPECT_EQ(Call("setItemPos", {"5", "1", "1"}).text, "Select.setItemPos: その番号の札がありません");
  EXPECT_EQ(Call("setItemPos", {"-1", "3", "4"}).text, "Select.setItemPos ok");
  EXPECT_EQ(GetSelectModel().entries[0].y, 4);
  EXPECT_TRUE(Call("setLayoutAnchor", {"left"}).error);
  EXPECT_EQ(Call("setLayoutAnchor", {"bottom", "500", "300"}).text, "Select.setLayoutAnchor bottom 400 200");
  EXPECT_EQ(Call("setArrange", {"12", "-3", "999"}).text, "Select.setArrange 8 0 400");
  EXPECT_EQ(Call("nosuch").text, "Unknown Select method: nosuch");
}

}  // namespace
}  // namespace torvex
