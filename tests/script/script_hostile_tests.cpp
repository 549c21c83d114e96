// Hostile input ends in an error or a neutral value, never in a crash or hang.
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/debug_output.h"
#include "runtime/script/script_ast.h"
#include "runtime/script/script_builtins.h"
#include "runtime/script/script_interpreter.h"
#include "runtime/script/script_parser.h"
#include "runtime/script/system_script_engine.h"
#include "script/fuzz/language_run_budget.h"
#include "script_test_util.h"

namespace torvex {
namespace {

using test::RunScript;

// The run fuzz target's budget counts a script's calls as it counts loop
// turns: a branching recursion without loops ends at the same call however
// slowly its host answers (a loaded machine), never at a time.
TEST(ScriptHostile, ARecursionWithoutLoopsEndsAtTheStepBudgetUnderAnyLoad) {
  std::shared_ptr<const StmtList> program;
  std::string error;
  ASSERT_TRUE(ParseScriptText("function f(d) { System.tick(); if (d < 40) { f(d + 1); f(d + 1); } }\nf(0);\n",
                              &program, &error))
      << error;
  const auto run = [&program](bool slow) {
    ScriptInterpreter interpreter;
    interpreter.SetGlobal("System", MakeNamedObject("System"));
    int ticks = 0;
    interpreter.hostCall = [&ticks, slow](const SimpleScript::Call&, std::string&) {
      ++ticks;
      if (slow) std::this_thread::sleep_for(std::chrono::microseconds(20));
      return true;
    };
    std::string output;
    const std::uint32_t steps = testing::RunWithStepBudget(interpreter, *program, &output);
    EXPECT_EQ(interpreter.scopes.FrameCount(), 1u);
    return std::make_pair(steps, ticks);
  };
  const auto quick = run(false);
  const auto slow = run(true);
  EXPECT_EQ(quick.first, testing::kScriptRunStepCap);
  EXPECT_EQ(slow, quick);
  EXPECT_GT(quick.second, 10000);
}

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

// Names a script builds at run time and calls or looks up (a callback or
// a class by name) are not kept: the names of the scripts stay as many as
// their texts hold.
TEST(ScriptHostile, NamesBuiltAtRunTimeAreNotKept) {
  const std::string text =
      "function f1(v) { return v + 1; }\n"
      "x = 0;\n"
      "for (var i = 0; i < 5000; i++) { m = [1].map('f' + (i % 3)); if (m[0] == 2) x++; }\n";
  auto warm = RunScript(text);
  ASSERT_TRUE(warm.ok) << warm.error;
  const std::size_t before = InternedNameCount();
  auto run = RunScript(text);
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_EQ(run.Var("x"), "1667") << "f1 is still found by its built name";
  auto grown = RunScript("for (var i = 0; i < 5000; i++) [1].map('nameless' + i);");
  EXPECT_EQ(InternedNameCount(), before);
}

TEST(ScriptHostile, DeepJson) {
  std::string deep(100000, '[');
  bool too_deep = false;
  EXPECT_EQ(JsonParse(deep, &too_deep).tag, ValueTag::Undefined);
  EXPECT_TRUE(too_deep);
  // The answer stays quiet; the cut is told in the logs, with its line.
  DebugCapture log;
  auto run = RunScript("x = JSON.parse('[[[1]]]');\nr = JSON.parse('" + deep + "');");
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.Var("x"), "[[[1]]]");
  EXPECT_EQ(run.Var("r"), "undefined");
  EXPECT_EQ(run.output, "");
  EXPECT_TRUE(log.Contains("[Script] 実行時エラー: スクリプト 2 行目: JSON nesting too deep (limit 1000)"
                           "（JSON.parse は undefined を返しました）"))
      << log.Text();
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
      "r = 0; s = 0; try { s = [[a]]; } catch (e) { r = e; } t = [1].concat(a).length;"
      "y = 0; z = [a, y++]; e = {k: a, m: y++};");
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_EQ(run.Var("i"), "999");
  for (const char* name : {"b", "d", "f"}) EXPECT_EQ(run.Var(name), "undefined") << name;
  EXPECT_EQ(run.Var("x"), "1");  // c and g unchanged
  EXPECT_EQ(run.Var("s"), "[undefined]");
  EXPECT_EQ(run.Var("r"), "0");
  EXPECT_EQ(run.Var("t"), "2");  // the elements of an array argument fit
  EXPECT_EQ(run.Var("z"), "undefined");
  EXPECT_EQ(run.Var("e"), "undefined");
  EXPECT_EQ(run.Var("y"), "2");  // the other elements were still evaluated
  EXPECT_TRUE(log.Contains("[Script] 実行時エラー: スクリプト 1 行目: Value nesting too deep (limit 1000)"
                           "（値は undefined になりました）"))
      << log.Text();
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
  // The innermost call of a body that only tests and returns its argument.
  run = RunScript("function f(n) { if (n < 1) return n; return f(n - 1); } f(1000);");
  EXPECT_EQ(run.error, "Call nesting too deep (limit 1000)");
  run = RunScript("function c(a, b) { return [1, 2].sort('c'); } r = [2, 1].sort('c');");
  EXPECT_EQ(run.error, "Call nesting too deep (limit 1000)");
}

// Runs `body` on a thread with a 1 MiB stack (threads of ours may be small).
void OnSmallStack(const std::function<void()>& body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, std::size_t{1} << 20), 0);
  pthread_t thread;
  auto call = [](void* p) -> void* {
    (*static_cast<const std::function<void()>*>(p))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, call, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

std::string Repeat(std::string_view link, std::size_t count) {
  std::string text;
  text.reserve(link.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += link;
  return text;
}

// Runs a parsed program and answers the display text of r (or the error).
std::string RunForR(const StmtList& program) {
  ScriptInterpreter interpreter;
  interpreter.hostCall = [](const SimpleScript::Call&, std::string&) { return true; };
  std::string output;
  try {
    interpreter.RunStatements(program, output);
  } catch (const std::exception& e) {
    return std::string("escaped: ") + e.what();
  }
  const TScriptValue* r = interpreter.scopes.Find(InternName("r"));
  return r ? ValueToDisplayText(*r) : "<none>";
}

// Left-to-right chains of a million links are built by loops in the parser;
// running one recurses once per link and is refused with the nesting error;
// freeing the tree needs no recursion. Each chain is parsed, run and freed on
// a 1 MiB stack and run on the main thread's stack as well.
TEST(ScriptHostile, MillionLinkChains) {
  constexpr std::size_t kLinks = 1000000;
  const std::string chains[] = {
      "x = 1" + Repeat("+1", kLinks - 1),
      "x = f" + Repeat("()", kLinks),
      "x = o" + Repeat(".a", kLinks),
      "x = a" + Repeat("[0]", kLinks),
  };
  const std::string refused = "\"Call nesting too deep (limit 1000)\"";
  for (const std::string& chain : chains) {
    const std::string head = chain.substr(0, 8);
    std::shared_ptr<const StmtList> program;
    OnSmallStack([&] {
      std::string error;
      ASSERT_TRUE(ParseScriptText("function f() { return f; } o = {a: {a: 1}}; a = [[1]]; r = 0;"
                                  "try { " + chain + " } catch (e) { r = e; }",
                                  &program, &error))
          << error;
      EXPECT_EQ(RunForR(*program), refused) << head;
    });
    ASSERT_TRUE(program) << head;
    EXPECT_EQ(RunForR(*program), refused) << head;
    OnSmallStack([&] { program.reset(); });
  }
}

TEST(ScriptHostile, LongChainsRunOrAreRefused) {
  // Short enough chains run; a long condition chain is refused like the rest.
  auto run = RunScript("x = 1" + Repeat(" + 1", 999) + "; y = o" + Repeat(".a", 500) + ";");
  EXPECT_EQ(run.Var("x"), "1000");
  EXPECT_EQ(run.Var("y"), "undefined");
  const std::string condition = "r = 0; try { if (1" + Repeat(" && 1", 100000) + ") r = 1; } catch (e) { r = e; }";
  run = RunScript(condition);
  EXPECT_EQ(run.Var("r"), "\"Call nesting too deep (limit 1000)\"");
  OnSmallStack([&] {
    EXPECT_EQ(RunScript(condition).Var("r"), "\"Call nesting too deep (limit 1000)\"");
    // Nesting written in brackets is a parse error here too.
    auto nested = RunScript("x = " + Repeat("(", 100000) + "1" + Repeat(")", 100000) + ";");
    EXPECT_EQ(nested.error, "[Line 1] Parse error: Nesting too deep");
    // Recursion ends in the call-depth error before the stack runs out.
    nested = RunScript("r = 0; g = n => g(n + 1); try { g(0); } catch (e) { r = e; }");
    EXPECT_EQ(nested.Var("r"), "\"Call nesting too deep (limit 1000)\"");
    // Values at the nesting limit are printed and freed.
    nested = RunScript("a = []; for (i = 0; i < 1100; i++) { q = [a]; if (typeof q == 'undefined') break; a = q; }"
                       "s = JSON.stringify(a).length; t = '' + a;");
    EXPECT_TRUE(nested.ok) << nested.error;
    EXPECT_EQ(nested.Var("s"), "2000");
  });
}

TEST(ScriptHostile, ExpressionNestingHasAFixedBound) {
  // The same on any stack that holds it: just under the bound runs, past it
  // the statement is refused and the script goes on.
  auto run = RunScript("r = 0; x = 1" + Repeat(" + 1", 9998) + "; try { y = 1" + Repeat(" + 1", 10000) +
                       "; } catch (e) { r = e; }");
  EXPECT_EQ(run.Var("x"), "9999");
  EXPECT_EQ(run.Var("y"), "<none>");
  EXPECT_EQ(run.Var("r"), "\"Call nesting too deep (limit 1000)\"");
}

TEST(ScriptHostile, HugeStrings) {
  auto run = RunScript("r = 0; try { r = 'a'.padStart(2147483647, 'xy'); } catch (e) { r = e; }");
  EXPECT_EQ(run.Var("r"), "\"String too long\"");
}

// A loop that pushes without end stops at the array cap with its error:
// caught by the script, or ending the run.
TEST(ScriptHostile, PushingWithoutEndStopsAtTheArrayCap) {
  auto caught = RunScript("r = 0; big = []; try { while (true) big.push(0); } catch (e) { r = e; } x = big.length;");
  ASSERT_TRUE(caught.ok) << caught.error;
  EXPECT_EQ(caught.Var("r"), "\"Array too long\"");
  EXPECT_EQ(caught.Var("x"), std::to_string(kMaxArrayItems));
  auto uncaught = RunScript("big = []; while (true) big.push(0); x = 1;");
  EXPECT_FALSE(uncaught.ok);
  EXPECT_EQ(uncaught.error, "Array too long");
  EXPECT_EQ(uncaught.Var("x"), "<none>");
}

// Every other way of growing an array or an object stops at its cap (made
// small here) with an error the script can catch; at the cap itself
// nothing is refused.
TEST(ScriptHostile, EveryWayOfGrowingStopsAtTheCaps) {
  SetContainerCapsForTesting(1000, 100);
  const std::string full = "big = []; for (i = 0; i < 1000; i++) big.push(i); ";  // at the cap
  const std::string letters = "txt = 'a'.repeat(1001); ";
  struct Case {
    const char* name;
    std::string grow;  // statements that pass the cap
    const char* error;
  };
  const Case cases[] = {
      {"push of two", "big = []; for (i = 0; i < 999; i++) big.push(i); big.push(1, 2);", "Array too long"},
      {"unshift", full + "big.unshift(1);", "Array too long"},
      {"splice", full + "big.splice(0, 1, 7, 8);", "Array too long"},
      {"concat", full + "big = big.concat(5);", "Array too long"},
      {"concat of arrays", "big = [0]; while (true) big = big.concat(big, [5]);", "Array too long"},
      {"split into characters", letters + "big = txt.split('');", "Array too long"},
      {"split by text", letters + "big = ('x' + txt).split('a');", "Array too long"},
      {"split by a pattern", letters + "big = txt.split(/a/);", "Array too long"},
      {"match all", letters + "big = txt.match(/a/g);", "Array too long"},
      {"JSON array", "big = JSON.parse('[' + '0,'.repeat(1000) + '0]');", "Array too long"},
      {"JSON object", "u = ''; for (i = 0; i <= 100; i++) u = u + ('\"k' + i + '\":0,');"
                      "big = JSON.parse('{' + u + '\"end\":1}');",
       "Object has too many members"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = RunScript("r = 0; big = 0; try { " + c.grow + " } catch (e) { r = e; }");
    ASSERT_TRUE(run.ok) << run.error;
    EXPECT_EQ(run.Var("r"), "\"" + std::string(c.error) + "\"");
  }
  auto at_cap = RunScript(full + "big.splice(0, 1, 2); x = big.length; y = 'a'.repeat(1000).split('').length;"
                                 "u = ''; for (i = 0; i < 99; i++) u = u + ('\"k' + i + '\":0,');"
                                 "z = JSON.parse('{' + u + '\"end\":1, \"k98\":0}').k98;");
  SetContainerCapsForTesting(0, 0);
  ASSERT_TRUE(at_cap.ok) << at_cap.error;
  EXPECT_EQ(at_cap.Var("x"), "1000");
  EXPECT_EQ(at_cap.Var("y"), "1000");
  EXPECT_EQ(at_cap.Var("z"), "0");
}

}  // namespace
}  // namespace torvex
