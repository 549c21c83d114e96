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

// A bracket still open where its statement ends keeps the rules (one error,
// no call; a call form that closed its first `(` still parses) and is
// reported with the outermost open bracket, its line and the statement's
// last line; a `)` that closes nothing is noted with its first line.
TEST(SimpleScriptParse, OpenBracketsAndUnmatchedClosesAreReported) {
  struct Case {
    const char* text;
    std::size_t errors;
    std::size_t open_line, last_line;  // of the error, else of the open-bracket note
    char bracket;
  } cases[] = {
      {"ok()\nf(1,\n[2\n\n", 1, 2, 3, '('},
      {"f({a: 1\n}, [2\n)\ng()\n", 0, 2, 4, '['},   // `(` and `{` close, the `[` of line 2 stays
      {"f(1) {\nsay \"x\ng()\n", 1, 1, 2, '{'},     // the stray quote ends the statement at line 2
      {"f(\"(\")\ng('[')\n", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = Parse(c.text);
    ASSERT_EQ(r.errors.size(), c.errors);
    if (c.errors == 1) {
      EXPECT_EQ(r.errors[0].openLine, c.open_line);
      EXPECT_EQ(r.errors[0].lastLine, c.last_line);
      EXPECT_EQ(r.errors[0].bracket, c.bracket);
      EXPECT_TRUE(r.notes.empty());
    } else if (c.bracket != 0) {
      ASSERT_EQ(r.notes.size(), 1u);
      EXPECT_EQ(r.notes[0].kind, SimpleScript::ParseNote::Kind::kOpenBracket);
      EXPECT_EQ(r.notes[0].openLine, c.open_line);
      EXPECT_EQ(r.notes[0].lastLine, c.last_line);
      EXPECT_EQ(r.notes[0].bracket, c.bracket);
    } else {
      EXPECT_TRUE(r.notes.empty());
    }
  }
  auto closes = Parse("f(1))\n// )\ng() )\nh(\")\")");
  ASSERT_EQ(closes.calls.size(), 3u);
  ASSERT_EQ(closes.notes.size(), 1u);
  EXPECT_EQ(closes.notes[0].kind, SimpleScript::ParseNote::Kind::kUnmatchedClose);
  EXPECT_EQ(closes.notes[0].line, 1u);
  EXPECT_EQ(closes.notes[0].count, 2u);
  EXPECT_EQ(SimpleScript::OpenBracketOutcome('(', 4, 6), "4 行目の ( が閉じていないので、行 5–6 は動きません");
  EXPECT_EQ(SimpleScript::OpenBracketOutcome('(', 4, 4), "");
}

}  // namespace
}  // namespace torvex
