/*
 * Checks the emote text helpers with fixed inputs: a line is split into arguments, and numbers,
 * colours and layer names are read from single texts. The number and colour tables compare the
 * value only where the input is accepted. The tests share no state, so their order does not
 * matter.
 */
#include "runtime/effects/emotes/emote_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvex::emote {
namespace {

using Items = std::vector<std::string>;

// A quote does not start a new item, so a"b c"d stays one, and an unclosed quote runs to the end
// of the line.
TEST(EmoteText, TokenizeSplitsOutsideQuotesAndKeepsQuotedEmptyItems) {
  EXPECT_EQ(TokenizeEmoteArgs("heart text=\"a b\""), (Items{"heart", "text=a b"}));
  EXPECT_EQ(TokenizeEmoteArgs("\"\""), (Items{""}));
  EXPECT_EQ(TokenizeEmoteArgs("  a \t\t b  "), (Items{"a", "b"}));
  EXPECT_EQ(TokenizeEmoteArgs("a\"b c\"d"), (Items{"ab cd"}));
  EXPECT_EQ(TokenizeEmoteArgs("x \"open end"), (Items{"x", "open end"}));
  EXPECT_TRUE(TokenizeEmoteArgs("").empty());
  std::string seventy;
  for (int i = 0; i < 70; ++i) seventy += "w" + std::to_string(i) + " ";
  const Items cut = TokenizeEmoteArgs(seventy);
  ASSERT_EQ(cut.size(), 64u);
  // Items past the 64th are dropped without an error, so w64 to w69 are lost.
  EXPECT_EQ(cut.back(), "w63");
}

TEST(EmoteText, NumbersMustBeWholeFiniteAndShort) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // The whole text must be used up, which is why 12px and 1 2 fail; 1e400 is too large for a
  // double.
  const Case cases[] = {
      {"12", true, 12},       {"-3.5", true, -3.5},  {"1e3", true, 1000},  {"0x10", true, 16},
      {" \t7\n", true, 7},    {"", false, 0},        {"   ", false, 0},     {"12px", false, 0},
      {"inf", false, 0},      {"nan", false, 0},     {"1e400", false, 0},  {"1 2", false, 0},
      {"000000000000000000000000000000001", false, 0},  // 33 characters
      {"00000000000000000000000000000001", true, 1},    // 32 characters
  };
  for (const Case& c : cases) {
    double value = -99;
    EXPECT_EQ(ParseEmoteNumber(c.text, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
  }
}

TEST(EmoteText, ColoursTakeAPrefixAndSixOrEightDigits) {
  struct Case {
    const char* text;
    bool ok;
    std::uint32_t argb;
  };
  // Six digits get full alpha. All zeros with eight digits come back as 1, so an accepted colour
  // here is never 0.
  const Case cases[] = {
      {"#FF0000", true, 0xFFFF0000u}, {"0x80FF0000", true, 0x80FF0000u}, {" #00000000 ", true, 0x00000001u},
      {"#ff00aa", true, 0xFFFF00AAu}, {"0X000000", true, 0xFF000000u},   {"#FFF", false, 0},
      {"FF0000", false, 0},           {"#GG0000", false, 0},             {"0x", false, 0},
      {"#FF00000", false, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t argb = 7;
    EXPECT_EQ(ParseEmoteColor(c.text, &argb), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(argb, c.argb) << c.text;
    }
  }
}

TEST(EmoteText, LayerNames) {
  EXPECT_EQ(ParseEmoteLayer(" Message "), 2);
  EXPECT_EQ(ParseEmoteLayer("stand"), 0);
  EXPECT_EQ(ParseEmoteLayer("UNDER"), 1);
  EXPECT_EQ(ParseEmoteLayer("middle"), -1);
  EXPECT_EQ(ParseEmoteLayer(""), -1);
  EXPECT_EQ(TrimAscii("\v\f x \r\n"), "x");
}

}  // namespace
}  // namespace torvex::emote
