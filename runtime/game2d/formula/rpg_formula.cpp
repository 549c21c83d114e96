/*
 * Turns formula texts into small stack programs and runs them. Compile hands the text to
 * FormulaParser, whose methods append instructions in postfix order as they recognise the grammar;
 * Evaluate walks that list with a stack of doubles and asks the host for variables, other formulas
 * and random numbers. Two dialects share both halves: Rpg computes in doubles with short-circuit
 * logic, Sim in wrapping 32-bit integers. Variables are stored as slots of a FormulaNameTable, so
 * a program fits only the table it was compiled against; CompiledFormulaSet translates the slots
 * when it copies a program out.
 */
#include "runtime/game2d/formula/rpg_formula.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <string_view>

#include "runtime/core/pcg32.h"
#include "runtime/game2d/tables/table_numbers.h"

namespace torvex::rpg {

namespace {

// Counts entries into both ParseConditional and ParseUnary, so a pair of brackets costs two: a
// number inside 31 pairs reaches 64 and compiles, inside 32 it is refused. This bounds the
// parser's recursion.
constexpr int kFormulaMaxNesting = 64;
// Used by the parser's count in PushDepth and by the array in Evaluate; were the two to differ, a
// formula that compiles could run out of stack.
constexpr int kFormulaMaxStackValues = 64;
// Depths 0 to 8 are evaluated; a reference that would go deeper yields 0.
constexpr int kFormulaMaxDepth = 8;
constexpr std::int64_t kFormulaMaxSimLiteral = 1000000000;
constexpr int kFormulaMinMaxArguments = 32;

// Raised while a no-random evaluation runs, so formulas it reaches through
// references on this thread run without randomness too.
thread_local int t_formula_no_random_depth = 0;

bool IsFormulaDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsFormulaAsciiNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
// Takes any byte from 0x80 up, so Japanese names pass byte by byte without a check of their UTF-8.
bool IsNameStartChar(unsigned char c) { return IsFormulaAsciiNameStart(c) || c >= 0x80; }

std::string FormulaDecimal(std::int64_t value) { return std::to_string(value); }

}  // namespace

// One Compile call: a recursive-descent parser that emits code while it reads.
class FormulaParser final {
 public:
  // Holds on to the text, the table and the output without copying them, so they have to outlive
  // the parser. The dialect is read from `out` here, so it must be set beforehand.
  FormulaParser(const std::string& text, FormulaNameTable* table, RpgFormula* out)
      : m_text(text), m_table(table), m_out(out), m_sim(out->dialect == static_cast<int>(FormulaDialect::Sim)) {}

  // all := conditional END
  bool ParseAll();
  const std::string& Error() const { return m_error; }

 private:
  enum class TokenKind { End, Number, Name, Operator };
  struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;
    double number = 0.0;
    std::size_t start = 0;
  };

  void NextToken();
  void ReadSimNumber();
  void ReadRpgNumber();
  void ParseConditional();
  void ParseOr();
  void ParseAnd();
  void ParseEquality();
  void ParseRelational();
  void ParseSimComparison();
  void ParseAdditive();
  void ParseMultiplicative();
  void ParseUnary();
  void ParseOperand();
  void ParseRpgCall(const std::string& name, std::size_t nameStart);
  void ParseSimCall(const std::string& name, std::size_t nameStart);
  // Reads comma-separated conditionals up to ")"; false on an error.
  bool ParseArguments(const std::string& name, std::size_t openStart, int* count);

  int Emit(FormulaOp op, std::int32_t operand = 0, double value = 0.0);
  int InternName(const std::string& name);
  void PushDepth(int change);
  bool EnterNesting();
  void LeaveNesting() { --m_nesting; }
  std::string FormatPosition(std::size_t offset) const;
  void SetError(std::string message);

  bool IsOp(const char* op) const { return m_token.kind == TokenKind::Operator && m_token.text == op; }
  bool Failed() const { return !m_error.empty(); }
  // The UTF-8 character starting at `offset` (its continuation bytes, as far as the text goes).
  std::string CharacterAt(std::size_t offset) const;

  const std::string& m_text;
  FormulaNameTable* m_table;
  RpgFormula* m_out;
  bool m_sim;
  std::size_t m_pos = 0;
  // The one token of look-ahead: the parse methods decide on it and, on success, leave it at the
  // first token they did not consume.
  Token m_token;
  int m_stack = 0;
  int m_nesting = 0;
  std::string m_error;
};

// Turns a byte offset into a character position counted from 1 by skipping UTF-8 continuation
// bytes (0x80 to 0xBF). In "攻+1" the plus is at byte 3 but is reported as character 2.
std::string FormulaParser::FormatPosition(std::size_t offset) const {
  std::int64_t characters = 1;
  for (std::size_t i = 0; i < offset && i < m_text.size(); ++i) {
    const auto c = static_cast<unsigned char>(m_text[i]);
    if (c < 0x80 || c > 0xBF) ++characters;
  }
  return FormulaDecimal(characters);
}

// Keeps the first message only: parsing can run on for a while after an error and meet others that
// merely follow from it.
void FormulaParser::SetError(std::string message) {
  if (m_error.empty()) m_error = std::move(message);
}

std::string FormulaParser::CharacterAt(std::size_t offset) const {
  if (offset >= m_text.size()) return {};
  std::size_t end = offset + 1;
  while (end < m_text.size() && (static_cast<unsigned char>(m_text[end]) & 0xC0u) == 0x80u) ++end;
  return m_text.substr(offset, end - offset);
}

// Returns the index of the new instruction, so that a forward jump can have its target filled in
// once the code behind it exists.
int FormulaParser::Emit(FormulaOp op, std::int32_t operand, double value) {
  m_out->program.push_back({static_cast<std::uint8_t>(op), operand, value});
  return static_cast<int>(m_out->program.size()) - 1;
}

int FormulaParser::InternName(const std::string& name) {
  const int slot = m_table->Intern(name);
  bool listed = false;
  for (const int used : m_out->usedNames) listed = listed || used == slot;
  if (!listed) m_out->usedNames.push_back(slot);
  return slot;
}

// Follows the stack height while compiling, so Evaluate needs no deeper stack than was checked
// here. `change` is an instruction's net effect: +1 for a pushed value, -1 for a binary operator,
// which takes two and leaves one.
void FormulaParser::PushDepth(int change) {
  m_stack += change;
  if (m_stack > kFormulaMaxStackValues) {
    SetError("式が複雑すぎます（計算の途中の数が " + FormulaDecimal(kFormulaMaxStackValues) + " を越える）");
  }
}

bool FormulaParser::EnterNesting() {
  ++m_nesting;
  if (m_nesting > kFormulaMaxNesting) {
    SetError("式の入れ子が深すぎます");
    return false;
  }
  return true;
}

void FormulaParser::ReadSimNumber() {
  std::int64_t value = 0;
  while (m_pos < m_text.size() && IsFormulaDigit(static_cast<unsigned char>(m_text[m_pos]))) {
    // Stops accumulating once the limit is passed, so a digit run of any length cannot overflow:
    // the largest value reached is 10000000009. The remaining digits are still consumed and appear
    // in the message.
    if (value <= kFormulaMaxSimLiteral) value = value * 10 + (m_text[m_pos] - '0');
    ++m_pos;
  }
  m_token.kind = TokenKind::Number;
  m_token.text = m_text.substr(m_token.start, m_pos - m_token.start);
  m_token.number = static_cast<double>(value);
  const std::size_t at = m_token.start;
  if (value > kFormulaMaxSimLiteral) SetError(FormatPosition(at) + " 字目の数 '" + m_token.text + "' が大きすぎます（10 億まで）");
  if (m_pos < m_text.size() && m_text[m_pos] == '.') {
    SetError(FormatPosition(at) + " 字目の数に小数は書けません（SimGame の式は整数だけ）");
  }
  // Reports 12abc, and also 1e5, as one faulty number instead of a number followed by a name.
  if (m_pos < m_text.size() && IsNameStartChar(static_cast<unsigned char>(m_text[m_pos]))) {
    SetError(FormatPosition(at) + " 字目の数の後ろに字が続いています（'" + m_token.text + CharacterAt(m_pos) + "'）");
  }
}

void FormulaParser::ReadRpgNumber() {
  int points = 0;
  while (m_pos < m_text.size()) {
    const auto c = static_cast<unsigned char>(m_text[m_pos]);
    if (c == '.') {
      ++points;
    } else if (!IsFormulaDigit(c)) {
      break;
    }
    ++m_pos;
  }
  m_token.kind = TokenKind::Number;
  m_token.text = m_text.substr(m_token.start, m_pos - m_token.start);
  m_token.number = 0.0;
  const std::size_t at = m_token.start;
  double value = 0.0;
  if (points <= 1 && ParseTableNumber(m_token.text, &value)) {
    m_token.number = value;
  } else {
    SetError(FormatPosition(at) + " 字目の数 '" + m_token.text + "' を読めません");
  }
  if (m_pos < m_text.size() && IsNameStartChar(static_cast<unsigned char>(m_text[m_pos]))) {
    SetError(FormatPosition(at) + " 字目の数の後ろに字が続いています（'" + m_token.text + CharacterAt(m_pos) + "'）");
  }
}

void FormulaParser::NextToken() {
  while (m_pos < m_text.size() &&
         (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r' || m_text[m_pos] == '\n')) {
    ++m_pos;
  }
  m_token.start = m_pos;
  m_token.text.clear();
  m_token.number = 0.0;
  m_token.kind = TokenKind::End;
  if (m_pos >= m_text.size()) return;
  const auto c = static_cast<unsigned char>(m_text[m_pos]);
  const bool next_is_digit =
      m_pos + 1 < m_text.size() && IsFormulaDigit(static_cast<unsigned char>(m_text[m_pos + 1]));
  if (m_sim && IsFormulaDigit(c)) {
    ReadSimNumber();
    return;
  }
  if (!m_sim && (IsFormulaDigit(c) || (c == '.' && next_is_digit))) {
    ReadRpgNumber();
    return;
  }
  if (m_sim ? IsFormulaAsciiNameStart(c) : IsNameStartChar(c)) {
    while (m_pos < m_text.size()) {
      const auto n = static_cast<unsigned char>(m_text[m_pos]);
      // A point continues a name, so hero.hp is one token; ParseOperand later looks for the f.
      // prefix in it.
      if (!(IsFormulaAsciiNameStart(n) || IsFormulaDigit(n) || n == '.' || (!m_sim && n >= 0x80))) break;
      ++m_pos;
    }
    m_token.kind = TokenKind::Name;
    m_token.text = m_text.substr(m_token.start, m_pos - m_token.start);
    return;
  }
  // Tried before the single characters, since < alone would otherwise split <= and leave an = that
  // is refused.
  static constexpr std::string_view kPairs[] = {"==", "!=", "<=", ">=", "&&", "||"};
  if (m_pos + 1 < m_text.size()) {
    const std::string_view two(m_text.data() + m_pos, 2);
    for (const std::string_view pair : kPairs) {
      if (two == pair) {
        m_token.kind = TokenKind::Operator;
        m_token.text = std::string(pair);
        m_pos += 2;
        return;
      }
    }
  }
  if (c != 0 && std::string_view("+-*/%<>!?:(),").find(static_cast<char>(c)) != std::string_view::npos) {
    m_token.kind = TokenKind::Operator;
    m_token.text = std::string(1, static_cast<char>(c));
    ++m_pos;
    return;
  }
  const std::string at = FormatPosition(m_pos);
  // Only Sim gets here with such a byte, as Rpg has already taken it for the start of a name.
  if (c >= 0x80) {
    SetError(at + " 字目の字を読めません（SimGame の式の名前は英数字と _ だけ）");
  } else if (c == '=') {
    SetError(at + " 字目の = は == と書きます");
  } else if (c == '&') {
    SetError(at + " 字目の & は && と書きます");
  } else if (c == '|') {
    SetError(at + " 字目の | は || と書きます");
  } else {
    SetError(at + " 字目の '" + CharacterAt(m_pos) + "' を読めません");
  }
  m_pos = m_text.size();
}

// Requires the whole text to be one expression: for "1 2" the descent stops after the 1, and the
// leftover 2 becomes the error.
bool FormulaParser::ParseAll() {
  NextToken();
  if (m_token.kind == TokenKind::End) {
    SetError("式が空です");
    return false;
  }
  ParseConditional();
  if (Failed()) return false;
  if (m_token.kind != TokenKind::End) {
    const std::string at = FormatPosition(m_token.start);
    if (IsOp(")")) {
      SetError(at + " 字目の ) が多い");
    } else {
      SetError(at + " 字目の '" + m_token.text + "' が余計です（演算子が足りない？）");
    }
  }
  return !Failed();
}

// conditional := or [ "?" conditional ":" conditional ]   (Rpg; Sim refuses "?")
void FormulaParser::ParseConditional() {
  if (!EnterNesting()) return;
  ParseOr();
  if (!Failed() && IsOp("?")) {
    const std::size_t question = m_token.start;
    if (m_sim) {
      SetError(FormatPosition(question) + " 字目の ? : は SimGame の式では使えません");
    } else {
      PushDepth(-1);
      // The code for a ? 1 : 2 is: 0 push a, 1 JumpIfZero to 4, 2 push 1, 3 Jump to 5, 4 push 2.
      // Neither target is known when its jump is emitted, so both are patched later; 5 is the
      // program size, which ends the run.
      const int to_else = Emit(FormulaOp::JumpIfZero);
      NextToken();
      const int before_then = m_stack;
      ParseConditional();
      if (!Failed()) {
        if (m_token.kind == TokenKind::End) {
          SetError("式が途中で終わっています（" + FormatPosition(question) + " 字目の ? の : が無い）");
        } else if (!IsOp(":")) {
          SetError(FormatPosition(m_token.start) + " 字目に : がありません（" + FormatPosition(question) +
                   " 字目の ? の続き）");
        }
      }
      if (!Failed()) {
        const int to_end = Emit(FormulaOp::Jump);
        m_out->program[static_cast<std::size_t>(to_else)].operand = static_cast<std::int32_t>(m_out->program.size());
        NextToken();
        // Only one branch runs, so the else branch is counted from the same height as the then
        // branch; without the reset each ? : would count one value too many.
        m_stack = before_then;
        ParseConditional();
        m_out->program[static_cast<std::size_t>(to_end)].operand = static_cast<std::int32_t>(m_out->program.size());
      }
    }
  }
  LeaveNesting();
}

// or := and { "||" and }
void FormulaParser::ParseOr() {
  ParseAnd();
  while (!Failed() && IsOp("||")) {
    NextToken();
    if (m_sim) {
      // Sim evaluates both sides before IntOr joins them, so a function call on the right runs
      // even when the left is already non-zero.
      ParseAnd();
      Emit(FormulaOp::IntOr);
      PushDepth(-1);
    } else {
      // OrJump either keeps a 1 and jumps past the right side, or drops the left value; the count
      // follows the second path, where the right side pushes its own. The code for a || b is push
      // a, OrJump to 4, push b, ToBool, so both paths end with one value.
      PushDepth(-1);
      const int jump = Emit(FormulaOp::OrJump);
      ParseAnd();
      Emit(FormulaOp::ToBool);
      m_out->program[static_cast<std::size_t>(jump)].operand = static_cast<std::int32_t>(m_out->program.size());
    }
  }
}

// and := equality { "&&" equality }   (Sim: comparison { "&&" comparison })
void FormulaParser::ParseAnd() {
  if (m_sim) {
    ParseSimComparison();
  } else {
    ParseEquality();
  }
  while (!Failed() && IsOp("&&")) {
    NextToken();
    if (m_sim) {
      ParseSimComparison();
      Emit(FormulaOp::IntAnd);
      PushDepth(-1);
    } else {
      PushDepth(-1);
      const int jump = Emit(FormulaOp::AndJump);
      ParseEquality();
      // AndJump leaves the 0 in place as the result when it jumps, so only the right side needs
      // converting: 5 && 7 gives 1.
      Emit(FormulaOp::ToBool);
      m_out->program[static_cast<std::size_t>(jump)].operand = static_cast<std::int32_t>(m_out->program.size());
    }
  }
}

// equality := relational { ("==" | "!=") relational }
void FormulaParser::ParseEquality() {
  ParseRelational();
  while (!Failed() && (IsOp("==") || IsOp("!="))) {
    const FormulaOp op = IsOp("==") ? FormulaOp::Equal : FormulaOp::NotEqual;
    NextToken();
    ParseRelational();
    Emit(op);
    PushDepth(-1);
  }
}

namespace {

// When nothing matches, the returned Equal is a placeholder; only `found` tells it from a real ==.
FormulaOp FormulaComparisonOp(const std::string& text, bool* found) {
  *found = true;
  if (text == "<") return FormulaOp::Less;
  if (text == "<=") return FormulaOp::LessEqual;
  if (text == ">") return FormulaOp::Greater;
  if (text == ">=") return FormulaOp::GreaterEqual;
  if (text == "==") return FormulaOp::Equal;
  if (text == "!=") return FormulaOp::NotEqual;
  *found = false;
  return FormulaOp::Equal;
}

}  // namespace

// relational := additive { ("<" | "<=" | ">" | ">=") additive }
void FormulaParser::ParseRelational() {
  ParseAdditive();
  while (!Failed() && m_token.kind == TokenKind::Operator) {
    bool found = false;
    const FormulaOp op = FormulaComparisonOp(m_token.text, &found);
    if (!found || op == FormulaOp::Equal || op == FormulaOp::NotEqual) break;
    NextToken();
    ParseAdditive();
    Emit(op);
    PushDepth(-1);
  }
}

// comparison := additive [ ("==" | "!=" | "<" | "<=" | ">" | ">=") additive ]
void FormulaParser::ParseSimComparison() {
  // Takes at most one comparison, with equality on the same level as the order tests. In a < b < c
  // the second < is left over, and ParseAll refuses it as superfluous.
  ParseAdditive();
  if (Failed() || m_token.kind != TokenKind::Operator) return;
  bool found = false;
  const FormulaOp op = FormulaComparisonOp(m_token.text, &found);
  if (!found) return;
  NextToken();
  ParseAdditive();
  Emit(op);
  PushDepth(-1);
}

// additive := multiplicative { ("+" | "-") multiplicative }
void FormulaParser::ParseAdditive() {
  ParseMultiplicative();
  // Emitting the operator right after each right operand groups the chain from the left: 10 - 3 -
  // 2 is 7 - 2, which is 5.
  while (!Failed() && (IsOp("+") || IsOp("-"))) {
    const bool add = IsOp("+");
    NextToken();
    ParseMultiplicative();
    if (m_sim) {
      Emit(add ? FormulaOp::IntAdd : FormulaOp::IntSub);
    } else {
      Emit(add ? FormulaOp::Add : FormulaOp::Sub);
    }
    PushDepth(-1);
  }
}

// multiplicative := unary { ("*" | "/" | "%") unary }
void FormulaParser::ParseMultiplicative() {
  ParseUnary();
  while (!Failed() && (IsOp("*") || IsOp("/") || IsOp("%"))) {
    const char which = m_token.text[0];
    NextToken();
    ParseUnary();
    if (which == '*') {
      Emit(m_sim ? FormulaOp::IntMul : FormulaOp::Mul);
    } else if (which == '/') {
      Emit(m_sim ? FormulaOp::IntDiv : FormulaOp::Div);
    } else {
      Emit(m_sim ? FormulaOp::IntMod : FormulaOp::Mod);
    }
    PushDepth(-1);
  }
}

// unary := ("-" | "!" | "+") unary | operand   (Sim refuses "+")
void FormulaParser::ParseUnary() {
  if (!EnterNesting()) return;
  if (IsOp("-") || IsOp("!")) {
    const bool negate = IsOp("-");
    NextToken();
    ParseUnary();
    if (negate) {
      Emit(m_sim ? FormulaOp::IntNegate : FormulaOp::Negate);
    } else {
      Emit(FormulaOp::Not);
    }
  } else if (IsOp("+")) {
    if (m_sim) {
      SetError(FormatPosition(m_token.start) + " 字目の '+' の前に値がありません");
    } else {
      NextToken();
      ParseUnary();
    }
  } else {
    ParseOperand();
  }
  LeaveNesting();
}

// operand := number | name | name "(" [ arguments ] ")" | "(" conditional ")"
void FormulaParser::ParseOperand() {
  if (Failed()) return;
  if (m_token.kind == TokenKind::End) {
    SetError("式が途中で終わっています");
    return;
  }
  if (m_token.kind == TokenKind::Number) {
    Emit(FormulaOp::PushNumber, 0, m_token.number);
    PushDepth(1);
    NextToken();
    return;
  }
  if (m_token.kind == TokenKind::Name) {
    const std::string name = m_token.text;
    const std::size_t name_start = m_token.start;
    NextToken();
    if (IsOp("(")) {
      if (m_sim) {
        ParseSimCall(name, name_start);
      } else {
        ParseRpgCall(name, name_start);
      }
      return;
    }
    // In Rpg, f.dmg refers to the formula dmg, which is kept by name in formulaRefs and requested
    // from the host during each run. A bare "f." is too short for that and becomes a variable.
    if (!m_sim && name.size() > 2 && name.compare(0, 2, "f.") == 0) {
      m_out->formulaRefs.push_back(name.substr(2));
      InternName(name);
      Emit(FormulaOp::CallFormula, static_cast<std::int32_t>(m_out->formulaRefs.size() - 1));
    } else {
      Emit(FormulaOp::PushVariable, InternName(name));
    }
    PushDepth(1);
    return;
  }
  const std::size_t at = m_token.start;
  if (IsOp("(")) {
    const std::size_t open = m_token.start;
    NextToken();
    ParseConditional();
    if (Failed()) return;
    if (m_token.kind == TokenKind::End) {
      SetError("式が途中で終わっています（" + FormatPosition(open) + " 字目の ( が閉じていない）");
    } else if (!IsOp(")")) {
      SetError(FormatPosition(m_token.start) + " 字目に ) がありません（" + FormatPosition(open) +
               " 字目の ( が閉じていない）");
    } else {
      NextToken();
    }
    return;
  }
  if (IsOp(")")) {
    SetError(FormatPosition(at) + " 字目の ) が多い（または ) の前に値が無い）");
    return;
  }
  SetError(FormatPosition(at) + " 字目の '" + m_token.text + "' の前に値がありません");
}

// Leaves the argument values on the stack in written order and reports how many there are;
// comparing that with the function's arity is up to the caller. The current token must be the ( on
// entry, and the ) is consumed on success.
bool FormulaParser::ParseArguments(const std::string& name, std::size_t openStart, int* count) {
  *count = 0;
  NextToken();  // past "("
  if (IsOp(")")) {
    NextToken();
    return true;
  }
  for (;;) {
    ParseConditional();
    if (Failed()) return false;
    ++*count;
    if (IsOp(",")) {
      NextToken();
      continue;
    }
    if (IsOp(")")) {
      NextToken();
      return true;
    }
    if (m_token.kind == TokenKind::End) {
      SetError("式が途中で終わっています（" + FormatPosition(openStart) + " 字目の ( が閉じていない）");
    } else {
      SetError(FormatPosition(m_token.start) + " 字目に ) がありません（" + name + " の引数の続き）");
    }
    return false;
  }
}

namespace {

struct RpgBuiltin {
  const char* name;
  FormulaOp op;
  int arity;  // 0: min and max, 2 to 32 arguments
};

constexpr RpgBuiltin kRpgBuiltins[] = {
    {"min", FormulaOp::Min, 0},       {"max", FormulaOp::Max, 0},         {"floor", FormulaOp::Floor, 1},
    {"ceil", FormulaOp::Ceil, 1},     {"round", FormulaOp::Round, 1},     {"abs", FormulaOp::Abs, 1},
    {"clamp", FormulaOp::Clamp, 3},   {"rand", FormulaOp::Rand, 2},       {"randi", FormulaOp::RandInt, 2},
    {"chance", FormulaOp::Chance, 1},
};

struct SimBuiltin {
  const char* name;
  int arity;
};

// Here 0 really means no arguments, unlike in kRpgBuiltins. No operator is stored, because these
// calls go to the host's CallFunction, apart from rand in a no-random run.
constexpr SimBuiltin kSimBuiltins[] = {{"rand", 2}, {"max", 2}, {"min", 2}, {"max_aff", 0}, {"max_heart", 0}};

std::string FormulaWrongCount(const std::string& at, const std::string& name, int expected, int count) {
  return at + " 字目の " + name + " の引数は " + FormulaDecimal(expected) + " つです（今は " + FormulaDecimal(count) +
         " つ）";
}

}  // namespace

void FormulaParser::ParseRpgCall(const std::string& name, std::size_t nameStart) {
  const std::size_t at = nameStart;
  const RpgBuiltin* builtin = nullptr;
  for (const RpgBuiltin& row : kRpgBuiltins) {
    if (name == row.name) builtin = &row;
  }
  if (builtin == nullptr) {
    SetError(FormatPosition(at) + " 字目の関数 '" + name +
             "' は使えません（使える関数: min max floor ceil round abs clamp rand randi chance）");
    return;
  }
  int count = 0;
  if (!ParseArguments(name, m_token.start, &count)) return;
  if (builtin->arity == 0) {
    if (count < 2) {
      SetError(FormatPosition(at) + " 字目の " + name + " の引数は " + "2" + " つ以上" + "です（今は " + FormulaDecimal(count) + " つ）");
      return;
    }
    if (count > kFormulaMinMaxArguments) {
      SetError(FormatPosition(at) + " 字目の " + name + " の引数は " + FormulaDecimal(kFormulaMinMaxArguments) + " つまでです（今は " +
               FormulaDecimal(count) + " つ）");
      return;
    }
    // Folds from the right with two-value instructions: min(4, 2, 7) pushes all three, one Min
    // turns 2 and 7 into 2, and a second turns 4 and 2 into 2.
    for (int i = 1; i < count; ++i) Emit(builtin->op, 2);
  } else {
    if (count != builtin->arity) {
      SetError(FormulaWrongCount(FormatPosition(at), name, builtin->arity, count));
      return;
    }
    Emit(builtin->op, count);
  }
  PushDepth(1 - count);
}

void FormulaParser::ParseSimCall(const std::string& name, std::size_t nameStart) {
  const std::size_t at = nameStart;
  const SimBuiltin* builtin = nullptr;
  for (const SimBuiltin& row : kSimBuiltins) {
    if (name == row.name) builtin = &row;
  }
  if (builtin == nullptr) {
    SetError(FormatPosition(at) + " 字目の関数 '" + name +
             "' は使えません（SimGame の式で使える関数: rand max min max_aff max_heart）");
    return;
  }
  // Listed when the name is read, so an outer call comes before the calls
  // in its arguments.
  int slot = -1;
  for (std::size_t i = 0; i < m_out->hostFunctions.size(); ++i) {
    if (m_out->hostFunctions[i] == name) slot = static_cast<int>(i);
  }
  if (slot < 0) {
    slot = static_cast<int>(m_out->hostFunctions.size());
    // For max(rand(1, 6), 2) the list becomes max, rand; further calls of either reuse its entry.
    m_out->hostFunctions.push_back(name);
  }
  int count = 0;
  if (!ParseArguments(name, m_token.start, &count)) return;
  if (count != builtin->arity) {
    SetError(FormulaWrongCount(FormatPosition(at), name, builtin->arity, count));
    return;
  }
  // The operand carries the list position and the value field the argument count, which Evaluate
  // needs to cut the arguments off the stack.
  Emit(FormulaOp::CallFunction, slot, static_cast<double>(count));
  PushDepth(1 - count);
}

// A slot is the name's position in `names`. Intern only appends, so the slots held by compiled
// programs stay valid until Clear.
int FormulaNameTable::Intern(const std::string& name) {
  const auto found = index.find(name);
  if (found != index.end()) return found->second;
  const int slot = static_cast<int>(names.size());
  names.push_back(name);
  index.emplace(name, slot);
  return slot;
}

// Programs compiled against this table keep their old slot numbers, so they have to be compiled
// again afterwards.
void FormulaNameTable::Clear() {
  names.clear();
  index.clear();
}

void IRpgFormulaHost::NoteDivisionByZero(const RpgFormula& /*formula*/) {}

bool IRpgFormulaHost::CallFunction(const std::string& /*name*/, const std::vector<double>& /*arguments*/,
                                   double* out) {
  *out = 0.0;
  return false;
}

// Leaves source and dialect alone: a formula that failed to compile still has its text, while its
// empty program evaluates to 0.
void RpgFormula::Reset() {
  program.clear();
  usedNames.clear();
  formulaRefs.clear();
  hostFunctions.clear();
}

bool RpgFormula::Compile(const std::string& text, FormulaNameTable* table, std::string* error, int dialectCode) {
  source = text;
  Reset();
  dialect = dialectCode == static_cast<int>(FormulaDialect::Sim) ? static_cast<int>(FormulaDialect::Sim)
                                                                  : static_cast<int>(FormulaDialect::Rpg);
  error->clear();
  FormulaParser parser(source, table, this);
  if (parser.ParseAll()) return true;
  *error = parser.Error();
  // Part of a program may have been emitted before the error. Names interned by then stay in the
  // table.
  Reset();
  return false;
}

CompiledFormulaSet::CompiledFormulaSet(const std::vector<std::string>& texts, int dialect) {
  for (const std::string& text : texts) {
    if (m_formulas.contains(text)) continue;
    RpgFormula formula;
    std::string error;
    // A text with an error is left out without a report; CopyTo then returns false for it.
    if (formula.Compile(text, &m_names, &error, dialect)) m_formulas.emplace(text, std::move(formula));
  }
}

bool CompiledFormulaSet::CopyTo(const std::string& text, FormulaNameTable* table, RpgFormula* out) const {
  const auto found = m_formulas.find(text);
  if (found == m_formulas.end()) return false;
  const RpgFormula& compiled = found->second;
  *out = compiled;
  // Only the used-name list and the variable pushes hold name-table indexes;
  // every name a push reads is on the list.
  for (int& used : out->usedNames) used = table->Intern(StringAtOrEmpty(m_names.names, used));
  for (FormulaInstr& instr : out->program) {
    if (instr.op != static_cast<std::uint8_t>(FormulaOp::PushVariable)) continue;
    for (std::size_t i = 0; i < compiled.usedNames.size(); ++i) {
      // Compares with the stored formula's slots, since those in `out` have been rewritten
      // already. The two lists run in step, so position i gives the new slot.
      if (compiled.usedNames[i] == instr.operand) {
        instr.operand = out->usedNames[i];
        // Stopping here matters: if slots 0 and 1 become 1 and 0, going on would take the fresh 1
        // for an old slot and turn it back to 0.
        break;
      }
    }
  }
  return true;
}

namespace {

// Reads 32 bits as a signed number, which gives the integer operators their wrap-around:
// 2147483647 + 1 arrives as 0x80000000 and becomes -2147483648. Callers add and multiply unsigned
// because signed overflow is undefined.
double FormulaWrap(std::uint32_t bits) { return static_cast<double>(static_cast<std::int32_t>(bits)); }

// floor(x) limited to the int32 range; NaN stays NaN.
double FormulaFloorToInt32(double x) {
  if (std::isnan(x)) return x;
  const double f = std::floor(x);
  if (f < -2147483648.0) return -2147483648.0;
  if (f > 2147483647.0) return 2147483647.0;
  return f;
}

// Uses the upper 24 bits, giving multiples of 1/16777216 from 0 up to but not including 1.
double FormulaDraw(Pcg32* stream) { return static_cast<double>(stream->Next() >> 8) * (1.0 / 16777216.0); }

// Keeps the thread's no-random depth raised for one evaluation.
class FormulaNoRandomScope final {
 public:
  explicit FormulaNoRandomScope(bool on) : m_on(on) {
    if (m_on) ++t_formula_no_random_depth;
  }
  ~FormulaNoRandomScope() {
    if (m_on) --t_formula_no_random_depth;
  }
  FormulaNoRandomScope(const FormulaNoRandomScope&) = delete;
  FormulaNoRandomScope& operator=(const FormulaNoRandomScope&) = delete;

 private:
  bool m_on;
};

}  // namespace

double RpgFormula::Evaluate(IRpgFormulaHost* host, int depth, bool noRandom) const {
  if (host == nullptr || program.empty() || depth > kFormulaMaxDepth) return 0.0;
  const bool no_random = noRandom || t_formula_no_random_depth > 0;
  const FormulaNoRandomScope scope(no_random);

  // The compiler keeps every program within the stack; a program put
  // together by hand that would leave it ends the run.
  double stack[kFormulaMaxStackValues];
  int sp = 0;
  const auto pop = [&]() { return sp > 0 ? stack[--sp] : 0.0; };
  const auto push = [&](double v) {
    if (sp >= kFormulaMaxStackValues) return false;
    stack[sp++] = v;
    return true;
  };
  const std::size_t size = program.size();
  std::size_t pc = 0;
  while (pc < size) {
    const FormulaInstr& in = program[pc];
    std::size_t next = pc + 1;
    const auto jump_target = [&]() {
      return in.operand < 0 ? size : static_cast<std::size_t>(in.operand);
    };
    double result = 0.0;
    bool pushes = true;
    switch (static_cast<FormulaOp>(in.op)) {
      case FormulaOp::PushNumber: result = in.value; break;
      case FormulaOp::PushVariable: result = host->Variable(in.operand); break;
      case FormulaOp::CallFormula:
        // The depth goes through the host, so a loop such as f.a to f.b to f.a ends only if the
        // host passes the given depth on to the nested Evaluate.
        result = depth + 1 <= kFormulaMaxDepth ? host->CallFormula(StringAtOrEmpty(formulaRefs, in.operand), depth + 1)
                                               : 0.0;
        break;
      case FormulaOp::Negate: result = -pop(); break;
      case FormulaOp::Not: result = pop() == 0.0 ? 1.0 : 0.0; break;
      case FormulaOp::ToBool: result = pop() == 0.0 ? 0.0 : 1.0; break;
      case FormulaOp::Add: { const double b = pop(); result = pop() + b; break; }
      // The right operand was pushed last and comes off first: for 10 - 3, b is 3 and the second
      // pop gives 10.
      case FormulaOp::Sub: { const double b = pop(); result = pop() - b; break; }
      case FormulaOp::Mul: { const double b = pop(); result = pop() * b; break; }
      case FormulaOp::Div:
      case FormulaOp::Mod: {
        const double b = pop();
        const double a = pop();
        if (b == 0.0) {
          host->NoteDivisionByZero(*this);
          result = 0.0;
        } else {
          result = static_cast<FormulaOp>(in.op) == FormulaOp::Div ? a / b : std::fmod(a, b);
        }
        break;
      }
      case FormulaOp::Equal: { const double b = pop(); result = pop() == b ? 1.0 : 0.0; break; }
      case FormulaOp::NotEqual: { const double b = pop(); result = pop() == b ? 0.0 : 1.0; break; }
      case FormulaOp::Less: { const double b = pop(); result = pop() < b ? 1.0 : 0.0; break; }
      case FormulaOp::LessEqual: { const double b = pop(); result = pop() <= b ? 1.0 : 0.0; break; }
      case FormulaOp::Greater: { const double b = pop(); result = pop() > b ? 1.0 : 0.0; break; }
      case FormulaOp::GreaterEqual: { const double b = pop(); result = pop() >= b ? 1.0 : 0.0; break; }
      case FormulaOp::AndJump:
        pushes = false;
        // Looks at the value without popping it, because on a jump it stays as the result.
        if (sp > 0 && stack[sp - 1] == 0.0) {
          next = jump_target();
        } else {
          (void)pop();
        }
        break;
      case FormulaOp::OrJump:
        pushes = false;
        if (sp > 0 && stack[sp - 1] != 0.0) {
          // Turns a left side such as 5 into 1, as the jump skips the ToBool.
          stack[sp - 1] = 1.0;
          next = jump_target();
        } else {
          (void)pop();
        }
        break;
      case FormulaOp::JumpIfZero:
        pushes = false;
        if (pop() == 0.0) next = jump_target();
        break;
      case FormulaOp::Jump:
        pushes = false;
        next = jump_target();
        break;
      // A NaN on the left stays and one on the right is dropped, since comparisons with NaN are
      // false; Max behaves alike.
      case FormulaOp::Min: { const double b = pop(); const double a = pop(); result = b < a ? b : a; break; }
      case FormulaOp::Max: { const double b = pop(); const double a = pop(); result = b > a ? b : a; break; }
      case FormulaOp::Floor: result = std::floor(pop()); break;
      case FormulaOp::Ceil: result = std::ceil(pop()); break;
      case FormulaOp::Round: result = std::round(pop()); break;
      case FormulaOp::Abs: result = std::fabs(pop()); break;
      case FormulaOp::Clamp: {
        const double hi = pop();
        const double lo = pop();
        const double x = pop();
        // The upper bound is applied first, so the lower one wins when they are crossed: clamp(5,
        // 8, 3) is 8.
        const double t = hi < x ? hi : x;
        result = lo > t ? lo : t;
        break;
      }
      case FormulaOp::Rand: {
        const double b = pop();
        const double a = pop();
        Pcg32* stream = no_random ? nullptr : host->Random();
        // Without a stream the middle of the range stands in, so rand(2, 6) is 4.
        result = a + (b - a) * (stream == nullptr ? 0.5 : FormulaDraw(stream));
        break;
      }
      case FormulaOp::RandInt: {
        const double b = FormulaFloorToInt32(pop());
        const double a = FormulaFloorToInt32(pop());
        if (std::isnan(a) || std::isnan(b)) {
          result = 0.0;
          break;
        }
        Pcg32* stream = no_random ? nullptr : host->Random();
        if (stream == nullptr) {
          // With no stream, randi(1, 6) is floor(3.5), which is 3; crossed bounds give the first,
          // as they do with a stream.
          result = a >= b ? a : std::floor((a + b) * 0.5);
          break;
        }
        const auto lo = static_cast<std::int64_t>(a);
        const auto hi = static_cast<std::int64_t>(b);
        // With nothing to choose, no number is drawn and the stream does not advance.
        if (hi <= lo) {
          result = a;
          break;
        }
        const std::int64_t range = hi - lo + 1;
        // The full int32 range has 2^32 values, a count that would become 0 in the 32-bit argument
        // below. Here each raw draw, added to lo with wrap-around, is already a valid result.
        if (range == (std::int64_t{1} << 32)) {
          result = FormulaWrap(static_cast<std::uint32_t>(lo) + stream->Next());
        } else {
          result = static_cast<double>(lo + Pcg32NextBelow(*stream, static_cast<std::uint32_t>(range)));
        }
        break;
      }
      case FormulaOp::Chance: {
        const double p = pop();
        // Written as a negation so that NaN counts as 0. Certain outcomes take no draw from the
        // stream.
        if (!(p > 0.0)) {
          result = 0.0;
        } else if (p >= 1.0) {
          result = 1.0;
        } else {
          Pcg32* stream = no_random ? nullptr : host->Random();
          // Without randomness the result is the probability itself, so chance(0.25) * 100 gives
          // the expected value 25.
          result = stream == nullptr ? p : (p > FormulaDraw(stream) ? 1.0 : 0.0);
        }
        break;
      }
      case FormulaOp::IntAdd: {
        const std::int32_t b = FormulaToInt32(pop());
        const std::int32_t a = FormulaToInt32(pop());
        result = FormulaWrap(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
        break;
      }
      case FormulaOp::IntSub: {
        const std::int32_t b = FormulaToInt32(pop());
        const std::int32_t a = FormulaToInt32(pop());
        result = FormulaWrap(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
        break;
      }
      case FormulaOp::IntMul: {
        const std::int32_t b = FormulaToInt32(pop());
        const std::int32_t a = FormulaToInt32(pop());
        result = FormulaWrap(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
        break;
      }
      case FormulaOp::IntDiv:
      case FormulaOp::IntMod: {
        const double b_value = pop();
        const std::int64_t b = FormulaToInt32(b_value);
        const std::int64_t a = FormulaToInt32(pop());
        // A divisor such as 0.5 has been cut to 0 and lands here too. Unlike Div, this does not
        // call NoteDivisionByZero.
        if (b == 0 || std::isnan(b_value)) {
          result = 0.0;
        } else {
          // Done in 64 bits because -2147483648 / -1 does not fit in 32; the quotient 2147483648
          // then wraps back to -2147483648. Division cuts towards zero, so -7 / 2 is -3 and -7 % 2
          // is -1.
          const std::int64_t q = static_cast<FormulaOp>(in.op) == FormulaOp::IntDiv ? a / b : a % b;
          result = FormulaWrap(static_cast<std::uint32_t>(static_cast<std::uint64_t>(q)));
        }
        break;
      }
      case FormulaOp::IntNegate: result = FormulaWrap(0u - static_cast<std::uint32_t>(FormulaToInt32(pop()))); break;
      case FormulaOp::IntAnd: {
        const double b = pop();
        const double a = pop();
        result = a != 0.0 && b != 0.0 ? 1.0 : 0.0;
        break;
      }
      case FormulaOp::IntOr: {
        const double b = pop();
        const double a = pop();
        result = a != 0.0 || b != 0.0 ? 1.0 : 0.0;
        break;
      }
      case FormulaOp::CallFunction: {
        const double wanted = std::isnan(in.value) ? 0.0 : std::trunc(in.value);
        // Limits the count to 0..sp, so the copy of the arguments below cannot start before the
        // array.
        const int count = wanted < 0.0 ? 0 : static_cast<int>(wanted > sp ? sp : wanted);
        const std::string& name = StringAtOrEmpty(hostFunctions, in.operand);
        // Answers rand without asking the host, with the middle cut towards zero: rand(1, 6) is 3,
        // and rand(-3, 0) is -1 where randi in Rpg floors to -2. Other functions still reach the
        // host in a no-random run.
        if (no_random && count == 2 && name == "rand") {
          const std::int64_t b = FormulaToInt32(pop());
          const std::int64_t a = FormulaToInt32(pop());
          result = static_cast<double>((a + b) / 2);
          break;
        }
        std::vector<double> arguments(stack + sp - count, stack + sp);
        sp -= count;
        double out = 0.0;
        result = host->CallFunction(name, arguments, &out) ? out : 0.0;
        break;
      }
      default:
        // An unknown operation ends the run, and the value then on top of the stack is the result.
        pushes = false;
        next = size;
        break;
    }
    if (pushes && !push(result)) return 0.0;
    pc = next;
  }
  return sp > 0 ? stack[sp - 1] : 0.0;
}

// Cuts towards zero, holds values beyond the range at its ends and turns NaN into 0. The tests
// precede the cast because casting an out-of-range double is undefined.
std::int32_t FormulaToInt32(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (x <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(x);
}

// NaN and either infinity give the minimum, even +infinity. With minimum 1, 3.7 gives 3; with
// minimum 0, -0.5 floors to -1 and gives 0.
int FloorToIntAtLeast(double x, int minimum) {
  if (!std::isfinite(x)) return minimum;
  const double f = std::floor(x);
  if (f < static_cast<double>(minimum)) return minimum;
  if (f > 2147483647.0) return std::numeric_limits<int>::max();
  return static_cast<int>(f);
}

// Returns a reference into the vector, valid only until the vector changes; the static string
// gives an index outside it something lasting to refer to.
const std::string& StringAtOrEmpty(const std::vector<std::string>& v, int i) {
  static const std::string kEmpty;
  if (i < 0 || static_cast<std::size_t>(i) >= v.size()) return kEmpty;
  return v[static_cast<std::size_t>(i)];
}

}  // namespace torvex::rpg
