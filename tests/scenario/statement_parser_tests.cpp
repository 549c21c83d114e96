#include <gtest/gtest.h>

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
  EXPECT_EQ(Parse("say \"a\\qb\\\\\"").calls.at(0).args.at(0).text, "aqb\\");
}

TEST(StatementParser, ArgumentConversions) {
  EXPECT_EQ(Arg("").ToInt(7), 7);
  EXPECT_EQ(Arg("abc").ToInt(7), 7);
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
