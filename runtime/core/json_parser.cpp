#include "runtime/core/json_parser.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace torvex {

// One pass over a document; fills values in place.
class JsonCursor final {
 public:
  explicit JsonCursor(std::string_view text) : m_text(text) {}

  std::string error;

  bool Document(JsonValue* out) {
    if (m_text.size() > JsonParser::kMaxTextBytes) {
      error = "document too large (" + std::to_string(m_text.size()) + " bytes, at most " +
              std::to_string(JsonParser::kMaxTextBytes) + ")";
      return false;
    }
    if (m_text.substr(0, 3) == "\xEF\xBB\xBF") m_pos = 3;
    if (!Value(out, 0)) return false;
    SkipSpace();
    if (m_pos != m_text.size()) return Fail("unexpected text after the value");
    return true;
  }

 private:
  bool Value(JsonValue* out, int depth) {
    SkipSpace();
    if (m_pos >= m_text.size()) return Fail("unexpected end of text");
    if (++m_values > JsonParser::kMaxValues) {
      return Fail("more than " + std::to_string(JsonParser::kMaxValues) + " values in one document");
    }
    const char c = m_text[m_pos];
    if (c == '{' || c == '[') {
      if (depth >= JsonParser::kMaxDepth) return Fail("nesting deeper than " + std::to_string(JsonParser::kMaxDepth));
      return c == '{' ? Object(out, depth + 1) : Array(out, depth + 1);
    }
    if (c == '"') {
      out->m_kind = JsonValue::Kind::kString;
      return String(&out->m_text);
    }
    if (c == 't' || c == 'f') {
      out->m_kind = JsonValue::Kind::kBool;
      out->m_bool = c == 't';
      return Literal(c == 't' ? "true" : "false");
    }
    if (c == 'n') {
      out->m_kind = JsonValue::Kind::kNull;
      return Literal("null");
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      out->m_kind = JsonValue::Kind::kNumber;
      return Number(&out->m_number);
    }
    return Fail(std::string("unexpected character '") + c + "'");
  }

  // object = "{" [ string ":" value *( "," string ":" value ) ] "}"
  bool Object(JsonValue* out, int depth) {
    out->m_kind = JsonValue::Kind::kObject;
    ++m_pos;
    SkipSpace();
    if (Peek('}')) {
      ++m_pos;
      return true;
    }
    for (;;) {
      SkipSpace();
      if (!Peek('"')) return Fail("expected a member name");
      std::string key;
      if (!String(&key)) return false;
      SkipSpace();
      if (!Peek(':')) return Fail("expected ':'");
      ++m_pos;
      JsonValue value;
      if (!Value(&value, depth)) return false;
      out->m_members.emplace_back(std::move(key), std::move(value));
      SkipSpace();
      if (Peek(',')) {
        ++m_pos;
        continue;
      }
      if (Peek('}')) {
        ++m_pos;
        return true;
      }
      return Fail("expected ',' or '}'");
    }
  }

  // array = "[" [ value *( "," value ) ] "]"
  bool Array(JsonValue* out, int depth) {
    out->m_kind = JsonValue::Kind::kArray;
    ++m_pos;
    SkipSpace();
    if (Peek(']')) {
      ++m_pos;
      return true;
    }
    for (;;) {
      JsonValue value;
      if (!Value(&value, depth)) return false;
      out->m_elements.push_back(std::move(value));
      SkipSpace();
      if (Peek(',')) {
        ++m_pos;
        continue;
      }
      if (Peek(']')) {
        ++m_pos;
        return true;
      }
      return Fail("expected ',' or ']'");
    }
  }

  static void AppendUtf8(std::uint32_t cp, std::string* out) {
    if (cp < 0x80) {
      *out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      *out += static_cast<char>(0xC0 | (cp >> 6));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      *out += static_cast<char>(0xE0 | (cp >> 12));
      *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *out += static_cast<char>(0xF0 | (cp >> 18));
      *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  bool Hex4(std::uint32_t* out) {
    if (m_pos + 4 > m_text.size()) return Fail("short \\u escape");
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = m_text[m_pos++];
      v <<= 4;
      if (h >= '0' && h <= '9') {
        v |= static_cast<std::uint32_t>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        v |= static_cast<std::uint32_t>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        v |= static_cast<std::uint32_t>(h - 'A' + 10);
      } else {
        return Fail("bad \\u escape");
      }
    }
    *out = v;
    return true;
  }

  bool String(std::string* out) {
    ++m_pos;  // the opening quote
    for (;;) {
      if (m_pos >= m_text.size()) return Fail("unterminated string");
      const char c = m_text[m_pos++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return Fail("control character in string");
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (m_pos >= m_text.size()) return Fail("unterminated string");
      const char e = m_text[m_pos++];
      switch (e) {
        case '"': *out += '"'; break;
        case '\\': *out += '\\'; break;
        case '/': *out += '/'; break;
        case 'b': *out += '\b'; break;
        case 'f': *out += '\f'; break;
        case 'n': *out += '\n'; break;
        case 'r': *out += '\r'; break;
        case 't': *out += '\t'; break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!Hex4(&cp)) return false;
          if (cp >= 0xD800 && cp < 0xDC00 && m_text.substr(m_pos, 2) == "\\u") {
            m_pos += 2;
            std::uint32_t low = 0;
            if (!Hex4(&low)) return false;
            if (low >= 0xDC00 && low < 0xE000) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              AppendUtf8(0xFFFD, out);
              cp = low;
            }
          }
          if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;  // a lone surrogate
          AppendUtf8(cp, out);
          break;
        }
        default: return Fail("bad escape");
      }
    }
  }

  // number = [ "-" ] int [ frac ] [ exp ]
  bool Number(double* out) {
    const std::size_t start = m_pos;
    auto digits = [this] {
      const std::size_t from = m_pos;
      while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') ++m_pos;
      return m_pos > from;
    };
    if (Peek('-')) ++m_pos;
    if (Peek('0')) {
      ++m_pos;
    } else if (!digits()) {
      return Fail("bad number");
    }
    if (Peek('.')) {
      ++m_pos;
      if (!digits()) return Fail("bad number");
    }
    if (Peek('e') || Peek('E')) {
      ++m_pos;
      if (Peek('+') || Peek('-')) ++m_pos;
      if (!digits()) return Fail("bad number");
    }
    const char* first = m_text.data() + start;
    const char* last = m_text.data() + m_pos;
    const auto [end, ec] = std::from_chars(first, last, *out);
    if (ec == std::errc::result_out_of_range) {
      *out = *first == '-' ? -HUGE_VAL : HUGE_VAL;  // too large: not finite, callers refuse it
      return true;
    }
    if (ec != std::errc() || end != last) return Fail("bad number");
    return true;
  }

  bool Literal(std::string_view word) {
    if (m_text.substr(m_pos, word.size()) != word) return Fail("bad literal");
    m_pos += word.size();
    return true;
  }

  bool Fail(std::string_view what) {
    error = std::string(what) + " at offset " + std::to_string(m_pos);
    return false;
  }
  void SkipSpace() {
    while (m_pos < m_text.size() &&
           (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\n' || m_text[m_pos] == '\r')) {
      ++m_pos;
    }
  }
  bool Peek(char c) const { return m_pos < m_text.size() && m_text[m_pos] == c; }

  std::string_view m_text;
  std::size_t m_pos = 0;
  std::size_t m_values = 0;
};

const JsonValue& JsonValue::Null() {
  static const JsonValue null_value;
  return null_value;
}

const JsonValue& JsonValue::Find(std::string_view key) const {
  if (m_kind != Kind::kObject) return Null();
  for (const auto& [name, value] : m_members) {
    if (name == key) return value;
  }
  return Null();
}

bool JsonValue::Has(std::string_view key) const {
  if (m_kind != Kind::kObject) return false;
  for (const auto& member : m_members) {
    if (member.first == key) return true;
  }
  return false;
}

const JsonValue& JsonValue::At(std::size_t index) const {
  if (m_kind != Kind::kArray || index >= m_elements.size()) return Null();
  return m_elements[index];
}

std::size_t JsonValue::Size() const {
  if (m_kind == Kind::kArray) return m_elements.size();
  if (m_kind == Kind::kObject) return m_members.size();
  return 0;
}

const std::string& JsonValue::AsString() const {
  static const std::string empty;
  return m_kind == Kind::kString ? m_text : empty;
}

bool JsonParser::Parse(std::string_view text, JsonValue* out, std::string* error) {
  JsonCursor cursor(text);
  JsonValue value;
  if (!cursor.Document(&value)) {
    if (error) *error = cursor.error;
    return false;
  }
  *out = std::move(value);
  return true;
}

}  // namespace torvex
