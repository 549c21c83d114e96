// The free-mode objects' property names and the sprite command text: its
// pieces, signs, numbers and messages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/game2d/sprites/sprite_commands.h"

namespace torvex {
namespace {

// Command text is cut at semicolons into name, sign and number, and the tables here fix both the
// parsed commands and the exact error text. ParseSpriteCommands returns true as soon as one piece
// gave a command, so a call can succeed and still report errors for other pieces, joined by " / ".
// The number reader and the name lookup are also tested alone, and both leave their output
// untouched on failure. Command properties are small codes, such as 0 for x and 7 for rgb.
TEST(SpriteCommands, PiecesSignsAndMessages) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<SpriteCommand> commands;
    const char* errors;
  };
  const Case cases[] = {
      {"x=10;y=20;", true, {{0, 10, false}, {1, 20, false}}, ""},
      {";;", false, {}, ""},
      {"SCALE = 2", true, {{2, 2, false}}, ""},
      {"alpha-=0.25", true, {{6, -0.25f, true}}, ""},
      {"x += 5", true, {{0, 5, true}}, ""},
      {"x+ =5", false, {}, "動かせない名前です: x+"},
      {"rgb=#ff8040", true, {{7, 16744512, false}}, ""},
      {"rgb=0xFF8040", true, {{7, 16744512, false}}, ""},
      {"text=hello", false, {}, "動かせない名前です: text"},
      {"=5", false, {}, "\"=\" がありません: =5"},
      {"x=1e2", true, {{0, 100, false}}, ""},
      {"x=12px", false, {}, "数ではありません: x=12px"},
      {"x=5; bad=1; y=6", true, {{0, 5, false}, {1, 6, false}}, "動かせない名前です: bad"},
      {"x=1;x=2", true, {{0, 1, false}, {0, 2, false}}, ""},
      {"=1;visible=1;x=abc;y", false, {},
       "\"=\" がありません: =1 / 動かせない名前です: visible / 数ではありません: x=abc / \"=\" がありません: y"},
  };
  for (const Case& c : cases) {
    std::vector<SpriteCommand> commands = {{9, 9, true}};
    std::string errors = "stale";
    EXPECT_EQ(ParseSpriteCommands(c.text, commands, errors), c.ok) << c.text;
    EXPECT_EQ(errors, c.errors) << c.text;
    ASSERT_EQ(commands.size(), c.commands.size()) << c.text;
    for (std::size_t i = 0; i < commands.size(); ++i) {
      EXPECT_EQ(commands[i].property, c.commands[i].property) << c.text;
      EXPECT_EQ(commands[i].value, c.commands[i].value) << c.text;
      EXPECT_EQ(commands[i].relative, c.commands[i].relative) << c.text;
    }
  }
}

TEST(SpriteCommands, CommandNumbers) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  // After # or 0x the rest is read as a whole hexadecimal number of at most 32 bits, so #-1 wraps
  // to 4294967295 and 0x1p4 fails on its p. With a minus in front, -0x1p4 no longer starts with
  // that prefix and is read as a floating-point number: -1 times 2 to the 4th, -16.
  const Case cases[] = {
      {" #ff ", true, 255},        {"0X10", true, 16},          {"#-1", true, 4294967295.0},
      {"#FFFFFFFF", true, 4294967295.0}, {"#", false, 0},       {"#123456789", false, 0},
      {"#12g", false, 0},          {"0x", false, 0},            {"-2.5", true, -2.5},
      {"1e3", true, 1000},         {"0x1p4", false, 0}, {"-0x1p4", true, -16},         {"12px", false, 0},
      {"", false, 0},              {" \t", false, 0},           {"1,5", false, 0},
  };
  for (const Case& c : cases) {
    // A start value that none of the cases yields, so a failed read that still wrote something
    // would show.
    double value = -7;
    EXPECT_EQ(ParseCommandNumber(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : -7) << c.text;
  }
  double value = 0;
  EXPECT_TRUE(ParseCommandNumber("inf", value));
  EXPECT_TRUE(std::isinf(value));
  EXPECT_TRUE(ParseCommandNumber("nan", value)) << "the reader takes it; the store refuses it";
}

TEST(SpriteCommands, PropertyNames) {
  std::int32_t code = -1;
  // Case and surrounding white space, line ends included, do not matter, but the name must be
  // complete: "pivot" alone is refused below.
  EXPECT_TRUE(ParseObjectProperty(" PivotY\r\n", code));
  EXPECT_EQ(code, 19);
  EXPECT_TRUE(ParseObjectProperty("hit", code));
  EXPECT_EQ(code, 15);
  code = 3;
  for (const char* bad : {"", "colour", "x y", "pivot"}) EXPECT_FALSE(ParseObjectProperty(bad, code)) << bad;
  EXPECT_EQ(code, 3);
  // 9 is the last code that can be animated, so the checks sit on both sides of that limit and
  // below zero.
  EXPECT_TRUE(IsAnimatableProperty(9));
  EXPECT_FALSE(IsAnimatableProperty(10));
  EXPECT_FALSE(IsAnimatableProperty(-1));
}

}  // namespace
}  // namespace torvex
