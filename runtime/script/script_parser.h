// Recursive-descent parser of the script language: text -> statement list.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/script/script_ast.h"
#include "runtime/script/script_lexer.h"

namespace torvex {

/// Nesting of statements and expressions beyond this, or beyond the stack
/// that ScriptStackLimit allows, is a parse error ("Nesting too deep").
inline constexpr int kMaxParseDepth = 1000;

/// The parse error: "[Line n] Parse error: message".
class ScriptParseError final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ScriptParser final {
 public:
  /// Parses `text`, which must outlive the parser.
  explicit ScriptParser(const std::string& text, int start_depth = 0);

  /// Whole program; false with "[Line n] Parse error: ..." in *error.
  bool ParseProgram(StmtList* list, std::string* error);

  StmtPtr ParseStatement();
  StmtPtr ParseBlock();
  std::vector<std::string> ParseParams();
  ExprPtr ParseExpression();

 private:
  class DepthGuard;

  void Advance();
  bool IsOperator(const char* text) const;
  bool MatchOperator(const char* text);
  bool MatchKeyword(const char* word);
  void Expect(const char* text);
  [[noreturn]] void Fail(const std::string& message) const;
  void SkipSemicolon();

  ExprPtr ParseConditional();
  ExprPtr ParseBinaryLevel(int level);
  ExprPtr ParseExponent();
  ExprPtr ParseUnary();
  ExprPtr ParsePostfix();
  ExprPtr ParseCallChain();
  ExprPtr ParsePrimary();
  ExprPtr ParseArrowBody(std::vector<std::string> names, std::int64_t line);
  ExprPtr ParseTemplate(const ScriptToken& token);
  ExprPtr MakeFunctionLiteral(std::vector<std::string> names, StmtList body, std::int64_t line);
  StmtPtr ParseClass();
  StmtPtr ParseFor();
  StmtPtr ParseSwitch();

  ScriptLexer m_lexer;
  ScriptToken m_current;
  std::int64_t m_last_line = 1;
  int m_depth = 0;
  const char* m_stack_limit = nullptr;
};

/// Parses a whole text into a shared statement list; false with the error.
bool ParseScriptText(const std::string& text, std::shared_ptr<const StmtList>* program,
                     std::string* error);

/// The line of a parse error text ("[Line n] Parse error: ..."); 0 when
/// the text does not begin so.
std::int64_t ParseErrorLine(std::string_view error);

/// For an author after a parse error at `error_line`: the errors of the
/// statements after it, at most `max_errors`. Each search starts at the
/// first statement that begins on a later line outside every block, the
/// brackets of the failing line left out of the count; a search that finds
/// no such start, or a text that parses from it, ends the list.
std::vector<std::string> FurtherParseErrors(const std::string& text, std::int64_t error_line,
                                            std::size_t max_errors);

}  // namespace torvex
