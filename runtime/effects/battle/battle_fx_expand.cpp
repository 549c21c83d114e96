/*
 * Turns a preset's lines into text ready to run. ExpandBattleFxPreset builds one variable map,
 * then takes the lines in order, tests a leading ?name against that map and replaces the braces in
 * what is left. A brace holding just a name with a non-numeric value yields that text; arithmetic
 * goes through the recursive-descent parser and comes back as a formatted number. Nothing is kept
 * between calls, so the same preset, arguments, seed and reading settings give the same lines.
 */
#include "runtime/effects/battle/battle_fx_expand.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "platform/text.h"
#include "runtime/script/script_value.h"
#include "runtime/text/reading_settings.h"

namespace torvex::battle {
namespace {

constexpr int kMaxParenDepth = 16;
constexpr std::size_t kMaxBraceSpan = 128;
// Keeps the cast to long long in FormatBraceValue in range and the fixed text well inside the
// 64-byte buffer of FixedThree.
constexpr double kMaxBraceValue = 1000000000.0;

// Three decimals, without the locale.
std::string FixedThree(double value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 3);
  return std::string(buf, r.ptr);
}

bool IsFxLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsFxDigit(char c) { return c >= '0' && c <= '9'; }

// An unknown or non-numeric variable counts as 0 and is no error, so with no such variable
// {nosuch+2} gives 2.
double VariableNumber(const BattleFxVariables& variables, const std::string& lower_name) {
  const auto it = variables.find(lower_name);
  double value = 0;
  if (it == variables.end() || !ParseFxNumber(it->second, &value)) return 0;
  return value;
}

// Recursive descent over one brace expression.
class BraceExpression {
 public:
  BraceExpression(std::string_view text, const BattleFxVariables& variables) : m_text(text), m_vars(variables) {}

  // False on a grammar error or when anything but blanks follows.
  bool Evaluate(double* value) {
    *value = Sum();
    SkipBlanks();
    return !m_error && m_pos == m_text.size();
  }

 private:
  void SkipBlanks() {
    while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t')) ++m_pos;
  }
  bool Take(char c) {
    SkipBlanks();
    if (m_pos < m_text.size() && m_text[m_pos] == c) {
      ++m_pos;
      return true;
    }
    return false;
  }

  // Sum, Product, Unary and Primary go from loosest to tightest binding. Sum and Product fold from
  // the left, so 8-3-2 is (8-3)-2 = 3, and both loops stop once m_error is set.
  double Sum() {
    double value = Product();
    while (!m_error) {
      if (Take('+')) {
        value += Product();
      } else if (Take('-')) {
        value -= Product();
      } else {
        break;
      }
    }
    return value;
  }

  double Product() {
    double value = Unary();
    while (!m_error) {
      if (Take('*')) {
        value *= Unary();
      } else if (Take('/')) {
        const double divisor = Unary();
        // Dividing by zero gives 0 without an error and the rest still counts: 5/0+1 is 1.
        value = divisor == 0.0 ? 0.0 : value / divisor;
      } else {
        break;
      }
    }
    return value;
  }

  double Unary() {
    bool negative = false;
    for (;;) {
      if (Take('+')) continue;
      if (Take('-')) {
        negative = !negative;
        continue;
      }
      break;
    }
    const double value = Primary();
    return negative ? -value : value;
  }

  double Primary() {
    SkipBlanks();
    if (m_pos >= m_text.size()) return Fail();
    const char c = m_text[m_pos];
    if (c == '(') {
      ++m_pos;
      // A 17th open parenthesis is an error, which bounds the recursion through Sum. The early
      // returns leave m_depth raised, which no longer matters once m_error has ended the parse.
      if (++m_depth > kMaxParenDepth) return Fail();
      const double value = Sum();
      if (m_error || !Take(')')) return Fail();
      --m_depth;
      return value;
    }
    if (IsFxDigit(c) || c == '.') {
      double value = 0;
      bool out_of_range = false;
      std::size_t used = 0;
      if (!ParseNumberPrefix(m_text.substr(m_pos), &value, &out_of_range, &used) || used == 0) return Fail();
      m_pos += used;
      return value;
    }
    if (IsFxLetter(c)) {
      const std::size_t start = m_pos;
      while (m_pos < m_text.size() && (IsFxLetter(m_text[m_pos]) || IsFxDigit(m_text[m_pos]))) ++m_pos;
      return VariableNumber(m_vars, AsciiToLower(m_text.substr(start, m_pos - start)));
    }
    return Fail();
  }

  double Fail() {
    m_error = true;
    return 0;
  }

  std::string_view m_text;
  const BattleFxVariables& m_vars;
  std::size_t m_pos = 0;
  int m_depth = 0;
  bool m_error = false;
};

std::string FormatBraceValue(double value) {
  value = std::clamp(value, -kMaxBraceValue, kMaxBraceValue);
  const double rounded = std::floor(value + 0.5);
  // 0.0005 is half the last decimal printed, so a value that would round to .000 is printed whole:
  // 2.9997 gives 3, while 2.5 becomes 2.500 and loses its zeros to end as 2.5.
  if (std::fabs(value - rounded) < 0.0005) return std::to_string(static_cast<long long>(rounded));
  std::string text = FixedThree(value);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// One pass from left to right: the text put in for a brace is not searched for braces again. A {
// without a } within reach is copied as it stands.
std::string ExpandBraces(std::string_view text, const BattleFxVariables& variables) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '{') {
      const std::size_t close = text.find('}', i + 1);
      if (close != std::string_view::npos && close - i <= kMaxBraceSpan) {
        out += EvaluateBraceText(text.substr(i + 1, close - i - 1), variables);
        i = close + 1;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

bool IsConditionTrue(const BattleFxVariables& variables, const std::string& name) {
  const auto it = variables.find(name);
  if (it == variables.end()) return false;
  const std::string_view value = TrimFxSpace(it->second);
  return !(value.empty() || value == "0" || value == "false" || value == "off");
}

std::string PercentAsFraction(std::int32_t percent) {
  return FixedThree(std::clamp(static_cast<double>(percent), 0.0, 100.0) / 100.0);
}

std::string RandomFraction(std::uint32_t seed) {
  // The shifts below turn 0 into 0, so a zero seed has to be replaced.
  std::uint32_t s = seed == 0 ? 0x9E3779B9u : seed;
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  // The low 16 bits over 65535 can reach both 0.000 and 1.000. Seed 1 mixes to 0x42021, whose low
  // half 8225 gives 0.126.
  return FixedThree(static_cast<double>(s & 0xFFFFu) / 65535.0);
}

// Later writes win: defaults, then header attributes, then call arguments. flash, shake and rand
// come last, so neither a header nor a call can replace them.
BattleFxVariables BuildVariables(const BattleFxPreset& preset, const std::vector<std::string>& args,
                                 std::uint32_t seed) {
  BattleFxVariables vars{{"x", "640"}, {"y", "360"}, {"power", "1"}};
  for (const auto& [key, value] : preset.attributes) vars[key] = value;
  static const char* const kPositional[] = {"x", "y", "power"};
  std::size_t positional = 0;
  for (const std::string& arg : args) {
    // Searching from the second byte leaves an argument whose only = comes first to the positional
    // branch. Pairs do not use up a position: y=100 followed by 200 sets y to 100 and x to 200.
    if (arg.find('=', 1) != std::string::npos) {
      const std::size_t eq = arg.find('=');
      const std::string_view name = std::string_view(arg).substr(0, eq);
      const std::string_view value = std::string_view(arg).substr(eq + 1);
      if (IsValidFxIdentifier(name) && value.size() <= kMaxBattleFxValueBytes) {
        vars[AsciiToLower(name)] = SanitizeFxArgValue(value);
      }
      continue;
    }
    if (positional < 3) vars[kPositional[positional++]] = SanitizeFxArgValue(arg);
  }
  const ReadingSettings& settings = ReadingSettings::Instance();
  vars["flash"] = PercentAsFraction(settings.fxFlash);
  vars["shake"] = PercentAsFraction(settings.fxShake);
  vars["rand"] = RandomFraction(seed);
  return vars;
}

}  // namespace

bool ParseFxNumber(std::string_view text, double* value) {
  const std::string_view trimmed = TrimFxSpace(text);
  if (trimmed.empty() || trimmed.size() > 32) return false;
  double number = 0;
  bool out_of_range = false;
  std::size_t used = 0;
  // The number must reach the end of the text, so 12px is refused. On a refusal *value stays as it
  // was.
  if (!ParseNumberPrefix(trimmed, &number, &out_of_range, &used) || used != trimmed.size()) return false;
  if (!std::isfinite(number)) return false;
  *value = number;
  return true;
}

int FxTruncToInt(double value) {
  // NaN is unequal to itself; clamp would pass it on to the int conversion.
  if (!(value == value)) return 0;
  return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

std::string SanitizeFxArgValue(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Compared unsigned: as negative chars, the UTF-8 bytes from 128 up would be dropped along
    // with the control codes.
    const auto byte = static_cast<unsigned char>(c);
    // A quote left in a value could open or end a word in TokenizeFxLine.
    if (byte < 32 || byte == 127 || c == '"') continue;
    out.push_back(c);
  }
  return out;
}

std::string EvaluateBraceText(std::string_view text, const BattleFxVariables& variables) {
  const std::string_view trimmed = TrimFxSpace(text);
  // A lone name is the one way to insert text. A numeric variable goes on to the expression, so
  // 1.50 comes out as 1.5.
  if (IsValidFxIdentifier(trimmed)) {
    const auto it = variables.find(AsciiToLower(trimmed));
    if (it == variables.end()) return "0";
    double number = 0;
    if (!ParseFxNumber(it->second, &number)) return it->second;
  }
  double value = 0;
  BraceExpression expression(trimmed, variables);
  if (!expression.Evaluate(&value) || !std::isfinite(value)) return "0";
  return FormatBraceValue(value);
}

std::vector<BattleFxRunLine> ExpandBattleFxPreset(const BattleFxPreset& preset, const std::vector<std::string>& args,
                                                  std::uint32_t seed, BattleFxVariables* variables) {
  BattleFxVariables vars = BuildVariables(preset, args, seed);
  std::vector<BattleFxRunLine> out;
  out.reserve(preset.lines.size());
  for (const std::string& line : preset.lines) {
    BattleFxRunLine run;
    std::string_view text = line;
    if (text.starts_with("?")) {
      const std::size_t space = text.find(' ');
      // For "?power wait 100" the space is at 6 and the name is the 5 bytes from 1. A condition
      // with no space behind it leaves an empty text, which is skipped below.
      const std::string name =
          AsciiToLower(text.substr(1, space == std::string_view::npos ? std::string_view::npos : space - 1));
      text = space == std::string_view::npos ? std::string_view() : TrimFxSpace(text.substr(space + 1));
      run.skip = !IsConditionTrue(vars, name);
    }
    // Expanded even when the condition failed, as the answer keeps one entry for each preset line.
    run.text = ExpandBraces(text, vars);
    if (run.text.empty()) run.skip = true;
    out.push_back(std::move(run));
  }
  if (variables != nullptr) *variables = std::move(vars);
  return out;
}

}  // namespace torvex::battle
