#include "runtime/core/json_parser.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/text.h"

namespace torvex {
namespace {

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsJsonDigit(char c) { return c >= '0' && c <= '9'; }

// The value a decimal text stands for when it lies beyond the double range:
// an infinity when its magnitude is large, a zero when it is tiny.
double OutOfRangeNumber(std::string_view digits) {
  const bool negative = !digits.empty() && digits[0] == '-';
  std::size_t i = negative ? 1 : 0;
  long long magnitude = 0;  // decimal exponent of the first non-zero digit, roughly
  bool seen_nonzero = false;
  for (; i < digits.size() && IsJsonDigit(digits[i]); ++i) {
    if (digits[i] != '0') seen_nonzero = true;
    if (seen_nonzero) ++magnitude;
  }
  if (i < digits.size() && digits[i] == '.') {
    for (++i; i < digits.size() && IsJsonDigit(digits[i]); ++i) {
      if (seen_nonzero) continue;
      if (digits[i] != '0') {
        seen_nonzero = true;
      } else {
        --magnitude;
      }
    }
  }
  long long exponent = 0;
  if (i < digits.size() && (digits[i] == 'e' || digits[i] == 'E')) {
    ++i;
    bool exponent_negative = false;
    if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) exponent_negative = digits[i++] == '-';
    for (; i < digits.size(); ++i) {
      if (exponent < 1000000000LL) exponent = exponent * 10 + (digits[i] - '0');
    }
    if (exponent_negative) exponent = -exponent;
  }
  const double value = magnitude + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -value : value;
}

// One pass of a JsonParser over its text.
class JsonReadPass final {
 public:
  explicit JsonReadPass(JsonParser& parser) : m_p(parser) {}

  bool Document(JsonValue* out) {
    SkipSpace();
    if (m_p.length - m_p.position >= 3 && Byte(0) == '\xEF' && Byte(1) == '\xBB' && Byte(2) == '\xBF') {
      m_p.position += 3;
    }
    SkipSpace();
    Value(out, 0);
    if (!m_p.ok) return false;
    SkipSpace();
    if (!AtEnd()) return Fail("末尾に余分な文字がある");
    return true;
  }

 private:
  void Value(JsonValue* out, int depth) {
    if (!m_p.ok) return;
    if (depth >= JsonParser::kMaxDepth) {
      Fail("入れ子が深すぎる");
      return;
    }
    SkipSpace();
    if (AtEnd()) {
      Fail("値が来るはずの所で終わっている");
      return;
    }
    if (++m_p.valueCount > JsonParser::kMaxValues) {
      Fail("値が多すぎる (" + std::to_string(JsonParser::kMaxValues) + " 個まで)");
      return;
    }
    const char c = Byte(0);
    if (c == '"') {
      ++m_p.position;
      if (String(&out->text)) out->kind = JsonKind::String;
    } else if (c == '-' || IsJsonDigit(c)) {
      if (Number(&out->number)) out->kind = JsonKind::Number;
    } else if (c == '[') {
      ++m_p.position;
      Array(out, depth);
    } else if (c == '{') {
      ++m_p.position;
      Object(out, depth);
    } else if (c == 't' || c == 'f') {
      if (Literal(c == 't' ? "true" : "false")) {
        out->kind = JsonKind::Bool;
        out->boolean = c == 't';
      }
    } else if (c == 'n') {
      Literal("null");
    } else {
      Fail("値の始まりではない文字");
    }
  }

  bool Literal(std::string_view word) {
    if (m_p.length - m_p.position < word.size() || std::string_view(m_p.text + m_p.position, word.size()) != word) {
      return Fail("true / false / null の綴りが違う");
    }
    m_p.position += word.size();
    return true;
  }

  bool Digits() {
    const std::uint64_t from = m_p.position;
    while (!AtEnd() && IsJsonDigit(Byte(0))) ++m_p.position;
    return m_p.position > from;
  }

  bool Number(double* out) {
    const std::uint64_t start = m_p.position;
    if (Byte(0) == '-') ++m_p.position;
    if (Peek('0')) {
      ++m_p.position;
    } else if (!Digits()) {
      return Fail("数の整数部が無い");
    }
    if (Peek('.')) {
      ++m_p.position;
      if (!Digits()) return Fail("小数点のあとに数が無い");
    }
    if (Peek('e') || Peek('E')) {
      ++m_p.position;
      if (Peek('+') || Peek('-')) ++m_p.position;
      if (!Digits()) return Fail("指数部に数が無い");
    }
    const char* first = m_p.text + start;
    const char* last = m_p.text + m_p.position;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec == std::errc::result_out_of_range) {
      value = OutOfRangeNumber(std::string_view(first, static_cast<std::size_t>(last - first)));
    }
    *out = value;
    return true;
  }

  // Four hex digits after "\u"; the position stands after the first bad one.
  bool Hex4(std::uint32_t* out) {
    if (m_p.length - m_p.position < 4) return Fail("\\u のあとが 4 桁に足りない");
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = m_p.text[m_p.position++];
      v <<= 4;
      if (IsJsonDigit(h)) {
        v |= static_cast<std::uint32_t>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        v |= static_cast<std::uint32_t>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        v |= static_cast<std::uint32_t>(h - 'A' + 10);
      } else {
        return Fail("\\u のあとが 16 進でない");
      }
    }
    *out = v;
    return true;
  }

  bool UnicodeEscape(std::string* out) {
    std::uint32_t cp = 0;
    if (!Hex4(&cp)) return false;
    if (cp >= 0xD800 && cp < 0xDC00) {
      const std::uint64_t second = m_p.position;
      if (m_p.length - second >= 2 && Byte(0) == '\\' && Byte(1) == 'u') {
        m_p.position += 2;
        std::uint32_t low = 0;
        if (!Hex4(&low)) return false;
        if (low >= 0xDC00 && low < 0xE000) {
          AppendUtf8(0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00), out);
          return true;
        }
        m_p.position = second;  // read again as an escape of its own
      }
      cp = 0xFFFD;
    } else if (cp >= 0xDC00 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    AppendUtf8(cp, out);
    return true;
  }

  // The opening quote has been read.
  bool String(std::string* out) {
    for (;;) {
      if (AtEnd()) return Fail("文字列が閉じていない");
      const char c = Byte(0);
      if (static_cast<unsigned char>(c) < 0x20) return Fail("文字列の中に制御文字がある");
      ++m_p.position;
      if (c == '"') return true;
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (AtEnd()) return Fail("逆斜線のあとに文字が無い");
      const char e = m_p.text[m_p.position++];
      switch (e) {
        case '"': *out += '"'; break;
        case '\\': *out += '\\'; break;
        case '/': *out += '/'; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'u':
          if (!UnicodeEscape(out)) return false;
          break;
        default: return Fail("使えない逆斜線の並び");
      }
    }
  }

  // The '[' has been read.
  void Array(JsonValue* out, int depth) {
    SkipSpace();
    if (Peek(']')) {
      ++m_p.position;
      out->kind = JsonKind::Array;
      return;
    }
    std::vector<JsonValue> elements;
    for (;;) {
      JsonValue element;
      Value(&element, depth + 1);
      if (!m_p.ok) return;
      elements.push_back(std::move(element));
      SkipSpace();
      if (AtEnd()) {
        Fail("配列が閉じていない");
        return;
      }
      const char c = Byte(0);
      ++m_p.position;
      if (c == ',') continue;
      if (c == ']') break;
      --m_p.position;
      Fail("配列の中で , か ] が来るはずの所");
      return;
    }
    out->kind = JsonKind::Array;
    out->elements = std::move(elements);
  }

  // The '{' has been read.
  void Object(JsonValue* out, int depth) {
    SkipSpace();
    if (Peek('}')) {
      ++m_p.position;
      out->kind = JsonKind::Object;
      return;
    }
    std::map<std::string, JsonValue, std::less<>> members;
    for (;;) {
      SkipSpace();
      if (AtEnd()) {
        Fail("object が閉じていない");
        return;
      }
      if (Byte(0) != '"') {
        Fail("名前は \" で始まるはず");
        return;
      }
      ++m_p.position;
      std::string key;
      if (!String(&key)) return;
      SkipSpace();
      if (!Peek(':')) {
        Fail("名前のあとに : が無い");
        return;
      }
      ++m_p.position;
      JsonValue value;
      Value(&value, depth + 1);
      if (!m_p.ok) return;
      members.insert_or_assign(std::move(key), std::move(value));
      SkipSpace();
      if (AtEnd()) {
        Fail("object が閉じていない");
        return;
      }
      const char c = Byte(0);
      ++m_p.position;
      if (c == ',') continue;
      if (c == '}') break;
      --m_p.position;
      Fail("object の中で , か } が来るはずの所");
      return;
    }
    out->kind = JsonKind::Object;
    out->members = std::move(members);
  }

  bool Fail(std::string_view message) {
    if (!m_p.ok) return false;
    m_p.ok = false;
    m_p.error = "位置 " + std::to_string(m_p.position) + ": " + std::string(message);
    return false;
  }

  bool AtEnd() const { return m_p.position >= m_p.length; }
  char Byte(std::uint64_t ahead) const { return m_p.text[m_p.position + ahead]; }
  bool Peek(char c) const { return !AtEnd() && Byte(0) == c; }
  void SkipSpace() {
    while (!AtEnd() && IsJsonSpace(Byte(0))) ++m_p.position;
  }

  JsonParser& m_p;
};

}  // namespace

bool JsonParser::Parse(JsonValue& out) {
  JsonValue root;
  if (!JsonReadPass(*this).Document(&root)) return false;
  out = std::move(root);
  return true;
}

const JsonValue& JsonValue::NullValue() {
  static const JsonValue null_value;
  return null_value;
}

const JsonValue& JsonValue::Find(std::string_view key) const {
  if (kind != JsonKind::Object) return NullValue();
  const auto it = members.find(key);
  return it == members.end() ? NullValue() : it->second;
}

bool JsonValue::Contains(std::string_view key) const {
  return kind == JsonKind::Object && members.find(key) != members.end();
}

std::size_t JsonValue::Count() const {
  if (kind == JsonKind::Array) return elements.size();
  if (kind == JsonKind::Object) return members.size();
  return 0;
}

const JsonValue& JsonValue::At(std::size_t index) const {
  if (kind != JsonKind::Array || index >= elements.size()) return NullValue();
  return elements[index];
}

const std::string& JsonValue::AsString() const {
  static const std::string empty;
  return kind == JsonKind::String ? text : empty;
}

std::int32_t JsonValue::AsInt(std::int32_t fallback) const {
  if (kind != JsonKind::Number) return fallback;
  // The plain cast of a value outside the range is undefined: refuse it first
  // (NaN fails both comparisons).
  if (!(number > -2147483649.0 && number < 2147483648.0)) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(number);
}

std::int64_t JsonValue::AsInt64(std::int64_t fallback) const {
  if (kind != JsonKind::Number) return fallback;
  if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0)) {
    return std::numeric_limits<std::int64_t>::min();
  }
  return static_cast<std::int64_t>(number);
}

}  // namespace torvex
