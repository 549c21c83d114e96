#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/pump.h"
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

TEST_F(WaitTest, ScreenModeTexts) {
  std::string arg;
  for (const char* text : {"Window.applyScreenMode('Window')", "Window.applyScreenMode(\"Window\")",
                           "Window.applyScreenMode(Window)"}) {
    ASSERT_TRUE(ParseApplyScreenModeCall(text, &arg)) << text;
    EXPECT_EQ(arg, "Window");
  }
  EXPECT_FALSE(ParseApplyScreenModeCall("Window.applyScreenMode(Window", &arg));
}

}  // namespace
}  // namespace torvex::testing
