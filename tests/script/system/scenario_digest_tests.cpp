// The scenario digest: which lines after a label are collected, with which
// speaker, how they are cleaned, and where reading stops.
#include <string>

#include <gtest/gtest.h>

#include "platform/text.h"
#include "runtime/scenario/novel_text.h"
#include "runtime/script/scenario_digest.h"
#include "script/system/system_script_test_util.h"

namespace torvex::testing {
namespace {

// The tests run ReadEntries over this scenario with IsCommandLine telling commands from text, and
// compare what FormatDigest makes of the entries: speaker, tab, text, one entry per line. The file
// tests reach the same format through Read and through a script call.
constexpr const char* kScenario =
    "*start\n"
    "こんにちは\n"
    "*chapter1\n"
    "name \"Alice\"\n"
    "name Bob\n"
    "message \"He said \\\"hi\\\" <b>loudly</b> and 1 <3 2\"\n"
    "plain ascii sentence\n"
    "\ttab led ascii\n"
    "bg \"room.png\"\n"
    "*aside\n"
    "　全角の字下げ　\n"
    "*chapter2\n"
    "つづき\n";

std::string Digest(std::string_view label, int count, const std::string& stops = "") {
  bool found = false;
  return FormatDigest(
      ScenarioDigestReader::ReadEntries(kScenario, label, count, SplitStopLabels(stops), IsCommandLine, &found));
}

TEST(ScenarioDigest, CollectsNovelTextWithItsSpeaker) {
  // The later name line wins over Alice, and the unindented ASCII line is taken as a command. The
  // third entry lies past *aside, since without a stop list labels do not end reading.
  EXPECT_EQ(Digest("chapter1", 3),
            "Bob\tHe said \"hi\" loudly and 1 <3 2\nBob\ttab led ascii\nBob\t全角の字下げ");
  EXPECT_EQ(Digest("*chapter1", 3), Digest("chapter1", 3));
  // No name line precedes the text, so the speaker is empty and the tab leads.
  EXPECT_EQ(Digest("start", 1), "\tこんにちは");
  // A count of 0 still gives one entry.
  EXPECT_EQ(Digest("start", 0), "\tこんにちは");
  EXPECT_EQ(Digest("missing", 5), "");
}

TEST(ScenarioDigest, StopsAtListedLabelsAndAtTheLimits) {
  // The trailing * matches by prefix: chapter2 stops reading, while the starting label chapter1
  // does not.
  EXPECT_EQ(Digest("chapter1", 50, "chap*"), "Bob\tHe said \"hi\" loudly and 1 <3 2\nBob\ttab led ascii\nBob\t全角の字下げ");
  EXPECT_EQ(Digest("chapter1", 50, "aside"), "Bob\tHe said \"hi\" loudly and 1 <3 2\nBob\ttab led ascii");
  // Here ** stops at *aside, the first label after the start.
  EXPECT_EQ(Digest("chapter1", 50, " *other , **"), "Bob\tHe said \"hi\" loudly and 1 <3 2\nBob\ttab led ascii");
  // Labels not in the stop list are passed over.
  EXPECT_EQ(Digest("start", 50, "zzz"),
            "\tこんにちは\nBob\tHe said \"hi\" loudly and 1 <3 2\nBob\ttab led ascii\nBob\t全角の字下げ\nBob\tつづき");

  std::string many = "*l\n";
  for (int i = 0; i < 30; ++i) many += "行\n";
  bool found = false;
  // 50 are asked for and 30 exist, but a read ends at 20 entries.
  EXPECT_EQ(ScenarioDigestReader::ReadEntries(many, "l", 50, {}, IsCommandLine, &found).size(), 20u);
}

TEST(ScenarioDigest, TextHelpers) {
  // あ takes three bytes, so a limit of 3 would split it and it is dropped whole.
  EXPECT_EQ(CutUtf8("aあ", 3), "a");
  EXPECT_EQ(CutUtf8("aあ", 4), "aあ");
  EXPECT_EQ(UnquoteText("\"a\\\"b\\n\" tail"), "a\"b\\n");
  EXPECT_EQ(UnquoteText("\""), "\"");
  // The tab becomes a space, as a tab separates speaker from text.
  EXPECT_EQ(CleanDigestText("<ruby text=x>漢</ruby>\tx<1", 512), "漢 x<1");
  EXPECT_EQ(TrimScriptLine(" \t　x　 "), "x");
  // ASCII blanks go before full-width ones, in one pass, so the space behind the full-width one
  // stays.
  EXPECT_EQ(TrimScriptLine("　 x"), " x");
}

using ScenarioDigestFileTest = ScriptGameTest;

TEST_F(ScenarioDigestFileTest, ReadsTheFileTheSameWithByteOrderMarkAndCrLf) {
  const std::string plain = "*a\nname Eve\n朝です\n\t夜です\n";
  std::string crlf = "\xEF\xBB\xBF";
  for (char c : plain) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  Write("script/scenario/plain.txt", plain);
  Write("script/scenario/crlf.txt", crlf);
  const std::string expected = "Eve\t朝です\nEve\t夜です";
  EXPECT_EQ(ScenarioDigestReader::Read("scenario/plain.txt", "a", 4, ""), expected);
  EXPECT_EQ(ScenarioDigestReader::Read("scenario/crlf.txt", "a", 4, ""), expected);
  std::string output;
  m_engine->ExecuteString("// @torvex\nDebug.out(System.getScenarioDigest(\"scenario/plain.txt\", \"a\", 1));",
                          output);
  EXPECT_EQ(m_calls, std::vector<std::string>{"out(Eve\t朝です)"});

  Write("secret.txt", "*a\n秘密\n");
  for (const char* path : {"scenario/../secret.txt", "secret.txt", "scenario/c:x.txt"}) {
    EXPECT_EQ(ScenarioDigestReader::Read(path, "a", 4, ""), "") << path;
  }
}

}  // namespace
}  // namespace torvex::testing
