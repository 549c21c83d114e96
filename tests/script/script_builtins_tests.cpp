// Global functions, Math and random numbers, strings, arrays, JSON, regular
// expressions and the method dispatch.
#include <gtest/gtest.h>

#include "runtime/core/engine_random.h"
#include "script_test_util.h"

namespace torvex {
namespace {

using test::EvalText;
using test::RunScript;

void ExpectTable(const std::vector<std::pair<std::string, std::string>>& cases) {
  for (const auto& [expression, expected] : cases) EXPECT_EQ(EvalText(expression), expected) << expression;
}

TEST(ScriptGlobals, Table) {
  ExpectTable({
      {"parseInt('42px')", "42"},
      {"parseInt('   -7')", "-7"},
      {"parseInt('abc')", "NaN"},
      {"parseInt('abc', 16)", "2748"},
      {"parseInt('0x1f')", "31"},
      {"parseInt('0x1f', 10)", "31"},
      {"parseInt('0x1f', 16)", "31"},
      {"parseInt('0x1f', 8)", "0"},
      {"parseInt('5', 0)", "NaN"},
      {"parseInt('5', 1)", "NaN"},
      {"parseInt('5', 37)", "NaN"},
      {"parseInt(3.9)", "3"},
      {"parseInt(-3.9)", "-3"},
      {"parseInt(true)", "1"},
      {"parseInt('\\n5')", "NaN"},
      {"parseInt()", "NaN"},
      {"parseFloat('2.5e3xyz')", "2500"},
      {"parseFloat(7)", "7"},
      {"parseFloat(true)", "NaN"},
      {"parseFloat('1e999')", "NaN"},
      {"parseFloat()", "NaN"},
      {"Number('12abc')", "12"},
      {"Number(undefined)", "0"},
      {"Number()", "0"},
      {"String([1, 2])", "\"undefined\""},
      {"String(0.1)", "\"0.1\""},
      {"String(1e21)", "\"1e+21\""},
      {"String(null)", "\"null\""},
      {"String()", "\"\""},
      {"isNaN('abc')", "false"},
      {"isNaN()", "true"},
      {"isNaN('NaN')", "true"},
      {"isFinite(1 / 0)", "true"},
      {"isFinite()", "false"},
      {"Boolean('')", "false"},
      {"Boolean([])", "true"},
  });
  auto run = RunScript("function Number(v) { return 'mine'; } r = Number(5);");
  EXPECT_EQ(run.Var("r"), "\"mine\"");
}

TEST(ScriptMath, Table) {
  ExpectTable({
      {"Math.pow(2, 10, 5)", "1024"},
      {"Math.floor('3.7px')", "3"},
      {"Math.floor(undefined)", "0"},
      {"Math.abs(true)", "1"},
      {"Math.round(0.5)", "1"},
      {"Math.round(-0.5)", "-1"},
      {"Math.round(1.49999)", "1"},
      {"Math.round(2.5)", "3"},
      {"Math.min(3, parseInt('x'), 1)", "1"},
      {"Math.min(parseInt('x'), 1)", "NaN"},
      {"Math.max(4)", "4"},
      {"Math.sign(-3)", "-1"},
      {"Math.sign(NaN)", "0"},
      {"Math.log(0)", "-Infinity"},
      {"Math.sqrt(-1)", "NaN"},
      {"Math.pow(0, -1)", "Infinity"},
      {"Math.hypot(3, 4)", "5"},
      {"Math.atan2(1, 1) * 4", "3.14159265358979"},
      {"Math.trunc(-2.7)", "-2"},
      {"Math.cbrt(27)", "3"},
      {"Math.foo", "Math"},
      {"Math.randomSeed()", "0"},
  });
  auto run = RunScript("\n\nx = Math.floor(); y = Math.max(); z = Math.pow(2);");
  EXPECT_EQ(run.Var("x"), "undefined");
  EXPECT_EQ(run.output,
            "[Line 3] Unknown Math method: floor\n[Line 3] Unknown Math method: max\n"
            "[Line 3] Unknown Math method: pow\n");
}

TEST(ScriptMath, SeededSequencesRepeat) {
  const char* text =
      "a = []; Math.seedAll(42); for (i = 0; i < 5; i++) { a.push(Math.random()); a.push(Math.mtRandom(1, 100)); }";
  const auto first = RunScript(text);
  const auto second = RunScript(text);
  EXPECT_EQ(first.Var("a"), second.Var("a"));
  // randomSeed restarts the PCG stream only; the Mersenne Twister goes on.
  const auto pcg = RunScript(
      "Math.mtRandomSeed(7); Math.randomSeed(42); a = [Math.random(), Math.mtRandom()];"
      "Math.randomSeed(42); b = [Math.random(), Math.mtRandom()];"
      "Math.mtRandomSeed(7); c = [Math.mtRandom()];");
  const auto prefix = [](const std::string& s) { return s.substr(0, s.find(',')); };
  EXPECT_EQ(prefix(pcg.Var("a")), prefix(pcg.Var("b")));
  EXPECT_NE(pcg.Var("a"), pcg.Var("b"));
  EXPECT_EQ(pcg.Var("c").substr(1), pcg.Var("a").substr(pcg.Var("a").find(", ") + 2));
  const auto ranges = RunScript(
      "Math.seedAll(1); ok = 1; for (i = 0; i < 300; i++) {"
      " d = Math.random(6); e = Math.random(6, 1); f = Math.random(2.9); g = Math.mtRandom(-3);"
      " if (d < 0 || d > 6 || d != Math.floor(d)) ok = 0;"
      " if (e < 1 || e > 6) ok = 0; if (f < 0 || f > 2) ok = 0; if (g < -3 || g > 0) ok = 0;"
      " if (Math.random(3, 3) != 3) ok = 0; r = Math.random(); if (r < 0 || r >= 1) ok = 0; }"
      "x = ok;");
  EXPECT_EQ(ranges.Var("x"), "1");
}

TEST(ScriptString, Table) {
  ExpectTable({
      {"'日本語'.charAt(1)", "\"本\""},
      {"'日本語'.charCodeAt(1)", "26412"},
      {"'日本語'.indexOf('語')", "2"},
      {"'日本語'.substring(1, 2)", "\"本\""},
      {"'\xF0\x9F\x98\x80x'.length", "2"},
      {"'\xF0\x9F\x98\x80'.charCodeAt(0)", "128512"},
      {"'abc'.indexOf('', 5)", "5"},
      {"'abc'.indexOf('', -2)", "-2"},
      {"'abcabc'.indexOf('b', 2)", "4"},
      {"'abc'.indexOf()", "-1"},
      {"'abc'.indexOf(5)", "0"},
      {"'abc'.lastIndexOf('')", "3"},
      {"'abcabc'.lastIndexOf('b')", "4"},
      {"'abc'.includes('')", "true"},
      {"'abc'.includes()", "false"},
      {"'abc'.startsWith('ab')", "true"},
      {"'abc'.endsWith('bc')", "true"},
      {"'abcde'.substring(4, 1)", "\"bcd\""},
      {"'abcde'.slice(4, 1)", "\"\""},
      {"'abcde'.slice(-2)", "\"de\""},
      {"'abcde'.substring(-2)", "\"abcde\""},
      {"'abcde'.substring(0, 10000000000)", "\"\""},
      {"'abc'.charAt(-1)", "\"\""},
      {"'abc'.charCodeAt(-1)", "0"},
      {"'abc'.charAt()", "\"a\""},
      {"'straße ä'.toUpperCase()", "\"STRAßE ä\""},
      {"'ABC'.toLowerCase()", "\"abc\""},
      {"'\xE3\x80\x80x '.trim()", "\"\xE3\x80\x80x\""},
      {"' \\t\\r\\n'.trim()", "\"\""},
      {"'  a  '.trimStart()", "\"a  \""},
      {"'  a  '.trimEnd()", "\"  a\""},
      {"'a,,b,'.split(',')", "[\"a\", \"\", \"b\", \"\"]"},
      {"'日本'.split('')", "[\"日\", \"本\"]"},
      {"''.split(',')", "[\"\"]"},
      {"''.split('')", "[]"},
      {"'a b'.split()", "[\"a b\"]"},
      {"'a1b'.split(1)", "[\"a1b\"]"},
      {"'aaa'.replace('a', 'b')", "\"baa\""},
      {"'aaa'.replaceAll('a', 'b')", "\"bbb\""},
      {"'aa'.replaceAll('a', 'aa')", "\"aaaa\""},
      {"'aa'.replace('a')", "\"aa\""},
      {"'aa'.replace('a', 1)", "\"a\""},
      {"'a$b'.replace('$', '$$')", "\"a$$b\""},
      {"'ab'.repeat(3)", "\"ababab\""},
      {"'ab'.repeat(2.9)", "\"abab\""},
      {"'ab'.repeat(0)", "\"\""},
      {"'x'.repeat(20000).length", "10000"},
      {"'5'.padStart(3, '0')", "\"005\""},
      {"'abc'.padStart(6, '12345')", "\"123abc\""},
      {"'abc'.padEnd(6, '12')", "\"abc121\""},
      {"'abc'.padStart(2)", "\"abc\""},
      {"'abc'.padStart(5)", "\"  abc\""},
      {"'abc'.padStart(5, 7)", "\"  abc\""},
      {"'abc'.toString(1)", "\"abc\""},
      {"'abc'.nosuch()", "undefined"},
  });
}

TEST(ScriptArray, InPlaceAndValuePaths) {
  auto run = RunScript("list = [1, 2]; a = list.push(3); b = list.pop(); c = list.unshift(0);");
  EXPECT_EQ(run.Var("a"), "3");
  EXPECT_EQ(run.Var("b"), "3");
  EXPECT_EQ(run.Var("c"), "3");
  EXPECT_EQ(run.Var("list"), "[0, 1, 2]");
  const std::pair<const char*, const char*> splices[] = {
      {"r = list.splice(1, 2)", "[\"b\", \"c\"]|[\"a\", \"d\"]"},
      {"r = list.splice(1, 0, 'x', 'y')", "[]|[\"a\", \"x\", \"y\", \"b\", \"c\", \"d\"]"},
      {"r = list.splice(-1)", "[\"d\"]|[\"a\", \"b\", \"c\"]"},
      {"r = list.splice()", "[\"a\", \"b\", \"c\", \"d\"]|[]"},
      {"r = list.splice(2, -5)", "[]|[\"a\", \"b\", \"c\", \"d\"]"},
      {"r = list.reverse()", "[\"d\", \"c\", \"b\", \"a\"]|[\"d\", \"c\", \"b\", \"a\"]"},
      {"r = list.shift()", "\"a\"|[\"b\", \"c\", \"d\"]"},
  };
  for (const auto& [text, expected] : splices) {
    run = RunScript(std::string("list = ['a', 'b', 'c', 'd']; ") + text);
    EXPECT_EQ(run.Var("r") + "|" + run.Var("list"), expected) << text;
  }
  run = RunScript("o = {items: [1, 2]}; a = o.items.unshift(0); b = [1, 2].pop(); c = [].shift(); d = [1].splice(0);");
  EXPECT_EQ(run.Var("a"), "undefined");
  EXPECT_EQ(run.Var("b"), "2");
  EXPECT_EQ(run.Var("c"), "undefined");
  EXPECT_EQ(run.Var("d"), "undefined");
}

TEST(ScriptArray, Table) {
  ExpectTable({
      {"[3, 1, 2].sort()", "[1, 2, 3]"},
      {"['b', 'a', 10, 2].sort()", "[2, 10, \"a\", \"b\"]"},
      {"['b', 'B', 'a'].sort()", "[\"B\", \"a\", \"b\"]"},
      {"[1, 3, 2].sort((a, b) => b - a)", "[3, 2, 1]"},
      {"[1, '1'].indexOf('1')", "1"},
      {"[0.1 + 0.2].indexOf(0.3)", "0"},
      {"[[1]].indexOf([1])", "-1"},
      {"[parseInt('x')].includes(parseInt('x'))", "false"},
      {"[1, 2, 1].lastIndexOf(1)", "2"},
      {"[1].indexOf()", "-1"},
      {"[1, null, true, 'x'].join('-')", "\"1-null-true-x\""},
      {"[1, null, true, 'x'].toString()", "\"1,,,x\""},
      {"[1, 2].join(5)", "\"1,2\""},
      {"[1, 2, 3].slice(-2)", "[2, 3]"},
      {"[1, 2, 3].slice(2, 1)", "[]"},
      {"[1, [2, [3]]].concat([4, [5]], 6)", "[1, [2, [3]], 4, [5], 6]"},
      {"['a'].map('nosuch')", "[]"},
      {"[].find(x => true)", "undefined"},
      {"[1, 2, 3].find(x => x > 1)", "2"},
      {"[1, 2, 3].filter((x, i) => i != 1)", "[1, 3]"},
      {"[1, 2].map((x, i) => x * 10 + i)", "[10, 21]"},
      {"[1, 2].forEach(x => x)", "undefined"},
      {"[1, 2].push(5, 6)", "4"},
      {"[1, 2].reverse()", "[2, 1]"},
      {"[1].nosuch()", "undefined"},
      {"Array.isArray([])", "true"},
      {"Array.isArray()", "false"},
      {"Array.from([1])", "undefined"},
  });
  auto run = RunScript(
      "function desc(a, b) { return b - a; } list = [1, 3, 2]; list.sort('desc'); x = [4, 6, 5].sort('desc');"
      "y = [2, 1].sort('nosuch').length;");
  EXPECT_EQ(run.Var("list"), "[3, 2, 1]");
  EXPECT_EQ(run.Var("x"), "[6, 5, 4]");
  EXPECT_EQ(run.Var("y"), "2");
}

TEST(ScriptArray, InconsistentComparatorsStayInsideTheArray) {
  auto run = RunScript(
      "Math.seedAll(3); list = []; for (i = 0; i < 500; i++) list.push(i % 17);"
      "list.sort((a, b) => Math.random(-1, 1)); a = list.length;"
      "b = [3, 1, 2, 5, 4].sort((p, q) => parseInt('z')).length;"
      "c = [3, 1, 2].sort((p, q) => 'x').length;"
      "t = 0; for (v of list) t += v;");
  EXPECT_EQ(run.Var("a"), "500");
  EXPECT_EQ(run.Var("b"), "5");
  EXPECT_EQ(run.Var("c"), "3");
  int total = 0;
  for (int i = 0; i < 500; ++i) total += i % 17;
  EXPECT_EQ(run.Var("t"), std::to_string(total));
  // A comparator that throws leaves the stored array unchanged.
  run = RunScript("list = [3, 1, 2]; try { list.sort((a, b) => { throw 1; }); } catch (e) {} x = list;");
  EXPECT_EQ(run.Var("x"), "[3, 1, 2]");
}

TEST(ScriptJson, Table) {
  ExpectTable({
      {"JSON.stringify({b: 1, a: 2})", "\"{\\\"a\\\":2,\\\"b\\\":1}\""},
      {"JSON.stringify([1, undefined, parseInt('x'), 'x'])", "\"[1,undefined,null,\\\"x\\\"]\""},
      {"JSON.stringify(x => 1) + JSON.stringify(/a/)", "\"nullnull\""},
      {"JSON.stringify({_secret: 1, '': 2, ok: 3})", "\"{\\\"ok\\\":3}\""},
      {"JSON.stringify('\\t\"é\f')", "\"\\\"\\\\t\\\\\\\"é\f\\\"\""},
      {"JSON.stringify()", "\"undefined\""},
      {"JSON.parse(JSON.stringify())", "undefined"},
      {"JSON.parse('[1, 2] trailing')", "[1, 2]"},
      {"JSON.parse('')", "undefined"},
      {"JSON.parse(' \\n ')", "undefined"},
      {"JSON.parse(5)", "undefined"},
      {"JSON.parse('{\"a\": 1, \"a\": 2}')", "{\"a\":2}"},
      {"JSON.parse('{a: 1}')", "{\"\":undefined}"},
      {"JSON.parse('[1,')", "[1, undefined]"},
      {"JSON.parse('[')", "[undefined]"},
      {"JSON.parse('\"\\\\u00e9\\\\/\"')", "\"u00e9/\""},
      {"JSON.parse('-.5')", "-0.5"},
      {"JSON.parse('1e999')", "Infinity"},
      {"JSON.parse('007')", "7"},
      {"JSON.parse('-')", "0"},
      {"JSON.parse('tru')", "undefined"},
      {"JSON.parse('+5')", "undefined"},
      {"JSON.parse('.5')", "undefined"},
      {"JSON.parse('\xEF\xBB\xBF[1]')", "undefined"},
      {"JSON.parse('{\"k\": [true, false, null, \"s\", {\"n\": -1.5e2}]}')",
       "{\"k\":[true, false, null, \"s\", {\"n\":-150}]}"},
      {"JSON.nosuch(1)", "undefined"},
  });
  auto run = RunScript(
      "class C { constructor() {} } c = new C(); x = JSON.stringify(c);"
      "o = {s: 'a\\nb', n: 1.5, t: true, z: null, l: [1, {q: 'w'}], m: {}}; y = JSON.parse(JSON.stringify(o));"
      "r = JSON.stringify(o) == JSON.stringify(y);");
  EXPECT_EQ(run.Var("x"), "\"{}\"");
  EXPECT_EQ(run.Var("r"), "true");
  EXPECT_EQ(run.Var("y"), run.Var("o"));
}

TEST(ScriptRegExp, Table) {
  ExpectTable({
      {"/a+/gi.toString()", "\"/a+/gi\""},
      {"(new RegExp('a+', 'i')).toString()", "\"/a+/i\""},
      {"new RegExp('a+', 'i').toString()", "undefined"},
      {"/^b/m.test('a\\nb')", "true"},
      {"/^b/.test('a\\nb')", "false"},
      {"/a$/.test('a\\nb')", "false"},
      {"/A/i.test('xa')", "true"},
      {"/a.c/.test('a\\nc')", "false"},
      {"/(a)(x)?/.exec('ba')", "[\"a\", \"a\", undefined]"},
      {"/a/.exec('bb')", "undefined"},
      {"/a/.exec(5)", "undefined"},
      {"/a/.test()", "false"},
      {"'éa'.search(/a/)", "2"},
      {"'éa'.indexOf('a')", "1"},
      {"'abc'.match('a.c')", "[\"abc\"]"},
      {"'abc'.match(/x/g)", "undefined"},
      {"'aXa'.match(/a/g)", "[\"a\", \"a\"]"},
      {"'abc'.match(5)", "undefined"},
      {"'abc'.search(/c/g)", "2"},
      {"'abc'.search(5)", "-1"},
      {"'aa'.replace(/a/, '[$&]')", "\"[a]a\""},
      {"'aa'.replace(/a/g, '[$&]')", "\"[a][a]\""},
      {"'aa'.replaceAll(/a/, '[$&]')", "\"[a][a]\""},
      {"'abd'.replace(/(b)(c)?/, '[$1|$2|$3]')", "\"a[b||$3]d\""},
      {"'abc'.replace(/b/, '$$|$`|$\\'|$0|$')", "\"a$|a|c|$0|$c\""},
      {"'abcdefghijk'.replace(/(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)/, '$11-$10-$1')", "\"k-j-a\""},
      {"'ab'.replace(/(a)/, '$11')", "\"a1b\""},
      {"'abc'.replace(/x*/g, '-')", "\"-a-b-c-\""},
      {"'日本'.replace(/x*/g, '-')", "\"-日-本-\""},
      {"'a1b2c'.split(/\\d/)", "[\"a\", \"b\", \"c\"]"},
      {"'abc'.split(new RegExp(''))", "[\"a\", \"b\", \"c\"]"},
      {"'a,b,'.split(/,/)", "[\"a\", \"b\", \"\"]"},
      {"'ab'.split(/(,)?/)", "[\"a\", undefined, \"b\"]"},
      {"''.split(/x/)", "[\"\"]"},
      {"''.split(new RegExp(''))", "[]"},
      {"/a(/.test('a(')", "false"},
      {"'a('.search(/a(/)", "-1"},
      {"'a('.replace(/a(/, 'x')", "\"a(\""},
      {"'a('.split(/a(/)", "[\"a(\"]"},
      {"'a('.match(/a(/)", "undefined"},
      {"/\\bb/.test('ab b')", "true"},
      {"/x/.nosuch()", "undefined"},
  });
}

TEST(ScriptDispatch, Table) {
  ExpectTable({
      {"(5).toFixed(2)", "undefined"},
      {"true.toString()", "undefined"},
      {"null.foo()", "undefined"},
      {"(x => 1).call()", "undefined"},
  });
}

}  // namespace
}  // namespace torvex
