#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/debug_output.h"
#include "platform/files.h"
#include "runtime/core/debug_log.h"
#include "runtime/core/debug_log_limits.h"
#include "runtime/core/diag_log.h"
#include "runtime/core/exe_folder.h"
#include "runtime/core/log_excerpt.h"
#include "runtime/core/single_instance.h"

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
    DiagLog::SetMaxBytesForTesting(0);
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

std::size_t CountOf(const std::string& text, std::string_view needle) {
  std::size_t count = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

constexpr std::string_view kDiagHeader = "===== Torvex DIAG session start =====\n";

// A script loop that triggers one diagnostic on every turn takes a bounded
// share of the file; every left-out line is counted in a note, other
// sources still get in, and the source itself again once its window passed.
TEST_F(DiagLogTest, FloodOfOneSourceIsBoundedAndCounted) {
  DiagLog::SetEnabled(true);
  constexpr int kFlood = 10000;
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < kFlood; ++i) DiagLog::Writef("[Script] Value nesting too deep (%d)", i);
  DiagLog::Write("[other] still written");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // 200 lines a second come back
  DiagLog::Write("[Script] after the flood");
  DiagLog::SetEnabled(false);
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started).count();
  const std::string log = ReadFile(DiagLog::FilePath());
  EXPECT_LT(log.size(), 256u * 1024u);
  EXPECT_NE(log.find("] [Script] Value nesting too deep (1999)\n"), std::string::npos);
  EXPECT_NE(log.find("] [other] still written\n"), std::string::npos);
  EXPECT_NE(log.find("] [Script] after the flood\n"), std::string::npos);
  // The written lines and the counts of the notes add up to the flood.
  const std::regex note("\\] \\[ログ\\] \\[Script\\] の行が多すぎるので (\\d+) 行を省いた");
  std::size_t notes = 0;
  std::size_t left_out = 0;
  for (auto it = std::sregex_iterator(log.begin(), log.end(), note); it != std::sregex_iterator(); ++it) {
    ++notes;
    left_out += std::stoul((*it)[1].str());
  }
  // One note a second at most: one, unless the machine took over a second.
  EXPECT_GE(notes, 1u);
  EXPECT_LE(notes, 1u + static_cast<std::size_t>(seconds)) << log.substr(log.size() - 400);
  EXPECT_EQ(CountOf(log, "] [Script] Value nesting too deep (") + left_out, std::size_t{kFlood});
}

// A full file is set aside as the one old file, and the log goes on in a
// fresh file with the header; every line stays in one of them.
TEST_F(DiagLogTest, FullFileRotatesKeepingOneOld) {
  DiagLog::SetMaxBytesForTesting(4096);
  DiagLog::SetEnabled(true);
  for (int i = 0; i < 200; ++i) DiagLog::Write("[r] line " + std::to_string(i) + " " + std::string(40, 'x'));
  DiagLog::Flush();
  const std::string current = ReadFile(DiagLog::FilePath());
  const std::string old = ReadFile(DiagLog::OldFilePath());
  EXPECT_EQ(DiagLog::OldFilePath(), m_folder + "/torvex_diag.old.log");
  for (const std::string* file : {&current, &old}) {
    EXPECT_EQ(file->rfind(kDiagHeader, 0), 0u);
    EXPECT_LE(file->size(), 4096u);
  }
  EXPECT_NE(current.find("] [r] line 199 x"), std::string::npos);
  const std::size_t first_kept = old.find("] [r] line ");
  ASSERT_NE(first_kept, std::string::npos);
  const int first = std::stoi(old.substr(first_kept + std::string_view("] [r] line ").size()));
  for (int i = first; i < 200; ++i) {
    const std::string needle = "] [r] line " + std::to_string(i) + " x";
    EXPECT_EQ(CountOf(current, needle) + CountOf(old, needle), 1u) << i;
  }

  // A file that earlier sessions filled is set aside before the next
  // session's header.
  DiagLog::SetEnabled(false);
  const std::string filled = ReadFile(DiagLog::FilePath());
  DiagLog::SetMaxBytesForTesting(filled.size());
  DiagLog::SetEnabled(true);
  DiagLog::Write("[r] next session");
  DiagLog::Flush();
  DiagLog::SetMaxBytesForTesting(0);
  EXPECT_EQ(ReadFile(DiagLog::OldFilePath()), filled);
  EXPECT_TRUE(std::regex_match(ReadFile(DiagLog::FilePath()),
                               std::regex("===== Torvex DIAG session start =====\n\\[[0-9:.]{12}\\] \\[r\\] next session\n")));
}

// Another copy of the game (one that stops at the single-instance check)
// appends to the same file: it truncates nothing and cuts into no line
// still buffered here; when it has set the file aside, this copy goes on in
// the file that now has the name and leaves the old one as it is.
TEST_F(DiagLogTest, AnotherCopyAppendingOrRotatingKeepsEveryLine) {
  const std::string path = DiagLog::FilePath();
  auto append_other = [&path](const std::string& text) {
    std::FILE* other = std::fopen(path.c_str(), "ab");
    ASSERT_NE(other, nullptr);
    std::fputs(text.c_str(), other);
    std::fclose(other);
  };
  DiagLog::SetEnabled(true);
  for (int i = 0; i < 100; ++i) DiagLog::Write("[p] line " + std::to_string(i) + " " + std::string(50, 'p'));
  append_other(std::string(kDiagHeader) + "[00:00:00.000] [SingleInstance] second copy\n");
  DiagLog::Flush();
  const std::string log = ReadFile(path);
  EXPECT_EQ(log.rfind(kDiagHeader, 0), 0u);
  EXPECT_EQ(CountOf(log, kDiagHeader), 2u);
  EXPECT_NE(log.find("\n[00:00:00.000] [SingleInstance] second copy\n"), std::string::npos) << log;
  for (int i = 0; i < 100; ++i) {
    const std::regex whole("\n\\[\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] \\[p\\] line " + std::to_string(i) + " p{50}\n");
    EXPECT_TRUE(std::regex_search(log, whole)) << i;
  }

  // The other copy sets the file aside and starts a fresh one.
  ASSERT_EQ(std::rename(path.c_str(), DiagLog::OldFilePath().c_str()), 0);
  append_other(std::string(kDiagHeader) + "[00:00:00.000] [SingleInstance] third copy\n");
  DiagLog::SetMaxBytesForTesting(log.size() + 2048);
  for (int i = 0; i < 60; ++i) DiagLog::Write("[q] line " + std::to_string(i) + " " + std::string(50, 'q'));
  DiagLog::SetMaxBytesForTesting(0);
  DiagLog::Flush();
  const std::string old = ReadFile(DiagLog::OldFilePath());
  const std::string current = ReadFile(path);
  EXPECT_EQ(old.rfind(log, 0), 0u) << "the set-aside file lost lines";
  EXPECT_EQ(current.rfind(std::string(kDiagHeader) + "[00:00:00.000] [SingleInstance] third copy\n", 0), 0u);
  EXPECT_NE(current.find("] [q] line 59 q"), std::string::npos);
  for (int i = 0; i < 60; ++i) {
    const std::string needle = "] [q] line " + std::to_string(i) + " q";
    EXPECT_EQ(CountOf(current, needle) + CountOf(old, needle), 1u) << i;
  }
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

// A second copy of the game (it logs its start-up before the single-instance
// check stops it) leaves the file of the copy that writes it as it was; once
// that copy is gone, a start empties the file for its own lines as before.
TEST_F(DebugLogFileTest, AnotherCopysFileIsLeftAsItWas) {
  const std::string path = DebugLogFilePath();
  {
    std::ofstream running(path, std::ios::binary | std::ios::trunc);
    running << "the running copy's lines\n";
  }
  SingleInstanceLock running;
  ASSERT_EQ(running.TryAcquireFile("torvex_debug.log", m_folder), SingleInstanceLock::Attempt::kAcquired);
  AppendDebugLogFile("[Script] the second copy's start-up", false);
  ForceFlushDebugLog();
  EXPECT_EQ(ReadFile(path), "the running copy's lines\n");
  running.Release();
  ResetDebugLogForTesting();
  AppendDebugLogFile("[Script] a later start", false);
  ForceFlushDebugLog();
  const std::string text = ReadFile(path);
  EXPECT_EQ(text.rfind(kHeader, 0), 0u);
  EXPECT_EQ(text.find("the running copy's lines"), std::string::npos);
  EXPECT_NE(text.find("] [Script] a later start\n"), std::string::npos);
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
