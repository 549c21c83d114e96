// Hostile input ends in an error or a neutral value, never in a crash or hang.
#include <gtest/gtest.h>

#include "runtime/script/script_builtins.h"
#include "script_test_util.h"

namespace torvex {
namespace {

using test::RunScript;

TEST(ScriptHostile, RegexOnLongText) {
  auto run = RunScript(
      "s = 'ab'.repeat(10000); s = s + s + s + s + s; x = s.length;"
      "a = /(a|b)*/.test(s); b = s.replace(/(a|b)*$/, 'z').length; c = s.split(/(a|b)*c/).length;"
      "i = s.search(/(a|b)*x/);");
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_EQ(run.Var("x"), "100000");
  // Either a match or the neutral answer of a failed match: never a crash.
  EXPECT_TRUE(run.Var("a") == "true" || run.Var("a") == "false");
  EXPECT_TRUE(run.Var("i") == "-1");
}

TEST(ScriptHostile, DeepJson) {
  std::string deep(100000, '[');
  bool too_deep = false;
  EXPECT_EQ(JsonParse(deep, &too_deep).tag, ValueTag::Undefined);
  EXPECT_TRUE(too_deep);
  auto run = RunScript("x = JSON.parse('[[[1]]]'); r = JSON.parse('" + deep + "');");
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.Var("x"), "[[[1]]]");
  EXPECT_EQ(run.Var("r"), "undefined");
  EXPECT_EQ(run.output, "[Line 1] JSON nesting too deep (limit 1000)\n");
  std::string fine(900, '[');
  EXPECT_EQ(JsonParse(fine + std::string(900, ']'), &too_deep).tag, ValueTag::Array);
  EXPECT_FALSE(too_deep);
}

TEST(ScriptHostile, DeepValuesAreRefused) {
  auto run = RunScript("a = []; for (i = 0; i < 100000; i++) a = [a];");
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.error, "Value nesting too deep");
  run = RunScript("a = []; for (i = 0; i < 5000; i++) { b = []; b.push(a); a = b; }");
  EXPECT_EQ(run.error, "Value nesting too deep");
  run = RunScript("r = 0; a = []; try { for (i = 0; i < 5000; i++) a = {k: a}; } catch (e) { r = e; }");
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.Var("r"), "\"Value nesting too deep\"");
}

TEST(ScriptHostile, DeepRecursion) {
  auto run = RunScript("function f(n) { return f(n + 1) + 1; } f(0);");
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(run.error, "Call nesting too deep (limit 1000)");
  run = RunScript("r = 0; g = n => g(n + 1); try { g(0); } catch (e) { r = e; } x = 'goes on';");
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.Var("r"), "\"Call nesting too deep (limit 1000)\"");
  EXPECT_EQ(run.Var("x"), "\"goes on\"");
  run = RunScript("function f(n) { if (n == 0) return 0; return f(n - 1) + 1; } r = f(500);");
  EXPECT_EQ(run.Var("r"), "500");
  run = RunScript("function c(a, b) { return [1, 2].sort('c'); } r = [2, 1].sort('c');");
  EXPECT_EQ(run.error, "Call nesting too deep (limit 1000)");
}

TEST(ScriptHostile, HugeStrings) {
  auto run = RunScript("r = 0; try { r = 'a'.padStart(2147483647, 'xy'); } catch (e) { r = e; }");
  EXPECT_EQ(run.Var("r"), "\"String too long\"");
}

}  // namespace
}  // namespace torvex
