// Lexer: strings, templates split into parts, numbers, regular-expression
// literals told apart from division by the previous token, longest-match
// operators. It never fails; an unknown byte is a one-byte operator.
#include "runtime/script/script_lexer.h"

#include <string_view>

namespace torvex {

namespace {

constexpr std::string_view kKeywords[] = {
    "function", "class", "extends", "constructor", "var",   "let",     "const",
    "return",   "if",    "else",    "while",       "for",   "break",   "continue",
    "switch",   "case",  "default", "of",          "typeof", "new",    "try",
    "catch",    "finally", "throw", "do",          "true",  "false",   "null",
};

constexpr std::string_view kOperators3[] = {">>>", "<<=", ">>=", "**="};
constexpr std::string_view kOperators2[] = {"==", "!=", "&&", "||", "<=", ">=", "++", "--",
                                            "+=", "-=", "*=", "/=", "%=", "=>", "??", "?.",
                                            "<<", ">>", "**", "&=", "|=", "^="};

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsIdentStart(char c) { return IsLetter(c) || c == '_' || c == '$'; }
bool IsIdentPart(char c) { return IsIdentStart(c) || IsDigit(c); }

}  // namespace

bool IsScriptKeyword(const std::string& word) {
  for (std::string_view keyword : kKeywords) {
    if (keyword.size() == word.size() && keyword == word) return true;
  }
  return false;
}

ScriptLexer::ScriptLexer(const std::string& source) : m_source(source) {
  if (source.size() > 2 && static_cast<unsigned char>(source[0]) == 0xEF &&
      static_cast<unsigned char>(source[1]) == 0xBB && static_cast<unsigned char>(source[2]) == 0xBF) {
    m_position = 3;
  }
}

LexerSnapshot ScriptLexer::SaveLexerState() const {
  return LexerSnapshot{m_position, m_line, m_previous_kind, m_previous_text};
}

void ScriptLexer::RestoreLexerState(const LexerSnapshot& snapshot) {
  m_position = snapshot.position;
  m_line = snapshot.line;
  m_previous_kind = snapshot.previous_kind;
  m_previous_text = snapshot.previous_text;
}

void ScriptLexer::SkipSpaceAndComments() {
  const std::size_t size = m_source.size();
  for (;;) {
    if (m_position >= size) return;
    const char c = m_source[m_position];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++m_position;
    } else if (c == '\n') {
      ++m_position;
      ++m_line;
    } else if (c == '/' && m_position + 1 < size && m_source[m_position + 1] == '/') {
      while (m_position < size && m_source[m_position] != '\n') ++m_position;
    } else if (c == '/' && m_position + 1 < size && m_source[m_position + 1] == '*') {
      m_position += 2;
      for (;;) {
        if (m_position >= size) return;
        if (m_source[m_position] == '*' && m_position + 1 < size && m_source[m_position + 1] == '/') {
          m_position += 2;
          break;
        }
        if (m_source[m_position] == '\n') ++m_line;
        ++m_position;
      }
    } else {
      return;
    }
  }
}

bool ScriptLexer::SlashStartsRegex() const {
  switch (m_previous_kind) {
    case TokenKind::Identifier:
    case TokenKind::Number:
    case TokenKind::String:
    case TokenKind::Template:
      return false;
    case TokenKind::Operator:
      return !(m_previous_text == ")" || m_previous_text == "]" || m_previous_text == "++" ||
               m_previous_text == "--");
    default:
      return true;
  }
}

ScriptToken ScriptLexer::NextToken() {
  SkipSpaceAndComments();
  ScriptToken token;
  token.line = m_line;
  if (m_position >= m_source.size()) {
    token.kind = TokenKind::End;
  } else {
    const char c = m_source[m_position];
    if (c == '"' || c == '\'') {
      ReadString(&token);
    } else if (c == '`') {
      ReadTemplate(&token);
    } else if (IsIdentStart(c)) {
      ReadIdentifier(&token);
    } else if (IsDigit(c) ||
               (c == '.' && m_position + 1 < m_source.size() && IsDigit(m_source[m_position + 1]))) {
      ReadNumber(&token);
    } else if (c == '/' && SlashStartsRegex()) {
      ReadRegex(&token);
    } else {
      ReadOperator(&token);
    }
  }
  m_previous_kind = token.kind;
  m_previous_text = token.text;
  return token;
}

void ScriptLexer::ReadString(ScriptToken* token) {
  const std::size_t size = m_source.size();
  const char quote = m_source[m_position++];
  token->kind = TokenKind::String;
  std::string& out = token->text;
  while (m_position < size) {
    const char c = m_source[m_position];
    if (c == quote) {
      ++m_position;
      return;
    }
    if (c == '\\') {
      if (m_position + 1 >= size) {
        out += c;
        ++m_position;
        continue;
      }
      const char e = m_source[m_position + 1];
      m_position += 2;
      switch (e) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default:
          if (e == '\n') ++m_line;
          out += e;
          break;
      }
      continue;
    }
    if (c == '\n') ++m_line;
    out += c;
    ++m_position;
  }
}

void ScriptLexer::ReadTemplate(ScriptToken* token) {
  const std::size_t size = m_source.size();
  ++m_position;
  token->kind = TokenKind::Template;
  std::string chunk;
  while (m_position < size) {
    const char c = m_source[m_position];
    if (c == '`') {
      ++m_position;
      break;
    }
    if (c == '\\') {
      if (m_position + 1 >= size) {
        chunk += c;
        ++m_position;
        continue;
      }
      const char e = m_source[m_position + 1];
      m_position += 2;
      switch (e) {
        case 'n': chunk += '\n'; break;
        case 'r': chunk += '\r'; break;
        case 't': chunk += '\t'; break;
        default:
          if (e == '\n') ++m_line;
          chunk += e;
          break;
      }
      continue;
    }
    if (c == '$' && m_position + 1 < size && m_source[m_position + 1] == '{') {
      token->parts.push_back(std::move(chunk));
      chunk.clear();
      m_position += 2;
      std::string source;
      int level = 0;
      while (m_position < size) {
        const char s = m_source[m_position];
        if (s == '{') {
          ++level;
        } else if (s == '}') {
          if (level == 0) {
            ++m_position;
            break;
          }
          --level;
        } else if (s == '\n') {
          ++m_line;
        }
        source += s;
        ++m_position;
      }
      token->parts.push_back(std::move(source));
      continue;
    }
    if (c == '\n') ++m_line;
    chunk += c;
    ++m_position;
  }
  token->parts.push_back(std::move(chunk));
}

void ScriptLexer::ReadIdentifier(ScriptToken* token) {
  const std::size_t start = m_position++;
  while (m_position < m_source.size() && IsIdentPart(m_source[m_position])) ++m_position;
  token->text = m_source.substr(start, m_position - start);
  token->kind = IsScriptKeyword(token->text) ? TokenKind::Keyword : TokenKind::Identifier;
}

void ScriptLexer::ReadNumber(ScriptToken* token) {
  const std::size_t size = m_source.size();
  const std::size_t start = m_position;
  token->kind = TokenKind::Number;
  if (size - m_position >= 3 && m_source[m_position] == '0' &&
      (m_source[m_position + 1] == 'x' || m_source[m_position + 1] == 'X') &&
      IsHex(m_source[m_position + 2])) {
    m_position += 2;
    while (m_position < size && IsHex(m_source[m_position])) ++m_position;
    token->text = m_source.substr(start, m_position - start);
    return;
  }
  bool point = false;
  if (m_source[m_position] == '.') {
    point = true;
    ++m_position;
  }
  while (m_position < size && IsDigit(m_source[m_position])) ++m_position;
  if (!point && m_position < size && m_source[m_position] == '.') {
    ++m_position;
    while (m_position < size && IsDigit(m_source[m_position])) ++m_position;
  }
  if (m_position < size && (m_source[m_position] == 'e' || m_source[m_position] == 'E')) {
    std::size_t look = m_position + 1;
    if (look < size && (m_source[look] == '+' || m_source[look] == '-')) ++look;
    if (look < size && IsDigit(m_source[look])) {
      m_position = look;
      while (m_position < size && IsDigit(m_source[m_position])) ++m_position;
    }
  }
  token->text = m_source.substr(start, m_position - start);
}

void ScriptLexer::ReadRegex(ScriptToken* token) {
  const std::size_t size = m_source.size();
  ++m_position;
  token->kind = TokenKind::Regex;
  std::string& pattern = token->text;
  bool in_class = false;
  while (m_position < size) {
    const char c = m_source[m_position];
    if (c == '\n') break;
    if (c == '/' && !in_class) {
      ++m_position;
      break;
    }
    if (c == '\\') {
      pattern += c;
      ++m_position;
      if (m_position < size) {
        if (m_source[m_position] == '\n') ++m_line;
        pattern += m_source[m_position];
        ++m_position;
      }
      continue;
    }
    if (c == '[') in_class = true;
    if (c == ']') in_class = false;
    pattern += c;
    ++m_position;
  }
  while (m_position < size && IsLetter(m_source[m_position])) token->flags += m_source[m_position++];
}

void ScriptLexer::ReadOperator(ScriptToken* token) {
  token->kind = TokenKind::Operator;
  const std::string_view rest(m_source.data() + m_position, m_source.size() - m_position);
  if (rest.size() >= 3) {
    for (std::string_view op : kOperators3) {
      if (rest[0] == op[0] && rest.substr(0, 3) == op) {
        token->text = op;
        m_position += 3;
        return;
      }
    }
  }
  if (rest.size() >= 2) {
    for (std::string_view op : kOperators2) {
      if (rest[0] == op[0] && rest[1] == op[1]) {
        token->text = op;
        m_position += 2;
        return;
      }
    }
  }
  token->text = std::string(1, rest[0]);
  ++m_position;
}

}  // namespace torvex
