// Tokens of the script language, read one at a time from UTF-8 text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvex {

enum class TokenKind : std::int32_t {
  End = 0,
  Identifier = 1,
  Number = 2,
  String = 3,
  Keyword = 4,
  Operator = 5,
  Template = 6,
  Regex = 7,
};

struct ScriptToken {
  TokenKind kind = TokenKind::End;
  std::string text;
  std::int64_t line = 1;
  std::string flags;
  std::vector<std::string> parts;
};

/// Position, line and previous token: what a look-ahead saves and restores.
struct LexerSnapshot {
  std::uint64_t position = 0;
  std::int64_t line = 1;
  TokenKind previous_kind = TokenKind::End;
  std::string previous_text;
};

class ScriptLexer {
 public:
  /// Scans `source`, which must outlive the lexer; skips a leading BOM.
  explicit ScriptLexer(const std::string& source);

  /// The next token; End tokens for ever at the end of the text.
  ScriptToken NextToken();
  LexerSnapshot SaveLexerState() const;
  void RestoreLexerState(const LexerSnapshot& snapshot);

 private:
  void SkipSpaceAndComments();
  bool SlashStartsRegex() const;
  void ReadString(ScriptToken* token);
  void ReadTemplate(ScriptToken* token);
  void ReadIdentifier(ScriptToken* token);
  void ReadNumber(ScriptToken* token);
  void ReadRegex(ScriptToken* token);
  void ReadOperator(ScriptToken* token);

  const std::string& m_source;
  std::uint64_t m_position = 0;
  std::int64_t m_line = 1;
  TokenKind m_previous_kind = TokenKind::End;
  std::string m_previous_text;
};

/// True when the word is one of the 28 keywords.
bool IsScriptKeyword(const std::string& word);

}  // namespace torvex
