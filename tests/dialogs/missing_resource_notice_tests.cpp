// The missing-resource notice in debug mode: one report per trimmed name,
// at most twenty, the notice mode, and silence outside debug mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/debug_output.h"
#include "platform/window.h"
#include "runtime/core/core_test_hooks.h"
#include "runtime/core/run_mode.h"
#include "runtime/dialogs/missing_resource_notice.h"

namespace torvex {
namespace {

// Checks what a missing-resource notice writes to the debug output, hands to the notifier or shows
// as a box. The fixture starts each test in debug mode with an empty record of reported names and
// notice mode 1, and catches notifications in m_notices and boxes in m_boxes. The tests pass raw
// names and compare those lists, the captured debug output and the reported count. The counting
// helper moves on by one character after a match, so overlapping matches count as well: "aa" is
// found twice in "aaa".
std::size_t CountOccurrences(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

class MissingResourceNoticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // This comes before the run mode because a distribution build refuses "debug", and the tests
    // would then run in silence.
    SetDistributionBuildForTests(false);
    SetRunMode("debug");
    ResetMissingResourceNotices();
    SetMissingResourceNoticeMode(1);
    SetMissingResourceNotifier([this](const std::string& text) { m_notices.push_back(text); });
    SetDialogAnswerHook([this](const std::string& caption, const std::string& text) {
      m_boxes.push_back(caption + "|" + text);
      return 0;
    });
  }
  // The two hooks point into this fixture and are removed first; mode, record, run mode and build
  // kind then go back for the next test.
  void TearDown() override {
    SetDialogAnswerHook(nullptr);
    SetMissingResourceNotifier(nullptr);
    SetMissingResourceNoticeMode(1);
    ResetMissingResourceNotices();
    ResetRunModeForTests();
    SetDistributionBuildForTests(std::nullopt);
  }
  std::vector<std::string> m_notices;
  std::vector<std::string> m_boxes;
};

TEST_F(MissingResourceNoticeTest, EachTrimmedNameIsReportedOnceAndAtMostTwenty) {
  DebugCapture out;
  ShowMissingResourceNotice("bg/none.png");
  ShowMissingResourceNotice("  bg/none.png\t");
  // Neither a name in angle brackets nor one that is blank after trimming is reported, so the
  // count stays at one.
  ShowMissingResourceNotice("<internal>");
  ShowMissingResourceNotice("   ");
  EXPECT_EQ(CountOccurrences(out.Text(), "[MissingResource] 見つかりません: "), 1u);
  EXPECT_TRUE(out.Contains("[MissingResource] 見つかりません: bg/none.png\n"));
  EXPECT_EQ(m_notices, (std::vector<std::string>{"[Debug] 素材が見つかりません: bg/none.png"}));

  // One of the twenty places is taken by bg/none.png, so the numbers 0 to 18 fill the other
  // nineteen and 19 is the first name left out, from the log as well as from the notifier.
  for (int i = 0; i < 25; ++i) ShowMissingResourceNotice("se/" + std::to_string(i) + ".ogg");
  EXPECT_EQ(GetMissingResourcesReported(), kMaxMissingResourceNotices);
  EXPECT_EQ(CountOccurrences(out.Text(), "[MissingResource] 見つかりません: "), 20u);
  EXPECT_TRUE(out.Contains("se/18.ogg"));
  EXPECT_FALSE(out.Contains("se/19.ogg"));
  EXPECT_EQ(m_notices.size(), 20u);
  EXPECT_TRUE(m_boxes.empty());
}

TEST_F(MissingResourceNoticeTest, TheModeChoosesLogOnlyNotificationOrWarningBox) {
  DebugCapture out;
  SetMissingResourceNoticeMode(0);
  ShowMissingResourceNotice("a.png");
  EXPECT_TRUE(out.Contains("見つかりません: a.png"));
  EXPECT_TRUE(m_notices.empty());
  SetMissingResourceNoticeMode(2);
  ShowMissingResourceNotice("b.png");
  // The notifier stays silent in mode 2 as well: the box takes its place.
  EXPECT_TRUE(m_notices.empty());
  EXPECT_EQ(m_boxes, (std::vector<std::string>{"Torvex - Missing Resource|[Debug] リソースが見つかりません:\nb.png\n\n"
                                               "(Release モードでは表示されません)"}));
}

TEST_F(MissingResourceNoticeTest, NothingOutsideDebugModeNorInADistributionBuild) {
  DebugCapture out;
  SetRunMode("release");
  ShowMissingResourceNotice("a.png");
  SetDistributionBuildForTests(true);
  SetRunMode("debug");  // refused in a distribution build
  ShowMissingResourceNotice("b.png");
  EXPECT_FALSE(out.Contains("[MissingResource]"));
  EXPECT_TRUE(m_notices.empty());
  // Suppressed names are not counted, so they use up none of the twenty places.
  EXPECT_EQ(GetMissingResourcesReported(), 0);
}

}  // namespace
}  // namespace torvex
