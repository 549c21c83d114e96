// Lenient JSON: compact writing in member-name order, reading that never
// fails (it returns what it could read).
#include "runtime/script/script_builtins.h"

#include <cmath>
#include <vector>

namespace torvex {

namespace {

void AppendJsonString(std::string_view text, std::string* out) {
  *out += '"';
  *out += EscapeQuotedText(text);
  *out += '"';
}

void AppendJsonScalar(const TScriptValue& value, std::string* out) {
  switch (value.tag) {
    case ValueTag::Undefined: *out += "undefined"; break;
    case ValueTag::Null: *out += "null"; break;
    case ValueTag::Bool: *out += value.boolValue ? "true" : "false"; break;
    case ValueTag::Number:
      if (std::isfinite(value.number)) {
        *out += NumberToText(value.number);
      } else {
        *out += "null";
      }
      break;
    case ValueTag::String: AppendJsonString(value.text(), out); break;
    default: *out += "null"; break;
  }
}

// Members whose name is empty or starts with an underscore are not written.
bool IsWrittenMember(const std::string& name) { return !name.empty() && name[0] != '_'; }

class JsonReader final {
 public:
  explicit JsonReader(std::string_view text) : m_text(text) {}

  bool too_deep = false;

  TScriptValue ParseValue(int depth) {
    SkipSpace();
    if (m_pos >= m_text.size()) return TScriptValue();
    const char c = m_text[m_pos];
    if (c == '"') return MakeString(ParseString());
    if (c == '[' || c == '{') {
      if (depth >= kMaxJsonDepth) {
        too_deep = true;
        return TScriptValue();
      }
      return c == '[' ? ParseArray(depth + 1) : ParseObject(depth + 1);
    }
    if (c == 't') return Word("true") ? MakeBool(true) : TScriptValue();
    if (c == 'f') return Word("false") ? MakeBool(false) : TScriptValue();
    if (c == 'n') return Word("null") ? MakeNull() : TScriptValue();
    if (c == '-' || (c >= '0' && c <= '9')) return ParseNumber();
    return TScriptValue();
  }

 private:
  void SkipSpace() {
    while (m_pos < m_text.size()) {
      const char c = m_text[m_pos];
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return;
      ++m_pos;
    }
  }

  bool Word(std::string_view word) {
    if (m_text.substr(m_pos, word.size()) != word) return false;
    m_pos += word.size();
    return true;
  }

  bool Digit() const { return m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9'; }

  TScriptValue ParseNumber() {
    const std::size_t start = m_pos;
    if (m_text[m_pos] == '-') ++m_pos;
    while (Digit()) ++m_pos;
    if (m_pos < m_text.size() && m_text[m_pos] == '.') {
      ++m_pos;
      while (Digit()) ++m_pos;
    }
    if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
      ++m_pos;
      if (m_pos < m_text.size() && (m_text[m_pos] == '+' || m_text[m_pos] == '-')) ++m_pos;
      while (Digit()) ++m_pos;
    }
    double value = 0;
    bool range = false;
    if (!ParseNumberPrefix(m_text.substr(start, m_pos - start), &value, &range)) {
      value = 0.0;
    }
    return MakeNumber(value);
  }

  std::string ParseString() {
    std::string out;
    if (m_pos >= m_text.size() || m_text[m_pos] != '"') return out;
    ++m_pos;
    while (m_pos < m_text.size()) {
      const char c = m_text[m_pos++];
      if (c == '"') return out;
      if (c == '\\') {
        if (m_pos >= m_text.size()) {
          out += '\\';
          break;
        }
        const char e = m_text[m_pos++];
        switch (e) {
          case 'n': out += '\n'; break;
          case 'r': out += '\r'; break;
          case 't': out += '\t'; break;
          default: out += e; break;
        }
        continue;
      }
      out += c;
    }
    return out;
  }

  TScriptValue ParseArray(int depth) {
    ++m_pos;
    TScriptValue array = MakeArray();
    ValueList items;
    SkipSpace();
    if (m_pos < m_text.size() && m_text[m_pos] == ']') {
      ++m_pos;
      return array;
    }
    for (;;) {
      TScriptValue item = ParseValue(depth);
      if (too_deep || !array.NoteChild(item)) {
        too_deep = true;
        return TScriptValue();
      }
      CheckArrayLength(items.size() + 1);
      items.push_back(std::move(item));
      SkipSpace();
      if (m_pos < m_text.size() && m_text[m_pos] == ',') {
        ++m_pos;
        continue;
      }
      break;
    }
    SkipSpace();
    if (m_pos < m_text.size() && m_text[m_pos] == ']') ++m_pos;
    array.MutableItems() = std::move(items);
    return array;
  }

  TScriptValue ParseObject(int depth) {
    ++m_pos;
    TScriptValue object = MakeObject();
    SkipSpace();
    if (m_pos < m_text.size() && m_text[m_pos] == '}') {
      ++m_pos;
      return object;
    }
    for (;;) {
      SkipSpace();
      std::string name = ParseString();
      SkipSpace();
      if (m_pos < m_text.size() && m_text[m_pos] == ':') ++m_pos;
      TScriptValue value = ParseValue(depth);
      if (too_deep || !object.NoteChild(value)) {
        too_deep = true;
        return TScriptValue();
      }
      ValueMap& members = object.MutableMembers();
      const std::size_t before = members.size();
      // Names written in order land at the end of the map.
      members.insert_or_assign(members.end(), std::move(name), std::move(value));
      if (members.size() > before) CheckMemberCount(members.size());  // a repeated name replaces
      SkipSpace();
      if (m_pos < m_text.size() && m_text[m_pos] == ',') {
        ++m_pos;
        continue;
      }
      break;
    }
    SkipSpace();
    if (m_pos < m_text.size() && m_text[m_pos] == '}') ++m_pos;
    return object;
  }

  std::string_view m_text;
  std::size_t m_pos = 0;
};

}  // namespace

std::string JsonStringify(const TScriptValue& value) {
  std::string out;
  AppendValueText(value, ",", AppendJsonScalar, IsWrittenMember, &out);
  return out;
}

TScriptValue JsonParse(std::string_view text, bool* too_deep) {
  JsonReader reader(text);
  TScriptValue value = reader.ParseValue(0);
  if (too_deep) *too_deep = reader.too_deep;
  if (reader.too_deep) return TScriptValue();
  return value;
}

}  // namespace torvex
