// The forgiving JSON reader: the shapes loaders meet in hand-written files.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "plugin/motion/io/json_reader.h"

namespace velmotion {
namespace {

// Parses from position 0 and reports through `end` where the reader stopped, so a test can tell a
// consumed value from one that was rejected in place. Text left over after the value is not
// checked here.
JsonNode Parse(std::string_view text, std::size_t* end = nullptr) {
  std::size_t pos = 0;
  JsonNode node = ParseJsonValue(text, &pos);
  if (end != nullptr) *end = pos;
  return node;
}

TEST(JsonReader, ArraysAcceptMissingAndExtraCommas) {
  const JsonNode a = Parse("[1,,2]");
  // The empty place between the two commas becomes a Null element, so three elements come back. A
  // comma before the closing bracket, as in "[1,]" below, adds none.
  ASSERT_EQ(a.Size(), 3u);
  EXPECT_EQ(a.At(0).AsInt(0), 1);
  EXPECT_EQ(a.At(1).kind, JsonKind::Null);
  EXPECT_EQ(a.At(2).AsInt(0), 2);
  EXPECT_EQ(Parse("[1 2]").Size(), 2u);
  EXPECT_EQ(Parse("[1,]").Size(), 1u);
  EXPECT_EQ(Parse("[1, [2").Size(), 2u);  // unterminated: ends with the text
}

TEST(JsonReader, ObjectsAcceptMissingColonsAndCommasAndKeepTheLastDuplicate) {
  const JsonNode o = Parse(R"({"a" 1 "b": 2, "c": 3, "a": 4,})");
  ASSERT_EQ(o.kind, JsonKind::Object);
  // Four pairs are read but "a" occurs twice, so three members remain and the later value 4
  // replaces 1.
  EXPECT_EQ(o.Size(), 3u);
  EXPECT_EQ(o.Member("a").AsInt(0), 4);
  EXPECT_EQ(o.Member("b").AsInt(0), 2);
  EXPECT_EQ(o.Member("c").AsInt(0), 3);
  // Bytes that are no quoted key are skipped one at a time.
  EXPECT_EQ(Parse(R"({x: 1, "y": true})").Member("y").AsBool(false), true);
}

TEST(JsonReader, LiteralsThatDoNotMatchGiveFalseOrNull) {
  std::size_t end = 0;
  const JsonNode t = Parse("tru", &end);
  EXPECT_EQ(t.kind, JsonKind::Bool);
  EXPECT_FALSE(t.boolean);
  // A literal that fails to match consumes nothing: the position stays at 0.
  EXPECT_EQ(end, 0u);
  const JsonNode a = Parse("[tru]");
  // One element per letter: 't' gives a false Bool without moving on, then 'r' and 'u' each give
  // Null.
  ASSERT_EQ(a.Size(), 3u);
  EXPECT_EQ(a.At(0).kind, JsonKind::Bool);
  EXPECT_EQ(a.At(1).kind, JsonKind::Null);
  EXPECT_EQ(a.At(2).kind, JsonKind::Null);
  EXPECT_TRUE(Parse("true").AsBool(false));
  EXPECT_EQ(Parse("false", &end).kind, JsonKind::Bool);
  EXPECT_EQ(end, 5u);
  EXPECT_EQ(Parse("nul", &end).kind, JsonKind::Null);
  EXPECT_EQ(end, 0u);
  // A byte-order mark starts no value.
  EXPECT_EQ(Parse("\xEF\xBB\xBF{}").kind, JsonKind::Null);
}

TEST(JsonReader, StringEscapes) {
  struct Case {
    const char* json;
    std::string expected;
  };
  const Case cases[] = {
      {R"("\u00e9")", "\xC3\xA9"},
      {R"("\u0041\u07FF\u20AC")", "A\xDF\xBF\xE2\x82\xAC"},
      {R"("\uD83D\uDE00")", "\xED\xA0\xBD\xED\xB8\x80"},  // each half on its own
      {R"("\u12")", "12"},
      {R"("\uzz41")", "A"},  // non-hex digits count as 0
      {R"("a\qb\/\"\\")", "aqb/\"\\"},
      {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
      {"\"open \xE3\x81\x82", "open \xE3\x81\x82"},
      {"\"tail\\", "tail\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const JsonNode s = Parse(c.json);
    ASSERT_EQ(s.kind, JsonKind::String);
    EXPECT_EQ(s.text, c.expected);
  }
}

TEST(JsonReader, NumbersAndConversions) {
  const JsonNode o = Parse(R"({"a": 7.9, "b": -7.9, "c": 4294967295, "d": -2147483648, "e": 1e, "f": -,
                              "g": 2.5e2, "h": 1e400, "s": "2", "i": 1})");
  EXPECT_EQ(o.Member("a").AsInt(0), 7);
  EXPECT_EQ(o.Member("b").AsInt(0), -7);
  // Values outside the int range come back as INT_MIN, for 4294967295 as well as for 1e400 below.
  EXPECT_EQ(o.Member("c").AsInt(0), INT_MIN);
  EXPECT_EQ(o.Member("d").AsInt(0), INT_MIN);
  EXPECT_EQ(o.Member("e").number, 1.0);
  EXPECT_EQ(o.Member("f").kind, JsonKind::Number);
  EXPECT_EQ(o.Member("f").number, 0.0);
  EXPECT_EQ(o.Member("g").AsFloat(0.0f), 250.0f);
  EXPECT_EQ(o.Member("h").AsInt(0), INT_MIN);
  EXPECT_EQ(o.Member("s").AsFloat(1.0f), 1.0f);  // no conversion between kinds
  EXPECT_EQ(o.Member("s").AsInt(5), 5);
  // Number 1 is no Bool, so the fallback decides; trying both fallbacks proves it.
  EXPECT_TRUE(o.Member("i").AsBool(true));
  EXPECT_FALSE(o.Member("i").AsBool(false));
}

TEST(JsonReader, LookupsThatMissReturnTheSharedNullNode) {
  const JsonNode a = Parse("[1]");
  const JsonNode o = Parse(R"({"n": null})");
  // Addresses are compared, not contents: each miss yields the one shared node, so lookups can be
  // chained without null checks.
  EXPECT_EQ(&a.Member("x"), &JsonNode::NullNode());
  EXPECT_EQ(&o.At(0), &JsonNode::NullNode());
  EXPECT_EQ(&a.At(1), &JsonNode::NullNode());
  EXPECT_EQ(&JsonNode::NullNode().Member("x").At(3), &JsonNode::NullNode());
  // Has tells a member that is present but null from one that is missing.
  EXPECT_TRUE(o.Has("n"));
  EXPECT_FALSE(a.Has("n"));
  // An object walked as an array gives one Null per member.
  EXPECT_EQ(o.Size(), 1u);
  const std::string empty;
  // On a miss AsString returns a reference to the caller's own fallback, which must therefore
  // outlive the result.
  EXPECT_EQ(&o.Member("n").AsString(empty), &empty);
}

TEST(JsonReader, DeepNestingReadsAsNullInsteadOfExhaustingTheStack) {
  // Reading 200000 nested arrays by plain recursion could overflow the stack. The outermost node
  // is still an Array, and modest nesting keeps its values.
  const std::string deep(200000, '[');
  const JsonNode n = Parse(deep);
  EXPECT_EQ(n.kind, JsonKind::Array);
  std::string nested = "[[[1]]]";
  EXPECT_EQ(Parse(nested).At(0).At(0).At(0).AsInt(0), 1);
}

}  // namespace
}  // namespace velmotion
