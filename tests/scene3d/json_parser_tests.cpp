// The strict JSON reader: values, escapes, refusals and the limits on
// nesting and size that keep game data from exhausting the stack or memory.
#include <gtest/gtest.h>

#include <string>

#include "runtime/core/json_parser.h"

namespace torvex::testing {
namespace {

TEST(JsonParser, ReadsEveryKindAndKeepsMemberOrder) {
  JsonValue v;
  std::string error;
  ASSERT_TRUE(JsonParser::Parse("\xEF\xBB\xBF { \"b\": [1, -2.5e1, \"x\\u00e9\\ud83d\\ude00\"], \"a\": {\"t\": true},"
                                " \"n\": null } ",
                                &v, &error))
      << error;
  ASSERT_TRUE(v.IsObject());
  EXPECT_EQ(v.Size(), 3u);
  EXPECT_EQ(v.Find("b").At(1).AsNumber(), -25.0);
  EXPECT_EQ(v.Find("b").At(2).AsString(), "x\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_TRUE(v.Find("a").Find("t").AsBool());
  EXPECT_TRUE(v.Has("n"));
  EXPECT_TRUE(v.Find("n").IsNull());
  // Absent members, out-of-range elements and lookups on the wrong kind are null.
  EXPECT_TRUE(v.Find("zzz").IsNull());
  EXPECT_FALSE(v.Has("zzz"));
  EXPECT_TRUE(v.Find("b").At(3).IsNull());
  EXPECT_TRUE(v.Find("b").Find("x").IsNull());
  EXPECT_TRUE(v.At(0).IsNull());
  EXPECT_EQ(v.Find("b").AsString(), "");
}

TEST(JsonParser, RefusesMalformedTextAndLeavesTheOutputAlone) {
  const char* cases[] = {
      "",          "{",           "{\"a\" 1}",   "[1,]",        "{\"a\":1,}", "01",    "1.",    "-",
      "tru",       "\"open",      "\"a\tb\"",    "\"\\x\"",     "[1] 2",      "{} {}", "nul",   "'a'",
      "\"\\u12\"", "[1 2]",       "{1: 2}",
  };
  for (const char* text : cases) {
    JsonValue v;
    ASSERT_TRUE(JsonParser::Parse("[7]", &v, nullptr));
    std::string error;
    EXPECT_FALSE(JsonParser::Parse(text, &v, &error)) << text;
    EXPECT_NE(error.find("at offset"), std::string::npos) << text << ": " << error;
    EXPECT_EQ(v.At(0).AsNumber(), 7.0) << text;
  }
}

TEST(JsonParser, LimitsNestingAndSize) {
  JsonValue v;
  std::string error;
  const int depth = JsonParser::kMaxDepth;
  EXPECT_TRUE(JsonParser::Parse(std::string(depth, '[') + std::string(depth, ']'), &v, &error)) << error;
  EXPECT_FALSE(JsonParser::Parse(std::string(depth + 1, '[') + std::string(depth + 1, ']'), &v, &error));
  EXPECT_NE(error.find("nesting deeper than 64"), std::string::npos) << error;
  // Far deeper input fails the same way instead of exhausting the stack.
  EXPECT_FALSE(JsonParser::Parse(std::string(1000000, '['), &v, &error));

  std::string big(JsonParser::kMaxTextBytes + 1, ' ');
  big[0] = '1';
  EXPECT_FALSE(JsonParser::Parse(big, &v, &error));
  EXPECT_NE(error.find("too large"), std::string::npos) << error;
}

TEST(JsonParser, LimitsTheValuesOneDocumentBuilds) {
  // The root array counts as one value, each element as one more.
  auto zeros = [](std::size_t count) {
    std::string text = "[0";
    for (std::size_t i = 1; i < count; ++i) text += ",0";
    return text + "]";
  };
  JsonValue v;
  std::string error;
  ASSERT_TRUE(JsonParser::Parse(zeros(JsonParser::kMaxValues - 1), &v, &error)) << error;
  EXPECT_EQ(v.Size(), JsonParser::kMaxValues - 1);
  const std::string over = zeros(JsonParser::kMaxValues);
  EXPECT_FALSE(JsonParser::Parse(over, &v, &error));
  EXPECT_EQ(error, "more than 1048576 values in one document at offset " + std::to_string(over.size() - 2));
  EXPECT_EQ(v.Size(), JsonParser::kMaxValues - 1);  // left as it was
  // Members' values and nested containers count the same.
  std::string members = "{";
  for (std::size_t i = 0; i < JsonParser::kMaxValues / 2; ++i) members += "\"k\":[[]],";
  members += "\"last\":1}";
  EXPECT_FALSE(JsonParser::Parse(members, &v, &error));
  EXPECT_NE(error.find("more than 1048576 values"), std::string::npos) << error;
}

}  // namespace
}  // namespace torvex::testing
