/*
 * Checks how script text splits into calls and how argument text converts to numbers and booleans.
 * The parser cases run whole scripts through Parse and read its calls, errors and line numbers;
 * the conversion cases fill a ScriptArg directly through Arg.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/scenario/simple_script_parse.h"

namespace torvex {
namespace {

using SimpleScript::Parse;

ScriptArg Arg(const char* text) {
  ScriptArg arg;
  arg.text = text;
  return arg;
}

TEST(StatementParser, LinesObjectsAndContinuations) {
  auto r = Parse("\n\na(1,\n2)\n\n\n      System.setTitle(\"t\")\n");
  ASSERT_TRUE(r.errors.empty());
  ASSERT_EQ(r.calls.size(), 2u);
  EXPECT_EQ(r.calls[0].line, 3u);
  ASSERT_EQ(r.calls[0].args.size(), 2u);
  EXPECT_EQ(r.calls[0].args[1].text, "2");
  EXPECT_EQ(r.calls[1].line, 7u);
  EXPECT_EQ(r.calls[1].object, "System");
  EXPECT_EQ(r.calls[1].method, "setTitle");
  // The script text here is "a\qb\\": an unknown escape loses its backslash, a doubled one leaves
  // one.
  EXPECT_EQ(Parse("say \"a\\qb\\\\\"").calls.at(0).args.at(0).text, "aqb\\");
}

// A call takes at most kMaxCallArguments arguments in either form; one more
// is the statement's error, and the next statement is read as ever.
TEST(StatementParser, ACallPastTheArgumentLimitIsAnError) {
  const auto ones = [](std::size_t n, const char* separator) {
    std::string words;
    for (std::size_t i = 0; i < n; ++i) words += i == 0 ? "1" : std::string(separator) + "1";
    return words;
  };
  const std::size_t most = SimpleScript::kMaxCallArguments;
  for (const bool call_form : {true, false}) {
    SCOPED_TRACE(call_form ? "call form" : "command form");
    const auto statement = [&](std::size_t n) {
      return call_form ? "a(" + ones(n, ",") + ")\n" : "a " + ones(n, " ") + "\n";
    };
    // The refused statement leaves no partial call, so b follows directly.
    auto r = Parse(statement(most) + statement(most + 1) + "b\n");
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(r.calls[0].args.size(), most);
    EXPECT_EQ(r.calls[1].method, "b");
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].line, 2u);
    EXPECT_EQ(r.errors[0].message, "Too many arguments (at most 4096)");
    EXPECT_FALSE(r.cut);
  }
}

TEST(StatementParser, ArgumentConversions) {
  EXPECT_EQ(Arg("").ToInt(7), 7);
  EXPECT_EQ(Arg("abc").ToInt(7), 7);
  // A number too large for the result gives the fallback, not a clamped value.
  EXPECT_EQ(Arg("99999999999").ToInt(7), 7);
  EXPECT_EQ(Arg("  -5").ToInt(7), -5);
  EXPECT_EQ(Arg("12px").ToInt(7), 12);
  EXPECT_DOUBLE_EQ(Arg("1.5s").ToDouble(0), 1.5);
  EXPECT_DOUBLE_EQ(Arg("x").ToDouble(2.5), 2.5);
  EXPECT_TRUE(Arg("Yes").ToBool(false));
  EXPECT_FALSE(Arg("OFF").ToBool(true));
  EXPECT_FALSE(Arg("0").ToBool(true));
  EXPECT_TRUE(Arg("2").ToBool(false));
  EXPECT_TRUE(Arg("maybe").ToBool(true));
  EXPECT_FALSE(Arg("maybe").ToBool(false));
}

}  // namespace
}  // namespace torvex
