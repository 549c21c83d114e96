// The strict JSON reader: values, escapes, sorted members, the position and
// message of each refusal, the integer readings, and the limits on nesting
// and values that keep game data from exhausting the stack or memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/json_parser.h"

namespace torvex::testing {
namespace {

// Parses JSON texts and checks the resulting tree, or the message and byte position of the
// refusal. A helper parses into a fresh result, while the tests of what a refusal leaves behind
// build the parser themselves and hand it a value already filled. The limit tests take their sizes
// from the parser's constants, but the expected messages spell out 64 and 1048576, so changing a
// constant means changing those texts too.
struct ParseResult {
  bool ok = false;
  JsonValue value;
  std::string error;
};

ParseResult ParseJsonText(std::string_view text) {
  ParseResult r;
  JsonParser parser{text.data(), text.size()};
  r.ok = parser.Parse(r.value);
  r.error = parser.error;
  return r;
}

TEST(JsonParser, ReadsEveryKindAndSortsMembers) {
  const ParseResult r = ParseJsonText(
      "\xEF\xBB\xBF { \"b\": [1, -2.5e1, \"x\\u00e9\\ud83d\\ude00\\u0000\"], \"a\": {\"t\": true},"
      " \"n\": null, \"\xE6\x97\xA5\": \"\xE6\x9C\xAC\" } ");
  ASSERT_TRUE(r.ok) << r.error;
  const JsonValue& v = r.value;
  ASSERT_TRUE(v.IsObject());
  EXPECT_EQ(v.Count(), 4u);
  EXPECT_EQ(v.Find("b").At(1).AsNumber(0.0), -25.0);
  EXPECT_EQ(v.Find("b").At(2).AsString(), std::string("x\xC3\xA9\xF0\x9F\x98\x80", 7) + std::string(1, '\0'));
  EXPECT_TRUE(v.Find("a").Find("t").AsBool());
  EXPECT_EQ(v.Find("\xE6\x97\xA5").AsString(), "\xE6\x9C\xAC");
  // Find gives null for a missing member too, so Contains is what shows that n is present.
  EXPECT_TRUE(v.Contains("n"));
  EXPECT_TRUE(v.Find("n").IsNull());
  // Walking an object yields its keys by byte order (0xE6 after ASCII).
  std::string order;
  for (const auto& [key, value] : v.members) order += key + ",";
  EXPECT_EQ(order, "a,b,n,\xE6\x97\xA5,");

  // A repeated key keeps its last value at the key's sorted place.
  const ParseResult dup = ParseJsonText(R"({"b": 1, "a": 2, "b": 3})");
  ASSERT_TRUE(dup.ok) << dup.error;
  ASSERT_EQ(dup.value.Count(), 2u);
  EXPECT_EQ(dup.value.members.begin()->first, "a");
  EXPECT_EQ(dup.value.members.begin()->second.AsNumber(0.0), 2.0);
  EXPECT_EQ(dup.value.Find("b").AsNumber(0.0), 3.0);

  // Two spaces, a mark and an empty object.
  const ParseResult marked = ParseJsonText("  \xEF\xBB\xBF{}");
  ASSERT_TRUE(marked.ok) << marked.error;
  EXPECT_TRUE(marked.value.IsObject());
  EXPECT_EQ(marked.value.Count(), 0u);
}

TEST(JsonParser, LookupsOnTheWrongKindGiveTheSharedDefaults) {
  const ParseResult r = ParseJsonText(R"({"list": [1], "n": 2.5, "s": "x"})");
  ASSERT_TRUE(r.ok) << r.error;
  const JsonValue& v = r.value;
  // Comparing addresses shows that a failed lookup returns one shared null, not a new value, so a
  // chain of misses still has an object to call.
  EXPECT_EQ(&v.Find("list").Find("x"), &JsonValue::NullValue());
  EXPECT_EQ(&v.At(0), &JsonValue::NullValue());
  EXPECT_EQ(&v.Find("list").At(1), &JsonValue::NullValue());
  // The largest index: a bound check that adds 1 to it would wrap to 0 and let it through.
  EXPECT_EQ(&v.Find("list").At(static_cast<std::size_t>(-1)), &JsonValue::NullValue());
  EXPECT_EQ(&v.Find("zzz").Find("deeper").At(3), &JsonValue::NullValue());
  EXPECT_FALSE(v.Contains("zzz"));
  EXPECT_FALSE(v.Find("list").Contains("0"));
  EXPECT_EQ(&v.Find("n").AsString(), &JsonValue::NullValue().AsString());
  EXPECT_EQ(v.Find("s").Count(), 0u);
  // AsNumber and AsInt return the caller's fallback on the wrong kind. AsInt64 and AsBool take
  // none and give 0 and false.
  EXPECT_EQ(v.Find("s").AsNumber(-7.0), -7.0);
  EXPECT_EQ(v.Find("s").AsInt(9), 9);
  EXPECT_EQ(v.Find("s").AsInt64(), 0);
  EXPECT_FALSE(v.Find("n").AsBool());
}

TEST(JsonParser, IntegerReadingsTruncateAndMarkTheOutOfRange) {
  struct Case {
    const char* text;
    // The smallest int32 marks a number out of range, but it is also a legal reading, so the
    // result alone does not tell the two apart.
    std::int32_t as_int;
    std::int64_t as_int64;
  } cases[] = {
      {"3.9", 3, 3},
      {"-3.9", -3, -3},
      {"2147483647", 2147483647, 2147483647},
      {"-2147483648.5", -2147483647 - 1, -2147483648LL},
      {"2147483648", -2147483647 - 1, 2147483648LL},
      {"1e10", -2147483647 - 1, 10000000000LL},
      {"-9223372036854775808", -2147483647 - 1, INT64_MIN},
      {"9223372036854775808", -2147483647 - 1, INT64_MIN},
      {"1e999", -2147483647 - 1, INT64_MIN},
      {"-1e999", -2147483647 - 1, INT64_MIN},
  };
  // Fractions are cut toward zero. 9223372036854775808 is 2^63, one past the largest int64, while
  // its negative fits exactly; 1e999 becomes infinity and gets the marker.
  for (const Case& c : cases) {
    const ParseResult r = ParseJsonText(c.text);
    ASSERT_TRUE(r.ok) << c.text << ": " << r.error;
    EXPECT_EQ(r.value.AsInt(0), c.as_int) << c.text;
    EXPECT_EQ(r.value.AsInt64(), c.as_int64) << c.text;
  }
  // Beyond the double range: infinities or zero, without an error.
  EXPECT_EQ(ParseJsonText("-1e400").value.AsNumber(0.0), -HUGE_VAL);
  EXPECT_EQ(ParseJsonText("0.00001e-400").value.AsNumber(1.0), 0.0);
  // -0.0 compares equal to 0.0, so the sign needs its own test.
  EXPECT_TRUE(std::signbit(ParseJsonText("-1e-400").value.AsNumber(1.0)));
}

TEST(JsonParser, EscapesAndSurrogates) {
  struct Case {
    const char* text;
    std::string_view bytes;
  } cases[] = {
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
      {R"("\uD83Dx")", "\xEF\xBF\xBDx"},
      {R"("\uD83D\u0041")", "\xEF\xBF\xBD\x41"},
      {R"("\uD83D\n")", "\xEF\xBF\xBD\n"},
      {R"("\uDC00")", "\xEF\xBF\xBD"},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {"\"\x7F\xFF\"", "\x7F\xFF"},
  };
  for (const Case& c : cases) {
    const ParseResult r = ParseJsonText(c.text);
    ASSERT_TRUE(r.ok) << c.text << ": " << r.error;
    EXPECT_EQ(r.value.AsString(), c.bytes) << c.text;
  }
}

TEST(JsonParser, RefusalsNameTheirPositionAndLeaveTheOutputAlone) {
  struct Case {
    std::string_view text;
    std::uint64_t position;
    const char* message;
  } cases[] = {
      {"", 0, "値が来るはずの所で終わっている"},
      {"\xEF\xBB\xBF", 3, "値が来るはずの所で終わっている"},
      {"[1,]", 3, "値の始まりではない文字"},
      {"{\"a\":1,}", 7, "名前は \" で始まるはず"},
      {"01", 1, "末尾に余分な文字がある"},
      {"-", 1, "数の整数部が無い"},
      {"1.", 2, "小数点のあとに数が無い"},
      {"1e+", 3, "指数部に数が無い"},
      {"+1", 0, "値の始まりではない文字"},
      {".5", 0, "値の始まりではない文字"},
      {"tru", 0, "true / false / null の綴りが違う"},
      {"nulll", 4, "末尾に余分な文字がある"},
      {"[truex]", 5, "配列の中で , か ] が来るはずの所"},
      {"\"a\tb\"", 2, "文字列の中に制御文字がある"},
      {"\"\\x\"", 3, "使えない逆斜線の並び"},
      {"\"\\u12G4\"", 6, "\\u のあとが 16 進でない"},
      {"\"\\u12", 3, "\\u のあとが 4 桁に足りない"},
      {"\"\\uD83D\\u12", 9, "\\u のあとが 4 桁に足りない"},
      {"\"\\", 2, "逆斜線のあとに文字が無い"},
      {"\"open", 5, "文字列が閉じていない"},
      {"[1 ", 3, "配列が閉じていない"},
      {"[1 2]", 3, "配列の中で , か ] が来るはずの所"},
      {"{\"a\":1 ", 7, "object が閉じていない"},
      {"{ ", 2, "object が閉じていない"},
      {"{\"a\" 1}", 5, "名前のあとに : が無い"},
      {"{\"a\"", 4, "名前のあとに : が無い"},
      {"{\"a\":1 \"b\":2}", 7, "object の中で , か } が来るはずの所"},
      {"{1: 2}", 1, "名前は \" で始まるはず"},
      {"'a'", 0, "値の始まりではない文字"},
      {"[1] 2", 4, "末尾に余分な文字がある"},
      {"{} {}", 3, "末尾に余分な文字がある"},
      {"1 \xEF\xBB\xBF", 2, "末尾に余分な文字がある"},
      {"\x0C 1", 0, "値の始まりではない文字"},
      {std::string_view("[0\0]", 4), 2, "配列の中で , か ] が来るはずの所"},
  };
  for (const Case& c : cases) {
    ParseResult r;
    JsonParser keep{"[7]", 3};
    // Fills the output first, so the 7 read back at the end of the loop shows that the refusal did
    // not overwrite it.
    ASSERT_TRUE(keep.Parse(r.value));
    JsonParser parser{c.text.data(), c.text.size()};
    EXPECT_FALSE(parser.Parse(r.value)) << c.text;
    EXPECT_FALSE(parser.ok) << c.text;
    EXPECT_EQ(parser.error, "位置 " + std::to_string(c.position) + ": " + c.message) << c.text;
    EXPECT_EQ(r.value.At(0).AsNumber(0.0), 7.0) << c.text;
  }
}

TEST(JsonParser, LimitsNesting) {
  // The first 64 brackets take offsets 0 to 63, so the one too many stands at 64.
  const int depth = JsonParser::kMaxDepth;
  const ParseResult fits = ParseJsonText(std::string(depth, '[') + std::string(depth, ']'));
  EXPECT_TRUE(fits.ok) << fits.error;
  const ParseResult deep = ParseJsonText(std::string(depth + 1, '[') + std::string(depth + 1, ']'));
  EXPECT_FALSE(deep.ok);
  EXPECT_EQ(deep.error, "位置 64: 入れ子が深すぎる");
  // The innermost of 64 containers must be empty: a number there is too deep as well.
  const ParseResult scalar = ParseJsonText(std::string(depth, '[') + "1" + std::string(depth, ']'));
  EXPECT_EQ(scalar.error, "位置 64: 入れ子が深すぎる");
  // Far deeper input fails the same way instead of exhausting the stack.
  EXPECT_EQ(ParseJsonText(std::string(1000000, '{') ).error, "位置 1: 名前は \" で始まるはず");
  EXPECT_EQ(ParseJsonText(std::string(1000000, '[')).error, "位置 64: 入れ子が深すぎる");
}

TEST(JsonParser, LimitsTheValuesOneDocumentBuilds) {
  // The root array counts as one value, each element as one more.
  auto zeros = [](std::size_t count) {
    std::string text = "[0";
    for (std::size_t i = 1; i < count; ++i) text += ",0";
    return text + "]";
  };
  // One element fewer than the limit, plus the root, meets it exactly: 1048575 + 1.
  ParseResult r = ParseJsonText(zeros(JsonParser::kMaxValues - 1));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value.Count(), JsonParser::kMaxValues - 1);
  const std::string over = zeros(JsonParser::kMaxValues);
  JsonParser parser{over.data(), over.size()};
  EXPECT_FALSE(parser.Parse(r.value));
  // The last zero is the value too many, just before the closing bracket: in [0,0,0], 7 bytes
  // long, that is offset 5.
  EXPECT_EQ(parser.error, "位置 " + std::to_string(over.size() - 2) + ": 値が多すぎる (1048576 個まで)");
  EXPECT_EQ(r.value.Count(), JsonParser::kMaxValues - 1);  // left as it was
  // Members' values and nested containers count the same.
  std::string members = "{";
  // Each member adds two values, the outer array and the inner one, so 524288 members make 1048576
  // and the root goes one over.
  for (std::size_t i = 0; i < JsonParser::kMaxValues / 2; ++i) members += "\"k" + std::to_string(i) + "\":[[]],";
  members += "\"last\":1}";
  EXPECT_NE(ParseJsonText(members).error.find("値が多すぎる"), std::string::npos);
}

}  // namespace
}  // namespace torvex::testing
