// Values, expression evaluation, statements, functions, classes, exceptions.
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <cmath>

#include "runtime/script/script_builtins.h"
#include "runtime/script/script_parser.h"
#include "script_test_util.h"

namespace torvex {
namespace {

using test::EvalText;
using test::RunScript;

TEST(ScriptValue, Conversions) {
  // Exponent form starts where 15 significant digits no longer hold the integer: 999999999999999
  // has 15 digits and prints in full, while 1e15 would need 16.
  EXPECT_EQ(NumberToText(1e15), "1e+15");
  EXPECT_EQ(NumberToText(999999999999999.0), "999999999999999");
  EXPECT_EQ(NumberToText(2.5), "2.5");
  EXPECT_EQ(NumberToText(1.0 / 3.0), "0.333333333333333");
  EXPECT_EQ(NumberToText(1e21), "1e+21");
  EXPECT_EQ(NumberToText(1e-7), "1e-7");
  // As a double the sum is slightly more than 0.3; rounding to 15 digits hides the difference.
  EXPECT_EQ(NumberToText(0.1 + 0.2), "0.3");
  EXPECT_EQ(NumberToText(-0.0), "0");
  EXPECT_EQ(NumberToText(-3.0), "-3");
  EXPECT_EQ(NumberToText(std::nan("")), "NaN");
  EXPECT_EQ(NumberToText(-INFINITY), "-Infinity");
  // Leading space is skipped and trailing text ignored, so " 3.5kg" reads as 3.5. Text with no
  // number at its start gives 0, where JavaScript would give NaN.
  EXPECT_EQ(ValueToNumber(MakeString(" 3.5kg")), 3.5);
  EXPECT_EQ(ValueToNumber(MakeString("abc")), 0);
  // A literal too large for a double counts as 0, while infinity spelled out as a word is kept.
  EXPECT_EQ(ValueToNumber(MakeString("1e999")), 0);
  EXPECT_EQ(ValueToNumber(MakeString("0x1A")), 26);
  EXPECT_EQ(ValueToNumber(MakeString("-Infinity")), -INFINITY);
  // NaN compares unequal to itself in C++, so this needs isnan instead of EXPECT_EQ.
  EXPECT_TRUE(std::isnan(ValueToNumber(MakeString("nan"))));
  EXPECT_EQ(ValueToNumber(MakeBool(true)), 1);
  EXPECT_EQ(ValueToNumber(MakeNull()), 0);
  EXPECT_EQ(ValueToNumber(MakeArray({MakeNumber(5)})), 0);
  // Truth has a tolerance around zero: 5e-8 is not zero yet counts as false. Number equality below
  // has one too, as 2 and 2.00000005 compare equal.
  EXPECT_FALSE(IsTruthy(MakeNumber(5e-8)));
  EXPECT_FALSE(IsTruthy(MakeNumber(std::nan(""))));
  EXPECT_TRUE(IsTruthy(MakeArray()));
  EXPECT_TRUE(IsTruthy(MakeObject()));
  EXPECT_TRUE(IsTruthy(MakeString("0")));
  EXPECT_EQ(Utf8CharCount("日本語"), 3u);
  EXPECT_EQ(Utf8CharCount("a\xE6\x97"), 2u);  // a cut-off sequence counts as one
  // Arrays are not compared by content: even two empty ones are unequal.
  EXPECT_FALSE(ValuesEqual(MakeArray(), MakeArray()));
  EXPECT_TRUE(ValuesEqual(MakeNumber(2), MakeNumber(2.00000005)));
  EXPECT_FALSE(ValuesEqual(MakeNumber(1), MakeString("1")));
  EXPECT_FALSE(ValuesEqual(MakeNull(), MakeUndefined()));
  EXPECT_EQ(ValueToDisplayText(MakeString("a\t\"b")), "\"a\\t\\\"b\"");
  // Only the backslash, CR and LF gain an escape here; the control byte 0x01 passes through
  // unchanged.
  EXPECT_EQ(EscapeQuotedText("\x01\\\r\n"), "\x01\\\\\\r\\n");
}

TEST(ScriptValue, NumbersIgnoreTheLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // The text behind the returned pointer may be overwritten by the next setlocale call, so it is
  // copied before the locale changes.
  const std::string saved = previous ? previous : "C";
  // Systems spell this locale name in two ways. A failed setlocale leaves the locale as it was, so
  // the skip has no cleanup to do.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8")) {
    GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  }
  const std::locale previous_global = std::locale::global(std::locale(""));
  EXPECT_EQ(NumberToText(2.5), "2.5");
  EXPECT_EQ(NumberToText(1.0 / 3.0), "0.333333333333333");
  EXPECT_EQ(ValueToNumber(MakeString("2.5")), 2.5);
  EXPECT_EQ(EvalText("parseFloat('1.25e2') + Number('0.5')"), "125.5");
  EXPECT_EQ(EvalText("JSON.stringify(JSON.parse('[1.5,-2.25e-3]'))"), "\"[1.5,-0.00225]\"");
  EXPECT_EQ(EvalText("3.75"), "3.75");
  EXPECT_EQ(EvalText("'a1,5b'.replace(/\\d,\\d/, 'x') + (/\\w+/).exec('ä1')[0]"), "\"axb1\"");
  std::locale::global(previous_global);
  // This comes last because setting a named global C++ locale also sets the C locale, which would
  // overwrite the value restored here.
  std::setlocale(LC_ALL, saved.c_str());
}

// Several rows differ from JavaScript. In subtraction, unary minus and comparison with a number, a
// string operand counts as 0, so '5' - 2 is -2 and '10' < 9 is true; ** and & do read the digits.
// Dividing by zero gives 0. When joined to text, null, undefined and arrays add no characters.
TEST(ScriptEval, ExpressionTable) {
  // Bit operations give signed 32-bit results, so -1 >>> 0 stays -1, and a shift count wraps at
  // 32: 1 << 33 shifts by 1. An unknown property of a string or array gives the receiver itself,
  // as in 'abc'.foo. Object members display in key order, not in the order written.
  const std::pair<const char*, const char*> cases[] = {
      {"'5' - 2", "-2"},
      {"'5' + 2", "\"52\""},
      {"true + 1", "1"},
      {"7 / 0", "0"},
      {"7 % 0", "0"},
      {"-7 % 2", "-1"},
      {"'10' < 9", "true"},
      {"'a' + undefined", "\"a\""},
      {"'a' + null + [1] + true + 1.5", "\"atrue1.5\""},
      {"1 + null", "1"},
      {"-'3'", "0"},
      {"2 ** '3'", "8"},
      {"-1 >>> 0", "-1"},
      {"-1 >>> 1", "2147483647"},
      {"1 << 33", "2"},
      {"~5", "-6"},
      {"4294967296 | 0", "-2147483648"},
      {"'12' & 7", "4"},
      {"0.1 + 0.2 == 0.3", "true"},
      {"parseInt('x') == parseInt('x')", "false"},
      {"NaN == NaN", "true"},  // NaN is an undefined name here
      {"[] == []", "false"},
      {"1 == '1'", "false"},
      {"null == undefined", "false"},
      {"null ?? 5", "5"},
      {"0 ?? 5", "0"},
      {"0 || 'x'", "\"x\""},
      {"1 && 'y'", "\"y\""},
      {"0.00000001 ? 'a' : 'b'", "\"b\""},
      {"typeof null", "\"object\""},
      {"typeof nosuch", "\"undefined\""},
      {"typeof Math", "\"object\""},
      {"typeof (x => 1)", "\"function\""},
      {"typeof /a/", "\"object\""},
      {"typeof 'a'", "\"string\""},
      {"Math.LOG2E", "Math"},
      {"Math.PI * 2", "6.28318530717959"},
      {"System.font", "System.font"},
      {"'日本語'.length", "3"},
      {"'abc'[0]", "undefined"},
      {"'abc'.foo", "\"abc\""},
      {"[1, 2].foo", "[1, 2]"},
      {"[1, 2]['1']", "1"},
      {"[1, 2][-1]", "undefined"},
      {"[1, 2][1.5]", "2"},
      {"{b: 1, a: 2}", "{\"a\":2, \"b\":1}"},
      {"{a: 1, a: 2}.a", "2"},
      {"{a: {b: [5]}}['a'].b[0]", "5"},
      {"undefined?.x", "undefined"},
      {"null.x", "undefined"},
      {"!''", "true"},
      {"[1, 'a', null, undefined, true, {k: 'v'}, x => x, /r/g]",
       "[1, \"a\", null, undefined, true, {\"k\":\"v\"}, function(){}, /r/g]"},
      {"new Nosuch(1)", "undefined"},
      {"new RegExp('a+', 'i')", "/a+/i"},
      {"new RegExp(5)", "//"},
      {"(1)(2)", "undefined"},
      {"`a${1 + 1}b${'c'}`", "\"a2bc\""},
      {"`${null}`", "\"\""},
  };
  // The expression is streamed into the failure message because all rows share this one check.
  for (const auto& [expression, expected] : cases) EXPECT_EQ(EvalText(expression), expected) << expression;
}

TEST(ScriptEval, ValueSemantics) {
  auto run = RunScript("a = [1]; b = a; b.push(2); o = {items: [1, 2]}; x = o.items.push(3); y = o.items.splice(0, 1);");
  // Assignment copies the array, so the push onto b leaves a with one item.
  EXPECT_EQ(run.Var("a"), "[1]");
  EXPECT_EQ(run.Var("b"), "[1, 2]");
  // A method called on o.items works on a copy: push answers 3, the length of the grown copy,
  // while o keeps its two items.
  EXPECT_EQ(run.Var("o"), "{\"items\":[1, 2]}");
  EXPECT_EQ(run.Var("x"), "3");
  EXPECT_EQ(run.Var("y"), "undefined");
  run = RunScript("a = {b: 1}; r = (a.b = f()); c = [1]; c[0]++; s = a.b++; function f() { x = 1; }");
  // Assigning to a member or stepping an element changes nothing and gives undefined; only whole
  // variables can be written.
  EXPECT_EQ(run.Var("a"), "{\"b\":1}");
  EXPECT_EQ(run.Var("r"), "undefined");
  EXPECT_EQ(run.Var("c"), "[1]");
  EXPECT_EQ(run.Var("s"), "undefined");
  // f is declared after this use, so calling it would have gone to the host and left an entry
  // here.
  EXPECT_TRUE(run.host_calls.empty());  // the right side was never evaluated
  run = RunScript("a = [1, 2]; a.push(a); b = a; a.pop(); a.sort((p, q) => q - p);");
  EXPECT_EQ(run.Var("a"), "[2, 1]");
  // The pushed element is a copy of a taken before the push, so the array does not contain itself,
  // and the later pop and sort on a do not reach b.
  EXPECT_EQ(run.Var("b"), "[1, 2, [1, 2]]");
  run = RunScript("s = 'ab'; t = s; for (i = 0; i < 3; i++) s += i; s = s + 'z';");
  EXPECT_EQ(run.Var("s"), "\"ab012z\"");
  // Appending to s must not write into text that t still shows.
  EXPECT_EQ(run.Var("t"), "\"ab\"");
  run = RunScript("s = 'a'; s += (s = 'q'); t = 'x'; t = t + t + t;");
  // The left side is read before the right side runs: 'a' is held, s becomes 'q', and the result
  // is 'aq'.
  EXPECT_EQ(run.Var("s"), "\"aq\"");
  EXPECT_EQ(run.Var("t"), "\"xxx\"");
}

TEST(ScriptEval, ScopesAreDynamic) {
  auto run = RunScript(
      "if (true) { a = 1; var b = 2; } c = 0; if (true) { c = 5; }"
      "x = 10; function f() { x = 20; return x; } y = f();");
  // A variable first created inside a block disappears with it, even when declared with var.
  // Assigning to one that already exists outside, like c, changes that one.
  EXPECT_EQ(run.Var("a"), "<none>");
  EXPECT_EQ(run.Var("b"), "<none>");
  EXPECT_EQ(run.Var("c"), "5");
  // Assigning inside a function makes a variable of its own, so the caller's x keeps 10 while f
  // returns 20.
  EXPECT_EQ(run.Var("x"), "10");
  EXPECT_EQ(run.Var("y"), "20");
  // Declared after the call: the first call goes to the host.
  run = RunScript("r = g(); function g() { return 1; } s = g();");
  EXPECT_EQ(run.Var("r"), "undefined");
  EXPECT_EQ(run.Var("s"), "1");
  ASSERT_EQ(run.host_calls.size(), 1u);
  EXPECT_EQ(run.host_calls[0].method, "g");
  // A function value sees its caller's variables, not its birthplace's.
  run = RunScript(
      "function make() { var hidden = 1; return () => typeof hidden + ':' + seen; }"
      "h = make(); seen = 'caller'; r = h();");
  EXPECT_EQ(run.Var("r"), "\"undefined:caller\"");
  // Pushing onto a caller's array changes a copy; inside the own frame it sticks.
  run = RunScript(
      "list = [1]; function f() { list.push(2); return list; } r = f();"
      "function g() { var l = [1]; if (true) { l.push(2); } return l; } s = g();");
  EXPECT_EQ(run.Var("list"), "[1]");
  EXPECT_EQ(run.Var("r"), "[1, 2]");
  EXPECT_EQ(run.Var("s"), "[1, 2]");
  run = RunScript("var a = 1; var a; const b = 1; b = 2;");
  // Repeating var without a value resets the variable, unlike in JavaScript, and const does not
  // prevent a later assignment.
  EXPECT_EQ(run.Var("a"), "undefined");
  EXPECT_EQ(run.Var("b"), "2");
}

TEST(ScriptEval, CallsUndoTheirFramesOnEveryWayOut) {
  // A function replaced while it runs finishes as it began; later calls
  // find the new one.
  auto run = RunScript(
      "function f(n) { if (n > 0) return f(n - 1); function f(m) { return 'new'; } return 'old'; }"
      "r = f(2); s = f(5);");
  // f(2) recurses down to f(0), which declares the replacement and still returns 'old' from its
  // own body; f(5) then meets the new function at once.
  EXPECT_EQ(run.Var("r"), "\"old\"");
  EXPECT_EQ(run.Var("s"), "\"new\"");
  // Runaway recursion of a declared function, caught: the depth, frames and
  // names are back as they were, so calls nest again (100 deep: the
  // sanitizer builds have a smaller stack).
  run = RunScript(
      "r = 0; function d(n) { var t = n; return d(n + 1); } try { d(0); } catch (e) { r = e; }"
      "function c(n) { if (n == 0) return 0; return c(n - 1) + 1; } s = c(100); z = typeof t + typeof n;");
  EXPECT_TRUE(run.ok) << run.error;
  EXPECT_EQ(run.Var("r"), "\"Call nesting too deep (limit 1000)\"");
  EXPECT_EQ(run.Var("s"), "100");
  // Parameter n and local t belonged to the abandoned calls, so neither name may still resolve
  // here.
  EXPECT_EQ(run.Var("z"), "\"undefinedundefined\"");
  // Arithmetic and steps on a caller's variable write the callee's own copy.
  run = RunScript("x = 3; function f() { x = x * 2; x++; return x; } r = f();");
  // The first write reads the caller's 3 and stores 6 in f's own x; the step then makes it 7.
  EXPECT_EQ(run.Var("r"), "7");
  EXPECT_EQ(run.Var("x"), "3");
}

TEST(ScriptEval, CallValuesReachArithmeticAndOtherUses) {
  // Each script leaves its result in r; calls used as operands of
  // arithmetic take the number path, the others the value path.
  const struct {
    const char* script;
    // Expected display text of r. A call that returns no value gives undefined, which counts as 0
    // in arithmetic and adds no text when joined. Missing arguments act the same way and extra
    // ones are ignored, so 'xy' + 'z' + 'pq' gives "xyzpq".
    const char* r;
  } kCases[] = {
      {"function f(n) { if (n > 0) return n; return 'neg'; } r = f(2) + f(-1);", "\"2neg\""},
      {"function f(n) { if (n > 0) return; else return n * 2; } r = [f(1), f(-3) + 1];", "[undefined, -5]"},
      {"function f(n) { if (n > 0) { return n; } else if (n < -5) return 'low'; } r = [f(1) * 2, f(-9) + 1, f(-1)];", "[2, \"low1\", undefined]"},
      {"function f(n) { var t = n + 1; if (t > 2) { return t; } return -t; } r = f(5) - f(0);", "7"},
      {"function f(n) { for (i = 0; i < 10; i++) { if (i == n) return i * 10; } return -1; } r = f(3) + f(20);", "29"},
      {"function f(n) { switch (n) { case 1: return 'one'; } } r = f(1) + f(2);", "\"one\""},
      {"function f() { x = 2; } r = f() + 1;", "1"},
      {"g = (x) => x * 2; r = g(4) + 1;", "9"},
      {"function f(a, b, c, d, e) { return a + e; } r = f(1, 2, 3, 4, 5) * 2;", "12"},
      {"function f(a, b) { return a + b; } r = f('x', 'y') + f('z') + f('p', 'q', 'extra');", "\"xyzpq\""},
      {"function f(a) { return a; } r = f([1, 2]).length + f({k: 3}).k;", "5"},
      {"function f(n) { return n < 2 ? n : f(n - 1) + f(n - 2); } r = f(15);", "610"},
      {"r = nosuch(1) + 1;", "1"},
      {"r = [3, 1, 2].sort((a, b) => { t = a - b; return t; }).concat([typeof t]);", "[1, 2, 3, \"undefined\"]"},
      {"r = [3, 1, 2].sort((a, b) => { if (a < b) return -1; return 1; });", "[1, 2, 3]"},
      {"r = [3, 1, 2, 10].sort((a, b) => '' + (a - b));", "[1, 2, 3, 10]"},
  };
  for (const auto& c : kCases) {
    const auto run = test::RunScript(c.script);
    EXPECT_TRUE(run.ok) << c.script << ": " << run.error;
    EXPECT_EQ(run.Var("r"), c.r) << c.script;
  }
}

TEST(ScriptEval, ControlFlow) {
  auto run = RunScript(
      "r = ''; switch (2) { case '2': r += 's'; case 2: r += 'n'; case 3: r += 'f'; break; default: r += 'd'; }"
      "s = ''; switch (9) { default: s += 'd'; case 1: s += '1'; }"
      "t = ''; for (i = 0; i < 4; i++) { switch (i) { case 1: continue; } t += i; }"
      "x = 0; do { x++; } while (x < 3)"
      "y = ''; for (c of '日本') y += c + ','; for (e of {a: 1}) y += 'never';"
      "b = 0; while (true) { b++; if (b > 4) break; }");
  // Case matching does not convert types: '2' is passed over for the number 2, then execution
  // falls through case 3 until the break.
  EXPECT_EQ(run.Var("r"), "\"nf\"");
  // default may stand first. It is entered because no case matches 9, and it falls through into
  // case 1.
  EXPECT_EQ(run.Var("s"), "\"d1\"");
  // continue inside a switch applies to the enclosing loop, so turn 1 skips the append after the
  // switch.
  EXPECT_EQ(run.Var("t"), "\"023\"");
  EXPECT_EQ(run.Var("x"), "3");
  // for-of walks a string by character, not by byte, and makes no turns over a plain object.
  EXPECT_EQ(run.Var("y"), "\"日,本,\"");
  EXPECT_EQ(run.Var("c"), "\"本\"");
  EXPECT_EQ(run.Var("b"), "5");
  run = RunScript("a = 1; return; a = 2;");
  EXPECT_EQ(run.Var("a"), "1");
}

TEST(ScriptEval, Exceptions) {
  auto run = RunScript("r = 0; try { throw 42; } catch (e) { r = e; q = 1; } x = e;");
  EXPECT_EQ(run.Var("r"), "42");
  // The catch variable stays readable after its block.
  EXPECT_EQ(run.Var("x"), "42");
  EXPECT_EQ(run.Var("q"), "<none>");  // created inside the catch block
  run = RunScript("r = 0; try { throw 'x'; } finally { r = 1; } s = 'after';");
  // A try without catch still swallows the exception: the run succeeds and the statement after it
  // executes.
  EXPECT_TRUE(run.ok);
  EXPECT_EQ(run.Var("r"), "1");
  EXPECT_EQ(run.Var("s"), "\"after\"");
  run = RunScript("function f() { try { return 1; } finally { return 2; } } r = f();");
  // A return in finally replaces the one already pending from the try block.
  EXPECT_EQ(run.Var("r"), "2");
  run = RunScript("function f() { try { throw 1; } catch (e) { throw e + 1; } finally { x = 'ran'; } } f();");
  EXPECT_FALSE(run.ok);
  // The exception thrown from the catch block replaces the first, so the uncaught value is 1 + 1.
  EXPECT_EQ(run.error, "throw 2");
  EXPECT_EQ(run.Var("x"), "<none>");
  run = RunScript("throw {code: 7};");
  EXPECT_EQ(run.error, "throw {\"code\":7}");
  // A standard exception (here the missing host) is caught as its message.
  ScriptInterpreter interpreter;
  std::shared_ptr<const StmtList> program;
  std::string error;
  ASSERT_TRUE(ParseScriptText("r = 0; try { nosuch(); } catch (e) { r = typeof e; }", &program, &error));
  std::string output;
  interpreter.RunStatements(*program, output);
  EXPECT_EQ(ValueToDisplayText(interpreter.ReadVariable(InternName("r"))), "\"string\"");
}

TEST(ScriptEval, Classes) {
  auto run = RunScript(
      "class A { constructor(v) { note(this.__class + v); } get() { return 'A' + this.__class; } }"
      "class B extends A { other() { return 1; } }"
      "a = new A(1); x = a.get(); b = new B(); y = b.get(); c = b.other(); s = a.nosuch();"
      "o = {k: 1}; t = o.get();");
  EXPECT_EQ(run.Var("a"), "{\"__class\":\"A\"}");
  // Only new A(1) runs the constructor that calls note. new B() does not run A's, and unknown
  // methods on objects do not reach the host either.
  ASSERT_EQ(run.host_calls.size(), 1u);
  EXPECT_EQ(run.host_calls[0].args[0].text, "A1");
  EXPECT_EQ(run.Var("x"), "\"AA\"");
  // extends does not bring in the parent's methods: B has no get of its own, so the call gives
  // undefined.
  EXPECT_EQ(run.Var("y"), "undefined");
  EXPECT_EQ(run.Var("c"), "1");
  EXPECT_EQ(run.Var("s"), "undefined");
  EXPECT_EQ(run.Var("t"), "undefined");
  EXPECT_EQ(run.output, "");
}

TEST(ScriptEval, HostCalls) {
  auto run = RunScript("r = play('bgm', 1, [2, 'x'], {k: true});\nx = System.foo(1, 'a');", false);
  ASSERT_EQ(run.host_calls.size(), 2u);
  const SimpleScript::Call& first = run.host_calls[0];
  EXPECT_EQ(first.object, "");
  EXPECT_EQ(first.method, "play");
  EXPECT_EQ(first.line, 0u);
  ASSERT_EQ(first.args.size(), 4u);
  EXPECT_TRUE(first.args[0].quoted);
  EXPECT_EQ(first.args[0].text, "bgm");
  EXPECT_EQ(first.args[0].raw, "");
  EXPECT_FALSE(first.args[1].quoted);
  EXPECT_EQ(first.args[1].text, "1");
  EXPECT_EQ(first.args[2].text, "[2, \"x\"]");
  // An object argument arrives as JSON text in raw, a field that stays empty for the quoted string
  // above.
  EXPECT_EQ(first.args[3].raw, "{\"k\":true}");
  const SimpleScript::Call& second = run.host_calls[1];
  EXPECT_EQ(second.object, "System");
  EXPECT_EQ(second.method, "foo");
  EXPECT_EQ(second.line, 2u);
  EXPECT_EQ(run.Var("r"), "undefined");
  // An unanswered method call gives back its receiver, while the unanswered plain call above gives
  // undefined.
  EXPECT_EQ(run.Var("x"), "System");
  EXPECT_EQ(run.output, "[Line 2] Command failed: System.foo\n");
}

TEST(ScriptEval, HostReplyAndEngineObjectHook) {
  std::shared_ptr<const StmtList> program;
  std::string error;
  ASSERT_TRUE(ParseScriptText("a = Sound.isVoicePlaying(); b = Sound.stop(); say('hi');", &program, &error));
  ScriptInterpreter interpreter;
  interpreter.SetGlobal("Sound", MakeNamedObject("Sound"));
  interpreter.hostCall = [](const SimpleScript::Call& call, std::string& reply) {
    reply = "[Line " + std::to_string(call.line) + "] reply " + call.method;
    return false;
  };
  // This hook is asked before hostCall. Returning true settles the call with *result; returning
  // false passes it on, which is why stop reaches the host and isVoicePlaying does not.
  interpreter.engineObjectCall = [](ScriptInterpreter&, const TScriptValue& receiver, const std::string& method,
                                    const ValueList&, std::int64_t, std::string&, TScriptValue* result) {
    if (receiver.text() != "Sound" || method != "isVoicePlaying") return false;
    *result = TruthResult(true);
    return true;
  };
  std::string output;
  interpreter.RunStatements(*program, output);
  // TruthResult(true) displays as 1, not as true.
  EXPECT_EQ(ValueToDisplayText(interpreter.ReadVariable(InternName("a"))), "1");
  EXPECT_EQ(ValueToDisplayText(interpreter.ReadVariable(InternName("b"))), "Sound");
  // The reply text is output even though the host returned false, in call order.
  EXPECT_EQ(output, "[Line 1] reply stop\n[Line 0] reply say\n");
}

TEST(ScriptEval, QuitRequestStopsEndlessLoops) {
  for (const char* text : {"while (true) { x = 1; }", "for (;;) {}", "do { } while (1)",
                           "function f() { while (1) {} } f(); after = 1;"}) {
    std::shared_ptr<const StmtList> program;
    std::string error;
    ASSERT_TRUE(ParseScriptText(text, &program, &error));
    ScriptInterpreter interpreter;
    int checks = 0;
    // Turns true at the 1001st check and stays so. The loops have no other way to end, so even one
    // with an empty body has to poll this.
    interpreter.quitRequested = [&checks] { return ++checks > 1000; };
    std::string output;
    interpreter.RunStatements(*program, output);
    EXPECT_GT(checks, 1000) << text;
    // The request ends the whole run, not just the innermost loop: the assignment following f()
    // must not execute.
    EXPECT_EQ(interpreter.scopes.Find(InternName("after")), nullptr);
  }
}

}  // namespace
}  // namespace torvex
