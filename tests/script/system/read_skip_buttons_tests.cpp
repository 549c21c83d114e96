// The skip and forward buttons re-evaluated from the read state of the text.
#include <gtest/gtest.h>

#include "platform/debug_output.h"
#include "runtime/api/scenario_host_services.h"
#include "runtime/core/user_config.h"
#include "runtime/scenario/scenario_engine.h"
#include "runtime/scenario/scenario_waits.h"
#include "runtime/script/read_skip_buttons.h"

namespace torvex {
namespace {

// Each test sets the shown-text and read-line globals and the skip mode, calls
// SyncReadSkipButtons, then checks the skip mode left behind and the debug lines captured. Config
// and globals are shared by the whole process, so the fixture puts the skip setting back and
// clears the rest. The log is reset first because only changes are logged, and a state left by an
// earlier test could hide a line.
class ReadSkipButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetReadSkipLogForTesting();
    m_skip_unread = UserConfig::Instance().skip;
    UserConfig::Instance().skip = false;
  }
  void TearDown() override {
    messageShown = false;
    currentLineRead = false;
    SetSkipMode(false);
    UserConfig::Instance().skip = m_skip_unread;
  }
  bool m_skip_unread = false;
};

TEST_F(ReadSkipButtonsTest, NothingBeforeTheFirstTextOfARun) {
  messageShown = false;
  SetSkipMode(true);
  DebugCapture capture;
  SyncReadSkipButtons();
  EXPECT_TRUE(GetSkipMode());
  EXPECT_FALSE(capture.Contains("[既読]"));
}

TEST_F(ReadSkipButtonsTest, UnreadTextEndsSkipModeAndLogsOnlyChanges) {
  messageShown = true;
  currentLineRead = false;
  SetSkipMode(true);
  DebugCapture capture;
  SyncReadSkipButtons();
  EXPECT_FALSE(GetSkipMode());
  EXPECT_TRUE(capture.Contains("[既読] 当て直し 既読=0 未読もスキップ設定=0 -> スキップ=0 窓="));

  // The first sync already turned skip mode off, so this one finds the same state.
  capture.Clear();
  SyncReadSkipButtons();
  EXPECT_FALSE(capture.Contains("[既読]"));

  // Skipping unread text allowed: skip mode stays and the change is logged.
  UserConfig::Instance().skip = true;
  SetSkipMode(true);
  SyncReadSkipButtons();
  EXPECT_TRUE(GetSkipMode());
  EXPECT_TRUE(capture.Contains("既読=0 未読もスキップ設定=1 -> スキップ=1"));
}

}  // namespace
}  // namespace torvex
