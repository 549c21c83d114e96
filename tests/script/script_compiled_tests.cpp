// The node routines chosen for common shapes (loops, arithmetic read in line,
// compound assignments, remainders by a constant) against the general paths.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "runtime/script/script_interpreter.h"
#include "runtime/script/script_operators.h"
#include "runtime/script/script_parser.h"
#include "script_test_util.h"

namespace torvex {
namespace {

using test::RunScript;

// Same number, bit for bit (any NaN matches any NaN).
bool SameNumber(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

TEST(ScriptRemainder, ReciprocalOnlyForWholeDivisorsFromTwo) {
  const double inf = std::numeric_limits<double>::infinity();
  for (const double d : {0.0, -0.0, 1.0, -1.0, 1.5, -2.5, 9007199254740992.0, inf, -inf, std::nan("")}) {
    EXPECT_EQ(RemainderReciprocal(d), 0) << d;
  }
  EXPECT_EQ(RemainderReciprocal(-7), 1.0 / 7);
  EXPECT_EQ(RemainderReciprocal(9007199254740991.0), 1 / 9007199254740991.0);
}

TEST(ScriptRemainder, ByReciprocalMatchesFmod) {
  const double inf = std::numeric_limits<double>::infinity();
  const double dividends[] = {0.0, -0.0, 1, -1, 6, 7, -7, 13, -13, 14, -14, 3.5, -3.5, 1e-300,
                              9007199254740991.0, -9007199254740991.0, 9007199254740992.0,
                              9007199254740994.0, -9007199254740994.0, 4503599627370497.0,
                              8999994000001.0, 2999999.0 * 2999999.0, 1e300, -1e300, inf, -inf,
                              std::nan("")};
  const double divisors[] = {2, -2, 3, 7, -7, 10, 2147483647, -2147483648.0, 4294967296.0, 1e15 + 7,
                             9007199254740991.0, 4503599627370496.0};
  for (const double d : divisors) {
    const double reciprocal = RemainderReciprocal(d);
    ASSERT_NE(reciprocal, 0) << d;
    for (const double x : dividends) {
      EXPECT_TRUE(SameNumber(RemainderByReciprocal(x, d, reciprocal), std::fmod(x, d))) << x << " % " << d;
    }
  }
  // Whole dividends of every size below 2^53, where the quotient estimate
  // is most often one off.
  std::mt19937_64 random(20260417);
  for (int i = 0; i < 200000; ++i) {
    const int bits = 2 + static_cast<int>(random() % 52);
    const double d = static_cast<double>(2 + random() % ((std::uint64_t{1} << (1 + random() % 40)) + 1));
    double x = static_cast<double>(random() >> (64 - bits));
    if (random() & 1) x = -x;
    ASSERT_TRUE(SameNumber(RemainderByReciprocal(x, d, RemainderReciprocal(d)), std::fmod(x, d)))
        << x << " % " << d;
  }
}

// Each shape read in line against the same operators reached through calls
// (which take the general routines), for operands of every kind.
TEST(ScriptCompiled, InLineArithmeticMatchesGeneralPath) {
  const std::vector<TScriptValue> values = {
      MakeNumber(3), MakeNumber(-4), MakeNumber(2.5), MakeNumber(-0.0), MakeNumber(94906268),
      MakeNumber(-94906265), MakeNumber(std::nan("")), MakeNumber(-INFINITY), MakeString("x"),
      MakeString("12"), MakeNull(), MakeBool(true), TScriptValue(), MakeArray({MakeNumber(1)})};
  const char* ops[] = {"+", "-", "*", "/", "%", "&", "<<"};
  const char* constants[] = {"7", "-7", "2", "1", "0", "2.5"};
  const char* shapes[][2] = {
      {"r1 = (a OP b) % C;", "r2 = (v(a) OP v(b)) % v(C);"},
      {"r1 = (a OP C) - (b * a);", "r2 = (v(a) OP v(C)) - (v(b) * v(a));"},
      {"r1 = b + (a OP b);", "r2 = v(b) + (v(a) OP v(b));"},
      {"r1 = C OP a;", "r2 = v(C) OP v(a);"},
      {"r1 = s; r1 += (a OP b) % C;", "r2 = s; r2 += (v(a) OP v(b)) % v(C);"},
      {"r1 = s; r1 OP= a;", "r2 = s; r2 OP= v(a);"},
      {"r1 = s; r1 -= a OP C;", "r2 = s; r2 -= v(a) OP v(C);"},
      {"r1 = (a OP b) == C;", "r2 = (v(a) OP v(b)) == v(C);"},
      {"r1 = a < (b OP C);", "r2 = v(a) < (v(b) OP v(C));"},
      {"r1 = 0; if ((a OP b) >= (b - C)) r1 = 1;", "r2 = 0; if ((v(a) OP v(b)) >= (v(b) - v(C))) r2 = 1;"},
  };
  const NameId r1 = InternName("r1");
  const NameId r2 = InternName("r2");
  for (const auto& shape : shapes) {
    for (const char* op : ops) {
      for (const char* constant : constants) {
        std::string text = std::string("function v(x) { return x; }\n") + shape[0] + "\n" + shape[1];
        for (std::size_t at; (at = text.find("OP")) != std::string::npos;) text.replace(at, 2, op);
        for (std::size_t at; (at = text.find('C')) != std::string::npos;) text.replace(at, 1, constant);
        std::shared_ptr<const StmtList> program;
        std::string error;
        ASSERT_TRUE(ParseScriptText(text, &program, &error)) << text << ": " << error;
        for (const TScriptValue& a : values) {
          for (const TScriptValue& b : values) {
            ScriptInterpreter interpreter;
            interpreter.SetGlobal("a", a);
            interpreter.SetGlobal("b", b);
            interpreter.SetGlobal("s", b);
            std::string output;
            interpreter.RunStatements(*program, output);
            const TScriptValue first = interpreter.ReadVariable(r1);
            const TScriptValue second = interpreter.ReadVariable(r2);
            const std::string where =
                text + " with a = " + ValueToDisplayText(a) + ", b = " + ValueToDisplayText(b);
            ASSERT_EQ(first.tag, second.tag) << where;
            if (first.tag == ValueTag::Number) {
              ASSERT_TRUE(SameNumber(first.number, second.number))
                  << where << ": " << first.number << " vs " << second.number;
            } else {
              ASSERT_EQ(ValueToDisplayText(first), ValueToDisplayText(second)) << where;
            }
          }
        }
      }
    }
  }
}

TEST(ScriptCompiled, CompoundAssignmentWritesTheInnermostFrame) {
  // The caller's variable is read, the function's own copy is written.
  auto run = RunScript(
      "function f() { t += x * x % 5; t += x; return t; }\n"
      "t = 10; x = 3; r = f(); s = 'a'; s += x * x % 7; s += x - 1;");
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_EQ(run.Var("r"), "17");
  EXPECT_EQ(run.Var("t"), "10");
  EXPECT_EQ(run.Var("s"), "\"a22\"");
}

TEST(ScriptCompiled, LoopBodiesKeepBlockScopingAndFlow) {
  struct Case {
    const char* text;
    const char* name;
    const char* value;
  };
  const Case cases[] = {
      // Names made in the body are gone at the end of every iteration.
      {"r = ''; for (i = 0; i < 3; i++) { r += typeof q; q = i; }", "r", "\"undefinedundefinedundefined\""},
      {"for (i = 0; i < 3; i++) { q = i; } r = typeof q;", "r", "\"undefined\""},
      {"i = 0; do { q = i; i++; } while (i < 3); r = typeof q + i;", "r", "\"undefined3\""},
      // A name made by the condition is outside the body and stays.
      {"for (i = 0; (q = i) < 2; i++) { z = 1; } r = typeof z + q;", "r", "\"undefined2\""},
      // A name that existed before keeps the body's value.
      {"q = 0; for (i = 0; i < 4; i++) { q += i; } r = q;", "r", "6"},
      // break, continue and return from the body.
      {"r = 0; for (i = 0; i < 10; i++) { if (i == 2) continue; if (i == 5) break; r += i; }", "r", "8"},
      {"function f() { for (i = 0; i < 10; i++) { if (i == 3) return i * 10; } return -1; } r = f();", "r", "30"},
      {"function f() { i = 0; while (true) { i++; if (i > 4) { return i; } } } r = f();", "r", "5"},
      {"r = 0; for (i = 10; i > 0; i--) { if (i % 4 == 0) continue; r++; }", "r", "8"},
      {"r = 0; for (x of [1, 2, 3, 4, 5]) { if (x == 2) continue; if (x == 4) break; r += x; q = x; }"
       " r += typeof q + x;",
       "r", "\"4undefined4\""},
      {"function f() { for (x of 'abc') { if (x == 'b') return x; } } r = ''; for (c of 'añb') { r = c + r; }"
       " r += f();",
       "r", "\"bñab\""},
      {"r = 0; for (i = 0; i < 3; i++) r += 2;", "r", "6"},
      // Conditions and updates on variables that hold no number.
      {"i = null; r = 0; while (i < 3) { r++; i = r; }", "r", "3"},
      {"r = 0; for (i = 'x'; i <= 2; i++) { r++; }", "r", "3"},
      {"r = 0; for (i = 0; i < 2; i += 1) { r++; } for (;;) { r++; break; }", "r", "3"},
      {"r = 0; for (i = 0; i != 3; i++) { r++; }", "r", "3"},
      // An update that is not a step, and a loop variable the body changes.
      {"r = 0; for (i = 1; i < 100; i = i * 3) { r++; }", "r", "5"},
      {"r = 0; for (i = 0; i < 10; i++) { i += 2; r++; }", "r", "4"},
  };
  for (const Case& c : cases) {
    auto run = RunScript(c.text);
    ASSERT_TRUE(run.ok) << c.text << ": " << run.error;
    EXPECT_EQ(run.Var(c.name), c.value) << c.text;
  }
}

// Loops over numbers only against the same loops with the work reached
// through a call (which keeps them on the general path).
TEST(ScriptCompiled, NumberLoopsMatchTheGeneralPath) {
  struct Case {
    const char* text;
    const char* value;  // of r
  };
  const Case cases[] = {
      // The loop variable and the sum bound by the caller: the function's
      // own copies are written, the caller's stay.
      {"function f() { for (; i < 5; i++) { sum += i; } return sum + ':' + i; }"
       " i = 0; sum = 100; r = f() + ':' + sum + ':' + i;", "\"110:5:100:0\""},
      {"function f(n) { t = 0; for (k = 0; k < n; k++) { t += k * scale; } return t; } scale = 3; r = f(4);",
       "18"},
      {"function f() { while (n < 3) { n++; } return n; } function g() { n = 10; return f() + n; } n = 0;"
       " r = g() + ':' + n;", "\"20:0\""},
      // Names that hold no number.
      {"s = 'a'; for (i = 0; i < 3; i++) { s += i; } r = s;", "\"a012\""},
      {"u = undefined; for (i = 0; i < 2; i++) { u += 1; } r = u;", "2"},
      {"b = true; for (i = 0; i < 3; i++) { b += i; } r = b;", "3"},
      {"z = null; for (i = 0; i < 3; i++) { z -= i; } r = z;", "-3"},
      {"t = 0; for (i = 0; i < 3; i++) { t += i; if (i == 1) t = 'x'; } r = t;", "\"x2\""},
      {"r = 0; for (i = 0; i < 3; i++) { r += w; }", "0"},
      // A name made by the body is dropped each time round.
      {"t = 0; for (i = 0; i < 3; i++) { q = i * 2; t += q; } r = t + typeof q;", "\"6undefined\""},
      {"t = 0; for (i = 0; i < 4; i++) { for (let j = 0; j < 3; j++) { t += j; } } r = t + typeof j;", "\"12undefined\""},
      // Nested loops, break and continue at each level.
      {"t = 0; j = 0; for (i = 0; i < 4; i++) { for (j = 0; j < i; j++) { if (j == 2) break; t += i * j; } }"
       " r = t + ':' + j;", "\"5:2\""},
      {"t = 0; j = 0; for (i = 0; i < 5; i++) { j = 0; while (j < 5) { j++; if (j % 2 == 0) continue;"
       " if (j > 3) break; t += j; } if (i == 3) continue; t += 100; } r = t + ':' + i + ':' + j;", "\"420:5:5\""},
      {"i = 0; n = 0; while (i < 100) { i += 7; if (i > 50 && i % 2 == 1 || i == 14) { n++; } } r = n + ':' + i;",
       "\"5:105\""},
      {"i = 0; n = 0; while (!(i >= 10)) { i++; if (!(i % 3)) n += 10; else n++; } r = n;", "37"},
      // Operators: rounding and comparison with a tolerance, division and
      // remainder by zero, powers, bits, negation, steps as values, the
      // order of reads and writes within one expression.
      {"n = 0; for (x = 0; x != 1; x += 0.1) { n++; } r = n;", "10"},
      {"x = 1; n = 0; while (x) { x = x / 2; n++; } r = n;", "24"},
      {"t = 0; for (i = -3; i <= 3; i++) { t += 10 / i + 7 % i + i % 0 + i / 0; } r = t;", "4"},
      {"t = 1; for (i = 0; i < 5; i++) { t = -(t * 3 - i) % 1000 + 2 ** i - (i << 3 >> 1 >>> 0 ^ 5 | 2 & i); } r = t;",
       "-703"},
      {"t = 0; k = 0; for (i = 0; i < 3; i++) { t += k++ * 10 + ++k; t -= k--; } r = t + ':' + k;", "\"30:3\""},
      {"t = 0; for (i = 0; i < 2; i++) { t = t + (t = 5) + i; } x = 2; y = 0;"
       " for (i = 0; i < 1; i++) { y = x * (x = 3) + x; } r = t + ':' + y;", "\"11:9\""},
      {"a = 0; b = 0; for (i = 0; i < 3; i++) { a = b = i * 2; } r = a + b;", "8"},
      {"t = 0; for (i = 0.5; i < 3000000; i *= 3) { t += i % 7; } r = t;", "48.5"},
      {"t = 0; i = 9; do { t += i; i -= 2; } while (i > 0); r = t;", "25"},
      // A body that calls a function takes the general path and sees what
      // the call does.
      {"function sq(x) { t += 1000; return x * x; } t = 0; for (i = 0; i < 4; i++) { t += sq(i); } r = t;", "14"},
      {"function up() { n = 1; } n = 0; c = 0; for (i = 0; i < 3; i++) { up(); c += n; } r = c;", "0"},
  };
  for (const Case& c : cases) {
    auto run = RunScript(c.text);
    ASSERT_TRUE(run.ok) << c.text << ": " << run.error;
    EXPECT_EQ(run.Var("r"), c.value) << c.text;
  }
}

TEST(ScriptCompiled, NumberLoopStopsOnQuitWithItsVariablesWritten) {
  // The variables and the number of quit checks when the request comes at
  // each point of a round.
  struct Result {
    std::string n, t, k;
    int checks = 0;
  };
  auto run = [](const std::string& text, int allowed) {
    std::shared_ptr<const StmtList> program;
    std::string error;
    EXPECT_TRUE(ParseScriptText(text, &program, &error)) << error;
    ScriptInterpreter interpreter;
    Result result;
    interpreter.quitRequested = [&result, allowed] { return ++result.checks > allowed; };
    std::string output;
    if (program) interpreter.RunStatements(*program, output);
    result.n = ValueToDisplayText(interpreter.ReadVariable(InternName("n")));
    result.t = ValueToDisplayText(interpreter.ReadVariable(InternName("t")));
    result.k = ValueToDisplayText(interpreter.ReadVariable(InternName("k")));
    return result;
  };
  // k made by the body: the inner loop alone runs as a program.
  const Result inner = run("n = 0; t = 0; while (1) { n++; for (k = 0; k < 3; k++) { t += k; } }", 1000);
  EXPECT_EQ(inner.n, "200");
  EXPECT_EQ(inner.t, "597");
  EXPECT_EQ(inner.k, "undefined");
  // Both loops as one program against the same loops kept on the general
  // path by a call.
  const std::string head = "function v(x) { return x; } n = 0; t = 0; k = 0; ";
  for (int allowed = 1000; allowed < 1006; ++allowed) {
    const Result program = run(head + "while (1) { n++; for (k = 0; k < 3; k++) { t += k; } }", allowed);
    const Result general = run(head + "while (1) { n++; for (k = 0; k < 3; k++) { t += v(k); } }", allowed);
    EXPECT_EQ(program.n, general.n) << allowed;
    EXPECT_EQ(program.t, general.t) << allowed;
    EXPECT_EQ(program.k, general.k) << allowed;
    EXPECT_EQ(program.checks, general.checks) << allowed;
  }
}

TEST(ScriptCompiled, NumberLoopsReadPredefinedNamesAndShadowThemOnWrite) {
  // The second loop of each pair calls a function, which keeps it on the
  // general path. A name that only the predefined entry holds is made by the
  // body's write and dropped at the end of each round.
  std::shared_ptr<const StmtList> program;
  std::string error;
  ASSERT_TRUE(ParseScriptText("function v(x) { return x; }\n"
                              "t1 = 0; for (i = 0; i < 3; i++) { t1 += g * i; }\n"
                              "t2 = 0; for (i = 0; i < 3; i++) { t2 += v(g) * i; }\n"
                              "for (i = 0; i < 2; i++) { g += 1; } r1 = g;\n"
                              "for (i = 0; i < 2; i++) { h += v(1); } r2 = h;",
                              &program, &error))
      << error;
  ScriptInterpreter interpreter;
  interpreter.SetGlobal("g", MakeNumber(5));
  interpreter.SetGlobal("h", MakeNumber(5));
  std::string output;
  interpreter.RunStatements(*program, output);
  for (const char* name : {"t1", "t2"}) {
    EXPECT_EQ(ValueToDisplayText(interpreter.ReadVariable(InternName(name))), "15") << name;
  }
  for (const char* name : {"r1", "r2"}) {
    EXPECT_EQ(ValueToDisplayText(interpreter.ReadVariable(InternName(name))), "5") << name;
  }
  EXPECT_EQ(ValueToDisplayText(*interpreter.FindGlobal(InternName("g"))), "5");
}

}  // namespace
}  // namespace torvex
