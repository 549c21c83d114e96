// In a quiet test run (TORVEX_TEST_NO_ACTIVATE=1) notice mode 2 gives a
// notification, never a box that would take the focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/window.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/core/dev_switches.h"
#include "runtime/core/run_mode.h"
#include "runtime/dialogs/missing_resource_notice.h"

namespace torvex {
namespace {

TEST(MissingResourceQuietTest, ModeTwoNotifiesInsteadOfAskingInQuietRuns) {
  SetDistributionBuildForTests(false);
  ASSERT_TRUE(IsTestNoActivate());
  SetRunMode("debug");
  std::vector<std::string> notices;
  int boxes = 0;
  SetMissingResourceNotifier([&](const std::string& text) { notices.push_back(text); });
  SetDialogAnswerHook([&](const std::string&, const std::string&) { return ++boxes, 0; });
  SetMissingResourceNoticeMode(2);
  // A name is told once: none told yet, as in a fresh run.
  ResetMissingResourceNotices();
  ShowMissingResourceNotice("bg/gone.png");
  EXPECT_EQ(notices, (std::vector<std::string>{"[Debug] 素材が見つかりません: bg/gone.png"}));
  EXPECT_EQ(boxes, 0);
  SetDialogAnswerHook(nullptr);
  SetMissingResourceNotifier(nullptr);
  ResetMissingResourceNotices();
  ResetRunModeForTests();
  SetDistributionBuildForTests(std::nullopt);
}

}  // namespace
}  // namespace torvex
