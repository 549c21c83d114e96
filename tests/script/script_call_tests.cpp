// Function calls: parameters, names shared with callers and callees, function
// values, methods, sort comparators and the nesting limits, across the call
// routines (by name with few or many arguments, by value, by method, from a
// sort).
#include <gtest/gtest.h>

#include <string>

#include "runtime/game2d/game2d_script_binding.h"
#include "runtime/script/engine_queries.h"
#include "runtime/script/script_parser.h"
#include "script_test_util.h"

namespace torvex {
namespace {

using test::RunScript;

TEST(ScriptCalls, ParametersAndDynamicNames) {
  struct Case {
    const char* text;
    const char* value;  // of r
  };
  const Case cases[] = {
      // Declarations of a parameter's name in the body write the parameter.
      {"function f(n) { var n = 5; return n; } r = f(1);", "5"},
      {"function f(n) { { let n = 7; } return n; } r = f(1);", "7"},
      {"function f(n) { if (n > 0) { let n = 9; } return n; } r = f(1) + ':' + f(0);", "\"9:0\""},
      {"function f(e) { try { throw 5; } catch (e) { } return e; } r = f(1);", "5"},
      {"function f(x) { for (x of [7, 8]) { } return x; } r = f(1);", "8"},
      {"function f(n) { let s = 0; for (; n > 0; n--) s += n; return s + ':' + n; } r = f(4);", "\"10:0\""},
      {"function f(s) { s += 'x'; s = s + 'y'; return s; } r = f('a');", "\"axy\""},
      {"function f(n) { n++; ++n; n -= 1; return n; } r = f(1);", "2"},
      // A nested function of the same parameter name, and one declared anew.
      {"function f(a) { function g(a) { return a * 10; } return g(a + 1) + a; } r = f(1);", "21"},
      {"function f(n) { function f(n) { return 'new' + n; } return 'old' + n; } r = f(1) + f(2);", "\"old1new2\""},
      {"function f(n) { if (n > 0) return g(n); function f(m) { return 'new' + m; } return 'old' + n; }"
       " g = v => [1, 2].sort((a, b) => f(v - 1)) + f(v - 1); r = f(3) + ':' + f(3);",
       "\"new2:new3\""},
      // Parameters named like the function, a global, or each other.
      {"function f(f) { return f * 2; } r = f(4);", "8"},
      {"function g(g) { if (g <= 0) return 'done'; return g(g - 1); } r = g(2);", "\"done\""},
      {"x = 10; function f(x) { return x + 1; } r = f(1) + ':' + x;", "\"2:10\""},
      {"function Math(x) { return x * 2; } r = Math(3);", "6"},
      {"function f(a, a) { return a; } r = f(1, 2);", "2"},
      {"function f(a, b, a) { return a + b; } r = f(1, 2, 3) + ':' + f(1, 2);", "\"5:2\""},
      // Missing and extra arguments.
      {"function f(a, b) { return typeof b + a; } r = f(1);", "\"undefined1\""},
      {"function f(a) { return a; } r = f(1, 2, 3);", "1"},
      {"function f() { return 'none'; } r = f(1, 2);", "\"none\""},
      {"function f(a, b) { return a - b; } r = f(5, 1, 0, 0, 0, 0);", "4"},
      {"function f(a, b, c, d, e, g) { return a + b + c + d + e + typeof g; } r = f(1, 2, 3, 4, 5);", "\"15undefined\""},
      {"function f(a, b, c, d, e, g, h, i, j) { return a + b + c + d + e + g + h + i + j; }"
       " r = f(1, 2, 3, 4, 5, 6, 7, 8, 9);",
       "45"},
      // Callees see the caller's parameters by name; their writes stay theirs.
      {"function peek() { return n; } function f(n) { return peek(); } r = f(4);", "4"},
      {"function g() { n = n + 100; return n; } function f(n) { let a = g(); return a + ':' + n; } r = f(1);",
       "\"101:1\""},
      {"function g() { n += 5; n++; return n; } function f(n) { return g() + ':' + n; } r = f(1);", "\"7:1\""},
      {"function g(n) { n = 99; return n; } function f(n) { return g(n) + n; } r = f(1);", "100"},
      {"function g() { a.push(4); return a.length; } function f(a) { return g() + ':' + a.length; }"
       " r = f([1]);",
       "\"2:1\""},
      {"function f(a) { a.push(4); return a.length; } arr = [1]; r = f(arr) + ':' + arr.length;", "\"2:1\""},
      {"function f(n) { return n; } function g(n) { return f(n * 2) + n; } r = g(3);", "9"},
      // Parameters read after a recursive call and after an exception.
      {"function s(n) { if (n == 0) return 0; let t = s(n - 1); return n + t; } r = s(10);", "55"},
      {"function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); } r = fib(15);", "610"},
      {"function t(n) { throw n; } function f(n) { try { t(n + 1); } catch (e) { return n + e; } } r = f(1);",
       "3"},
      {"function d(n) { return d(n + 1); } function f(n) { try { d(0); } catch (e) { } return n; } r = f(3);",
       "3"},
      // One argument `parameter +/- constant`: the parameter holding other
      // values, changed before the call, read by the callee by name, and
      // callees that are no declared function of one parameter.
      {"function f(s) { if (s.length > 3) return s; return f(s + 1); } r = f('a');", "\"a111\""},
      {"function g(x) { return x; } function f(b) { return g(b + 1) + ':' + g(b - 1); } r = f(true);", "\"1:-1\""},
      {"function g(x) { return x; } function f(n) { return g(n - 1); } r = '' + f() + f(null);", "\"-1-1\""},
      {"function g(x) { return x; } function f(n) { n = n * 2; return g(n + 1); } r = f(3);", "7"},
      {"function g(m) { return n + m; } function f(n) { return g(n - 1); } r = f(5);", "9"},
      {"function f(n) { return h(n + 2); } h = v => v * 10; r = f(1);", "30"},
      {"function g(a, b) { return typeof b + a; } function f(n) { return g(n - 1); } r = f(5);", "\"undefined4\""},
      {"function g(a, a) { return a; } function f(n) { return typeof g(n - 1); } r = f(5);", "\"undefined\""},
      {"function f(n) { let g = n; return g(n + 1); } r = typeof f(1);", "\"undefined\""},
      // `if (parameter op constant) return a; return b;` bodies: arguments
      // that are no numbers, each comparison (== within its tolerance, NaN),
      // returned parameters, literals and names read from the caller.
      {"function f(n) { if (n < 2) return n; return f(n - 1) + f(n - 2); } r = [f(10), f('1'), f(true), f()];",
       "[55, \"1\", true, undefined]"},
      {"function f(a, b) { if (a > 0) return b; return a; } r = [f(1, 5), f(1, 'x'), f(-1, 'x'), f('2', 3)];",
       "[5, \"x\", -1, \"2\"]"},
      {"function f(n) { if (n == 0.1) return n; return 'no'; } r = [f(0.1 + 1e-9), f(0.1 + 1e-6), f(NaN)];",
       "[0.100000001, \"no\", \"no\"]"},
      {"function f(n) { if (n != 3) { return 'ne'; } return n; } function g(n) { if (n <= 3) return 1; return 0; }"
       " function h(n) { if (n >= 3) return -n; return n * 2; } r = [f(3), f(3.5), g(3), g(4), h(3), h(2), h(NaN)];",
       "[3, \"ne\", 1, 0, -3, 4, 0]"},
      {"function f(n) { if (n < 2) return m; return n; } function g(m) { return f(m - 5); } r = [g(6), g(9)];",
       "[6, 4]"},
      {"function f(n) { if (n < 1) return n; return f(n - 1); } r = f(999);", "0"},
      // Names a callee makes end with its frame, even when it throws; the
      // caller's own names and blocks are untouched.
      {"function f() { q = 1; { w = 2; } return typeof w; } r = f() + typeof q;", "\"undefinedundefined\""},
      {"function f() { a1 = 1; a2 = 2; return 0; } r = ''; for (i = 0; i < 2; i++) { f(); z = i; r += typeof z; }"
       " r += typeof z + typeof a1;",
       "\"numbernumberundefinedundefined\""},
      {"function f() { t1 = 1; throw 'x'; } function g() { try { f(); } catch (e) { } u = 1;"
       " return typeof t1 + typeof u; } r = g() + typeof u;",
       "\"undefinednumberundefined\""},
      {"function f(n) { if (n > 0) { let k = n; f(n - 1); return typeof m + k; } m = 1; return 0; } r = f(3);",
       "\"undefined3\""},
      // Function values: arrows, values held in variables and parameters.
      {"add = (a, b) => a + b; r = add(2, 3);", "5"},
      {"function outer(p) { let inner = (q) => p + q; return inner(10); } r = outer(5);", "15"},
      {"function mk(p) { return (q) => p + q; } h = mk(1); r = h(2);", "2"},
      {"function ap(f, x) { return f(x) + f(x + 1); } r = ap(v => v * 10, 1);", "30"},
      {"function f(n) { return n; } n = v => 'value ' + v; r = f(2) + ':' + n(3);", "\"2:value 3\""},
      {"function f(g) { return g(3); } function g(x) { return 'declared' + x; } r = f(v => 'arrow' + v);", "\"arrow3\""},
      {"sq = function(x) { return x * x; }; r = sq(7);", "49"},
      // Methods and `this`.
      {"class C { constructor(v) { this.v = v; } m(k) { return this.__class + k; } } c = new C(3); r = c.m(4);",
       "\"C4\""},
      {"class C { m(this2, k) { return typeof this + k + this2; } } c = new C(); r = c.m('a', 'b');", "\"objectba\""},
      // Sort comparators: the caller's parameter read by name, names made in
      // the comparator, and a comparator that calls other functions.
      {"function f(k) { let l = [3, 1, 2]; l.sort((a, b) => (a - b) * k); return l; } r = f(-1);", "[3, 2, 1]"},
      {"l = [3, 1, 2, 5, 4]; l.sort((a, b) => { let d = a - b; return d; }); r = [l, typeof d];", "[[1, 2, 3, 4, 5], \"undefined\"]"},
      {"function cmp(a, b) { return a - b; } l = [3, 1, 2]; l.sort((a, b) => cmp(b, a)); r = l;", "[3, 2, 1]"},
      {"l = [3, 1, 2]; l.sort((a, b, c) => typeof c == 'undefined' ? a - b : 0); r = l;", "[1, 2, 3]"},
      {"function c(a, b) { return b - a; } l = [1, 3, 2]; l.sort('c'); r = l;", "[3, 2, 1]"},
      {"l = [3, 1, 2]; l.sort((a, b, c, d, e) => a - b + typeof e.length); r = l;", "[1, 2, 3]"},
      {"l = [3, 1, 2]; l.sort((a, b) => { a = a * 1; b += 0; return a - b; }); r = l;", "[1, 2, 3]"},
      {"l = [3, 1, 2]; l.sort((a, b) => '' + (a - b)); r = l;", "[1, 2, 3]"},
  };
  for (const Case& c : cases) {
    auto run = RunScript(c.text);
    EXPECT_TRUE(run.ok) << c.text << ": " << run.error;
    EXPECT_EQ(run.Var("r"), c.value) << c.text;
  }
}

}  // namespace
}  // namespace torvex

namespace torvex {
namespace {

// The 2D registry's methods called from the language: strings go in as texts,
// every other value as its number, and the answer keeps its kind.
TEST(ScriptCalls, TwoDimensionalMethodsGoToTheRegistry) {
  Game2DScriptBinding::Registry::Instance().Insert(
      "Table.echo", [](const std::string& fullName, const std::vector<Game2DScriptBinding::Value>& args,
                       Game2DScriptBinding::Value& out) {
        std::string kinds = fullName + ":";
        for (const Game2DScriptBinding::Value& arg : args) {
          kinds += arg.isString ? " s=" + arg.text : " n=" + arg.ToString();
        }
        if (args.size() == 1 && !args[0].isString) return out.SetNumber(args[0].number * 2);
        return out.SetString(kinds);
      });
  std::shared_ptr<const StmtList> program;
  std::string error;
  ASSERT_TRUE(ParseScriptText("var a = Table.echo(\"7\", 7, true, null);\n"
                              "var b = Table.echo(2.5);\nvar c = typeof b;\n"
                              "var d = typeof Game2D.Begin(1);\nvar e = Table.echo(\"x\") + \"!\";",
                              &program, &error))
      << error;
  ScriptInterpreter interpreter;
  InstallEngineQueries(interpreter);
  for (const char* name : {"Game2D", "Table"}) interpreter.SetGlobal(name, MakeNamedObject(name));
  std::string output;
  interpreter.RunStatements(*program, output);
  const auto var = [&interpreter](const char* name) {
    const TScriptValue* v = interpreter.scopes.Find(InternName(name));
    return v != nullptr ? ValueToDisplayText(*v) : std::string("(none)");
  };
  EXPECT_EQ(var("a"), "\"Table.echo: s=7 n=7 n=1 n=0\"");
  EXPECT_EQ(var("b"), "5");
  EXPECT_EQ(var("c"), "\"number\"");
  EXPECT_EQ(var("d"), "\"undefined\"");
  EXPECT_EQ(var("e"), "\"Table.echo: s=x!\"");
  EXPECT_EQ(output, "[Line 4] Unknown Game2D method: Begin\n");
  Game2DScriptBinding::Registry::ResetForTest();
}

}  // namespace
}  // namespace torvex
