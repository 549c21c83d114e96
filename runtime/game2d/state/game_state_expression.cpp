// The condition language over the game variables, parsed and evaluated in
// one left-to-right pass, one function per level, lowest binding first:
//
//   or      := and ( "||" and )*
//   and     := compare ( "&&" compare )*
//   compare := sum ( ("==" | "!=" | "<=" | ">=" | "<" | ">" | "=") sum )*
//   sum     := product ( ("+" | "-") product )*
//   product := unary ( ("*" | "/" | "%") unary )*
//   unary   := ("!" | "-" | "+") unary | primary        ("!=" is no prefix)
//   primary := "(" or ")" | string | number | name
//
// Both sides of || and && are always evaluated. Entering `or` and `unary`
// costs one level each; past 64 the parse stops.
#include <cmath>
#include <string>

#include "runtime/game2d/state/game_state.h"
#include "runtime/game2d/tables/table_numbers.h"

namespace torvex {
namespace {

// A parenthesis costs two levels, one in Or and one in Unary. A lone name needs 2, so 31 nested
// pairs reach 64 and a 32nd fails. The limit bounds the recursion and with it the stack.
constexpr int kMaxExpressionDepth = 64;

// A value while parsing: a text or a double. Integer variables become doubles too, so those past
// 2^53 may be rounded.
struct ExpressionValue {
  bool isText = false;
  double number = 0;
  std::string text;

  static ExpressionValue Num(double value) { return {false, value, {}}; }
  static ExpressionValue Text(std::string value) { return {true, 0, std::move(value)}; }
  // NaN counts as true, the text "0" too.
  bool Truth() const { return isText ? !text.empty() : number != 0; }
  // What arithmetic and mixed comparisons use; a text that does not read as a number counts as 0.
  double Reading() const {
    if (!isText) return number;
    double value = 0;
    return ParseTableNumber(text, &value) ? value : 0;
  }
};

// Bytes from 0x80 up count, so UTF-8 names stay whole; a full-width space is therefore part of a
// name, not a blank. The parameter is unsigned because a plain char may be negative there.
bool IsTokenByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == ':' ||
         c == '_' || c >= 0x80;
}

// Serves one Run. It holds a reference to the store and a view of the text, so both must outlive
// it.
class ExpressionParser final {
 public:
  ExpressionParser(const GameState& store, std::string_view text) : m_store(store), m_text(text) {}

  bool Run(ExpressionValue* result, std::string* error) {
    const ExpressionValue value = Or();
    if (!Failed()) {
      SkipBlanks();
      // Text left after a complete expression is an error, with a position counted in bytes from
      // 1: "1 2" gives "unexpected '2' at 3".
      if (m_pos < m_text.size()) {
        Fail("unexpected '" + std::string(m_text.substr(m_pos, 8)) + "' at " + std::to_string(m_pos + 1));
      }
    }
    if (Failed()) {
      *error = m_error;
      return false;
    }
    *result = value;
    return true;
  }

 private:
  bool Failed() const { return !m_error.empty(); }
  // Keeps the first message only; callers unwinding after an error may fail again without hiding
  // its cause. A non-empty m_error is also the failure flag, so messages must not be empty.
  void Fail(std::string message) {
    if (!Failed()) m_error = std::move(message);
  }
  bool Enter() {
    if (++m_depth > kMaxExpressionDepth) {
      Fail("expression too deep");
      return false;
    }
    return true;
  }
  void SkipBlanks() {
    while (m_pos < m_text.size()) {
      const char c = m_text[m_pos];
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') break;
      ++m_pos;
    }
  }
  // After blanks: takes `op` when it comes next.
  bool Accept(std::string_view op) {
    SkipBlanks();
    // At the end of the text substr gives an empty view, which matches no operator.
    if (m_text.substr(m_pos, op.size()) != op) return false;
    m_pos += op.size();
    return true;
  }

  ExpressionValue Or() {
    if (!Enter()) return {};
    ExpressionValue left = And();
    while (!Failed() && Accept("||")) {
      // The right side is parsed before the truth test, since parsing is what moves the position
      // past it.
      const ExpressionValue right = And();
      left = ExpressionValue::Num(left.Truth() || right.Truth() ? 1 : 0);
    }
    --m_depth;
    return left;
  }

  ExpressionValue And() {
    ExpressionValue left = Compare();
    while (!Failed() && Accept("&&")) {
      const ExpressionValue right = Compare();
      left = ExpressionValue::Num(left.Truth() && right.Truth() ? 1 : 0);
    }
    return left;
  }

  // 0 ==, 1 !=, 2 <=, 3 >=, 4 <, 5 >; -1 when no comparison follows.
  int AcceptComparison() {
    // Two-character operators come first; with "<" ahead of "<=", "a <= b" would leave a stray
    // "=". The single "=" is tried last for the same reason.
    static constexpr std::string_view kOps[] = {"==", "!=", "<=", ">=", "<", ">"};
    for (int i = 0; i < 6; ++i) {
      if (Accept(kOps[i])) return i;
    }
    return Accept("=") ? 0 : -1;
  }

  static bool Compared(int op, const ExpressionValue& a, const ExpressionValue& b) {
    int order = 0;
    if (a.isText && b.isText) {
      // Two texts compare by bytes, so "10" comes before "9"; if either side is a number, both are
      // compared by their readings.
      const int c = a.text.compare(b.text);
      order = c < 0 ? -1 : (c > 0 ? 1 : 0);
    } else {
      const double x = a.Reading(), y = b.Reading();
      // NaN on either side gives order 0, so ==, <= and >= hold and the other three do not.
      order = std::isnan(x) || std::isnan(y) || x == y ? 0 : (x < y ? -1 : 1);
    }
    switch (op) {
      case 0: return order == 0;
      case 1: return order != 0;
      case 2: return order <= 0;
      case 3: return order >= 0;
      case 4: return order < 0;
      default: return order > 0;
    }
  }

  // Comparisons chain from the left on the 0 or 1 so far: 3 > 2 > 1 becomes 1 > 1, which is 0.
  ExpressionValue Compare() {
    ExpressionValue left = Sum();
    while (!Failed()) {
      const int op = AcceptComparison();
      if (op < 0) break;
      const ExpressionValue right = Sum();
      left = ExpressionValue::Num(Compared(op, left, right) ? 1 : 0);
    }
    return left;
  }

  // Adding always uses readings, so two texts are summed and never joined.
  ExpressionValue Sum() {
    ExpressionValue left = Product();
    while (!Failed()) {
      const bool plus = Accept("+");
      if (!plus && !Accept("-")) break;
      const ExpressionValue right = Product();
      left = ExpressionValue::Num(plus ? left.Reading() + right.Reading() : left.Reading() - right.Reading());
    }
    return left;
  }

  ExpressionValue Product() {
    ExpressionValue left = Unary();
    while (!Failed()) {
      char op = 0;
      if (Accept("*")) {
        op = '*';
      } else if (Accept("/")) {
        op = '/';
      } else if (Accept("%")) {
        op = '%';
      } else {
        break;
      }
      const ExpressionValue right = Unary();
      // After an error the right side is only a placeholder, so no arithmetic is done with it.
      if (Failed()) break;
      const double x = left.Reading(), y = right.Reading();
      // Also catches -0 and a text that reads as 0.
      if (op != '*' && y == 0) {
        Fail("division by zero");
        break;
      }
      // fmod keeps fractions and the sign of the left side: 5.5 % 2 is 1.5 and -7 % 3 is -1.
      left = ExpressionValue::Num(op == '*' ? x * y : (op == '/' ? x / y : std::fmod(x, y)));
    }
    return left;
  }

  ExpressionValue Unary() {
    if (!Enter()) return {};
    SkipBlanks();
    ExpressionValue value;
    const char c = m_pos < m_text.size() ? m_text[m_pos] : '\0';
    // With "!=" here the operator has no left side; it falls to Primary, which reports the '!'.
    const bool not_equal = c == '!' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '=';
    if ((c == '!' && !not_equal) || c == '-' || c == '+') {
      ++m_pos;
      const ExpressionValue operand = Unary();
      if (c == '!') {
        value = ExpressionValue::Num(operand.Truth() ? 0 : 1);
      } else {
        value = ExpressionValue::Num(c == '-' ? -operand.Reading() : operand.Reading());
      }
    } else {
      value = Primary();
    }
    // After an error the depth no longer matters, because the parse does not resume.
    if (!Failed()) --m_depth;
    return value;
  }

  ExpressionValue Primary() {
    SkipBlanks();
    if (m_pos >= m_text.size()) {
      Fail("unexpected end of expression");
      return {};
    }
    const char c = m_text[m_pos];
    if (c == '(') {
      ++m_pos;
      ExpressionValue inner = Or();
      if (!Failed() && !Accept(")")) Fail("missing ')'");
      return inner;
    }
    if (c == '"') return StringLiteral();
    if (IsTokenByte(static_cast<unsigned char>(c))) return Token();
    Fail("unexpected '" + std::string(1, c) + "' at " + std::to_string(m_pos + 1));
    return {};
  }

  // A backslash takes the next byte as it is; one that ends the text stays.
  ExpressionValue StringLiteral() {
    // Steps over the opening quote, which Primary has only looked at.
    ++m_pos;
    std::string text;
    while (m_pos < m_text.size()) {
      const char c = m_text[m_pos++];
      if (c == '"') return ExpressionValue::Text(std::move(text));
      if (c == '\\' && m_pos < m_text.size()) {
        // There are no escape codes: a backslash before n gives the letter n, and before a quote
        // it gives the quote.
        text.push_back(m_text[m_pos++]);
      } else {
        text.push_back(c);
      }
    }
    Fail("unclosed string");
    return {};
  }

  ExpressionValue Token() {
    const std::size_t start = m_pos;
    while (m_pos < m_text.size() && IsTokenByte(static_cast<unsigned char>(m_text[m_pos]))) ++m_pos;
    const std::string token(m_text.substr(start, m_pos - start));
    // Only a leading digit makes a number candidate, so ".5" is looked up as a name. One that does
    // not parse as a number is tried as a name too.
    if (token[0] >= '0' && token[0] <= '9') {
      double number = 0;
      if (ParseTableNumber(token, &number)) return ExpressionValue::Num(number);
    }
    GameStateValue value;
    // The store is asked before the word "true" is considered, so a variable of that name wins.
    if (m_store.Lookup(token, &value)) {
      if (value.kind == kGameStateString) return ExpressionValue::Text(value.text);
      return ExpressionValue::Num(value.ToNumber());
    }
    // Unknown names, "false" among them, are 0 and not an error.
    return ExpressionValue::Num(token == "true" ? 1 : 0);
  }

  const GameState& m_store;
  std::string_view m_text;
  std::size_t m_pos = 0;
  int m_depth = 0;
  std::string m_error;
};

}  // namespace

bool GameState::Evaluate(std::string_view text, std::int32_t* truth, std::string* error) const {
  *truth = 0;
  // With the result already zeroed, a failed call leaves 0 and the message, and a successful one
  // leaves an empty error.
  error->clear();
  ExpressionValue value;
  ExpressionParser parser(*this, text);
  if (!parser.Run(&value, error)) return false;
  *truth = value.Truth() ? 1 : 0;
  return true;
}

bool GameState::EvaluateNumber(std::string_view text, double* number, std::string* error) const {
  *number = 0;
  error->clear();
  ExpressionValue value;
  ExpressionParser parser(*this, text);
  // Shares the parser with Evaluate but takes the reading, so a text can be true there and still
  // give 0 here.
  if (!parser.Run(&value, error)) return false;
  *number = value.Reading();
  return true;
}

}  // namespace torvex
