// Rewrites ECMAScript patterns, as the standard library's engine reads them,
// into Boost.Regex patterns with the same matches.
//
// pattern     := alternative ('|' alternative)*
// alternative := (assertion | atom quantifier*)*
// assertion   := '^' | '$' | '\b' | '\B' | '(?=' pattern ')' | '(?!' pattern ')'
// atom        := char | '.' | escape | class | '(' pattern ')' | '(?:' pattern ')'
// quantifier  := ('*' | '+' | '?' | '{' n (',' m?)? '}') '?'?
#include "runtime/script/script_regexp_pattern.h"

#include <vector>

namespace torvex {

namespace {

constexpr std::size_t kNone = std::string::npos;
constexpr std::size_t kMaxRepeat = 100000;

bool PatternIsDigit(char c) { return c >= '0' && c <= '9'; }
bool PatternIsHex(char c) { return PatternIsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

class PatternTranslator final {
 public:
  PatternTranslator(std::string_view pattern, bool multiline, bool icase, std::string* out)
      : m_p(pattern), m_multiline(multiline), m_icase(icase), m_out(out) {}

  bool Run() {
    m_out->clear();
    m_out->reserve(m_p.size() * 2);
    while (m_i < m_p.size()) {
      if (!Step()) return false;
    }
    return m_open.empty();
  }

 private:
  struct Group {
    std::size_t start;   // where its '(' was written
    std::size_t number;  // capture number; 0 for (?: and lookaheads
    bool lookahead;
  };
  // One element of a bracket expression: a byte, or a class written as text.
  struct ClassItem {
    bool is_byte = true;
    unsigned char byte = 0;
    std::string text;
  };

  // Boost's \x{..} stops at 0x7F for char; higher bytes are never special.
  void PutByte(unsigned char c) {
    if (c >= 0x80) {
      *m_out += static_cast<char>(c);
      return;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    *m_out += "\\x{";
    *m_out += kHex[c >> 4];
    *m_out += kHex[c & 15];
    *m_out += '}';
  }

  void BeginAtom() {
    m_atom = m_out->size();
    m_quantified = false;
  }

  bool ReadHex(int count, unsigned char* byte) {
    unsigned value = 0;
    for (int k = 0; k < count; ++k) {
      if (m_i >= m_p.size() || !PatternIsHex(m_p[m_i])) return false;
      const char h = m_p[m_i++];
      value = value * 16 + static_cast<unsigned>(PatternIsDigit(h) ? h - '0' : LowerAscii(h) - 'a' + 10);
    }
    *byte = static_cast<unsigned char>(value & 0xFF);  // the engine keeps the low byte of \uHHHH
    return true;
  }

  // The escape after a backslash as a byte or a class; false when refused.
  // Back-references and \b \B outside brackets are handled by Step.
  bool ReadEscape(bool in_class, ClassItem* item) {
    if (m_i >= m_p.size()) return false;
    const char e = m_p[m_i++];
    switch (e) {
      case 'd': case 'D': case 's': case 'S': case 'w': case 'W':
        item->is_byte = false;
        item->text = std::string("\\") + e;
        return true;
      case 'b': item->byte = '\b'; return in_class;
      case 'B': return false;
      case 'f': item->byte = '\f'; return true;
      case 'n': item->byte = '\n'; return true;
      case 'r': item->byte = '\r'; return true;
      case 't': item->byte = '\t'; return true;
      case 'v': item->byte = '\v'; return true;
      case '0': item->byte = '\0'; return true;
      case 'c':
        // The standard library's engine reads \cX as the character X.
        if (m_i >= m_p.size()) return false;
        item->byte = static_cast<unsigned char>(m_p[m_i++]);
        return true;
      case 'x': return ReadHex(2, &item->byte);
      case 'u': return ReadHex(4, &item->byte);
      default:
        if (PatternIsDigit(e)) return false;  // back-reference inside brackets
        item->byte = static_cast<unsigned char>(e);
        return true;
    }
  }

  bool ReadBackReference() {
    std::size_t number = 0;
    while (m_i < m_p.size() && PatternIsDigit(m_p[m_i])) {
      number = number * 10 + static_cast<std::size_t>(m_p[m_i++] - '0');
      if (number > m_groups) return false;
    }
    if (number == 0 || number > m_groups) return false;
    for (const Group& group : m_open) {
      if (group.number == number) return false;  // refers to a group still open
    }
    BeginAtom();
    *m_out += "\\g{" + std::to_string(number) + "}";
    return true;
  }

  bool ReadClassItem(ClassItem* item) {
    const char c = m_p[m_i++];
    if (c == '\\') return ReadEscape(true, item);
    if (c == '[' && m_i < m_p.size() && (m_p[m_i] == ':' || m_p[m_i] == '=' || m_p[m_i] == '.')) {
      const char kind = m_p[m_i];
      const std::size_t close = m_p.find(std::string{kind, ']'}, m_i + 1);
      if (close == std::string_view::npos) return false;
      item->is_byte = false;
      item->text = std::string(m_p.substr(m_i - 1, close + 3 - m_i));
      m_i = close + 2;
      return true;
    }
    item->byte = static_cast<unsigned char>(c);
    return true;
  }

  // The bytes of a range, compared as (signed) char the way the engine does;
  // with icase a byte belongs when its lower or upper case form does.
  bool PutRange(unsigned char first, unsigned char last) {
    const auto low = static_cast<signed char>(first);
    const auto high = static_cast<signed char>(last);
    if (low > high) return false;
    auto inside = [&](char c) {
      const auto v = static_cast<signed char>(c);
      return low <= v && v <= high;
    };
    for (int b = -128; b < 128; ++b) {
      const char c = static_cast<char>(b);
      if (inside(c) || (m_icase && (inside(LowerAscii(c)) || inside(UpperAscii(c))))) {
        PutByte(static_cast<unsigned char>(c));
      }
    }
    return true;
  }

  // class := '[' '^'? ']' | '[' '^'? item ('-' item)? ... ']' (the '[' read)
  bool ReadClass() {
    BeginAtom();
    const bool negated = m_i < m_p.size() && m_p[m_i] == '^';
    if (negated) ++m_i;
    if (m_i < m_p.size() && m_p[m_i] == ']') {
      ++m_i;
      *m_out += negated ? "[\\s\\S]" : "[^\\s\\S]";
      return true;
    }
    *m_out += negated ? "[^" : "[";
    for (;;) {
      if (m_i >= m_p.size()) return false;
      if (m_p[m_i] == ']') {
        ++m_i;
        *m_out += ']';
        return true;
      }
      ClassItem first;
      if (!ReadClassItem(&first)) return false;
      const bool range = m_i + 1 < m_p.size() && m_p[m_i] == '-' && m_p[m_i + 1] != ']';
      if (!range) {
        if (first.is_byte) {
          PutByte(first.byte);
        } else {
          *m_out += first.text;
        }
        continue;
      }
      ++m_i;
      ClassItem last;
      if (!ReadClassItem(&last) || !first.is_byte || !last.is_byte) return false;
      if (!PutRange(first.byte, last.byte)) return false;
    }
  }

  bool ReadQuantifier(char c) {
    if (m_atom == kNone) return false;  // nothing to repeat
    std::string quantifier(1, c);
    if (c == '{') {
      auto number = [&](std::size_t* value) {
        if (m_i >= m_p.size() || !PatternIsDigit(m_p[m_i])) return false;
        *value = 0;
        while (m_i < m_p.size() && PatternIsDigit(m_p[m_i])) {
          *value = *value * 10 + static_cast<std::size_t>(m_p[m_i++] - '0');
          if (*value > kMaxRepeat) return false;
        }
        return true;
      };
      std::size_t low = 0;
      if (!number(&low)) return false;
      quantifier = "{" + std::to_string(low);
      if (m_i < m_p.size() && m_p[m_i] == ',') {
        ++m_i;
        quantifier += ',';
        if (m_i < m_p.size() && PatternIsDigit(m_p[m_i])) {
          std::size_t high = 0;
          if (!number(&high) || high < low) return false;
          quantifier += std::to_string(high);
        }
      }
      if (m_i >= m_p.size() || m_p[m_i] != '}') return false;
      ++m_i;
      quantifier += '}';
    }
    if (m_i < m_p.size() && m_p[m_i] == '?') {
      quantifier += '?';
      ++m_i;
    }
    if (m_quantified) {
      // A quantifier after a quantifier repeats the whole (Boost would read
      // a possessive form or refuse).
      m_out->insert(m_atom, "(?:");
      *m_out += ')';
    }
    *m_out += quantifier;
    m_quantified = true;
    return true;
  }

  bool Step() {
    const char c = m_p[m_i++];
    switch (c) {
      case '\\': {
        if (m_i < m_p.size() && (m_p[m_i] == 'b' || m_p[m_i] == 'B')) {
          // Boost's \B means "inside a word"; here it is "not at a boundary".
          *m_out += m_p[m_i++] == 'b' ? "\\b" : "(?:(?<=\\w)(?=\\w)|(?<!\\w)(?!\\w))";
          m_atom = kNone;
          return true;
        }
        if (m_i < m_p.size() && m_p[m_i] >= '1' && m_p[m_i] <= '9') return ReadBackReference();
        ClassItem item;
        if (!ReadEscape(false, &item)) return false;
        BeginAtom();
        if (item.is_byte) {
          PutByte(item.byte);
        } else {
          *m_out += item.text;
        }
        return true;
      }
      case '.':
        BeginAtom();
        *m_out += "[^\\n\\r]";
        return true;
      case '^':
        m_atom = kNone;
        *m_out += m_multiline ? "(?:\\A|(?<=[\\n\\r]))" : "\\A";
        return true;
      case '$':
        m_atom = kNone;
        *m_out += m_multiline ? "(?=[\\n\\r]|\\z)" : "\\z";
        return true;
      case '*':
      case '+':
      case '?':
      case '{':
        return ReadQuantifier(c);
      case '(': {
        Group group{m_out->size(), 0, false};
        if (m_i < m_p.size() && m_p[m_i] == '?') {
          if (m_i + 1 >= m_p.size()) return false;
          const char kind = m_p[m_i + 1];
          if (kind != ':' && kind != '=' && kind != '!') return false;
          group.lookahead = kind != ':';
          *m_out += "(?";
          *m_out += kind;
          m_i += 2;
        } else {
          group.number = ++m_groups;
          *m_out += '(';
        }
        m_open.push_back(group);
        m_atom = kNone;
        return true;
      }
      case ')': {
        if (m_open.empty()) return false;
        const Group group = m_open.back();
        m_open.pop_back();
        if (group.lookahead && m_out->size() == group.start + 3) *m_out += "(?:)";  // Boost refuses (?=)
        *m_out += ')';
        m_atom = group.lookahead ? kNone : group.start;
        m_quantified = false;
        return true;
      }
      case '|':
        m_atom = kNone;
        *m_out += '|';
        return true;
      case '[':
        return ReadClass();
      case ']':
      case '}':
        BeginAtom();
        *m_out += '\\';
        *m_out += c;
        return true;
      default:
        BeginAtom();
        *m_out += c;
        return true;
    }
  }

  std::string_view m_p;
  bool m_multiline;
  bool m_icase;
  std::string* m_out;
  std::size_t m_i = 0;
  std::vector<Group> m_open;
  std::size_t m_groups = 0;
  std::size_t m_atom = kNone;  // where the last quantifiable atom begins
  bool m_quantified = false;
};

}  // namespace

bool TranslateEcmaPattern(std::string_view pattern, bool multiline, bool icase, std::string* out) {
  return PatternTranslator(pattern, multiline, icase, out).Run();
}

}  // namespace torvex
