#include <cstdlib>
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/log_excerpt.h"

namespace torvex {
namespace {

std::string ReadFile(const std::string& path) {
  std::string text;
  ReadWholeFileText(path, &text);
  return text;
}

class DiagLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/torvex_core_diag_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
    DiagLog::SetDirectory(m_folder);
  }
  void TearDown() override {
    DiagLog::SetEnabled(false);
    DiagLog::SetDirectory("");
    SetStartupReportSink(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  std::string m_folder;
};

TEST_F(DiagLogTest, FileOnlyWhileEnabledWithTimeStamps) {
  DebugCapture capture;
  DiagLog::Write("[Test] off");
  EXPECT_FALSE(FileExists(DiagLog::FilePath()));
  EXPECT_EQ(capture.Text(), "[Test] off\n");  // the debug output always gets it

  EXPECT_FALSE(DiagLog::SetEnabled(true));
  DiagLog::Write("[Test] on\n");
  DiagLog::AppendRaw("raw text");
  DiagLog::AppendRaw("");
  EXPECT_TRUE(DiagLog::SetEnabled(false));
  DiagLog::Write("[Test] off again");
  const std::string log = ReadFile(JoinPath(m_folder, "torvex_diag.log"));
  EXPECT_TRUE(std::regex_match(
      log, std::regex("===== Torvex DIAG session start =====\n"
                      "\\[\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] \\[Test\\] on\n"
                      "raw text"
                      "\\[\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] \\[DiagLog\\] Disabled \\(Release mode\\)\n")))
      << log;
}

TEST_F(DiagLogTest, AppendRawWithoutOpenFileAppendsUnchanged) {
  DiagLog::SetEnabled(true);
  DiagLog::AppendRaw("a\n");
  DiagLog::AppendRaw("b");
  EXPECT_EQ(ReadFile(JoinPath(m_folder, "torvex_diag.log")), "a\nb");
}

TEST_F(DiagLogTest, StartupErrorsReachEveryOutput) {
  static std::string s_sink;
  s_sink.clear();
  SetStartupReportSink([](std::string_view text) { s_sink.append(text); });
  DebugCapture capture;
  ReportStartupError("[Startup] failed");
  EXPECT_EQ(capture.Text(), "[Startup] failed\n");
  EXPECT_EQ(s_sink, "[Startup] failed\n");
}

// Diagnostics on or off decide whether the terminal shows the debug output.
TEST_F(DiagLogTest, TerminalFollowsDiagnostics) {
  EXPECT_FALSE(IsDebugOutputToTerminal());
  DiagLog::SetEnabled(true);
  EXPECT_TRUE(IsDebugOutputToTerminal());
  DiagLog::SetEnabled(false);
  EXPECT_FALSE(IsDebugOutputToTerminal());
}

TEST(PrintError, OnlyWhileConsoleErrorsAreOn) {
  testing::internal::CaptureStdout();
  PrintError("hidden");
  SetConsoleErrorOutput(true);
  PrintError("shown");
  SetConsoleErrorOutput(false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[ERROR] shown\n");
}

// A quote is cut after whole characters, whatever their byte length.
TEST(LogExcerpt, CutsAfterWholeCharactersAndMarksTheCut) {
  struct Case {
    std::string text;
    std::size_t max_chars;
    std::string shown;
  };
  const Case cases[] = {
      {"", 3, ""},
      {"abc", 3, "abc"},
      {"abcd", 3, "abc…"},
      {"能力その0", 5, "能力その0"},
      {"能力その0とても長い", 5, "能力その0…"},
      {"a🎲b", 2, "a🎲…"},  // a four-byte character stays whole
      {"abc", 0, "…"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogExcerpt(c.text, c.max_chars), c.shown) << c.text;
  EXPECT_EQ(LogExcerpt(std::string(5000, '(')), std::string(kLogExcerptChars, '(') + "…");
}

}  // namespace
}  // namespace torvex
