/*
 * Evaluates sim expressions over game variables and a definition, and gives names and functions
 * their meaning. SimRules::Evaluate picks the dialect: formula_v2 data goes to EvaluateSimFormula,
 * the rest to a recursive-descent parser that computes while it reads. Control runs down one
 * method per precedence level to Primary, which hands words to ResolveSimName or, through Call, to
 * CallSimFunction. The parser's methods share a position, a nesting depth and the first error, and
 * a false return unwinds the whole chain.
 */
#include "runtime/genres/sim/sim_expressions.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "runtime/genres/sim_formula_host.h"

namespace torvex::sim {

namespace {

// Bounds the recursion of Unary, which parentheses, "!", "-" and function arguments all pass
// through. A number inside 63 parentheses is the 64th nested Unary and still reads; a 64th
// parenthesis fails.
constexpr int kSimExprMaxDepth = 64;
constexpr std::int64_t kSimExprMaxLiteral = 1000000000;

// Two's-complement wrapping, as the sim's integers behave.
int SimWrapAdd(int a, int b) { return static_cast<int>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b)); }
// The arithmetic is done unsigned because signed overflow is undefined in C++: 2147483647 + 1
// gives -2147483648 here.
int SimWrapSub(int a, int b) { return static_cast<int>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b)); }
int SimWrapMul(int a, int b) { return static_cast<int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b)); }

// The one quotient that does not fit (INT_MIN / -1) wraps to INT_MIN, its
// remainder is 0; a zero divisor gives 0 for both.
int SimDivide(int a, int b, bool remainder) {
  if (b == 0) return 0;
  // Both results for -1 are settled before the real division, since INT_MIN / -1 and INT_MIN % -1
  // are undefined. Other divisors truncate toward zero: -7 / 2 is -3 and -7 % 2 is -1.
  if (b == -1) return remainder ? 0 : SimWrapSub(0, a);
  return remainder ? a % b : a / b;
}

// The highest variable prefix + id among the met characters, never below 0.
int SimHighestOfMet(const SimExprContext& context, const char* prefix) {
  // Starting at 0 sets the floor: with nobody met, or only negative values among the met, the
  // answer is 0.
  int highest = 0;
  for (const SimCharacter& character : context.rules.data.characters) {
    if (GetVarOr(context.vars, "sim_met_" + character.id, 0) == 0) continue;
    highest = std::max(highest, GetVarOr(context.vars, prefix + character.id, 0));
  }
  return highest;
}

bool SimIsWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
// The dot counts as a word byte, so "st.power" arrives at ResolveSimName as one name.
bool SimIsWordByte(char c) { return SimIsWordStart(c) || (c >= '0' && c <= '9') || c == '.'; }
bool SimExprIsDigit(char c) { return c >= '0' && c <= '9'; }

// One v1 evaluation: reads and computes in the same pass. Each rule answers
// false once an error is set, and the first error is the one kept.
class SimExprParser final {
 public:
  SimExprParser(const SimExprContext& context, const std::string& text) : m_context(context), m_text(text) {}

  // Writes `value` only on success and `error` only on failure. A complete expression followed by
  // more text is an error, so "1 2" does not quietly read as 1.
  bool Run(int* value, std::string* error) {
    int result = 0;
    if (Or(&result)) {
      SkipBlanks();
      if (m_pos < m_text.size()) Fail("式の終わりに余分な文字があります: " + m_text.substr(m_pos));
    }
    if (!m_error.empty()) {
      *error = m_error;
      return false;
    }
    *value = result;
    return true;
  }

 private:
  // Keeps an earlier message and returns false, so a rule can report and leave in one statement.
  bool Fail(std::string message) {
    if (m_error.empty()) m_error = std::move(message);
    return false;
  }

  void SkipBlanks() {
    while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t')) ++m_pos;
  }

  // Skips blanks, then consumes `op` when it stands there.
  bool Take(std::string_view op) {
    SkipBlanks();
    // At the end of the text the compare sees an empty piece and fails to match. The position
    // never passes the size, which compare requires. Blanks stay skipped even when the operator is
    // absent.
    if (m_text.compare(m_pos, op.size(), op) != 0) return false;
    m_pos += op.size();
    return true;
  }

  bool Or(int* value) {
    if (!And(value)) return false;
    // The result becomes 0 or 1 only once an operator is met: "5" stays 5, while "5 || 0" is 1.
    // The right side is parsed even when the left already decides, because parsing is also what
    // moves the position forward.
    while (Take("||")) {
      int right = 0;
      if (!And(&right)) return false;
      *value = (*value != 0 || right != 0) ? 1 : 0;
    }
    return true;
  }

  bool And(int* value) {
    if (!Compare(value)) return false;
    while (Take("&&")) {
      int right = 0;
      if (!Compare(&right)) return false;
      *value = (*value != 0 && right != 0) ? 1 : 0;
    }
    return true;
  }

  bool Compare(int* value) {
    if (!Sum(value)) return false;
    // Two-character operators must come before their one-character prefixes. If "<" were tried
    // first, "a <= b" would leave "= b" for Sum, which cannot read it.
    static constexpr std::string_view kOps[] = {"==", "!=", "<=", ">=", "<", ">"};
    for (const std::string_view op : kOps) {
      if (!Take(op)) continue;
      int right = 0;
      if (!Sum(&right)) return false;
      const int left = *value;
      bool truth = false;
      if (op == "==") truth = left == right;
      else if (op == "!=") truth = left != right;
      else if (op == "<=") truth = left <= right;
      else if (op == ">=") truth = left >= right;
      else if (op == "<") truth = left < right;
      else truth = left > right;
      *value = truth ? 1 : 0;
      // One comparison per level: "1 < 2 < 3" stops before the second "<" and fails as leftover
      // text, while "(1 < 2) < 3" compares 1 with 3.
      break;
    }
    return true;
  }

  bool Sum(int* value) {
    if (!Product(value)) return false;
    for (;;) {
      SkipBlanks();
      // Operands fold to the left as they are read, so "10 - 3 - 2" is 7 - 2 = 5.
      if (m_pos >= m_text.size() || (m_text[m_pos] != '+' && m_text[m_pos] != '-')) return true;
      const char op = m_text[m_pos++];
      int right = 0;
      if (!Product(&right)) return false;
      *value = op == '+' ? SimWrapAdd(*value, right) : SimWrapSub(*value, right);
    }
  }

  bool Product(int* value) {
    if (!Unary(value)) return false;
    for (;;) {
      SkipBlanks();
      if (m_pos >= m_text.size()) return true;
      const char op = m_text[m_pos];
      if (op != '*' && op != '/' && op != '%') return true;
      ++m_pos;
      int right = 0;
      if (!Unary(&right)) return false;
      *value = op == '*' ? SimWrapMul(*value, right) : SimDivide(*value, right, op == '%');
    }
  }

  // Counts the depth around UnaryBody, so the decrement runs on its failure paths too.
  bool Unary(int* value) {
    if (m_depth >= kSimExprMaxDepth) return Fail("式が深すぎます");
    ++m_depth;
    const bool ok = UnaryBody(value);
    --m_depth;
    return ok;
  }

  bool UnaryBody(int* value) {
    SkipBlanks();
    // A "!" directly before "=" is not taken as negation, so "!=" without a left operand fails in
    // Primary as an unreadable character.
    if (m_pos < m_text.size() && m_text[m_pos] == '!' &&
        (m_pos + 1 >= m_text.size() || m_text[m_pos + 1] != '=')) {
      ++m_pos;
      if (!Unary(value)) return false;
      *value = *value == 0 ? 1 : 0;
      return true;
    }
    if (m_pos < m_text.size() && m_text[m_pos] == '-') {
      ++m_pos;
      // Recursing into Unary lets signs stack and bind tighter than any binary operator: "-2 * 3"
      // is (-2) * 3, and "--2" is 2.
      if (!Unary(value)) return false;
      *value = SimWrapSub(0, *value);
      return true;
    }
    return Primary(value);
  }

  bool Primary(int* value) {
    SkipBlanks();
    if (m_pos >= m_text.size()) return Fail("式が途中で終わっています");
    const char c = m_text[m_pos];
    if (c == '(') {
      ++m_pos;
      if (!Or(value)) return false;
      if (!Take(")")) return Fail("「)」がありません");
      return true;
    }
    if (SimExprIsDigit(c)) {
      std::int64_t number = 0;
      while (m_pos < m_text.size() && SimExprIsDigit(m_text[m_pos])) {
        number = number * 10 + (m_text[m_pos++] - '0');
        // Checked after each digit, so the 64-bit number never grows past about ten times the
        // limit. 1000000000 is accepted and 1000000001 fails; a minus sign is Unary's work.
        if (number > kSimExprMaxLiteral) return Fail("数が大きすぎます");
      }
      *value = static_cast<int>(number);
      return true;
    }
    if (SimIsWordStart(c)) {
      const std::size_t start = m_pos;
      while (m_pos < m_text.size() && SimIsWordByte(m_text[m_pos])) ++m_pos;
      const std::string word = m_text.substr(start, m_pos - start);
      const std::size_t after_word = m_pos;
      // Blanks may stand between a function name and its parenthesis. Without a parenthesis the
      // position returns to the end of the word.
      if (Take("(")) return Call(word, value);
      m_pos = after_word;
      if (ResolveSimName(m_context.rules, m_context.vars, word, value)) return true;
      return Fail("知らない名前です: " + word);
    }
    return Fail("読めない文字があります: " + m_text.substr(m_pos, 8));
  }

  // After "name(": the arguments, all evaluated left to right, then the call.
  bool Call(const std::string& name, int* value) {
    std::vector<int> arguments;
    // An empty list is accepted only right after the opening parenthesis; after a comma, Or
    // demands another argument.
    if (!Take(")")) {
      for (;;) {
        int argument = 0;
        if (!Or(&argument)) return false;
        arguments.push_back(argument);
        if (Take(",")) continue;
        if (Take(")")) break;
        return Fail("関数の引数の区切り「,」がありません: " + name);
      }
    }
    std::string error;
    if (CallSimFunction(m_context, name, arguments, value, &error)) return true;
    return Fail(std::move(error));
  }

  // Both are references, so the context and the text must outlive the parser.
  const SimExprContext& m_context;
  const std::string& m_text;
  std::size_t m_pos = 0;
  int m_depth = 0;
  std::string m_error;
};

}  // namespace

// The order of the branches decides which meaning wins. The plain built-in names come before
// stats, so a stat called "week" is reachable only as "st.week"; the extended calendar names come
// after, so a stat called "day" hides the calendar's. On false `value` is left untouched.
bool ResolveSimName(const SimRules& rules, const SimVars& vars, const std::string& name, int* value) {
  const SimData& data = rules.data;
  int result = 0;
  if (name == "week" || name == "turn") {
    result = SimCurrentTurn(vars);
  } else if (name == "weeks") {
    result = data.weeks;
  } else if (name == "sick") {
    result = GetVarOr(vars, "sim_sick", 0);
  } else if (name == "lastcmd") {
    result = GetVarOr(vars, "sim_lastcmd", 0);
  } else if (name == "month" || name == "year" || name == "grade" || name == "weekofmonth") {
    result = rules.CalendarValue(SimCurrentTurn(vars), name);
  } else if (const std::size_t dot = name.find('.'); dot != std::string::npos) {
    // Splits at the first dot only: "var.a.b" reads the variable "a.b".
    const std::string prefix = name.substr(0, dot);
    const std::string rest = name.substr(dot + 1);
    if (prefix == "var") {
      result = GetVarOr(vars, rest, 0);
    } else if (prefix == "st") {
      if (data.LookupStat(rest) == nullptr) return false;
      result = GetVarOr(vars, "sim_st_" + rest, 0);
    } else if (prefix == "ev") {
      // Unlike stats and characters, the id is not checked against the definition, so an unknown
      // event reads as 0 instead of failing.
      result = GetVarOr(vars, "sim_ev_" + rest, 0);
    } else {
      if (data.LookupCharacter(rest) == nullptr) return false;
      if (prefix == "aff" || prefix == "heart" || prefix == "met" || prefix == "bomb" || prefix == "dates" ||
          prefix == "last") {
        result = GetVarOr(vars, "sim_" + prefix + "_" + rest, 0);
      } else if (prefix == "nocontact") {
        // Ticks since the last contact, 0 for a character not yet met. With the current tick at 12
        // and the last at 9 the answer is 3; a last contact at or after the current tick gives 0.
        // The subtraction is done in 64 bits and capped to fit an int.
        if (GetVarOr(vars, "sim_met_" + rest, 0) != 0) {
          const std::int64_t since = static_cast<std::int64_t>(rules.TickNumber(SimCurrentTurn(vars))) -
                                     rules.TickNumber(GetVarOr(vars, "sim_last_" + rest, 0));
          result = since < 1 ? 0 : static_cast<int>(std::min<std::int64_t>(since, std::numeric_limits<int>::max()));
        }
      } else {
        return false;
      }
    }
  } else if (data.LookupStat(name) != nullptr) {
    // A bare name falls back to the stat of that id, the same value as its "st." form.
    result = GetVarOr(vars, "sim_st_" + name, 0);
  } else if (data.calendar_extended && (name == "day" || name == "period" || name == "weekday")) {
    result = rules.CalendarValue(SimCurrentTurn(vars), name);
  } else if (data.calendar_extended && name == "turns") {
    result = data.weeks;
  } else {
    return false;
  }
  *value = result;
  return true;
}

bool SimFunctionValue(const SimExprContext& context, const std::string& name, const std::vector<int>& arguments,
                      int* value) {
  if (arguments.size() == 2 && (name == "rand" || name == "max" || name == "min")) {
    // The bounds are sorted first, so rand(6, 1) draws from 1 to 6 just as rand(1, 6) does.
    const int lo = std::min(arguments[0], arguments[1]);
    const int hi = std::max(arguments[0], arguments[1]);
    if (name == "rand") {
      *value = context.no_random ? lo : context.rules.RandomInt(lo, hi);
    } else {
      *value = name == "max" ? hi : lo;
    }
    return true;
  }
  if (arguments.empty() && (name == "max_aff" || name == "max_heart")) {
    *value = SimHighestOfMet(context, name == "max_aff" ? "sim_aff_" : "sim_heart_");
    return true;
  }
  return false;
}

bool CallSimFunction(const SimExprContext& context, const std::string& name, const std::vector<int>& arguments,
                     int* value, std::string* error) {
  if (SimFunctionValue(context, name, arguments, value)) return true;
  *error = "知らない関数か、引数の数が違います: " + name;
  return false;
}

bool EvaluateSimExpressionV1(const SimExprContext& context, const std::string& text, int* value,
                             std::string* error) {
  SimExprParser parser(context, text);
  return parser.Run(value, error);
}

bool SimRules::Evaluate(const SimVars& vars, const std::string& text, int* value, std::string* error,
                        bool no_random) const {
  // The definition as a whole picks the dialect, so all its expressions are read by the same one.
  if (data.formula_v2) return EvaluateSimFormula(*this, vars, text, value, error, no_random);
  const SimExprContext context{*this, vars, no_random};
  return EvaluateSimExpressionV1(context, text, value, error);
}

}  // namespace torvex::sim
