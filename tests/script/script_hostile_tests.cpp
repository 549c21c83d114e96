// Hostile input ends in an error or a neutral value, never in a crash or hang.
#include <gtest/gtest.h>

#include "platform/debug_output.h"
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

TEST(ScriptHostile, DeepValuesGiveUndefined) {
  DebugCapture log;
  // a ends 1000 deep; every operation that would nest it once more gives
  // undefined, logs, and the run goes on.
  auto run = RunScript(
      "a = []; o = 0; for (i = 0; i < 5000; i++) { q = [a]; if (typeof q == 'undefined') break;"
      "  if (i == 998) o = {k: a}; a = q; }"
      "b = {k: a}; c = []; c.push(1, a); d = [1].concat(o); f = [1].map(v => a);"
      "g = [2]; g.unshift(a); g.splice(0, 0, a); x = c.length + g.length;"
      "r = 0; s = 0; try { s = [[a]]; } catch (e) { r = e; } t = [1].concat(a).length;");
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_EQ(run.Var("i"), "999");
  for (const char* name : {"b", "d", "f"}) EXPECT_EQ(run.Var(name), "undefined") << name;
  EXPECT_EQ(run.Var("x"), "1");  // c and g unchanged
  EXPECT_EQ(run.Var("s"), "[undefined]");
  EXPECT_EQ(run.Var("r"), "0");
  EXPECT_EQ(run.Var("t"), "2");  // the elements of an array argument fit
  EXPECT_TRUE(log.Contains("[TScript] Value nesting too deep (limit 1000)"));
  // Parsed JSON within the limit passes; one level more is refused.
  std::string json = std::string(999, '[') + std::string(999, ']');
  EXPECT_EQ(JsonParse(json).Depth(), 999u);
  run = RunScript("a = JSON.parse('" + std::string(1000, '[') + std::string(1000, ']') +
                  "'); b = [a]; c = JSON.parse('" + std::string(1001, '[') + std::string(1001, ']') + "');");
  EXPECT_TRUE(run.ok) << run.error;
  EXPECT_EQ(run.Var("b"), "undefined");
  EXPECT_EQ(run.Var("c"), "undefined");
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
