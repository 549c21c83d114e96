// Lexer and parser: script text to compact tree, and script text to the
// exact error text with its line.
#include <gtest/gtest.h>

#include "runtime/script/script_lexer.h"
#include "runtime/script/script_parser.h"
#include "script_test_util.h"

namespace torvex {
namespace {

using test::ParseToText;

// Flattens a whole token stream into one line so that a table row can compare it as text. Kinds
// that could be mistaken for each other get a prefix: with input 12px the result is "num:12 px",
// which shows a number followed by a name. Operators and plain names fall to the default case and
// appear bare, so a word without "kw:" was not lexed as a keyword.
std::string Tokens(const std::string& text) {
  ScriptLexer lexer(text);
  std::string out;
  for (;;) {
    ScriptToken t = lexer.NextToken();
    // The end token is never printed, so text holding only blanks, comments or a byte order mark
    // gives an empty string.
    if (t.kind == TokenKind::End) break;
    if (!out.empty()) out += " ";
    switch (t.kind) {
      // The opening slash is left out and the closing one put back, so /b/g reads "re:b/g" and a
      // pattern without flags still ends in a slash.
      case TokenKind::Regex: out += "re:" + t.text + "/" + t.flags; break;
      case TokenKind::Template: {
        out += "tpl:";
        // Parts alternate between literal text and the source of a ${} hole, starting and ending
        // with literal text. Two adjacent holes therefore have an empty part between them:
        // `a${x}${y}b` gives [a][x][][y][b]. The brackets make those empty parts visible.
        for (const auto& p : t.parts) out += "[" + p + "]";
        break;
      }
      case TokenKind::Keyword: out += "kw:" + t.text; break;
      case TokenKind::String: out += "str:" + t.text; break;
      case TokenKind::Number: out += "num:" + t.text; break;
      default: out += t.text; break;
    }
  }
  return out;
}

// Pins down how the lexer splits text when several readings are possible. A slash is division
// after a name, a number or a closing parenthesis, but starts a regex after an operator, a closing
// brace or a keyword such as typeof. That choice looks no further than the preceding token, so the
// slash after if (x) is division too.
TEST(ScriptLexer, TokenTable) {
  // Several rows show how far a token reaches. There is no === operator, so a===b splits into ==
  // and =. A prefix or exponent without digits is given back: 0x becomes the number 0 and the name
  // x, and 1e+ becomes 1, e and +. In strings an unknown escape loses only its backslash, which
  // turns \x41 into x41.
  const std::pair<const char*, const char*> cases[] = {
      {"a/b/c", "a / b / c"},
      {"x = /b/g", "x = re:b/g"},
      {"(a)/2", "( a ) / num:2"},
      {"}/2/", "} re:2/"},
      {"if (x) /a/.test(s)", "kw:if ( x ) / a / . test ( s )"},
      {"a===b", "a == = b"},
      {"x>>>=1", "x >>> = num:1"},
      {".5 5.", "num:.5 num:5."},
      {"5..x", "num:5. . x"},
      {"0x", "num:0 x"},
      {"0xG", "num:0 xG"},
      {"0x1F", "num:0x1F"},
      {"1e5 1E+5 1e-5", "num:1e5 num:1E+5 num:1e-5"},
      {"1e", "num:1 e"},
      {"1e+", "num:1 e +"},
      {"12px", "num:12 px"},
      {"of constructor default this undefined", "kw:of kw:constructor kw:default this undefined"},
      {"'a\\x41\\u' \"q\\\"\"", "str:ax41u str:q\""},
      {"`${x}`", "tpl:[][x][]"},
      {"`a${x}${y}b`", "tpl:[a][x][][y][b]"},
      {"`${ {a:1} }z`", "tpl:[][ {a:1} ][z]"},
      {"`\\${x}`", "tpl:[${x}]"},
      {"/[/]x/i", "re:[/]x/i"},
      {"/a\\/b/", "re:a\\/b/"},
      {"a /* c */ b // d\n c", "a b c"},
      {"a /* open", "a"},
      {"# \\", "# \\"},
      {"typeof /x/", "kw:typeof re:x/"},
      {"a?.b ?? c", "a ?. b ?? c"},
  };
  // Tokens returns a std::string, so the comparison is by characters and not by pointer. The
  // source text is streamed to identify the failing row, and EXPECT lets the remaining rows run.
  for (const auto& [text, expected] : cases) EXPECT_EQ(Tokens(text), expected) << text;
}

TEST(ScriptLexer, ByteOrderMarkAndLines) {
  EXPECT_EQ(Tokens("\xEF\xBB\xBF"), "");
  // The literal is split in two because a hex escape takes every hex digit that follows; written
  // together, the last escape would swallow the letter a.
  EXPECT_EQ(Tokens("\xEF\xBB\xBF" "a"), "a");
  // The mark is dropped at the very start of the text only. Elsewhere each of its three bytes
  // becomes a token of its own.
  EXPECT_EQ(Tokens("a\xEF\xBB\xBF"), "a \xEF \xBB \xBF");
  const std::string text = "'a\nb' x\n/* \n */ y `\n${\nz}` w";
  ScriptLexer lexer(text);
  EXPECT_EQ(lexer.NextToken().line, 1);
  EXPECT_EQ(lexer.NextToken().line, 2);  // x
  EXPECT_EQ(lexer.NextToken().line, 4);  // y
  EXPECT_EQ(lexer.NextToken().line, 4);  // template starts on line 4
  EXPECT_EQ(lexer.NextToken().line, 6);  // w
}

// Checks the tree's shape through its printed form, with statements joined by "; ". The rows also
// fix where the language departs from JavaScript: unary minus binds tighter than **, new wraps the
// whole chain after it, a line break does not end return, and in is an ordinary name, not an
// operator.
TEST(ScriptParser, TreeTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"a = b = c", "(= a (= b c))"},
      {"x += y * 2", "(= x (+ x (* y 2)))"},
      {"a ?? b || c", "(?? a (|| b c))"},
      {"a || b ?? c", "(?? (|| a b) c)"},
      {"a ?? b ? c : d", "(? (?? a b) c d)"},
      {"a & b == c", "(& a (== b c))"},
      {"1 + 2 << 3", "(<< (+ 1 2) 3)"},
      {"a < b == c < d", "(== (< a b) (< c d))"},
      {"a - b - c", "(- (- a b) c)"},
      {"2 ** 3 ** 2", "(** 2 (** 3 2))"},
      {"2 ** -1", "(** 2 (- 1))"},
      {"-x ** 2", "(** (- x) 2)"},
      {"+'s'", "\"s\""},
      {"+x", "x"},
      {"(x)", "x"},
      {"typeof x == 'undefined'", "(== (typeof x) \"undefined\")"},
      {"a.b.c(d)[e]?.f", "(?. (idx (call (. (. a b) c) d) e) f)"},
      {"obj.default + obj.new", "(+ (. obj default) (. obj new))"},
      {"x => x * 2", "(fn(x) {(return (* x 2))})"},
      {"() => 1", "(fn() {(return 1)})"},
      {"(a, b) => { return a + b; }", "(fn(a,b) {(return (+ a b))})"},
      {"(a) + 1", "(+ a 1)"},
      {"new Foo(1, 2)", "(new (call Foo 1 2))"},
      {"new Foo(1).bar", "(new (. (call Foo 1) bar))"},
      {"x = {}", "(= x {})"},
      {"f([])", "(call f [])"},
      {"f()", "(call f)"},
      {"o = {b: 1, 'a': 2, b: 3}", "(= o {b:1 a:2 b:3})"},
      {"a ? b : c ? d : e", "(? a b (? c d e))"},
      {"a ? b : c = d", "(? a b (= c d))"},
      {"!!x; - -x; typeof typeof x", "(! (! x)); (- (- x)); (typeof (typeof x))"},
      {"a\n++b", "(++post a); b"},
      {"i++; --j", "(++post i); (--pre j)"},
      {"1 = 2; f() += 1", "(= 1 2); (= (call f) (+ (call f) 1))"},
      {"`abc`", "\"abc\""},
      {"`${x}`", "(+ \"\" x)"},
      {"`a${x}${y}b`", "(+ (+ (+ \"a\" x) y) \"b\")"},
      {"`${a b}`", "(+ \"\" a)"},
      {"f = function (a) { return a; }", "(= f (fn(a) {(return a)}))"},
      {"r = /a+/gi", "(= r /a+/gi)"},
      {"0x1F + .5 + 1e999", "(+ (+ 31 0.5) Infinity)"},
      {"a in b", "a; in; b"},
      {"a = 1 b = 2", "(= a 1); (= b 2)"},
      {"let a = 1; const b; var c = 2;", "(var a 1); (var b); (var c 2)"},
      {"return;", "(return)"},
      {"{ return }", "{(return)}"},
      {"return\nx", "(return x)"},
      {"var f = function () {};", "(var f (fn() {}))"},
      {"if (a) if (b) x; else y;", "(if a (if b x else y))"},
      {"do x++; while (x < 3)", "(do (++post x) (< x 3))"},
      {"for (let i = 0; i < 3; i++) {}", "(for (= i 0) (< i 3) (++post i) {})"},
      {"for (let i; i < 3; i++) {}", "(for null (< i 3) (++post i) {})"},
      {"for (;;) {}", "(for null null null {})"},
      {"for (i = 0; ; ) x", "(for (= i 0) null null x)"},
      {"for (const v of list) {}", "(forof v list {})"},
      {"for (x of list) f(x)", "(forof x list (call f x))"},
      {"try {} catch {}", "(try {} catch() {})"},
      {"try {} catch (e) {} finally {}", "(try {} catch(e) {} finally {})"},
      {"try {} catch () {}", "(try {} catch() {})"},
      {"try {}", "(try {})"},
      {"throw x", "(throw x)"},
      {"switch (x) { default: a(); case 1: b(); }", "(switch x (default {(call a)}) (case 1 {(call b)}))"},
      {"switch (x) { case 1: case 2: break; default: }", "(switch x (case 1 {}) (case 2 {(break)}) (default {}))"},
      {"class B extends A { constructor(x) { y = x; } f() { return 1; } function g() {} }",
       "(class B extends A constructor(x){(= y x)} f(){(return 1)} g(){})"},
      {"function f(a, b) { return a }", "(function f(a,b) {(return a)})"},
      {"break foo", "(break); foo"},
      {"", ""},
      {" // only a comment\n/* and more */ ", ""},
      {"\xEF\xBB\xBF", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ParseToText(text), expected) << text;
}

// A compound assignment is rewritten as a plain one: a.b.c -= f() becomes a.b.c = a.b.c - f().
// Both uses of the target must be the same node, which the printed tree cannot show because a copy
// would print alike.
TEST(ScriptParser, CompoundAssignmentSharesTarget) {
  StmtList list;
  std::string error;
  const std::string text = "a.b.c -= f()";
  ScriptParser parser(text);
  // The fatal form is needed here: after a failed parse, list[0] might not exist.
  ASSERT_TRUE(parser.ParseProgram(&list, &error));
  const ExprPtr& assign = list[0]->expr;
  ASSERT_EQ(assign->kind, ExprKind::Assign);
  // Compares node addresses, so an equal but separate copy of the target fails.
  EXPECT_EQ(assign->left.get(), assign->right->left.get());
  // The operator is stored without its equals sign, like that of an ordinary subtraction.
  EXPECT_EQ(assign->right->text, "-");
}

TEST(ScriptParser, LineNumbers) {
  StmtList list;
  std::string error;
  const std::string text = "\nvar\n  x = 1 +\n 2\nf(\n a)\nif (a)\n{ }";
  ScriptParser parser(text);
  ASSERT_TRUE(parser.ParseProgram(&list, &error));
  // No semicolons separate the three statements, so the count also proves that each ended where
  // the next began. It guards the indexing below.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->line, 3);                // declared name
  EXPECT_EQ(list[0]->initializer->line, 3);   // the + operator
  EXPECT_EQ(list[1]->line, 5);                // first token of the statement
  EXPECT_EQ(list[1]->expr->line, 5);          // the (
  EXPECT_EQ(list[2]->line, 7);                // if
  EXPECT_EQ(list[2]->stmt->line, 8);          // the {
}

// After the first error the author is told the errors of later statements:
// the search goes on at the next statement outside every block, so the
// brackets of a broken line, a block around it and an else after it bring
// no errors of their own.
TEST(ScriptParser, FurtherErrorsAfterTheFirst) {
  struct Case {
    const char* text;
    std::vector<std::int64_t> lines;  // of the errors after the first
  };
  const Case cases[] = {
      {"a = 1;\nb = (1 + ;\nc = 2;\nd = ];\ne = 3\nf = );\n", {4, 6}},
      {"function f() {\n  x = (1 + ;\n  y = 2;\n}\nz = ];\n", {5}},
      {"if (a) {\n  b = (;\n} else {\n  c = 1;\n}\nd = ];\n", {6}},
      {"a = (;\nb = 1;\nc = 2;\n", {}},
      {"a = (;\n}\nb = ];\n", {}},
      {"a = (;\nb = ];\nc = ];\nd = ];\ne = ];\nf = ];\ng = ];\n", {2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    std::shared_ptr<const StmtList> program;
    std::string error;
    // Each row must fail to parse, because the search for further errors starts from the line
    // named in this first error.
    ASSERT_FALSE(ParseScriptText(c.text, &program, &error)) << c.text;
    std::vector<std::int64_t> lines;
    for (const std::string& further : FurtherParseErrors(c.text, ParseErrorLine(error), 4)) {
      lines.push_back(ParseErrorLine(further));
      // Further errors must have the same "[Line N] Parse error: " form as the first, which
      // ParseErrorLine relies on to read the number.
      EXPECT_NE(further.find("] Parse error: "), std::string::npos) << further;
    }
    EXPECT_EQ(lines, c.lines) << c.text;
  }
  EXPECT_EQ(ParseErrorLine("[Line 12] Parse error: x"), 12);
  // Text without a line prefix gives 0, which no real error uses because lines count from 1.
  EXPECT_EQ(ParseErrorLine("Parse error"), 0);
}

TEST(ScriptParser, ErrorTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"a === b", "[Line 1] Parse error: Unexpected token: ="},
      {"x = 1;;", "[Line 1] Parse error: Unexpected token: ;"},
      {"x =", "[Line 1] Parse error: Unexpected token: "},
      {"x =\n\n", "[Line 3] Parse error: Unexpected token: "},
      {"function f() {};", "[Line 1] Parse error: Unexpected token: ;"},
      {"class A {};", "[Line 1] Parse error: Unexpected token: ;"},
      {"if (x) {};", "[Line 1] Parse error: Unexpected token: ;"},
      {"for (;;);", "[Line 1] Parse error: Unexpected token: ;"},
      {"while (x);", "[Line 1] Parse error: Unexpected token: ;"},
      {"let a = 1, b = 2;", "[Line 1] Parse error: Unexpected token: ,"},
      {"do x++;\n until (x)", "[Line 2] Parse error: Expected 'while'"},
      {"for (of of list) {}", "[Line 1] Parse error: Unexpected token: of"},
      {"for (let i = 0, j = 0; ;) {}", "[Line 1] Parse error: Expected ';'"},
      {"for (x in obj) {}", "[Line 1] Parse error: Expected ';'"},
      {"switch (x) { a(); }", "[Line 1] Parse error: Expected 'case' or 'default' in switch"},
      {"switch (x) { case 1 x }", "[Line 1] Parse error: Expected ':'"},
      {"switch (x) {", "[Line 1] Parse error: Unterminated switch"},
      {"switch (x) { case 1: a()", "[Line 1] Parse error: Unterminated case"},
      {"class B extends A.C {}", "[Line 1] Parse error: Expected '{'"},
      {"class { }", "[Line 1] Parse error: Expected class name"},
      {"class A extends { }", "[Line 1] Parse error: Expected base class name after extends"},
      {"class A { static f() {} }", "[Line 1] Parse error: Expected '('"},
      {"class A { get x() {} }", "[Line 1] Parse error: Expected '('"},
      {"class A { x = 1 }", "[Line 1] Parse error: Expected '('"},
      {"class A { ; }", "[Line 1] Parse error: Expected method name"},
      {"class A { function constructor() {} }", "[Line 1] Parse error: Expected method name"},
      {"class A { f() {}", "[Line 1] Parse error: Unterminated class body"},
      {"function () {}", "[Line 1] Parse error: Expected function name"},
      {"function f(a,) {}", "[Line 1] Parse error: Expected parameter name"},
      {"var 1", "[Line 1] Parse error: Expected identifier after var/let/const"},
      {"f(a,)", "[Line 1] Parse error: Unexpected token: )"},
      {"[1,]", "[Line 1] Parse error: Unexpected token: ]"},
      {"x = {a: 1,}", "[Line 1] Parse error: Expected property name in object literal"},
      {"x = {default: 1}", "[Line 1] Parse error: Expected property name in object literal"},
      {"x = {1: 1}", "[Line 1] Parse error: Expected property name in object literal"},
      {"x = {a}", "[Line 1] Parse error: Expected ':'"},
      {"a?.[0]", "[Line 1] Parse error: Expected identifier after '.'"},
      {"a?.()", "[Line 1] Parse error: Expected identifier after '.'"},
      {"a.(b)", "[Line 1] Parse error: Expected identifier after '.'"},
      {"a.1", "a; 0.1"},
      {"(a, b)", "[Line 1] Parse error: Expected ')'"},
      {"x = (a, b,) => 1", "[Line 1] Parse error: Expected ')'"},
      {"if (a in b) {}", "[Line 1] Parse error: Expected ')'"},
      {"x = function f() {}", "[Line 1] Parse error: Expected '('"},
      {"x = function (1) {}", "[Line 1] Parse error: Expected parameter name"},
      {"x = [1 2]", "[Line 1] Parse error: Expected ']'"},
      {"f(1 2)", "[Line 1] Parse error: Expected ')'"},
      {"x = 'str' 'ing' +", "[Line 1] Parse error: Unexpected token: "},
      {"y = )", "[Line 1] Parse error: Unexpected token: )"},
      {"x = 'abc' + ;", "[Line 1] Parse error: Unexpected token: ;"},
      {"#", "[Line 1] Parse error: Unexpected token: #"},
      {"x = `${}`", "[Line 1] Parse error: Unexpected token: "},
      {"\n\nx = `a\n${\n1 +}`", "[Line 2] Parse error: Unexpected token: "},
      {"x = ...a", "[Line 1] Parse error: Unexpected token: ."},
      {"{\n", "[Line 2] Parse error: Unterminated block"},
      {"{", "[Line 1] Parse error: Unterminated block"},
      {"return", "[Line 1] Parse error: Unexpected token: "},
      {"return\n\n", "[Line 3] Parse error: Unexpected token: "},
  };
  for (const auto& [text, expected] : cases) {
    const std::string got = ParseToText(text);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It lets the table hold a row that parses after all: a.1 is the name a followed by the number
    // .1.
    if (std::string(expected).rfind("[Line", 0) == 0) {
      EXPECT_EQ(got, std::string("ERR ") + expected) << text;
    } else {
      EXPECT_EQ(got, expected) << text;
    }
  }
}

TEST(ScriptParser, UnclosedBlockReportsLastLine) {
  std::string text = "a = 1\nb = 2\nif (a) {\n";
  for (int i = 0; i < 997; ++i) text += "x = x + 1\n";
  EXPECT_EQ(ParseToText(text), "ERR [Line 1001] Parse error: Unterminated block");
}

// Input nested far beyond any real script must come back as an ordinary parse error; without a
// limit, a parser that recurses per level could exhaust the call stack. Each input deepens the
// nesting by a different route: parentheses, prefix operators, blocks and powers.
TEST(ScriptParser, DeepNestingIsAnError) {
  // The parentheses balance, so depth is the only thing that can be wrong with this text.
  const std::string parens = std::string(100000, '(') + "1" + std::string(100000, ')');
  EXPECT_EQ(ParseToText("x = " + parens), "ERR [Line 1] Parse error: Nesting too deep");
  EXPECT_EQ(ParseToText("x = " + std::string(100000, '!') + "1"), "ERR [Line 1] Parse error: Nesting too deep");
  // These blocks are never closed, yet the error is about depth: the limit is hit on the way in,
  // before the end of the text is reached.
  EXPECT_EQ(ParseToText(std::string(100000, '{')), "ERR [Line 1] Parse error: Nesting too deep");
  // ** groups to the right, so 2**2**2 is 2**(2**2) and every further operator adds a level even
  // though no bracket is written.
  std::string powers = "x = 2";
  for (int i = 0; i < 50000; ++i) powers += "**2";
  EXPECT_EQ(ParseToText(powers), "ERR [Line 1] Parse error: Nesting too deep");
  // Ordinary nesting stays well inside the limit.
  EXPECT_EQ(ParseToText("x = " + std::string(100, '(') + "1" + std::string(100, ')')), "(= x 1)");
}

}  // namespace
}  // namespace torvex
