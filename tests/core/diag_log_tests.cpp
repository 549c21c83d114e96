#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/debug_log_limits.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/exe_folder.h"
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

constexpr std::string_view kHeader = "\xEF\xBB\xBF" "スクリプトエンジン デバッグログ - 起動日時: ";

// The script debug log in the same kind of folder, as the executable's.
class DebugLogFileTest : public DiagLogTest {
 protected:
  void SetUp() override {
    DiagLogTest::SetUp();
    SetScriptExeDirectoryForTesting(m_folder);
    ResetDebugLogForTesting();
  }
  void TearDown() override {
    ResetDebugLogForTesting();
    SetDebugLogMaxBytesForTesting(0);
    SetScriptExeDirectoryForTesting("");
    DiagLogTest::TearDown();
  }
};

// A full file is set aside as the one old file and the log goes on in a new
// file with its header; every line stays in one of them.
TEST_F(DebugLogFileTest, FullFileRotatesKeepingOneOld) {
  SetDebugLogMaxBytesForTesting(4096);
  for (int i = 0; i < 200; ++i) {
    AppendDebugLogFile(("[r] line " + std::to_string(i) + " " + std::string(40, 'x')).c_str(), false);
  }
  ForceFlushDebugLog();
  const std::string current = ReadFile(DebugLogFilePath());
  const std::string old = ReadFile(OldDebugLogFilePath());
  EXPECT_EQ(OldDebugLogFilePath(), m_folder + "/torvex_debug.old.log");
  for (const std::string* file : {&current, &old}) {
    EXPECT_EQ(file->rfind(kHeader, 0), 0u);
    EXPECT_NE(file->find("\n" + std::string(60, '=') + "\n["), std::string::npos);
    EXPECT_LE(file->size(), 4096u);
  }
  EXPECT_NE(current.find("] [r] line 199 x"), std::string::npos);
  const std::size_t first_kept = old.find("] [r] line ");
  ASSERT_NE(first_kept, std::string::npos);
  const int first = std::stoi(old.substr(first_kept + std::string_view("] [r] line ").size()));
  for (int i = first; i < 200; ++i) {
    const std::string needle = "] [r] line " + std::to_string(i) + " x";
    EXPECT_TRUE(current.find(needle) != std::string::npos || old.find(needle) != std::string::npos) << i;
  }
}

// A loop's lines of one source, however they vary, take a bounded share of
// the file, and the file tells how many were left out.
TEST_F(DebugLogFileTest, FloodOfOneSourceIsBounded) {
  for (int i = 0; i < 300000; ++i) AppendDebugLogFile(("[変数] addvar n=" + std::to_string(i)).c_str(), false);
  AppendDebugLogFile("[other] still written", false);
  ForceFlushDebugLog();
  const std::string text = ReadFile(DebugLogFilePath());
  EXPECT_LT(text.size(), 512u * 1024u);
  EXPECT_NE(text.find("] [変数] addvar n=1999\n"), std::string::npos);
  EXPECT_NE(text.find("] [other] still written\n"), std::string::npos);
  EXPECT_NE(text.find("] [ログ] [変数] の行が多すぎるので "), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(OldDebugLogFilePath()));
}

// Long lines take the file's byte budget: the first is kept cut to the
// longest line, the flood after it is counted, and a short source still
// gets in.
TEST_F(DebugLogFileTest, FloodOfLongLinesIsBoundedInBytes) {
  const std::string line = "[Script] " + std::string(3u << 20, 'q');
  for (int i = 0; i < 40; ++i) AppendDebugLogFile(line.c_str(), false);
  AppendDebugLogFile("[other] after", false);
  ForceFlushDebugLog();
  const std::string text = ReadFile(DebugLogFilePath());
  EXPECT_LT(text.size(), 4u << 20);
  EXPECT_NE(text.find("q…（3145737 バイトの行の先頭 1048576 バイトだけを書いた）\n"), std::string::npos);
  EXPECT_NE(text.find("] [other] after\n"), std::string::npos);
  EXPECT_NE(text.find("] [ログ] [Script] の行が多すぎるので "), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(OldDebugLogFilePath()));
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
      {"あいう", 1, "あ…"},  // three bytes each: counted as one
      {"あいう", 3, "あいう"},
      {std::string(200, 'a'), 200, std::string(200, 'a')},
  };
  for (const Case& c : cases) EXPECT_EQ(LogExcerpt(c.text, c.max_chars), c.shown) << c.text;
  EXPECT_EQ(LogExcerpt(std::string(5000, '(')), std::string(kLogExcerptChars, '(') + "…");
}

}  // namespace
}  // namespace torvex
