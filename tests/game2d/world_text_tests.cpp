// Word splitting, number readers and comment cutting of the 2D worlds' texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/game2d/common/line_comment.h"
#include "runtime/game2d/worlds/text_words.h"

namespace torvex {
namespace {

// The list starts with an old word, so the first call also shows that SplitWords replaces its
// output instead of appending.
TEST(WorldText, SplitWordsOnBlanksAndCommas) {
  std::vector<std::string> words{"old"};
  // Runs of separators give no empty words: the double comma between a and b yields nothing, and
  // the carriage return and line feed count as blanks.
  SplitWords(" a,,b\t c\r\n,", words);
  EXPECT_EQ(words, (std::vector<std::string>{"a", "b", "c"}));
  SplitWords(",, ,", words);
  EXPECT_TRUE(words.empty());
}

TEST(WorldText, NumberReader) {
  struct Case {
    const char* text;
    bool ok;
    float value;
  };
  // A percent sign divides by a hundred. Too large fails, as 4e39 is past the float range, but too
  // small is accepted as zero, as with 1e-99999999.
  const Case cases[] = {
      {"1e2", true, 100.0f},  {"+.5", true, 0.5f},   {"12%", true, 0.12f}, {"-0", true, 0.0f},
      {" 5. ", true, 5.0f},   {"-2.5E-1", true, -0.25f}, {"50%", true, 0.5f},
      {"1e", false, 0},       {"1.2.3", false, 0},   {"4e39", false, 0},   {"", false, 0},
      {"  ", false, 0},       {"+", false, 0},       {".", false, 0},      {"1x", false, 0},
      {"1e99999999999", false, 0}, {"1e-99999999", true, 0.0f}, {"%", false, 0},
  };
  for (const Case& c : cases) {
    // The preset 7 must survive a refusal, so callers can keep their default in the variable.
    float value = 7.0f;
    EXPECT_EQ(ParseNumberText(c.text, value), c.ok) << c.text;
    EXPECT_FLOAT_EQ(value, c.ok ? c.value : 7.0f) << c.text;
  }
}

TEST(WorldText, IntReader) {
  struct Case {
    const char* text;
    bool ok;
    std::int32_t value;
  };
  // The reader refuses -2147483648 although the type could hold it; the positive limit passes.
  const Case cases[] = {
      {" -12 ", true, -12},  {"+7", true, 7},          {"2147483647", true, 2147483647},
      {"2147483648", false, 0}, {"-2147483648", false, 0}, {"99999999999999999999", false, 0},
      {"", false, 0},        {"-", false, 0},          {"1.0", false, 0}, {"1 2", false, 0},
  };
  for (const Case& c : cases) {
    std::int32_t value = 5;
    EXPECT_EQ(ParseIntText(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : 5) << c.text;
  }
}

TEST(WorldText, CutLineComment) {
  // The cut is at the first double slash and keeps the blank before it.
  EXPECT_EQ(CutLineComment("moveto 1 2 // note // more"), "moveto 1 2 ");
  EXPECT_EQ(CutLineComment("a/b/c"), "a/b/c");
  EXPECT_EQ(CutLineComment("/"), "/");
  EXPECT_EQ(CutLineComment("//"), "");
}

}  // namespace
}  // namespace torvex
