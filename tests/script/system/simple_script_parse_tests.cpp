#include <gtest/gtest.h>

#include "runtime/scenario/simple_script_parse.h"

namespace torvex {
namespace {

using SimpleScript::Parse;

TEST(SimpleScriptParse, CallsKeepOrderLinesAndArguments) {
  auto r = Parse("a(1); b(2)\n\n  Obj.m(\"a;b\", [1, 2], {k: v})\nf(1,\n2)\n");
  ASSERT_TRUE(r.errors.empty());
  ASSERT_EQ(r.calls.size(), 4u);
  EXPECT_EQ(r.calls[0].method, "a");
  EXPECT_EQ(r.calls[1].line, 1u);
  EXPECT_EQ(r.calls[2].object, "Obj");
  EXPECT_EQ(r.calls[2].line, 3u);
  ASSERT_EQ(r.calls[2].args.size(), 3u);
  EXPECT_TRUE(r.calls[2].args[0].quoted);
  EXPECT_EQ(r.calls[2].args[0].text, "a;b");
  EXPECT_EQ(r.calls[2].args[1].text, "[1, 2]");
  EXPECT_EQ(r.calls[2].args[2].text, "{k: v}");
  EXPECT_EQ(r.calls[3].line, 4u);
  ASSERT_EQ(r.calls[3].args.size(), 2u);
  EXPECT_EQ(r.calls[3].args[1].text, "2");
}

TEST(SimpleScriptParse, EscapesCommandsCommentsAndBom) {
  auto r = Parse("\xEF\xBB\xBFmsg(\"x\\\"y\") // c\n/* a\nb */ bg black fade=500\nf(a,,b) trailing");
  ASSERT_TRUE(r.errors.empty());
  ASSERT_EQ(r.calls.size(), 3u);
  EXPECT_EQ(r.calls[0].args[0].text, "x\"y");
  EXPECT_EQ(r.calls[0].args[0].raw, "\"x\\\"y\"");
  EXPECT_EQ(r.calls[1].method, "bg");
  EXPECT_EQ(r.calls[1].line, 3u);
  ASSERT_EQ(r.calls[1].args.size(), 2u);
  EXPECT_EQ(r.calls[1].args[1].text, "fade=500");
  EXPECT_FALSE(r.calls[1].args[1].quoted);
  EXPECT_EQ(r.calls[2].args.size(), 2u);
}

TEST(SimpleScriptParse, ErrorsNameTheStatementAndParsingGoesOn) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"obj.(1)", "Missing method name"},  {"(1)", "Missing callee"},
      {"f(1", "Missing ')' in statement"}, {"say \"open", "Unterminated string literal"},
      {"f(a//b)", "Missing ')' in statement"},
  };
  for (const Case& c : cases) {
    auto r = Parse(std::string("ok(1)\n") + c.text + "\nok(2)");
    ASSERT_EQ(r.errors.size(), 1u) << c.text;
    EXPECT_EQ(r.errors[0].message, c.message) << c.text;
    EXPECT_EQ(r.errors[0].line, 2u) << c.text;
  }
  EXPECT_TRUE(Parse("  // only a comment\n/* and */ ").calls.empty());
}

// A quote left open closes at the end of its line: each such line is one
// error and the lines after it parse as written (two stray quotes once made
// one argument of both lines and swallowed the third).
TEST(SimpleScriptParse, StrayQuoteClosesAtTheEndOfItsLine) {
  auto r = Parse("name \"案内役\nmessage \"閉じない引用\nbg black // \"\nf(\"x, 1)\nok(2)\n");
  ASSERT_EQ(r.errors.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(r.errors[i].message, "Unterminated string literal") << i;
  EXPECT_EQ(r.errors[0].line, 1u);
  EXPECT_EQ(r.errors[1].line, 2u);
  EXPECT_EQ(r.errors[2].message, "Unterminated string literal");
  EXPECT_EQ(r.errors[2].line, 4u) << "a call form whose quote stays open is the same error";
  ASSERT_EQ(r.calls.size(), 2u);
  EXPECT_EQ(r.calls[0].method, "bg");
  EXPECT_EQ(r.calls[0].line, 3u);
  ASSERT_EQ(r.calls[0].args.size(), 1u) << "the comment after a stray quote's line is still a comment";
  EXPECT_EQ(r.calls[1].method, "ok");
  EXPECT_EQ(r.calls[1].line, 5u);
  // A backslash before the line feed does not carry the quote on either.
  auto cut = Parse("say \"C:\\\nok(3)\n");
  ASSERT_EQ(cut.errors.size(), 1u);
  ASSERT_EQ(cut.calls.size(), 1u);
  EXPECT_EQ(cut.calls[0].line, 2u);
}

}  // namespace
}  // namespace torvex
